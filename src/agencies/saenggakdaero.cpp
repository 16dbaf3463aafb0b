/*
 * Carries out Saenggakdaero's delivery and store operations, each posted to one orders endpoint as
 * a JSON message. The message has a header with the key, a trace number and a service code, and a
 * body of in_ fields. Envelope builds that message for one service, and JudgeHeader reads the
 * reply's RES_CODE. HeaderThenBody or HeaderOnly hand that verdict to AgencyCall::Exchange, and a
 * body reader runs only when the header accepted. The fee check chains three services and a
 * geocode and returns early at the first failure; submit, modify and cancel share the order
 * service with action kinds 1, 2 and 3. Finish copies the call's code and message into the record
 * before writing the reply text.
 */
#include "agencies/saenggakdaero.h"

#include <initializer_list>
#include <string_view>

#include "agencies/agency_call.h"
#include "agencies/agency_text.h"
#include "core/agency_endpoints.h"
#include "core/json.h"
#include "core/settings.h"
#include "core/tagged_text.h"
#include "dispatch/dispatch_frame.h"
#include "dispatch/geocoder.h"

using namespace agencies;

namespace {

// Sent with the request that the agency's list of stores belongs to this program.
constexpr char kAppCompany[] = "VP01";

// Only the fee check, the modify and the status search set pair levels; the submit, the cancel and
// the store operations keep the defaults.
constexpr OperationPolicy kFeeCheck{
    .name = "DeliveryFeeCheck", .failureCodeNonZero = true, .pairs = {.afterSuccessLine = 'd'}};
constexpr OperationPolicy kSubmit{.name = "DeliverySubmit"};
constexpr OperationPolicy kModify{.name = "DeliveryModify", .pairs = {.beforeSuccessLine = 'd'}};
constexpr OperationPolicy kCancel{.name = "DeliveryCancel"};
constexpr OperationPolicy kStatusSearch{
    .name = "DeliveryStatusSearch",
    .pairs = {.beforeFailureLine = 'd', .afterFailureLine = 0, .beforeSuccessLine = 'd'}};
constexpr OperationPolicy kStoreSearch{.name = "StoreSearch"};
constexpr OperationPolicy kStoreLink{.name = "StoreLink"};

// There is one policy per fee step: index 0 for the navigation distance, 1 for the charge, 2 for
// the receipt status. Each step logs its transport failure at level 'i' with that step's prefix.
constexpr ExchangePolicy kFeeExchanges[] = {
    {.parseFailureText = "Parsing DeliveryFeeCheck1 fail.",
     .transportFailureLevel = 'i',
     .transportFailurePrefix = "[FeeCheck] 1. "},
    {.parseFailureText = "Parsing DeliveryFeeCheck2 fail.",
     .transportFailureLevel = 'i',
     .transportFailurePrefix = "[FeeCheck] 2. "},
    {.parseFailureText = "Parsing DeliveryFeeCheck3 fail.",
     .transportFailureLevel = 'i',
     .transportFailurePrefix = "[FeeCheck] 3. "},
};
// The submit is the only order operation whose transport failure is logged at level 'i' with a
// prefix.
constexpr ExchangePolicy kSubmitExchange{.parseFailureText = "Parsing DeliverySubmit fail.",
                                         .transportFailureLevel = 'i',
                                         .transportFailurePrefix = "[DeliverySubmit] 1. "};
constexpr ExchangePolicy kModifyExchange{.parseFailureText = "Parsing DeliveryModify fail."};
constexpr ExchangePolicy kCancelExchange{.parseFailureText = "Parsing DeliveryCancel fail."};
// The status reply is rewritten by UnquoteListedArrays before the judge reads it. The store search
// below instead parses its list itself.
constexpr ExchangePolicy kStatusExchange{.parseFailureText = "Parsing DeliveryStatusSearch fail.",
                                         .rewrite = UnquoteListedArrays};
// The store operations report only what a reply header says; pairs only for what the agency
// answered. The search's list is read as the quoted text it must be, and shown unquoted, so
// that the stores' numbers, phones and addresses in it are masked.
constexpr ExchangePolicy kStoreSearchExchange{.parseFailureText = "Parsing StoreSearch fail.",
                                              .holdExchangeTexts = false,
                                              .shownReply = UnquoteListedArrays,
                                              .failurePairs = kRefusal | kUnreadable};
constexpr ExchangePolicy kStoreLinkExchange{.parseFailureText = "Parsing StoreLink fail.",
                                            .holdExchangeTexts = false,
                                            .failurePairs = kRefusal | kUnreadable};

// The file holds these as its own message texts. kNoStoreData is for a search body without
// DATA_LIST and kNoStoreRows for an empty store list. kNoOrderData is for a status body without
// DATA_LIST, and kGeocodeFailed for a failed geocode.
constexpr char kNoStoreData[] = "조회된 정보가 없습니다.";
constexpr char kNoStoreRows[] = "조회된 정보가 없습니다.\n타 포스 연동중인 매장인지 확인해주세요.";
constexpr char kNoOrderData[] = "조회된 데이터가 없습니다.";
constexpr char kGeocodeFailed[] = "주소 변환에 실패했습니다.";

// One service's request: the envelope with a fresh trace number and the key, which the log
// never shows.
class Envelope {
  public:
    // The key is read from the settings on each construction and registered with the call for
    // masking before any request is built. Each Envelope takes its own RequestStamp, so the three
    // services of the fee check carry three different trace numbers.
    explicit Envelope(AgencyCall& call)
        : m_key(GetSetting("keys", "saenggakdaero_key")), m_traceNo(RequestStamp()) {
        call.MaskInLog(m_key);
    }

    const std::string& TraceNo() const { return m_traceNo; }
    // "yyyymmddhhmmss" of the trace number: when the order is wanted.
    std::string RequestTime() const { return m_traceNo.substr(0, 14); }

    // Every service goes to the same orders endpoint with an empty suffix, and SERVICE_CODE alone
    // says which service is meant.
    HttpRequest Request(const char* serviceCode, const JsonText& body) const {
        // The result is
        // {"header":{"FORMAT":"JSON","KEY":…,"TRACE_NO":…,"SERVICE_CODE":…},"body":{…}}, with the
        // body nested as an object.
        const std::string text = JsonText()
                                     .Object("header", JsonText()
                                                           .Text("FORMAT", "JSON")
                                                           .Text("KEY", m_key)
                                                           .Text("TRACE_NO", m_traceNo)
                                                           .Text("SERVICE_CODE", serviceCode))
                                     .Object("body", body)
                                     .Str();
        HttpRequest req;
        SetSaenggakdaeroOrdersEndpoint(req, "", text);
        return req;
    }

  private:
    std::string m_key;
    std::string m_traceNo;
};

// The header's verdict: RES_CODE's leading number, RES_CODE and RES_MSG held; a reply without
// header is accepted.
int JudgeHeader(const Json::Value& root, AgencyCall& call) {
    // A reply without a header returns 0 before anything is held, so the call keeps whatever code
    // and message it already had.
    const Json::Value* header = PresentMember(root, "header");
    if (!header) return 0;
    // Both texts are required, so a header missing either fails the reply before anything is held.
    std::string code = RequireString(*header, "RES_CODE");
    std::string message = RequireString(*header, "RES_MSG");
    // A code whose leading number is 0 accepts. Any other leading number is the refusal returned
    // to Exchange.
    const int result = LeadingNumber(code);
    // Both texts are held whatever the verdict, so a success also records the agency's code and
    // message.
    call.Hold(std::move(code), std::move(message));
    return result;
}

// The header, and when it accepted and a body came, the body's reader (which may refuse).
template <class Read>
AgencyCall::Judge HeaderThenBody(AgencyCall& call, Read read) {
    // The call is captured by reference, so this judge may run only while the call lives. Each
    // caller here keeps both in one scope.
    return [&call, read](const Json::Value& root) {
        if (int refused = JudgeHeader(root, call)) return refused;
        // An accepted reply without a body returns 0 and never runs the reader, so the record's
        // fields stay as they were.
        if (const Json::Value* body = PresentMember(root, "body")) return read(*body);
        return 0;
    };
}

AgencyCall::Judge HeaderOnly(AgencyCall& call) {
    return [&call](const Json::Value& root) { return JudgeHeader(root, call); };
}

template <class Record>
int Finish(AgencyCall& call, Record& record, std::string& reply, const std::string& tags = {}) {
    // The record is filled from the call first. call.Finish then writes the reply text with the
    // tags, which the callers leave empty after a failure.
    record.result_code = call.Code();
    record.result_message = call.Message();
    return call.Finish(reply, tags);
}

// The agency's pay code of a pay type: paid online "9", cash "1", card "7"; an unknown pay
// type sends none rather than a wrong one.
std::string PayCode(const std::string& payType) {
    // Example: "1" gives "1". "3", or any other text, gives "".
    if (payType == "0") return "9";
    if (payType == "1") return "1";
    if (payType == "2") return "7";
    return "";
}

// The first part when it is there, then every further part that is there after one blank.
std::string JoinedParts(std::initializer_list<std::string_view> parts) {
    // Example: {"A","","B"} gives "A B". An empty first part is still taken as it is, so {"","B"}
    // gives " B".
    std::string text;
    bool first = true;
    for (const std::string_view part : parts) {
        if (first)
            text = part;
        else if (!part.empty())
            text.append(" ").append(part);
        first = false;
    }
    return text;
}

// The order's body, the same for a submit and a modify: the destination and the amounts.
JsonText OrderBody(const char* actionKind, const DeliveryRequest& r, const std::string& shopPhone,
                   const Envelope& envelope) {
    // in_ORDER_RCV_TEL repeats the customer phone. in_TARGET_ADDR2 is always detail1, a blank and
    // detail2, so two empty details send " ". in_DVRY_REQ_TIME is the first 14 characters of this
    // envelope's trace number, so the body must be built with the envelope that sends it. A
    // negative pay type, and any type above 2 through PayCode, sends an empty in_PAY_GBN.
    return JsonText()
        .Text("in_ACTION_KIND", actionKind)
        .Text("in_ORDER_CODE", r.dlvy_code)
        .Text("in_SHOP_CODE", r.link_code)
        .Text("in_SHOP_TEL", shopPhone)
        .Text("in_ORDER_CU_TEL", r.cust_phone)
        .Text("in_ORDER_RCV_TEL", r.cust_phone)
        .Text("in_TARGET_ADDR1", r.jibun_addr)
        .Text("in_TARGET_ADDR2", r.jibun_addr_detail1 + " " + r.jibun_addr_detail2)
        .Text("in_TARGET_ADDR_NEW", r.road_addr)
        .Text("in_TARGET_GPS_X", r.gps_x)
        .Text("in_TARGET_GPS_Y", r.gps_y)
        .Text("in_PAY_BANK", "0")
        .QuotedNumber("in_ORDER_AMT", r.order_price)
        .QuotedNumber("in_DELIVERY_AMT", r.dlvy_charge)
        .QuotedNumber("in_EXTRA_AMT", r.dlvy_surcharge)
        .Text("in_PRE_ORDER_YN", "N")
        .Text("in_PRE_ORDER_DATE", "")
        .QuotedNumber("in_COOK_TIME", r.prepare_time)
        .Text("in_ORDER_DATA", "")
        .Text("in_DVRY_MSPC", r.memo)
        .Text("in_DVRY_REQ_TIME", envelope.RequestTime())
        .Text("in_ORDER_RCV_NAME", "")
        .Text("in_PAY_CASH", "0")
        .Text("in_PAY_CARD", "0")
        .Text("in_PAY_GBN", r.pay_type < 0 ? "" : PayCode(dispatch::Decimal(r.pay_type)));
}

int SendOrder(DeliveryRequest& r, std::string& reply, bool modify, const AgencyInfo& agency) {
    // The call is built before the Envelope, which registers its key with the call.
    AgencyCall call(modify ? kModify : kSubmit, r.agency_code);
    const Envelope envelope(call);
    // This changes the caller's addresses before the body copies them, so the record keeps the
    // changed text as well.
    ApplySejongRule(r.jibun_addr, r.road_addr);
    // Action kind "1" submits and "2" modifies, and a modify sends an empty shop phone.
    const HttpRequest req = envelope.Request(
        "API_DVRY_INPUT_ORDER",
        OrderBody(modify ? "2" : "1", r, modify ? std::string() : agency.shop_phone, envelope));
    std::string tags;
    if (call.Exchange(modify ? kModifyExchange : kSubmitExchange, req, kSaenggakdaeroTarget,
                      HeaderOnly(call))) {
        // This runs only on success. The reply is read for its header only, so a submit's delivery
        // code is the order's own dlvy_code.
        r.request_text = req.body;
        if (!modify) r.answered_dlvy_code = r.dlvy_code;
        AppendTag(tags, "DLVY_CODE", r.dlvy_code);
    }
    return Finish(call, r, reply, tags);
}

// "NEW_ACCEPT_STATE_TIME": numbers between commas and blanks, each given the centre's delay
// (PeerNumberError for a time beyond int).
std::string PickupTimes(std::string_view list, int delay) {
    // Example: "10, 20" with delay 5 gives "15,25". The blank after the comma makes an empty item,
    // which is skipped.
    std::string times;
    while (!list.empty()) {
        // A comma or a blank ends an item, and end is npos for the last one.
        const std::size_t end = list.find_first_of(", ");
        const std::string_view item = list.substr(0, end);
        if (!item.empty()) {
            if (!times.empty()) times += ',';
            times +=
                dispatch::Decimal(dispatch::PeerInt(ReadLeadingAmount(std::string(item)) + delay));
        }
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return times;
}

// The four reception texts map to 0 through 3 in the order listed. Any other text gives -1, the
// value the fee check starts from.
int ReceptionStatusOf(const std::string& state) {
    if (state == "접수원활") return 0;
    if (state == "접수혼잡") return 1;
    if (state == "매우혼잡") return 2;
    if (state == "접수불가") return 3;
    return -1;
}

}  // namespace

void ApplySejongRule(std::string& jibunAddr, std::string& roadAddr) {
    // Leading blanks are skipped, so an empty or all-blank address changes nothing.
    const std::size_t start = jibunAddr.find_first_not_of(' ');
    if (start == std::string::npos) return;
    // The first word runs to the next blank. When there is none, npos minus start makes substr
    // take the rest of the text.
    const std::string word = jibunAddr.substr(start, jibunAddr.find(' ', start) - start);
    if (word.find("세종") == std::string::npos) return;
    // Example: a jibun address "W A동 1" whose first word W contains 세종 becomes "W W A동 1", and a
    // road address "R 2" becomes "W R 2". Both gain the jibun address's first word.
    jibunAddr = word + " " + jibunAddr;
    roadAddr = word + " " + roadAddr;
}

int SaenggakdaeroDeliveryFeeCheck(FeeRequest& f, const AgencyInfo& agency, std::string& reply) {
    AgencyCall call(kFeeCheck, f.agency_code);
    // Every output is reset first, so a failed step leaves its own outputs and those of later
    // steps at 0, empty or -1.
    f.distance = 0;
    f.dlvy_charge = 0;
    f.dlvy_surcharge = 0;
    f.pickup_times.clear();
    f.reception_status = -1;

    // The distances go on to the charge as the agency wrote them.
    std::string routeDistance, straightDistance;
    // Step 1 gets the distances. The start is the store's coordinates from the agency info and the
    // destination is the record's, longitude first in each. An accepted header without a body
    // leaves both distance texts empty, and they go on empty to the charge step.
    const Envelope navi(call);
    if (!call.Exchange(kFeeExchanges[0],
                       navi.Request("API_DVRY_NAVI_DIST", JsonText()
                                                              .Text("in_SHOP_CODE", f.link_code)
                                                              .Text("in_START_LON", agency.gps_lan)
                                                              .Text("in_START_LAT", agency.gps_lat)
                                                              .Text("in_DEST_LON", f.gps_x)
                                                              .Text("in_DEST_LAT", f.gps_y)),
                       kSaenggakdaeroTarget, HeaderThenBody(call, [&](const Json::Value& body) {
                           // DISTANCE is the route distance and LINEAL_DISTANCE the straight-line
                           // one. The record's distance is the straight one, passed through
                           // PeerInt.
                           routeDistance = RequireString(body, "DISTANCE");
                           straightDistance = RequireString(body, "LINEAL_DISTANCE");
                           f.distance = dispatch::PeerInt(straightDistance);
                           return 0;
                       })))
        return Finish(call, f, reply);

    // Step 2 geocodes the jibun address between the two services, for the region names that the
    // charge service asks for.
    GeocodeAddress place;
    if (const int geocoded = GetGeocode(place, f.jibun_addr); geocoded != 0) {
        // A geocode failure holds this file's text and fails the call with the geocoder's own
        // result.
        call.HoldOwnMessage(kGeocodeFailed);
        call.Fail(geocoded);
        return Finish(call, f, reply);
    }

    // Step 3 gets the charge. It sends both distance texts as step 1 read them, the geocoded
    // regions, and in_GUNGU falling back to the first region when the second is empty.
    const Envelope charge(call);
    if (!call.Exchange(kFeeExchanges[1],
                       charge.Request("API_DVRY_DIST_AMT",
                                      JsonText()
                                          .Text("in_APP_COM_GBN", kAppCompany)
                                          .Text("in_SHOP_CODE", f.link_code)
                                          .Text("in_DIST", straightDistance)
                                          .Text("in_DIST_NAVI", routeDistance)
                                          .Text("in_SIDO", place.region1)
                                          .Text("in_GUNGU", place.region2.empty() ? place.region1
                                                                                  : place.region2)
                                          .Text("in_DONG", place.region3)
                                          .Text("in_ROAD_DONG", place.road_addr)
                                          .Text("in_JIBUN", place.jibun_addr_num)
                                          .Text("in_DEST_LON", f.gps_x)
                                          .Text("in_DEST_LAT", f.gps_y)),
                       kSaenggakdaeroTarget, HeaderThenBody(call, [&f](const Json::Value& body) {
                           f.dlvy_charge = RequireAmountText(body, "BASIC_AMT");
                           f.dlvy_surcharge = RequireAmountText(body, "EXTRA_AMT");
                           return 0;
                       })))
        return Finish(call, f, reply);

    // Step 4 reads the store's reception state, and the centre's delay is added to each listed
    // pickup time.
    const Envelope receipt(call);
    if (!call.Exchange(
            kFeeExchanges[2],
            receipt.Request(
                "API_DVRY_SHOP_RECEIPT_STATUS",
                JsonText().Text("in_APP_COM_GBN", kAppCompany).Text("in_SHOP_CODE", f.link_code)),
            kSaenggakdaeroTarget, HeaderThenBody(call, [&f](const Json::Value& body) {
                const int delay = RequireNumberText(body, "NEW_CENTER_ACCEPT_DELAY_TIME");
                f.pickup_times = PickupTimes(RequireString(body, "NEW_ACCEPT_STATE_TIME"), delay);
                // An unknown NEW_ACCEPT_STATE gives a reception_status of -1.
                f.reception_status = ReceptionStatusOf(RequireString(body, "NEW_ACCEPT_STATE"));
                return 0;
            })))
        return Finish(call, f, reply);

    // The fee tags are written only after all four steps succeed. Every early return finishes
    // without tags.
    return Finish(call, f, reply, dispatch::FeeTags(f, false));
}

int SaenggakdaeroDeliverySubmit(DeliveryRequest& request, const AgencyInfo& agency,
                                std::string& reply) {
    return SendOrder(request, reply, false, agency);
}

int SaenggakdaeroDeliveryModify(DeliveryRequest& request, const AgencyInfo& agency,
                                std::string& reply) {
    return SendOrder(request, reply, true, agency);
}

int SaenggakdaeroDeliveryCancel(DeliveryCancelRequest& r, const AgencyInfo& agency,
                                const OrderRecord& order, std::string& reply) {
    // A cancel uses the order service again, with action kind "3".
    AgencyCall call(kCancel, r.agency_code);
    const Envelope envelope(call);
    const OrderDeliveryPart& d = order.delivery;
    // The body is rebuilt from the stored order, apart from the codes and the fresh request time,
    // and the Sejong rule is not applied. The jibun address is joined from five stored parts. The
    // road address is joined from the first two jibun parts and the road name and number. Amounts
    // go out as stored texts and the cook time as the leading number of prepare_time. The pay code
    // comes from the stored pay class, so an unknown class sends none.
    const JsonText body =
        JsonText()
            .Text("in_ACTION_KIND", "3")
            .Text("in_ORDER_CODE", r.dlvy_code)
            .Text("in_SHOP_CODE", r.link_code)
            .Text("in_SHOP_TEL", agency.shop_phone)
            .Text("in_ORDER_CU_TEL", d.cust_phone)
            .Text("in_ORDER_RCV_TEL", d.cust_phone)
            .Text("in_TARGET_ADDR1", JoinedParts({d.jibun_addr1, d.jibun_addr2, d.jibun_addr3,
                                                  d.jibun_addr4, d.jibun_addr_num}))
            .Text("in_TARGET_ADDR2", d.addr_detail)
            .Text("in_TARGET_ADDR_NEW",
                  JoinedParts({d.jibun_addr1, d.jibun_addr2, d.road_addr, d.road_addr_num}))
            .Text("in_TARGET_GPS_X", d.gps_lan)
            .Text("in_TARGET_GPS_Y", d.gps_lat)
            .Text("in_PAY_BANK", "0")
            .Text("in_ORDER_AMT", d.order_total_price)
            .Text("in_DELIVERY_AMT", d.dlvy_base_charge)
            .Text("in_EXTRA_AMT", d.dlvy_surcharge)
            .Text("in_PRE_ORDER_YN", "N")
            .Text("in_PRE_ORDER_DATE", "")
            .QuotedNumber("in_COOK_TIME", LeadingNumber(d.prepare_time))
            .Text("in_ORDER_DATA", "")
            .Text("in_DVRY_MSPC", order.dlvy_memo)
            .Text("in_DVRY_REQ_TIME", envelope.RequestTime())
            .Text("in_ORDER_RCV_NAME", "")
            .Text("in_PAY_CASH", "0")
            .Text("in_PAY_CARD", "0")
            .Text("in_PAY_GBN", PayCode(d.pay_class));
    std::string tags;
    // The reply is read for its header only, and success just adds the DLVY_CODE tag.
    if (call.Exchange(kCancelExchange, envelope.Request("API_DVRY_INPUT_ORDER", body),
                      kSaenggakdaeroTarget, HeaderOnly(call)))
        AppendTag(tags, "DLVY_CODE", r.dlvy_code);
    return Finish(call, r, reply, tags);
}

int SaenggakdaeroDeliveryStatusSearch(DeliveryStatusRecord& s, const AgencyInfo& /*agency*/,
                                      std::string& reply) {
    AgencyCall call(kStatusSearch, s.agency_code);
    const Envelope envelope(call);
    const HttpRequest req = envelope.Request(
        "API_DVRY_ORDER_DETAIL",
        JsonText().Text("in_ORDER_CODE", s.dlvy_code).Text("in_SHOP_CODE", s.link_code));
    std::string tags;
    if (call.Exchange(kStatusExchange, req, kSaenggakdaeroTarget,
                      HeaderThenBody(call, [&](const Json::Value& body) {
                          // A body without DATA_LIST is a refusal, -2 with this file's own
                          // message, not an empty result.
                          const Json::Value* list = PresentMember(body, "DATA_LIST");
                          if (!list) {
                              call.HoldOwnMessage(kNoOrderData);
                              return -2;
                          }
                          // Only an array is a list; its first element only when it is an object.
                          if (!list->isArray()) throw JsonDecodeError("DATA_LIST", "not a list");
                          // An empty list, or a first element that is not an object, is a success
                          // that reads nothing. The tags then show s as it was.
                          if (list->empty() || !(*list)[0].isObject()) return 0;
                          const Json::Value& row = (*list)[0];
                          // Only the first row is read.
                          s.state = RequireNumberText(row, "DVRY_STATUS_CODE");
                          // Status code 6 is reported as 1, and every other code as sent.
                          if (s.state == 6) s.state = 1;
                          ReadIfPresent(row, "RIDER_NAME", s.rider_name);
                          ReadIfPresent(row, "CTH_WK_TEL", s.rider_phone);
                          // base_fee changes only when DVRY_AMT is present, and the surcharge is
                          // always 0.
                          if (PresentMember(row, "DVRY_AMT"))
                              s.base_fee = WholeNumberOrZero(row, "DVRY_AMT");
                          s.surcharge = 0;
                          // The pay class is that of the last amount paid in the order cash, card,
                          // bank; a total beyond int is no total.
                          CheckedAmount total = 0;
                          // Example: PAY_CASH 5000 and PAY_CARD 3000 give pay class 2 and a total
                          // of 8000. A PAY_BANK of 1000 after them would make it class 0 and 9000.
                          // A zero amount changes neither the class nor the total, though the cash
                          // and card fields are still written. The bank amount goes into the total
                          // only.
                          if (PresentMember(row, "PAY_CASH")) {
                              s.cash_amount = WholeNumberOrZero(row, "PAY_CASH");
                              if (s.cash_amount != 0) {
                                  total += s.cash_amount;
                                  s.pay_class = 1;
                              }
                          }
                          if (PresentMember(row, "PAY_CARD")) {
                              s.card_amount = WholeNumberOrZero(row, "PAY_CARD");
                              if (s.card_amount != 0) {
                                  total += s.card_amount;
                                  s.pay_class = 2;
                              }
                          }
                          if (PresentMember(row, "PAY_BANK")) {
                              const int bank = WholeNumberOrZero(row, "PAY_BANK");
                              if (bank != 0) {
                                  total += bank;
                                  s.pay_class = 0;
                              }
                          }
                          // A total of zero or beyond int is handled by PeerInt as it converts the
                          // checked total.
                          s.order_total = dispatch::PeerInt(total);
                          return 0;
                      }))) {
        // The tags are written on every success, including when the list gave no row.
        AppendTag(tags, "DLVY_CODE", s.dlvy_code);
        AppendTag(tags, "DLVY_STATUS", dispatch::Decimal(s.state));
        AppendTag(tags, "DLVY_CHARGE", dispatch::Decimal(s.base_fee));
        AppendTag(tags, "DLVY_SURCHARGE", dispatch::Decimal(s.surcharge));
        AppendTag(tags, "RIDER_NAME", s.rider_name);
        AppendTag(tags, "RIDER_PHONE", s.rider_phone);
        AppendTag(tags, "PAY_TYPE", dispatch::Decimal(s.pay_class));
        AppendTag(tags, "ORDER_TOTAL_PRICE", dispatch::Decimal(s.order_total));
        AppendTag(tags, "CASH_TOTAL_PRICE", dispatch::Decimal(s.cash_amount));
        AppendTag(tags, "CARD_TOTAL_PRICE", dispatch::Decimal(s.card_amount));
    }
    return Finish(call, s, reply, tags);
}

int SaenggakdaeroStoreSearch(const std::string& bizNo, CandidateList<StoreSearchRecord>& rows,
                             AgencyResultText& result) {
    namespace row_field = saenggakdaero_row;
    AgencyCall call(kStoreSearch, "");
    const Envelope envelope(call);
    // This is set when the body has no DATA_LIST. It makes a search that FinishStoreSearch
    // finished with 0 return -3 with kNoStoreData.
    bool noDataList = false;
    // The business number goes in in_SHOP_NAME, with action kind "3".
    call.Exchange(
        kStoreSearchExchange,
        envelope.Request("API_DVRY_API_SHOP_INFO", JsonText()
                                                       .Text("in_ACTION_KIND", "3")
                                                       .Text("in_APP_COM_GBN", kAppCompany)
                                                       .Text("in_SHOP_NAME", bizNo)),
        kSaenggakdaeroTarget, HeaderThenBody(call, [&](const Json::Value& body) {
            if (!PresentMember(body, "DATA_LIST")) {
                noDataList = true;
                return 0;
            }
            // The list comes as the text of an array.
            const Json::Value list = ParsedMember(body, "DATA_LIST");
            // An empty list is refused here with -3, whereas a missing list is only flagged and
            // decided after FinishStoreSearch.
            if (ElementsOf(list).empty()) {
                call.HoldOwnMessage(kNoStoreRows);
                return -3;
            }
            // Each reply member goes into the row's field slot named by saenggakdaero_row. A
            // missing member leaves its slot as it was.
            static constexpr std::pair<const char*, std::size_t> kMembers[] = {
                {"REG_NO", row_field::REG_NO},       {"SHOP_CD", row_field::SHOP_CD},
                {"SHOP_NAME", row_field::SHOP_NAME}, {"TELNO", row_field::TELNO},
                {"MOBILE", row_field::MOBILE},       {"ADDR", row_field::ADDR},
                {"CCCODE", row_field::CCCODE},       {"CCNAME", row_field::CCNAME},
            };
            for (const Json::Value& store : ElementsOf(list)) {
                if (!store.isObject()) continue;
                StoreSearchRecord row;
                for (const auto& [member, field] : kMembers)
                    ReadIfPresent(store, member, row.field[field]);
                const std::string& key = row.field[row_field::SHOP_CD];
                // The first row with a given SHOP_CD is kept, and later rows with the same code
                // are dropped.
                if (rows.find(key) == rows.end()) rows.emplace(key, std::move(row));
            }
            return 0;
        }));
    const int rc = FinishStoreSearch(call, result);
    // A failed search keeps FinishStoreSearch's result. Only a successful one without DATA_LIST
    // becomes -3, and its message is replaced by kNoStoreData.
    if (rc != 0 || !noDataList) return rc;
    result.message = kNoStoreData;
    return -3;
}

int SaenggakdaeroStoreLink(const std::string& ccCode, const std::string& shopCode,
                           const std::string& linkCode, AgencyResultText& result) {
    AgencyCall call(kStoreLink, "");
    const Envelope envelope(call);
    // Only the header is judged, so the link succeeds when RES_CODE's leading number is 0 or when
    // the reply has no header.
    call.Exchange(
        kStoreLinkExchange,
        envelope.Request("API_DVRY_SHOP_CODE_LINK", JsonText()
                                                        .Text("in_CCCODE", ccCode)
                                                        .Text("in_SHOP_CODE", shopCode)
                                                        .Text("in_APP_COM_GBN", kAppCompany)
                                                        .Text("in_LINK_SHOP_CODE", linkCode)),
        kSaenggakdaeroTarget, HeaderOnly(call));
    return call.FinishRecord(result);
}
