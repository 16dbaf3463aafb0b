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

}  // namespace launcher
