#include "fakes/fake_geocode_page.h"

#include "core/agency_endpoints.h"
#include "fakes/fake_json.h"
#include "os/cp949.h"

namespace {

// The address a request asks for: the query's value with "+" as a blank, %-decoded, read as
// CP949. None without a query parameter.
std::optional<std::string> AskedAddress(const RecordedRequest& request) {
    // The parameter counts only at the start of the query or right after an "&", so a name such as
    // "xquery=" does not match.
    if (!request.query.starts_with("query=") && request.query.find("&query=") == std::string::npos)
        return std::nullopt;
    RecordedRequest blanks = request;
    std::string query;
    // Each "+" is turned into "%20" before the value is read, so the %-decoding yields a blank for
    // it; "a+b" becomes "a%20b".
    for (char c : request.query) query += c == '+' ? std::string("%20") : std::string(1, c);
    blanks.query = query;
    // Converting from CP949 lets the result match the UTF-8 keys given to SetDocument.
    return Cp949ToUtf8(blanks.Query("query"));
}

}  // namespace

// address_name joins region1, region2, region3 and mainNo with blanks; subNo is left out of it.
// The coordinates are fixed.
Json::Value FakeGeocodePage::Document(const Place& place) {
    Json::Value document;
    Json::Value& address = document["address"];
    address["address_name"] =
        place.region1 + " " + place.region2 + " " + place.region3 + " " + place.mainNo;
    address["region_1depth_name"] = place.region1;
    address["region_2depth_name"] = place.region2;
    address["region_3depth_name"] = place.region3;
    address["region_3depth_h_name"] = "";
    address["mountain_yn"] = place.mountain;
    address["main_address_no"] = place.mainNo;
    address["sub_address_no"] = place.subNo;
    address["x"] = "127.0364";
    address["y"] = "37.5006";
    if (place.hasRoad) {
        Json::Value& road = document["road_address"];
        road["road_name"] = place.roadName;
        road["main_building_no"] = place.mainBuilding;
        road["sub_building_no"] = place.subBuilding;
        road["building_name"] = "";
    } else {
        // A place without a road address gets an explicit null "road_address", not a missing
        // member.
        document["road_address"] = Json::Value();
    }
    document["address_name"] = address["address_name"];
    return document;
}

FakeGeocodePage::FakeGeocodePage() {
    m_peer.SetDefault([this](const RecordedRequest& r) { return Answer(r); });
}

FakeGeocodePage::~FakeGeocodePage() {
    // Stopping the peer first means no request still in flight can run Answer against the maps,
    // which are declared after m_peer and so destroyed before it.
    m_peer.Stop();
}

std::string FakeGeocodePage::ConnectTo() const {
    return m_peer.ConnectTo(GetEndpointHost("geocode_page"), kGeocodePageTarget.port);
}

void FakeGeocodePage::SetDocument(const std::string& address, Json::Value document) {
    std::lock_guard lock(m_mutex);
    m_documents[address] = std::move(document);
}

void FakeGeocodePage::SetDefaultDocument(std::optional<Json::Value> document) {
    std::lock_guard lock(m_mutex);
    m_default = std::move(document);
}

std::vector<std::string> FakeGeocodePage::Asked() const {
    std::vector<std::string> asked;
    for (const RecordedRequest& request : m_peer.Requests())
        if (auto address = AskedAddress(request)) asked.push_back(*address);
    return asked;
}

std::string FakeGeocodePage::ReplyText(const Json::Value& documents) {
    Json::Value root;
    // A null argument becomes an empty array, so total_count is 0; a single appended document
    // gives 1.
    root["documents"] = documents.isNull() ? Json::Value(Json::arrayValue) : documents;
    root["meta"]["total_count"] = root["documents"].size();
    return WriteJsonLine(root);
}

FakeReply FakeGeocodePage::Answer(const RecordedRequest& request) {
    const std::optional<std::string> address = AskedAddress(request);
    if (request.method != "GET" || request.path != kPath || !address) {
        FakeReply notFound;
        notFound.status = 404;
        return notFound;
    }
    // An exact address match wins over the default. With neither, the reply is an empty list.
    Json::Value documents(Json::arrayValue);
    {
        std::lock_guard lock(m_mutex);
        auto it = m_documents.find(*address);
        if (it != m_documents.end())
            documents.append(it->second);
        else if (m_default)
            documents.append(*m_default);
    }
    return FakeReply::Json(ReplyText(documents));
}
