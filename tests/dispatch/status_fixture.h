#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "db/agency_link_dao.h"
#include "dispatch/store_mapping.h"
#include "dispatch_fixture.h"
#include "fakes/fake_platform_server.h"
#include "platform/platform_server.h"

// What the delivery status pass works on besides the dispatchers' part: the user's settings
// database (from the built template) with one store, the agency-link list published as the
// main window publishes it, and the platform server's mapping interface on loopback next to
// the report server.
class StatusFixture : public DispatchFixture {
  protected:
    void SetUp() override {
        DispatchFixture::SetUp();
        folder.SetSetting("network", "connect_to",
                          reports.ConnectTo() + "," + platformServer.ConnectTo());
        std::filesystem::copy_file(folder.File("data/QVST.mdb"), folder.File("QVST.mdb"));
        std::string err;
        ASSERT_EQ(settingsDb.Open(folder.File("QVST.mdb"), &err), 0) << err;
        settingsDb.Execute("INSERT INTO s_comp (comp_id, comp_nm) VALUES (1, '골목분식')");
        g_pSettingsDb = &settingsDb;
        g_pDeliveryList = &links;
    }
    void TearDown() override {
        g_pDeliveryList = nullptr;
        g_pSettingsDb = nullptr;
        DispatchFixture::TearDown();
    }

    // A stored link of the store, as the agency page saves it.
    DeliveryAgencyRecord& AddLink(const std::string& agencyName, const std::string& linkCode,
                                  const std::string& linkState) {
        auto link = std::make_unique<DeliveryAgencyRecord>();
        link->comp_id = 1;
        link->agency_name = agencyName;
        link->agency_code = agencyName;
        link->link_code = linkCode;
        link->link_state = linkState;
        link->is_new = link->is_modified = 1;
        DeliveryAgencyRecord& added = *link;
        links.push_back(std::move(link));
        std::string err;
        EXPECT_EQ(ModifyDeliveryDao(session, links, &err), DaoOk) << err;
        return added;
    }
    // "link_code|link_state" of a stored link.
    std::string StoredLink(int dlvyId) {
        std::string value;
        settingsDb.Query(
            "SELECT link_code, link_state FROM s_dlvy WHERE dlvy_id = ?", {dlvyId},
            [&](const Row& row) { value = row["link_code"] + "|" + row["link_state"]; });
        return value;
    }

    // The platform server's answer to a mapping search.
    void AnswerMapping(std::function<Json::Value(const FakePlatformServer::Envelope&)> body) {
        platformServer.OnService(
            kServiceStoreMappingSearch, [body](const FakePlatformServer::Envelope& request) {
                return FakePlatformServer::Reply(request, "0000", "SUCCESS", body(request));
            });
    }
    std::vector<FakePlatformServer::Envelope> MappingSearches() const {
        return platformServer.Envelopes(kServiceStoreMappingSearch);
    }

    FakePlatformServer platformServer;
    Database settingsDb;
    DeliveryAgencyList links;
};
