/*
 * Stands in for the report server with one FakePeer. POST "/rms_api.do" always gets the same
 * success JSON, and any other request gets a bare 404. Nothing is parsed when a request arrives.
 * Reports reads the peer's recorded requests later, keeps those on "/rms_api.do" and parses each
 * body. Statuses reduces those reports to their body STATUS.
 */
#include "fakes/fake_report_server.h"

#include <json/reader.h>

#include <memory>

#include "core/endpoints.h"

namespace {

// Returns "" when root is not an object, when `part` is missing or not an object, or when the
// member is not a string.
std::string StringOf(const Json::Value& root, const char* part, const std::string& name) {
    if (!root.isObject() || !root[part].isObject()) return "";
    const Json::Value& v = root[part][name];
    return v.isString() ? v.asString() : "";
}

}  // namespace

std::string FakeReportServer::Report::Header(const std::string& name) const {
    return StringOf(root, "header", name);
}

std::string FakeReportServer::Report::Body(const std::string& name) const {
    return StringOf(root, "body", name);
}

FakeReportServer::FakeReportServer() {
    m_peer.Route("POST", "/rms_api.do", [](const RecordedRequest&) {
        return FakeReply::Json(R"({"RES_CODE":"0000","RES_MSG":"SUCCESS"})");
    });
    m_peer.SetDefault([](const RecordedRequest&) {
        FakeReply notFound;
        notFound.status = 404;
        return notFound;
    });
}

FakeReportServer::~FakeReportServer() {
    m_peer.Stop();
}

std::string FakeReportServer::ConnectTo() const {
    // The report server's host is sent to kPosBackendTarget's port.
    return m_peer.ConnectTo(GetEndpointHost("report_server"), kPosBackendTarget.port);
}

std::vector<FakeReportServer::Report> FakeReportServer::Reports() const {
    std::vector<Report> out;
    for (const RecordedRequest& request : m_peer.Requests()) {
        // Only the path is checked, so a request on "/rms_api.do" with any method is counted as a
        // report.
        if (request.path != "/rms_api.do") continue;
        Report report{request, Json::Value()};
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        // A body that fails to parse leaves root null, so Header and Body give "" for it.
        if (!reader->parse(request.body.data(), request.body.data() + request.body.size(),
                           &report.root, &errors))
            report.root = Json::Value();
        out.push_back(std::move(report));
    }
    return out;
}

std::vector<std::string> FakeReportServer::Statuses() const {
    std::vector<std::string> statuses;
    // There is one entry per report, "" where STATUS is missing, so indexes line up with
    // Reports().
    for (const Report& report : Reports()) statuses.push_back(report.Body("STATUS"));
    return statuses;
}
