/*
 * Runs Vroong's five order operations. Each builds its JSON body with JsonText, sets the endpoint
 * by the record's test flag, and makes one exchange through an AgencyCall. It judges the reply
 * with JudgeResult, whose reader lambda writes the answered members back into the caller's record.
 * Finish then copies the call's outcome into the AgencyErrorRecord. The judge and reader hold
 * references to the call, the error record and the request record, so they are used only inside
 * the function that made them.
 */
#include "agencies/vroong.h"

#include <functional>
#include <utility>

#include "agencies/agency_call.h"
#include "agencies/agency_text.h"
#include "core/agency_endpoints.h"
#include "core/json.h"
#include "core/log.h"
#include "dispatch/dispatch_frame.h"

using namespace agencies;

namespace {

constexpr OperationPolicy kFeeCheck{.name = "DeliveryFeeCheck"};
constexpr OperationPolicy kSubmit{.name = "DeliverySubmit"};
constexpr OperationPolicy kModify{.name = "DeliveryModify"};
constexpr OperationPolicy kCancel{.name = "DeliveryCancel"};
constexpr OperationPolicy kStatusSearch{.name = "DeliveryStatusSearch"};

// Leaves failedExchange at its default, so a failed exchange ends the fee check with the runner's
// result; the other four policies, built by BodyDecides, still judge what a failed exchange
// brought back.
constexpr ExchangePolicy kFeeExchange{.parseFailureText = "Parsing DeliveryFeeCheck fail.",
                                      .holdExchangeTexts = false};
// Vroong answers a refusal with an HTTP error status and an "ERROR" body, which decides.
constexpr ExchangePolicy BodyDecides(const char* parseFailureText) {
    return {.parseFailureText = parseFailureText,
            .holdExchangeTexts = false,
            .failedExchange = FailedExchange::JudgeDecides};
}
constexpr ExchangePolicy kSubmitExchange = BodyDecides("Parsing DeliverySubmit Result fail.");
constexpr ExchangePolicy kModifyExchange = BodyDecides("Parsing DeliveryModify Result fail.");
constexpr ExchangePolicy kCancelExchange = BodyDecides("Parsing DeliveryCancel fail.");
constexpr ExchangePolicy kStatusExchange = BodyDecides("Parsing DeliveryStatusSearch Result fail.");

using Reader = std::function<void(const Json::Value& root)>;

// "result" as every reply carries it; on "ERROR" the three error members, else the
// operation's members by `read`.
AgencyCall::Judge JudgeResult(AgencyCall& call, AgencyErrorRecord& error, Reader read) {
    // The reader is moved into the closure, while call and error are captured by reference; the
    // returned judge must not outlive the operation that made it.
    return [&call, &error, read = std::move(read)](const Json::Value& root) {
        error.result = RequireString(root, "result");
        // Compared without case, so "error" or "Error" is also a refusal; any other text of
        // "result" goes to the reader as a success.
        if (dispatch::EqualsNoCase(error.result, "ERROR")) {
            error.error_type = RequireString(root, "error_type");
            // error_type goes straight into the record, but code and message are held by the call;
            // Finish later writes them into error_code and error_message.
            std::string code = RequireString(root, "error_code");
            call.Hold(std::move(code), RequireString(root, "error_message"));
            return -2;
        }
        // Runs only for a non-ERROR result, so the record's fields stay untouched on a refusal.
        read(root);
        return 0;
    };
}

// A number member read only when it is there and not null; the field keeps its value else.
void NumberIfPresent(const Json::Value& root, const char* name, int& field) {
    if (PresentMember(root, name)) field = WholeNumberOrZero(root, name);
}

// The destination members, as every body that sends them writes them.
template <class Record>
JsonText& Destination(JsonText& body, const Record& r) {
    // Returns the same body so the caller's chain goes on. In submit the six destination members
    // land between sender_phone and payment_method.
    return body.Text("dest_address", r.dest_address)
        .Text("dest_address_detail", r.dest_address_detail)
        .Text("dest_address_road", r.dest_address_road)
        .Text("dest_address_detail_road", r.dest_address_detail_road)
        .Text("dest_lat", r.dest_lat)
        .Text("dest_lng", r.dest_lng);
}

// The call decides the final code and writes its held code and message, and whether the message is
// the agency's, into the error record.
int Finish(AgencyCall& call, AgencyErrorRecord& error) {
    return call.FinishRecord(error.error_code, error.error_message, error.messageIsAgencys);
}

}  // namespace

int VroongDeliveryFeeCheck(VroongFeeRequest& f, AgencyErrorRecord& error) {
    AgencyCall call(kFeeCheck, "");
    JsonText body(":");
    body.Text("branch_code", f.branch_code);
    HttpRequest req;
    // The body sent is branch_code followed by the destination members.
    SetVroongSubmitFeeEndpoint(req, f.test_flag, "", Destination(body, f).Str());
    call.Exchange(kFeeExchange, req, kVroongTarget,
                  JudgeResult(call, error, [&f](const Json::Value& reply) {
                      // On success the six fees are overwritten, and branch_code is replaced by
                      // the one Vroong answered.
                      f.base_fee = WholeNumberOrZero(reply, "base_fee");
                      f.extra_fee = WholeNumberOrZero(reply, "extra_fee");
                      f.sum_total = WholeNumberOrZero(reply, "sum_total");
                      f.pick_up_delay = WholeNumberOrZero(reply, "pick_up_delay");
                      f.min_pickup_offset = WholeNumberOrZero(reply, "min_pickup_offset");
                      f.distance = WholeNumberOrZero(reply, "distance");
                      f.branch_code = RequireString(reply, "branch_code");
                  }));
    return Finish(call, error);
}

int VroongDeliverySubmit(VroongSubmitRequest& s, std::string& requestText,
                         AgencyErrorRecord& error) {
    AgencyCall call(kSubmit, "");
    JsonText body(":");
    body.Text("request_id", s.request_id)
        .Text("branch_code", s.branch_code)
        .Text("sender_phone", s.sender_phone);
    Destination(body, s)
        .Text("payment_method", s.payment_method)
        .QuotedNumber("delivery_value", s.delivery_value)
        .QuotedNumber("pickup_in", s.pickup_in)
        .Text("recipient_phone", s.recipient_phone)
        .Text("recipient_name", s.recipient_name)
        .Text("order_notes", s.order_notes)
        .Text("client_delivery_no", s.client_delivery_no)
        .Text("client_order_no", s.client_order_no);
    HttpRequest req;
    SetVroongSubmitEndpoint(req, s.test_flag, "", body.Str());
    // requestText is set only when the exchange succeeds; otherwise the caller's text stays as it
    // was.
    if (call.Exchange(kSubmitExchange, req, kVroongTarget,
                      JudgeResult(call, error, [&s](const Json::Value& reply) {
                          s.request_id = RequireString(reply, "request_id");
                          s.delivery_id = RequireString(reply, "delivery_id");
                      })))
        requestText = req.body;
    return Finish(call, error);
}

int VroongDeliveryModify(VroongModifyRequest& m, std::string& requestText,
                         AgencyErrorRecord& error) {
    AgencyCall call(kModify, "");
    JsonText body(":");
    // delivery_id starts every modify body, whichever change follows it.
    body.Text("delivery_id", m.delivery_id);
    HttpRequest req;
    Reader read;
    // Only the first flag set is acted on. For example, a record with both recipient_phone_flag
    // and payment_flag sends only the phone change, and the payment fields stay as they were.
    if (m.recipient_phone_flag) {
        SetVroongRecipientPhoneEndpoint(req, m.test_flag, "",
                                        body.Text("recipient_phone", m.recipient_phone).Str());
        // Each branch picks its own reader, so the reply members required match the endpoint
        // called.
        read = [&m](const Json::Value& reply) {
            m.recipient_phone = RequireString(reply, "recipient_phone");
        };
    } else if (m.dest_address_flag) {
        SetVroongDestAddressEndpoint(req, m.test_flag, "", Destination(body, m).Str());
        read = [&m](const Json::Value& reply) {
            m.dest_address = RequireString(reply, "dest_address");
            m.dest_address_detail = RequireString(reply, "dest_address_detail");
            m.dest_address_road = RequireString(reply, "dest_address_road");
            m.dest_address_detail_road = RequireString(reply, "dest_address_detail_road");
            m.dest_lat = RequireString(reply, "dest_lat");
            m.dest_lng = RequireString(reply, "dest_lng");
            // An address change also brings back the recalculated fees and distance, which replace
            // the record's.
            m.base_fee = WholeNumberOrZero(reply, "base_fee");
            m.extra_fee = WholeNumberOrZero(reply, "extra_fee");
            m.sum_total = WholeNumberOrZero(reply, "sum_total");
            m.extra_fee_details = RequireString(reply, "extra_fee_details");
            m.distance = WholeNumberOrZero(reply, "distance");
        };
    } else if (m.payment_flag) {
        SetVroongCargoPaymentEndpoint(req, m.test_flag, "",
                                      body.Text("payment_method", m.payment_method)
                                          .QuotedNumber("delivery_value", m.delivery_value)
                                          .Str());
        read = [&m](const Json::Value& reply) {
            m.payment_method = RequireString(reply, "payment_method");
            m.delivery_value = WholeNumberOrZero(reply, "delivery_value");
        };
    } else {
        // No change asked: nothing to send, and nothing Vroong could have answered.
        LogPrint('e', "%s", kModifyExchange.parseFailureText);
        // Holds the parse text as a local message, not as the agency's, so the record does not
        // credit it to Vroong.
        call.HoldOwnMessage(kModifyExchange.parseFailureText);
        // Returns before any request is built or sent, so requestText is left unchanged.
        call.Fail(-1);
        return Finish(call, error);
    }
    if (call.Exchange(kModifyExchange, req, kVroongTarget,
                      JudgeResult(call, error, std::move(read))))
        requestText = call.SentAsShown();
    return Finish(call, error);
}

int VroongDeliveryCancel(VroongCancelRequest& c, AgencyErrorRecord& error) {
    AgencyCall call(kCancel, "");
    HttpRequest req;
    // The cancel body carries delivery_id alone, and the reply's delivery_id and status overwrite
    // the record's.
    SetVroongCancelEndpoint(req, c.test_flag, "",
                            JsonText(":").Text("delivery_id", c.delivery_id).Str());
    call.Exchange(kCancelExchange, req, kVroongTarget,
                  JudgeResult(call, error, [&c](const Json::Value& reply) {
                      c.delivery_id = RequireString(reply, "delivery_id");
                      c.status = RequireString(reply, "status");
                  }));
    return Finish(call, error);
}

int VroongDeliveryStatusSearch(VroongStatusRequest& s, AgencyErrorRecord& error) {
    AgencyCall call(kStatusSearch, "");
    HttpRequest req;
    SetVroongInfoEndpoint(req, s.test_flag, "",
                          JsonText(":").Text("delivery_id", s.delivery_id).Str());
    call.Exchange(kStatusExchange, req, kVroongTarget,
                  JudgeResult(call, error, [&s](const Json::Value& reply) {
                      s.delivery_id = RequireString(reply, "delivery_id");
                      s.status = RequireString(reply, "status");
                      // The four timestamps are always assigned from the reply, unlike the fees
                      // below, which keep their earlier values when the member is missing or null.
                      s.agent_assigned_at = WholeNumberOrZero(reply, "agent_assigned_at");
                      s.agent_picked_up_at = WholeNumberOrZero(reply, "agent_picked_up_at");
                      s.completed_at = WholeNumberOrZero(reply, "completed_at");
                      s.canceled_at = WholeNumberOrZero(reply, "canceled_at");
                      // Agent members are optional, but payment_method is required: a reply
                      // without it fails as unreadable, even after the earlier fields were
                      // written.
                      ReadIfPresent(reply, "agent_name", s.agent_name);
                      ReadIfPresent(reply, "agent_phone", s.agent_phone);
                      ReadIfPresent(reply, "agent_lat", s.agent_lat);
                      ReadIfPresent(reply, "agent_lng", s.agent_lng);
                      NumberIfPresent(reply, "base_fee", s.base_fee);
                      NumberIfPresent(reply, "extra_fee", s.extra_fee);
                      s.payment_method = RequireString(reply, "payment_method");
                      NumberIfPresent(reply, "delivery_value", s.delivery_value);
                  }));
    return Finish(call, error);
}
