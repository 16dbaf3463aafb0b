/*
 * Fills an HttpRequest for the platform's web login (POST) and its check (GET) through one shared
 * helper that sets the host, verb, path, suffix and body.
 */
#include "launcher/launcher_endpoints.h"

#include <utility>

namespace launcher {

namespace {

int FillLogin(HttpRequest& req, const char* verb, const char* path, std::string pathSuffix,
              std::string body) {
    req.host = GetEndpointHost("platform_web");
    req.verb = verb;
    req.path = path;
    req.pathSuffix = std::move(pathSuffix);
    req.body = std::move(body);
    // The header line is appended, not assigned, so header lines already in req stay, and a second
    // fill would add the line again.
    req.headers += kFormHeaderLine;
    return 0;
}

}  // namespace

int SetPlatformLoginEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return FillLogin(req, "POST", "/app/czt006_login.php", std::move(pathSuffix), std::move(body));
}

int SetPlatformLoginCheckEndpoint(HttpRequest& req, std::string pathSuffix, std::string body) {
    return FillLogin(req, "GET", "/app/czt006_login_check.php", std::move(pathSuffix),
                     std::move(body));
}

}  // namespace launcher
