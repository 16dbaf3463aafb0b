#include "dispatch/pending_delivery.h"

#include "core/http.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "dispatch/agency_routing.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/dispatch_frame.h"

namespace dispatch {

FailureFate FateOfFailure(AgencyFamily family, int result, bool agencyHoldsIt) {
    if (agencyHoldsIt) return FailureFate::Unknown;
    // The rule the platform's order changes follow too (core/http.h): the runner's codes after
    // the request went out, a server that failed (it may have stored the order first) and a
    // reply that could not be read (it may have carried the acceptance) leave it unknown; the
    // runner's codes from before it went out (the name, the connection or the certificate
    // refused) never reached the agency. -2 is the refusal read out of a reply (Roadvoy's
    // RET_CODE, Barogo's, Vroong's, Daligo's, CPlusNSoft's own codes).
    if (LeavesOutcomeUnknown(result)) return FailureFate::Unknown;
    if (IsNetworkErrorCode(result)) return FailureFate::NeverReached;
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

bool ChangeMayBeTaken(AgencyFamily family, int result) {
    return HttpAbortRequested() || FateOfFailure(family, result, false) == FailureFate::Unknown;
}

int NoteFailedChange(DispatchOperation operation, AgencyFamily family,
                     const std::string& agencyCode, const std::string& dlvyCode, int result,
                     std::string_view code) {
    if (ChangeMayBeTaken(family, result))
        LogPrint('w', "%s not confirmed.[%s]: %s may have taken it for delivery %s",
                 OperationName(operation), ResultForLog(result, code).c_str(), agencyCode.c_str(),
                 CodeForLog(dlvyCode).c_str());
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

bool HandedOverAfterItsRequestEnded(const OrderDeliveryPart& d) {
    return d.dlvy_status == "9" && !d.dlvy_cancel_datetime.empty();
}

bool IsPolledDelivery(const OrderDeliveryPart& d) {
    if (d.agc_code.empty() || d.dlvy_code.empty()) return false;
    // Its state would be the ended request's: a second report of its end, written over the "9".
    if (HandedOverAfterItsRequestEnded(d)) return false;
    if (d.dlvy_status == kDlvyStatusPending)
        return PendingCheckOf(d.agc_code) != PendingCheck::StaffOnly;
    return d.dlvy_status.find_first_of("045") == std::string::npos;
}

}  // namespace dispatch
