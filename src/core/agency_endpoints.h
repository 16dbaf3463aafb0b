#pragma once
#include <string>

#include "core/endpoints.h"

// Endpoint functions of the delivery agencies, the address search services and the order-app
// vendor. Same contract as core/endpoints.h: each fills a fresh HttpRequest, appends its
// header lines in the order given, returns 0 and cannot fail; the caller runs the request with
// the EndpointTarget named beside the function. Hosts are [hosts] entries, keys and tokens
// [keys] entries of Zentoba_settings.ini.

// ---- Scheme and port of every interface -------------------------------------------------

inline constexpr EndpointTarget kKakaoAddressSearchTarget{true, 443};
inline constexpr EndpointTarget kGeocodePageTarget{false, 80};
inline constexpr EndpointTarget kVroongTarget{false, 80};        // test and production alike
inline constexpr EndpointTarget kRequestIdTarget{false, 33331};  // CombineNet, every brand
inline constexpr EndpointTarget kRoadvoyTarget{false, 80};
inline constexpr EndpointTarget kBarogoTarget{true, 443};
inline constexpr EndpointTarget kCPlusNSoftTarget{false, 80};
inline constexpr EndpointTarget kModoocallTarget{false, 80};
inline constexpr EndpointTarget kSaenggakdaeroTarget{false, 80};
inline constexpr EndpointTarget kMannaPlanetTarget{false, 8080};
inline constexpr EndpointTarget kShareCallTarget{false, 13131};
inline constexpr EndpointTarget kMoacallRelayTarget{false, 48088};
inline constexpr EndpointTarget kSaleStatusVendorTarget{true, 443};
// The maker's delivery-status server listens on one port per calling family.
inline constexpr EndpointTarget kStatusStoreCPlusNSoftTarget{false, 48086};
inline constexpr EndpointTarget kStatusStoreBarogoTarget{false, 48087};
inline constexpr EndpointTarget kStatusStoreCombineNetTarget{false, 48089};
inline constexpr EndpointTarget kMannaStatusTarget{false, 48090};
inline constexpr EndpointTarget kMoacallStatusTarget{false, 48088};

// Daligo brand 6: port 9899; 7 and 8: 9800; every other brand 80. Plain HTTP.
EndpointTarget DaligoTarget(int brand);
// Beyond brands 0, 1, 4, 5, 9 over HTTPS on their own ports; any other brand has no service
// (port 0) and must not be sent.
EndpointTarget BeyondTarget(int brand);
bool IsBeyondBrand(int brand);
// Relay servers 6 and 8: HTTPS 443; 7: HTTP 18888; every other index HTTP 80.
EndpointTarget VorlanDlvyTarget(int server);

// ---- Address services --------------------------------------------------------------------

// GET "/v2/local/search/address.json" at Kakao, "Authorization: KakaoAK <[keys] kakao_rest_key>".
int SetKakaoAddressSearchEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
// The maker's geocode page: GET, "Cache-Control: no-cache"; answers like the Kakao search.
int SetGeocodePageEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);

// ---- Vroong: every request signed ---------------------------------------------------------

// POST with the JSON line and "Hmac: <key id>:<HMAC-SHA256 over verb + path + body>". A
// non-zero testFlag takes the test host, test key id and test secret together, else the
// production ones. The suffix is not signed.
int SetVroongSubmitFeeEndpoint(HttpRequest& req, int testFlag, std::string pathSuffix,
                               std::string body);
int SetVroongSubmitEndpoint(HttpRequest& req, int testFlag, std::string pathSuffix,
                            std::string body);
int SetVroongRecipientPhoneEndpoint(HttpRequest& req, int testFlag, std::string pathSuffix,
                                    std::string body);
int SetVroongDestAddressEndpoint(HttpRequest& req, int testFlag, std::string pathSuffix,
                                 std::string body);
int SetVroongCargoPaymentEndpoint(HttpRequest& req, int testFlag, std::string pathSuffix,
                                  std::string body);
int SetVroongCancelEndpoint(HttpRequest& req, int testFlag, std::string pathSuffix,
                            std::string body);
int SetVroongInfoEndpoint(HttpRequest& req, int testFlag, std::string pathSuffix, std::string body);

// ---- Families addressed by an index --------------------------------------------------------

// Daligo, brand 0-8 (negative counts as 0; above 8 no host): POST, JSON line. Brands 0-3 send
// to "/v1/<op>/", 4 and 5 to "/v1/<op>", 6-8 to "/<op>/". Run with DaligoTarget(brand).
int SetDaligoCostInfoEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                              std::string body);
int SetDaligoOrderNewEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                              std::string body);
int SetDaligoOrderEditEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                               std::string body);
int SetDaligoOrderCancelEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                                 std::string body);
int SetDaligoOrderStateEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                                std::string body);
int SetDaligoStoreFindEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                               std::string body);
int SetDaligoStoreRegEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                              std::string body);

// CombineNet, brand 1-7 (any other brand: 127.0.0.1): POST "/g/vorlanpos/<op>" ("/g/vorlapos/"
// for brand 3), JSON line. Run with kRequestIdTarget.
int SetRequestIdOrderInfoEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                                  std::string body);
int SetRequestIdOrderAddEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                                 std::string body);
int SetRequestIdOrderEditEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                                  std::string body);
int SetRequestIdOrderCancelEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                                    std::string body);
int SetRequestIdShopFindEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                                 std::string body);
int SetRequestIdShopLinkEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                                 std::string body);

// Beyond, brand 0, 1, 4, 5, 9: POST "/<service>/OuterInterfaceJSON.action", JSON line then
// "Authorization: Bearer <[keys] beyond_bearer_token>". Other brands get no path. Run with
// BeyondTarget(brand).
int SetOuterInterfaceEndpoint(HttpRequest& req, int brand, std::string pathSuffix,
                              std::string body);

// The maker's agency relay, server 1-8: POST, JSON line. Run with VorlanDlvyTarget(server).
int SetVorlanDlvyEndpoint(HttpRequest& req, int server, std::string pathSuffix, std::string body);

// ---- Families with one host ----------------------------------------------------------------

// Roadvoy (kRoadvoyTarget). GET and DELETE carry no header line.
int SetRoadvoyShopGetEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetRoadvoyShopPostEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetRoadvoyShopPutEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetRoadvoyShopDeleteEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetRoadvoyFranchiseEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetRoadvoyLinkEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);

// Barogo (kBarogoTarget): POST to the host's root.
int SetBarogoEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
// CPlusNSoft family (kCPlusNSoftTarget): POST "/dvryLink.php", no header line.
int SetCPlusNSoftEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);

// Modoocall (kModoocallTarget): "auth-key: <key>" with the store's key; the order endpoint adds
// the form line after it.
int SetModoocallPriceEndpoint(HttpRequest& req, std::string authKey, std::string pathSuffix,
                              std::string body);
int SetModoocallOrderEndpoint(HttpRequest& req, std::string authKey, std::string pathSuffix,
                              std::string body);
int SetModoocallCancelOrderEndpoint(HttpRequest& req, std::string authKey, std::string pathSuffix,
                                    std::string body);
int SetModoocallOrderQueryEndpoint(HttpRequest& req, std::string authKey, std::string pathSuffix,
                                   std::string body);

int SetSaenggakdaeroOrdersEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetMannaPlanetEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
// Delion's share-call API: a GET that carries a JSON body.
int SetShareCallEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetMoacallRelayEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
// Order-app vendor (kSaleStatusVendorTarget): PUT, JSON line then "token: <[keys]
// sale_status_vendor_token>".
int SetSaleStatusVendorEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);

// ---- Maker's delivery-status server --------------------------------------------------------

// All POST with the JSON line; the port is the calling family's kStatusStore*/kManna*/
// kMoacall* target.
int SetStatusStoreOrderStatusEndpoint(HttpRequest& req, std::string pathSuffix,
                                      std::string body);  // Barogo, CPlusNSoft
int SetStatusStoreEndpoint(HttpRequest& req, std::string pathSuffix,
                           std::string body);  // Barogo, the server's root
int SetStatusStoreUserStatusEndpoint(HttpRequest& req, std::string pathSuffix,
                                     std::string body);  // CPlusNSoft
int SetStatusStoreSetStatusEndpoint(HttpRequest& req, std::string pathSuffix,
                                    std::string body);  // CombineNet
int SetStatusStoreGetStatusEndpoint(HttpRequest& req, std::string pathSuffix,
                                    std::string body);  // CombineNet
int SetMannaStatusSetEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetMannaStatusGetEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetMoacallStatusEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
