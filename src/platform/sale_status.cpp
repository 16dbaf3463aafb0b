#include "platform/sale_status.h"

#include <mutex>
#include <utility>

#include "core/agency_endpoints.h"
#include "core/checked_amount.h"
#include "core/http.h"
#include "core/json.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/tagged_text.h"
#include "core/text.h"
#include "platform/shared_state.h"

namespace {

constexpr int kNoSuchStore = -3;
constexpr int kInvalidStoreCode = 910;
constexpr int kUnreadable = -1;
constexpr int kNotResponding = 500;
constexpr char kNotRespondingText[] = "Server is not responding";

void Reply(std::string& reply, const std::string& code, const std::string& message) {
    reply.clear();
    AppendTag(reply, "RESULT_CODE", code);
    AppendTag(reply, "MESSAGE", message);
}

// The line shows the code as a number the vendor wrote (NumberForLog): "***" for one that reads
// as a phone.
void Failure(std::string& reply, int code, const std::string& message) {
    LogPrintW('e', '[' + NumberForLog(code, {}) + "] " + message);
    Reply(reply, std::to_string(code), message);
}

bool IsNumber(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The link_code of the first order-app link with that store name.
bool FindVendorStore(const std::string& appCompNm, std::string& linkCode) {
    std::lock_guard lock(g_csAppList);
    if (!g_pAppList) return false;
    for (const auto& app : *g_pAppList) {
        if (app && app->app_comp_nm == appCompNm) {
            linkCode = app->link_code;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string SaleStatusMessage(int code) {
    switch (code) {
        case 1:
            return "정상처리 되었습니다.";
        case 900:
            return "토큰이 존재하지 않습니다.";
        case 901:
            return "유효하지 않은 토큰입니다.";
        case 902:
            return "Vendor Instance 생성에 실패하습니다.";
        case 910:
            return "유효하지 않은 매장코드입니다.";
        case 911:
            return "매장에 대한 접근권한이 없습니다.";
        case 920:
            return "유효하지 않는 주문번호입니다.";
        case 921:
            return "이미 취소된 주문입니다.";
        case 922:
            return "주문번호에 대한 접근권한이 없습니다.";
        case 923:
            return "취소 불가능한 주문 상태입니다.";
        case 924:
            return "이전 상태로는 변경이 불가능합니다.";
        case 930:
            return "유효하지 않는 파라미터 값이 존재합니다.";
        case 931:
            return "필수 파라미터 값이 없습니다";
        default:
            return "알수없는 오류입니다.";
    }
}

int SetStoreSaleStatus(std::string request, std::string& reply) {
    int exchangeCode = 0;
    return SetStoreSaleStatus(std::move(request), reply, exchangeCode);
}

int SetStoreSaleStatus(std::string request, std::string& reply, int& exchangeCode) {
    exchangeCode = 0;
    std::string name = TaggedValue(request, "APP_COMP_NAME");
    std::string status = TaggedValue(request, "STATUS");

    std::string storeId;
    if (!FindVendorStore(name, storeId)) {
        Reply(reply, "0003", "매장정보를 찾을 수 업습니다.");
        return kNoSuchStore;
    }
    // The id stands in the body without quotes: anything but a number would change the JSON.
    if (!IsNumber(storeId)) {
        Failure(reply, kInvalidStoreCode, SaleStatusMessage(kInvalidStoreCode));
        return kInvalidStoreCode;
    }

    std::string body =
        "{\"storeID\":" + storeId + "," + "\"status\":\"" + JsonQuote(status) + "\"}";
    HttpRequest req;
    SetSaleStatusVendorEndpoint(req, "", body);
    std::string response, code, message, transport;
    const EndpointTarget& target = kSaleStatusVendorTarget;
    int result =
        req.SendHttpRequest(target.https, target.port, response, code, message, &transport);
    exchangeCode = ExchangeCodeOf(result, code);
    // Where the request went and why it failed, with the transport's own words.
    if (result != 0)
        LogPrintW('e', "[SetStoreSaleStatus] " +
                           req.FailureText(target.https, target.port, result, message, transport));
    Json::Value root;
    ParseJson(response, root);

    try {
        if (!root.isObject() || !root.isMember("result")) {
            if (result != 0) {
                Failure(reply, kNotResponding, kNotRespondingText);
                return result;
            }
            throw JsonDecodeError("result", "missing");
        }
        // Narrowed, a code beyond int could read as the success code 1 (4294967297): such a
        // code is no answer.
        const std::optional<int> code = IntOf(RequireInt(RequireObject(root, "result"), "code"));
        if (!code) throw JsonDecodeError("code", "beyond int");
        const int vendorCode = *code;
        LogPrint('d', "[SEND]%s", body.c_str());
        // An object the reader took: shown whole, so no status is needed beside it.
        LogPrint('d', "[RECV]%s", ReceivedForLog(response, "").c_str());
        if (vendorCode == 1) {
            if (result == 0) {
                Reply(reply, "0000", "SUCCESS");
                return 0;
            }
            Failure(reply, kNotResponding, kNotRespondingText);
            return result;
        }
        Failure(reply, vendorCode, SaleStatusMessage(vendorCode));
        // Only code 1 is success; a 0 from the vendor must not read as one.
        return vendorCode == 0 ? kUnreadable : vendorCode;
    } catch (const JsonDecodeError&) {
        if (result != 0) {
            Failure(reply, kNotResponding, kNotRespondingText);
            return result;
        }
        LogPrint('e', "Parsing DeliverySubmit Result fail.");
        Failure(reply, kUnreadable, SaleStatusMessage(kUnreadable));
        // No code of the vendor's was read: the reply decides nothing.
        exchangeCode = kUnreadableReply;
        return kUnreadable;
    }
}
