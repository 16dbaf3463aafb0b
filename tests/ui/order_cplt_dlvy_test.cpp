#include "ui/order_cplt_dlvy_dlg.h"

#include <gtest/gtest.h>

#include <QTest>
#include <iterator>
#include <mutex>
#include <thread>

#include "controls/font.h"
#include "modal_script.h"
#include "support/fake_clock.h"
#include "support/temp_program_folder.h"
#include "support/test_prompter.h"
#include "ui/order_list_texts.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kCellText = RGB(45, 45, 45);
constexpr COLORREF kGrey = RGB(225, 220, 220);
constexpr COLORREF kRed = RGB(255, 122, 122);
constexpr char kMissingRow[] = "주문 정보가 없습니다. 다시 확인해주세요.";

// Today's map as the order views load it (2026-12-12, the fake clock at 10:30:00): records of
// one order newest delivery row first.
class CpltDlvyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clock.SetNow({2026, 12, 12, 10, 30, 0, 0, 6});
        view.SetTodayOrderMap(&map);
        view.resize(1000, 520);
    }

    OrderRecord& Add(int orderId, const std::string& status, const std::string& kind,
                     const std::string& when = "2026-12-12 10:00:00", int dlvyId = -1) {
        auto order = std::make_unique<OrderRecord>();
        order->order_id = orderId;
        order->app_nm = "Zentoba";
        order->app_order_id = std::to_string(500 + orderId);
        order->app_order_code = "B" + order->app_order_id;
        order->order_status = status;
        order->order_delivery_type = kind;
        order->order_datetime = when;
        order->order_check = 1;
        order->comp_nm = "분식나라";
        order->paytype = "1";
        order->list_refresh_pending = 1;
        order->list_row_pending = 1;
        order->delivery.dlvy_id = dlvyId;
        OrderRecord& added = *order;
        map.emplace(orderId, std::move(order));
        return added;
    }

    // The day's orders: a delivery completed after a first request was cancelled (two
    // delivery rows), a cancelled take-out order, a completed table order; an accepted and a
    // new order; a completed order of yesterday.
    void AddTheDay() {
        for (int dlvyId : {11, 10}) {
            OrderRecord& o = Add(1, "E", "1", "2026-12-12 09:00:00", dlvyId);
            o.order_price = "12000";
            o.dlvy_price = "3000";
            o.dc_price = "-1000";
            o.delivery.jibun_addr1 = "서울";
            o.delivery.jibun_addr2 = "강남구";
            o.delivery.jibun_addr3 = "역삼동";
            o.delivery.jibun_addr_num = "123-4";
            o.delivery.addr_detail = "***";
            o.delivery.cust_phone = "***-****-****";
            o.delivery.dlvy_submit_datetime = "2026-12-12 09:10:00";
            if (dlvyId == 11) {
                o.delivery.agc_nm = "부릉";
                o.delivery.dlvy_status = "4";
                o.delivery.dlvy_cplt_datetime = "2026-12-12 09:40:00";
                o.delivery.dlvy_base_charge = "3500";
                o.delivery.dlvy_surcharge = "500";
            } else {
                o.delivery.agc_nm = "바로고";
                o.delivery.dlvy_status = "5";
                o.delivery.dlvy_cancel_datetime = "2026-12-12 09:12:00";
            }
        }
        OrderRecord& takeOut = Add(2, "C", "2", "2026-12-12 09:30:00");
        takeOut.order_price = "8000";
        takeOut.delivery.dlvy_status = "1";
        OrderRecord& table = Add(3, "E", "5", "2026-12-12 10:00:00");
        table.order_price = "17000";
        table.paytype = "3";
        Add(4, "M", "1");
        Add(5, "O", "1").order_check = 0;
        Add(6, "E", "1", "2026-12-11 10:00:00").order_price = "50000";
    }

    CMyListCtrl& List() { return view.List(); }
    int Rows() { return List().GetItemCount(); }
    std::string Text(int row, int column) { return List().GetItemText(row, column).toStdString(); }
    std::vector<int> ShownOrders() {
        std::vector<int> ids;
        for (int row = 0; row < Rows(); ++row)
            ids.push_back(static_cast<OrderRecord*>(List().GetItemData(row))->order_id);
        return ids;
    }
    std::string Summary() {
        std::string text;
        view.GetSummaryText(text);
        return text;
    }

    TempProgramFolder folder;
    FakeClock clock;
    TestPrompter prompter;
    OrderMap map;
    COrderCpltDlvyDlg view;
};

TEST_F(CpltDlvyTest, ColumnsAndAnEmptyMap) {
    const std::vector<std::pair<std::string, int>> columns = {{"접수시간\n(경과시간)", 70},
                                                              {"주문종류", 60},
                                                              {"상호", 70},
                                                              {"접수상태", 60},
                                                              {"결제", 160},
                                                              {"배달상태\n(경과시간)", 70},
                                                              {"고객주소", 200},
                                                              {"고객연락처", 200},
                                                              {"주문금액", 200},
                                                              {"대행료", 200}};
    ASSERT_EQ(List().GetColumnCount(), 10);
    for (int column = 0; column < 10; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(List().model()->headerData(column, Qt::Horizontal).toString().toStdString(),
                  columns[column].first);
        EXPECT_EQ(List().GetColumnWidth(column), columns[column].second);
    }
    EXPECT_EQ(List().GetHeader().GetTextColor(), kWhite);
    EXPECT_EQ(List().GetHeader().GetBkColor(), RGB(0, 0, 0));
    EXPECT_EQ(List().GetRowHeight(), FontLineHeight(MakeFont("맑은 고딕", 50, 400)));

    view.FillList(true, "CE");
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Summary(), "총 완료건수 : 0건       총 금액 : 0원");
}

TEST_F(CpltDlvyTest, FinishedOrdersOfTheDayNewestFirstOnceEachAndCountedOnce) {
    AddTheDay();
    view.FillList(true, "CE");
    EXPECT_EQ(ShownOrders(), (std::vector<int>{3, 2, 1}));
    // The order with two delivery rows shows its newest request, and counts once.
    EXPECT_EQ(static_cast<OrderRecord*>(List().GetItemData(2))->delivery.dlvy_id, 11);
    EXPECT_EQ(view.CompletedCount(), 2);
    EXPECT_EQ(view.CompletedAmount(), 31000);
    EXPECT_EQ(Summary(), "총 완료건수 : 2건       총 금액 : 31,000원");

    // The delivery: price and delivery price less the discount, the agency's fee.
    const std::vector<std::string> delivery = {"09:00\n(01:30)",
                                               "배달",
                                               "분식나라",
                                               "완료",
                                               "결제완료/카드",
                                               "완료\n(00:30)",
                                               "서울 강남구 역삼동 123-4 ***",
                                               "***-****-****",
                                               "14,000",
                                               "4,000"};
    for (int column = 0; column < 10; ++column) EXPECT_EQ(Text(2, column), delivery[column]);
    EXPECT_EQ(List().GetCellColors(2, 3).bk, kGrey);
    EXPECT_EQ(List().GetCellColors(2, 3).text, kCellText);
    EXPECT_EQ(List().GetCellColors(2, 5).bk, kGrey);
    EXPECT_EQ(List().GetCellColors(2, 0).bk, kWhite);

    // A take-out order needs no delivery: "포장" on white, its state in memory "0".
    EXPECT_EQ(Text(1, 1), "포장");
    EXPECT_EQ(Text(1, 3), "취소");
    EXPECT_EQ(List().GetCellColors(1, 3).bk, kRed);
    EXPECT_EQ(Text(1, 5), "포장");
    EXPECT_EQ(List().GetCellColors(1, 5).bk, kWhite);
    EXPECT_EQ(static_cast<OrderRecord*>(List().GetItemData(1))->delivery.dlvy_status, "0");
    EXPECT_EQ(Text(1, 8), "8,000");
    EXPECT_EQ(Text(0, 1), "테이블오더");
    EXPECT_EQ(Text(0, 4), "만나서결제/카드");
}

TEST_F(CpltDlvyTest, DeliveryStatesAndElapsedTimes) {
    struct Case {
        const char* status;
        const char* cplt;
        const char* cancel;
        const char* text;
        COLORREF bk;
    } cases[] = {
        {"0", "", "", "배달요청", kWhite},
        {"2", "", "", "배차\n(01:20)", RGB(186, 255, 113)},
        {"3", "", "", "픽업\n(01:20)", RGB(176, 217, 255)},
        {"4", "", "", "완료\n", kGrey},
        {"5", "", "2026-12-12 09:15:00", "취소\n(00:05)", kRed},
        {"9", "2026-12-12 09:11:00", "", "P2P 요청\n(10:30)", kWhite},
        {"7", "", "", "에러", kWhite},
        // A request whose outcome was never known: staff must look at the agency.
        {"P", "", "", "확인 필요", kWhite},
    };
    int id = 0;
    for (const Case& c : cases) {
        OrderRecord& o = Add(++id, "E", "1", "2026-12-12 09:00:00");
        o.delivery.dlvy_status = c.status;
        o.delivery.dlvy_submit_datetime = "2026-12-12 09:10:00";
        o.delivery.dlvy_cplt_datetime = c.cplt;
        o.delivery.dlvy_cancel_datetime = c.cancel;
    }
    view.FillList(true, "CE");
    const int count = static_cast<int>(std::size(cases));
    ASSERT_EQ(Rows(), count);
    for (int row = 0; row < Rows(); ++row) {
        const Case& c = cases[count - 1 - row];
        SCOPED_TRACE(c.status);
        EXPECT_EQ(Text(row, 5), c.text);
        EXPECT_EQ(List().GetCellColors(row, 5).bk, c.bk);
        EXPECT_EQ(Text(row, 0), "09:00\n(01:30)");
    }
}

TEST_F(CpltDlvyTest, SearchKeepsMatchingRowsWhileTheSummaryCoversTheDay) {
    AddTheDay();
    view.FillList(true, "CE");
    view.AddressEdit().setText("역삼");
    QTest::mouseClick(&view.SearchButton(), Qt::LeftButton);
    EXPECT_EQ(view.IsSearching(), 1);
    EXPECT_EQ(ShownOrders(), (std::vector<int>{1}));
    // Kept rows' records renumbered, the others out of the list.
    for (const auto& [key, order] : map) {
        if (order->order_id == 1 && order->delivery.dlvy_id == 11) {
            EXPECT_EQ(order->list_index, 0);
        } else if (order->order_id == 3 || order->order_id == 2) {
            EXPECT_EQ(order->list_index, -1);
        }
    }
    EXPECT_EQ(Summary(), "총 완료건수 : 2건       총 금액 : 31,000원");

    // A redraw during a search keeps the rows and writes the amounts as plain digits,
    // without the discount.
    view.OnOrderRedraw();
    EXPECT_EQ(ShownOrders(), (std::vector<int>{1}));
    EXPECT_EQ(Text(0, 8), "15000");
    EXPECT_EQ(Text(0, 9), "4000");

    view.AddressEdit().clear();
    view.OrderNumberEdit().setText("B502");
    view.OnBnClickedSearch();
    EXPECT_EQ(ShownOrders(), (std::vector<int>{2}));

    // The header of column 2 brings the whole list back; column 3 does nothing.
    view.OnHeaderItemClick(3);
    EXPECT_EQ(Rows(), 1);
    view.OnHeaderItemClick(2);
    EXPECT_EQ(view.IsSearching(), 0);
    EXPECT_EQ(ShownOrders(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(Text(2, 8), "14,000");

    // Both boxes empty: everything, and no search.
    view.OrderNumberEdit().clear();
    view.OnBnClickedSearch();
    EXPECT_EQ(view.IsSearching(), 0);
    EXPECT_EQ(Rows(), 3);
}

TEST_F(CpltDlvyTest, AnOrderOfMoreThanADayAgoIsDroppedByAFillButARewriteDropsTheWholeDays) {
    Add(1, "E", "2", "2026-12-12 09:27:00").app_order_code = "B1";
    view.FillList(true, "CE");
    view.OrderNumberEdit().setText("B1");
    view.OnBnClickedSearch();
    ASSERT_EQ(Rows(), 1);
    clock.Advance(std::chrono::hours(24));
    view.OnOrderRedraw();
    EXPECT_EQ(Text(0, 0), "09:27\n(01:03)");  // 25 hours 3 minutes
    view.OnHeaderItemClick(1);
    EXPECT_EQ(Rows(), 0);
}

TEST_F(CpltDlvyTest, AClickOpensTheDetailUnlessAnotherHoldsTheOrderListLock) {
    AddTheDay();
    view.FillList(true, "CE");
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    ModalScript script;
    bool opened = false;
    script.Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
        opened = true;
        EXPECT_EQ(d.m_pOrder, List().GetItemData(2));
        // The lock is held while the detail is open.
        EXPECT_FALSE(g_mtxOrderList.try_lock());
        Click(d, "close");
    });
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {},
                      List().visualRect(List().model()->index(2, 3)).center());
    EXPECT_TRUE(opened);
    ASSERT_TRUE(g_mtxOrderList.try_lock());

    // Held elsewhere: no detail, the list is only refreshed.
    NoModalDialog none;
    view.OnClickList(2);
    g_mtxOrderList.unlock();
    EXPECT_EQ(Rows(), 3);
    EXPECT_TRUE(prompter.Texts().empty());

    // Below the last row: the row has no order.
    view.OnClickList(-1);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{kMissingRow});
    EXPECT_EQ(Rows(), 3);
}

// The rows of a map just read come a part per turn of the event loop, each part ending once it
// has spent its time (here every row costs 3 ms of the fake clock: three rows a part, the
// newest first); the list and its summary end as a whole fill leaves them. A redraw while the
// parts come starts them over, so no row shows a record as it was; ForgetRows ends them.
TEST_F(CpltDlvyTest, AFillInPartsYieldsOnceItsTimeIsSpentAndEndsAsAWholeFill) {
    AddTheDay();
    for (int id = 7; id <= 13; ++id) Add(id, "E", "2", "2026-12-12 10:10:00").order_price = "1000";
    QObject::connect(&List(), &CMyListCtrl::itemInserted, &view,
                     [&] { clock.Advance(std::chrono::milliseconds(3)); });
    int filled = 0;
    QObject::connect(&view, &COrderCpltDlvyDlg::filled, &view, [&] { ++filled; });

    view.FillListInTurns();
    EXPECT_EQ(ShownOrders(), (std::vector<int>{13, 12, 11}));
    EXPECT_TRUE(view.FillingInTurns());
    QCoreApplication::processEvents();  // one turn of the loop: one part
    EXPECT_EQ(Rows(), 6);

    view.OnOrderRedraw();
    EXPECT_EQ(ShownOrders(), (std::vector<int>{13, 12, 11}));
    int turns = 0;
    while (view.FillingInTurns()) {
        QCoreApplication::processEvents();
        ++turns;
    }
    EXPECT_EQ(turns, 3);  // ten rows, three a part
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(ShownOrders(), (std::vector<int>{13, 12, 11, 10, 9, 8, 7, 3, 2, 1}));
    EXPECT_EQ(Summary(), "총 완료건수 : 9건       총 금액 : 38,000원");

    view.FillListInTurns();
    view.ForgetRows();
    EXPECT_FALSE(view.FillingInTurns());
    QCoreApplication::processEvents();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(filled, 1);
}

TEST_F(CpltDlvyTest, AClickOnAnEmptyListDoesNothing) {
    view.FillList(true, "CE");
    view.OnClickList(-1);
    EXPECT_TRUE(prompter.Texts().empty());
}

TEST_F(CpltDlvyTest, Screenshot) {
    AddTheDay();
    view.FillList(true, "CE");
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(view.grab().save("/tmp/zentoba-completed-list.png"));
}

}  // namespace
