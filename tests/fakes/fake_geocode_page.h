#pragma once
#include <json/value.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_peer.h"

// The maker's geocode page on loopback: its host from the settings of the program folder in use
// ([hosts] geocode_page), plain HTTP on port 80, GET "/vorlanPOS/vorlan/map/t2_dgeocode_winhttp.
// html?query=<the address URL-encoded from its CP949 bytes>", answered in the layout of the
// Kakao address search: {"documents": [...], "meta": {"total_count": n}}. Every request is
// recorded; another path or verb is 404.
//
//   FakeGeocodePage geocodePage;
//   geocodePage.SetDocument("서울 강남구 역삼동 823", FakeGeocodePage::Document({...}));
//   folder.SetSetting("network", "connect_to", geocodePage.ConnectTo());
//
// An address with a document of its own gets it; any other the default document when one is
// set, else no document at all.
class FakeGeocodePage {
  public:
    static constexpr char kPath[] = "/vorlanPOS/vorlan/map/t2_dgeocode_winhttp.html";

    // One parcel and its road address as the page describes them.
    struct Place {
        std::string region1, region2, region3;
        std::string mountain = "N";
        std::string mainNo, subNo;
        std::string roadName, mainBuilding, subBuilding;
        bool hasRoad = true;  // false: "road_address" null, as for a parcel without one
    };
    static Json::Value Document(const Place& place);

    FakeGeocodePage();
    ~FakeGeocodePage();
    FakeGeocodePage(const FakeGeocodePage&) = delete;
    FakeGeocodePage& operator=(const FakeGeocodePage&) = delete;

    std::string ConnectTo() const;
    FakePeer& Peer() { return m_peer; }

    void SetDocument(const std::string& address, Json::Value document);
    void SetDefaultDocument(std::optional<Json::Value> document);

    // The addresses asked, in order, as the page read them (the CP949 query back in UTF-8);
    // a request without a query parameter gives none.
    std::vector<std::string> Asked() const;

    // {"documents": documents, "meta": {"total_count": n}}.
    static std::string ReplyText(const Json::Value& documents);

  private:
    FakeReply Answer(const RecordedRequest& request);

    FakePeer m_peer;
    mutable std::mutex m_mutex;
    std::map<std::string, Json::Value> m_documents;
    std::optional<Json::Value> m_default;
};
