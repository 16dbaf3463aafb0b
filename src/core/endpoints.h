#pragma once
#include <string>

#include "core/http.h"

// One function per remote interface fills a fresh HttpRequest: the interface's host, verb,
// path and header lines, and the caller's path suffix and body (sent as given: callers encode
// their values). Each returns 0 and cannot fail.
//
// Host names, keys and tokens come from Zentoba_settings.ini ([hosts], [keys]) on every call.
// Scheme and port belong to the interface and live only in the EndpointTarget table below, so
// a caller runs the request as
//     req.SendHttpRequest(kPlatformWebTarget.https, kPlatformWebTarget.port, ...);
// and tests move a host elsewhere with [network] connect_to.

struct EndpointTarget {
    bool https;
    int port;
};

// The host of a server role: the value of [hosts] <role>, "" when the settings lack it (the
// exchange then fails at its connect step).
std::string GetEndpointHost(const std::string& role);

// Header lines shared by many interfaces.
inline constexpr char kJsonHeaderLine[] = "Content-Type: application/json\r\n";
inline constexpr char kFormHeaderLine[] = "Content-Type: application/x-www-form-urlencoded\r\n";

// Ordering platform, maker's platform server and report server.
inline constexpr EndpointTarget kPlatformWebTarget{false, 80};
inline constexpr EndpointTarget kPlatformServerTarget{false, 48031};
inline constexpr EndpointTarget kStoreMappingTarget{false, 48041};
inline constexpr EndpointTarget kPosBackendTarget{false, 80};

// The platform's web API, host [hosts] platform_web: GETs that take their parameters in the
// query (the suffix) yet carry the form content-type line; only the logout has a body.
int SetPlatformOrderListEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetPlatformOrderCheckEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetPlatformOrderOkEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetPlatformDeliveryCompleteEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetPlatformOrderCancelEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetPlatformMemberInfoEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetPlatformShopListEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetPlatformSaleStatusEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetPlatformSaleStatusChangeEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetPlatformLogoutEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);

// The form of the platform's web login and of its logout: "mb_id=..&mb_pass=..&return_type=json
// &os_type=P&device_uuid=..", each value URL-encoded; the device id is the MAC text without
// hyphens.
std::string PlatformAccountForm(const std::string& id, const std::string& password,
                                const std::string& deviceUuid);
// Scheme and port of the exchanges with the platform's web API that carry the password or the
// fresh access token (the launcher's login, login check and store state, the logout): plain
// HTTP on port 80, as the platform speaks it, unless [launcher] web_login_https is 1 (HTTPS,
// 443).
EndpointTarget PlatformAccountTarget();

// The maker's platform server's JSON services (sign-in, update check and download, report of
// completed orders): kPlatformServerTarget, plain HTTP on 48031 as the server speaks it, or
// HTTPS on 443 once [network] platform_server_https is 1 (when the maker's server offers it;
// [network] connect_to can lead 443 to another port).
EndpointTarget PlatformServerTarget();

// Maker's platform server, host [hosts] platform_server: POST "/zentoba" (JSON services,
// PlatformServerTarget()) and POST "/mapping" (store mapping, kStoreMappingTarget).
int SetPlatformServerEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetPlatformServerUpdateEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetStoreMappingEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);

// Maker's report server, host [hosts] report_server: POST "/rms_api.do".
int SetPosBackendEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
