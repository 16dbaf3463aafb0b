// The request record's own helpers, apart from the runner (core/http.cpp), so that what fills
// a request never draws the runner in: the fuzz targets put a runner of their own in its place.
#include "core/http.h"
#include "core/text.h"

void HttpRequest::AddHeaderLine(const std::string& name, const std::string& value) {
    if (HasControlByte(name) || HasControlByte(value)) {
        if (refusedHeader.empty()) refusedHeader = name;
        return;
    }
    headers += name + ": " + value + "\r\n";
}

std::string HttpRequest::FailureText(bool useHttps, int port, int result,
                                     const std::string& message,
                                     const std::string& transportText) const {
    if (port == 0) port = useHttps ? 443 : 80;
    return verb + " " + (useHttps ? "https" : "http") + "://" + host + ":" + std::to_string(port) +
           path + " failed [" + std::to_string(result) + "] " + message + ": " + transportText;
}
