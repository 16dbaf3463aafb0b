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
