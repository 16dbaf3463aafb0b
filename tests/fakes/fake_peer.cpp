#include "fakes/fake_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace {

// Compares ASCII case-insensitively, for header names.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Decodes %XX escapes, so a%20b gives "a b". A % without two hex digits after it is kept as it is,
// and + stays +.
std::string PercentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Gives the reason phrase for the status line; unlisted codes get "Status" unless the reply sets
// its own reason.
const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// A connection that reads and writes plain or through TLS.
struct Conn {
    int fd;
    SSL* ssl = nullptr;
    // For either transport, returns the bytes read, 0 on close or a negative value on error; Serve
    // treats n <= 0 as the end.
    int Read(char* buf, int len) {
        if (ssl) return SSL_read(ssl, buf, len);
        return static_cast<int>(::recv(fd, buf, static_cast<size_t>(len), 0));
    }
    // Loops because send and SSL_write may write only part; MSG_NOSIGNAL keeps a closed client
    // from raising SIGPIPE on plain sockets.
    bool WriteAll(const std::string& data) {
        size_t done = 0;
        while (done < data.size()) {
            int n = ssl ? SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done))
                        : static_cast<int>(
                              ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL));
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
};

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
    // Returns the first header with that name in any case; an absent header and one sent empty
    // both give "".
    for (const auto& [k, v] : headers)
        if (EqualNoCase(k, name)) return v;
    return "";
}

int RecordedRequest::HeaderCount(const std::string& name) const {
    int n = 0;
    for (const auto& h : headers)
        if (EqualNoCase(h.first, name)) ++n;
    return n;
}

// Walks the &-separated pairs, decoding name and value. For a=1&b=x%2By, Query("b") skips a=1 and
// returns x+y; a name without = gives "". Because start may equal the size, an empty query still
// checks one empty pair.
std::string RecordedRequest::Query(const std::string& name) const {
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(start, end - start);
        size_t eq = pair.find('=');
        if (PercentDecode(pair.substr(0, eq)) == name)
            return eq == std::string::npos ? "" : PercentDecode(pair.substr(eq + 1));
        start = end + 1;
    }
    return "";
}

FakePeer::FakePeer() : FakePeer(Options{}) {}

FakePeer::FakePeer(Options options) : m_options(std::move(options)) {
    // SIGPIPE is ignored for the whole process, so a TLS write to a closed client does not end the
    // test run.
    std::signal(SIGPIPE, SIG_IGN);
    m_default = [](const RecordedRequest&) {
        FakeReply r;
        r.status = 404;
        r.body = "<html><body>Not Found</body></html>";
        return r;
    };
    // The PEM certificate and key are loaded once into a context that all connections share; a
    // load failure throws before any socket exists.
    if (m_options.tls) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_file(ctx, m_options.certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, m_options.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            SSL_CTX_free(ctx);
            throw std::runtime_error("FakePeer: cannot load the server certificate");
        }
        m_ssl = ctx;
    }
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname then reads back.
    addr.sin_port = 0;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 64) != 0)
        throw std::runtime_error("FakePeer: cannot listen on 127.0.0.1");
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // The accept thread starts last, after m_port is set.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

FakePeer::~FakePeer() {
    Stop();
    // The context is freed only after Stop has joined every connection thread that could use it.
    if (m_ssl) SSL_CTX_free(static_cast<SSL_CTX*>(m_ssl));
}

void FakePeer::Stop() {
    {
        std::lock_guard lock(m_mutex);
        // The flag set under the lock makes a second call, such as the destructor's after an
        // owner's, return at once.
        if (m_stopping) return;
        m_stopping = true;
        // Shutting down open sockets makes reads blocked in Serve return.
        for (int fd : m_openFds) ::shutdown(fd, SHUT_RDWR);
    }
    m_changed.notify_all();
    ::shutdown(m_listen, SHUT_RDWR);
    if (m_acceptThread.joinable()) m_acceptThread.join();
    ::close(m_listen);
    // Connections are swapped out under the lock and joined without it, because each one's finish
    // takes m_mutex.
    std::vector<Connection> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    for (auto& c : connections)
        if (c.thread.joinable()) c.thread.join();
}

std::string FakePeer::ConnectTo(const std::string& host, int port) const {
    return host + ":" + std::to_string(port) + ":127.0.0.1:" + std::to_string(m_port);
}

void FakePeer::Route(const std::string& method, const std::string& path, FakeHandler handler) {
    std::lock_guard lock(m_mutex);
    // Routes are appended, and Answer keeps the last match, so a later Route for the same method
    // and path wins.
    m_routes.push_back({{method, path}, std::move(handler)});
}

void FakePeer::SetDefault(FakeHandler handler) {
    std::lock_guard lock(m_mutex);
    m_default = std::move(handler);
}

void FakePeer::Enqueue(FakeReply reply) {
    std::lock_guard lock(m_mutex);
    // Queued replies are used first in, first out, before any route or default, whatever the
    // request.
    m_queue.push_back(std::move(reply));
}

std::vector<RecordedRequest> FakePeer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

RecordedRequest FakePeer::LastRequest() const {
    std::lock_guard lock(m_mutex);
    return m_requests.empty() ? RecordedRequest{} : m_requests.back();
}

std::size_t FakePeer::RequestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

bool FakePeer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    // True once count requests are recorded since the last ClearRequests; false when the timeout
    // passes first.
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

std::size_t FakePeer::ClosedByClient() const {
    std::lock_guard lock(m_mutex);
    return m_closedByClient;
}

void FakePeer::ClearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void FakePeer::AcceptLoop() {
    for (;;) {
        // Stop's shutdown of m_listen makes accept4 fail, and the loop then returns because
        // m_stopping is set.
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return;
            // Interrupted or aborted accepts are retried; any other error ends the loop.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            ::close(fd);
            return;
        }
        // The fd is listed before its thread starts, so Stop can shut it down even before Serve
        // runs.
        m_openFds.push_back(fd);
        // Finished connections are joined and removed on each accept, so threads do not pile up;
        // live ones are skipped.
        for (auto c = m_connections.begin(); c != m_connections.end();) {
            if (!c->ended->load()) {
                ++c;
                continue;
            }
            c->thread.join();
            c = m_connections.erase(c);
        }
        // The flag is shared, so the thread can set it even after the vector has moved or erased
        // its entry.
        auto ended = std::make_shared<std::atomic<bool>>(false);
        m_connections.push_back({std::thread([this, fd, ended] {
                                     Serve(fd);
                                     ended->store(true);
                                 }),
                                 ended});
    }
}

FakeReply FakePeer::Answer(const RecordedRequest& request) {
    FakeHandler handler;
    {
        std::lock_guard lock(m_mutex);
        // The queue comes first, then the last route whose method is "*" or equal and whose path
        // matches exactly without the query, then the default.
        if (!m_queue.empty()) {
            FakeReply r = m_queue.front();
            m_queue.erase(m_queue.begin());
            return r;
        }
        for (const auto& [key, h] : m_routes)
            if ((key.first == "*" || key.first == request.method) && key.second == request.path)
                handler = h;
        if (!handler) handler = m_default;
    }
    // The handler runs outside the lock, so it may call Enqueue or Route.
    return handler(request);
}

void FakePeer::Serve(int fd) {
    Conn conn{fd};
    SSL* ssl = nullptr;
    // finish removes the fd from m_openFds under the lock before closing it, so Stop never shuts
    // down a number the kernel has already reused.
    auto finish = [&] {
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        {
            std::lock_guard lock(m_mutex);
            m_openFds.erase(std::remove(m_openFds.begin(), m_openFds.end(), fd), m_openFds.end());
        }
        ::close(fd);
    };
    if (m_ssl) {
        ssl = SSL_new(static_cast<SSL_CTX*>(m_ssl));
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {  // the client refused our certificate, or went away
            ERR_clear_error();
            finish();
            return;
        }
        conn.ssl = ssl;
    }

    std::string data;
    char buf[16384];
    size_t headEnd;
    // Reads until the blank line; any bytes after it are the start of the body.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        int n = conn.Read(buf, sizeof buf);
        if (n <= 0) {
            finish();
            return;
        }
        data.append(buf, static_cast<size_t>(n));
    }

    RecordedRequest req;
    // The head keeps the request line and the headers with the last CRLF, so the header loop ends
    // at its size.
    req.head = data.substr(0, headEnd + 2);
    size_t lineEnd = req.head.find("\r\n");
    std::string requestLine = req.head.substr(0, lineEnd);
    // The request line is split at its first and last space into method, target and version.
    size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
    req.method = requestLine.substr(0, sp1);
    req.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    req.version = requestLine.substr(sp2 + 1);
    size_t q = req.target.find('?');
    req.path = req.target.substr(0, q);
    if (q != std::string::npos) req.query = req.target.substr(q + 1);
    // Lines without a colon are skipped; leading spaces are removed from values, trailing ones are
    // kept.
    for (size_t pos = lineEnd + 2; pos < req.head.size();) {
        size_t end = req.head.find("\r\n", pos);
        std::string line = req.head.substr(pos, end - pos);
        pos = end + 2;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        req.headers.emplace_back(line.substr(0, colon), value);
    }
    size_t length = 0;
    // Without Content-Length, length is 0 and the body is only what arrived with the head.
    if (std::string cl = req.Header("Content-Length"); !cl.empty()) length = std::stoul(cl);
    req.body = data.substr(headEnd + 4);
    // If the client closes early, the short body is still recorded.
    while (req.body.size() < length) {
        int n = conn.Read(buf, sizeof buf);
        if (n <= 0) break;
        req.body.append(buf, static_cast<size_t>(n));
    }

    {
        std::lock_guard lock(m_mutex);
        // The request is recorded before it is answered, so WaitForRequests sees it even when the
        // reply hangs or waits.
        m_requests.push_back(req);
    }
    m_changed.notify_all();

    FakeReply reply = Answer(req);
    // Returns false when Stop ends the wait.
    auto waitOrStop = [&](std::chrono::milliseconds d, bool forever) {
        std::unique_lock lock(m_mutex);
        if (forever)
            m_changed.wait(lock, [&] { return m_stopping; });
        else
            m_changed.wait_for(lock, d, [&] { return m_stopping; });
        return !m_stopping;
    };
    // A hanging reply waits until Stop, then closes the connection without answering.
    if (reply.hang) {
        waitOrStop({}, true);
        finish();
        return;
    }
    // The reply is held until release is set, polling every 5 ms; a close by the client is counted
    // in m_closedByClient, and whileHeld runs on each round.
    if (reply.release) {
        // Held: the connection is watched for the client's close meanwhile.
        while (!reply.release->load()) {
            pollfd watched{fd, POLLRDHUP, 0};
            if (::poll(&watched, 1, 5) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
                {
                    std::lock_guard lock(m_mutex);
                    ++m_closedByClient;
                }
                m_changed.notify_all();
                finish();
                return;
            }
            if (reply.whileHeld) reply.whileHeld();
            std::lock_guard lock(m_mutex);
            if (m_stopping) break;
        }
    }
    // Stop during the delay closes the connection without a reply.
    if (reply.delay.count() > 0 && !waitOrStop(reply.delay, false)) {
        finish();
        return;
    }
    if (reply.closeWithoutReply) {
        finish();
        return;
    }
    // A raw reply goes out byte for byte; otherwise a response is built with Content-Length and
    // Connection: close. Status 404 with an empty body gives HTTP/1.1 404 Not Found, then
    // Content-Length: 0 and Connection: close.
    std::string out = reply.raw;
    if (out.empty()) {
        out = "HTTP/1.1 " + std::to_string(reply.status) + " " +
              (reply.reason.empty() ? Reason(reply.status) : reply.reason) + "\r\n";
        for (const auto& [k, v] : reply.headers) out += k + ": " + v + "\r\n";
        out += "Content-Length: " + std::to_string(reply.body.size()) +
               "\r\nConnection: close\r\n\r\n";
        out += reply.body;
    }
    // Drip writes one byte at a time and asks drip() before each one; false, Stop or a failed
    // write ends the reply partway.
    if (reply.drip) {
        for (char byte : out) {
            bool stopping;
            {
                std::lock_guard lock(m_mutex);
                stopping = m_stopping;
            }
            if (stopping || !reply.drip() || !conn.WriteAll(std::string(1, byte))) break;
        }
    } else {
        conn.WriteAll(out);
    }
    // Every connection is closed after one reply.
    finish();
}
