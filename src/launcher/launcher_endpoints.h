#pragma once
#include <string>

#include "core/endpoints.h"
#include "core/http.h"

// The endpoints that only Zentoba Launcher calls: the ordering platform's web login and its
// check, on the platform's host ([hosts] platform_web). Each fills a fresh HttpRequest with
// the caller's suffix and body (sent as given) and returns 0.
namespace launcher {

int SetPlatformLoginEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);
int SetPlatformLoginCheckEndpoint(HttpRequest& req, std::string pathSuffix, std::string body);

// Scheme and port of the launcher's three exchanges with the platform's web API (login,
// login check, store state), which carry the password and the access token: plain HTTP on
// port 80, as the platform speaks it, unless [launcher] web_login_https is 1 (HTTPS, 443).
EndpointTarget WebLoginTarget();

}  // namespace launcher
