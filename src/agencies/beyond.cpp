#include "agencies/beyond.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "agencies/agency_call.h"
#include "agencies/agency_text.h"
#include "core/agency_endpoints.h"
#include "core/json.h"
#include "core/log.h"
#include "core/tagged_text.h"
#include "core/text.h"
#include "dispatch/dispatch_frame.h"

using namespace agencies;

namespace {

// The names in the order they are tested, with the brand's service.
struct Brand {
    const char* name;
    int index;
    const char* service;
};
constexpr Brand kBrands[] = {
    {"비욘드딜리버리", 0, "byservice"}, {"최강배달", 1, "rushcall"}, {"워밍업", 4, "dsp"},
    {"레몬콜", 5, "fooding"},           {"배달의전설", 9, "lod"},
};

const char* ServiceCode(int brand) {
    for (const Brand& b : kBrands)
        if (b.index == brand) return b.service;
    return "";
}

// The states of the vendor's status names; any other name leaves the state as it was.
struct StateName {
    const char* name;
    int state;
};
constexpr StateName kStates[] = {
    {"접수", 1}, {"배정", 2}, {"픽업", 3}, {"완료", 4}, {"취소", 5},
};

constexpr char kCancelReason[] = "배달취소합니다.";
// Shown to the owner when the page asks to link a brand the vendor has no service for.
constexpr char kNoServiceMessage[] = "API 연동을 지원하지 않는 배달대행사입니다.";

// ---- How each operation reports --------------------------------------------------------------

constexpr OperationPolicy kFeeCheck{.name = "DeliveryFeeCheck", .failureCodeNonZero = true};
constexpr OperationPolicy kSubmit{.name = "DeliverySubmit"};
constexpr OperationPolicy kModify{.name = "DeliveryModify"};
constexpr OperationPolicy kCancel{.name = "DeliveryCancel"};
// The status search writes its pair before its failure line.
constexpr OperationPolicy kStatusSearch{.name = "DeliveryStatusSearch",
                                        .writesSuccessReply = false,
                                        .pairs = {.beforeFailureLine = 'e', .afterFailureLine = 0}};
constexpr OperationPolicy kStoreSearch{.name = "StoreSearch"};
constexpr OperationPolicy kStoreLink{.name = "StoreLink"};

// A geocoding reply that cannot be read logs its parse text; the operation then holds what
// staff are told of it (Geocode).
constexpr ExchangePolicy kGeocodeExchange{.parseFailureText = "Parsing Geocode Result parse fail.",
                                          .holdsParseText = false};
constexpr char kUnreadableGeocodeText[] = "주소 검색 결과를 읽지 못했습니다.";

// The vendor's exchanges: the body alone decides, whatever the HTTP status (an exchange that
// brought no reply at all ends with the runner's result).
constexpr ExchangePolicy VendorExchange(const char* parseFailureText) {
    return {.parseFailureText = parseFailureText, .failedExchange = FailedExchange::StatusIgnored};
}
constexpr ExchangePolicy kFeeExchange = VendorExchange("Parsing DeliveryFeeCheck fail.");
constexpr ExchangePolicy kSubmitExchange = VendorExchange("Parsing DeliverySubmit fail.");
constexpr ExchangePolicy kModifyExchange = VendorExchange("Parsing DeliveryModify fail.");
constexpr ExchangePolicy kCancelExchange = VendorExchange("Parsing DeliveryCancel fail.");
constexpr ExchangePolicy kStatusExchange = VendorExchange("Parsing DeliveryStatusSearch fail.");

// The store calls hold only what the reply says; the search logs its pair after an unreadable
// reply only, the link after any failure.
constexpr ExchangePolicy kStoreSearchExchange{.parseFailureText = "Parsing StoreSearch fail.",
                                              .holdExchangeTexts = false,
                                              .failedExchange = FailedExchange::StatusIgnored,
                                              .holdsFailedCode = false,
                                              .holdsFailedMessage = false,
                                              .holdsParseText = false,
                                              .failurePairs = kUnreadable};
constexpr ExchangePolicy kStoreLinkExchange{.parseFailureText = "Parsing StoreLink fail.",
                                            .holdExchangeTexts = false,
                                            .failedExchange = FailedExchange::StatusIgnored,
                                            .holdsFailedCode = false,
                                            .holdsFailedMessage = false,
                                            .holdsParseText = false};

// ---- The customer's address in parts, from the geocode page --------------------------------

struct AddressParts {
    std::string province, district, town, village, parcel;
    std::string roadName, mainBuilding, subBuilding;

    // "23", or "23-5" with a sub building number.
    std::string RoadNumber() const {
        return subBuilding.empty() ? mainBuilding : mainBuilding + "-" + subBuilding;
    }
};

// The parts of the first document, each written as it is read: a document that cannot be read
// whole leaves what it gave, for the next pass to overwrite.
void ReadDocument(const Json::Value& document, AddressParts& parts) {
    const Json::Value& address = RequireObject(document, "address");
    parts.province = RequireString(address, "region_1depth_name");
    parts.district = RequireString(address, "region_2depth_name");
    std::tie(parts.town, parts.village) =
        FirstTwoWords(RequireString(address, "region_3depth_name"));
    std::string parcel =
        dispatch::EqualsNoCase(RequireString(address, "mountain_yn"), "Y") ? "산" : "";
    parcel += RequireString(address, "main_address_no");
    std::string sub;
    if (ReadIfPresent(address, "sub_address_no", sub) && !sub.empty()) parcel += "-" + sub;
    parts.parcel = std::move(parcel);
    if (const Json::Value* road = PresentMember(document, "road_address")) {
        ReadIfPresent(*road, "road_name", parts.roadName);
        ReadIfPresent(*road, "main_building_no", parts.mainBuilding);
        ReadIfPresent(*road, "sub_building_no", parts.subBuilding);
    }
}

// One pass: true when the page found the address. The query is the customer's address, so the
// [SEND] line shows nothing of it.
bool GeocodePass(AgencyCall& call, const std::string& address, AddressParts& parts) {
    HttpRequest req;
    SetGeocodePageEndpoint(req, FormText(Charset::Cp949).Pair("query", address).Query(), "");
    call.ShowNextSent("");
    bool found = false;
    call.Exchange(kGeocodeExchange, req, kGeocodePageTarget, [&](const Json::Value& root) {
        const Json::Value* documents = PresentMember(root, "documents");
        const auto elements = documents ? ElementsOf(*documents)
                                        : std::vector<std::reference_wrapper<const Json::Value>>{};
        if (!elements.empty() && elements.front().get().isObject()) {
            ReadDocument(elements.front(), parts);
            found = true;
        }
        LogPrint('d', "End Get Geocode.");
        return 0;
    });
    return found;
}

// The parcel-number address, then the road address when that was not found. False when the
// last pass failed: its exchange, or its reply that could not be read. An address found
// nowhere is no failure: the vendor then gets empty parts.
bool Geocode(AgencyCall& call, const std::string& jibunAddr, const std::string& roadAddr,
             AddressParts& parts) {
    const bool found = GeocodePass(call, jibunAddr, parts) || GeocodePass(call, roadAddr, parts);
    // Never the "00" and "OK" of the page's exchange for a reply that could not be read.
    if (call.Failure() == kUnreadable)
        call.HoldOwn(dispatch::Code04(call.Result()), kUnreadableGeocodeText);
    // The operation's failure line names the operation; this one says it was the address.
    if (call.Result() != 0)
        LogPrint('e', "[Beyond] address search failed [%s] %s",
                 dispatch::ResultForLog(call.Result(), call.Code(), 1).c_str(),
                 call.MessageForLog().c_str());
    else if (!found)
        LogPrint('w', "[Beyond] the address search found neither address");
    return call.Result() == 0;
}

// ---- The vendor ------------------------------------------------------------------------------

JsonText Head(int brand, const char* method) {
    return JsonText(":")
        .Text("VenderName", "vorlan")
        .Text("ServiceCode", ServiceCode(brand))
        .Text("MethodName", method);
}

using DataReader = std::function<void(const Json::Value& item)>;

// ErrCode and ErrMsg held; a non-zero code fails.
int JudgeHead(const Json::Value& root, AgencyCall& call) {
    // The code stands should the message be unreadable.
    call.Hold(IntegralOrString(root, "ErrCode"), call.Message());
    call.HoldMessage(RequireString(root, "ErrMsg"));
    return LeadingNumber(call.Code());
}

// The head, and after success every object of "Data" in turn.
int JudgeReply(const Json::Value& root, AgencyCall& call, const DataReader& read) {
    if (const int refused = JudgeHead(root, call)) return refused;
    if (const Json::Value* data = PresentMember(root, "Data"))
        for (const Json::Value& item : ElementsOf(*data))
            if (item.isObject()) read(item);
    return 0;
}

// One vendor exchange of an order operation.
bool SendToVendor(AgencyCall& call, const ExchangePolicy& policy, int brand, const JsonText& text,
                  const DataReader& read) {
    HttpRequest req;
    SetOuterInterfaceEndpoint(req, brand, "", text.Str());
    return call.Exchange(policy, req, BeyondTarget(brand),
                         [&](const Json::Value& root) { return JudgeReply(root, call, read); });
}

// A store call for a brand the vendor has no service for (베테랑, 엠터치, 하나로): nothing is
// sent, and the owner is told why.
int NoService(AgencyCall& call, int brand, AgencyResultText& result) {
    LogPrint('e', "[Beyond] brand %d has no service: nothing sent.", brand);
    call.HoldOwn("", kNoServiceMessage);
    call.Fail(-1);
    return call.FinishRecord(result);
}

template <class Record>
int Finish(AgencyCall& call, Record& record, std::string& reply, const std::string& tags = {}) {
    record.result_code = call.Code();
    record.result_message = call.Message();
    return call.Finish(reply, tags);
}

std::string DlvyCodeTags(const std::string& dlvyCode) {
    std::string tags;
    AppendTag(tags, "DLVY_CODE", dlvyCode);
    return tags;
}

// "null" in any case is the vendor's word for nobody.
std::string NullAsEmpty(std::string text) {
    return dispatch::EqualsNoCase(text, "null") ? std::string() : text;
}

// Submit and modify: the modify sends neither the pickup time nor the two constants.
int SendOrder(DeliveryRequest& r, std::string& reply, bool modify) {
    AgencyCall call(modify ? kModify : kSubmit, r.agency_code);
    AddressParts parts;
    if (!Geocode(call, r.jibun_addr, r.road_addr, parts)) {
        FailAtAddressSearch(call, call.Result(), call.Code());
        return Finish(call, r, reply);
    }

    const int brand = BeyondBrandIndex(r.agency_code);
    JsonText text = Head(brand, modify ? "API_DVRY_ORDER_EDIT" : "API_DVRY_ORDER_ADD");
    text.Text("PosStoreCode", r.link_code)
        .Text("PosOrderCode", r.dlvy_code)
        .Text("CustomerMobile", r.cust_phone)
        .Text("TgAddrSiDo", parts.province)
        .Text("TgAddrSiGunGu", parts.district)
        .Text("TgAddrUbMenDong", parts.town)
        .Text("TgAddrRi", parts.village)
        .Text("TgAddrJiBun", parts.parcel)
        .Text("TgAddrDetail", r.jibun_addr_detail2.empty()
                                  ? r.jibun_addr_detail1
                                  : r.jibun_addr_detail1 + " " + r.jibun_addr_detail2)
        .Text("TgRoadAddr", parts.roadName)
        .Text("TgRoadNumAddr", parts.RoadNumber());
    if (!modify) text.Text("TgAfterAssignYN", "N").QuotedNumber("ExpectPickupTime", r.prepare_time);
    text.QuotedNumber("PayType", r.pay_type)
        .QuotedNumber("Amount", r.order_price)
        .Text("OrderMemo", r.memo);
    if (!modify) text.Text("OrderFoodType", "0");
    text.Text("TgLat", r.gps_y).Text("TgLon", r.gps_x);

    std::string tags;
    if (SendToVendor(call, modify ? kModifyExchange : kSubmitExchange, brand, text,
                     [&r](const Json::Value& item) {
                         r.answered_dlvy_code = RequireString(item, "PosOrderCode");
                     })) {
        r.request_text = call.Sent();
        tags = DlvyCodeTags(r.answered_dlvy_code);
    }
    return Finish(call, r, reply, tags);
}

}  // namespace

int BeyondBrandIndex(const std::string& agencyName) {
    for (const Brand& brand : kBrands)
        if (agencyName.find(brand.name) != std::string::npos) return brand.index;
    return 0;
}

int BeyondPayClass(const std::string& payTypeState) {
    if (payTypeState.size() <= 1) return 0;
    const std::size_t start = payTypeState.find_first_not_of('|', 1);
    if (start == std::string::npos) return 0;
    const std::size_t end = payTypeState.find('|', start);
    return LeadingNumber(
        std::string_view(payTypeState).substr(start, end == std::string::npos ? end : end - start));
}

int BeyondDeliveryFeeCheck(FeeRequest& f, std::string& reply) {
    AgencyCall call(kFeeCheck, f.agency_code);
    f.distance = 0;
    f.dlvy_charge = 0;
    f.dlvy_surcharge = 0;
    f.delay = 0;
    f.pickup_times.clear();
    f.reception_status = -1;
    AddressParts parts;
    const bool geocoded = Geocode(call, f.jibun_addr, f.road_addr, parts);
    // The fee check's failure pair never shows the geocoding's reply.
    call.ClearReceived();
    if (!geocoded) return Finish(call, f, reply);

    const int brand = BeyondBrandIndex(f.agency_code);
    const JsonText text = Head(brand, "API_DVRY_ORDER_INFO")
                              .Text("PosStoreCode", f.link_code)
                              .Text("TgAddrSiDo", parts.province)
                              .Text("TgAddrSiGunGu", parts.district)
                              .Text("TgAddrUbMenDong", parts.town)
                              .Text("TgAddrRi", "")
                              .Text("TgRoadAddr", parts.roadName)
                              .Text("TgRoadNumAddr", parts.RoadNumber())
                              .Text("TgLat", f.gps_y)
                              .Text("TgLon", f.gps_x);
    std::string tags;
    if (SendToVendor(call, kFeeExchange, brand, text, [&f](const Json::Value& item) {
            // Kilometres as a decimal text, in whole metres.
            f.distance = dispatch::KilometresToMetres(RequireString(item, "TgDistAll"));
            f.dlvy_charge = RequireAmountText(item, "TgAmtDefault");
            f.dlvy_surcharge = RequireAmountText(item, "StoreExAmtAll");
            f.delay = RequireNumberText(item, "CenterDelay");
            // The earliest arrival, and nine more choices five minutes apart.
            f.pickup_times = dispatch::PickupChoices(RequireNumberText(item, "ExpectArriveTime"));
            // Whatever the centre's state, it takes the order.
            RequireString(item, "CenterState");
            f.reception_status = 0;
        })) {
        tags = dispatch::FeeTags(f, false);  // the vendor names no management fee
    }
    return Finish(call, f, reply, tags);
}

int BeyondDeliverySubmit(DeliveryRequest& request, std::string& reply) {
    return SendOrder(request, reply, false);
}

int BeyondDeliveryModify(DeliveryRequest& request, std::string& reply) {
    return SendOrder(request, reply, true);
}

int BeyondDeliveryCancel(DeliveryCancelRequest& r, std::string& reply) {
    AgencyCall call(kCancel, r.agency_code);
    const int brand = BeyondBrandIndex(r.agency_code);
    const JsonText text = Head(brand, "API_DVRY_ORDER_DEL")
                              .Text("PosStoreCode", r.link_code)
                              .Text("PosOrderCode", r.dlvy_code)
                              .Text("CancelReason", kCancelReason);
    std::string tags;
    if (SendToVendor(call, kCancelExchange, brand, text, [&r](const Json::Value& item) {
            r.answered_dlvy_code = RequireString(item, "PosOrderCode");
        }))
        tags = DlvyCodeTags(r.answered_dlvy_code);
    return Finish(call, r, reply, tags);
}

int BeyondDeliveryStatusSearch(DeliveryStatusRecord& s, std::string& reply) {
    AgencyCall call(kStatusSearch, s.agency_code);
    const int brand = BeyondBrandIndex(s.agency_code);
    const JsonText text = Head(brand, "API_DVRY_ORDER_LIST")
                              .Text("PosStoreCode", s.link_code)
                              .Text("PosOrderCode", s.dlvy_code);
    SendToVendor(call, kStatusExchange, brand, text, [&s](const Json::Value& item) {
        s.answered_dlvy_code = RequireString(item, "PosOrderCode");
        const std::string stateName = RequireString(item, "DeliveryStateName");
        for (const StateName& state : kStates)
            if (stateName == state.name) s.state = state.state;
        s.base_fee = RequireNumberText(item, "TgAmtDefault");
        s.surcharge = RequireNumberText(item, "StoreExAmtAll");
        s.rider_name = NullAsEmpty(RequireString(item, "RiderName"));
        s.rider_phone = NullAsEmpty(RequireString(item, "RiderMobile"));
        s.pay_class = BeyondPayClass(RequireString(item, "PayTypeState"));
        const int amount = RequireNumberText(item, "Amount");
        if (s.pay_class == 0) s.order_total = amount;
        if (s.pay_class == 1) s.cash_amount = amount;
        if (s.pay_class == 2) s.card_amount = amount;
    });
    return Finish(call, s, reply);
}

int BeyondStoreSearch(int brand, const std::string& searchText,
                      CandidateList<BeyondStoreInfo>& rows, AgencyResultText& result) {
    AgencyCall call(kStoreSearch, "");
    if (!IsBeyondBrand(brand)) return NoService(call, brand, result);
    HttpRequest req;
    SetOuterInterfaceEndpoint(
        req, brand, "", Head(brand, "API_DVRY_SHOP_FIND").Text("StoreFindText", searchText).Str());
    call.Exchange(kStoreSearchExchange, req, BeyondTarget(brand), [&](const Json::Value& root) {
        return JudgeReply(root, call, [&rows](const Json::Value& store) {
            // Read whole before it is added: a store that cannot be read is dropped.
            BeyondStoreInfo row;
            row.store_code = RequireString(store, "StoreCode");
            row.store_bus_num = RequireString(store, "StoreBusNum");
            row.store_ceo_name = RequireString(store, "StoreCeoName");
            row.store_name = RequireString(store, "StoreName");
            row.store_jibun_addr = RequireString(store, "StoreJiBunAddr");
            row.store_phone = RequireString(store, "StorePhone");
            row.store_ceo_mobile = RequireString(store, "StoreCeoMobile");
            rows.emplace(row.store_code, std::move(row));
        });
    });
    return FinishStoreSearch(call, result);
}

int BeyondStoreLink(int brand, const std::string& storeCode, const std::string& linkCode, bool link,
                    AgencyResultText& result) {
    AgencyCall call(kStoreLink, "");
    if (!IsBeyondBrand(brand)) return NoService(call, brand, result);
    HttpRequest req;
    SetOuterInterfaceEndpoint(req, brand, "",
                              Head(brand, "API_DVRY_SHOP_LINK")
                                  .Text("StoreCode", storeCode)
                                  .Text("PosStoreCode", linkCode)
                                  .Text("MappingState", link ? "N" : "C")
                                  .Text("MappingMemo", "")
                                  .Str());
    call.Exchange(kStoreLinkExchange, req, BeyondTarget(brand),
                  [&](const Json::Value& root) { return JudgeHead(root, call); });
    return call.FinishRecord(result);
}
