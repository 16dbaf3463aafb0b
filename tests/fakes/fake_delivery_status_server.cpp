/*
 * Fakes the delivery status services of five families on one FakePeer, all under the
 * delivery_status host name at the ports in kFamilyPorts. Answer routes on the Host header's port
 * alone. The CPlusNSoft port keeps registrations keyed by app_type and order_no. The Barogo port
 * keeps BarogoOrders keyed by shop and order code. Moacall, MannaPlanet and every request not
 * caught earlier share m_deliveries, keyed by store and order code. Tests seed this state with the
 * Set methods and read it with the Find methods, which take m_mutex just as the answer paths do.
 */
#include "fakes/fake_delivery_status_server.h"

#include <cstdlib>

#include "core/agency_endpoints.h"
#include "fakes/fake_json.h"

namespace {

// ConnectTo lists the mappings in this order; the entries are used only for their ports.
constexpr EndpointTarget kFamilyPorts[] = {
    kStatusStoreCPlusNSoftTarget, kStatusStoreBarogoTarget, kMoacallStatusTarget,
    kStatusStoreCombineNetTarget, kMannaStatusTarget,
};

// The host name is not checked here; only the port is kept for routing.
FakeDeliveryStatusServer::Request Read(const RecordedRequest& request) {
    FakeDeliveryStatusServer::Request r;
    r.request = request;
    r.root = ParseJsonBody(request.body);
    r.port = HostPort(request.Header("Host"));
    return r;
}

FakeReply NotFound() {
    FakeReply notFound;
    notFound.status = 404;
    return notFound;
}

// The body is left out when it is null, so error replies carry only the header.
FakeReply StatusReply(const std::string& code, const std::string& message,
                      const Json::Value& body = Json::Value()) {
    Json::Value root(Json::objectValue);
    root["header"]["result_code"] = code;
    root["header"]["result_message"] = message;
    if (!body.isNull()) root["body"] = body;
    return FakeReply::Json(WriteJsonLine(root));
}

}  // namespace

const Json::Value& FakeDeliveryStatusServer::Request::Body() const {
    return root.isObject() && root["body"].isObject() ? root["body"] : Json::Value::nullSingleton();
}

std::string FakeDeliveryStatusServer::Request::Member(const std::string& name) const {
    return JsonStringOf(Body(), name);
}

FakeDeliveryStatusServer::FakeDeliveryStatusServer() {
    m_peer.SetDefault([this](const RecordedRequest& r) { return Answer(r); });
}

FakeDeliveryStatusServer::~FakeDeliveryStatusServer() {
    m_peer.Stop();
}

// Every family shares one host name and is told apart by port.
std::string FakeDeliveryStatusServer::ConnectTo() const {
    const std::string host = GetEndpointHost("delivery_status");
    std::string out;
    for (const EndpointTarget& target : kFamilyPorts) {
        if (!out.empty()) out += ',';
        out += m_peer.ConnectTo(host, target.port);
    }
    return out;
}

void FakeDeliveryStatusServer::SetDelivery(const std::string& storeCode,
                                           const std::string& orderCode, Delivery delivery) {
    std::lock_guard lock(m_mutex);
    // The whole record is replaced, so fields not set in delivery become defaults.
    m_deliveries[{storeCode, orderCode}] = std::move(delivery);
}

std::optional<FakeDeliveryStatusServer::Delivery> FakeDeliveryStatusServer::FindDelivery(
    const std::string& storeCode, const std::string& orderCode) const {
    std::lock_guard lock(m_mutex);
    auto it = m_deliveries.find({storeCode, orderCode});
    if (it == m_deliveries.end()) return std::nullopt;
    return it->second;
}

void FakeDeliveryStatusServer::SetRegistration(const std::string& appType,
                                               const std::string& orderNo,
                                               Registration registration) {
    std::lock_guard lock(m_mutex);
    m_registrations[{appType, orderNo}] = std::move(registration);
}

std::optional<FakeDeliveryStatusServer::Registration> FakeDeliveryStatusServer::FindRegistration(
    const std::string& appType, const std::string& orderNo) const {
    std::lock_guard lock(m_mutex);
    auto it = m_registrations.find({appType, orderNo});
    if (it == m_registrations.end()) return std::nullopt;
    return it->second;
}

std::vector<FakeDeliveryStatusServer::Request> FakeDeliveryStatusServer::Requests(
    const std::string& path) const {
    std::vector<Request> out;
    // The filter is by exact path, not by port, and several families share paths such as
    // "/set_dvry_status" and "/order_status".
    for (const RecordedRequest& request : m_peer.Requests())
        if (path.empty() || request.path == path) out.push_back(Read(request));
    return out;
}

FakeReply FakeDeliveryStatusServer::Answer(const RecordedRequest& request) {
    const Request r = Read(request);
    // Barogo is routed first, whatever the method is; AnswerBarogo returns its own 404s.
    if (r.port == kStatusStoreBarogoTarget.port) return AnswerBarogo(r);
    if (request.method == "POST" && r.port == kStatusStoreCPlusNSoftTarget.port) {
        // The key comes from the top level of the body, not from a header or body object.
        const std::pair<std::string, std::string> order{JsonStringOf(r.root, "app_type"),
                                                        JsonStringOf(r.root, "order_no")};
        Json::Value reply(Json::objectValue);
        if (request.path == "/dvry_status_usrid") {
            Registration registration;
            // Every top-level member is stored as a string via JsonStringOf; registering the same
            // key again replaces the earlier registration.
            for (const std::string& name :
                 r.root.isObject() ? r.root.getMemberNames() : std::vector<std::string>())
                registration[name] = JsonStringOf(r.root, name);
            // SetRegistration locks itself, so the lock is not held here.
            SetRegistration(order.first, order.second, std::move(registration));
            reply["ret_code"] = "OK";
            reply["res_msg"] = "SUCCESS";
            return FakeReply::Json(WriteJsonLine(reply));
        }
        if (request.path == "/order_status") {
            const std::optional<Registration> kept = FindRegistration(order.first, order.second);
            if (!kept) {
                reply["res_code"] = "1";
                reply["res_msg"] = "NOT_FOUND";
                return FakeReply::Json(WriteJsonLine(reply));
            }
            reply["res_code"] = "0";
            reply["res_msg"] = "SUCCESS";
            reply["order_no"] = order.second;
            // Fields the registration lacks are answered as "".
            for (const char* name : {"order_status", "rider_name", "rider_tel", "pay_method",
                                     "price", "fee_rider", "dlv_date"}) {
                auto it = kept->find(name);
                reply[name] = it == kept->end() ? "" : it->second;
            }
            return FakeReply::Json(WriteJsonLine(reply));
        }
    }
    if (r.port == kMoacallStatusTarget.port) return AnswerMoacall(r);
    if (r.port == kMannaStatusTarget.port) return AnswerMannaPlanet(r);
    // This point is reached by the CombineNet port and by any request that no earlier branch
    // answered, including other CPlusNSoft paths. The key is read from the body object.
    const std::pair<std::string, std::string> key{r.Member("posStoreCode"),
                                                  r.Member("posOrderCode")};
    if (request.method == "POST" && request.path == "/set_dvry_status") {
        std::lock_guard lock(m_mutex);
        // operator[] creates the record when none exists.
        Delivery& d = m_deliveries[key];
        // stateCode is kept when it is not sent, but the other four fields are overwritten each
        // time, so an omitted one becomes "".
        if (!r.Member("stateCode").empty()) d.stateCode = r.Member("stateCode");
        // The client sends the payment type as a quoted or a bare number.
        const Json::Value& type = r.Body()["realPaymentType"];
        // Both "2" and 2 are stored as "2"; any other JSON type is stored as "".
        d.paymentType = type.isString()     ? type.asString()
                        : type.isIntegral() ? std::to_string(type.asInt())
                                            : std::string();
        d.amount = r.Member("realPaymentAmount");
        d.riderName = r.Member("riderName");
        d.riderTel = r.Member("riderTel");
        return StatusReply("0000", "SUCCESS");
    }
    if (request.method == "POST" && request.path == "/get_dvry_status") {
        // FindDelivery takes the lock itself and returns a copy.
        const std::optional<Delivery> d = FindDelivery(key.first, key.second);
        if (!d) return StatusReply("1001", "NOT_FOUND");
        Json::Value body(Json::objectValue);
        body["stateCode"] = d->stateCode;
        body["payType"] = d->paymentType;
        body["price"] = d->amount;
        body["riderName"] = d->riderName;
        body["riderTel"] = d->riderTel;
        return StatusReply("0000", "SUCCESS", body);
    }
    return NotFound();
}

FakeReply FakeDeliveryStatusServer::AnswerMoacall(const Request& r) {
    if (r.request.method != "POST" || r.request.path != "/moacall_cb") return NotFound();
    // The task code is read from the header object, while the codes come from the body.
    const std::string task = JsonStringOf(
        r.root.isObject() ? r.root["header"] : Json::Value::nullSingleton(), "task_code");
    const std::pair<std::string, std::string> key{r.Member("req_moacall_code"),
                                                  r.Member("req_order_code")};
    // SUBMIT replaces any earlier record with a fresh one whose state is "1", so rider and amount
    // fields are cleared.
    if (task == "DELIVERY_STATUS_SUBMIT") {
        Delivery d;
        d.stateCode = "1";
        SetDelivery(key.first, key.second, d);
        return StatusReply("0000", "SUCCESS");
    }
    // Every other task needs an existing record; after CANCEL erases it, a later CB answers
    // NOT_FOUND.
    const std::optional<Delivery> d = FindDelivery(key.first, key.second);
    if (!d) return StatusReply("1001", "NOT_FOUND");
    if (task == "DELIVERY_STATUS_CANCEL") {
        // The lookup and the erase take the lock separately.
        std::lock_guard lock(m_mutex);
        m_deliveries.erase(key);
        return StatusReply("0000", "SUCCESS");
    }
    if (task != "DELIVERY_STATUS_CB") return StatusReply("9999", "UNKNOWN_TASK");
    Json::Value body(Json::objectValue);
    body["req_moacall_code"] = key.first;
    body["req_order_code"] = key.second;
    body["req_delivery_status"] = d->stateCode;
    body["req_status_date"] = d->statusDate;
    body["req_rider_name"] = d->riderName;
    body["req_rider_phone"] = d->riderTel;
    body["req_order_amount"] = d->amount;
    body["req_pay_method"] = d->paymentType;
    // The card fields are always answered empty; Delivery holds no card data.
    for (const char* card : {"req_card_name", "req_card_num", "req_deal_type", "req_approval_num",
                             "req_approval_amount"})
        body[card] = "";
    body["req_store_code"] = key.first;
    return StatusReply("0000", "SUCCESS", body);
}

FakeReply FakeDeliveryStatusServer::AnswerMannaPlanet(const Request& r) {
    const bool set = r.request.path == "/set_dvry_status";
    // Only POST to the set or get path is served on this port.
    if (r.request.method != "POST" || (!set && r.request.path != "/get_dvry_status"))
        return NotFound();
    const Json::Value& header = r.root.isObject() ? r.root["header"] : Json::Value::nullSingleton();
    // Each reply echoes TRACE_NO from the request header.
    auto reply = [&](const char* code, const char* message, const Json::Value& body) {
        Json::Value root(Json::objectValue);
        root["header"]["TRACE_NO"] = JsonStringOf(header, "TRACE_NO");
        root["header"]["RES_CODE"] = code;
        root["header"]["RES_MSG"] = message;
        if (!body.isNull()) root["body"] = body;
        return FakeReply::Json(WriteJsonLine(root));
    };
    const std::pair<std::string, std::string> key{r.Member("in_POS_SHOP_CODE"),
                                                  r.Member("in_POS_ORD_CODE")};
    if (set) {
        std::lock_guard lock(m_mutex);
        // set overwrites only these five fields; riderName, riderTel and fee can only come from
        // SetDelivery.
        Delivery& d = m_deliveries[key];
        d.stateCode = r.Member("in_ORD_STATUS");
        d.orderNo = r.Member("in_ORD_NO");
        d.chargeType = r.Member("in_CHARGE_TYPE");
        d.paymentType = r.Member("in_PAY_TYPE");
        d.amount = r.Member("in_PAY_AMT");
        return reply("0000", "SUCCESS", Json::Value());
    }
    const std::optional<Delivery> d = FindDelivery(key.first, key.second);
    if (!d) return reply("1001", "NOT_FOUND", Json::Value());
    // atoi gives 0 for empty or non-numeric text.
    auto number = [](const std::string& text) { return Json::Value(std::atoi(text.c_str())); };
    // An orderNo of "12345" is answered as the number 12345, while "A12" or "" stays a string.
    const bool digits =
        !d->orderNo.empty() && d->orderNo.find_first_not_of("0123456789") == std::string::npos;
    Json::Value body(Json::objectValue);
    body["in_POS_SHOP_CODE"] = key.first;
    body["in_POS_ORD_CODE"] = key.second;
    body["in_ORD_STATUS"] = d->stateCode;
    body["in_ORD_NO"] = digits ? number(d->orderNo) : Json::Value(d->orderNo);
    body["in_CTH_WK_NAME"] = d->riderName;
    body["in_CTH_WK_TEL"] = d->riderTel;
    // fee is only ever set through SetDelivery, so this field is 0 unless a test seeded it.
    body["in_DVRY_AMT"] = number(d->fee);
    body["in_DVRY_EX_CHARGE"] = 0;
    body["in_CHARGE_TYPE"] = d->chargeType;
    body["in_PAY_TYPE"] = d->paymentType;
    body["in_ORD_AMT"] = number(d->amount);
    return reply("0000", "SUCCESS", body);
}

void FakeDeliveryStatusServer::SetBarogoOrder(const std::string& shopCode,
                                              const std::string& orderCode, BarogoOrder order) {
    std::lock_guard lock(m_mutex);
    m_barogoOrders[{shopCode, orderCode}] = std::move(order);
}

std::optional<FakeDeliveryStatusServer::BarogoOrder> FakeDeliveryStatusServer::FindBarogoOrder(
    const std::string& shopCode, const std::string& orderCode) const {
    std::lock_guard lock(m_mutex);
    auto it = m_barogoOrders.find({shopCode, orderCode});
    if (it == m_barogoOrders.end()) return std::nullopt;
    return it->second;
}

FakeReply FakeDeliveryStatusServer::AnswerBarogo(const Request& r) {
    // On "/" the service code is read from the header, and the codes from the body object.
    if (r.request.method == "POST" && r.request.path == "/") {
        const Json::Value& header =
            r.root.isObject() ? r.root["header"] : Json::Value::nullSingleton();
        const std::string service = JsonStringOf(header, "SERVICE_CODE");
        Json::Value reply(Json::objectValue);
        reply["header"]["res_code"] = "0000";
        reply["header"]["res_msg"] = "SUCCESS";
        const std::pair<std::string, std::string> key{r.Member("SHOP_CODE"),
                                                      r.Member("ORDER_CODE")};
        // The lock covers both known services; each creates the record if it is missing.
        std::lock_guard lock(m_mutex);
        if (service == "API_DVRY_ALLOC_INFO") {
            // ALLOC_INFO records only the action kind and leaves the status and pay fields as they
            // were.
            m_barogoOrders[key].actionKind = r.Member("ACTION_KIND");
        } else if (service == "API_DVRY_STATUS") {
            BarogoOrder& order = m_barogoOrders[key];
            order.statusCode = r.Member("DVRY_STATUS_CODE");
            order.payCard = r.Member("PAY_CARD");
            order.payCash = r.Member("PAY_CASH");
            order.payBank = r.Member("PAY_BANK");
        } else {
            reply["header"]["res_code"] = "9999";
            reply["header"]["res_msg"] = "UNKNOWN_SERVICE";
        }
        return FakeReply::Json(WriteJsonLine(reply));
    }
    if (r.request.method == "POST" && r.request.path == "/order_status") {
        // Unlike the "/" path, order_status reads the codes from the top level of the body.
        const std::string shopCode = JsonStringOf(r.root, "SHOP_CODE");
        const std::string orderCode = JsonStringOf(r.root, "ORDER_CODE");
        Json::Value reply(Json::objectValue);
        const std::optional<BarogoOrder> order = FindBarogoOrder(shopCode, orderCode);
        if (!order) {
            reply["res_code"] = "1001";
            reply["res_msg"] = "NOT_FOUND";
            return FakeReply::Json(WriteJsonLine(reply));
        }
        reply["res_code"] = "0000";
        reply["res_msg"] = "SUCCESS";
        reply["order_code"] = orderCode;
        reply["shop_code"] = shopCode;
        // cthDate, riderTel and amount come only from SetBarogoOrder; the "/" path never sets
        // them.
        reply["cth_date"] = order->cthDate;
        reply["cth_wk_tel"] = order->riderTel;
        reply["action_kind"] = order->actionKind;
        reply["dvry_status_code"] = order->statusCode;
        reply["pay_card"] = order->payCard;
        reply["pay_bank"] = order->payBank;
        reply["pay_cash"] = order->payCash;
        reply["dvry_amt"] = order->amount;
        return FakeReply::Json(WriteJsonLine(reply));
    }
    FakeReply notFound;
    notFound.status = 404;
    return notFound;
}
