#include "dispatch/pending_delivery.h"

#include "core/http.h"
#include "core/log.h"
#include "dispatch/agency_routing.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/dispatch_frame.h"

namespace dispatch {

FailureFate FateOfFailure(AgencyFamily family, int result, bool agencyHoldsIt) {
    if (agencyHoldsIt) return FailureFate::Unknown;
    // The runner says which of its codes came after the request went out (a time-out, the
    // whole exchange's ceiling included, a cut or reset connection, our abort, a reply over
    // the bound) and which before (the name, the connection or the certificate refused).
    if (IsNetworkErrorCode(result))
        return IsUnknownOutcomeCode(result) ? FailureFate::Unknown : FailureFate::NeverReached;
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

bool AgencyMayHaveIt(const std::string& agencyCode, int result) {
    // The modify's routing serves every code a submit or cancel serves; a code no family serves
    // was answered without sending anything.
    const AgencyRoute route = RouteAgencyCode(agencyCode, DispatchOperation::Modify);
    return route.kind == AgencyRoute::Kind::Family &&
           FateOfFailure(route.family, result, false) == FailureFate::Unknown;
}

int NoteFailedChange(DispatchOperation operation, AgencyFamily family,
                     const std::string& agencyCode, const std::string& dlvyCode, int result) {
    if (HttpAbortRequested() || FateOfFailure(family, result, false) == FailureFate::Unknown)
        LogPrint('w', "%s not confirmed.[%04d]: %s may have taken it for delivery %s",
                 OperationName(operation), result, agencyCode.c_str(), dlvyCode.c_str());
    return result;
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
