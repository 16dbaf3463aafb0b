/*
 * Stands in for the platform server's JSON envelope protocol. Requests to /zentoba or /mapping are
 * parsed into an Envelope: the raw request, the parsed root, and the header's APP_KEY, TRACE_NO
 * and SERVICE_CODE. Each is answered by the handler registered for its service code, or else by
 * DefaultAnswer. Replies echo TRACE_NO and SERVICE_CODE in a header with RES_CODE and RES_MSG,
 * plus a body object. The default answers cover the order change, the update check, paged update
 * downloads and store mapping, served from the files and contents the test set under m_mutex.
 * Envelopes reparses the peer's records, so it sees every request in arrival order.
 */
#include "fakes/fake_platform_server.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <json/reader.h>
#include <json/writer.h>

#include <memory>

#include "core/endpoints.h"

namespace {

constexpr char kRole[] = "platform_server";

std::string StringOf(const Json::Value& holder, const char* name) {
    // A null or non-object holder, and a member that is absent or not a string, all read as empty.
    if (!holder.isObject()) return "";
    const Json::Value& v = holder[name];
    return v.isString() ? v.asString() : "";
}

FakePlatformServer::Envelope Read(const RecordedRequest& request) {
    FakePlatformServer::Envelope e;
    e.request = request;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // Malformed JSON leaves root null, so every header field, the service code included, reads as
    // empty.
    if (!reader->parse(request.body.data(), request.body.data() + request.body.size(), &e.root,
                       &errors))
        e.root = Json::Value();
    const Json::Value& header = e.root.isObject() ? e.root["header"] : Json::Value::nullSingleton();
    e.appKey = StringOf(header, "APP_KEY");
    e.traceNo = StringOf(header, "TRACE_NO");
    e.serviceCode = StringOf(header, "SERVICE_CODE");
    return e;
}

bool IsEnvelopePath(const std::string& path) {
    return path == "/zentoba" || path == "/mapping";
}

}  // namespace

std::string FakePlatformServer::Envelope::Member(const std::string& name) const {
    return StringOf(root.isObject() ? root["body"] : Json::Value::nullSingleton(), name.c_str());
}

FakePlatformServer::FakePlatformServer() : FakePlatformServer(FakePeer::Options{}) {}

FakePlatformServer::FakePlatformServer(FakePeer::Options options)
    : m_peer(options), m_tls(options.tls) {
    m_peer.SetDefault([this](const RecordedRequest& request) { return Answer(request); });
}

FakePlatformServer::~FakePlatformServer() {
    // Stops the peer's threads first, so no request is still answered through this object while it
    // is torn down.
    m_peer.Stop();
}

std::string FakePlatformServer::ConnectTo() const {
    const std::string host = GetEndpointHost(kRole);
    // Makes one entry per port the client may use for this host, joined by commas; with TLS a
    // third entry also catches port 443.
    std::string entries = m_peer.ConnectTo(host, kPlatformServerTarget.port) + "," +
                          m_peer.ConnectTo(host, kStoreMappingTarget.port);
    if (m_tls) {
        entries += ',';
        entries += m_peer.ConnectTo(host, 443);
    }
    return entries;
}

void FakePlatformServer::OnService(const std::string& serviceCode, ServiceHandler handler) {
    std::lock_guard lock(m_mutex);
    // A later registration for the same code replaces the earlier one.
    m_handlers[serviceCode] = std::move(handler);
}

void FakePlatformServer::SetCertKey(const std::string& certKey) {
    std::lock_guard lock(m_mutex);
    m_certKey = certKey;
    // A separate flag keeps a key that was set apart from the default, which echoes the CERT_KEY
    // the request sent.
    m_certKeySet = true;
}

void FakePlatformServer::SetUpdateFileContent(const std::string& fileName, std::string bytes) {
    std::lock_guard lock(m_mutex);
    m_fileContents[fileName] = std::move(bytes);
}

void FakePlatformServer::SetUpdateFiles(std::vector<std::pair<std::string, std::string>> files) {
    std::lock_guard lock(m_mutex);
    m_updateFiles = std::move(files);
}

std::vector<FakePlatformServer::Envelope> FakePlatformServer::Envelopes(
    const std::string& serviceCode) const {
    std::vector<Envelope> out;
    // Reads the peer's records afresh on each call and skips other paths, so the result matches
    // what Answer saw.
    for (const RecordedRequest& request : m_peer.Requests()) {
        if (!IsEnvelopePath(request.path)) continue;
        Envelope e = Read(request);
        if (serviceCode.empty() || e.serviceCode == serviceCode) out.push_back(std::move(e));
    }
    return out;
}

std::string FakePlatformServer::ReplyText(const std::string& traceNo,
                                          const std::string& serviceCode,
                                          const std::string& resCode, const std::string& resMsg,
                                          const Json::Value& body) {
    Json::Value root(Json::objectValue);
    Json::Value& header = root["header"];
    header["TRACE_NO"] = traceNo;
    header["SERVICE_CODE"] = serviceCode;
    header["RES_CODE"] = resCode;
    header["RES_MSG"] = resMsg;
    // A null body is left out entirely; empty indentation makes the writer emit compact
    // single-line JSON.
    if (!body.isNull()) root["body"] = body;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, root);
}

FakeReply FakePlatformServer::Reply(const Envelope& request, const std::string& resCode,
                                    const std::string& resMsg, const Json::Value& body) {
    return FakeReply::Json(ReplyText(request.traceNo, request.serviceCode, resCode, resMsg, body));
}

FakeReply FakePlatformServer::Answer(const RecordedRequest& request) {
    // Only the envelope paths are answered; anything else gets a bare 404.
    if (!IsEnvelopePath(request.path)) {
        FakeReply notFound;
        notFound.status = 404;
        return notFound;
    }
    Envelope envelope = Read(request);
    ServiceHandler handler;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_handlers.find(envelope.serviceCode);
        // The handler is copied out under the lock and called after the lock is released, so it
        // may call OnService or the setters without deadlocking.
        if (it != m_handlers.end()) handler = it->second;
    }
    return handler ? handler(envelope) : DefaultAnswer(envelope);
}

FakeReply FakePlatformServer::DefaultAnswer(const Envelope& envelope) {
    std::lock_guard lock(m_mutex);
    // Without SetCertKey, the reply echoes the CERT_KEY from the request's body.
    const std::string certKey = m_certKeySet ? m_certKey : envelope.Member("CERT_KEY");
    Json::Value body(Json::objectValue);
    if (envelope.serviceCode == "ZENTOBA_ORDER_MOD") {
        body["CERT_KEY"] = certKey;
        body["ORDER_NO"] = envelope.Member("ORDER_NO");
        body["ORDER_STATE"] = envelope.Member("ORDER_STATE");
        return Reply(envelope, "0000", "SUCCESS", body);
    }
    if (envelope.serviceCode == "ZENTOBA_UPDATE_CHECK_V2") {
        body["CERT_KEY"] = certKey;
        // The count is sent as text and always equals the length of FILE_LIST.
        body["UPDATE_CNT"] = std::to_string(m_updateFiles.size());
        Json::Value& list = body["FILE_LIST"] = Json::Value(Json::arrayValue);
        for (const auto& [name, version] : m_updateFiles) {
            Json::Value file(Json::objectValue);
            file["FILE_NAME"] = name;
            file["FILE_VERSION"] = version;
            list.append(file);
        }
        return Reply(envelope, "0000", "SUCCESS", body);
    }
    // DownloadAnswer still runs under this lock, which its reads of m_fileContents depend on.
    if (envelope.serviceCode == "ZENTOBA_UPDATE_DOWN_V2") return DownloadAnswer(envelope, certKey);
    if (envelope.serviceCode == "DLVY_STORE_MAPPING_ADD")
        return Reply(envelope, "0000", "SUCCESS", body);
    // Any other code gets RES_CODE 9999 with an empty body object.
    return Reply(envelope, "9999", "UNKNOWN_SERVICE", body);
}

// Called with m_mutex held.
FakeReply FakePlatformServer::DownloadAnswer(const Envelope& envelope, const std::string& certKey) {
    constexpr std::size_t kPage = 4096;
    Json::Value body(Json::objectValue);
    body["CERT_KEY"] = certKey;
    auto file = m_fileContents.find(envelope.Member("FILE_NAME"));
    const std::string pageText = envelope.Member("PAGE");
    // PAGE must be a non-empty string of decimal digits, so a signed or negative page is refused
    // like a missing file.
    if (file == m_fileContents.end() || pageText.empty() ||
        pageText.find_first_not_of("0123456789") != std::string::npos)
        return Reply(envelope, "9999", "NO_FILE", body);
    const std::string& bytes = file->second;
    const std::size_t page = std::stoul(pageText);
    // Pages are 4096-byte slices numbered from 0. Example: a 10000-byte file has maxPage
    // (10000-1)/4096 = 2, and page 2 carries bytes 8192 to 9999; an empty file has only page 0,
    // sent with an empty FILE.
    const std::size_t maxPage = bytes.empty() ? 0 : (bytes.size() - 1) / kPage;
    if (page > maxPage) return Reply(envelope, "9999", "NO_PAGE", body);
    std::string encoded;
    // The StringSource owns and deletes the filter chain; false turns off the encoder's line
    // breaks, so FILE is a single line of base64.
    CryptoPP::StringSource(bytes.substr(page * kPage, kPage), true,
                           new CryptoPP::Base64Encoder(new CryptoPP::StringSink(encoded), false));
    body["FILE_NAME"] = file->first;
    body["PAGE"] = std::to_string(page);
    body["MAX_PAGE"] = std::to_string(maxPage);
    body["FILE"] = encoded;
    return Reply(envelope, "0000", "SUCCESS", body);
}
