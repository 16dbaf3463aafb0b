#pragma once
#include <json/value.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_peer.h"

// The maker's platform server on loopback: the envelope services of POST "/zentoba" (and of
// POST "/mapping", which speaks the same envelope), answered by SERVICE_CODE. Every request
// is recorded (Peer().Requests()) and can be read back as an envelope.
//
//   FakePlatformServer server;
//   folder.SetSetting("network", "connect_to", server.ConnectTo());
//   server.SetUpdateFiles({{"Zentoba Plus.exe", "1.57.1"}});
//
// Out of the box it answers as the real server does when all is well:
// - ZENTOBA_ORDER_MOD: RES_CODE "0000", the request's ORDER_NO and ORDER_STATE echoed and
//   the CERT_KEY of SetCertKey (the request's own until one is set);
// - ZENTOBA_UPDATE_CHECK_V2: RES_CODE "0000", the CERT_KEY as above, UPDATE_CNT and the
//   FILE_LIST of SetUpdateFiles (empty until set);
// - ZENTOBA_UPDATE_DOWN_V2: page PAGE of the file of SetUpdateFileContent named FILE_NAME,
//   4096 bytes in Base64 as FILE, with the CERT_KEY as above, FILE_NAME, PAGE and MAX_PAGE
//   (the last page's index) as quoted decimals; RES_CODE "9999" without FILE for an unknown
//   file or a page past the last one;
// - DLVY_STORE_MAPPING_ADD: RES_CODE "0000" with an empty body (the link is recorded);
// - any other service: RES_CODE "9999" with an empty body.
// OnService replaces the answer of one service; Enqueue on Peer() answers the next requests
// whatever they are (hangs, errors, HTML pages).
class FakePlatformServer {
  public:
    // One request as received, with its envelope read (null members when it was no JSON).
    struct Envelope {
        RecordedRequest request;
        Json::Value root;
        std::string appKey, traceNo, serviceCode;
        const Json::Value& Body() const {
            return root.isObject() ? root["body"] : Json::Value::nullSingleton();
        }
        // A string member of the body, "" when absent.
        std::string Member(const std::string& name) const;
    };
    using ServiceHandler = std::function<FakeReply(const Envelope&)>;

    FakePlatformServer();
    // With options.tls it speaks HTTPS, as the server does once [network]
    // platform_server_https is 1; ConnectTo then leads port 443 here as well.
    explicit FakePlatformServer(FakePeer::Options options);
    ~FakePlatformServer();
    FakePlatformServer(const FakePlatformServer&) = delete;
    FakePlatformServer& operator=(const FakePlatformServer&) = delete;

    // connect_to entries that send the platform server's host (from the settings of the
    // program folder in use) on both of its ports here.
    std::string ConnectTo() const;
    FakePeer& Peer() { return m_peer; }

    void OnService(const std::string& serviceCode, ServiceHandler handler);
    // The answer out of the box, for a handler that only counts or holds it.
    FakeReply DefaultAnswer(const Envelope& envelope);
    void SetCertKey(const std::string& certKey);
    void SetUpdateFiles(std::vector<std::pair<std::string, std::string>> files);
    // The bytes a download of the file fetches.
    void SetUpdateFileContent(const std::string& fileName, std::string bytes);

    // Every envelope received, or those of one service, in the order received.
    std::vector<Envelope> Envelopes(const std::string& serviceCode = "") const;

    // A reply envelope: {"header": {TRACE_NO, SERVICE_CODE, RES_CODE, RES_MSG}, "body": body};
    // a null body leaves "body" out.
    static std::string ReplyText(const std::string& traceNo, const std::string& serviceCode,
                                 const std::string& resCode, const std::string& resMsg,
                                 const Json::Value& body);
    static FakeReply Reply(const Envelope& request, const std::string& resCode,
                           const std::string& resMsg, const Json::Value& body);

  private:
    FakeReply Answer(const RecordedRequest& request);
    FakeReply DownloadAnswer(const Envelope& envelope, const std::string& certKey);

    FakePeer m_peer;
    bool m_tls = false;
    mutable std::mutex m_mutex;
    std::map<std::string, ServiceHandler> m_handlers;
    std::string m_certKey;
    bool m_certKeySet = false;
    std::vector<std::pair<std::string, std::string>> m_updateFiles;
    std::map<std::string, std::string> m_fileContents;
};
