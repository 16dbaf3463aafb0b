#pragma once
#include <string>
#include <string_view>

#include "dispatch/agency_clients.h"
#include "dispatch/agency_routing.h"

// A submit is written down ("P", kDlvyStatusPending) before it goes out; what a failed exchange
// says about the delivery decides whether it is put back or stays pending, and which agencies
// can be asked about a pending delivery.
namespace dispatch {

// What a failed agency call tells about the request it carried.
enum class FailureFate {
    NeverReached,  // nothing went out: the name was not resolved, the connection refused, the
                   // certificate refused, a header refused before sending
    Refused,       // the agency answered and said no (its own code in a readable reply, an HTTP
                   // status of the 4xx kind)
    Unknown,       // the request may have arrived: a time-out, a reset, a reply too large or
                   // unreadable, a server error, a reply of another request
};

// The fate of a failure with the call's result: one rule for a submit, a modify and a cancel.
// agencyHoldsIt: the client filled the request text, which it does only once the agency took
// the order (a registration that failed after the agency's acceptance, as CombineNet's). The
// runner's codes are its own to sort (IsUnknownOutcomeCode); a 5xx and -1, a reply that could
// not be read, leave it unknown; -2 is the agency's refusal read out of a reply; the relay's
// and MannaPlanet's 4, 5 and 6 are replies without header, of another trace number or without
// body.
FailureFate FateOfFailure(AgencyFamily family, int result, bool agencyHoldsIt);

// Whether the agency may have taken a modify or cancel at `family` that ended with `result`
// (not 0): FateOfFailure Unknown, or an exchange our own stop cut short.
bool ChangeMayBeTaken(AgencyFamily family, int result);

// A modify or cancel at `family` that ended with `result`, `code` the failure reply's
// RESULT_CODE: when the agency may have taken it (ChangeMayBeTaken) the log says the change is
// not confirmed, the result as ResultForLog shows it. The delivery stays as it was asked on
// either way; the result is returned.
int NoteFailedChange(DispatchOperation operation, AgencyFamily family,
                     const std::string& agencyCode, const std::string& dlvyCode, int result,
                     std::string_view code);

// How a pending delivery is settled besides the staff's keep and clear.
enum class PendingCheck {
    StaffOnly,       // the agency knows the delivery by a code of its own, which the program
                     // never learnt (Vroong, Daligo, CPlusNSoft, Modoocall, the relay; "ZCALL"
                     // codes; codes no family serves): not asked
    StateOnly,       // asked at the maker's status store, which learns of a delivery only from
                     // the registration after the agency's acceptance (Moacall, CombineNet,
                     // Barogo, MannaPlanet): a state answers it, not knowing it tells nothing
    StateOrRestore,  // asked at the agency itself by the code that was sent (Roadvoy,
                     // Saenggakdaero, Beyond, Delion): a state answers it, a refusal means the
                     // agency does not have it
};
PendingCheck PendingCheckOf(const std::string& agencyCode);

// Whether the delivery was handed to an agency's own program ("9") after its request at an
// agency had ended cancelled: the hand-over keeps the ended request's agency and delivery codes,
// and its cancel time, which every cancel sets (the agency's "5", staff's 배달취소) and only a
// new request clears (the call dialog reads it as called and cancelled too). The agency would
// only answer about that ended request again. A "9" over a request still live ("P", "1" to "3")
// has no cancel time.
bool HandedOverAfterItsRequestEnded(const OrderDeliveryPart& delivery);

// Whether the delivery status thread asks about the delivery: an agency code and a delivery
// code, and a status that is none of "0", "4" and "5"; a pending one only where its agency can
// be asked; a "9" only over a request that was live when it was handed over.
bool IsPolledDelivery(const OrderDeliveryPart& delivery);

}  // namespace dispatch
