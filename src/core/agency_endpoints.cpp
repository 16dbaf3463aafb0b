/*
 * Fills an HttpRequest with the host, verb, path, suffix, body and header lines of each delivery
 * agency's calls. Every public setter funnels into Fill, either directly or through OneHost or a
 * per-family helper that picks the host from a brand or server number and may add a signature or
 * key header after the fixed lines. Hosts come from GetEndpointHost by role name and keys from the
 * "keys" settings section. The Target functions give the matching flag and port for the same
 * numbers. Every setter shown returns 0.
 */
#include "core/agency_endpoints.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "core/cipher.h"
#include "core/settings.h"

namespace {

// This header line ends in CRLF, so it is appended to req.headers as it stands, like every line
// Fill joins.
constexpr char kNoCacheHeaderLine[] = "Cache-Control: no-cache\r\n";

int Fill(HttpRequest& req, std::string host, const char* verb, std::string path,
         std::string pathSuffix, std::string body,
         std::initializer_list<std::string_view> headerLines) {
    req.host = std::move(host);
    req.verb = verb;
    req.path = std::move(path);
    req.pathSuffix = std::move(pathSuffix);
    req.body = std::move(body);
    for (std::string_view line : headerLines) req.headers += line;
    return 0;
}

// A header that carries a key from [keys], after the header lines the request has already:
// "<name>: <scheme><key>". A key with a control character refuses the request.
int AddKeyLine(HttpRequest& req, const char* name, const char* scheme, const char* keyName) {
    // The scheme carries its own trailing space, as "Bearer " and "KakaoAK " do; an empty scheme
    // sends the key alone.
    req.AddHeaderLine(name, scheme + GetSetting("keys", keyName));
    return 0;
}

// ---- Vroong ----

int Vroong(HttpRequest& req, int testFlag, const char* path, std::string pathSuffix,
           std::string body) {
    // The host, key id and secret of one environment always travel together.
    const bool test = testFlag != 0;
    // Any nonzero testFlag selects the test host, key id and secret; the JSON line goes on first,
    // so the Hmac line follows it.
    Fill(req, GetEndpointHost(test ? "vroong_test" : "vroong"), "POST", path, std::move(pathSuffix),
         std::move(body), {kJsonHeaderLine});
    const std::string keyId = GetSetting("keys", test ? "vroong_test_key_id" : "vroong_key_id");
    const std::string secret = GetSetting("keys", test ? "vroong_test_secret" : "vroong_secret");
    // The signature covers the fixed path only, never the suffix.
    const std::string signature = HmacSha256Hex(secret, req.verb + req.path + req.body);
    // Sent as "Hmac: <key id>:<signature>".
    req.AddHeaderLine("Hmac", keyId + ":" + signature);
    return 0;
}

// ---- Daligo ----

int Daligo(HttpRequest& req, int brand, std::string_view operation, std::string pathSuffix,
           std::string body) {
    // Indexed by brand 0 to 8: brands 0 to 3 share daligo_1, 4 takes daligo_2, 5 daligo_3, 6
    // daligo_4, and 7 and 8 share daligo_5.
    static constexpr const char* kHostRoles[] = {"daligo_1", "daligo_1", "daligo_1",
                                                 "daligo_1", "daligo_2", "daligo_3",
                                                 "daligo_4", "daligo_5", "daligo_5"};
    // A negative brand is treated as brand 0; a brand above 8 gets an empty host and no table
    // lookup.
    if (brand < 0) brand = 0;
    std::string host = brand <= 8 ? GetEndpointHost(kHostRoles[brand]) : std::string();
    std::string op(operation);
    std::string path;
    // Brands 6 to 8 drop the "/v1" prefix: "costinfo" becomes "/costinfo/" for brand 7,
    // "/v1/costinfo/" for brand 2, and "/v1/costinfo" with no trailing slash for brands 4, 5 and
    // any above 8.
    if (brand >= 6 && brand <= 8)
        path = "/" + op + "/";
    else
        path = "/v1/" + op + (brand < 4 ? "/" : "");
    return Fill(req, std::move(host), "POST", std::move(path), std::move(pathSuffix),
                std::move(body), {kJsonHeaderLine});
}

// ---- CombineNet ----

int RequestId(HttpRequest& req, int brand, std::string_view operation, std::string pathSuffix,
              std::string body) {
    std::string host = brand >= 1 && brand <= 7
                           ? GetEndpointHost("combinenet_" + std::to_string(brand))
                           : std::string("127.0.0.1");
    // Brand 3's server was set up under this spelling.
    std::string path =
        std::string(brand == 3 ? "/g/vorlapos/" : "/g/vorlanpos/") + std::string(operation);
    // Brand 2 with "order/add" gives "/g/vorlanpos/order/add"; brand 3 gives
    // "/g/vorlapos/order/add".
    return Fill(req, std::move(host), "POST", std::move(path), std::move(pathSuffix),
                std::move(body), {kJsonHeaderLine});
}

// The single-host families: GetEndpointHost resolves the role, and headerLines may be empty, as
// for GET calls that send no JSON line.
int OneHost(HttpRequest& req, const char* role, const char* verb, const char* path,
            std::string pathSuffix, std::string body,
            std::initializer_list<std::string_view> headerLines) {
    return Fill(req, GetEndpointHost(role), verb, path, std::move(pathSuffix), std::move(body),
                headerLines);
}

int Modoocall(HttpRequest& req, const char* verb, const char* path, const std::string& authKey,
              std::string pathSuffix, std::string body, bool form) {
    // No fixed header lines are added here, so auth-key comes first and the form line, for the
    // order call only, comes after it.
    OneHost(req, "modoocall", verb, path, std::move(pathSuffix), std::move(body), {});
    // The store's key comes from the agency link the owner typed in.
    req.AddHeaderLine("auth-key", authKey);
    // Only SetModoocallOrderEndpoint passes form as true; price, cancel and query send no
    // content-type line from here.
    if (form) req.headers += kFormHeaderLine;
    return 0;
}

int StatusStore(HttpRequest& req, const char* path, std::string pathSuffix, std::string body) {
    // Every status-store call is a POST with the JSON line to the "delivery_status" host; only the
    // path differs.
    return OneHost(req, "delivery_status", "POST", path, std::move(pathSuffix), std::move(body),
                   {kJsonHeaderLine});
}

}  // namespace

// ---- Targets ----

EndpointTarget DaligoTarget(int brand) {
    // Ports follow Daligo's host split: brand 6 (daligo_4) gets 9899, brands 7 and 8 (daligo_5)
    // get 9800, and every other brand, negatives and those above 8 included, gets 80. The flag is
    // false for all of them.
    if (brand == 6) return {false, 9899};
    if (brand == 7 || brand == 8) return {false, 9800};
    return {false, 80};
}

bool IsBeyondBrand(int brand) {
    // The same five brands to which BeyondTarget and SetOuterInterfaceEndpoint give their own port
    // and path.
    return brand == 0 || brand == 1 || brand == 4 || brand == 5 || brand == 9;
}

EndpointTarget BeyondTarget(int brand) {
    switch (brand) {
        case 0:
            return {true, 17070};
        case 1:
            return {true, 17080};
        case 4:
            return {true, 17050};
        case 5:
            return {true, 17030};
        case 9:
            return {true, 17020};
        // A brand outside the five keeps the true flag but gets port 0.
        default:
            return {true, 0};
    }
}

EndpointTarget VorlanDlvyTarget(int server) {
    // Servers 6 and 8 get the true flag with 443 and server 7 gets false with 18888; every other
    // number, including those without a relay role, gets false with 80.
    if (server == 6 || server == 8) return {true, 443};
    if (server == 7) return {false, 18888};
    return {false, 80};
}

// ---- Address services ----

int SetKakaoAddressSearchEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    // No fixed header line here: the Authorization line added next follows only whatever
    // req.headers held before.
    OneHost(req, "kakao_local", "GET", "/v2/local/search/address.json", std::move(pathSuffix),
            std::move(body), {});
    // The value reads "KakaoAK <kakao_rest_key>".
    return AddKeyLine(req, "Authorization", "KakaoAK ", "kakao_rest_key");
}

int SetGeocodePageEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    // The only setter here that sends the no-cache line, and it sends no key.
    return OneHost(req, "geocode_page", "GET", "/vorlanPOS/vorlan/map/t2_dgeocode_winhttp.html",
                   std::move(pathSuffix), std::move(body), {kNoCacheHeaderLine});
}

// ---- Vroong ----

int SetVroongSubmitFeeEndpoint(HttpRequest& req, int testFlag, std::string pathSuffix,
                               std::string body) {
    // The seven Vroong setters differ only in the fixed path, which the Hmac signature covers, so
    // each call is signed for its own operation.
    return Vroong(req, testFlag, "/api/delivery/submit_fee", std::move(pathSuffix),
                  std::move(body));
}

int SetVroongSubmitEndpoint(HttpRequest& req, int testFlag, std::string pathSuffix,
                            std::string body) {
    return Vroong(req, testFlag, "/api/delivery/submit", std::move(pathSuffix), std::move(body));
}

int SetVroongRecipientPhoneEndpoint(HttpRequest& req, int testFlag, std::string pathSuffix,
                                    std::string body) {
    return Vroong(req, testFlag, "/api/delivery/recipient_phone", std::move(pathSuffix),
                  std::move(body));
}

int SetVroongDestAddressEndpoint(HttpRequest& req, int testFlag, std::string pathSuffix,
                                 std::string body) {
    return Vroong(req, testFlag, "/api/delivery/submit_dest_address", std::move(pathSuffix),
                  std::move(body));
}

int SetVroongCargoPaymentEndpoint(HttpRequest& req, int testFlag, std::string pathSuffix,
                                  std::string body) {
    return Vroong(req, testFlag, "/api/delivery/cargo_payment", std::move(pathSuffix),
                  std::move(body));
}

int SetVroongCancelEndpoint(HttpRequest& req, int testFlag, std::string pathSuffix,
                            std::string body) {
    return Vroong(req, testFlag, "/api/delivery/cancel", std::move(pathSuffix), std::move(body));
}

int SetVroongInfoEndpoint(HttpRequest& req, int testFlag, std::string pathSuffix,
                          std::string body) {
    return Vroong(req, testFlag, "/api/delivery/info", std::move(pathSuffix), std::move(body));
}

// ---- Daligo ----

int SetDaligoCostInfoEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                              std::string body) {
    // The seven Daligo setters pass only the operation name; Daligo adds the prefix and slashes
    // per brand, so "ordernew" for brand 0 becomes "/v1/ordernew/".
    return Daligo(req, brand, "costinfo", std::move(pathSuffix), std::move(body));
}

int SetDaligoOrderNewEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                              std::string body) {
    return Daligo(req, brand, "ordernew", std::move(pathSuffix), std::move(body));
}

int SetDaligoOrderEditEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                               std::string body) {
    return Daligo(req, brand, "orderedit", std::move(pathSuffix), std::move(body));
}

int SetDaligoOrderCancelEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                                 std::string body) {
    return Daligo(req, brand, "ordercancel", std::move(pathSuffix), std::move(body));
}

int SetDaligoOrderStateEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                                std::string body) {
    return Daligo(req, brand, "orderstate", std::move(pathSuffix), std::move(body));
}

int SetDaligoStoreFindEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                               std::string body) {
    return Daligo(req, brand, "storefind", std::move(pathSuffix), std::move(body));
}

int SetDaligoStoreRegEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                              std::string body) {
    return Daligo(req, brand, "storereg", std::move(pathSuffix), std::move(body));
}

// ---- CombineNet ----

int SetRequestIdOrderInfoEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                                  std::string body) {
    // The six CombineNet setters pass an operation with its own inner slash; RequestId puts it
    // after the brand's prefix.
    return RequestId(req, brand, "order/info", std::move(pathSuffix), std::move(body));
}

int SetRequestIdOrderAddEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                                 std::string body) {
    return RequestId(req, brand, "order/add", std::move(pathSuffix), std::move(body));
}

int SetRequestIdOrderEditEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                                  std::string body) {
    return RequestId(req, brand, "order/edit", std::move(pathSuffix), std::move(body));
}

int SetRequestIdOrderCancelEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                                    std::string body) {
    return RequestId(req, brand, "order/cancel", std::move(pathSuffix), std::move(body));
}

int SetRequestIdShopFindEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                                 std::string body) {
    return RequestId(req, brand, "shop/find", std::move(pathSuffix), std::move(body));
}

int SetRequestIdShopLinkEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                                 std::string body) {
    return RequestId(req, brand, "shop/link", std::move(pathSuffix), std::move(body));
}

// ---- Beyond ----

int SetOuterInterfaceEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                              std::string body) {
    // Brands outside 0, 1, 4, 5 and 9 keep the empty path and are still sent to the "beyond" host
    // with the bearer header.
    const char* path = "";
    switch (brand) {
        case 0:
            path = "/byservice/OuterInterfaceJSON.action";
            break;
        case 1:
            path = "/rushcall/OuterInterfaceJSON.action";
            break;
        case 4:
            path = "/dsp/OuterInterfaceJSON.action";
            break;
        case 5:
            path = "/fooding/OuterInterfaceJSON.action";
            break;
        case 9:
            path = "/lod/OuterInterfaceJSON.action";
            break;
        default:
            break;
    }
    // One "beyond" host serves all brands; the brand picks only the path here and the port in
    // BeyondTarget.
    OneHost(req, "beyond", "POST", path, std::move(pathSuffix), std::move(body), {kJsonHeaderLine});
    // Sent as "Authorization: Bearer <beyond_bearer_token>", after the JSON line.
    return AddKeyLine(req, "Authorization", "Bearer ", "beyond_bearer_token");
}

// ---- The maker's agency relay ----

int SetVorlanDlvyEndpoint(HttpRequest& req, int server, std::string pathSuffix, std::string body) {
    // A server outside 1 to 8 leaves role null, so Fill gets an empty host and the default "/dlvy"
    // path.
    const char* role = nullptr;
    const char* path = "/dlvy";
    switch (server) {
        case 1:
            role = "relay_1";
            break;
        case 2:
            role = "relay_2";
            break;
        case 3:
            role = "relay_3";
            break;
        // Servers 4 and 5 share one host and path; servers 1, 2, 3 and 7 keep "/dlvy" with no
        // trailing slash, while 8 uses "/dlvy/".
        case 4:
        case 5:
            role = "relay_4_5";
            path = "/admin/vorlan/VORLAN";
            break;
        case 6:
            role = "relay_6";
            path = "/vorlan";
            break;
        case 7:
            role = "relay_7";
            break;
        case 8:
            role = "relay_8";
            path = "/dlvy/";
            break;
        default:
            break;
    }
    // No key header is added: only the JSON line is sent.
    return Fill(req, role ? GetEndpointHost(role) : std::string(), "POST", path,
                std::move(pathSuffix), std::move(body), {kJsonHeaderLine});
}

// ---- Roadvoy ----

int SetRoadvoyShopGetEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    // The four shop calls share one path and differ by verb; GET and DELETE send no JSON line,
    // while POST and PUT send one.
    return OneHost(req, "roadvoy", "GET", "/v1/vorlan/shop/", std::move(pathSuffix),
                   std::move(body), {});
}

int SetRoadvoyShopPostEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return OneHost(req, "roadvoy", "POST", "/v1/vorlan/shop/", std::move(pathSuffix),
                   std::move(body), {kJsonHeaderLine});
}

int SetRoadvoyShopPutEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return OneHost(req, "roadvoy", "PUT", "/v1/vorlan/shop/", std::move(pathSuffix),
                   std::move(body), {kJsonHeaderLine});
}

int SetRoadvoyShopDeleteEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return OneHost(req, "roadvoy", "DELETE", "/v1/vorlan/shop/", std::move(pathSuffix),
                   std::move(body), {});
}

int SetRoadvoyFranchiseEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    // Unlike the shop GET, the franchise GET does carry the JSON line.
    return OneHost(req, "roadvoy", "GET", "/v1/vorlan/franchise/", std::move(pathSuffix),
                   std::move(body), {kJsonHeaderLine});
}

int SetRoadvoyLinkEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return OneHost(req, "roadvoy", "POST", "/v1/vorlan/link/", std::move(pathSuffix),
                   std::move(body), {kJsonHeaderLine});
}

// ---- Other single-host families ----

int SetBarogoEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    // The fixed path is empty; only pathSuffix can add to it.
    return OneHost(req, "barogo", "POST", "", std::move(pathSuffix), std::move(body),
                   {kJsonHeaderLine});
}

int SetCPlusNSoftEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    // Sent with no header line from here, not even the JSON one.
    return OneHost(req, "cplusnsoft", "POST", "/dvryLink.php", std::move(pathSuffix),
                   std::move(body), {});
}

int SetModoocallPriceEndpoint(HttpRequest& req, std::string authKey, std::string pathSuffix,
                              std::string body) {
    // authKey is the store's own key, passed in on each call, unlike the keys read from settings
    // elsewhere here.
    return Modoocall(req, "GET", "/ext/price/", authKey, std::move(pathSuffix), std::move(body),
                     false);
}

int SetModoocallOrderEndpoint(HttpRequest& req, std::string authKey, std::string pathSuffix,
                              std::string body) {
    // The order call is the only Modoocall call with the form line, and its path has no trailing
    // slash.
    return Modoocall(req, "POST", "/ext/order", authKey, std::move(pathSuffix), std::move(body),
                     true);
}

int SetModoocallCancelOrderEndpoint(HttpRequest& req, std::string authKey, std::string pathSuffix,
                                    std::string body) {
    return Modoocall(req, "POST", "/ext/cancelOrder/", authKey, std::move(pathSuffix),
                     std::move(body), false);
}

int SetModoocallOrderQueryEndpoint(HttpRequest& req, std::string authKey, std::string pathSuffix,
                                   std::string body) {
    return Modoocall(req, "GET", "/ext/order/", authKey, std::move(pathSuffix), std::move(body),
                     false);
}

int SetSaenggakdaeroOrdersEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return OneHost(req, "saenggakdaero", "POST", "/BrundellApi/orders", std::move(pathSuffix),
                   std::move(body), {kJsonHeaderLine});
}

int SetMannaPlanetEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return OneHost(req, "mannaplanet", "POST", "/pos/v1/pos", std::move(pathSuffix),
                   std::move(body), {kJsonHeaderLine});
}

int SetShareCallEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    // A GET that still carries the JSON line, like the franchise GET.
    return OneHost(req, "sharecall", "GET", "/api/shareCall/quick", std::move(pathSuffix),
                   std::move(body), {kJsonHeaderLine});
}

int SetMoacallRelayEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    // Moacall's other call, SetMoacallStatusEndpoint, goes to the status host instead of this
    // relay role.
    return OneHost(req, "moacall_relay", "POST", "/zentoba", std::move(pathSuffix), std::move(body),
                   {kJsonHeaderLine});
}

int SetSaleStatusVendorEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    OneHost(req, "sale_status_vendor", "PUT", "/vendors/vorlanpos/sale-status",
            std::move(pathSuffix), std::move(body), {kJsonHeaderLine});
    // With the empty scheme, the header reads "token: <sale_status_vendor_token>".
    return AddKeyLine(req, "token", "", "sale_status_vendor_token");
}

// ---- The maker's delivery-status server ----

int SetStatusStoreOrderStatusEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return StatusStore(req, "/order_status", std::move(pathSuffix), std::move(body));
}

int SetStatusStoreEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    // Empty fixed path, with the same host and headers as the other status calls.
    return StatusStore(req, "", std::move(pathSuffix), std::move(body));
}

int SetStatusStoreUserStatusEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return StatusStore(req, "/dvry_status_usrid", std::move(pathSuffix), std::move(body));
}

int SetStatusStoreSetStatusEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return StatusStore(req, "/set_dvry_status", std::move(pathSuffix), std::move(body));
}

int SetStatusStoreGetStatusEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return StatusStore(req, "/get_dvry_status", std::move(pathSuffix), std::move(body));
}

// Same path, host and verb as SetStatusStoreSetStatusEndpoint, so both build identical requests.
int SetMannaStatusSetEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return StatusStore(req, "/set_dvry_status", std::move(pathSuffix), std::move(body));
}

// Builds the same request as SetStatusStoreGetStatusEndpoint.
int SetMannaStatusGetEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return StatusStore(req, "/get_dvry_status", std::move(pathSuffix), std::move(body));
}

int SetMoacallStatusEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    // Same status host and POST JSON form as the other status calls; only the path "/moacall_cb"
    // differs.
    return StatusStore(req, "/moacall_cb", std::move(pathSuffix), std::move(body));
}
