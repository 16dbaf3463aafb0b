/*
 * Runs one HttpRequest over libcurl, reached through CurlLibrary, and turns the outcome into the
 * result, code text and message its callers read. SendHttpRequest refuses any header line with a
 * control byte, then builds the URL, header list and connect-to list, sets options from the
 * settings, and performs the exchange. While it runs, OnWrite, OnDebug and OnProgress fill one
 * Exchange on the stack. MapFailure maps a failed perform to a network code, using those flags
 * before libcurl's own code; a completed exchange goes through a fixed status table. OnProgress
 * polls the per-thread stop token that HttpAbortScope installs.
 */
#include "core/http.h"

#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/clock.h"
#include "core/curl_library.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"

namespace {

// Per thread, so a scope governs only exchanges run on its own thread. A default-constructed token
// never reports a stop.
thread_local std::stop_token t_abort;

// Used both as the connect time-out and as the longest idle wait, when [network] timeout_ms is not
// set.
constexpr int kDefaultTimeoutMs = 10000;
// What a peer may make one exchange cost: the bytes of its reply and the time of the whole
// exchange. Nothing the system exchanges comes near either; a peer that goes past them is
// broken or hostile (a 600 MB reply, a byte dripped now and then to keep the waits alive).
constexpr int kDefaultMaxReplyBytes = 16 * 1024 * 1024;
constexpr int kDefaultMaxExchangeMs = 60000;

// What one exchange learns while libcurl runs it.
struct Exchange {
    // Bytes of the request body. RequestSent compares it with bodyOut.
    std::size_t bodySize = 0;
    // Body bytes libcurl reported as sent (CURLINFO_DATA_OUT).
    std::size_t bodyOut = 0;
    bool headerOut = false;
    // These four flags record which of our own bounds ended the exchange. MapFailure reads them
    // before libcurl's code, because each one ends through a callback whose libcurl code would
    // otherwise map to a plain transport failure.
    bool timedOut = false;
    bool aborted = false;
    bool replyTooLarge = false;
    bool overCeiling = false;
    // Tick at which the exchange began, measured against maxExchangeMs.
    std::uint64_t started = 0;
    // Tick of the last bytes moved in either direction. OnDebug sets it from traffic, and
    // OnProgress sets it when its counters change.
    std::uint64_t lastActivity = 0;
    int timeoutMs = kDefaultTimeoutMs;
    std::size_t maxReplyBytes = kDefaultMaxReplyBytes;
    std::uint64_t maxExchangeMs = kDefaultMaxExchangeMs;
    // The counters OnProgress last saw; any change counts as activity.
    curl_off_t lastDown = 0, lastUp = 0;
    std::string reply;

    // For example, a 120-byte body is sent once the headers went out and DATA_OUT reported 100 and
    // then 20 bytes. An empty body counts as sent once the headers are out.
    bool RequestSent() const { return headerOut && bodyOut >= bodySize; }
};

std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    // A chunk that would pass the bound is dropped whole. With the 16,777,216-byte default, a
    // reply holding 16,777,000 bytes that receives 500 more gives 16,777,500, which is over the
    // bound.
    if (ex->reply.size() + bytes > ex->maxReplyBytes) {
        ex->replyTooLarge = true;
        return 0;  // libcurl ends the exchange
    }
    ex->reply.append(data, bytes);
    return bytes;
}

// Called only because CURLOPT_VERBOSE is on. It records that the headers and body went out, for
// RequestSent. Header and data traffic in either direction also counts as activity; other kinds,
// such as TLS data, do not.
int OnDebug(CURL*, curl_infotype type, char*, std::size_t size, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    switch (type) {
        case CURLINFO_HEADER_OUT:
            ex->headerOut = true;
            break;
        case CURLINFO_DATA_OUT:
            ex->bodyOut += size;
            break;
        default:
            break;
    }
    if (type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN || type == CURLINFO_HEADER_OUT ||
        type == CURLINFO_DATA_OUT)
        ex->lastActivity = GetClock().TickMs();
    return 0;
}

// The send and receive time-outs apply to each wait: an exchange ends when
// nothing has moved for the time-out. The ceiling bounds the whole exchange besides, and a
// reply that announces more than may be kept ends before its first byte.
int OnProgress(void* user, curl_off_t downTotal, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* ex = static_cast<Exchange*>(user);
    // The stop is checked first, so a requested stop gives 12017 even when another bound has also
    // been passed.
    if (t_abort.stop_requested()) {
        ex->aborted = true;
        return 1;
    }
    // downTotal is the size the reply announced, and 0 while none is known. A reply announcing 20
    // MB against the 16 MB default ends before OnWrite keeps any of it.
    if (downTotal > 0 && static_cast<std::uint64_t>(downTotal) > ex->maxReplyBytes) {
        ex->replyTooLarge = true;
        return 1;
    }
    std::uint64_t now = GetClock().TickMs();
    if (now - ex->started > ex->maxExchangeMs) {
        ex->overCeiling = true;
        return 1;
    }
    if (down != ex->lastDown || up != ex->lastUp) {
        ex->lastDown = down;
        ex->lastUp = up;
        ex->lastActivity = now;
    }
    // With the 10000 ms default and last activity at tick 5000, a call at tick 15001 gives 10001,
    // which is over the limit and ends the exchange.
    if (now - ex->lastActivity > static_cast<std::uint64_t>(ex->timeoutMs)) {
        ex->timedOut = true;
        return 1;
    }
    return 0;
}

// Compares only strlen(prefix) bytes. A shorter s differs at its terminator, so it never matches.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
    return strncasecmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Lets the Slist frees go through the loaded library rather than a linked symbol.
struct SlistDeleter {
    const CurlLibrary* curl;
    void operator()(curl_slist* l) const { curl->slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void Append(Slist& list, const std::string& line) {
    curl_slist* grown = list.get_deleter().curl->slist_append(list.get(), line.c_str());
    // When the append fails, the list stays as it was and the line is left out.
    if (grown) {
        (void)list.release();
        list.reset(grown);
    }
}

struct CurlDeleter {
    const CurlLibrary* curl;
    void operator()(CURL* h) const { curl->easy_cleanup(h); }
};

// Our own flags come before libcurl's code, in this order: stop 12017, reply too large 12184, then
// the ceiling or idle time-out 12002. For example, a stop that libcurl reports as a callback abort
// still reads as 12017.
int MapFailure(const CurlLibrary& curl, CURLcode rc, CURL* handle, const Exchange& ex) {
    if (ex.aborted) return 12017;
    if (ex.replyTooLarge) return kHttpReplyTooLarge;
    if (ex.overCeiling || ex.timedOut || rc == CURLE_OPERATION_TIMEDOUT) return 12002;
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return 12007;
        case CURLE_COULDNT_CONNECT:
            return 12029;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR: {
            // A handshake that failed on the certificate's check is a refused certificate;
            // any other handshake failure is a transport failure.
            long verify = 0;
            // OpenSSL's verify result. Expired or not-yet-valid gives 12037. Any other failing
            // result, or CURLE_PEER_FAILED_VERIFICATION, gives 12038. A handshake error with
            // X509_V_OK gives 12030.
            curl.easy_getinfo(handle, CURLINFO_SSL_VERIFYRESULT, &verify);
            if (verify == X509_V_ERR_CERT_HAS_EXPIRED || verify == X509_V_ERR_CERT_NOT_YET_VALID)
                return 12037;
            if (rc == CURLE_PEER_FAILED_VERIFICATION || verify != X509_V_OK) return 12038;
            return 12030;
        }
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_CACERT_BADFILE:
            return 12038;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR: {
            long err = 0;
            // The system errno of the failed send or receive. Only ECONNRESET reads as a reset
            // (12031).
            curl.easy_getinfo(handle, CURLINFO_OS_ERRNO, &err);
            return err == ECONNRESET ? 12031 : 12030;
        }
        default:
            return 12030;
    }
}

std::string Format(const char* format, int value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

bool HttpAbortRequested() {
    return t_abort.stop_requested();
}

// The previous token is kept and put back by the destructor, so scopes nest: an inner scope's stop
// applies until it ends, and then the outer one applies again.
HttpAbortScope::HttpAbortScope(std::stop_token stop) : m_previous(t_abort) {
    t_abort = std::move(stop);
}

HttpAbortScope::~HttpAbortScope() {
    t_abort = m_previous;
}

int HttpRequest::SendHttpRequest(bool useHttps, int port, std::string& response, std::string& code,
                                 std::string& message) const {
    return SendHttpRequest(useHttps, port, response, code, message, nullptr);
}

int HttpRequest::SendHttpRequest(bool useHttps, int port, std::string& response, std::string& code,
                                 std::string& message, std::string* transportText) const {
    // A header that carries a control character would be a header, or a request, of the
    // value's making: the exchange is refused before anything is sent. The value is a key or
    // a token, so the line names the header only.
    std::string refused = refusedHeader;
    // A refusal already stored by AddHeaderLine skips the scan. Otherwise lines are split at CRLF,
    // including a last line without one, and the scan stops at the first line holding a control
    // byte.
    for (std::size_t start = 0; refused.empty() && start < headers.size();) {
        std::size_t end = headers.find("\r\n", start);
        const std::string line =
            headers.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? headers.size() : end + 2;
        if (HasControlByte(line)) {
            const std::size_t colon = line.find(':');
            refused =
                colon == std::string::npos ? "(a line without a name)" : line.substr(0, colon);
        }
    }
    if (!refused.empty()) {
        constexpr int kInvalidHeader = 12153;
        LogPrint('e',
                 "[SendHttpRequest] %s%s not sent: the value of header \"%s\" holds a control "
                 "character",
                 host.c_str(), path.c_str(), BlankControlBytes(refused).c_str());
        if (transportText) *transportText = "header \"" + BlankControlBytes(refused) + "\" refused";
        code = Format("%d", kInvalidHeader);
        message = GetWinHttpErrorName(kInvalidHeader);
        return kInvalidHeader;
    }
    std::string missing;
    // On failure, missing receives what could not be loaded.
    const CurlLibrary* curl = OpenCurlLibrary(&missing);
    if (!curl) {
        // Opening it failed and was logged once; each exchange says so to its caller.
        if (transportText) *transportText = "network library not loaded: " + missing;
        code = Format("%d", 12001);
        message = Format("InternetOpen Fail(%d)", 12001);
        return 12001;
    }
    // The handle is owned here, so it is cleaned up on every return below.
    std::unique_ptr<CURL, CurlDeleter> handle(curl->easy_init(), CurlDeleter{curl});
    if (!handle) {
        message = Format("InternetOpen Fail(%d)", 12001);
        return 12001;
    }
    CURL* h = handle.get();

    if (port == 0) port = useHttps ? 443 : 80;
    std::string url = std::string(useHttps ? "https://" : "http://") + host + ":" +
                      std::to_string(port) + path + pathSuffix;

    Exchange ex;
    ex.bodySize = body.size();
    // The time-out is read as given; only the two bounds below are clamped.
    ex.timeoutMs = GetSettingInt("network", "timeout_ms", kDefaultTimeoutMs);
    // A negative setting is taken as 0.
    ex.maxReplyBytes = static_cast<std::size_t>(
        std::max(0, GetSettingInt("network", "max_reply_bytes", kDefaultMaxReplyBytes)));
    ex.maxExchangeMs = static_cast<std::uint64_t>(
        std::max(0, GetSettingInt("network", "max_exchange_ms", kDefaultMaxExchangeMs)));
    // Both start now, so the idle wait and the ceiling are measured from the same tick.
    ex.started = ex.lastActivity = GetClock().TickMs();

    // Exactly the record's header lines and our Content-length; libcurl's own Accept,
    // Expect and form Content-Type are switched off.
    Slist headerList(nullptr, SlistDeleter{curl});
    bool hasContentType = false;
    for (std::size_t start = 0; start < headers.size();) {
        std::size_t end = headers.find("\r\n", start);
        std::string line =
            headers.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? headers.size() : end + 2;
        // Only a doubled CRLF yields an empty line here. A trailing CRLF ends the loop, because
        // start reaches the end.
        if (line.empty()) continue;
        if (StartsWithNoCase(line, "content-type:")) hasContentType = true;
        Append(headerList, line);
    }
    Append(headerList, "Content-length: " + std::to_string(body.size()));
    Append(headerList, "Accept:");
    Append(headerList, "Expect:");
    // Blanked only when the record gave none, so a record's own Content-Type is sent unchanged.
    if (!hasContentType) Append(headerList, "Content-Type:");

    Slist connectTo(nullptr, SlistDeleter{curl});
    // A comma-separated list. Spaces around each entry are trimmed and empty entries dropped, so "
    // a , ,b" gives "a" and "b", each passed to CURLOPT_CONNECT_TO.
    std::string redirects = GetSetting("network", "connect_to");
    for (std::size_t start = 0; start < redirects.size();) {
        std::size_t end = redirects.find(',', start);
        std::string entry =
            redirects.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? redirects.size() : end + 1;
        while (!entry.empty() && entry.front() == ' ') entry.erase(0, 1);
        while (!entry.empty() && entry.back() == ' ') entry.pop_back();
        if (!entry.empty()) Append(connectTo, entry);
    }

    curl->easy_setopt(h, CURLOPT_URL, url.c_str());
    // With POSTFIELDS set below, the body goes out under whatever verb the record names.
    curl->easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
    curl->easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // An empty proxy turns proxies off, including any set in the environment.
    curl->easy_setopt(h, CURLOPT_PROXY, "");
    // Keeps libcurl from using signals for its time-outs, which matters when exchanges run on
    // several threads.
    curl->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A redirect is not followed; its status comes back as the result.
    curl->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // libcurl reads the body in place, so body must stay unchanged until easy_perform returns; it
    // is a member of this const record.
    curl->easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl->easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl->easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    if (connectTo) curl->easy_setopt(h, CURLOPT_CONNECT_TO, connectTo.get());
    curl->easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ex.timeoutMs));
    curl->easy_setopt(h, CURLOPT_WRITEFUNCTION, OnWrite);
    curl->easy_setopt(h, CURLOPT_WRITEDATA, &ex);
    curl->easy_setopt(h, CURLOPT_DEBUGFUNCTION, OnDebug);
    curl->easy_setopt(h, CURLOPT_DEBUGDATA, &ex);
    // Needed for OnDebug to be called at all.
    curl->easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl->easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl->easy_setopt(h, CURLOPT_XFERINFODATA, &ex);
    // Needed for OnProgress to be called at all.
    curl->easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    // Zeroed, so an empty buffer shows that libcurl left no text of its own.
    char transportError[CURL_ERROR_SIZE] = {};
    curl->easy_setopt(h, CURLOPT_ERRORBUFFER, transportError);

    std::string caFile = GetSetting("network", "ca_file");
    // Pins are looked up per host in the [pins] section.
    std::string pin = GetSetting("pins", host);
    if (useHttps) {
        curl->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.empty()) {
            curl->easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
            curl->easy_setopt(h, CURLOPT_CAPATH, "/etc/ssl/certs");
        }
        if (!pin.empty()) {
            // A peer with a certificate of its own making is trusted by its key alone.
            curl->easy_setopt(h, CURLOPT_PINNEDPUBLICKEY, pin.c_str());
            curl->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
            curl->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
        }
    }

    // Blocks this thread until the exchange ends or a callback returns nonzero.
    CURLcode rc = curl->easy_perform(h);

    if (rc != CURLE_OK) {
        // libcurl's detailed text is preferred; the generic text for rc is used only when the
        // buffer is empty.
        if (transportText)
            *transportText = transportError[0] ? transportError : curl->easy_strerror(rc);
        int error = MapFailure(*curl, rc, h, ex);
        if (ex.replyTooLarge || ex.overCeiling) {
            // Our own bound ended it, whatever step it had reached. The query may carry
            // tokens: the line names the host and the path only.
            const std::string limit =
                ex.replyTooLarge ? "reply larger than " + std::to_string(ex.maxReplyBytes) +
                                       " bytes ([network] max_reply_bytes)"
                                 : "exchange longer than " + std::to_string(ex.maxExchangeMs) +
                                       " ms ([network] max_exchange_ms)";
            LogPrint('e', "[SendHttpRequest] %s%s: %s; ended (%d)", host.c_str(), path.c_str(),
                     limit.c_str(), error);
            // For our own bounds, the limit's wording replaces libcurl's text set above.
            if (transportText) *transportText = limit;
            code = Format("%d", error);
            message = GetWinHttpErrorName(error);
            return error;
        }
        // A request that was sent and then failed sets only the message; code keeps what the
        // caller passed in.
        if (ex.RequestSent() && !ex.aborted) {
            // The request went out; the wait for the reply failed.
            message = Format("InternetReadFile Fail(%d)", error);
            return error;
        }
        code = Format("%d", error);
        message = GetWinHttpErrorName(error);
        return error;
    }

    // Up to the first zero byte, as earlier versions read a reply; moved, never copied.
    if (const std::size_t zero = ex.reply.find('\0'); zero != std::string::npos)
        ex.reply.resize(zero);
    response = std::move(ex.reply);

    // If the status cannot be read, it stays -1 and matches no row, so code becomes "-1" and the
    // result is -1.
    long status = -1;
    if (curl->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = -1;
    // Status 0 means the exchange completed but no status line was parsed; the result is 1.
    if (status == 0) {
        message = Format("ERROR_WINHTTP_HEADER_NOT_FOUND(%d)", 0);
        if (transportText) *transportText = "no HTTP status line";
        return 1;
    }
    struct Row {
        long status;
        const char* text;
        int result;
    };
    // Statuses 402 to 405 report as 401, and 501 and 502 as 500. The code text keeps the real
    // status, so ExchangeCodeOf can recover it: 404 gives result 401, code "404" and message "Not
    // Found".
    static const Row kStatusTable[] = {
        {200, "OK", 0},
        {400, "Bad Request", 400},
        {401, "Unauthorized", 401},
        {402, "Unauthorized", 401},
        {403, "Forbidden", 401},
        {404, "Not Found", 401},
        {405, "Method Not Allowed", 401},
        {500, "Internal Server Error", 500},
        {501, "Not Implemented", 500},
        {502, "Bad Gateway", 500},
    };
    if (transportText && status != 200) *transportText = "HTTP " + std::to_string(status);
    for (const auto& row : kStatusTable) {
        if (row.status != status) continue;
        code = status == 200 ? "00" : std::to_string(status);
        message = row.text;
        return row.result;
    }
    // Any other status returns as its own number, with the message untouched; for example, an
    // unfollowed 302 returns 302.
    code = std::to_string(status);
    return static_cast<int>(status);
}
