#include "db/store_dao.h"

#include <gtest/gtest.h>

#include "settings_db_fixture.h"
#include "support/fake_clock.h"

namespace {

class StoreDaoTest : public SettingsDbTest {
  protected:
    // A store as the store page makes it: flagged new and modified, no id yet.
    static std::unique_ptr<CompanyRecord> NewStore(const std::string& name,
                                                   const std::string& code = "") {
        auto r = std::make_unique<CompanyRecord>();
        r->comp_nm = name;
        r->biz_no = "123-45-67890";
        r->owner_nm = "김사장";
        r->shop_phone = "02-123-4567";
        r->jibun_addr1 = "서울특별시";
        r->jibun_addr2 = "강남구";
        r->jibun_addr3 = "역삼동";
        r->jibun_addr4 = "";
        r->jibun_addr_num = "123-4";
        r->road_addr = "테헤란로";
        r->road_addr_num = "152";
        r->addr_detail = "1층";
        r->gps_lat = "37.500";
        r->gps_lan = "127.036";
        r->mb_link_code = code;
        r->is_new = 1;
        r->is_modified = 1;
        return r;
    }

    FakeClock clock;
};

TEST_F(StoreDaoTest, NewStoreIsInsertedWithItsTimeAndIdAndLoadsAgain) {
    clock.SetNow({2026, 12, 12, 10, 30, 5, 42, 6});
    CompanyList list;
    list.push_back(NewStore("골목's 분식", "MB-1"));
    ASSERT_EQ(ModifyStoreCompDaoById(session, list, &err), DaoOk) << err;

    const CompanyRecord& r = *list.front();
    EXPECT_EQ(r.is_new, 0);
    EXPECT_EQ(r.is_modified, 0);
    EXPECT_EQ(Sql("SELECT comp_id, comp_nm, create_datetime, mb_link_code, comp_enable, "
                  "addr_detail FROM s_comp"),
              std::to_string(r.comp_id) + "|골목's 분식|2026-12-12 10:30:05.042|MB-1|1|1층\n");
    EXPECT_GT(r.comp_id, 0);

    CompanyList loaded;
    ASSERT_EQ(SelectStoreCompDao(session, loaded, &err), DaoOk);
    ASSERT_EQ(loaded.size(), 1u);
    const CompanyRecord& l = *loaded.front();
    EXPECT_EQ(l.comp_id, r.comp_id);
    EXPECT_EQ(l.list_index, -1);
    EXPECT_EQ(l.comp_nm, "골목's 분식");
    EXPECT_EQ(l.road_addr, "테헤란로");
    EXPECT_EQ(l.gps_lat, "37.500");
    EXPECT_EQ(l.gps_lan, "127.036");
    EXPECT_EQ(l.mb_link_code, "");  // the loader leaves the platform's key out
    EXPECT_EQ(l.comp_enable, 1);
    EXPECT_EQ(l.is_new + l.is_modified + l.is_deleted, 0);
}

// Two stores of one name made within one second: each keeps its own row, so editing or
// deleting one never touches the other.
TEST_F(StoreDaoTest, StoresOfOneNameKeepTheirOwnRows) {
    clock.SetNow({2026, 12, 12, 10, 30, 5, 900, 6});
    CompanyList list;
    list.push_back(NewStore("본점"));
    ASSERT_EQ(ModifyStoreCompDaoById(session, list, &err), DaoOk);
    clock.SetNow({2026, 12, 12, 10, 30, 5, 100, 6});  // the clock stepped back
    list.push_back(NewStore("본점"));
    ASSERT_EQ(ModifyStoreCompDaoById(session, list, &err), DaoOk);
    int first = list.front()->comp_id, second = list.back()->comp_id;
    ASSERT_NE(first, second);
    EXPECT_EQ(Sql("SELECT comp_id, create_datetime FROM s_comp ORDER BY comp_id"),
              std::to_string(first) + "|2026-12-12 10:30:05.900\n" + std::to_string(second) +
                  "|2026-12-12 10:30:05.100\n");

    list.front()->owner_nm = "박사장";
    list.front()->is_modified = 1;
    list.back()->is_modified = 1;
    list.back()->is_deleted = 1;
    ASSERT_EQ(ModifyStoreCompDaoById(session, list, &err), DaoOk);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front()->comp_id, first);
    EXPECT_EQ(Sql("SELECT comp_id, owner_nm FROM s_comp"), std::to_string(first) + "|박사장\n");
}

TEST_F(StoreDaoTest, DisabledStoresStayStoredButAreNotLoaded) {
    CompanyList list;
    ASSERT_EQ(SelectStoreCompDao(session, list, &err), DaoOk);  // empty table
    EXPECT_TRUE(list.empty());

    Sql("INSERT INTO s_comp (comp_id, comp_nm, comp_enable, delivery_type) VALUES "
        "(7, 'C', 1, '11000'), (3, 'A', 0, ''), (5, 'B', 1, '10000')");
    Sql("INSERT INTO s_comp (comp_id, comp_nm) VALUES (9, 'D')");  // column default
    ASSERT_EQ(SelectStoreCompDao(session, list, &err), DaoOk);
    ASSERT_EQ(list.size(), 3u);
    auto it = list.begin();
    EXPECT_EQ((*it)->comp_nm, "B");
    EXPECT_EQ((*it)->delivery_type, "10000");
    EXPECT_EQ((*++it)->comp_nm, "C");
    EXPECT_EQ((*++it)->comp_nm, "D");
    EXPECT_EQ(Sql("SELECT count(*) FROM s_comp"), "4\n");
}

TEST_F(StoreDaoTest, ByIdWritesByRowAndDropsDeletedRecords) {
    Sql("INSERT INTO s_comp (comp_id, comp_nm, delivery_type, mb_link_code) VALUES "
        "(1, 'A', '11000', 'MB-A'), (2, 'B', '10000', 'MB-B')");
    CompanyList list;
    // Flagged new, but its id names a stored row: updated, not inserted.
    auto a = NewStore("A2");
    a->comp_id = 1;
    a->delivery_type = "00001";  // the page never writes it
    list.push_back(std::move(a));
    // Deleted: its row goes and the record leaves the list; the ones after it are written.
    auto b = std::make_unique<CompanyRecord>();
    b->comp_id = 2;
    b->is_modified = b->is_deleted = 1;
    list.push_back(std::move(b));
    // Deleted before it was ever stored: nothing to delete, still dropped.
    auto ghost = NewStore("ghost");
    ghost->comp_id = 99;
    ghost->is_deleted = 1;
    list.push_back(std::move(ghost));
    // Neither stored nor new: left alone.
    auto stray = std::make_unique<CompanyRecord>();
    stray->comp_id = 50;
    stray->comp_nm = "stray";
    list.push_back(std::move(stray));
    list.push_back(NewStore("E"));

    ASSERT_EQ(ModifyStoreCompDaoById(session, list, &err), DaoOk) << err;
    ASSERT_EQ(list.size(), 3u);
    auto it = list.begin();
    EXPECT_EQ((*it)->comp_id, 1);
    EXPECT_EQ((*it)->is_modified, 0);
    EXPECT_EQ((*it)->is_new, 1);  // an update does not look at it
    EXPECT_EQ((*++it)->comp_nm, "stray");
    EXPECT_EQ((*it)->comp_id, 50);
    int e = (*++it)->comp_id;
    EXPECT_EQ(Sql("SELECT comp_id, comp_nm, delivery_type, mb_link_code FROM s_comp ORDER BY "
                  "comp_id"),
              "1|A2|11000|MB-A\n" + std::to_string(e) + "|E||\n");

    CompanyList empty;
    EXPECT_EQ(ModifyStoreCompDaoById(session, empty, &err), DaoOk);
}

// The store sync hands over every store of the platform flagged new.
TEST_F(StoreDaoTest, ByMBLinkCodeUpdatesKnownStoresAndInsertsTheOthers) {
    Sql("INSERT INTO s_comp (comp_id, comp_nm, mb_link_code, create_datetime) VALUES "
        "(4, 'Old name', 'mb-7', '2025-01-01 00:00:00.000'), (6, 'Gone', 'MB-9', '')");
    clock.SetNow({2026, 12, 12, 10, 30, 5, 7, 6});
    CompanyList list;
    auto known = NewStore("New name", "MB-7");  // the code compares without regard to case
    known->delivery_type = "11000";
    known->packing_discount = "1000";
    known->reservation_people_cnt = "4";
    known->comp_enable = 0;
    list.push_back(std::move(known));
    auto fresh = NewStore("Fresh", "MB-8");
    fresh->delivery_type = "10000";
    list.push_back(std::move(fresh));
    auto gone = NewStore("Gone", "MB-9");
    gone->is_deleted = 1;
    list.push_back(std::move(gone));

    ASSERT_EQ(ModifyStoreCompDaoByMBLinkCode(session, list, &err), DaoOk) << err;
    ASSERT_EQ(list.size(), 3u);  // the deleted record stays
    auto it = list.begin();
    EXPECT_EQ((*it)->comp_id, 4);
    EXPECT_EQ((*it)->is_modified, 0);
    int freshId = (*++it)->comp_id;
    EXPECT_EQ((*it)->is_new, 0);
    EXPECT_EQ((*++it)->is_deleted, 1);
    EXPECT_EQ((*it)->comp_id, 0);
    EXPECT_EQ(Sql("SELECT comp_id, comp_nm, mb_link_code, create_datetime, delivery_type, "
                  "packing_discount, reservation_people_cnt, comp_enable FROM s_comp ORDER BY "
                  "comp_id"),
              "4|New name|mb-7|2025-01-01 00:00:00.000|11000|1000|4|0\n" + std::to_string(freshId) +
                  "|Fresh|MB-8|2026-12-12 10:30:05.007|10000|||1\n");

    // The next sync: every store is found by its code; one that is neither stored nor new
    // reports the empty read-back and the walk goes on.
    for (auto& r : list) r->is_new = r->is_modified = 1;
    list.front()->comp_id = 0;
    auto stray = NewStore("Stray", "MB-0");
    stray->is_new = 0;
    list.push_front(std::move(stray));
    EXPECT_EQ(ModifyStoreCompDaoByMBLinkCode(session, list, &err), DaoEmpty);
    EXPECT_EQ(err, "ModifyStoreCompDaoByMBLinkCode Empty.");
    it = list.begin();
    EXPECT_EQ((*++it)->comp_id, 4);
    EXPECT_EQ((*++it)->comp_id, freshId);
    EXPECT_EQ(Sql("SELECT count(*) FROM s_comp"), "2\n");
}

// Stores that share a code (those the page made carry none) are all written, and each record
// keeps the row it came from.
TEST_F(StoreDaoTest, ByMBLinkCodeKeepsEachRecordOnItsOwnRow) {
    Sql("INSERT INTO s_comp (comp_id, comp_nm, mb_link_code) VALUES (2, 'A', ''), (3, 'B', '')");
    CompanyList list;
    for (int id : {3, 2}) {
        auto r = NewStore("X");
        r->comp_id = id;
        r->is_new = 0;
        list.push_back(std::move(r));
    }
    ASSERT_EQ(ModifyStoreCompDaoByMBLinkCode(session, list, &err), DaoOk);
    EXPECT_EQ(list.front()->comp_id, 3);
    EXPECT_EQ(list.back()->comp_id, 2);
    EXPECT_EQ(Sql("SELECT comp_nm FROM s_comp"), "X\nX\n");
}

}  // namespace
