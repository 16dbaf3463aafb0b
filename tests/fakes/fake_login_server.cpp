/*
 * A loopback login server that answers only POST "/zentoba". Answer parses the body, then, holding
 * the mutex, either hands the envelope to the OnLogin handler or builds the default reply. The
 * default reply echoes the request's TRACE_NO and carries the current cert key. Reply assembles
 * the envelope by text concatenation instead of through a JSON value.
 */
#include "fakes/fake_login_server.h"

#include "core/endpoints.h"
#include "core/json.h"
#include "core/text.h"

FakeLoginServer::FakeLoginServer() {
    m_peer.Route("POST", "/zentoba", [this](const RecordedRequest& r) { return Answer(r); });
}

std::string FakeLoginServer::ConnectTo() const {
    return m_peer.ConnectTo(GetEndpointHost("platform_server"), kPlatformServerTarget.port);
}

void FakeLoginServer::SetCertKey(const std::string& certKey) {
    std::lock_guard lock(m_mutex);
    m_certKey = certKey;
}

void FakeLoginServer::OnLogin(std::function<FakeReply(const Json::Value&)> handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

FakeReply FakeLoginServer::Reply(const std::string& traceNo, const std::string& resCode,
                                 const std::string& resMsg, const std::string& bodyMembers,
                                 bool withBody) {
    // Each value goes through JsonQuote before it is placed between quotes. bodyMembers is
    // inserted as it is, so the caller must pass valid member text.
    std::string text = "{\"header\": {\"TRACE_NO\": \"" + JsonQuote(traceNo) +
                       "\",\"SERVICE_CODE\": \"ZENTOBA_LOGIN_V2\",\"RES_CODE\": \"" +
                       JsonQuote(resCode) + "\",\"RES_MSG\": \"" + JsonQuote(resMsg) + "\"}";
    if (withBody) text += ",\"body\": {" + bodyMembers + "}";
    return FakeReply::Json(text + "}");
}

Json::Value FakeLoginServer::Parse(const std::string& text) {
    Json::Value root;
    ParseJson(text, root);
    return root;
}

FakeReply FakeLoginServer::Answer(const RecordedRequest& request) {
    Json::Value envelope = Parse(request.body);
    std::lock_guard lock(m_mutex);
    // The handler runs with the non-recursive mutex held, so it must not call SetCertKey or
    // OnLogin.
    if (m_handler) return m_handler(envelope);
    std::string traceNo;
    // A missing or non-string TRACE_NO is echoed as "".
    if (envelope.isObject() && envelope["header"].isObject() &&
        envelope["header"]["TRACE_NO"].isString())
        traceNo = envelope["header"]["TRACE_NO"].asString();
    return Reply(traceNo, "0000", "SUCCESS", "\"CERT_KEY\": \"" + JsonQuote(m_certKey) + "\"");
}
