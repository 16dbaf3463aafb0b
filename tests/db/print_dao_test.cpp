/*
 * Tests the printer-settings data access against the settings-database fixture. SelectPrintInfoDao
 * loads s_prt rows into a PrinterMap keyed by comp_id, with each store's name. ModifyPrintDao
 * walks the map, inserts, updates or deletes each record by its flags and clears those flags. It
 * stops at the first refused statement. SelectPrintComNoDao maps an app link code to the port of
 * that store's printer.
 */
#include "db/print_dao.h"

#include <gtest/gtest.h>

#include "settings_db_fixture.h"

namespace {

class PrintDaoTest : public SettingsDbTest {
  protected:
    void SetUp() override {
        SettingsDbTest::SetUp();
        // Two stores are added, so loaded printers can be checked against their store names; comp
        // 2 reads back as "2호점".
        Sql("INSERT INTO s_comp (comp_id, comp_nm) VALUES (1, '본점'), (2, '2호점')");
    }

    // A default printer as the printer page makes one at first start.
    static std::unique_ptr<PrinterRecord> NewPrinter(int compId, const std::string& port = "") {
        auto r = std::make_unique<PrinterRecord>();
        r->comp_id = compId;
        r->default_rc_cnt = 2;
        r->com_no = port;
        r->baudrate = "9600";
        r->is_origin_use = 1;
        // Both flags are set, so the first ModifyPrintDao inserts the record instead of updating
        // it.
        r->is_modified = r->is_new = 1;
        return r;
    }

    static void Add(PrinterMap& map, std::unique_ptr<PrinterRecord> r) {
        // The key is read into a local before r is handed to emplace.
        int compId = r->comp_id;
        map.emplace(compId, std::move(r));
    }
};

TEST_F(PrintDaoTest, NoPrinterYetIsTheEmptyResult) {
    PrinterMap map;
    // An empty s_prt gives DaoEmpty with this exact text, and the map stays empty.
    EXPECT_EQ(SelectPrintInfoDao(session, map, &err), DaoEmpty);
    EXPECT_EQ(err, "SelectPrintInfoDao Empty.");
    EXPECT_TRUE(map.empty());
}

// Every column travels both ways: each field is given a value of its own, written by the
// insert and again by the update, and read back.
TEST_F(PrintDaoTest, EveryFieldIsStoredAndLoaded) {
    PrinterMap map;
    auto r = NewPrinter(2, "COM3");
    int* first = &r->font_sz_ch_title;
    int* last = &r->font_bd_rc_app;
    // The 44 font fields must sit as one run of ints, from font_sz_ch_title to font_bd_rc_app. The
    // pointer walks below depend on that layout.
    ASSERT_EQ(last - first, 43);
    // Each field gets its index mod 4 plus 100. Field 0 gets 100 and field 43 gets 43 % 4 + 100 =
    // 103, as the SQL check below expects.
    for (int* f = first; f <= last; ++f) *f = static_cast<int>(f - first) % 4 + 100;
    r->default_ch_cnt = 1;
    r->is_storeinfo_use = 1;
    r->is_head_use = 1;
    r->head_text = "It's our 10th year! 감사합니다";
    r->is_tail_use = 1;
    r->tail_text = "또 오세요 'tail'";
    r->origin_text = "쌀: 국내산";
    // A copy is taken before the record moves into the map, so the insert is judged against what
    // was set.
    PrinterRecord written = *r;
    Add(map, std::move(r));
    ASSERT_EQ(ModifyPrintDao(session, map, &err), DaoOk) << err;
    PrinterRecord& stored = *map.begin()->second;
    EXPECT_EQ(stored.is_modified + stored.is_new, 0);
    // The insert assigns prt_id back to the record.
    EXPECT_GT(stored.prt_id, 0);
    EXPECT_EQ(stored.head_text, written.head_text);  // as typed, quotes undoubled
    // typeof checks that the font value is stored as an integer, not as text.
    EXPECT_EQ(
        Sql("SELECT prt_id, head_text, font_sz_ch_title, font_bd_rc_app, typeof(font_bd_rc_app) "
            "FROM s_prt"),
        std::to_string(stored.prt_id) + "|It's our 10th year! 감사합니다|100|103|integer\n");

    auto check = [&](const PrinterRecord& expected) {
        PrinterMap loaded;
        ASSERT_EQ(SelectPrintInfoDao(session, loaded, &err), DaoOk) << err;
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded.begin()->first, 2);
        const PrinterRecord& l = *loaded.begin()->second;
        EXPECT_EQ(l.prt_id, stored.prt_id);
        // Loaded records come back with list_index -1 and all three flags cleared.
        EXPECT_EQ(l.list_index, -1);
        EXPECT_EQ(l.comp_nm, "2호점");
        EXPECT_EQ(std::tie(l.comp_id, l.default_ch_cnt, l.default_rc_cnt, l.com_no, l.baudrate,
                           l.is_storeinfo_use, l.is_head_use, l.head_text, l.is_tail_use,
                           l.tail_text, l.is_origin_use, l.origin_text),
                  std::tie(expected.comp_id, expected.default_ch_cnt, expected.default_rc_cnt,
                           expected.com_no, expected.baudrate, expected.is_storeinfo_use,
                           expected.is_head_use, expected.head_text, expected.is_tail_use,
                           expected.tail_text, expected.is_origin_use, expected.origin_text));
        // The 44 font fields are compared by offset from the first one, and the index is reported
        // on a mismatch.
        for (int i = 0; i < 44; ++i)
            EXPECT_EQ((&l.font_sz_ch_title)[i], (&expected.font_sz_ch_title)[i]) << i;
        EXPECT_EQ(l.is_modified + l.is_new + l.is_deleted, 0);
    };
    check(written);

    // Every font field is raised by 100, to 200..203, so the update must write all of them.
    for (int* f = &stored.font_sz_ch_title; f <= &stored.font_bd_rc_app; ++f) *f += 100;
    stored.default_ch_cnt = 3;
    stored.com_no = "Kitchen's printer";
    stored.baudrate = "115200";
    stored.is_head_use = 0;
    stored.tail_text = "";
    stored.origin_text = "김치: 배추 국내산, 고춧가루 중국산 'it''s'";
    stored.is_modified = 1;
    // A snapshot is taken for the check before the save clears is_modified.
    PrinterRecord updated = stored;
    ASSERT_EQ(ModifyPrintDao(session, map, &err), DaoOk) << err;
    EXPECT_EQ(stored.is_modified, 0);
    check(updated);
}

// Two default printers of one store, both without a port: each keeps its own row, so the
// one deleted is the one the page meant.
TEST_F(PrintDaoTest, PrintersOfOneStoreKeepTheirOwnRows) {
    PrinterMap map;
    Add(map, NewPrinter(1));
    Add(map, NewPrinter(2, "COM1"));
    Add(map, NewPrinter(1));
    ASSERT_EQ(ModifyPrintDao(session, map, &err), DaoOk);
    ASSERT_EQ(map.count(1), 2u);
    auto range = map.equal_range(1);
    PrinterRecord& a = *range.first->second;
    PrinterRecord& b = *std::next(range.first)->second;
    ASSERT_NE(a.prt_id, b.prt_id);
    // Inserts follow map order, so a gets the smaller prt_id.
    EXPECT_LT(a.prt_id, b.prt_id);  // inserted in map order

    PrinterMap loaded;
    ASSERT_EQ(SelectPrintInfoDao(session, loaded, &err), DaoOk);
    ASSERT_EQ(loaded.count(1), 2u);
    // The loader returns the two comp 1 printers in prt_id order.
    EXPECT_EQ(loaded.equal_range(1).first->second->prt_id, a.prt_id);

    // The first is deleted, the second changed, an unflagged change is not written.
    int keep = b.prt_id;
    a.is_modified = a.is_deleted = 1;
    b.com_no = "COM4";
    b.is_modified = 1;
    // The comp 2 record is changed without is_modified. The final SQL shows COM1 is still stored.
    map.find(2)->second->com_no = "not flagged";
    auto dropped = NewPrinter(2, "COM9");  // made and removed before the save
    dropped->is_deleted = 1;
    // This record has is_deleted but no stored row. It is dropped from the map, so four entries
    // become two, a and it both gone.
    Add(map, std::move(dropped));
    ASSERT_EQ(ModifyPrintDao(session, map, &err), DaoOk);
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.find(1)->second->prt_id, keep);
    // comp 2 was inserted right after b in the first save, so its prt_id is keep + 1.
    EXPECT_EQ(Sql("SELECT prt_id, comp_id, com_no FROM s_prt ORDER BY prt_id"),
              std::to_string(keep) + "|1|COM4\n" + std::to_string(keep + 1) + "|2|COM1\n");
}

TEST_F(PrintDaoTest, ARefusedStatementStopsTheWalk) {
    // The trigger aborts only the insert of the COM7 printer, comp 2.
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON s_prt WHEN NEW.com_no = 'COM7' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    PrinterMap map;
    Add(map, NewPrinter(1, "COM1"));
    Add(map, NewPrinter(2, "COM7"));
    Add(map, NewPrinter(3, "COM3"));
    // comp 1 is written, comp 2 is refused and comp 3 is never tried.
    EXPECT_EQ(ModifyPrintDao(session, map, &err), DaoFailed);
    EXPECT_NE(err.find("refused"), std::string::npos) << err;
    EXPECT_EQ(map.find(2)->second->is_new, 0);  // cleared before it ran
    EXPECT_EQ(map.find(3)->second->is_new, 1);
    EXPECT_EQ(Sql("SELECT com_no FROM s_prt"), "COM1\n");
}

TEST_F(PrintDaoTest, ThePortOfTheStoreOfALinkCode) {
    // L-2 links to store 2 and L-1 to store 1. Store 1 has no printer.
    Sql("INSERT INTO s_app (app_id, comp_id, link_code) VALUES (1, 2, 'L-2'), (2, 1, 'L-1')");
    // Store 2 has two printers. prt_id 7 belongs to comp 0, which no link points at.
    Sql("INSERT INTO s_prt (prt_id, comp_id, com_no) VALUES (5, 2, 'COM5'), (6, 2, 'COM6'), "
        "(7, 0, 'COM0')");
    const struct {
        const char* code;
        int result;
        const char* port;
    } cases[] = {
        {"L-2", DaoOk, "COM5"},          // the store's first printer
        {"l-2", DaoOk, "COM5"},          // codes compare without regard to case
        {"L-1", DaoEmpty, "unchanged"},  // a store without a printer
        {"L-9", DaoEmpty, "unchanged"},  // no link: the storeless printer is not its
    };
    for (const auto& c : cases) {
        // port and err are reset on each pass, so a case that finds nothing shows "unchanged" and
        // only its own message.
        std::string port = "unchanged";
        err.clear();
        EXPECT_EQ(SelectPrintComNoDao(session, c.code, port, &err), c.result) << c.code;
        EXPECT_EQ(port, c.port) << c.code;
        // An empty result reports the same text as the printer-list reader.
        EXPECT_EQ(err, c.result == DaoOk ? "" : "SelectPrintInfoDao Empty.") << c.code;
    }
}

}  // namespace
