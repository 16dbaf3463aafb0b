/*
 * Tests the delivery-agency link DAO against a settings database. ModifyDeliveryDao writes records
 * flagged new, modified or deleted and clears their flags. SelectDeliveryDao reads every stored
 * link back with its store's name. SelectCompDlvyDao returns only links in state "L", keyed by
 * agency code. Each test builds records with NewLink, saves them, then checks the s_dlvy table
 * with plain SQL.
 */
#include "db/agency_link_dao.h"

#include <gtest/gtest.h>

#include "db/delivery_dao.h"
#include "settings_db_fixture.h"

namespace {

class AgencyLinkDaoTest : public SettingsDbTest {
  protected:
    void SetUp() override {
        SettingsDbTest::SetUp();
        // Two stores exist so that each loaded link can be checked to carry the name of its own
        // comp_id.
        Sql("INSERT INTO s_comp (comp_id, comp_nm) VALUES (1, '본점'), (2, '2호점')");
    }

    // A link as the agency page makes it.
    static std::unique_ptr<DeliveryAgencyRecord> NewLink(int compId, const std::string& name,
                                                         const std::string& nick,
                                                         const std::string& code,
                                                         const std::string& state) {
        auto r = std::make_unique<DeliveryAgencyRecord>();
        r->comp_id = compId;
        r->agency_name = name;
        r->agency_nick = nick;
        // The agency code is name and nick joined, so the dispatch map's key in the first test is
        // "생각대로주방's".
        r->agency_code = name + nick;
        r->link_code = code;
        r->link_state = state;
        // With both flags set, ModifyDeliveryDao inserts the record and fills in its dlvy_id,
        // which the tests read back.
        r->is_modified = r->is_new = 1;
        return r;
    }
};

TEST_F(AgencyLinkDaoTest, LinksOfEveryStateAreStoredAndLoaded) {
    DeliveryAgencyList list;
    ASSERT_EQ(SelectDeliveryDao(session, list, &err), DaoOk);  // no link yet
    EXPECT_TRUE(list.empty());

    list.push_back(NewLink(2, "생각대로", "주방's", "P2P", "L"));
    list.push_back(NewLink(1, "바로고", "", "B-77", "R"));
    list.back()->deposit = 30000;
    list.back()->deposit_use = 1;
    ASSERT_EQ(ModifyDeliveryDao(session, list, &err), DaoOk) << err;
    for (auto& r : list) {
        EXPECT_EQ(r->is_modified, 0);
        EXPECT_EQ(r->is_new, 0);
    }
    // The ids come from the insert, and the expected rows are ordered by dlvy_id, so the link
    // inserted first comes first.
    int p2p = list.front()->dlvy_id, requested = list.back()->dlvy_id;
    EXPECT_EQ(Sql("SELECT dlvy_id, comp_id, agency_code, link_code, deposit, deposit_use, "
                  "link_state FROM s_dlvy ORDER BY dlvy_id"),
              std::to_string(p2p) + "|2|생각대로주방's|P2P|0|0|L\n" + std::to_string(requested) +
                  "|1|바로고|B-77|30000|1|R\n");

    DeliveryAgencyList loaded;
    ASSERT_EQ(SelectDeliveryDao(session, loaded, &err), DaoOk);
    ASSERT_EQ(loaded.size(), 2u);
    const DeliveryAgencyRecord& l = *loaded.back();
    EXPECT_EQ(l.dlvy_id, requested);
    EXPECT_EQ(l.list_index, -1);
    EXPECT_EQ(l.comp_id, 1);
    EXPECT_EQ(l.comp_nm, "본점");
    EXPECT_EQ(l.agency_nick, "");
    EXPECT_EQ(l.deposit, 30000);
    EXPECT_EQ(l.deposit_use, 1);
    EXPECT_EQ(l.link_state, "R");
    EXPECT_EQ(loaded.front()->comp_nm, "2호점");
    EXPECT_EQ(loaded.front()->agency_nick, "주방's");

    // Only the confirmed link reaches the dispatch, until the requested one is confirmed.
    AgencyMap agencies;
    // The "R" link is left out of the map; setting it to "L" and saving with is_modified set
    // brings it in under its code "바로고".
    ASSERT_EQ(SelectCompDlvyDao(session, agencies, &err), DaoOk) << err;
    ASSERT_EQ(agencies.size(), 1u);
    EXPECT_EQ(agencies.begin()->first, "생각대로주방's");
    list.back()->link_state = "L";
    list.back()->is_modified = 1;
    ASSERT_EQ(ModifyDeliveryDao(session, list, &err), DaoOk);
    agencies.clear();
    ASSERT_EQ(SelectCompDlvyDao(session, agencies, &err), DaoOk);
    EXPECT_EQ(agencies.count("바로고"), 1u);
}

// Two links of one agency and alias share their code; each keeps its own row.
TEST_F(AgencyLinkDaoTest, LinksOfOneCodeKeepTheirOwnRows) {
    DeliveryAgencyList list;
    list.push_back(NewLink(1, "부릉", "A", "V-1", "L"));
    list.push_back(NewLink(2, "부릉", "A", "V-2", "L"));
    ASSERT_EQ(ModifyDeliveryDao(session, list, &err), DaoOk);
    int first = list.front()->dlvy_id, second = list.back()->dlvy_id;
    // A shared agency code still gives two rows, and the later update changes only the first, so
    // writes go by dlvy_id and not by code.
    ASSERT_NE(first, second);

    list.front()->link_code = "V-1b";
    list.front()->is_modified = 1;
    ASSERT_EQ(ModifyDeliveryDao(session, list, &err), DaoOk);
    EXPECT_EQ(Sql("SELECT dlvy_id, link_code FROM s_dlvy ORDER BY dlvy_id"),
              std::to_string(first) + "|V-1b\n" + std::to_string(second) + "|V-2\n");
}

TEST_F(AgencyLinkDaoTest, OnlyFlaggedLinksAreWrittenAndADeletedOneStaysDeleted) {
    DeliveryAgencyList list;
    list.push_back(NewLink(1, "바로고", "", "B-1", "R"));
    list.push_back(NewLink(1, "부릉", "", "V-1", "L"));
    ASSERT_EQ(ModifyDeliveryDao(session, list, &err), DaoOk);
    DeliveryAgencyRecord& confirmed = *list.front();
    DeliveryAgencyRecord& dropped = *list.back();

    // The status thread confirms the first; the page deletes the second; an unflagged change
    // is not written.
    confirmed.link_state = "L";
    confirmed.link_code = "B-1x";
    confirmed.is_modified = 1;
    // After the save both flags stay set on the deleted record, so a repeated save deletes its row
    // again.
    dropped.is_modified = dropped.is_deleted = 1;
    dropped.agency_nick = "not written";
    // Flagged deleted but never stored: nothing is inserted for it.
    list.push_back(NewLink(2, "부릉", "never stored", "V-2", "L"));
    list.back()->is_deleted = 1;
    ASSERT_EQ(ModifyDeliveryDao(session, list, &err), DaoOk);
    ASSERT_EQ(list.size(), 3u);  // the deleted records stay until the reload
    EXPECT_EQ(confirmed.is_modified, 0);
    EXPECT_EQ(dropped.is_modified, 1);
    EXPECT_EQ(dropped.is_deleted, 1);
    // Changed after the save with no flag set, so the save below does not write it and agency_nick
    // stays empty.
    confirmed.agency_nick = "not flagged";
    EXPECT_EQ(Sql("SELECT link_code, link_state, agency_nick FROM s_dlvy"), "B-1x|L|\n");

    // Before the reload the same list is written again: the deleted row is deleted again.
    err.clear();
    // Deleting a row that is already gone is no error: the result is DaoOk and err stays empty.
    ASSERT_EQ(ModifyDeliveryDao(session, list, &err), DaoOk);
    EXPECT_EQ(err, "");
    EXPECT_EQ(Sql("SELECT count(*) FROM s_dlvy"), "1\n");
    EXPECT_EQ(Sql("SELECT agency_nick FROM s_dlvy"), "\n");
}

}  // namespace
