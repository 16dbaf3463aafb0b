#pragma once
#include <stop_token>
#include <string>

// One remote exchange: six texts filled by an endpoint function, run by SendHttpRequest.
// On the wire the request carries the request line, Host, the header lines of `headers`
// (each ending in "\r\n"), "Content-length: <UTF-8 bytes of body>" and nothing else.
struct HttpRequest {
    std::string host;        // name or address, no scheme or port
    std::string verb;        // "GET", "POST", "PUT", "DELETE"
    std::string path;        // the interface's fixed path
    std::string pathSuffix;  // query ("?a=b") or trailing segment, appended as is
    std::string headers;     // extra lines, each ending in "\r\n"
    std::string body;        // UTF-8; sent with any verb when not empty
    // The header whose value AddHeaderLine refused; while set, the exchange is not run.
    std::string refusedHeader;

    // Appends "<name>: <value>" CR LF for a stored value (a key, a token, a store's key). A
    // value with a control character (a line feed would end the line and start a header of
    // the value's making) is never sent: the line is left out and the exchange refused.
    void AddHeaderLine(const std::string& name, const std::string& value);

    // 0 only for HTTP 200; 400; 401 for 401-405; 500 for 500-502; any other status as its
    // number; otherwise the network error code of the failed step (12002 time-out, 12007
    // name not resolved, 12029 refused, 12031 reset, 12030 other transport failures,
    // 12037/12038 certificate refused). A port of 0 means 443 with HTTPS and 80 without.
    // A header refused by AddHeaderLine, or a line of `headers` with a control character, is
    // never sent: 12153 "ERROR_HTTP_INVALID_HEADER", logged with the header's name.
    // A reply past [network] max_reply_bytes (16 MB) ends the exchange with 12184 (the reply
    // is larger than may be kept), and one that runs past [network] max_exchange_ms (60 s) in
    // all with 12002; each sets the code text to the number and the message to its name, and
    // is logged. Without the network
    // library (core/curl_library.h) nothing is sent: 12001, "InternetOpen Fail(12001)", the
    // transport words naming the cause.
    int SendHttpRequest(bool useHttps, int port, std::string& response, std::string& code,
                        std::string& message) const;
    // The same; transportText (when given) receives, on a failure, the transport's own words
    // ("Could not resolve host: ...", "Failed to connect to ... Connection refused") or
    // "HTTP <status>" for a reply other than 200, for the log line of the failure.
    int SendHttpRequest(bool useHttps, int port, std::string& response, std::string& code,
                        std::string& message, std::string* transportText) const;

    // How a failed exchange shows in a log line: "<verb> <scheme>://<host>:<port><path> failed
    // [<result>] <message>: <transport words>". Neither the path suffix (a query may carry a
    // customer's address) nor the body.
    std::string FailureText(bool useHttps, int port, int result, const std::string& message,
                            const std::string& transportText) const;
};

// True for a network error code of SendHttpRequest: the exchange ended without a whole reply
// to read (the peer not reached or not answering in time, the connection broken, the exchange
// refused before it was sent), where an HTTP status came with the peer's own reply.
// The reply is larger than may be kept ([network] max_reply_bytes; the code WinHTTP gives a
// reply past its own bound).
constexpr int kHttpReplyTooLarge = 12184;

inline bool IsNetworkErrorCode(int result) {
    return result >= 12000 && result <= 12999;
}

// True for a network error code after which the peer may have taken the request: it went out,
// or may have, and no whole reply was read (a time-out, a connection cut or reset, our own
// abort, a reply over the bound). What the peer did is then unknown, not refused. The codes of
// an exchange that ended before anything was sent (the name not resolved, the connection or
// the certificate refused, a header refused, no network library) are failures.
bool IsUnknownOutcomeCode(int result);

// A reply that was there but could not be read as the peer's answer (empty, no JSON, cut off, a
// member of the wrong type): the result every client of the platform and of the agencies gives
// it.
inline constexpr int kUnreadableReply = -1;

// The one rule for a request that was sent and brought no answer that decides: whether the peer
// may have taken it. True for the runner's codes of IsUnknownOutcomeCode, for the peer's server
// failing (an HTTP status of 500 to 599, which a server may give after it stored the request),
// and for kUnreadableReply. A refusal read out of a reply, an HTTP status of the 4xx kind and a
// request that never went out are not: those decide. The platform's order changes and the
// agencies' submit, modify and cancel (dispatch::AgencyMayHaveIt) follow it alike.
bool LeavesOutcomeUnknown(int result);

// What an exchange brought, beside the reply, for the rule above and the boxes that name it: 0
// for an exchange that went through (HTTP 200), the runner's network code as it is, the HTTP
// status of a reply other than 200 as the server sent it (the runner's result stands for 401 to
// 405 as 401 and for 500 to 502 as 500; statusText, the code text it filled, says which), and
// kUnreadableReply for a reply without a status line. A reply with HTTP 200 that could not be
// read as the peer's answer is the caller's to name (kUnreadableReply). This is the exchange's
// own code: a peer's result code that shares its numbers (an agency's "12002", a vendor's 500)
// never stands for it.
int ExchangeCodeOf(int result, const std::string& statusText);

// One line for a box about an exchange that reached no server or no answer: the kind of failure
// and what the owner can check, so that a name that does not resolve, a server that does not
// answer and a refused connection no longer look alike. Only a name not found ("서버 이름을 찾을
// 수 없음.") and a refused connection ("연결 거부.") point at Zentoba_settings.ini's [hosts]; a
// time-out ("응답 없음.") and a cut reply ("연결 끊김.") at the network, a reply over the bound
// ("응답이 너무 큽니다.") at [network] max_reply_bytes, a refused certificate at [network]
// ca_file and [pins]. A result that is no network code reads as the server's error with its
// HTTP status.
std::string ServerFailureCause(int result);

// The cause line of a box about an exchange that ended without a whole reply to read:
// "[<code>] <ServerFailureCause>" ("[12002] 응답 없음. 네트워크 연결을 확인해 주세요.") for a
// network error code, "" for any other result (what the peer said in a reply is the box's own to
// tell).
std::string ServerFailureLine(int result);

// The same for an exchange that brought no words of the peer's to quote, ExchangeCodeOf's code
// as it is: ServerFailureLine's for the runner's network code, "[<status>] <ServerFailureCause>"
// ("[404] 서버 오류 (HTTP 404). 잠시 후 다시 시도해 주세요.") for the HTTP status of a reply
// other than 200, as the order changes' failure boxes name it; "" for 0 and kUnreadableReply.
std::string ExchangeFailureLine(int exchangeCode);

// The cause line of a box about a request whose outcome is not known (what the exchange brought,
// as ExchangeCodeOf gives it, or kUnreadableReply): "[<code>]<between><cause>", the cause
// ServerFailureCause's for the runner's network code, "<server> 오류 (HTTP <status>)" for a server
// failing (a 5xx) and "<server>의 응답을 읽지 못했습니다." (code "-001") for a reply that could not
// be read; "" for any other code. `server` is the peer as the screen names it ("Zentoba 서버",
// "배달앱 서버", "배달대행사 서버").
std::string UnknownOutcomeLine(int exchangeCode, const std::string& server,
                               const char* between = " ");

// The symbolic name of a network error code, or "" for a code outside the table.
std::string GetWinHttpErrorName(int code);

// While alive, exchanges run on this thread end as soon as the stop is requested (a worker
// being stopped does not wait out a time-out). The result is then 12017, the cancelled code.
// True while an HttpAbortScope of this thread has its stop requested: what failed then was
// cut off by our own stop, not refused by the peer.
bool HttpAbortRequested();

class HttpAbortScope {
  public:
    explicit HttpAbortScope(std::stop_token stop);
    ~HttpAbortScope();
    HttpAbortScope(const HttpAbortScope&) = delete;
    HttpAbortScope& operator=(const HttpAbortScope&) = delete;

  private:
    std::stop_token m_previous;
};
