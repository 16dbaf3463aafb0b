#pragma once
#include <json/value.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/fake_peer.h"

// The maker's platform server on loopback as the launcher's sign-in meets it: POST "/zentoba"
// with the ZENTOBA_LOGIN_V2 envelope. Out of the box it answers
//   {"header": {"TRACE_NO": <the request's>,"SERVICE_CODE": "ZENTOBA_LOGIN_V2",
//    "RES_CODE": "0000","RES_MSG": "SUCCESS"},"body": {"CERT_KEY": <SetCertKey>}}
// OnLogin replaces that answer; Peer().Enqueue answers the next requests whatever they are.
class FakeLoginServer {
  public:
    FakeLoginServer();

    FakePeer& Peer() { return m_peer; }
    // The connect_to entry that sends the platform server's host ([hosts] platform_server) on
    // its port 48031 here.
    std::string ConnectTo() const;

    void SetCertKey(const std::string& certKey);
    // Answers each login from its request envelope (null when the request was no JSON).
    void OnLogin(std::function<FakeReply(const Json::Value& request)> handler);

    std::vector<RecordedRequest> Requests() const { return m_peer.Requests(); }

    // A reply envelope; bodyMembers is the text between the braces of "body", and no "body"
    // at all when withBody is false.
    static FakeReply Reply(const std::string& traceNo, const std::string& resCode,
                           const std::string& resMsg, const std::string& bodyMembers,
                           bool withBody = true);
    static Json::Value Parse(const std::string& text);

  private:
    FakeReply Answer(const RecordedRequest& request);

    mutable std::mutex m_mutex;
    std::string m_certKey = "CERT-FROM-SERVER";
    std::function<FakeReply(const Json::Value&)> m_handler;
    FakePeer m_peer;
};
