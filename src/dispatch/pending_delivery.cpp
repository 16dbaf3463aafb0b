#include "dispatch/pending_delivery.h"

#include "dispatch/agency_routing.h"

namespace dispatch {

FailureFate FateOfFailure(AgencyFamily family, int result, bool agencyHoldsIt) {
    if (agencyHoldsIt) return FailureFate::Unknown;
    switch (result) {
        case 12001:  // no session to send with
        case 12007:  // the name was not resolved
        case 12029:  // the connection was refused
        case 12037:  // the certificate was refused during the handshake
        case 12038:
        case 12153:  // a header was refused before anything was sent
            return FailureFate::NeverReached;
        default:
            break;
    }
    // Every other transport failure may come after the request went out: 12002 (a time-out,
    // the whole exchange's ceiling included), 12030, 12031, 12017.
    if (result >= 12000 && result <= 12999) return FailureFate::Unknown;
    // A server that failed may have stored the order first.
    if (result >= 500 && result <= 599) return FailureFate::Unknown;
    // A reply that could not be read may have carried the agency's acceptance; -2 is the
    // refusal read out of a reply (Roadvoy's RET_CODE, Barogo's, Vroong's, Daligo's,
    // CPlusNSoft's own codes).
    if (result == -1) return FailureFate::Unknown;
    if (result >= 4 && result <= 6 &&
        (family == AgencyFamily::VorlanDlvy || family == AgencyFamily::MannaPlanet))
        return FailureFate::Unknown;
    return FailureFate::Refused;
}

PendingCheck PendingCheckOf(const std::string& agencyCode) {
    const AgencyRoute route = RouteAgencyCode(agencyCode, DispatchOperation::StatusSearch);
    if (route.kind != AgencyRoute::Kind::Family) return PendingCheck::StaffOnly;
    switch (route.family) {
        case AgencyFamily::Roadvoy:
        case AgencyFamily::Saenggakdaero:
        case AgencyFamily::Beyond:
        case AgencyFamily::Delion:
            return PendingCheck::StateOrRestore;
        case AgencyFamily::Moacall:
        case AgencyFamily::CombineNet:
        case AgencyFamily::Barogo:
        case AgencyFamily::MannaPlanet:
            return PendingCheck::StateOnly;
        case AgencyFamily::Vroong:
        case AgencyFamily::Daligo:
        case AgencyFamily::CPlusNSoft:
        case AgencyFamily::Modoocall:
        case AgencyFamily::VorlanDlvy:
            break;
    }
    return PendingCheck::StaffOnly;
}

bool IsPolledDelivery(const OrderDeliveryPart& d) {
    if (d.agc_code.empty() || d.dlvy_code.empty()) return false;
    if (d.dlvy_status == kDlvyStatusPending)
        return PendingCheckOf(d.agc_code) != PendingCheck::StaffOnly;
    return d.dlvy_status.find_first_of("045") == std::string::npos;
}

}  // namespace dispatch
