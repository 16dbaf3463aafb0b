#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// One request as the peer received it, byte for byte.
struct RecordedRequest {
    std::string method, target, path, query, version;
    std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
    std::string head;                                          // request line and header lines, raw
    std::string body;

    // First header of that name (any case), "" when absent; how many carry the name.
    std::string Header(const std::string& name) const;
    int HeaderCount(const std::string& name) const;
    // A query parameter, %-decoded ("+" stays "+"); "" when absent.
    std::string Query(const std::string& name) const;
};

// What the peer does with one request.
struct FakeReply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string reason;                  // default: the usual phrase of the status
    std::chrono::milliseconds delay{0};  // before the reply is written
    bool hang = false;                   // never answer (until the peer stops)
    bool closeWithoutReply = false;      // read the request, then close
    std::string raw;                     // when set, written instead of a composed reply
    // When set, the reply is written one byte at a time, each after drip() returned true;
    // false stops the writing and closes the connection (a peer that drips to keep the
    // waits of an exchange alive).
    std::function<bool()> drip;

    static FakeReply Json(const std::string& body, int status = 200) {
        FakeReply r;
        r.status = status;
        r.body = body;
        r.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
        return r;
    }
    static FakeReply Hang() {
        FakeReply r;
        r.hang = true;
        return r;
    }
    // Answers nothing until the client closes the connection, calling `tick` every few
    // milliseconds meanwhile: a peer that keeps a test's clock moving while it holds
    // (FakeClock::Advance). The client may note its send after the peer's first move (a loaded
    // machine runs the peer first); a clock moved once would then never pass the client's wait
    // again, one that runs on passes it whenever the client came to wait.
    static FakeReply SilentWhile(std::function<void()> tick) {
        FakeReply r;
        r.release = std::make_shared<std::atomic<bool>>(false);
        r.closeWithoutReply = true;
        r.whileHeld = std::move(tick);
        return r;
    }

    // Held until `release` is set (then answered as this reply says) or the client closes the
    // connection first, which the peer counts (FakePeer::ClosedByClient): a test that cuts an
    // exchange short sees it cut on the wire, not by a time-out.
    std::shared_ptr<std::atomic<bool>> release;
    std::function<void()> whileHeld;  // called every few milliseconds while held
    FakeReply& HeldUntil(std::shared_ptr<std::atomic<bool>> gate) {
        release = std::move(gate);
        return *this;
    }
};

using FakeHandler = std::function<FakeReply(const RecordedRequest&)>;

// A loopback HTTP or HTTPS peer on an ephemeral port of 127.0.0.1. It reads a request
// (a body is read by Content-Length with any method, GET included), records it, answers from
// the handler of its route (method + path; "*" matches any method) or from the default
// handler, and closes the connection.
class FakePeer {
  public:
    struct Options {
        bool tls = false;
        std::string certFile, keyFile;
    };
    FakePeer();
    explicit FakePeer(Options options);
    ~FakePeer();
    FakePeer(const FakePeer&) = delete;
    FakePeer& operator=(const FakePeer&) = delete;

    int Port() const { return m_port; }
    // libcurl connect_to entry that sends host:port here.
    std::string ConnectTo(const std::string& host, int port) const;

    void Route(const std::string& method, const std::string& path, FakeHandler handler);
    void SetDefault(FakeHandler handler);
    // Replies given in turn to the next requests, before any route is asked.
    void Enqueue(FakeReply reply);

    std::vector<RecordedRequest> Requests() const;
    RecordedRequest LastRequest() const;
    std::size_t RequestCount() const;
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    void ClearRequests();
    // Held replies (FakeReply::HeldUntil) whose client closed the connection before the release.
    std::size_t ClosedByClient() const;

    void Stop();

  private:
    struct Impl;
    void AcceptLoop();
    void Serve(int fd);
    FakeReply Answer(const RecordedRequest& request);

    Options m_options;
    int m_listen = -1;
    int m_port = 0;
    void* m_ssl = nullptr;  // SSL_CTX
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
    // One thread per connection; those that ended are joined as new ones come, so a peer
    // that serves thousands of requests (the benchmarks) keeps few threads.
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::vector<Connection> m_connections;
    std::vector<int> m_openFds;
    std::vector<RecordedRequest> m_requests;
    std::size_t m_closedByClient = 0;
    std::vector<FakeReply> m_queue;
    std::vector<std::pair<std::pair<std::string, std::string>, FakeHandler>> m_routes;
    FakeHandler m_default;
};
