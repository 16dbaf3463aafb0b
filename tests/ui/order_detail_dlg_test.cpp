#include "ui/order_detail_dlg.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <string_view>
#include <thread>

#include "core/cipher.h"
#include "core/log.h"
#include "core/messages.h"
#include "db/dao.h"
#include "db/database.h"
#include "db/order_dao.h"
#include "db/order_db.h"
#include "modal_script.h"
#include "os/cp949.h"
#include "support/fake_clock.h"
#include "support/temp_program_folder.h"
#include "support/test_prompter.h"
#include "ui/message_hub.h"
#include "ui/order_list_texts.h"

namespace fs = std::filesystem;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kCellText = RGB(45, 45, 45);
constexpr COLORREF kGrey = RGB(225, 220, 220);
constexpr COLORREF kRed = RGB(255, 122, 122);
constexpr COLORREF kYellow = RGB(255, 255, 0);

constexpr char kZeroTotals[] = "총 완료건수 :          0건          총 금액 :          0원";
constexpr char kTooManyDays[] = "최대 조회가능일수는 31일입니다.";

std::string Enc(std::string text) {
    EncryptText(text);
    return text;
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The sales history over a user's order database, on the 10th of December 2026 at 10:30.
//
// Stored: order 1, a delivery of the 7th at 00:00:00 (the range's first instant) completed 26
// hours 5 minutes later, whose first request was cancelled and whose second was delivered;
// order 2, a take-out order cancelled on the 8th; order 3, a table order of ten million won
// at the range's last instant, whose store and menu names hold a comma, a quote and a
// character that code page 949 lacks; orders 4 and 5 just outside the range; order 6 still
// open; order 7, a delivery handed to an agency's own program; order 8, a delivery
// reservation whose request was only received.
// The clock of every history test, set before the view reads today.
struct TenthOfDecember : FakeClock {
    TenthOfDecember() { SetNow({2026, 12, 10, 10, 30, 0, 0, 4}); }
};

class HistoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy_file(folder.File("data/QV.mdb"), qv);
        ASSERT_EQ(db.Open(qv), 0);
        g_pOrderDb = &db;
        view.resize(1000, 535);
        SetLogLevel('i');
    }
    void TearDown() override {
        g_pOrderDb = nullptr;
        SetLogLevel(0);
    }

    void Sql(const std::string& sql) {
        ASSERT_EQ(std::system(("sqlite3 -bail '" + qv + "' \"" + sql + "\"").c_str()), 0) << sql;
    }

    static std::unique_ptr<OrderRecord> Order(const std::string& id, const std::string& kind,
                                              const std::string& status, const std::string& when) {
        auto r = std::make_unique<OrderRecord>();
        r->app_nm = "Zentoba";
        r->app_order_id = id;
        r->app_order_code = "B" + id;
        r->order_datetime = when;
        r->order_get_datetime = when;
        r->comp_nm = "분식나라";
        r->paytype = "1";
        r->order_check = 1;
        r->order_delivery_type = kind;
        r->order_status = status;
        r->order_price = "9000";
        r->cust_phone = "050-1234-5678";
        r->menu_detail = "<tr><menu>김밥</menu><menucount>1</menucount></tr>";
        r->db_insert_pending = 1;
        OrderDeliveryPart& d = r->delivery;
        d.dlvy_status = "0";
        d.jibun_addr1 = "서울";
        d.jibun_addr2 = "강남구";
        d.jibun_addr3 = "역삼동";
        d.jibun_addr_num = "123-4";
        d.addr_detail = "3층";
        d.cust_phone = "050-1234-5678";
        return r;
    }

    void StoreTheOrders() {
        OrderMap orders;
        auto add = [&](std::unique_ptr<OrderRecord> r) -> OrderRecord& {
            OrderRecord& added = *r;
            orders.emplace(-1, std::move(r));
            return added;
        };
        OrderRecord& one = add(Order("9001", "1", "E", "2026-12-07 00:00:00"));
        one.order_price = "12000";
        one.dlvy_price = "2000";
        one.dc_price = "-1000";
        one.menu_detail =
            "<orderlist><tr><menu>떡볶이</menu><menucount>2</menucount><menuprice>4000"
            "</menuprice><package>0</package><option>추가</option><item>치즈</item>"
            "<itemamount>1</itemamount><itemprice>500</itemprice></tr><tr><menu>순대</menu>"
            "<menucount>1</menucount><menuprice>4000</menuprice><package>0</package></tr>"
            "</orderlist>";
        OrderRecord& two = add(Order("9002", "2", "C", "2026-12-08 12:00:00"));
        two.order_price = "8000";
        OrderRecord& three = add(Order("9003", "5", "E", "2026-12-09 23:59:59"));
        three.order_price = "10000000";
        three.comp_nm = "김밥, 떡볶이";
        three.menu_detail = "<tr><menu>라면 \"특\"🍜</menu><menucount>1</menucount></tr>";
        add(Order("9004", "1", "E", "2026-12-06 23:59:59"));
        add(Order("9005", "1", "E", "2026-12-10 00:00:00"));
        add(Order("9006", "1", "M", "2026-12-08 10:00:00"));
        add(Order("9007", "1", "E", "2026-12-09 10:00:00"));
        OrderRecord& eight = add(Order("9008", "4", "E", "2026-12-09 11:00:00"));
        eight.order_price = "5000";
        eight.order_reservation_date = "2026-12-09 12:00";
        std::string err;
        ASSERT_EQ(COrderDao::InsertOrders(CZentoba(), orders, nullptr, &err), 0) << err;

        Sql("UPDATE s_order SET order_cplt_datetime = '2026-12-08 02:05:00' WHERE order_id = 1;"
            "UPDATE s_order SET order_cancel_datetime = '2026-12-08 12:10:00' WHERE order_id = 2;"
            "UPDATE s_order SET order_cplt_datetime = '2026-12-10 00:20:00' WHERE order_id = 3;"
            "UPDATE s_order SET order_cplt_datetime = '2026-12-09 10:30:00' WHERE order_id = 7;"
            "UPDATE s_order SET order_cplt_datetime = '2026-12-09 11:40:00' WHERE order_id = 8;"
            "UPDATE s_delivery SET agc_nm = '바로고', agc_nick = '역삼', dlvy_status = '5', "
            "dlvy_submit_datetime = '2026-12-07 00:10:00', "
            "dlvy_cancel_datetime = '2026-12-07 00:15:00' WHERE order_id = 1;"
            "UPDATE s_delivery SET agc_nm = '생각대로', agc_nick = '', dlvy_status = '9', "
            "dlvy_submit_datetime = '2026-12-09 10:00:00', "
            "dlvy_cplt_datetime = '2026-12-09 10:07:00' WHERE order_id = 7;"
            "UPDATE s_delivery SET agc_nm = '부릉', agc_nick = '강남', dlvy_status = '1', "
            "dlvy_submit_datetime = '2026-12-09 11:05:00' WHERE order_id = 8;"
            "INSERT INTO s_delivery (order_id, agc_nm, agc_nick, dlvy_status, jibun_addr1, "
            "jibun_addr2, jibun_addr3, cust_phone, dlvy_base_charge, dlvy_surcharge, rider_nm, "
            "rider_phone, dlvy_submit_datetime, dlvy_dispatch_datetime, dlvy_pickup_datetime, "
            "dlvy_cplt_datetime) VALUES (1, '부릉', '강남', '4', '서울', '강남구', '역삼동', '" +
            Enc("***-****-****") +
            "', '3500', '500', '김기사', '050-1111-2222', '2026-12-07 00:20:00', "
            "'2026-12-07 00:25:00', '2026-12-07 00:35:00', '2026-12-07 00:50:00');");
    }

    // n delivered orders of the 8th, stored as a busy day leaves them; the last one's rider has
    // the longest name.
    void StoreManyOrders(int n) {
        const std::string count = std::to_string(n);
        Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + count +
            ") INSERT INTO s_order (app_nm, app_order_id, order_datetime, order_cplt_datetime, "
            "comp_nm, paytype, order_status, order_price, order_delivery_type) SELECT 'Zentoba', "
            "'M' || i, printf('2026-12-08 %02d:%02d:00', 10 + i / 60, i % 60), "
            "printf('2026-12-08 %02d:%02d:00', 11 + i / 60, i % 60), '분식나라', '1', 'E', "
            "'9000', '1' FROM n;"
            "INSERT INTO s_delivery (order_id, agc_nm, agc_nick, dlvy_status, rider_nm, "
            "rider_phone, dlvy_submit_datetime, dlvy_cplt_datetime) SELECT order_id, '바로고', "
            "'역삼', '4', CASE order_id WHEN " +
            count +
            " THEN '이름이 아주 긴 마지막 기사' "
            "ELSE '김기사' END, '050-1111-2222', order_datetime, order_cplt_datetime FROM "
            "s_order;");
    }

    CMyListCtrl& List() { return view.List(); }
    int Rows() { return List().GetItemCount(); }
    std::string Text(int row, int column) { return List().GetItemText(row, column).toStdString(); }
    OrderRecord& RowOrder(int row) { return *static_cast<OrderRecord*>(List().GetItemData(row)); }
    std::vector<int> ShownOrders() {
        std::vector<int> ids;
        for (int row = 0; row < Rows(); ++row) ids.push_back(RowOrder(row).order_id);
        return ids;
    }
    // The row of order 1 that shows its delivery of the given state.
    int RowOfFirstOrder(const std::string& dlvyStatus) {
        for (int row = 0; row < Rows(); ++row)
            if (RowOrder(row).order_id == 1 && RowOrder(row).delivery.dlvy_status == dlvyStatus)
                return row;
        return -1;
    }
    std::string Totals() { return view.TotalsLine().text().toStdString(); }
    // A search runs beside the window and its rows come a part per turn of the event loop.
    void WaitUntilIdle() { QTRY_VERIFY_WITH_TIMEOUT(view.Idle(), 60000); }
    void ShowRecentDays() {
        view.ShowRecentDays();
        WaitUntilIdle();
    }
    void Search() {
        view.OnBnClickedSearch();
        WaitUntilIdle();
    }
    void PickStart(int y, int m, int d) { view.StartPicker().setDate(QDate(y, m, d)); }
    void PickEnd(int y, int m, int d) { view.EndPicker().setDate(QDate(y, m, d)); }

    TempProgramFolder folder;
    TenthOfDecember clock;
    TestPrompter prompter;
    std::string qv = folder.File("QV.mdb");
    Database db;
    COrderDetailDlg view;
};

// ---- Range ----

TEST_F(HistoryTest, StartsOnTodayAndOpensOnTheThreeDaysBefore) {
    EXPECT_EQ(FormatDateTime(view.RangeStart()), "2026-12-10 00:00:00");
    EXPECT_EQ(FormatDateTime(view.RangeEnd()), "2026-12-10 23:59:59");
    EXPECT_EQ(view.StartPicker().date(), QDate(2026, 12, 10));
    EXPECT_EQ(Totals(), "TOTAL");

    StoreTheOrders();
    ShowRecentDays();
    EXPECT_EQ(FormatDateTime(view.RangeStart()), "2026-12-07 00:00:00");
    EXPECT_EQ(FormatDateTime(view.RangeEnd()), "2026-12-09 23:59:59");
    EXPECT_EQ(view.StartPicker().date(), QDate(2026, 12, 7));
    EXPECT_EQ(view.EndPicker().date(), QDate(2026, 12, 9));
    // Both ends included, in ascending order id, order 1 once per delivery row.
    EXPECT_EQ(ShownOrders(), (std::vector<int>{1, 1, 2, 3, 7, 8}));
    // Order 1 counts once: 13,000 + 10,000,000 + 9,000 + 5,000.
    EXPECT_EQ(Totals(), "총 완료건수 :          4건          총 금액 : 10,027,000원");
    EXPECT_TRUE(prompter.Texts().empty());
}

TEST_F(HistoryTest, ARangeOfMoreThan31DaysIsRefusedAndKeepsTheRowsShown) {
    StoreTheOrders();
    ShowRecentDays();
    ASSERT_EQ(Rows(), 6);

    PickStart(2026, 11, 8);  // to the 9th of December: 31 days and a day
    Search();
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{kTooManyDays});
    EXPECT_EQ(Rows(), 6);
    EXPECT_EQ(view.History().size(), 6u);
    EXPECT_EQ(Totals(), kZeroTotals);

    // The 1st to the 31st of a month passes; to the 1st of the next one does not.
    PickStart(2026, 10, 1);
    PickEnd(2026, 10, 31);
    Search();
    EXPECT_EQ(prompter.Texts().size(), 1u);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Totals(), kZeroTotals) << "an empty result still writes the totals";
    PickEnd(2026, 11, 1);
    Search();
    EXPECT_EQ(prompter.Texts().size(), 2u);

    // One day.
    PickEnd(2026, 12, 8);
    PickStart(2026, 12, 8);
    Search();
    EXPECT_EQ(ShownOrders(), (std::vector<int>{2}));
    EXPECT_EQ(Totals(), kZeroTotals);
}

TEST_F(HistoryTest, APickedDateMayNotPassTheOtherEnd) {
    ShowRecentDays();
    PickStart(2026, 12, 9);
    EXPECT_EQ(FormatDateTime(view.RangeStart()), "2026-12-09 00:00:00");
    PickStart(2026, 12, 11);
    EXPECT_EQ(prompter.Texts(),
              std::vector<std::string>{"시작일이 종료일보다 늦습니다.\n다시 지정해 주세요."});
    EXPECT_EQ(view.StartPicker().date(), QDate(2026, 12, 9));
    EXPECT_EQ(FormatDateTime(view.RangeStart()), "2026-12-09 00:00:00");

    PickEnd(2026, 12, 8);
    EXPECT_EQ(prompter.Texts().back(), "종료일이 시작일보다 빠릅니다.\n다시 지정해 주세요.");
    EXPECT_EQ(view.EndPicker().date(), QDate(2026, 12, 9));
    EXPECT_EQ(FormatDateTime(view.RangeEnd()), "2026-12-09 23:59:59");
    // The same day on both ends is a range of one day.
    PickEnd(2026, 12, 9);
    EXPECT_EQ(prompter.Texts().size(), 2u);
    // A picked date searches nothing by itself.
    EXPECT_EQ(Rows(), 0);
}

// ---- Rows ----

TEST_F(HistoryTest, RowsShowTimesStatesAmountsAndColours) {
    StoreTheOrders();
    ShowRecentDays();
    ASSERT_EQ(Rows(), 6);
    const int delivered = RowOfFirstOrder("4");
    const int cancelled = RowOfFirstOrder("5");
    ASSERT_GE(delivered, 0);
    ASSERT_GE(cancelled, 0);

    const std::vector<std::string> row = {"2026-12-07\n00:00:00",
                                          "2026-12-08\n02:05:00",
                                          "배달",
                                          "분식나라",
                                          "완료\n(02:05)",
                                          "결제완료/카드",
                                          "부릉 강남",
                                          "완료\n(00:30)",
                                          "떡볶이2(치즈2), 순대1",
                                          "서울 강남구 역삼동",
                                          "***-****-****",
                                          " 13,000원",
                                          " 4,000원",
                                          "김기사",
                                          "050-1111-2222",
                                          "2026-12-07 00:20:00",
                                          "2026-12-07 00:25:00",
                                          "2026-12-07 00:35:00",
                                          "2026-12-07 00:50:00",
                                          ""};
    for (int column = 0; column < 20; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(Text(delivered, column), row[column]);
    }
    EXPECT_EQ(List().GetCellColors(delivered, 4).bk, kGrey);
    EXPECT_EQ(List().GetCellColors(delivered, 4).text, kCellText);
    EXPECT_EQ(List().GetCellColors(delivered, 7).bk, kGrey);
    EXPECT_EQ(Text(cancelled, 7), "취소\n(00:05)");
    EXPECT_EQ(List().GetCellColors(cancelled, 7).bk, kRed);
    EXPECT_EQ(Text(cancelled, 6), "바로고 역삼");
    EXPECT_EQ(Text(cancelled, 9), "서울 강남구 역삼동 *** *** ***") << "masked when stored";

    // The cancelled take-out order: no completion time, "포장" on white whatever was stored.
    EXPECT_EQ(Text(2, 1), "");
    EXPECT_EQ(Text(2, 2), "포장");
    EXPECT_EQ(Text(2, 4), "취소\n(00:10)");
    EXPECT_EQ(List().GetCellColors(2, 4).bk, kRed);
    EXPECT_EQ(Text(2, 6), " ");
    EXPECT_EQ(Text(2, 7), "포장");
    EXPECT_EQ(List().GetCellColors(2, 7).bk, kWhite);
    EXPECT_EQ(Text(2, 11), " 8,000원");

    // Ten million won does not fit a cell; the totals show it in full.
    EXPECT_EQ(Text(3, 2), "테이블오더");
    EXPECT_EQ(Text(3, 4), "완료\n(00:20)");
    EXPECT_EQ(Text(3, 11), "금액이 너무 큽니다.");

    EXPECT_EQ(Text(4, 7), "P2P 요청\n(10:30)");
    EXPECT_EQ(List().GetCellColors(4, 7).bk, kWhite);
    EXPECT_EQ(Text(5, 2), "배달예약/2026-12-09 12:00");
    EXPECT_EQ(Text(5, 7), "접수\n(00:00)");
    EXPECT_EQ(List().GetCellColors(5, 7).bk, kYellow);
}

// A request whose outcome was never known reads as one staff must look at, in the list and in
// the CSV alike; a status the program does not know stays an error.
TEST(HistoryDeliveryState, APendingRequestNeedsALookAndAnUnknownStatusIsAnError) {
    const struct {
        const char* status;
        bool csv;
        const char* text;
    } cases[] = {
        {"P", false, "확인 필요"}, {"P", true, "확인 필요"}, {"7", false, "에러"},
        {"7", true, "에러"},       {"0", true, "배달요청"},  {"1", true, "접수 (00:00)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.csv ? " csv" : " list"));
        OrderRecord order;
        order.order_delivery_type = "1";
        order.order_datetime = "2026-12-10 10:00:00";
        order.delivery.dlvy_status = c.status;
        order.delivery.dlvy_submit_datetime = "2026-12-10 10:05:00";
        EXPECT_EQ(HistoryDeliveryStateText(order, ParseListDateTime("2026-12-10 10:30:00"), c.csv),
                  c.text);
        EXPECT_EQ(order.delivery.dlvy_status, c.status);
    }
    // Its cell is white, as one that never asked an agency.
    EXPECT_EQ(DeliveryStateColor("P", DeliveryZero::White), kWhite);
}

// A date over its time, a state over its elapsed time, "배달상태" over "(경과시간)": rows and the
// header hold two lines of their fonts with room to spare.
TEST_F(HistoryTest, RowsAndHeaderHoldTwoLines) {
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const int cellLine = QFontMetrics(List().GetCellFont()).height();
    const int captionLine = QFontMetrics(List().GetHeader().GetCaptionFont()).height();
    EXPECT_GE(List().GetRowHeight(), 2 * cellLine + 4);
    EXPECT_GE(List().GetHeader().height(), 2 * captionLine + 4);
}

TEST_F(HistoryTest, HeaderOfColumnsTwoToFourRebuildsTheSameRowsAndLeavesTheTotals) {
    StoreTheOrders();
    ShowRecentDays();
    const std::string totals = Totals();
    const std::vector<int> shown = ShownOrders();
    view.OnHdnItemclickList(3);
    WaitUntilIdle();
    EXPECT_EQ(ShownOrders(), shown);
    EXPECT_EQ(Totals(), totals);
    EXPECT_EQ(Text(0, 0), "2026-12-07\n00:00:00");
    const std::string before = Text(1, 3);
    view.OnHdnItemclickList(5);
    EXPECT_EQ(Text(1, 3), before);
}

TEST_F(HistoryTest, AClickOpensTheDetailWithoutReprintUnlessTheLockIsHeld) {
    StoreTheOrders();
    ShowRecentDays();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    bool opened = false;
    ModalScript script;
    script.Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
        opened = true;
        EXPECT_EQ(d.m_pOrder, &RowOrder(2));
        EXPECT_FALSE(d.findChild<QWidget*>("reprint")->isVisible());
        EXPECT_TRUE(d.findChild<QWidget*>("close")->isVisible());
        Click(d, "close");
    });
    view.OnNMClickList(2, 3);
    EXPECT_TRUE(opened);

    // The delivery state column, a click below the rows and a held lock open nothing.
    NoModalDialog none;
    view.OnNMClickList(2, 7);
    view.OnNMClickList(-1, 3);
    std::lock_guard held(g_mtxOrderList);
    view.OnNMClickList(2, 3);
}

TEST_F(HistoryTest, AFailedQuerySaysSoAndListsNothing) {
    StoreTheOrders();
    ShowRecentDays();
    ASSERT_EQ(Rows(), 6);
    g_pOrderDb = nullptr;
    Search();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Totals(), kZeroTotals);
    EXPECT_EQ(prompter.Texts(),
              std::vector<std::string>{
                  "지난 주문을 불러오지 못했습니다.\n주문 데이터베이스(QV.mdb)를 확인해 주세요."});
}

// ---- The search beside the window ----

// Holds the order database's lock on a thread of its own, as an accept's update does, until
// Release (or, should the view wait for it on the window's thread, a while, so a failing test
// ends instead of hanging).
class BusyOrderDatabase {
  public:
    BusyOrderDatabase() {
        std::atomic<bool> held{false};
        m_thread = std::thread([this, &held] {
            std::lock_guard lock(g_csOrderDb);
            held = true;
            m_release.get_future().wait_for(std::chrono::seconds(10));
        });
        while (!held) std::this_thread::yield();
    }
    ~BusyOrderDatabase() { Release(); }
    void Release() {
        if (!m_thread.joinable()) return;
        m_release.set_value();
        m_thread.join();
    }

  private:
    std::promise<void> m_release;
    std::thread m_thread;
};

TEST_F(HistoryTest, TheSearchLeavesTheWindowItsThreadAndSaysItSearches) {
    StoreTheOrders();
    BusyOrderDatabase busy;
    view.ShowRecentDays();
    // Back on the window's thread while the query waits for the database.
    EXPECT_TRUE(view.Searching());
    EXPECT_EQ(Totals(), "검색 중…");
    EXPECT_EQ(Rows(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.grab().isNull());
    busy.Release();
    WaitUntilIdle();
    EXPECT_EQ(ShownOrders(), (std::vector<int>{1, 1, 2, 3, 7, 8}));
    EXPECT_EQ(Totals(), "총 완료건수 :          4건          총 금액 : 10,027,000원");
}

TEST_F(HistoryTest, ASearchStartedWhileOneRunsTakesItsPlace) {
    StoreTheOrders();
    BusyOrderDatabase busy;
    PickStart(2026, 12, 8);
    PickEnd(2026, 12, 8);
    view.OnBnClickedSearch();
    PickEnd(2026, 12, 9);
    PickStart(2026, 12, 9);
    view.OnBnClickedSearch();
    busy.Release();
    WaitUntilIdle();
    EXPECT_EQ(ShownOrders(), (std::vector<int>{3, 7, 8}));
    // The first one has ended without a word.
    view.StopSearch();
    QCoreApplication::processEvents();
    EXPECT_EQ(ShownOrders(), (std::vector<int>{3, 7, 8}));
    EXPECT_TRUE(prompter.Texts().empty());
}

// A detail shows a record of the rows: a result that arrives meanwhile waits for it to close.
TEST_F(HistoryTest, ANewResultWaitsUntilTheOpenDetailCloses) {
    StoreTheOrders();
    ShowRecentDays();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const std::vector<int> before = ShownOrders();

    bool checked = false;
    ModalScript script;
    script.Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
        PickStart(2026, 12, 8);
        PickEnd(2026, 12, 8);
        view.OnBnClickedSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!view.Searching(), 60000);
        EXPECT_EQ(ShownOrders(), before);
        EXPECT_EQ(d.m_pOrder, &RowOrder(2));
        EXPECT_EQ(d.m_pOrder->app_order_id, "9002");
        checked = true;
        Click(d, "close");
    });
    view.OnNMClickList(2, 3);
    EXPECT_TRUE(checked);
    WaitUntilIdle();
    EXPECT_EQ(ShownOrders(), (std::vector<int>{2}));
}

// The rows come a part per turn of the event loop; once all are there their columns fit them
// all, as a fit over the whole list would.
TEST_F(HistoryTest, RowsComeAPartPerTurnAndTheColumnsFitThemAll) {
    constexpr int kOrders = 350;
    StoreManyOrders(kOrders);
    // Every row written costs 3 ms of the fake clock: a part ends after the third, which has
    // spent its 8 ms.
    QObject::connect(&List(), &CMyListCtrl::itemInserted, &view,
                     [&] { clock.Advance(std::chrono::milliseconds(3)); });
    ShowRecentDays();
    ASSERT_EQ(Rows(), kOrders);
    EXPECT_EQ(Text(kOrders - 1, 13), "이름이 아주 긴 마지막 기사");
    for (int column : {5, 6, 7, 11, 12, 13, 14, 15}) {
        SCOPED_TRACE(column);
        const int width = List().GetColumnWidth(column);
        List().SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
        EXPECT_EQ(width, List().GetColumnWidth(column));
    }

    // The header's re-sort comes in parts too.
    view.OnHdnItemclickList(3);
    EXPECT_EQ(Rows(), 3);
    EXPECT_FALSE(view.Idle());
    WaitUntilIdle();
    EXPECT_EQ(Rows(), kOrders);
    EXPECT_EQ(RowOrder(kOrders - 1).list_index, kOrders - 1);
}

// A search's rows come a part per turn of the event loop, each part ending once it has spent
// its time on the clock (here every row costs 3 ms of the fake clock, so a part holds three);
// an order update the order thread posts meanwhile is handled after one part at most, not
// after the list.
TEST_F(HistoryTest, TheFillYieldsOnceItsTimeIsSpentAndAnOrderUpdateWaitsOnePartAtMost) {
    constexpr int kOrders = 40;
    StoreManyOrders(kOrders);
    QObject::connect(&List(), &CMyListCtrl::itemInserted, &view,
                     [&] { clock.Advance(std::chrono::milliseconds(3)); });
    int rowsAtUpdate = -1;
    MessageHub hub([&](unsigned message, std::uintptr_t, std::intptr_t, const std::any&) {
        EXPECT_EQ(message, WM_ORDER_REDRAW);
        rowsAtUpdate = Rows();
        return std::intptr_t{0};
    });

    view.ShowRecentDays();
    // Until the result is in: its first part is written in the same turn.
    while (Rows() == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(Rows(), 3);
    std::thread([&] { hub.Post(WM_ORDER_REDRAW); }).join();
    QCoreApplication::processEvents();  // one turn of the loop
    EXPECT_EQ(rowsAtUpdate, 6);         // the part queued before it, and no more

    int turns = 0;
    while (!view.Idle()) {
        const int before = Rows();
        QCoreApplication::processEvents();
        EXPECT_LE(Rows() - before, 3);
        ++turns;
    }
    EXPECT_EQ(turns, 12);  // the 34 rows left, three a part
    EXPECT_EQ(Rows(), kOrders);
}

// ---- CSV ----

TEST_F(HistoryTest, CsvIsCodePage949WithCrLfAndTheHeaderAndValuesOfTheLoadedOrders) {
    StoreTheOrders();
    ShowRecentDays();
    // The start picker moved after the search: the name follows the picker.
    PickStart(2026, 11, 20);
    const std::string path = folder.File("export");
    prompter.SetNextSavePath(path);
    view.ExportCsv();
    ASSERT_EQ(prompter.SaveDialogs().size(), 1u);
    const SaveFileRequest asked = prompter.SaveDialogs()[0];
    EXPECT_EQ(asked.suggestedName, "202611_매출정보");
    EXPECT_EQ(asked.filter, "EXCEL Files(*.csv)|*.csv|");
    EXPECT_EQ(asked.defaultExtension, "*.csv");
    EXPECT_TRUE(asked.confirmOverwrite);
    EXPECT_TRUE(prompter.Texts().empty());
    ASSERT_TRUE(fs::exists(path + ".csv"));
    EXPECT_EQ(fs::status(path + ".csv").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    const std::string bytes = TempProgramFolder::ReadFile(path + ".csv");
    // No byte-order mark; the header in code page 949 bytes: "접수시간, 완료시간, ..."
    EXPECT_EQ(bytes.substr(0, 8), std::string("\xC1\xA2\xBC\xF6\xBD\xC3\xB0\xA3"));
    // Every line ends with CR LF, and no LF stands alone.
    size_t lines = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n') {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(bytes[i - 1], '\r') << "at byte " << i;
            ++lines;
        }
    EXPECT_EQ(lines, 7u);
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

    const std::string text = Cp949ToUtf8(bytes);
    const std::string header =
        "접수시간, 완료시간, 가맹점상호, 접수상태, 결제, 대행사, 배달상태(경과시간), 메뉴, "
        "주소, 고객연락처, 주문금액, 대행료, 기사명, 기사연락처, 배달접수시간, 배달배차시간, "
        "배달픽업시간, 배달완료시간, 배달취소시간\r\n";
    EXPECT_EQ(text.substr(0, header.size()), header);
    EXPECT_NE(text.find("2026-12-07 00:00:00, 2026-12-08 02:05:00, 분식나라, 완료(02:05), "
                        "결제완료/카드, 부릉 강남, 완료(00:30), 떡볶이2(치즈2) 순대1, "
                        "서울 강남구 역삼동, ***-****-****, 13000, 4000, 김기사, 050-1111-2222, "
                        "2026-12-07 00:20:00, 2026-12-07 00:25:00, 2026-12-07 00:35:00, "
                        "2026-12-07 00:50:00, , \r\n"),
              std::string::npos)
        << text;
    // Quoted right after the comma; the character code page 949 lacks is a "?".
    EXPECT_NE(text.find("2026-12-09 23:59:59, 2026-12-10 00:20:00,\"김밥, 떡볶이\", 완료(00:20), "
                        "결제완료/카드"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(", 포장,\"라면 \"\"특\"\"?1\", , ***-****-****, 10000000, 0, "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(", 생각대로 , P2P 요청(00:07), "), std::string::npos);
    EXPECT_NE(text.find(", 부릉 강남, 접수 (00:00), "), std::string::npos);
}

TEST_F(HistoryTest, CsvReadsBackFieldByFieldWithACsvReader) {
    StoreTheOrders();
    ShowRecentDays();
    const std::string path = folder.File("history.csv");
    prompter.SetNextSavePath(path);
    view.ExportCsv();

    // A reader of our own making would prove little: sqlite3's CSV import reads the file
    // (turned into UTF-8 by iconv) into a table of twenty columns.
    const std::string utf8 = folder.File("history-utf8.csv");
    ASSERT_EQ(std::system(("iconv -f CP949 -t UTF-8 '" + path + "' > '" + utf8 + "'").c_str()), 0);
    std::string columns;
    for (int i = 1; i <= 20; ++i) columns += (i > 1 ? ", c" : "c") + std::to_string(i);
    const std::string json =
        Output("sqlite3 :memory: -cmd 'CREATE TABLE t (" + columns + ")' -cmd '.import --csv \"" +
               utf8 + "\" t' -cmd '.mode json' 'SELECT * FROM t' 2>/dev/null");
    Json::Value rows;
    ASSERT_TRUE(Json::Reader().parse(json, rows)) << json;
    ASSERT_EQ(rows.size(), 7u);

    // The header: nineteen words, no empty twentieth field.
    EXPECT_EQ(rows[0]["c1"].asString(), "접수시간");
    EXPECT_EQ(rows[0]["c7"].asString(), " 배달상태(경과시간)");
    EXPECT_EQ(rows[0]["c19"].asString(), " 배달취소시간");
    EXPECT_TRUE(rows[0]["c20"].isNull());
    // A data line: every value after the first behind one blank, an empty field at the end.
    for (Json::ArrayIndex i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i]["c20"].asString(), " ");
    // Order 3: the store name with its comma and the menu with its quotes come back whole.
    const Json::Value& three = rows[4];
    EXPECT_EQ(three["c1"].asString(), "2026-12-09 23:59:59");
    EXPECT_EQ(three["c2"].asString(), " 2026-12-10 00:20:00");
    EXPECT_EQ(three["c3"].asString(), "김밥, 떡볶이");
    EXPECT_EQ(three["c4"].asString(), " 완료(00:20)");
    EXPECT_EQ(three["c8"].asString(), "라면 \"특\"?1");
    EXPECT_EQ(three["c11"].asString(), " 10000000");
}

// The whole file of the stored orders, byte for byte as exports have always written it: a
// field that holds no separator a spreadsheet may use is written as it always was.
TEST_F(HistoryTest, CsvOfOrdersWithoutSeparatorsIsByteForByteTheFixture) {
    StoreTheOrders();
    ShowRecentDays();
    const std::string path = folder.File("pinned.csv");
    prompter.SetNextSavePath(path);
    view.ExportCsv();
    const std::string fixture =
        std::string(ZENTOBA_SOURCE_DIR) + "/tests/ui/fixtures/history_export.csv";
    EXPECT_EQ(TempProgramFolder::ReadFile(path), TempProgramFolder::ReadFile(fixture));
}

TEST_F(HistoryTest, CsvWithoutASearchHoldsTheHeaderAndANameEndingInCsvStays) {
    prompter.SetNextSavePath(folder.File("a.csv"));
    view.ExportCsv();
    EXPECT_EQ(Cp949ToUtf8(TempProgramFolder::ReadFile(folder.File("a.csv"))), HistoryCsvHeader());
    // Upper-case is not the extension: ".csv" goes after it.
    prompter.SetNextSavePath(folder.File("b.CSV"));
    view.ExportCsv();
    EXPECT_TRUE(fs::exists(folder.File("b.CSV.csv")));
    // Cancelled: nothing.
    view.ExportCsv();
    EXPECT_EQ(prompter.SaveDialogs().size(), 3u);
    EXPECT_TRUE(prompter.Texts().empty());
}

TEST_F(HistoryTest, CsvFileThatCannotBeMadeOrWrittenSaysWhy) {
    StoreTheOrders();
    ShowRecentDays();
    const std::string badPath = folder.File("no-such-folder/x.csv");
    prompter.SetNextSavePath(badPath);
    view.ExportCsv();
    // A full disk: a name that leads to /dev/full takes the file but no byte of it.
    const std::string full = folder.File("full.csv");
    fs::create_symlink("/dev/full", full);
    prompter.SetNextSavePath(full);
    view.ExportCsv();
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{badPath + "에 잘못된 경로가 있습니다.",
                                        full + "에 액세스하는 동안 디스크가 꽉 찼습니다."}));
    const std::string log = folder.ReadLog();
    EXPECT_NE(log.find("[COrderDetailDlg::ExportCsv] create " + badPath + " fail: "),
              std::string::npos);
    EXPECT_NE(log.find("[COrderDetailDlg::ExportCsv] write " + full + " fail: "),
              std::string::npos);
}

// A text that a spreadsheet would run as a formula is kept text by an apostrophe right before
// it, inside the quotes when the field is quoted; the amounts stay numbers, negative too.
TEST(HistoryCsv, ATextThatWouldOpenAFormulaStartsWithAnApostrophe) {
    OrderRecord order;
    order.order_datetime = "2026-12-09 10:00:00";
    order.order_status = "E";
    order.order_delivery_type = "1";
    order.paytype = "1";
    OrderDeliveryPart& d = order.delivery;
    d.dlvy_status = "4";
    order.comp_nm = "=HYPERLINK(A1)";
    d.agc_nm = "@SUM";
    d.agc_nick = "역삼";
    d.jibun_addr1 = "\t서울";
    d.cust_phone = "+82-10-1234-5678";
    d.rider_nm = "-김기사";
    d.rider_phone = "\r050-1111-2222";
    d.dlvy_submit_datetime = "2026-12-09 10:05:00";
    order.order_price = "-5000";
    d.dlvy_base_charge = "-3000";
    order.menu_detail = "<tr><menu>a=b</menu><menucount>1</menucount></tr>";
    const std::string line = HistoryCsvLine(order);
    const struct {
        const char* field;
        const char* text;
    } cases[] = {
        {"store", ", '=HYPERLINK(A1), "},
        {"agency", ", '@SUM 역삼, "},
        {"address, quoted for its tab", ",\"'\t서울\", "},
        {"customer's phone", ", '+82-10-1234-5678, "},
        {"amount and fee", ", -5000, -3000, "},
        {"rider", ", '-김기사,"},
        {"rider's phone, quoted for its CR", ",\"'\r050-1111-2222\", "},
        {"a sign inside a text", ", a=b1,"},
        {"the first field, untouched", "2026-12-09 10:00:00, "},
    };
    for (const auto& c : cases)
        EXPECT_NE(line.find(c.text), std::string::npos) << c.field << "\n" << line;
    // The header has no text of that kind.
    EXPECT_EQ(HistoryCsvHeader().find('\''), std::string::npos);
}

// A spreadsheet that trims blanks opens " =1+1" as a formula: the sign is looked for after any
// leading blanks, tabs, CRs and LFs, and the apostrophe goes before them (inside the quotes that
// a tab or a line break asks for).
TEST(HistoryCsv, ASignAfterLeadingBlanksGetsTheApostropheBeforeTheBlanks) {
    const struct {
        const char* store;
        const char* field;  // what follows the empty completion time's comma
    } cases[] = {
        {" =1+1", " ' =1+1, "},      {"   +82", " '   +82, "},
        {"\t=1", "\"'\t=1\", "},     {" \t@SUM(A1)", "\"' \t@SUM(A1)\", "},
        {"  -", " '  -, "},          {" \r1", "\"' \r1\", "},
        {"\t분식", "\"'\t분식\", "}, {"\r\n=1+1", "\"'\r\n=1+1\", "},
        {" \n+82", "\"' \n+82\", "}, {"\n분식", "\"\n분식\", "},
        {" 분식 =1", "  분식 =1, "}, {"a =1", " a =1, "},
        {"   ", "    , "},           {"", " , "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        OrderRecord order;
        order.order_datetime = "2026-12-09 10:00:00";
        order.comp_nm = c.store;
        const std::string prefix = "2026-12-09 10:00:00, ,";
        EXPECT_EQ(HistoryCsvLine(order).substr(0, prefix.size() + std::strlen(c.field)),
                  prefix + c.field);
    }
    // An address without its first part starts with a blank by itself.
    OrderRecord order;
    order.order_delivery_type = "1";
    order.delivery.jibun_addr2 = "=1+1";
    order.delivery.jibun_addr3 = "역삼동";
    EXPECT_NE(HistoryCsvLine(order).find(", ' =1+1 역삼동, "), std::string::npos)
        << HistoryCsvLine(order);
}

// The fields of a file as a spreadsheet reads it when it splits the lines at every character
// of `separators`: a quote opens a quoted field only where the field starts (after its leading
// blanks, which a spreadsheet skips there), a doubled quote in it stands for one, and a line
// break in it stays in the field.
std::vector<std::vector<std::string>> SpreadsheetRows(const std::string& text,
                                                      const std::string& separators) {
    std::vector<std::vector<std::string>> rows(1);
    const auto ends = [&](size_t at) {
        return at >= text.size() || separators.find(text[at]) != std::string::npos ||
               text[at] == '\r' || text[at] == '\n';
    };
    size_t i = 0;
    while (i < text.size()) {
        std::string field;
        size_t quote = text.find_first_not_of(' ', i);
        if (quote != std::string::npos && text[quote] == '"') {
            for (i = quote + 1; i < text.size(); ++i) {
                if (text[i] != '"') {
                    field += text[i];
                } else if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += text[++i];
                } else {
                    ++i;
                    break;
                }
            }
        }
        while (!ends(i)) field += text[i++];
        rows.back().push_back(field);
        if (i >= text.size()) break;
        if (text[i] == '\r' || text[i] == '\n') {
            i += text.compare(i, 2, "\r\n") == 0 ? 2 : 1;
            if (i < text.size()) rows.emplace_back();
        } else {
            ++i;
        }
    }
    return rows;
}

// A customer's text that holds a semicolon, a tab or a comma before a formula comes back as the
// one field it is, whether the spreadsheet splits at commas alone or at semicolons and tabs
// too: no field of any line opens a formula (leading blanks and line breaks skipped) unless
// the apostrophe keeps it text.
TEST(HistoryCsv, NoSeparatorASpreadsheetSplitsAtOpensAFormula) {
    const std::string texts[] = {"x;=1+1", "x\t=1+1", "x,=1+1"};
    std::string file = HistoryCsvHeader();
    struct Expected {
        std::string address, menu, rider;
    };
    std::vector<Expected> expected;
    // Each text once in each of the three columns.
    for (int shift = 0; shift < 3; ++shift) {
        OrderRecord order;
        order.order_datetime = "2026-12-09 10:00:00";
        order.order_status = "E";
        order.order_cplt_datetime = "2026-12-09 10:30:00";
        order.order_delivery_type = "1";
        order.paytype = "1";
        order.comp_nm = "분식나라";
        OrderDeliveryPart& d = order.delivery;
        d.dlvy_status = "4";
        d.jibun_addr1 = texts[shift];
        order.menu_detail =
            "<tr><menu>" + texts[(shift + 1) % 3] + "</menu><menucount>1</menucount></tr>";
        d.rider_nm = texts[(shift + 2) % 3];
        file += HistoryCsvLine(order);
        expected.push_back({texts[shift], texts[(shift + 1) % 3] + "1", texts[(shift + 2) % 3]});
    }
    for (const std::string separators : {",", ",;", ",\t", ",;\t"}) {
        SCOPED_TRACE("split at [" + separators + "]");
        const auto rows = SpreadsheetRows(file, separators);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0].size(), 19u);
        for (size_t r = 1; r < rows.size(); ++r) {
            // Nineteen values and the empty field after the last separator.
            ASSERT_EQ(rows[r].size(), 20u) << r;
            EXPECT_EQ(rows[r][8], expected[r - 1].address);
            EXPECT_EQ(rows[r][7], expected[r - 1].menu);
            EXPECT_EQ(rows[r][12], expected[r - 1].rider);
        }
        for (const auto& row : rows)
            for (const std::string& field : row) {
                const size_t first = field.find_first_not_of(" \t\r\n");
                if (first == std::string::npos) continue;
                EXPECT_EQ(std::string_view("=+-@").find(field[first]), std::string_view::npos)
                    << "a formula: " << field;
            }
    }
}

TEST_F(HistoryTest, Screenshot) {
    StoreTheOrders();
    ShowRecentDays();
    view.resize(795, 535);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(view.grab().save("/tmp/zentoba-sales-history.png"));
}

}  // namespace
