// The request runner of the fuzz targets: in place of core/http.cpp, every exchange is
// answered from the current input (fuzz_support.h). The object is linked into each target
// ahead of the libraries, so the runner of zentoba_core is never drawn in. What callers use
// beside the runner lives in files of its own (core/http_request.cpp, the failure names and
// texts in core/http_failure.cpp); should a library come to need another symbol of
// core/http.cpp, the link fails with a duplicate symbol, and that symbol belongs in such a
// file, not in a copy here.
#include <stop_token>

#include "core/http.h"
#include "fuzz_internal.h"

namespace {
thread_local std::stop_token t_abort;
}  // namespace

int HttpRequest::SendHttpRequest(bool useHttps, int port, std::string& response, std::string& code,
                                 std::string& message) const {
    return SendHttpRequest(useHttps, port, response, code, message, nullptr);
}

int HttpRequest::SendHttpRequest(bool, int, std::string& response, std::string& code,
                                 std::string& message, std::string* transportText) const {
    response.clear();
    if (fuzz_internal::NextReply(response)) {
        code = "00";
        message = "SUCCESS";
        return 0;
    }
    code = "12029";
    message = "ERROR_WINHTTP_CANNOT_CONNECT";
    if (transportText) *transportText = "Failed to connect: Connection refused";
    return 12029;
}

bool HttpAbortRequested() {
    return t_abort.stop_requested();
}

HttpAbortScope::HttpAbortScope(std::stop_token stop) : m_previous(t_abort) {
    t_abort = std::move(stop);
}

HttpAbortScope::~HttpAbortScope() {
    t_abort = m_previous;
}
