/*
 * Plays the platform's sign-in for tests, with one member's credentials held under a mutex. The
 * peer's default handler passes every request to Handle. Handle returns a reply scripted for the
 * path if there is one; otherwise it answers the login POST from the form fields, and the check
 * and sale-state GETs from the session in the query. The login hands out the AccessID and
 * AccessToken that the later GETs must carry, so tests call SetMember before the client signs in.
 * Unknown paths and wrong methods get an HTML 404.
 */
#include "fakes/fake_platform_login.h"

#include <cctype>

#include "core/endpoints.h"
#include "core/json.h"

namespace {

std::string Quoted(const std::string& text) {
    return '"' + JsonQuote(text) + '"';
}

FakeReply Refusal(const std::string& resultText, bool accessError) {
    return FakeReply::Json("{\"result\":\"fail\",\"result_text\":" + Quoted(resultText) +
                           (accessError ? ",\"access_error\":\"Y\"" : "") + "}");
}

}  // namespace

FakePlatformLogin::FakePlatformLogin(FakePeer::Options options)
    : m_tls(options.tls), m_peer(std::move(options)) {
    m_peer.SetDefault([this](const RecordedRequest& r) { return Handle(r); });
}

std::string FakePlatformLogin::ConnectTo() const {
    // Uses the port the client would use for the scheme, so the entry catches its plain URL: 443
    // with TLS, else 80.
    return m_peer.ConnectTo(GetEndpointHost("platform_web"), m_tls ? 443 : 80);
}

void FakePlatformLogin::SetMember(const std::string& id, const std::string& password,
                                  long long accessId, const std::string& accessToken,
                                  const std::string& mbIdx) {
    std::lock_guard lock(m_mutex);
    m_id = id;
    m_password = password;
    m_accessId = accessId;
    m_accessToken = accessToken;
    m_mbIdx = mbIdx;
}

void FakePlatformLogin::SetReply(const std::string& path, FakeReply reply) {
    std::lock_guard lock(m_mutex);
    m_scripted[path] = std::move(reply);
}

void FakePlatformLogin::ClearReply(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_scripted.erase(path);
}

std::vector<RecordedRequest> FakePlatformLogin::Requests(const std::string& path) const {
    std::vector<RecordedRequest> all = m_peer.Requests();
    if (path.empty()) return all;
    std::vector<RecordedRequest> some;
    for (auto& r : all)
        if (r.path == path) some.push_back(std::move(r));
    return some;
}

std::string FakePlatformLogin::FormValue(const std::string& body, const std::string& name) {
    auto decode = [](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            // Form decoding: '+' becomes a blank, and %xx becomes one byte only when two hex
            // digits follow; a stray or short % is kept as written.
            if (s[i] == '+') {
                out += ' ';
            } else if (s[i] == '%' && i + 2 < s.size() &&
                       std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                       std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
                out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += s[i];
            }
        }
        return out;
    };
    // Splits on '&' with start allowed to reach the end, so an empty body or one ending in '&'
    // still yields a last empty pair. Names are decoded before comparing, and the first match
    // wins. Example: "mb_id=a%41&mb_pass=x+y" gives "aA" for mb_id and "x y" for mb_pass.
    for (size_t start = 0; start <= body.size();) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        std::string pair = body.substr(start, end - start);
        size_t eq = pair.find('=');
        if (decode(pair.substr(0, eq)) == name)
            return eq == std::string::npos ? "" : decode(pair.substr(eq + 1));
        start = end + 1;
    }
    return "";
}

FakeReply FakePlatformLogin::Handle(const RecordedRequest& request) {
    // The whole answer is built under the lock, so SetMember or SetReply from the test thread
    // takes effect between requests, never halfway through one.
    std::lock_guard lock(m_mutex);
    if (auto it = m_scripted.find(request.path); it != m_scripted.end()) return it->second;

    // AccessID is compared as the decimal text of the stored number: 42 must arrive as
    // AccessID=42.
    const bool session = request.Query("AccessID") == std::to_string(m_accessId) &&
                         request.Query("AccessToken") == m_accessToken;
    if (request.path == kLoginPath && request.method == "POST") {
        // The login ignores any session in the query; only the form's id and password decide, and
        // this refusal carries no access_error.
        if (FormValue(request.body, "mb_id") != m_id ||
            FormValue(request.body, "mb_pass") != m_password)
            return Refusal(kWrongPassword, false);
        return FakeReply::Json(
            "{\"result\":\"ok\",\"result_text\":\"\",\"AccessID\":" + std::to_string(m_accessId) +
            ",\"AccessToken\":" + Quoted(m_accessToken) + "}");
    }
    if (request.path == kLoginCheckPath && request.method == "GET") {
        // Without the session handed out, the refusal carries access_error, unlike the
        // wrong-password one.
        if (!session) return Refusal("로그인 정보가 없습니다.", true);
        return FakeReply::Json(
            "{\"result\":\"ok\",\"result_text\":\"\",\"mb_idx\":" + Quoted(m_mbIdx) + "}");
    }
    if (request.path == kSaleStatusPath && request.method == "GET") {
        if (!session) return Refusal("로그인 정보가 없습니다.", true);
        // The sale state is fixed, whatever member is set: one store "1" in SALE.
        return FakeReply::Json(
            "{\"result\":\"ok\",\"result_text\":\"\",\"data\":[{\"sp_idx\":\"1\","
            "\"status\":\"SALE\"}]}");
    }
    FakeReply missing;
    missing.status = 404;
    missing.body = "<html><body>Not Found</body></html>";
    return missing;
}
