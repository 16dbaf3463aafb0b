/*
 * Sends deliveries to the MannaPlanet family: fee check, submit, modify, cancel, status search,
 * and store search and link. Each request is one JSON envelope, a header (key, trace number, POS
 * type, service code) and a body, sent through an AgencyCall to the agency or to the status
 * store's read or write endpoint. Fee check, submit and modify first ask the geocode page for the
 * address; for submit and modify a found region picks version 2 of the order service with the
 * split address, otherwise version 1 with the raw address texts. Once the agency accepts a submit
 * or modify, the order is registered with the status store through MannaPlanetSetRelayStatus; for
 * a modify it first reads the stored state and order number through MannaPlanetGetRelayOrderNo.
 * Order replies are judged by the header, whose trace number must match the one sent, then by the
 * body.
 */
#include "agencies/manna_planet.h"

#include <functional>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

#include "agencies/agency_call.h"
#include "agencies/agency_text.h"
#include "core/agency_endpoints.h"
#include "core/json.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/peer_text.h"
#include "core/settings.h"
#include "core/tagged_text.h"
#include "dispatch/dispatch_frame.h"
#include "platform/platform_server.h"

using namespace agencies;

namespace {

constexpr char kPosTypeCode[] = "1019";
constexpr char kFeeService[] = "CB02_06_V01";  // also the status store's read
constexpr char kOrderServiceV1[] = "CB02_01_V01";
constexpr char kOrderServiceV2[] = "CB02_01_V02";  // also the cancel and the registration
// Offsets added to the store's minimum ready time to build the pickup choices, in this order:
// fourteen choices, the basic one picked among them by MannaPlanetPickupTimes.
constexpr int kPickupOffsets[] = {0, 3, 5, 7, 10, 15, 20, 25, 30, 40, 50, 60, 90, 120};
// Held as the message with verdict -3 when a store search body has no SHOP_LIST or an empty one.
constexpr char kNoStore[] = "조회된 정보가 없습니다.\n타 포스 연동중인 매장인지 확인해주세요.";

// Read anew from the settings at each call, so the headers and the log mask in Exchange each fetch
// it separately.
std::string Key() {
    return GetSetting("keys", "mannaplanet_key");
}

// ---- How each operation reports --------------------------------------------------------------

// Every exchange logs the envelope and the reply at INFO under the operation's name. The fee
// check, the cancel and the status search name the runner's message in their failure line (the
// fee check its parse text after a parse failure, the cancel the agency's ERROR_MSG), submit
// and modify the record's message; only the fee check logs the pair again after a failure.
constexpr PairLines Pairs(const char* prefix, char afterFailure = 0) {
    // The exchange pair is logged at 'i' under the prefix. afterFailure is given only by the fee
    // check, as 'e', to log the pair again after its failure line; 0 adds nothing.
    return {.exchange = 'i', .afterFailureLine = afterFailure, .exchangePrefix = prefix};
}
// TransportOrParse is what lets the failure line name the parse text after a reply that could not
// be parsed.
constexpr OperationPolicy kFeeCheck{.name = "DeliveryFeeCheck",
                                    .successLine = LineText::Transport,
                                    .failureLine = LineText::TransportOrParse,
                                    .failureCodeNonZero = true,
                                    .pairs = Pairs("[MannaPlanet][DeliveryFeeCheck]", 'e')};
constexpr OperationPolicy kCancel{.name = "DeliveryCancel",
                                  .successLine = LineText::Transport,
                                  .failureLine = LineText::Transport,
                                  .pairs = Pairs("[MannaPlanet][DeliveryCancel]")};
constexpr OperationPolicy kStatusSearch{.name = "DeliveryStatusSearch",
                                        .failureLine = LineText::Transport,
                                        .writesSuccessReply = false,
                                        .pairs = Pairs("[MannaPlanet][DeliveryStatusSearch]")};
// Submit and modify each have one policy per version that differs only in the log prefix, so both
// versions report under the same operation name.
constexpr OperationPolicy OrderPolicy(const char* name, const char* prefix) {
    return {.name = name, .successLine = LineText::Transport, .pairs = Pairs(prefix)};
}
constexpr OperationPolicy kSubmitV2 =
    OrderPolicy("DeliverySubmit", "[MannaPlanet][DeliverySubmitV2]");
constexpr OperationPolicy kSubmitV1 =
    OrderPolicy("DeliverySubmit", "[MannaPlanet][DeliverySubmitV1]");
constexpr OperationPolicy kModifyV2 =
    OrderPolicy("DeliveryModify", "[MannaPlanet][DeliveryModifyV2]");
constexpr OperationPolicy kModifyV1 =
    OrderPolicy("DeliveryModify", "[MannaPlanet][DeliveryModifyV1]");
// The order-number query logs its exchange as the status search does; the registration logs
// its pair only when the store did not take it.
constexpr OperationPolicy kOrderNoQuery{.name = "DeliveryStatusSearch",
                                        .pairs = Pairs("[MannaPlanet][DeliveryStatusSearch]")};
constexpr OperationPolicy kRegistration{.name = "SetRelayStatus"};
// Its failures are logged by the sender in AskGeocodePage, because the exchange policy ignores the
// transport status.
constexpr OperationPolicy kGeocode{.name = "Geocode", .pairs = {.afterFailureLine = 0}};
// The store search and link log their pair at ERROR after a refusal or an unreadable reply.
constexpr OperationPolicy kStoreSearch{.name = "StoreSearch"};
constexpr OperationPolicy kStoreLink{.name = "StoreLink"};

// The record keeps the agency's code and message, the local code of a failed check, or the
// runner's texts after a failed exchange. A reply that is no JSON has no header.
constexpr ExchangePolicy OrderExchange(const char* parseFailureText, bool unescapeUnicode) {
    return {.parseFailureText = parseFailureText,
            .unescapeUnicode = unescapeUnicode,
            .holdExchangeTexts = false,
            .judgesUnreadableReply = true};
}
// Fee check, submit, modify and the store search read their replies with unicode escapes undone;
// cancel, the status store and the store link read theirs as they come.
constexpr ExchangePolicy kFeeExchange = OrderExchange("Parsing DeliveryFeeCheck fail.", true);
constexpr ExchangePolicy kSubmitExchange = OrderExchange("Parsing DeliverySubmit fail.", true);
constexpr ExchangePolicy kModifyExchange = OrderExchange("Parsing DeliveryModify fail.", true);
constexpr ExchangePolicy kCancelExchange = OrderExchange("Parsing DeliveryCancel fail.", false);
constexpr ExchangePolicy kStatusExchange =
    OrderExchange("Parsing DeliveryStatusSearch fail.", false);
constexpr ExchangePolicy kRegistrationExchange{
    .parseFailureText = "Parsing set_dvry_status reply fail.", .holdExchangeTexts = false};
// The geocode page is read whatever the exchange gave; what it cannot give is no address.
constexpr ExchangePolicy kGeocodeExchange{.parseFailureText = "Parsing Geocode Result parse fail.",
                                          .failedExchange = FailedExchange::StatusIgnored,
                                          .judgesUnreadableReply = true};
// A failed exchange of a store operation fills the pair and logs nothing more.
constexpr ExchangePolicy StoreExchange(const char* parseFailureText, bool unescapeUnicode) {
    return {.parseFailureText = parseFailureText,
            .unescapeUnicode = unescapeUnicode,
            .holdExchangeTexts = false,
            .holdsParseText = false,
            .failurePairs = kRefusal | kUnreadable};
}
constexpr ExchangePolicy kStoreSearchExchange = StoreExchange("Parsing StoreSearch fail.", true);
constexpr ExchangePolicy kStoreLinkExchange = StoreExchange("Parsing StoreLink fail.", false);

// ---- The common course -------------------------------------------------------------------------

enum class Server { Agency, StatusRead, StatusWrite };

// Header of the order services and the status store. The trace number passed here must be kept by
// the caller when the reply is to be checked, since JudgeHeader compares the reply's TRACE_NO with
// it.
JsonText Header(const std::string& traceNo, const char* serviceCode) {
    return JsonText()
        .Text("KEY", Key())
        .Text("TRACE_NO", traceNo)
        .Text("POS_TYPE_CODE", kPosTypeCode)
        .Text("SERVICE_CODE", serviceCode);
}

// The store operations name the service first.
JsonText StoreHeader(const std::string& traceNo, const char* serviceCode) {
    // Same four members as Header, with SERVICE_CODE before POS_TYPE_CODE.
    return JsonText()
        .Text("KEY", Key())
        .Text("TRACE_NO", traceNo)
        .Text("SERVICE_CODE", serviceCode)
        .Text("POS_TYPE_CODE", kPosTypeCode);
}

// One line, {"header":{…},"body":{…}}, header first.
std::string Envelope(const JsonText& header, const JsonText& body) {
    return JsonText().Object("header", header).Object("body", body).Str();
}

// The agency branch returns from inside the switch with its own target; both status branches fall
// through to the shared status target and differ only in the endpoint set.
bool Exchange(AgencyCall& call, const ExchangePolicy& policy, Server server,
              const std::string& text, const AgencyCall::Judge& judge) {
    // Registered before the request is built, so the envelope logged for this exchange shows the
    // key masked.
    call.MaskInLog(Key());
    HttpRequest req;
    switch (server) {
        case Server::Agency:
            SetMannaPlanetEndpoint(req, "", text);
            return call.Exchange(policy, req, kMannaPlanetTarget, judge);
        case Server::StatusRead:
            SetMannaStatusGetEndpoint(req, "", text);
            break;
        case Server::StatusWrite:
            SetMannaStatusSetEndpoint(req, "", text);
            break;
    }
    return call.Exchange(policy, req, kMannaStatusTarget, judge);
}

using BodyReader = std::function<void(const Json::Value& body)>;

// The header's verdict: 4 without header, the leading number of a non-zero RES_CODE, 5 for
// another trace number. RES_CODE is held before RES_MSG is read.
int JudgeHeader(const Json::Value& root, const std::string& traceNo, AgencyCall& call) {
    const Json::Value* header = PresentMember(root, "header");
    if (!header) {
        call.HoldOwn(kResHeaderNull, kResHeaderNullMsg);
        return kEnvelopeHeaderNull;
    }
    // The trace number is read first but compared only after the code, so a refused reply reports
    // the agency's own code even when its trace number differs too.
    const std::string replyTraceNo = RequireString(*header, "TRACE_NO");
    std::string code = RequireString(*header, "RES_CODE");
    const int result = LeadingNumber(code);
    // The code is held alongside the previous message before RES_MSG is read, so an unreadable
    // RES_MSG still leaves the agency's code held.
    call.Hold(std::move(code), call.Message());
    call.HoldMessage(RequireString(*header, "RES_MSG"));
    if (result != 0) return result;
    if (replyTraceNo != traceNo) {
        // The own code and message replace the agency's held pair, so the record shows the trace
        // mismatch instead of the agency's success text.
        call.HoldOwn(kResDifferentTraceNo, kResDifferentTraceNoMsg);
        return kEnvelopeDifferentTraceNo;
    }
    return 0;
}

// The header's verdict, then the body: 6 without body.
int JudgeReply(const Json::Value& root, const std::string& traceNo, AgencyCall& call,
               const BodyReader& read) {
    // The body is read only after a header that passed. The reader returns nothing, so the verdict
    // rests on the header and on the body being present.
    if (const int refused = JudgeHeader(root, traceNo, call)) return refused;
    const Json::Value* body = PresentMember(root, "body");
    if (!body) {
        call.HoldOwn(kResBodyNull, kResBodyNullMsg);
        return kEnvelopeBodyNull;
    }
    read(*body);
    return 0;
}

// One order service with a fresh trace number; the record's result_code and result_message
// follow the held code and message.
template <class Record>
bool RunService(AgencyCall& call, const ExchangePolicy& policy, Server server,
                const char* serviceCode, const JsonText& body, Record& record,
                const BodyReader& read) {
    // The record's current pair is the starting value; whatever the exchange holds over it is
    // copied back at the end, whether or not the exchange succeeded.
    call.Hold(record.result_code, record.result_message);
    // A fresh trace number for every service call; the judge captures this one so the reply is
    // compared with exactly what was sent.
    const std::string traceNo = LongRequestStamp();
    const bool ok =
        Exchange(call, policy, server, Envelope(Header(traceNo, serviceCode), body),
                 [&](const Json::Value& root) { return JudgeReply(root, traceNo, call, read); });
    record.result_code = call.Code();
    record.result_message = call.Message();
    return ok;
}

// Payment members as MannaPlanetPaymentOf builds them. For example, pay type 0 sends
// in_CHARGE_TYPE "2", in_PAY_TYPE "1" and in_PAY_AMT "0".
void AppendPayment(JsonText& body, const MannaPlanetPayment& payment) {
    body.Text("in_CHARGE_TYPE", payment.chargeType)
        .Text("in_PAY_TYPE", payment.payType)
        .QuotedNumber("in_PAY_AMT", payment.payAmount);
}

// The first two blank-separated words of a text.
std::pair<std::string, std::string> FirstTwoWords(const std::string& text) {
    // Leading and repeated blanks are skipped by find_first_not_of. Example: "  a  b c" gives
    // {"a","b"}, "a" gives {"a",""}, and "" gives {"",""}.
    std::vector<std::string> words;
    std::size_t at = 0;
    while (words.size() < 2) {
        at = text.find_first_not_of(' ', at);
        if (at == std::string::npos) break;
        const std::size_t end = text.find(' ', at);
        words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    // Pads whatever words were not found with empty strings, so both members of the pair always
    // exist.
    words.resize(2);
    return {words[0], words[1]};
}

// The first document of a geocode answer into `out`, field by field as read: a document that
// fails on the way leaves what it gave before.
void FillFromDocument(const Json::Value& document, GeocodeAddress& out) {
    // The address object is required; road_address is optional and may be left out.
    const Json::Value& address = RequireObject(document, "address");
    out.region1 = RequireString(address, "region_1depth_name");
    out.region2 = RequireString(address, "region_2depth_name");
    out.region3_h = RequireString(address, "region_3depth_h_name");
    std::tie(out.region3, out.region3_sub) =
        FirstTwoWords(RequireString(address, "region_3depth_name"));
    // The mountain flag is compared without regard to case, so "y" counts as well.
    const bool mountain = dispatch::EqualsNoCase(RequireString(address, "mountain_yn"), "Y");
    std::string parcel = RequireString(address, "main_address_no");
    std::string sub;
    // The sub number is joined with a hyphen only when present and non-empty. Main "12" and sub
    // "3" give "12-3", with the mountain prefix added when the flag is set.
    if (ReadIfPresent(address, "sub_address_no", sub) && !sub.empty()) parcel += "-" + sub;
    out.jibun_addr_num = (mountain ? "산" : "") + parcel;

    const Json::Value* road = PresentMember(document, "road_address");
    // Without a road address the road fields keep whatever the caller's GeocodeAddress held.
    if (!road) return;
    ReadIfPresent(*road, "road_name", out.road_addr);
    std::string building;
    ReadIfPresent(*road, "main_building_no", building);
    std::string subBuilding;
    // A blank, not a hyphen, before the building's sub number, also an empty one.
    if (ReadIfPresent(*road, "sub_building_no", subBuilding)) building += " " + subBuilding;
    // Set only when at least one building number member is present, so a road address without
    // either keeps the previous road_addr_num. Main "5" and sub "2" give "5 2".
    if (PresentMember(*road, "main_building_no") || PresentMember(*road, "sub_building_no"))
        out.road_addr_num = building;
}

// Ambiguous comes only from the first question, when the page reports more than one match.
enum class Lookup { Found, NotFound, Ambiguous };

// One question to the geocode page; the first question also weighs how many places match.
Lookup AskGeocodePage(AgencyCall& call, const std::string& address, GeocodeAddress& out,
                      bool first) {
    HttpRequest req;
    // The query is form-encoded in CP949 and the path suffix is left empty.
    SetGeocodePageEndpoint(req, FormText(Charset::Cp949).Pair("query", address).Query(), "");
    Lookup lookup = Lookup::NotFound;
    const EndpointTarget& target = kGeocodePageTarget;
    // A sender of its own, because the geocode policy ignores the transport status and a failure
    // would otherwise pass silently.
    auto send = [&](std::string& reply, std::string& status, std::string& message) {
        std::string transport;
        const int sent =
            req.SendHttpRequest(target.https, target.port, reply, status, message, &transport);
        // The page's answer is read whatever the exchange gave, so its failure would otherwise
        // read as an unknown address: where the search went and why it failed, never the
        // address asked for.
        if (sent != 0)
            LogPrintW('e',
                      "[MannaPlanet] address search " +
                          req.FailureText(target.https, target.port, sent, message, transport));
        return sent;
    };
    call.Exchange(kGeocodeExchange, req.pathSuffix, send, [&](const Json::Value& root) {
        // An ambiguous jibun answer returns before any document is read, and MannaPlanetGetGeocode
        // then skips the road question. The result is left unfilled, region1 stays empty, and
        // submit and modify fall back to version 1.
        if (first)
            if (const Json::Value* meta = PresentMember(root, "meta");
                meta && WholeNumberOrZero(*meta, "total_count") > 1) {
                lookup = Lookup::Ambiguous;
                return 0;
            }
        const Json::Value* documents = PresentMember(root, "documents");
        // Only the first document, and only when it is an object; anything else leaves the lookup
        // NotFound.
        if (documents && documents->isArray() && !documents->empty() &&
            (*documents)[0].isObject()) {
            FillFromDocument((*documents)[0], out);
            lookup = Lookup::Found;
        }
        // Not reached on Ambiguous, which returns earlier.
        LogPrint('d', "%s", "End Get Geocode.");
        return 0;
    });
    return lookup;
}

// Submit and modify, each in both versions: `address` null sends version 1.
int SendOrder(DeliveryRequest& r, const GeocodeAddress* address, std::string& reply, bool modify) {
    // A null address picks version 1 and a non-null one version 2, both for the policy here and
    // for the service code below.
    const OperationPolicy& policy =
        modify ? (address ? kModifyV2 : kModifyV1) : (address ? kSubmitV2 : kSubmitV1);
    AgencyCall call(policy, r.agency_code);
    const MannaPlanetPayment payment = MannaPlanetPaymentOf(r.pay_type, r.order_price);
    JsonText body;
    // The action type is "1" for a submit and "2" for a modify; the cancel sends "3".
    body.Text("in_ACT_TYPE", modify ? "2" : "1");
    // Only a submit sends the ready time, and it is sent as a bare number, unlike the quoted
    // amounts.
    if (!modify) body.Number("in_READY_TIME", r.prepare_time);
    body.Text("in_POS_SHOP_CODE", r.link_code)
        .Text("in_POS_ORD_CODE", r.dlvy_code)
        .Text("in_ORD_CU_TEL", r.cust_phone)
        .Text("in_ORD_CU_TEL_2", r.cust_phone)
        .Text("in_ORD_MEMO", r.memo);
    // Version 2 sends the geocoded parts. Version 1 sends the three regions as empty texts
    // together with the raw jibun and road address lines.
    if (address)
        body.Text("in_EA_ADDR_1", address->region1)
            .Text("in_EA_ADDR_2", address->region2)
            .Text("in_EA_ADDR_3", address->region3)
            .Text("in_EA_ADDR_H_DONG", address->region3_h)
            .Text("in_EA_ADDR_JB_CODE", address->jibun_addr_num)
            .Text("in_EA_ADDR_ST_CODE", address->road_addr_num)
            .Text("in_EA_ADDR_ROAD", address->road_addr);
    else
        body.Text("in_EA_ADDR_1", "")
            .Text("in_EA_ADDR_2", "")
            .Text("in_EA_ADDR_3", "")
            .Text("in_EA_ADDR_JB", r.jibun_addr)
            .Text("in_EA_ADDR_ST", r.road_addr);
    body.Text("in_EA_ADDR_ETC", JoinedDetail(r.jibun_addr_detail1, r.jibun_addr_detail2))
        .Text("in_EA_LAT_Y", r.gps_y)
        .Text("in_EA_LNG_X", r.gps_x)
        .QuotedNumber("in_ORD_AMT", r.order_price);
    AppendPayment(body, payment);

    // On an agency failure the reply is finished without tags and nothing is registered with the
    // status store.
    if (!RunService(call, modify ? kModifyExchange : kSubmitExchange, Server::Agency,
                    address ? kOrderServiceV2 : kOrderServiceV1, body, r,
                    [&](const Json::Value& answer) {
                        if (!modify) {
                            r.answered_store_code = r.link_code;
                            r.answered_dlvy_code = r.dlvy_code;
                        }
                        // The charge is kept as the number's text and later written as the
                        // DLVY_CHARGE tag.
                        r.answered_charge = RequireNumberText(answer, "DVRY_AMT");
                    }))
        return call.Finish(reply);

    std::string tags;
    if (modify) {
        // The store keeps following the changed order; a registration it refuses is logged
        // there and changes nothing of the agency's answer.
        std::string failure;
        // Kind 1 makes the registration read the stored state and order number first. Its result
        // is not checked here.
        MannaPlanetSetRelayStatus(r.link_code, r.dlvy_code, "0", payment, 1, failure);
        AppendTag(tags, "DLVY_CODE", r.dlvy_code);
        const int result = call.Finish(reply, tags);
        // Read after Finish, so request_text holds the text sent as the call recorded it.
        r.request_text = call.Sent();
        return result;
    }
    std::string failure;
    // A submit registers with state "0" and order number "1". If the store refuses, the agency's
    // acceptance is reported as not registered, and neither the tags nor request_text are written.
    if (const int registered =
            MannaPlanetSetRelayStatus(r.link_code, r.dlvy_code, "0", payment, 0, failure);
        registered != 0) {
        return dispatch::AcceptedButNotRegistered(reply, r.agency_code, r.dlvy_code, failure);
    }
    AppendTag(tags, "DLVY_CODE", r.answered_dlvy_code);
    // The agency gives no distance or surcharge for an order, so both are sent as "0".
    AppendTag(tags, "DISTANCE", "0");
    AppendTag(tags, "DLVY_CHARGE", dispatch::Decimal(r.answered_charge));
    AppendTag(tags, "DLVY_SURCHARGE", "0");
    const int result = call.Finish(reply, tags);
    r.request_text = call.Sent();
    return result;
}

// The status store's words for the states.
struct StateWord {
    const char* word;
    int state;
};
// The words "0" to "5" map to states 1 to 5, with "4" and "5" both mapping to 5. An unknown word
// leaves s.state as it was.
constexpr StateWord kStates[] = {{"0", 1}, {"1", 2}, {"2", 3}, {"3", 4}, {"4", 5}, {"5", 5}};

}  // namespace

// payType 0 gives {"2","1",0}, 1 gives {"1","1",price}, and any other value gives {"1","2",price}.
// The status search reverses this: charge type other than "1" gives class 0, pay type "1" gives 1,
// and otherwise 2.
MannaPlanetPayment MannaPlanetPaymentOf(int payType, int orderPrice) {
    if (payType == 0) return {"2", "1", 0};
    if (payType == 1) return {"1", "1", orderPrice};
    return {"1", "2", orderPrice};
}

// Example: minimum 10 and ready 12 give basic 22. The choices run 10,13,15,17,20,25,…,130, and
// basicSelectTime is 25, the first choice at or above 22. A basic time above 130 leaves it at 130,
// the last choice.
MannaPlanetPickup MannaPlanetPickupTimes(int minReadyTime, int readyTime) {
    // Two ints always add up exactly in 64 bits; a choice beyond int is refused.
    const long long basic = (CheckedAmount(minReadyTime) + readyTime).Value();
    MannaPlanetPickup pickup;
    bool chosen = false;
    for (int offset : kPickupOffsets) {
        const int choice = dispatch::PeerInt(CheckedAmount(minReadyTime) + offset);
        if (!pickup.choices.empty()) pickup.choices += ',';
        pickup.choices += std::to_string(choice);
        // The first choice at or after the basic time, else the last.
        if (!chosen) pickup.basicSelectTime = choice;
        chosen = chosen || choice >= basic;
    }
    return pickup;
}

// The jibun address is asked first. The road address is asked only when the jibun question found
// nothing, so an ambiguous jibun answer stops here with out unfilled and no warning.
void MannaPlanetGetGeocode(const std::string& jibunAddress, const std::string& roadAddress,
                           GeocodeAddress& out) {
    AgencyCall call(kGeocode, "");
    if (AskGeocodePage(call, jibunAddress, out, true) == Lookup::NotFound &&
        AskGeocodePage(call, roadAddress, out, false) == Lookup::NotFound)
        LogPrint('w', "[MannaPlanet] the address search found neither address");
}

// Kind 0 registers the given state with order number "1". Any other kind ignores the state
// argument, clears both values and takes whatever the status store returns, which may leave them
// empty.
int MannaPlanetSetRelayStatus(const std::string& shopCode, const std::string& orderCode,
                              const std::string& state, const MannaPlanetPayment& payment, int kind,
                              std::string& failure) {
    std::string storedState = state, orderNumber = "1";
    if (kind != 0) {
        storedState.clear();
        orderNumber.clear();
        MannaPlanetGetRelayOrderNo(shopCode, orderCode, storedState, orderNumber);
    }
    JsonText body;
    body.Text("in_POS_SHOP_CODE", shopCode)
        .Text("in_POS_ORD_CODE", orderCode)
        .Text("in_ORD_STATUS", storedState)
        .Text("in_ORD_NO", orderNumber);
    AppendPayment(body, payment);
    AgencyCall call(kRegistration, "");
    // A fresh trace number is used with the version 2 order service code. The reply's trace number
    // is not compared here.
    Exchange(call, kRegistrationExchange, Server::StatusWrite,
             Envelope(Header(LongRequestStamp(), kOrderServiceV2), body),
             [&](const Json::Value& root) {
                 const Json::Value* header = PresentMember(root, "header");
                 // A reply without a header counts as registered, verdict 0.
                 if (!header) return 0;
                 std::string code = RequireString(*header, "RES_CODE");
                 std::string message = RequireString(*header, "RES_MSG");
                 const int result = LeadingNumber(code);
                 call.Hold(std::move(code), std::move(message));
                 return result;
             });
    std::string code;
    bool agencys = false;
    // A non-zero result means the store did not take the registration; failure then holds the
    // formatted line that the caller passes on.
    const int result = call.FinishRecord(code, failure, agencys);
    // "[code] text", appended piece by piece: g++ 12 takes a literal joined to a temporary for
    // an overlapping copy. The result as a number read from the store's RES_CODE: "***" where
    // either holds a phone.
    std::string line = "[";
    line.append(dispatch::ResultForLog(result, code, 1)).append("] ");
    line.append(TextForLog(failure, agencys));
    failure = std::move(line);
    return result;
}

void MannaPlanetGetRelayOrderNo(const std::string& shopCode, const std::string& orderCode,
                                std::string& state, std::string& orderNumber) {
    AgencyCall call(kOrderNoQuery, "");
    const JsonText body =
        JsonText().Text("in_POS_SHOP_CODE", shopCode).Text("in_POS_ORD_CODE", orderCode);
    // Uses the status search's exchange policy but does not judge the header: the body alone fills
    // the two outputs.
    Exchange(call, kStatusExchange, Server::StatusRead,
             Envelope(Header(LongRequestStamp(), kFeeService), body), [&](const Json::Value& root) {
                 const Json::Value* answer = PresentMember(root, "body");
                 // Without a body, state and orderNumber keep whatever the caller put there;
                 // MannaPlanetSetRelayStatus clears them first.
                 if (!answer) return 0;
                 // The number as the store wrote it, before the state that may not be readable.
                 orderNumber.clear();
                 if (const Json::Value* number = PresentMember(*answer, "in_ORD_NO")) {
                     // A string is kept as it is, an integer as decimal text, and a real number
                     // through asString. Any other type leaves the number empty.
                     switch (number->type()) {
                         case Json::stringValue:
                             orderNumber = number->asString();
                             break;
                         case Json::intValue:
                             orderNumber = std::to_string(number->asLargestInt());
                             break;
                         case Json::uintValue:
                             orderNumber = std::to_string(number->asLargestUInt());
                             break;
                         case Json::realValue:
                             orderNumber = number->asString();
                             break;
                         default:
                             break;
                     }
                 }
                 // The state is read last, so an unreadable state still leaves the order number
                 // already read.
                 state = RequireString(*answer, "in_ORD_STATUS");
                 return 0;
             });
}

int MannaPlanetDeliveryFeeCheck(FeeRequest& f, std::string& reply) {
    // The geocode result is used here only for the administrative dong; the fee check has no
    // second version.
    GeocodeAddress address;
    MannaPlanetGetGeocode(f.jibun_addr, f.road_addr, address);
    AgencyCall call(kFeeCheck, f.agency_code);
    const JsonText body =
        JsonText()
            .Text("in_POS_SHOP_CODE", f.link_code)
            .Number("in_DVRY_CNT", 1)
            .Text("in_EA_LAT_Y", f.gps_y)
            .Text("in_EA_LNG_X", f.gps_x)
            .Text("in_EA_ADDR_JB", f.jibun_addr)
            .Text("in_EA_ADDR_ST", f.road_addr)
            .Text("in_EA_ADDR_ETC", JoinedDetail(f.jibun_addr_detail1, f.jibun_addr_detail2))
            .Text("in_EA_ADDR_H_DONG", address.region3_h);
    std::string tags;
    if (RunService(call, kFeeExchange, Server::Agency, kFeeService, body, f,
                   [&](const Json::Value& answer) {
                       f.dlvy_charge = WholeNumberOrZero(answer, "DVRY_AMT");
                       f.dlvy_surcharge = WholeNumberOrZero(answer, "DVRY_EX_CHARGE");
                       f.manage_fee = 0;
                       f.distance = 0;
                       const int minReadyTime = WholeNumberOrZero(answer, "ST_MIN_READY_TIME");
                       const MannaPlanetPickup pickup = MannaPlanetPickupTimes(
                           minReadyTime, WholeNumberOrZero(answer, "ST_READY_TIME"));
                       // delay carries the store's minimum ready time, which is also the first
                       // pickup choice.
                       f.delay = minReadyTime;
                       f.pickup_times = pickup.choices;
                       f.basic_select_time = pickup.basicSelectTime;
                       // The family reports no reception status.
                       f.reception_status = -1;
                   })) {
        tags = dispatch::FeeTags(f);
        AppendTag(tags, "DELAY", dispatch::Decimal(f.delay));
        AppendTag(tags, "BASIC_SELECT_TIME", dispatch::Decimal(f.basic_select_time));
    }
    return call.Finish(reply, tags);
}

int MannaPlanetDeliverySubmit(DeliveryRequest& request, std::string& reply) {
    GeocodeAddress address;
    MannaPlanetGetGeocode(request.jibun_addr, request.road_addr, address);
    // An empty region1 means the geocode found nothing usable, so version 1 is sent with the raw
    // address texts.
    return address.region1.empty() ? MannaPlanetDeliverySubmitV1(request, reply)
                                   : MannaPlanetDeliverySubmitV2(request, address, reply);
}

int MannaPlanetDeliveryModify(DeliveryRequest& request, std::string& reply) {
    GeocodeAddress address;
    MannaPlanetGetGeocode(request.jibun_addr, request.road_addr, address);
    return address.region1.empty() ? MannaPlanetDeliveryModifyV1(request, reply)
                                   : MannaPlanetDeliveryModifyV2(request, address, reply);
}

int MannaPlanetDeliverySubmitV2(DeliveryRequest& request, const GeocodeAddress& address,
                                std::string& reply) {
    return SendOrder(request, &address, reply, false);
}

int MannaPlanetDeliverySubmitV1(DeliveryRequest& request, std::string& reply) {
    return SendOrder(request, nullptr, reply, false);
}

int MannaPlanetDeliveryModifyV2(DeliveryRequest& request, const GeocodeAddress& address,
                                std::string& reply) {
    return SendOrder(request, &address, reply, true);
}

int MannaPlanetDeliveryModifyV1(DeliveryRequest& request, std::string& reply) {
    return SendOrder(request, nullptr, reply, true);
}

int MannaPlanetDeliveryCancel(DeliveryCancelRequest& r, std::string& reply) {
    AgencyCall call(kCancel, r.agency_code);
    call.Hold(r.result_code, r.result_message);
    // Kept so that JudgeHeader can compare the reply's trace number with it.
    const std::string traceNo = LongRequestStamp();
    const JsonText body = JsonText()
                              .Text("in_ACT_TYPE", "3")
                              .Text("in_POS_SHOP_CODE", r.link_code)
                              .Text("in_POS_ORD_CODE", r.dlvy_code);
    std::string tags;
    // A cancel that passed the header and trace checks is done; one that did not says why in
    // the body's ERROR_MSG.
    if (Exchange(call, kCancelExchange, Server::Agency,
                 Envelope(Header(traceNo, kOrderServiceV2), body), [&](const Json::Value& root) {
                     // A reply without a header also reaches the body. The header-null code stays
                     // held, but the message becomes the body's ERROR_MSG, and the verdict is
                     // still 4.
                     const int result = JudgeHeader(root, traceNo, call);
                     if (result == 0) return 0;
                     const Json::Value* answer = PresentMember(root, "body");
                     if (!answer) {
                         call.HoldOwn(kResBodyNull, kResBodyNullMsg);
                         return kEnvelopeBodyNull;
                     }
                     std::string why = RequireString(*answer, "ERROR_MSG");
                     call.ShowInFailureLine(why);
                     call.HoldMessage(std::move(why));
                     return result;
                 }))
        AppendTag(tags, "DLVY_CODE", r.dlvy_code);
    // Copied back by hand because the cancel does not go through RunService.
    r.result_code = call.Code();
    r.result_message = call.Message();
    return call.Finish(reply, tags);
}

int MannaPlanetDeliveryStatusSearch(DeliveryStatusRecord& s, std::string& reply) {
    AgencyCall call(kStatusSearch, s.agency_code);
    const JsonText body =
        JsonText().Text("in_POS_SHOP_CODE", s.link_code).Text("in_POS_ORD_CODE", s.dlvy_code);
    // Its success is not checked: Finish writes the reply from whatever the call holds, and
    // success adds no tags.
    RunService(call, kStatusExchange, Server::StatusRead, kFeeService, body, s,
               [&](const Json::Value& answer) {
                   s.store_code = RequireString(answer, "in_POS_SHOP_CODE");
                   s.answered_dlvy_code = RequireString(answer, "in_POS_ORD_CODE");
                   const std::string word = RequireString(answer, "in_ORD_STATUS");
                   // Each word is unique in the table, so at most one entry matches.
                   for (const StateWord& state : kStates)
                       if (word == state.word) s.state = state.state;
                   s.rider_name = RequireString(answer, "in_CTH_WK_NAME");
                   s.rider_phone = RequireString(answer, "in_CTH_WK_TEL");
                   s.base_fee = WholeNumberOrZero(answer, "in_DVRY_AMT");
                   s.surcharge = WholeNumberOrZero(answer, "in_DVRY_EX_CHARGE");
                   const std::string chargeType = RequireString(answer, "in_CHARGE_TYPE");
                   const std::string payType = RequireString(answer, "in_PAY_TYPE");
                   // A charge type other than "1" gives class 0, so no cash or card amount is set
                   // below.
                   s.pay_class = chargeType != "1" ? 0 : payType == "1" ? 1 : 2;
                   s.order_total = WholeNumberOrZero(answer, "in_ORD_AMT");
                   if (s.pay_class == 1) s.cash_amount = s.order_total;
                   if (s.pay_class == 2) s.card_amount = s.order_total;
               });
    return call.Finish(reply);
}

int MannaPlanetStoreSearch(const std::string& searchText, AgencyStoreList& stores,
                           AgencyResultText& result) {
    AgencyCall call(kStoreSearch, "");
    call.Hold(result.code, result.message);
    // The search type is "2", with the caller's text as its value.
    const JsonText body = JsonText().Text("in_FIND_TYPE", "2").Text("in_FIND_VAL", searchText);
    Exchange(call, kStoreSearchExchange, Server::Agency,
             Envelope(StoreHeader(LongRequestStamp(), "CB01_01_V01"), body),
             [&](const Json::Value& root) {
                 // The trace number is not compared, and no header or no body is no failure.
                 if (const Json::Value* header = PresentMember(root, "header")) {
                     std::string code = RequireString(*header, "RES_CODE");
                     std::string message = RequireString(*header, "RES_MSG");
                     const int verdict = LeadingNumber(code);
                     call.Hold(std::move(code), std::move(message));
                     if (verdict != 0) return verdict;
                 }
                 const Json::Value* answer = PresentMember(root, "body");
                 if (!answer) return 0;
                 std::vector<std::reference_wrapper<const Json::Value>> shops;
                 if (const Json::Value* list = PresentMember(*answer, "SHOP_LIST"))
                     shops = ElementsOf(*list);
                 // A body that is present but has no shops fails with -3 and kNoStore as the
                 // message. A missing body succeeds with nothing added.
                 if (shops.empty()) {
                     call.HoldOwnMessage(kNoStore);
                     return -3;
                 }
                 for (const Json::Value& shop : shops) {
                     if (!shop.isObject()) continue;
                     // Read whole before it is added: a store that cannot be read is dropped.
                     AgencyStoreInfo row;
                     // Members that are absent stay empty; only members that cannot be read drop
                     // the store.
                     ReadIfPresent(shop, "SHOP_ADDR", row.store_addr);
                     ReadIfPresent(shop, "SHOP_NAME", row.store_name);
                     ReadIfPresent(shop, "SHOP_CODE", row.store_code);
                     ReadIfPresent(shop, "SHOP_TEL", row.store_phone);
                     ReadIfPresent(shop, "BIZ_NUM", row.biz_no);
                     ReadIfPresent(shop, "SHOP_OWNER", row.store_owner);
                     // Stores are keyed by SHOP_CODE.
                     stores.emplace(row.store_code, std::move(row));
                 }
                 return 0;
             });
    return FinishStoreSearch(call, result);
}

// The second argument is not sent. posStoreCode goes out as the POS shop code and storeCode as the
// agency's shop code.
int MannaPlanetStoreLink(const std::string& storeCode, const std::string& /*spare*/,
                         const std::string& posStoreCode, AgencyResultText& result) {
    AgencyCall call(kStoreLink, "");
    call.Hold(result.code, result.message);
    const JsonText body = JsonText()
                              .Text("in_POS_SHOP_CODE", posStoreCode)
                              .Text("in_SHOP_CODE", storeCode)
                              .Text("in_ACT_TYPE", "1");
    Exchange(call, kStoreLinkExchange, Server::Agency,
             Envelope(StoreHeader(LongRequestStamp(), "CB01_02_V01"), body),
             [&](const Json::Value& root) {
                 int verdict = 0;
                 if (const Json::Value* header = PresentMember(root, "header")) {
                     std::string code = RequireString(*header, "RES_CODE");
                     std::string message = RequireString(*header, "RES_MSG");
                     verdict = LeadingNumber(code);
                     call.Hold(std::move(code), std::move(message));
                 }
                 if (const Json::Value* answer = PresentMember(root, "body")) {
                     // The body's ERROR_MSG is appended after a newline to the held message. With
                     // a header, the held code is its RES_CODE, so the verdict taken from it below
                     // is the header's.
                     call.HoldOwnMessage(
                         call.Message() + "\n" + PeerWords(RequireString(*answer, "ERROR_MSG")),
                         true);
                     // Without a header, the code the caller passed decides.
                     verdict = LeadingNumber(call.Code());
                 }
                 return verdict;
             });
    // The result pair ends with the held code and the combined message.
    return call.FinishRecord(result);
}
