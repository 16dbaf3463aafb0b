/*
 * Fills an HttpRequest for each remote interface through one helper, Fill. Fill looks up the host
 * for a server role in the settings on every call and sets the verb, path, caller's suffix and
 * body. It also appends one content-type line. Platform web calls go through PlatformGet, which
 * sends a GET with the form line, except for the logout, which is a POST. The maker's server calls
 * and the report server call are POSTs with the JSON line. PlatformServerTarget and
 * PlatformAccountTarget choose scheme and port from settings flags at each call.
 */
#include "core/endpoints.h"

#include <utility>

#include "core/settings.h"
#include "core/text.h"

std::string GetEndpointHost(const std::string& role) {
    return GetSetting("hosts", role);
}

// Only a setting of exactly 1 selects HTTPS. A missing setting or any other value keeps the plain
// table entry, port 48031.
EndpointTarget PlatformServerTarget() {
    // Port 0: the scheme's own, 443.
    if (GetSettingInt("network", "platform_server_https", 0) == 1) return {true, 0};
    return kPlatformServerTarget;
}

namespace {

constexpr char kPlatformWeb[] = "platform_web";
constexpr char kPlatformServer[] = "platform_server";

// Headers are appended, not replaced, so filling the same request twice leaves two content-type
// lines. The host is re-read on each call, so a changed setting applies to the next request. The
// result is always 0.
int Fill(HttpRequest& req, const char* role, const char* verb, const char* path,
         std::string pathSuffix, std::string body, const char* headerLine) {
    req.host = GetEndpointHost(role);
    req.verb = verb;
    req.path = path;
    req.pathSuffix = std::move(pathSuffix);
    req.body = std::move(body);
    req.headers += headerLine;
    return 0;
}

// The body is passed through unchanged even though the verb is GET; the callers decide whether it
// is empty.
int PlatformGet(HttpRequest& req, const char* path, std::string suffix, std::string body) {
    return Fill(req, kPlatformWeb, "GET", path, std::move(suffix), std::move(body),
                kFormHeaderLine);
}

}  // namespace

int SetPlatformOrderListEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return PlatformGet(req, "/app/czt041_order_list_all_v2.php", std::move(pathSuffix),
                       std::move(body));
}

int SetPlatformOrderCheckEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return PlatformGet(req, "/app/czt059_order_check.php", std::move(pathSuffix), std::move(body));
}

int SetPlatformOrderOkEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return PlatformGet(req, "/app/czt043_order_ok.php", std::move(pathSuffix), std::move(body));
}

int SetPlatformDeliveryCompleteEndpoint(HttpRequest& req, std::string pathSuffix,
                                        std::string body) {
    // "delevery" is how the platform spells this script.
    return PlatformGet(req, "/app/czt044_order_delevery_complete.php", std::move(pathSuffix),
                       std::move(body));
}

int SetPlatformOrderCancelEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return PlatformGet(req, "/app/czt045_order_cancel.php", std::move(pathSuffix), std::move(body));
}

int SetPlatformMemberInfoEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return PlatformGet(req, "/app/czt008_get_member_info.php", std::move(pathSuffix),
                       std::move(body));
}

int SetPlatformShopListEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return PlatformGet(req, "/app/czt023_shop_list.php", std::move(pathSuffix), std::move(body));
}

int SetPlatformSaleStatusEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return PlatformGet(req, "/app/czt056_sale_status.php", std::move(pathSuffix), std::move(body));
}

int SetPlatformSaleStatusChangeEndpoint(HttpRequest& req, std::string pathSuffix,
                                        std::string body) {
    return PlatformGet(req, "/app/czt056_sale_status_change.php", std::move(pathSuffix),
                       std::move(body));
}

int SetPlatformLogoutEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    // This is the only platform web interface filled as a POST.
    return Fill(req, kPlatformWeb, "POST", "/app/czt007_logout.php", std::move(pathSuffix),
                std::move(body), kFormHeaderLine);
}

std::string PlatformAccountForm(const std::string& id, const std::string& password,
                                const std::string& deviceUuid) {
    // The field order and the fixed parts are literal. Only the three caller values pass through
    // UrlEncode.
    return "mb_id=" + UrlEncode(id) + "&mb_pass=" + UrlEncode(password) +
           "&return_type=json&os_type=P&device_uuid=" + UrlEncode(deviceUuid);
}

EndpointTarget PlatformAccountTarget() {
    // Port 0: the scheme's own (80, or 443 over HTTPS).
    return {GetSettingInt("launcher", "web_login_https", 0) == 1, 0};
}

int SetPlatformServerEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    // This fills exactly what SetPlatformServerUpdateEndpoint fills: the same role, verb, path and
    // JSON line.
    return Fill(req, kPlatformServer, "POST", "/zentoba", std::move(pathSuffix), std::move(body),
                kJsonHeaderLine);
}

int SetPlatformServerUpdateEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return Fill(req, kPlatformServer, "POST", "/zentoba", std::move(pathSuffix), std::move(body),
                kJsonHeaderLine);
}

int SetStoreMappingEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    // This uses the same host role as the JSON services but the "/mapping" path.
    return Fill(req, kPlatformServer, "POST", "/mapping", std::move(pathSuffix), std::move(body),
                kJsonHeaderLine);
}

int SetPosBackendEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    // This is the one builder that uses the report_server role from the settings.
    return Fill(req, "report_server", "POST", "/rms_api.do", std::move(pathSuffix), std::move(body),
                kJsonHeaderLine);
}
