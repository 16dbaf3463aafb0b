#include "agencies/vorlan_dlvy.h"

#include <functional>
#include <utility>

#include "agencies/agency_call.h"
#include "agencies/agency_text.h"
#include "core/agency_endpoints.h"
#include "core/json.h"
#include "core/settings.h"
#include "core/tagged_text.h"
#include "dispatch/dispatch_frame.h"
#include "platform/platform_server.h"

using namespace agencies;

namespace {

constexpr int kNoRelayAgency = -3;

// The agency names of the relay, tested in this order; the first the name begins with wins.
struct RelayAgency {
    const char* prefix;
    int server;
};
constexpr RelayAgency kRelayAgencies[] = {
    {"Vorlan테스트", 0}, {"배달요", 1}, {"배달히어로", 2}, {"배달대학교", 4}, {"팩트원", 5},
    {"배달고수", 3},     {"딜버", 6},   {"행복통", 7},     {"해피콜", 7},     {"베스트콜", 7},
    {"베스트서비스", 7}, {"리드콜", 8}, {"콜이오", 8},
};

// Servers 4 and 5 (one server) know the relay by the second key, all others by the main key.
std::string AgencyKeyOf(int server) {
    return GetSetting("relay_keys", server == 4 || server == 5 ? "second_key" : "main_key");
}

// ---- How each operation reports --------------------------------------------------------------

// The fee check logs what it sent and received at INFO after every exchange; the others only
// a failure, at ERROR.
constexpr OperationPolicy kFeeCheck{
    .name = "DeliveryFeeCheck",
    .successLine = LineText::Transport,
    .failureLine = LineText::Transport,
    .parseTextHeld = false,
    .failureCodeNonZero = true,
    .pairs = {.exchange = 'i',
              .afterFailureLine = 0,
              .exchangePrefix = "[CVorlanDlvy::DeliveryFeeCheck]"},
};
constexpr OperationPolicy kSubmit{
    .name = "DeliverySubmit", .successLine = LineText::Transport, .failureLine = LineText::Held};
constexpr OperationPolicy kModify{.name = "DeliveryModify",
                                  .successLine = LineText::Transport,
                                  .failureLine = LineText::Transport};
constexpr OperationPolicy kCancel{.name = "DeliveryCancel",
                                  .successLine = LineText::Transport,
                                  .failureLine = LineText::Transport};
constexpr OperationPolicy kStatusSearch{.name = "DeliveryStatusSearch",
                                        .successLine = LineText::Held,
                                        .failureLine = LineText::Transport,
                                        .writesSuccessReply = false};

// The record keeps the relay's code and message, or the runner's after a failed exchange;
// a successful exchange by itself changes neither. A reply that is no JSON has no header,
// which the header check answers with "0014".
constexpr ExchangePolicy kFeeExchange{.parseFailureText = "Parsing DeliveryFeeCheck fail.",
                                      .unescapeUnicode = true,
                                      .holdExchangeTexts = false,
                                      .judgesUnreadableReply = true};
constexpr ExchangePolicy kSubmitExchange{.parseFailureText = "Parsing DeliverySubmit fail.",
                                         .unescapeUnicode = true,
                                         .holdExchangeTexts = false,
                                         .judgesUnreadableReply = true};
constexpr ExchangePolicy kModifyExchange{.parseFailureText = "Parsing DeliveryModify fail.",
                                         .holdExchangeTexts = false,
                                         .judgesUnreadableReply = true};
constexpr ExchangePolicy kCancelExchange{.parseFailureText = "Parsing DeliveryCancel fail.",
                                         .holdExchangeTexts = false,
                                         .judgesUnreadableReply = true};
constexpr ExchangePolicy kStatusExchange{.parseFailureText = "Parsing DeliveryStatusSearch fail.",
                                         .holdExchangeTexts = false,
                                         .judgesUnreadableReply = true};

// The store operations write no line of their own (the store linking writes the family's);
// after a refusal or a parse failure they log both texts at ERROR, after a failed exchange
// nothing. A parse failure leaves the result pair as it stood.
constexpr OperationPolicy kStoreSearch{.name = "StoreSearch"};
constexpr OperationPolicy kStoreLink{.name = "StoreLink"};
constexpr ExchangePolicy kStoreSearchExchange{.parseFailureText = "Parsing StoreSearch fail.",
                                              .unescapeUnicode = true,
                                              .holdExchangeTexts = false,
                                              .holdsParseText = false,
                                              .rewrite = UnquoteListedArrays,
                                              .failurePairs = kRefusal | kUnreadable};
constexpr ExchangePolicy kStoreLinkExchange{.parseFailureText = "Parsing StoreLink fail.",
                                            .holdExchangeTexts = false,
                                            .holdsParseText = false,
                                            .rewrite = UnquoteListedArrays,
                                            .failurePairs = kRefusal | kUnreadable};

constexpr int kStoreRefused = -1;
// A link the relay answered with a state other than linked, whatever its header said.
constexpr char kLinkRefusedText[] = "연동이 거절되었습니다.";
constexpr int kNoStoreFound = -3;
constexpr const char* kNoStoreFoundMsg =
    "조회된 정보가 없습니다.\n타 포스 연동중인 매장인지 확인해주세요.";

// ---- The common course -------------------------------------------------------------------------

using BodyReader = std::function<void(const Json::Value& body)>;

// The header's verdict, then the body: 4 without header, the leading number of a non-zero
// res_code, 5 for another trace number, 6 without body.
int JudgeReply(const Json::Value& root, const std::string& traceNo, AgencyCall& call,
               const BodyReader& read) {
    const Json::Value* header = PresentMember(root, "header");
    if (!header) {
        call.HoldOwn(kResHeaderNull, kResHeaderNullMsg);
        return kEnvelopeHeaderNull;
    }
    const std::string replyTraceNo = RequireString(*header, "trace_no");
    std::string code = RequireString(*header, "res_code");
    std::string message = RequireString(*header, "res_msg");
    const int result = LeadingNumber(code);
    call.Hold(std::move(code), std::move(message));
    if (result != 0) return result;
    if (replyTraceNo != traceNo) {
        call.HoldOwn(kResDifferentTraceNo, kResDifferentTraceNoMsg);
        return kEnvelopeDifferentTraceNo;
    }
    const Json::Value* body = PresentMember(root, "body");
    if (!body) {
        call.HoldOwn(kResBodyNull, kResBodyNullMsg);
        return kEnvelopeBodyNull;
    }
    read(*body);
    return 0;
}

std::string EnvelopeText(const CVorlanDlvy& client, const std::string& traceNo,
                         const char* serviceCode, const JsonText& body) {
    return JsonText()
        .Object("header", JsonText()
                              .Text("agency_key", client.AgencyKey())
                              .Text("trace_no", traceNo)
                              .Text("service_code", serviceCode))
        .Object("body", body)
        .Str();
}

// One exchange of an envelope on the client's server.
bool ExchangeEnvelope(const CVorlanDlvy& client, AgencyCall& call, const ExchangePolicy& policy,
                      const std::string& text, const AgencyCall::Judge& judge) {
    call.MaskInLog(client.AgencyKey());
    return call.Exchange(
        policy, text,
        [&](std::string& reply, std::string& status, std::string& message) {
            return client.SendRequest("", text, reply, status, message);
        },
        judge);
}

// One order service: the envelope of a fresh trace number, the exchange and the reply's
// checks; the record's result_code and result_message follow the held code and message.
bool RunService(const CVorlanDlvy& client, AgencyCall& call, const ExchangePolicy& policy,
                const char* serviceCode, const JsonText& body, std::string& resultCode,
                std::string& resultMessage, const BodyReader& read) {
    call.Hold(resultCode, resultMessage);
    const std::string traceNo = RequestStamp();
    const bool ok = ExchangeEnvelope(
        client, call, policy, EnvelopeText(client, traceNo, serviceCode, body),
        [&](const Json::Value& root) { return JudgeReply(root, traceNo, call, read); });
    resultCode = call.Code();
    resultMessage = call.Message();
    return ok;
}

// The submit and modify body; the modify names the delivery it changes.
JsonText OrderBody(const DeliveryRequest& r, bool modify) {
    JsonText body;
    body.Text("pos_store_code", r.link_code);
    if (modify) body.Text("dlvy_code", r.dlvy_code);
    return body.Text("old_addr", r.jibun_addr)
        .Text("new_addr", r.road_addr)
        .Text("addr_detail", JoinedDetail(r.jibun_addr_detail1, r.jibun_addr_detail2))
        .Text("gps_lat", r.gps_y)
        .Text("gps_lon", r.gps_x)
        .Text("cust_phone", r.cust_phone)
        .Text("recv_phone", r.rcvr_phone)
        .QuotedNumber("paytype", r.pay_type)
        .QuotedNumber("order_price", r.order_price)
        .Text("dlvy_memo", r.memo)
        .QuotedNumber("pickup", r.prepare_time);
}

void ReadOrderAnswer(const Json::Value& body, DeliveryRequest& r) {
    r.answered_store_code = RequireString(body, "pos_store_code");
    r.answered_dlvy_code = RequireString(body, "dlvy_code");
    r.answered_distance = RequireNumberText(body, "distance");
    r.answered_charge = RequireNumberText(body, "base_charge");
    r.answered_surcharge = RequireNumberText(body, "surcharge");
}

std::string OrderTags(const DeliveryRequest& r) {
    std::string tags;
    AppendTag(tags, "DLVY_CODE", r.answered_dlvy_code);
    AppendTag(tags, "DISTANCE", dispatch::Decimal(r.answered_distance));
    AppendTag(tags, "DLVY_CHARGE", dispatch::Decimal(r.answered_charge));
    AppendTag(tags, "DLVY_SURCHARGE", dispatch::Decimal(r.answered_surcharge));
    return tags;
}

JsonText DeliveryKey(const std::string& linkCode, const std::string& dlvyCode) {
    return JsonText().Text("pos_store_code", linkCode).Text("dlvy_code", dlvyCode);
}

// The header of a store reply, when there is one: its res_code and res_msg are held and the
// leading number of res_code is the verdict.
int JudgeStoreHeader(const Json::Value& root, AgencyCall& call) {
    const Json::Value* header = PresentMember(root, "header");
    if (!header) return 0;
    std::string code = RequireString(*header, "res_code");
    std::string message = RequireString(*header, "res_msg");
    const int result = LeadingNumber(code);
    call.Hold(std::move(code), std::move(message));
    return result;
}

// One store of a search reply. A store_code or store_owner that is no text is left empty;
// any other member that is no text is refused.
AgencyStoreInfo StoreRow(const Json::Value& entry) {
    AgencyStoreInfo row;
    if (entry["store_code"].isString()) row.store_code = entry["store_code"].asString();
    if (entry["store_owner"].isString()) row.store_owner = entry["store_owner"].asString();
    ReadIfPresent(entry, "store_name", row.store_name);
    ReadIfPresent(entry, "biz_no", row.biz_no);
    ReadIfPresent(entry, "store_phone", row.store_phone);
    ReadIfPresent(entry, "mobile", row.mobile);
    ReadIfPresent(entry, "store_addr", row.store_addr);
    ReadIfPresent(entry, "pos_store_code", row.pos_store_code);
    ReadIfPresent(entry, "link_state", row.link_state);
    return row;
}

}  // namespace

int CVorlanDlvy::SetAgency(const std::string& agencyName) {
    for (const RelayAgency& agency : kRelayAgencies) {
        if (!agencyName.starts_with(agency.prefix)) continue;
        m_nServer = agency.server;
        m_strAgencyKey = AgencyKeyOf(agency.server);
        return 0;
    }
    return kNoRelayAgency;
}

int CVorlanDlvy::SetAgencyKeyByServer() {
    if (m_nServer < 0 || m_nServer > 8) return kNoRelayAgency;
    m_strAgencyKey = AgencyKeyOf(m_nServer);
    return 0;
}

int CVorlanDlvy::SendRequest(const std::string& pathSuffix, const std::string& body,
                             std::string& reply, std::string& status, std::string& message) const {
    HttpRequest req;
    SetVorlanDlvyEndpoint(req, m_nServer, pathSuffix, body);
    const EndpointTarget target = VorlanDlvyTarget(m_nServer);
    return req.SendHttpRequest(target.https, target.port, reply, status, message);
}

// A name of no relay agency still sends, with the fields as they were: the dispatchers route
// only the relay's names here, and the exchange without a host fails like any other.

int CVorlanDlvy::DeliveryFeeCheck(FeeRequest& f, std::string& reply) {
    SetAgency(f.agency_code);
    AgencyCall call(kFeeCheck, f.agency_code);
    const JsonText body =
        JsonText()
            .Text("pos_store_code", f.link_code)
            .Text("old_addr", f.jibun_addr)
            .Text("new_addr", f.road_addr)
            .Text("addr_detail", JoinedDetail(f.jibun_addr_detail1, f.jibun_addr_detail2))
            .Text("gps_lat", f.gps_y)
            .Text("gps_lon", f.gps_x)
            .QuotedNumber("order_price", f.order_price);
    std::string tags;
    if (RunService(*this, call, kFeeExchange, "ORDER_CHARGE_INFO", body, f.result_code,
                   f.result_message, [&](const Json::Value& b) {
                       f.distance = RequireNumberText(b, "distance");
                       // The fee the screen shows: read whole, never by its leading digits.
                       f.dlvy_charge = RequireAmountText(b, "base_charge");
                       f.dlvy_surcharge = RequireAmountText(b, "surcharge");
                       f.reception_status = RequireNumberText(b, "dlvy_accept_state");
                       f.pickup_times = Replaced(RequireString(b, "dlvy_accept_time"), '/', ',');
                       f.delay = RequireNumberText(b, "delay");
                       f.manage_fee = 0;
                   })) {
        tags = dispatch::FeeTags(f);
        AppendTag(tags, "DELAY", dispatch::Decimal(f.delay));
    }
    return call.Finish(reply, tags);
}

int CVorlanDlvy::DeliverySubmit(DeliveryRequest& r, std::string& reply) {
    SetAgency(r.agency_code);
    AgencyCall call(kSubmit, r.agency_code);
    std::string tags;
    if (RunService(*this, call, kSubmitExchange, "ORDER_SUBMIT", OrderBody(r, false), r.result_code,
                   r.result_message, [&](const Json::Value& b) { ReadOrderAnswer(b, r); })) {
        r.request_text = call.Sent();
        tags = OrderTags(r);
    }
    return call.Finish(reply, tags);
}

int CVorlanDlvy::DeliveryModify(DeliveryRequest& r, std::string& reply) {
    SetAgency(r.agency_code);
    AgencyCall call(kModify, r.agency_code);
    std::string tags;
    if (RunService(*this, call, kModifyExchange, "ORDER_CHANGE", OrderBody(r, true), r.result_code,
                   r.result_message, [&](const Json::Value& b) { ReadOrderAnswer(b, r); })) {
        r.request_text = call.Sent();
        tags = OrderTags(r);
    }
    return call.Finish(reply, tags);
}

int CVorlanDlvy::DeliveryCancel(DeliveryCancelRequest& r, std::string& reply) {
    SetAgency(r.agency_code);
    AgencyCall call(kCancel, r.agency_code);
    std::string tags;
    if (RunService(*this, call, kCancelExchange, "ORDER_CANCEL",
                   DeliveryKey(r.link_code, r.dlvy_code), r.result_code, r.result_message,
                   [&](const Json::Value& b) {
                       r.answered_store_code = RequireString(b, "pos_store_code");
                       r.answered_dlvy_code = RequireString(b, "dlvy_code");
                   }))
        AppendTag(tags, "DLVY_CODE", r.answered_dlvy_code);
    return call.Finish(reply, tags);
}

int CVorlanDlvy::DeliveryStatusSearch(DeliveryStatusRecord& s, std::string& reply) {
    SetAgency(s.agency_code);
    AgencyCall call(kStatusSearch, s.agency_code);
    // State and pay class come in this program's numbers and are taken as sent.
    RunService(*this, call, kStatusExchange, "ORDER_STATE", DeliveryKey(s.link_code, s.dlvy_code),
               s.result_code, s.result_message, [&](const Json::Value& b) {
                   s.store_code = RequireString(b, "pos_store_code");
                   s.answered_dlvy_code = RequireString(b, "dlvy_code");
                   s.state = RequireNumberText(b, "dlvy_state");
                   ReadIfPresent(b, "rider_name", s.rider_name);
                   ReadIfPresent(b, "rider_phone", s.rider_phone);
                   s.base_fee = RequireNumberText(b, "base_charge");
                   s.surcharge = RequireNumberText(b, "surcharge");
                   s.pay_class = RequireNumberText(b, "paytype");
                   s.order_total = RequireNumberText(b, "order_price");
                   if (s.pay_class == 1) s.cash_amount = s.order_total;
                   if (s.pay_class == 2) s.card_amount = s.order_total;
               });
    return call.Finish(reply);
}

int CVorlanDlvy::StoreSearch(const std::string& searchText, AgencyStoreList& rows,
                             AgencyResultText& result) {
    AgencyCall call(kStoreSearch, "");
    const std::string traceNo = RequestStamp();
    SetAgencyKeyByServer();
    // Servers 4 and 5 send the stores as the body itself.
    const bool bodyIsList = m_nServer == 4 || m_nServer == 5;
    ExchangeEnvelope(
        *this, call, kStoreSearchExchange,
        EnvelopeText(*this, traceNo, "SHOP_LIST_SEARCH", JsonText().Text("store_info", searchText)),
        [&](const Json::Value& root) {
            if (int refused = JudgeStoreHeader(root, call)) return refused;
            const Json::Value* body = PresentMember(root, "body");
            if (!body) return 0;
            const Json::Value* list = bodyIsList ? body : PresentMember(*body, "store_list");
            const auto entries =
                list ? ElementsOf(*list) : std::vector<std::reference_wrapper<const Json::Value>>{};
            if (entries.empty()) {
                call.HoldOwnMessage(kNoStoreFoundMsg);
                return kNoStoreFound;
            }
            for (const Json::Value& entry : entries) {
                if (!entry.isObject()) continue;
                AgencyStoreInfo row = StoreRow(entry);
                const std::string key = row.store_code;
                rows.emplace(key, std::move(row));
            }
            return 0;
        });
    return FinishStoreSearch(call, result);
}

int CVorlanDlvy::StoreLink(const std::string& /*spare*/, const std::string& storeCode,
                           const std::string& posStoreCode, AgencyResultText& result) {
    AgencyCall call(kStoreLink, "");
    const std::string traceNo = RequestStamp();
    SetAgencyKeyByServer();
    // The one body of the relay with a blank after each comma.
    const JsonText body = JsonText()
                              .Comma(", ")
                              .Text("store_code", storeCode)
                              .Text("pos_store_code", posStoreCode)
                              .Text("link_req_state", "L");
    ExchangeEnvelope(*this, call, kStoreLinkExchange,
                     EnvelopeText(*this, traceNo, "SHOP_LINK", body), [&](const Json::Value& root) {
                         if (int refused = JudgeStoreHeader(root, call)) return refused;
                         const Json::Value* answer = PresentMember(root, "body");
                         if (!answer) return 0;
                         std::string code;
                         ReadIfPresent(*answer, "store_code", code);
                         ReadIfPresent(*answer, "pos_store_code", code);
                         std::string state;
                         if (ReadIfPresent(*answer, "link_state", state) && state != "L") {
                             call.HoldOwn(dispatch::Code04(kStoreRefused), kLinkRefusedText);
                             return kStoreRefused;
                         }
                         return 0;
                     });
    return call.FinishRecord(result);
}
