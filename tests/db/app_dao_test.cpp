/*
 * Tests the order-app link DAO. SelectAppDao loads only rows with comp_enable set, in app_id
 * order, with the store's name joined in. ModifyAppDaoById writes every record by app_id,
 * inserting new ones and dropping deleted ones from the list. ModifyAppDaoByLinkCode matches
 * stored rows by link code, inserts records flagged new and deletes rows whose records are flagged
 * deleted. The tests seed rows with plain SQL or through the DAO, then compare s_app rows read
 * back with Rows.
 */
#include "db/app_dao.h"

#include <gtest/gtest.h>

#include "settings_db_fixture.h"

namespace {

class AppDaoTest : public SettingsDbTest {
  protected:
    void SetUp() override {
        SettingsDbTest::SetUp();
        Sql("INSERT INTO s_comp (comp_id, comp_nm) VALUES (1, '본점'), (2, '2호점')");
    }

    // A link as the order-app page or the store sync makes it.
    static std::unique_ptr<AppRecord> NewApp(int compId, const std::string& app,
                                             const std::string& storeAtApp,
                                             const std::string& code = "") {
        auto r = std::make_unique<AppRecord>();
        r->comp_id = compId;
        r->app_name = app;
        r->app_comp_nm = storeAtApp;
        // The app code is the app name joined to the store name, so two records built alike share
        // a code.
        r->app_code = app + storeAtApp;
        r->link_code = code;
        r->is_modified = r->is_new = 1;
        return r;
    }

    std::string Rows(const std::string& columns) const {
        return Sql("SELECT " + columns + " FROM s_app ORDER BY app_id");
    }
};

TEST_F(AppDaoTest, LinksInUseLoadInIdOrder) {
    AppList list;
    ASSERT_EQ(SelectAppDao(session, list, &err), DaoOk);
    EXPECT_TRUE(list.empty());

    // Row 4 has comp_enable 0, so only rows 6 and 9 load, and they come in app_id order despite
    // the order of the insert.
    Sql("INSERT INTO s_app (app_id, comp_id, app_code, app_name, app_comp_nm, link_code, "
        "net_auth_key, shop_id, shop_pw, is_open, comp_enable) VALUES "
        "(9, 2, 'Zentoba2호점', 'Zentoba', '2호점', '77', 'k', 'id', 'pw', 1, 1),"
        "(4, 1, 'Zentoba본점', 'Zentoba', '본점', '76', '', '', '', 0, 0),"
        "(6, 1, 'Other본점', 'Other', '본점', 'o-1', '', '', '', 0, 1)");
    ASSERT_EQ(SelectAppDao(session, list, &err), DaoOk);
    ASSERT_EQ(list.size(), 2u);
    const AppRecord& a = *list.front();
    EXPECT_EQ(a.app_id, 6);
    EXPECT_EQ(a.comp_nm, "본점");
    EXPECT_EQ(a.list_index, -1);
    const AppRecord& b = *list.back();
    EXPECT_EQ(b.app_id, 9);
    EXPECT_EQ(b.comp_id, 2);
    EXPECT_EQ(b.comp_nm, "2호점");
    EXPECT_EQ(b.app_code, "Zentoba2호점");
    EXPECT_EQ(b.link_code, "77");
    EXPECT_EQ(b.net_auth_key, "k");
    EXPECT_EQ(b.shop_id, "id");
    EXPECT_EQ(b.shop_pw, "pw");
    EXPECT_EQ(b.is_open, 1);
    EXPECT_EQ(b.comp_enable, 1);
    EXPECT_EQ(b.is_new + b.is_modified + b.is_deleted, 0);
}

TEST_F(AppDaoTest, PageSavesInsertUpdateAndDeleteByRow) {
    AppList list;
    list.push_back(NewApp(1, "배달앱", "김밥's 본점"));
    // Duplicate app codes are accepted: each record gets its own app_id.
    list.push_back(NewApp(1, "배달앱", "김밥's 본점"));  // the same app code twice
    ASSERT_EQ(ModifyAppDaoById(session, list, &err), DaoOk) << err;
    int first = list.front()->app_id, second = list.back()->app_id;
    ASSERT_NE(first, second);
    ASSERT_GT(first, 0);
    EXPECT_EQ(list.front()->is_new + list.front()->is_modified, 0);
    // A new link is closed and in use, so it loads again.
    EXPECT_EQ(Rows("app_id, app_comp_nm, is_open, comp_enable"),
              std::to_string(first) + "|김밥's 본점|0|1\n" + std::to_string(second) +
                  "|김밥's 본점|0|1\n");

    // Every record is written, flagged or not; comp_enable is not the page's.
    AppRecord& a = *list.front();
    a.is_open = 1;
    a.comp_enable = 0;
    a.link_code = "L-1";
    AppRecord& b = *list.back();
    b.is_modified = b.is_deleted = 1;
    // The stored record flagged deleted and this never-stored one both leave the list, and only
    // the first row remains in the table.
    auto ghost = NewApp(2, "x", "y");  // deleted before it was ever stored
    ghost->is_deleted = 1;
    list.push_back(std::move(ghost));
    ASSERT_EQ(ModifyAppDaoById(session, list, &err), DaoOk);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(Rows("app_id, link_code, is_open, comp_enable"),
              std::to_string(first) + "|L-1|1|1\n");
}

// The store sync merges the platform's stores: known codes update their row, new ones are
// inserted.
TEST_F(AppDaoTest, StoreSyncWritesByLinkCode) {
    Sql("INSERT INTO s_app (app_id, comp_id, app_code, app_name, app_comp_nm, link_code, "
        "is_open, comp_enable) VALUES (3, 1, 'Zentoba본점', 'Zentoba', '본점', 'z-76', 1, 1),"
        "(5, 2, 'Zentoba폐점', 'Zentoba', '폐점', '80', 0, 1)");
    AppList list;
    // "Z-76" finds the stored "z-76" row whatever the case. The row takes the record's comp_id,
    // name and open and enable values, but keeps its own link code and app_id 3.
    auto known = NewApp(2, "Zentoba", "본점 새이름", "Z-76");
    known->is_open = 0;
    known->comp_enable = 0;  // the platform stopped its orders
    list.push_back(std::move(known));
    auto fresh = NewApp(1, "Zentoba", "신규점", "81");
    list.push_back(std::move(fresh));
    // A deleted record whose link code is stored removes that row (id 5), and the record leaves
    // the list.
    auto closed = NewApp(2, "Zentoba", "폐점", "80");
    closed->is_deleted = 1;
    list.push_back(std::move(closed));

    ASSERT_EQ(ModifyAppDaoByLinkCode(session, list, &err), DaoOk) << err;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front()->app_id, 3);
    EXPECT_EQ(list.front()->is_modified, 0);
    int freshId = list.back()->app_id;
    EXPECT_EQ(list.back()->is_new, 0);
    EXPECT_EQ(Rows("app_id, comp_id, app_comp_nm, link_code, is_open, comp_enable"),
              "3|2|본점 새이름|z-76|0|0\n" + std::to_string(freshId) + "|1|신규점|81|0|1\n");

    // A record neither stored nor new reports the empty read-back; the walk goes on.
    auto stray = NewApp(1, "Zentoba", "stray", "99");
    // Its link code "99" matches no row and it is not new, so the call returns DaoEmpty. The
    // renamed store below is still written.
    stray->is_new = 0;
    list.push_front(std::move(stray));
    list.back()->app_comp_nm = "신규점2";
    EXPECT_EQ(ModifyAppDaoByLinkCode(session, list, &err), DaoEmpty);
    EXPECT_EQ(err, "ModifyAppDaoByLinkCode Empty.");
    EXPECT_EQ(list.back()->app_id, freshId);
    EXPECT_EQ(Rows("app_comp_nm"), "본점 새이름\n신규점2\n");
}

// An empty link code names every row without one: all are rewritten, each record keeps its
// own row, and a delete takes them all.
TEST_F(AppDaoTest, AnEmptyLinkCodeNamesEveryRowWithoutOne) {
    AppList list;
    list.push_back(NewApp(1, "A", "a"));
    list.push_back(NewApp(2, "B", "b"));
    ASSERT_EQ(ModifyAppDaoById(session, list, &err), DaoOk);
    int first = list.front()->app_id, second = list.back()->app_id;

    list.front()->shop_id = "one";
    list.back()->shop_id = "two";
    // Both records have empty link codes, so each write touches both rows and the last record's
    // "two" lands in every row, yet each record keeps its app_id.
    ASSERT_EQ(ModifyAppDaoByLinkCode(session, list, &err), DaoOk);
    EXPECT_EQ(list.front()->app_id, first);
    EXPECT_EQ(list.back()->app_id, second);
    EXPECT_EQ(Rows("shop_id"), "two\ntwo\n");

    list.back()->is_deleted = 1;
    // Deleting by the empty link code removes both rows, while only the flagged record leaves the
    // list.
    ASSERT_EQ(ModifyAppDaoByLinkCode(session, list, &err), DaoOk);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(Rows("count(*)"), "0\n");
}

}  // namespace
