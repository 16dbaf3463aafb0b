#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/fake_peer.h"

// The ordering platform's web sign-in on loopback, as Zentoba Launcher calls it: the login
// (POST form), the login check and the store sale state (GETs with the session in the query).
// Point the launcher at it with
//     folder.SetSetting("network", "connect_to", platform.ConnectTo());
//
// It knows one member (SetMember). A login with that id and password answers
// {"result":"ok","result_text":"","AccessID":<number>,"AccessToken":"…"}, anything else
// {"result":"fail","result_text":kWrongPassword}. The check and the sale state answer "ok"
// (the check with "mb_idx" as text) for the session handed out, else "fail" with
// "access_error". SetReply scripts the answer of one path instead.
class FakePlatformLogin {
  public:
    static constexpr char kLoginPath[] = "/app/czt006_login.php";
    static constexpr char kLoginCheckPath[] = "/app/czt006_login_check.php";
    static constexpr char kSaleStatusPath[] = "/app/czt056_sale_status.php";
    static constexpr char kWrongPassword[] = "아이디 또는 비밀번호가 일치하지 않습니다.";

    // With options.tls it speaks HTTPS (the launcher's [launcher] web_login_https).
    explicit FakePlatformLogin(FakePeer::Options options = {});

    FakePeer& Peer() { return m_peer; }
    // The connect_to entry that sends the platform's web host ([hosts] platform_web) here, on
    // port 80 (443 over HTTPS).
    std::string ConnectTo() const;

    void SetMember(const std::string& id, const std::string& password, long long accessId,
                   const std::string& accessToken, const std::string& mbIdx);

    void SetReply(const std::string& path, FakeReply reply);
    void ClearReply(const std::string& path);

    // The requests received, all or those to one path, in order.
    std::vector<RecordedRequest> Requests(const std::string& path = "") const;

    // Its answer to one request: a peer that serves the platform's other paths too routes the
    // sign-in paths here.
    FakeReply Answer(const RecordedRequest& request) { return Handle(request); }

    // A form body's value of name, decoded ("+" a blank, %xx a byte); "" when absent.
    static std::string FormValue(const std::string& body, const std::string& name);

  private:
    FakeReply Handle(const RecordedRequest& request);

    mutable std::mutex m_mutex;
    std::string m_id, m_password, m_accessToken, m_mbIdx;
    long long m_accessId = 0;
    bool m_tls;
    std::map<std::string, FakeReply> m_scripted;
    FakePeer m_peer;
};
