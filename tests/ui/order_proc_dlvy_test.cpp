#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QAudioDevice>
#include <QCoreApplication>
#include <QIODevice>
#include <QKeyEvent>
#include <QLibrary>
#include <QMediaDevices>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "alert_sound/alert_player.h"
#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "core/alert_sound.h"
#include "core/messages.h"
#include "db/dao.h"
#include "db/database.h"
#include "db/order_dao.h"
#include "os/folder_file.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "support/fake_clock.h"
#include "support/gui_pump.h"
#include "support/scoped_log_level.h"
#include "support/sound_server_child.h"
#include "support/temp_program_folder.h"
#include "support/test_prompter.h"
#include "support/wave_files.h"
#include "ui/delivery_popup_dlg.h"
#include "ui/order_change_ask.h"
#include "ui/order_dlg.h"
#include "ui/order_list_format.h"
#include "ui/order_proc_dlvy_dlg.h"
#include "ui/qt_alert_sound.h"

namespace fs = std::filesystem;

// A silence as a failed expectation shows it.
void PrintTo(const AlertSilence& silence, std::ostream* out) {
    static const char* const kIn[] = {"Nothing", "SoundFile", "SoundDevice", "Program"};
    *out << kIn[static_cast<int>(silence.in)] << " \"" << silence.cause << '"';
}

namespace {

AlertSilence FileSilence(const std::string& cause) {
    return {AlertSilence::In::SoundFile, cause};
}
const AlertSilence kNoDevice{AlertSilence::In::SoundDevice, "소리 출력 장치가 없습니다"};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kCellText = RGB(45, 45, 45);
constexpr COLORREF kNewRed = RGB(255, 100, 100);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kGreen = RGB(186, 255, 113);
constexpr COLORREF kBlue = RGB(176, 217, 255);
constexpr COLORREF kGrey = RGB(225, 220, 220);
constexpr COLORREF kCancelRed = RGB(255, 122, 122);

constexpr char kMissingRow[] = "주문 정보가 없습니다. 다시 확인해주세요.";

// The alert-sound module as the build lays it out beside the programs.
const std::string kAlertModule = std::string(ZENTOBA_BUILD_PROGRAM_DIR) + "/zentoba-alert-sound.so";

// Remembers what the list asked of the sound.
class RecordingSound : public AlertSound {
  public:
    RecordingSound() { SetAlertSound(this); }
    ~RecordingSound() override { SetAlertSound(nullptr); }
    void PlayLoop(const std::string& path) override {
        plays.push_back(path);
        looping = true;
    }
    void Stop() override {
        ++stops;
        looping = false;
    }
    AlertSilence Silence() const override { return silence; }
    std::vector<std::string> plays;
    int stops = 0;
    bool looping = false;
    AlertSilence silence;
};

// The detail as the list opens it: every call recorded, an answer and a change of the copy
// given by the test.
struct DetailCall {
    std::string app_order_id;
    int order_check;
    int dlvyPrice;
    CZentoba* session;
    OrderMap* orderMap;
};

// A list over a map the test fills, at 2026-12-12 10:30:00 on the fake clock, in a program
// folder of its own. The list's own one-second timer is stopped: the tests tick it.
class ProcDlvyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clock.SetNow({2026, 12, 12, 10, 30, 0, 0, 6});
        view.NewOrderTimer().stop();
        view.SetOrderMap(&map);
        view.SetSession(&session);
        view.SetDetailRunner([this](OrderRecord* order, int dlvyPrice, CZentoba* s, OrderMap* m) {
            details.push_back({order->app_order_id, order->order_check, dlvyPrice, s, m});
            if (onDetail) onDetail(*order);
            return detailAnswer;
        });
        view.resize(1000, 520);
    }
    void TearDown() override { QCursor::setPos(QPoint(900, 700)); }

    // A seen delivery order of the store "분식나라" placed at 10:00, accepted, with nothing
    // asked of an agency yet.
    OrderRecord& Add(int orderId, const std::string& appOrderId, const std::string& status = "M",
                     const std::string& kind = "1",
                     const std::string& when = "2026-12-12 10:00:00") {
        auto order = std::make_unique<OrderRecord>();
        order->order_id = orderId;
        order->app_nm = "Zentoba";
        order->app_order_id = appOrderId;
        order->app_order_code = "B" + appOrderId;
        order->order_status = status;
        order->order_delivery_type = kind;
        order->order_datetime = when;
        order->order_check = 1;
        order->comp_nm = "분식나라";
        order->paytype = "1";
        order->list_refresh_pending = 1;
        order->list_row_pending = 1;
        order->delivery.dlvy_status = "0";
        OrderRecord& added = *order;
        map.emplace(orderId, std::move(order));
        return added;
    }
    // An order the platform fetch added: under the key -1 for the rest of the run, with its
    // order_id once stored (storedId), or still waiting for its insert (-1).
    OrderRecord& AddFetched(const std::string& appOrderId, int storedId = -1,
                            const std::string& status = "M") {
        OrderRecord& added = Add(-1, appOrderId, status);
        added.order_id = storedId;
        added.db_insert_pending = storedId == -1 ? 1 : 0;
        return added;
    }
    void Fill() { view.FillProcDlvyRow(true, "OMD"); }

    CMyListCtrl& List() { return view.List(); }
    int Rows() { return List().GetItemCount(); }
    // The row that shows the order, -1 when none does.
    int RowOf(const OrderRecord& order) {
        for (int row = 0; row < Rows(); ++row)
            if (List().GetItemData(row) == &order) return row;
        return -1;
    }
    std::string Text(int row, int column) { return List().GetItemText(row, column).toStdString(); }
    std::string Text(const OrderRecord& order, int column) { return Text(RowOf(order), column); }
    CMyListCtrl::CellColors Colors(const OrderRecord& order, int column) {
        return List().GetCellColors(RowOf(order), column);
    }
    std::vector<std::string> ShownOrderCodes() {
        std::vector<std::string> codes;
        for (int row = 0; row < Rows(); ++row)
            codes.push_back(static_cast<OrderRecord*>(List().GetItemData(row))->app_order_code);
        return codes;
    }
    // Runs the action once the popup is on screen (inside its modal run).
    void WhenPopupShown(std::function<void(CDeliveryPopupDlg&)> action) {
        auto* poll = new QTimer(&view);  // owned by the view; deleted after it ran
        QObject::connect(poll, &QTimer::timeout, &view, [this, poll, action] {
            if (!view.Popup().isVisible()) return;
            poll->stop();
            action(view.Popup());
            poll->deleteLater();
        });
        poll->start(5);
    }
    void Show() {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void DoubleClick(int row) {
        const QPoint at = List().visualRect(List().model()->index(row, 3)).center();
        QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(List().viewport(), Qt::LeftButton, {}, at);
    }

    TempProgramFolder folder;
    FakeClock clock;
    TestPrompter prompter;
    RecordingSound sound;
    CZentoba session;
    OrderMap map;
    COrderProcDlvyDlg view;
    std::vector<DetailCall> details;
    std::function<void(OrderRecord&)> onDetail;
    int detailAnswer = IDOK;
};

// ---- Columns and rows ----

TEST_F(ProcDlvyTest, TenColumnsWithTheirHeadersAndWidthsAndAnEmptyMapGivesNoRows) {
    const std::vector<std::pair<std::string, int>> columns = {{"접수시간\n(경과시간)", 70},
                                                              {"주문종류", 60},
                                                              {"상호", 70},
                                                              {"접수상태", 60},
                                                              {"결제", 160},
                                                              {"배달상태\n(경과시간)", 70},
                                                              {"고객주소", 200},
                                                              {"고객연락처", 100},
                                                              {"주문금액", 80},
                                                              {"대행료", 80}};
    ASSERT_EQ(List().GetColumnCount(), 10);
    for (int column = 0; column < 10; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(List().model()->headerData(column, Qt::Horizontal).toString().toStdString(),
                  columns[column].first);
        EXPECT_EQ(List().GetColumnWidth(column), columns[column].second);
    }
    EXPECT_EQ(view.NewOrderTimer().interval(), 1000);

    Fill();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(List().GetColumnWidth(2), 120);
}

TEST_F(ProcDlvyTest, StateTextsAndColoursOfNewAcceptedOutAndTakeOutOrders) {
    OrderRecord& fresh = Add(1, "1", "O");
    fresh.order_check = 0;
    OrderRecord& accepted = Add(2, "2", "M");
    OrderRecord& out = Add(3, "3", "D");
    out.delivery.dlvy_status = "3";
    OrderRecord& takeOut = Add(4, "4", "M", "2");
    takeOut.delivery.dlvy_status = "1";
    takeOut.delivery.jibun_addr1 = "서울특별시";
    OrderRecord& unseen = Add(5, "5", "M");
    unseen.order_check = 0;
    Fill();
    ASSERT_EQ(Rows(), 5);

    // A new order is white on red across the whole row.
    EXPECT_EQ(Text(fresh, 3), "접수\n대기");
    for (int column = 0; column < 10; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(Colors(fresh, column).text, kWhite);
        EXPECT_EQ(Colors(fresh, column).bk, kNewRed);
    }

    EXPECT_EQ(Text(accepted, 3), "접수");
    EXPECT_EQ(Colors(accepted, 3).bk, kYellow);
    EXPECT_EQ(Colors(accepted, 3).text, kCellText);
    EXPECT_EQ(Colors(accepted, 0).bk, kWhite);
    EXPECT_EQ(Colors(accepted, 0).text, kCellText);
    EXPECT_EQ(Colors(accepted, 2).bk, kWhite) << "cells without a rule keep the defaults";
    EXPECT_EQ(Colors(accepted, 2).text, kBlack);

    EXPECT_EQ(Text(out, 3), "배달");
    EXPECT_EQ(Colors(out, 3).bk, kGreen);

    EXPECT_EQ(Text(takeOut, 1), "포장");
    EXPECT_EQ(Text(takeOut, 5), "포장");
    EXPECT_EQ(Colors(takeOut, 5).bk, kCancelRed);
    EXPECT_EQ(Text(takeOut, 6), "") << "no address for an order that is not delivered";
    EXPECT_EQ(takeOut.delivery.dlvy_status, "0");

    // Not yet seen by staff: the first cell says so.
    EXPECT_EQ(Colors(unseen, 0).bk, kNewRed);
    EXPECT_EQ(Colors(unseen, 0).text, kCellText);
    EXPECT_EQ(Colors(unseen, 3).bk, kYellow);
}

TEST_F(ProcDlvyTest, OrderKindTimesAndPayment) {
    OrderRecord& delivery = Add(1, "1", "M", "1", "2026-12-12 08:05:00");
    OrderRecord& visit = Add(2, "2", "M", "3");
    visit.order_reservation_date = "2026-12-24";
    visit.order_reservation_people = "4";
    OrderRecord& booked = Add(3, "3", "M", "4");
    booked.order_reservation_date = "2026-12-24";
    OrderRecord& table = Add(4, "4", "M", "5");
    table.paytype = "9";
    OrderRecord& odd = Add(5, "5", "M", "7");
    Fill();

    EXPECT_EQ(Text(delivery, 0), "08:05\n(02:25)");
    EXPECT_EQ(Text(delivery, 1), "배달");
    EXPECT_EQ(Text(delivery, 2), "분식나라");
    EXPECT_EQ(Text(delivery, 4), "결제완료/카드");
    EXPECT_EQ(Text(visit, 1), "방문예약/2026-12-24/4");
    EXPECT_EQ(Text(booked, 1), "배달예약/2026-12-24");
    EXPECT_EQ(Text(table, 1), "테이블오더");
    EXPECT_EQ(Text(table, 4), "선결제");
    EXPECT_EQ(Text(odd, 1), "7");
}

TEST_F(ProcDlvyTest, DeliveryStatesShowTheirTimesAndColours) {
    struct Case {
        std::string status, submitted, finished, text;
        COLORREF bk;
    };
    // Now is 10:30; the order came at 10:00.
    const std::vector<Case> cases = {
        {"0", "", "", "배달요청", kCancelRed},
        {"1", "2026-12-12 10:10:00", "", "접수\n(00:20)", kYellow},
        {"1", "", "", "접수\n(00:30)", kYellow},  // no request time: from the order
        {"2", "2026-12-12 10:10:00", "", "배차\n(00:20)", kGreen},
        {"3", "2026-12-12 10:10:00", "", "픽업\n(00:20)", kBlue},
        {"4", "2026-12-12 10:10:00", "2026-12-12 10:45:00", "완료\n(00:35)", kGrey},
        {"4", "2026-12-12 10:10:00", "", "완료\n", kGrey},
        {"5", "2026-12-12 10:10:00", "2026-12-12 10:12:00", "취소\n(00:02)", kCancelRed},
        {"5", "", "", "취소\n", kCancelRed},
        {"9", "2026-12-12 10:10:00", "2026-12-12 10:11:00", "P2P 요청\n(10:30)", kWhite},
        // A request whose outcome is not known: staff must look, as for one never made.
        {"P", "2026-12-12 10:10:00", "", "확인 필요", kCancelRed},
        {"7", "", "", "에러", kWhite},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        OrderRecord& order = Add(static_cast<int>(i) + 1, std::to_string(i + 1));
        order.delivery.dlvy_status = cases[i].status;
        order.delivery.dlvy_submit_datetime = cases[i].submitted;
        if (cases[i].status == "5")
            order.delivery.dlvy_cancel_datetime = cases[i].finished;
        else
            order.delivery.dlvy_cplt_datetime = cases[i].finished;
    }
    Fill();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        const OrderRecord& order = *map.find(static_cast<int>(i) + 1)->second;
        EXPECT_EQ(Text(order, 5), cases[i].text);
        EXPECT_EQ(Colors(order, 5).bk, cases[i].bk);
        EXPECT_EQ(Colors(order, 5).text, kCellText);
    }
}

TEST_F(ProcDlvyTest, AmountsAddressAndPhone) {
    OrderRecord& order = Add(1, "1");
    order.order_price = "15000";
    order.dc_price = "-2500";  // a discount counts whatever its sign
    order.dlvy_price = "1500";
    order.delivery.dlvy_base_charge = "3000";
    order.delivery.dlvy_surcharge = "500";
    order.delivery.cust_phone = "050-1234-5678";
    order.delivery.jibun_addr1 = "서울특별시";
    order.delivery.jibun_addr2 = "마포구";
    order.delivery.jibun_addr3 = "";
    order.delivery.jibun_addr4 = "서교동";
    order.delivery.jibun_addr_num = "12-3";
    order.delivery.addr_detail = "2층";
    OrderRecord& platform = Add(2, "2");
    platform.order_price = "1234567";
    platform.delivery.get_zentoba_addr = "서울 마포구 서교동 1";
    platform.delivery.addr_detail = "101호";
    Fill();

    EXPECT_EQ(Text(order, 8), "14,000");
    EXPECT_EQ(Text(order, 9), "3,500");
    EXPECT_EQ(Text(order, 6), "서울특별시 마포구 서교동 12-3 2층");
    EXPECT_EQ(Text(order, 7), "050-1234-5678");
    EXPECT_EQ(Text(platform, 8), "1,234,567");
    EXPECT_EQ(Text(platform, 9), "0");
    EXPECT_EQ(Text(platform, 6), "서울 마포구 서교동 1 101호");
}

TEST_F(ProcDlvyTest, OnlyOrdersOfTheLastDayInStatesNewAcceptedOrOutAreListed) {
    OrderRecord& almostDay = Add(1, "1", "M", "1", "2026-12-11 10:31:00");  // 23:59 old
    Add(2, "2", "M", "1", "2026-12-11 10:30:00");                           // 24:00 old
    Add(3, "3", "E");
    Add(4, "4", "C");
    OrderRecord& fresh = Add(5, "5", "O");
    OrderRecord& out = Add(6, "6", "D");
    Fill();
    EXPECT_EQ(ShownOrderCodes(), (std::vector<std::string>{"B6", "B5", "B1"}));
    EXPECT_EQ(Text(almostDay, 0), "10:31\n(23:59)");
    EXPECT_NE(RowOf(fresh), -1);
    EXPECT_NE(RowOf(out), -1);

    // A minute later the first one has aged out too.
    clock.Advance(std::chrono::minutes(1));
    view.RedrawProcDlvyListCtl();
    EXPECT_EQ(ShownOrderCodes(), (std::vector<std::string>{"B6", "B5"}));
}

TEST_F(ProcDlvyTest, AnOrderWithTwoDeliveryRowsIsShownOnceWithTheNewerRequest) {
    // As the database gives them: the newer delivery row first.
    OrderRecord& newer = Add(7, "7");
    newer.delivery.dlvy_id = 12;
    newer.delivery.agc_nm = "부릉";
    newer.delivery.dlvy_status = "2";
    OrderRecord& older = Add(7, "7");
    older.delivery.dlvy_id = 11;
    older.delivery.agc_nm = "바로고";
    older.delivery.dlvy_status = "5";
    Add(8, "8");
    Fill();

    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(RowOf(older), -1);
    EXPECT_EQ(Text(newer, 5), "배차\n(00:30)");
    EXPECT_EQ(newer.list_index, older.list_index);

    // The same after a refill.
    view.RedrawProcDlvyListCtl();
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Text(newer, 5), "배차\n(00:30)");
}

TEST_F(ProcDlvyTest, ARefillDropsFinishedOrdersAndListsNewOnes) {
    OrderRecord& first = Add(1, "1");
    Add(2, "2");
    Fill();
    ASSERT_EQ(Rows(), 2);
    first.order_status = "E";
    AddFetched("900", -1, "O");
    view.SendMessage(WM_ORDER_REDRAW);
    EXPECT_EQ(ShownOrderCodes(), (std::vector<std::string>{"B900", "B2"}));
}

// Staff scroll the list fully right to read the amounts; the refills that follow every order
// change, also the one whose rows bring the vertical scroll bar, leave it there, its header
// with it.
TEST_F(ProcDlvyTest, AListScrolledFullyRightStaysThereThroughRefills) {
    view.resize(800, 520);
    for (int id = 1; id <= 3; ++id) Add(id, std::to_string(id));
    Fill();
    Show();
    QScrollBar& bar = *List().horizontalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.maximum() > 0; }));
    List().setFocus();
    List().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    for (int i = 0; i < 10; ++i) QTest::keyClick(&List(), Qt::Key_Right);
    ASSERT_EQ(bar.value(), bar.maximum());
    ASSERT_FALSE(List().verticalScrollBar()->isVisible());
    for (int orders : {3, 20}) {
        for (int id = 4; id <= orders; ++id) Add(id, std::to_string(id));
        view.SendMessage(WM_ORDER_REDRAW);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return List().verticalScrollBar()->isVisible() == (orders > 3);
        })) << orders;
        QApplication::processEvents();
        EXPECT_EQ(bar.value(), bar.maximum()) << orders;
        EXPECT_EQ(List().GetHeader().offset(), bar.value()) << orders;
    }
}

TEST_F(ProcDlvyTest, NewestOrdersAreOnTopWhateverTheirKey) {
    // After a restart: orders loaded from the database under their order_id, one of them with
    // two delivery requests (the newer row first, as the database gives them); orders fetched
    // since under -1, two of them stored meanwhile and two still waiting for their insert.
    Add(3, "3");
    OrderRecord& newer = Add(6, "6");
    newer.delivery.dlvy_id = 21;
    newer.delivery.dlvy_status = "2";
    OrderRecord& older = Add(6, "6");
    older.delivery.dlvy_id = 20;
    older.delivery.dlvy_status = "5";
    Add(5, "5");
    AddFetched("7", 7);
    AddFetched("9", 9);
    AddFetched("W1");
    AddFetched("W2");
    Fill();

    EXPECT_EQ(ShownOrderCodes(),
              (std::vector<std::string>{"BW2", "BW1", "B9", "B7", "B6", "B5", "B3"}));
    EXPECT_EQ(RowOf(older), -1);
    EXPECT_EQ(Text(newer, 5), "배차\n(00:30)");

    // The same after a refill.
    view.RedrawProcDlvyListCtl();
    EXPECT_EQ(ShownOrderCodes(),
              (std::vector<std::string>{"BW2", "BW1", "B9", "B7", "B6", "B5", "B3"}));
    EXPECT_EQ(Text(newer, 5), "배차\n(00:30)");
}

// ---- Search ----

TEST_F(ProcDlvyTest, SearchByOrderNumberKeepsItsRowsUntilTheHeaderClearsIt) {
    Add(1, "1001");
    OrderRecord& second = Add(2, "1002");
    second.app_nm = "배달의민족";
    second.order_price = "15000";
    second.dc_price = "2500";
    second.dlvy_price = "1500";
    second.delivery.dlvy_base_charge = "3000";
    second.delivery.dlvy_surcharge = "500";
    Add(3, "2001");
    Show();
    view.OrderNumberEdit().setText("100");
    QTest::mouseClick(&view.SearchButton(), Qt::LeftButton);
    EXPECT_EQ(view.IsSearching(), 1);
    EXPECT_EQ(ShownOrderCodes(), (std::vector<std::string>{"B1002", "B1001"}));
    EXPECT_EQ(second.list_index, 0);
    EXPECT_EQ(map.find(3)->second->list_index, -1);
    EXPECT_EQ(Text(second, 8), "14,000") << "the search's own fill";

    // While the search is shown a new order stays out and the rows show what their orders
    // are now, in the refresh's own way.
    Add(4, "1003", "O");
    second.order_status = "D";
    view.RedrawProcDlvyListCtl();
    EXPECT_EQ(ShownOrderCodes(), (std::vector<std::string>{"B1002", "B1001"}));
    EXPECT_EQ(Text(second, 3), "배달");
    EXPECT_EQ(Text(second, 8), "16500");
    EXPECT_EQ(Text(second, 9), "3500");
    EXPECT_EQ(Colors(second, 2).bk, RGB(76, 196, 195));
    EXPECT_EQ(Colors(second, 2).text, kBlack);

    // Header items other than 1 and 2 leave the search; item 1 clears it.
    QTest::mouseClick(List().GetHeader().viewport(), Qt::LeftButton, {},
                      QPoint(List().GetHeader().sectionViewportPosition(0) + 10, 10));
    EXPECT_EQ(view.IsSearching(), 1);
    QTest::mouseClick(List().GetHeader().viewport(), Qt::LeftButton, {},
                      QPoint(List().GetHeader().sectionViewportPosition(1) + 10, 10));
    EXPECT_EQ(view.IsSearching(), 0);
    EXPECT_EQ(ShownOrderCodes(), (std::vector<std::string>{"B1003", "B2001", "B1002", "B1001"}));
}

TEST_F(ProcDlvyTest, SearchByAddressAndAnEmptySearchListsEverything) {
    OrderRecord& mapo = Add(1, "1");
    mapo.delivery.get_zentoba_addr = "서울 마포구 서교동 1";
    OrderRecord& gangnam = Add(2, "2");
    gangnam.delivery.get_zentoba_addr = "서울 강남구 역삼동 2";
    Add(3, "3", "M", "2");  // take-out: no address to match
    view.AddressEdit().setText("마포구");
    view.OnBnClickedSearch();
    EXPECT_EQ(ShownOrderCodes(), (std::vector<std::string>{"B1"}));
    view.OrderNumberEdit().setText("2");
    view.OnBnClickedSearch();
    EXPECT_EQ(Rows(), 0) << "both texts must match";
    EXPECT_EQ(view.IsSearching(), 1);

    view.AddressEdit().clear();
    view.OrderNumberEdit().clear();
    view.OnBnClickedSearch();
    EXPECT_EQ(view.IsSearching(), 0);
    EXPECT_EQ(Rows(), 3);
}

// A search shows orders that leave the list meanwhile: the order thread frees one stored
// finished, and the status pass finishes another still in the map. The refill drops both rows
// (a double click on them found no order), the freed record unread, and the row left below
// them opens its own order.
TEST_F(ProcDlvyTest, ARefillDuringASearchDropsTheOrdersThatLeftTheList) {
    OrderRecord& first = Add(1, "1001");
    Add(2, "1002");
    OrderRecord& third = Add(3, "1003", "O");  // new: red across its row
    Add(4, "2001");
    Show();
    view.OrderNumberEdit().setText("100");
    view.OnBnClickedSearch();
    ASSERT_EQ(ShownOrderCodes(), (std::vector<std::string>{"B1003", "B1002", "B1001"}));
    map.erase(2);  // the order thread frees a finished order
    third.order_status = "C";
    view.RedrawProcDlvyListCtl();
    EXPECT_EQ(view.IsSearching(), 1);
    EXPECT_EQ(ShownOrderCodes(), std::vector<std::string>{"B1001"});
    EXPECT_EQ(first.list_index, 0);
    EXPECT_EQ(third.list_index, -1);
    EXPECT_EQ(Colors(first, 3).bk, kYellow) << "the colours follow the rows";
    EXPECT_EQ(Colors(first, 1).bk, kWhite);
    DoubleClick(0);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].app_order_id, "1001");
    EXPECT_TRUE(prompter.Texts().empty()) << testing::PrintToString(prompter.Texts());
}

// ---- Double click ----

TEST_F(ProcDlvyTest, DoubleClickOpensTheDetailOnACopyAndWritesItBackByAppOrderId) {
    OrderRecord& order = Add(4, "4", "O");
    order.order_check = 0;
    order.dlvy_price = "2500";
    Add(5, "5");
    Fill();
    Show();
    onDetail = [](OrderRecord& copy) {
        copy.order_status = 'M';
        copy.wait_time = "30";
    };
    DoubleClick(RowOf(order));

    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].app_order_id, "4");
    EXPECT_EQ(details[0].order_check, 1);
    EXPECT_EQ(details[0].dlvyPrice, 2500);
    EXPECT_EQ(details[0].session, &session);
    EXPECT_EQ(details[0].orderMap, &map);
    EXPECT_EQ(order.order_check, 1);
    EXPECT_EQ(order.db_update_pending, 1);
    EXPECT_EQ(order.order_status, "M");
    EXPECT_EQ(order.wait_time, "30");
    EXPECT_EQ(Text(order, 3), "접수") << "refilled";
    EXPECT_EQ(view.IsTimerBusy(), 0);

    // The order was seen: the next tick raises no alert for it.
    view.OnTimer(1);
    EXPECT_TRUE(sound.plays.empty());
}

// What the detail brings back goes to the record it was opened on and keeps what the map's
// record took meanwhile: a state the status pass set (with the customer's data it masked), and
// the record, also when the copy's delivery row is a new one (a request after a cancelled one).
TEST_F(ProcDlvyTest, TheWriteBackReachesTheOpenedRecordAndKeepsANewerState) {
    struct Case {
        const char* what;
        std::function<void(OrderRecord& opened, OrderRecord& copy)> meanwhile;
        const char* status;       // the opened record's state after the write-back
        const char* phone;        // and its customer's phone
        int dlvyId;               // and its delivery row
        const char* otherAgency;  // the order's other record's agency, untouched
    } cases[] = {
        {"the status pass cancelled the order",
         [](OrderRecord& opened, OrderRecord& copy) {
             opened.order_status = 'C';
             opened.cust_phone = opened.delivery.cust_phone = "***-****-****";
             copy.delivery.agc_nm = "새 대행";
         },
         "C", "***-****-****", 40, "옛 대행"},
        {"a request after a cancelled delivery made a new row",
         [](OrderRecord&, OrderRecord& copy) {
             copy.delivery.dlvy_id = 77;
             copy.delivery.agc_nm = "새 대행";
         },
         "O", "010-1111-2222", 77, "옛 대행"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map.clear();
        details.clear();
        // One order with two delivery rows: the list shows the newer one (40).
        OrderRecord& older = Add(4, "4", "O");
        older.delivery.dlvy_id = 39;
        older.delivery.agc_nm = "옛 대행";
        OrderRecord& newer = Add(4, "4", "O");
        newer.delivery.dlvy_id = 40;
        for (OrderRecord* r : {&older, &newer})
            r->cust_phone = r->delivery.cust_phone = "010-1111-2222";
        Fill();
        Show();
        detailAnswer = IDOK;
        onDetail = [&](OrderRecord& copy) { c.meanwhile(newer, copy); };
        DoubleClick(RowOf(newer));
        ASSERT_EQ(details.size(), 1u);
        EXPECT_EQ(newer.order_status, c.status);
        EXPECT_EQ(newer.cust_phone, c.phone);
        EXPECT_EQ(newer.delivery.cust_phone, c.phone);
        EXPECT_EQ(newer.delivery.dlvy_id, c.dlvyId);
        EXPECT_EQ(newer.delivery.agc_nm, "새 대행");
        EXPECT_EQ(older.delivery.agc_nm, c.otherAgency);
    }
}

// The box about a silent alert belongs to the main window, never to a window of its own.
TEST_F(ProcDlvyTest, TheSilentAlertsBoxBelongsToTheWindowTheListSitsIn) {
    class OwnerProbe : public Prompter {
      public:
        OwnerProbe() { SetPrompter(this); }
        ~OwnerProbe() override { SetPrompter(nullptr); }
        int MessageBox(const std::string&, const std::string&, unsigned) override {
            owners.push_back(BoxOwner());
            return IDOK;
        }
        std::vector<QWidget*> owners;
    } probe;
    QWidget mainWindow;
    view.setParent(&mainWindow);
    Add(1, "1", "O").order_check = 0;
    sound.silence = kNoDevice;
    WhenPopupShown([](CDeliveryPopupDlg& popup) { popup.OnBnClickedClose(); });
    view.OnTimer(1);
    view.setParent(nullptr);
    ASSERT_EQ(probe.owners.size(), 1u);
    EXPECT_EQ(probe.owners[0], &mainWindow);
}

TEST_F(ProcDlvyTest, DoubleClickOnARowWhoseOrderLeftTheMapSaysSoWithoutTheLockAndRefills) {
    // Whether a worker could take the order lock while the box is shown: a box waits for staff,
    // and the order thread must not wait for them.
    class LockProbe : public Prompter {
      public:
        LockProbe() { SetPrompter(this); }
        ~LockProbe() override { SetPrompter(nullptr); }
        int MessageBox(const std::string& text, const std::string&, unsigned) override {
            texts.push_back(text);
            std::thread worker([this] {
                workerGotLock = g_csOrderMap.try_lock();
                if (workerGotLock) g_csOrderMap.unlock();
            });
            worker.join();
            return IDOK;
        }
        std::vector<std::string> texts;
        bool workerGotLock = false;
    } probe;

    Add(1, "1");
    Add(2, "2");
    Fill();
    ASSERT_EQ(Rows(), 2);
    const int row = RowOf(*map.find(1)->second);
    map.erase(1);  // the order thread frees a finished order before its redraw arrives
    List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    view.OnDblclkList(row);

    EXPECT_EQ(probe.texts, (std::vector<std::string>{kMissingRow}));
    EXPECT_TRUE(probe.workerGotLock);
    EXPECT_TRUE(details.empty());
    EXPECT_EQ(ShownOrderCodes(), (std::vector<std::string>{"B2"}));
    EXPECT_EQ(view.IsTimerBusy(), 0);
}

TEST_F(ProcDlvyTest, DetailOfADoubleClickLeavesTheAlertWaitingAndAGoneOrderUnwritten) {
    OrderRecord& order = Add(1, "1");
    OrderRecord& fresh = Add(2, "2", "O");
    fresh.order_check = 0;
    Fill();
    List().SetItemState(RowOf(order), LVIS_SELECTED, LVIS_SELECTED);
    onDetail = [this](OrderRecord& copy) {
        view.OnTimer(1);  // a tick while the detail is open
        copy.order_status = 'D';
        map.erase(1);  // accepted elsewhere and dropped meanwhile
    };
    view.OnDblclkList(RowOf(order));
    EXPECT_TRUE(sound.plays.empty());
    EXPECT_EQ(fresh.order_check, 0);
    for (const auto& [key, left] : map) EXPECT_NE(left->order_status, "D");
}

// ---- New-order alert ----

TEST_F(ProcDlvyTest, TwoNewOrdersAreAlertedOldestFirstAndAClosedPopupPausesAndNeverAgain) {
    OrderRecord& later = Add(5, "5", "O");
    later.order_check = 0;
    OrderRecord& older = Add(3, "3", "O");
    older.order_check = 0;
    Fill();
    const std::string soundFile = folder.Path() + "/res/sound/order_push_sound1.wav";

    bool sawPopup = false;
    WhenPopupShown([&](CDeliveryPopupDlg& popup) {
        sawPopup = true;
        EXPECT_EQ(sound.plays, (std::vector<std::string>{soundFile}));
        EXPECT_TRUE(sound.looping);
        // Seen only once staff end the popup: a run killed now rings it again.
        EXPECT_EQ(older.order_check, 0);
        EXPECT_EQ(later.order_check, 0);
        EXPECT_EQ(view.IsTimerBusy(), 1);
        view.OnTimer(1);  // ticks during the popup do nothing
        QTest::mouseClick(&popup.CloseButton(), Qt::LeftButton);
    });
    const std::uint64_t before = clock.TickMs();
    view.OnTimer(1);
    EXPECT_TRUE(sawPopup);
    EXPECT_FALSE(sound.looping);
    EXPECT_EQ(clock.TickMs(), before) << "the window does not wait out the rest";
    EXPECT_EQ(older.order_check, 1);
    EXPECT_EQ(older.db_update_pending, 1);
    EXPECT_TRUE(details.empty());
    EXPECT_EQ(older.order_status, "O") << "closing does not accept";

    // The rest of 3 s after a closed popup: the ticks within it alert nothing.
    clock.Advance(std::chrono::milliseconds(2999));
    view.OnTimer(1);
    EXPECT_EQ(sound.plays.size(), 1u);

    // The next tick after it alerts the other one; accepting opens its detail.
    clock.Advance(std::chrono::milliseconds(1));
    onDetail = [](OrderRecord& copy) { copy.order_status = 'M'; };
    WhenPopupShown([&](CDeliveryPopupDlg& popup) {
        EXPECT_EQ(later.order_check, 0);
        QTest::mouseClick(&popup.AcceptButton(), Qt::LeftButton);
    });
    view.OnTimer(1);
    EXPECT_EQ(sound.plays.size(), 2u);
    EXPECT_FALSE(sound.looping);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].app_order_id, "5");
    EXPECT_EQ(details[0].order_check, 1) << "accepted: seen when its detail opens";
    EXPECT_EQ(later.order_status, "M");
    EXPECT_EQ(Text(later, 3), "접수");

    // Neither is alerted again.
    view.OnTimer(1);
    EXPECT_EQ(sound.plays.size(), 2u);
    EXPECT_EQ(view.IsTimerBusy(), 0);
}

// The popup may ring for minutes while another PC accepts the order or the platform cancels it:
// its detail opens on the order as it is then, never on the copy the popup took when it rang,
// and what it brings back keeps what the order became. An order that left the open orders
// meanwhile opens on the popup's copy, which goes back nowhere: finished, it shows its
// customer's data masked as any finished order does, though the popup took it in the clear.
TEST_F(ProcDlvyTest, ThePopupsDetailOpensOnTheOrderAsItIsNow) {
    OrderRecord& order = Add(7, "7", "O");
    order.order_check = 0;
    OrderRecord& younger = Add(8, "8", "O");  // keeps the popup ringing in the shop
    younger.order_check = 0;
    younger.cust_phone = younger.delivery.cust_phone = "050-1234-5678";
    younger.delivery.jibun_addr1 = "서울";
    younger.delivery.jibun_addr_num = "123-4";
    younger.delivery.addr_detail = "3층 301호";
    younger.delivery.road_addr = "테헤란로";
    younger.delivery.road_addr_num = "12";
    younger.delivery.get_zentoba_addr = "서울 강남구 역삼동 123-4";
    younger.delivery.gps_lat = "37.5001";
    Fill();
    std::string shownStatus, shownWait;
    onDetail = [&](OrderRecord& copy) {
        shownStatus = copy.order_status;
        shownWait = copy.wait_time;
    };
    WhenPopupShown([&](CDeliveryPopupDlg& popup) {
        // The status pass takes another PC's accept while the popup rings.
        order.order_status = "M";
        order.order_submit_datetime = "2026-12-12 10:31:00";
        order.wait_time = "30";
        order.print_state = 1;
        popup.OnBnClickedAccept();
    });
    view.OnTimer(1);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].app_order_id, "7");
    EXPECT_EQ(shownStatus, "M");
    EXPECT_EQ(shownWait, "30");
    EXPECT_EQ(order.order_status, "M");
    EXPECT_EQ(order.wait_time, "30");
    EXPECT_EQ(order.print_state, 1);
    EXPECT_EQ(order.order_check, 1);

    // The younger order is cancelled at the platform while its popup rings: the status pass
    // takes it masked, and the order thread lets it go.
    clock.Advance(std::chrono::seconds(3));
    shownStatus.clear();
    OrderRecord shown;
    onDetail = [&](OrderRecord& copy) {
        shownStatus = copy.order_status;
        shown = copy;
    };
    WhenPopupShown([&](CDeliveryPopupDlg& popup) {
        younger.order_status = "C";
        MaskFinishedOrder(younger);
        map.NoteLeft(younger);
        map.erase(8);
        popup.OnBnClickedAccept();
    });
    view.OnTimer(1);
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[1].app_order_id, "8");
    EXPECT_EQ(shownStatus, "O") << "the popup's copy";
    EXPECT_EQ(shown.cust_phone, "***-****-****");
    EXPECT_EQ(shown.delivery.cust_phone, "***-****-****");
    EXPECT_EQ(shown.delivery.jibun_addr_num, "***");
    EXPECT_EQ(shown.delivery.addr_detail, "***");
    EXPECT_EQ(shown.delivery.road_addr, "***");
    EXPECT_EQ(shown.delivery.road_addr_num, "***");
    EXPECT_EQ(shown.delivery.get_zentoba_addr, "***");
    EXPECT_EQ(shown.delivery.gps_lat, "***.*****");
    EXPECT_EQ(shown.delivery.jibun_addr1, "서울") << "the region stays, as in a finished row";
    EXPECT_EQ(map.size(), 1u);
}

// An order whose accept the platform turned out not to have rings again as new, seen or not;
// never while a detail is open on it (a hall detail leaves the list's timer free), and at the
// first tick after that detail closed.
TEST_F(ProcDlvyTest, AnAcceptNotTakenRingsOnlyOnceNoDetailIsOpenOnIt) {
    OrderRecord& order = Add(7, "7", "O");
    order.accept_sent = kAcceptNotTaken;
    Fill();
    const auto closeThePopup = [](CDeliveryPopupDlg& popup) {
        QTest::mouseClick(&popup.CloseButton(), Qt::LeftButton);
    };
    {
        DetailOpenOn detail("Zentoba", "7");
        DetailOpenOn another("Zentoba", "8");
        WhenPopupShown(closeThePopup);  // should one come
        view.OnTimer(1);
        EXPECT_TRUE(sound.plays.empty());
    }
    clock.Advance(std::chrono::seconds(3));  // past a rest, should a popup have been closed
    WhenPopupShown(closeThePopup);
    view.OnTimer(1);
    EXPECT_EQ(sound.plays.size(), 1u);
    EXPECT_EQ(order.accept_sent, 0) << "told: its note leaves the journal";
}

// Counts the paint events of one widget.
class PaintCount : public QObject {
  public:
    explicit PaintCount(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// The rest after a closed popup delays the next popup, not the window: it paints and takes
// clicks meanwhile.
TEST_F(ProcDlvyTest, DuringTheRestAfterAClosedPopupTheWindowTakesClicks) {
    Add(3, "3", "O").order_check = 0;
    Add(4, "4", "O").order_check = 0;
    OrderRecord& accepted = Add(1, "1");
    Fill();
    Show();
    WhenPopupShown(
        [](CDeliveryPopupDlg& popup) { QTest::mouseClick(&popup.CloseButton(), Qt::LeftButton); });
    view.OnTimer(1);
    ASSERT_EQ(sound.plays.size(), 1u);

    // A double click during the rest opens its order at once.
    List().SetItemState(RowOf(accepted), LVIS_SELECTED, LVIS_SELECTED);
    view.OnDblclkList(RowOf(accepted));
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].app_order_id, "1");
    view.OnTimer(1);
    EXPECT_EQ(sound.plays.size(), 1u) << "no popup within the rest";

    clock.Advance(std::chrono::milliseconds(3000));
    WhenPopupShown(
        [](CDeliveryPopupDlg& popup) { QTest::mouseClick(&popup.CloseButton(), Qt::LeftButton); });
    view.OnTimer(1);
    EXPECT_EQ(sound.plays.size(), 2u) << "the next order rings once the rest is over";
}

TEST_F(ProcDlvyTest, TheOldestNewOrderIsAlertedFirstWhateverItsKey) {
    // Fetched before the restart and loaded, fetched and stored since, fetched and waiting.
    AddFetched("W1", -1, "O").order_check = 0;
    AddFetched("7", 7, "O").order_check = 0;
    Add(5, "5", "O").order_check = 0;
    AddFetched("W2", -1, "O").order_check = 0;
    detailAnswer = IDCANCEL;
    for (int alert = 0; alert < 4; ++alert) {
        WhenPopupShown([](CDeliveryPopupDlg& popup) { popup.OnBnClickedAccept(); });
        view.OnTimer(1);
    }
    std::vector<std::string> alerted;
    for (const DetailCall& call : details) alerted.push_back(call.app_order_id);
    EXPECT_EQ(alerted, (std::vector<std::string>{"5", "7", "W1", "W2"}));
}

TEST_F(ProcDlvyTest, AClosedAlertStaysClosedAfterARestart) {
    // The user's order database, as the order thread and the start-up use it.
    Database db;
    std::filesystem::copy_file(folder.File("data/QV.mdb"), folder.File("QV.mdb"));
    ASSERT_EQ(db.Open(folder.File("QV.mdb")), 0);
    g_pOrderDb = &db;
    struct Unpublish {
        ~Unpublish() { g_pOrderDb = nullptr; }
    } unpublish;
    auto storedCheck = [&](const std::string& appOrderId) {
        std::string check = "none";
        db.Query("SELECT order_check FROM s_order WHERE app_order_id = ?", {appOrderId},
                 [&](const Row& row) { check = row["order_check"]; });
        return check;
    };
    std::string err;
    // Stored by an earlier run, never seen; loaded at this start under its order_id.
    AddFetched("A1", -1, "O").order_check = 0;
    ASSERT_EQ(COrderDao::InsertOrders(session, map, nullptr, &err), DaoOk) << err;
    map.clear();
    ASSERT_EQ(COrderDao::SelectOrders(session, 0, map, nullptr, &err), DaoOk) << err;
    ASSERT_EQ(map.count(-1), 0u);
    // Fetched by this run and not stored yet.
    AddFetched("A2", -1, "O").order_check = 0;

    // The seen flag goes out through the writer beside the window.
    g_pOrderMap = &map;
    StartOrderWriter();
    struct StopWriter {
        ~StopWriter() {
            StopOrderWriter();
            g_pOrderMap = nullptr;
        }
    } stopWriter;
    for (int alert = 0; alert < 2; ++alert) {
        WhenPopupShown([](CDeliveryPopupDlg& popup) { popup.OnBnClickedClose(); });
        view.OnTimer(1);
        clock.Advance(std::chrono::milliseconds(3000));
    }
    EXPECT_EQ(sound.plays.size(), 2u);
    ASSERT_TRUE(PumpGuiUntil([] { return OrderWriterIdle(); }));
    EXPECT_EQ(storedCheck("A1"), "1") << "written when the popup was dismissed";
    EXPECT_EQ(storedCheck("A2"), "1") << "carried by its insert, which the writer made";

    // A restart before the order thread's next update: neither is alerted again.
    map.clear();
    ASSERT_EQ(COrderDao::SelectOrders(session, 0, map, nullptr, &err), DaoOk) << err;
    ASSERT_EQ(map.size(), 2u);
    WhenPopupShown([](CDeliveryPopupDlg& popup) { popup.OnBnClickedClose(); });  // were one shown
    view.OnTimer(1);
    EXPECT_EQ(sound.plays.size(), 2u);
}

// An order whose popup was up when the program was killed has never been marked seen: it rings
// again at the next start.
TEST_F(ProcDlvyTest, AnAlertTheProgramEndedRingsAgainAtTheNextStart) {
    Add(1, "1", "O").order_check = 0;
    WhenPopupShown([](CDeliveryPopupDlg& popup) {
        MarkProgramEnding();  // the close (or a kill) while it rings
        popup.reject();
    });
    view.OnTimer(1);
    ResetProgramPhase();
    EXPECT_EQ(map.begin()->second->order_check, 0);
    EXPECT_EQ(map.begin()->second->db_update_pending, 0) << "nothing to store";
}

TEST_F(ProcDlvyTest, AnOrderStoredWhileItsAlertIsOpenKeepsItsIdAndItsAcceptIsStored) {
    Database db;
    std::filesystem::copy_file(folder.File("data/QV.mdb"), folder.File("QV.mdb"));
    ASSERT_EQ(db.Open(folder.File("QV.mdb")), 0);
    g_pOrderDb = &db;
    struct Unpublish {
        ~Unpublish() { g_pOrderDb = nullptr; }
    } unpublish;
    auto storedStatus = [&] {
        std::string status = "none";
        db.Query("SELECT order_status FROM s_order WHERE app_order_id = 'N1'", {},
                 [&](const Row& row) { status = row["order_status"]; });
        return status;
    };
    // Fetched, alerted before the order thread stored it.
    OrderRecord& fetched = AddFetched("N1", -1, "O");
    fetched.order_check = 0;
    std::string err;
    onDetail = [&](OrderRecord& copy) {
        EXPECT_EQ(copy.order_id, -1);
        // The order thread's pass while the detail is open.
        ASSERT_EQ(COrderDao::InsertOrders(session, map, nullptr, &err), DaoOk) << err;
        ASSERT_GT(fetched.order_id, 0);
        // The accept, as the main window's handler stores it: under the copy's id.
        copy.order_status = "M";
        copy.db_update_pending = 1;
        ASSERT_EQ(COrderDao::UpdateOrder(session, copy.order_id, copy, nullptr, &err), DaoOk);
    };
    WhenPopupShown([](CDeliveryPopupDlg& popup) { popup.OnBnClickedAccept(); });
    view.OnTimer(1);
    ASSERT_EQ(details.size(), 1u);
    const int storedId = fetched.order_id;
    EXPECT_GT(storedId, 0) << "the copy written back keeps the id the insert gave the order";
    EXPECT_EQ(fetched.db_insert_pending, 0);
    EXPECT_NE(fetched.delivery.dlvy_id, -1);
    EXPECT_EQ(fetched.order_status, "M");
    EXPECT_EQ(storedStatus(), "O") << "the accept had no id to be written under";
    // The order thread's next update writes it, and the next insert pass adds nothing.
    ASSERT_EQ(COrderDao::UpdateOrders(session, map, nullptr, &err), DaoOk) << err;
    EXPECT_EQ(storedStatus(), "M");
    ASSERT_EQ(COrderDao::InsertOrders(session, map, nullptr, &err), DaoOk) << err;
    EXPECT_EQ(fetched.order_id, storedId);
    int rows = 0;
    db.Query("SELECT COUNT(*) FROM s_order", {},
             [&](const Row& row) { rows = TextToInt(row.At(0)); });
    EXPECT_EQ(rows, 1);
}

TEST_F(ProcDlvyTest, AlarmStopSilencesAtOnceAndThePopupClosesAtItsNextTick) {
    OrderRecord& fresh = Add(1, "1", "O");
    fresh.order_check = 0;
    bool shownAfterStop = false;
    WhenPopupShown([&](CDeliveryPopupDlg& popup) {
        EXPECT_TRUE(popup.Timer().isActive());
        EXPECT_EQ(popup.Timer().interval(), 1000);
        popup.StopAlarm();  // the main window's WM_ALARM_STOP
        EXPECT_FALSE(sound.looping);
        shownAfterStop = popup.isVisible();
        // The popup's own one-second tick.
        QTimer::singleShot(0, &popup, [&popup] { popup.OnTimer(1); });
    });
    view.OnTimer(1);
    EXPECT_TRUE(shownAfterStop) << "it closes itself at its tick, not at the request";
    EXPECT_FALSE(view.Popup().isVisible());
    EXPECT_FALSE(view.Popup().IsStopRequested());
    EXPECT_TRUE(details.empty());
    // A stop request ends the popup as a close: the order is seen, and the rest follows.
    EXPECT_EQ(fresh.order_check, 1);
    Add(2, "2", "O").order_check = 0;
    view.OnTimer(1);
    EXPECT_EQ(sound.plays.size(), 1u);
}

TEST_F(ProcDlvyTest, AStopRequestWithoutAPopupDoesNotCloseTheNextOne) {
    OrderRecord& fresh = Add(1, "1", "O");
    fresh.order_check = 0;
    view.Popup().StopAlarm();
    EXPECT_EQ(sound.stops, 1);
    WhenPopupShown([&](CDeliveryPopupDlg& popup) {
        popup.OnTimer(1);
        EXPECT_TRUE(popup.isVisible());
        QTest::keyClick(&popup, Qt::Key_Escape);
    });
    view.OnTimer(1);
    EXPECT_FALSE(view.Popup().isVisible());
    EXPECT_TRUE(details.empty());
}

TEST_F(ProcDlvyTest, EnterAcceptsAndADetailThatEndsOtherwiseWritesNothingBack) {
    OrderRecord& fresh = Add(1, "1", "O");
    fresh.order_check = 0;
    detailAnswer = IDCANCEL;
    onDetail = [](OrderRecord& copy) { copy.order_status = 'M'; };
    WhenPopupShown([](CDeliveryPopupDlg& popup) { QTest::keyClick(&popup, Qt::Key_Return); });
    view.OnTimer(1);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(fresh.order_status, "O");
    EXPECT_FALSE(sound.looping);
}

// An alert that cannot ring still pops up; staff are told why it was silent once a run, after
// the popup, whether they closed it or accepted.
TEST_F(ProcDlvyTest, ASilentAlertStillPopsUpAndStaffAreToldOnce) {
    for (const char* id : {"1", "2", "3"}) Add(std::stoi(id), id, "O").order_check = 0;
    detailAnswer = IDCANCEL;
    int popups = 0;
    std::vector<std::size_t> boxesWhilePopup;
    auto answer = [&](bool accept) {
        WhenPopupShown([&, accept](CDeliveryPopupDlg& popup) {
            ++popups;
            boxesWhilePopup.push_back(prompter.Texts().size());
            accept ? popup.OnBnClickedAccept() : popup.OnBnClickedClose();
        });
    };
    sound.silence = kNoDevice;
    answer(false);
    view.OnTimer(1);
    clock.Advance(std::chrono::milliseconds(3000));  // the rest after a closed popup
    answer(true);
    view.OnTimer(1);
    sound.silence =
        FileSilence("알림음 파일이 없습니다: /opt/zentoba/res/sound/order_push_sound1.wav");
    answer(true);
    view.OnTimer(1);

    EXPECT_EQ(popups, 3);
    EXPECT_EQ(boxesWhilePopup, (std::vector<std::size_t>{0, 1, 1})) << "the popup comes first";
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{
                  "알림음을 재생할 수 없습니다. 소리 장치를 확인해 주세요.\n(소리 출력 장치가 "
                  "없습니다)"}));
    EXPECT_EQ(prompter.Boxes()[0].type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(details.size(), 2u);
}

// The box after a silent alert sends staff where its cause lies: a sound file that cannot be
// played is no sound device's fault, and a program without its module says what to do itself.
struct SilenceBox {
    AlertSilence silence;
    std::string box;
};
std::vector<SilenceBox> SilenceBoxes() {
    const std::string wav = "/opt/zentoba/res/sound/order_push_sound1.wav";
    const std::string module = "/opt/zentoba/zentoba-alert-sound.so";
    const std::string form =
        "알림음 파일의 형식(20 Hz, 1채널, 16비트)을 재생할 수 없습니다: " + wav;
    const std::string reinstall =
        "알림음 모듈을 불러올 수 없습니다. 프로그램을 다시 설치해 주세요: " + module;
    std::vector<SilenceBox> boxes(3);
    boxes[0].silence = FileSilence(form);
    boxes[0].box = "알림음을 재생할 수 없습니다. 알림음 파일을 확인해 주세요.\n(" + form + ")";
    boxes[1].silence = kNoDevice;
    boxes[1].box =
        "알림음을 재생할 수 없습니다. 소리 장치를 확인해 주세요.\n(소리 출력 장치가 없습니다)";
    boxes[2].silence.in = AlertSilence::In::Program;
    boxes[2].silence.cause = reinstall;
    boxes[2].box = "알림음을 재생할 수 없습니다.\n(" + reinstall + ")";
    return boxes;
}
class SilentAlertBoxTest : public ProcDlvyTest, public ::testing::WithParamInterface<int> {};

TEST_P(SilentAlertBoxTest, SendsStaffWhereTheCauseLies) {
    const SilenceBox expected = SilenceBoxes()[static_cast<std::size_t>(GetParam())];
    Add(1, "1", "O").order_check = 0;
    sound.silence = expected.silence;
    WhenPopupShown([](CDeliveryPopupDlg& popup) { popup.OnBnClickedClose(); });
    view.OnTimer(1);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{expected.box});
}

INSTANTIATE_TEST_SUITE_P(FileDeviceAndModule, SilentAlertBoxTest, ::testing::Range(0, 3));

// The real sound at an alert, its file past the bound (3 GiB, sparse) or a FIFO swapped in
// between the opener's look and its open: the alert does not wait and the popup comes as
// always; after it staff are told once why it was silent, and the log names each file once.
TEST_F(ProcDlvyTest, AnUnreadableSoundFileStillPopsUpAndIsNamed) {
    ScopedLogLevel logged('i');
    const std::string wav = folder.File("res/sound/order_push_sound1.wav");
    fs::rename(wav, wav + ".kept");
    TempProgramFolder::WriteFile(wav, "RIFF");
    fs::resize_file(wav, std::uint64_t{3} << 30);
    QtAlertSound real(kAlertModule);
    struct Ringing {
        explicit Ringing(AlertSound& sound) { SetAlertSound(&sound); }
        ~Ringing() { SetAlertSound(nullptr); }
    } ringing(real);
    detailAnswer = IDCANCEL;
    int popups = 0;
    const auto closeWhenShown = [&] {
        WhenPopupShown([&](CDeliveryPopupDlg& popup) {
            ++popups;
            EXPECT_FALSE(real.IsLooping());
            popup.OnBnClickedClose();
        });
    };
    Add(1, "1", "O").order_check = 0;
    closeWhenShown();
    view.OnTimer(1);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(
        prompter.Texts(),
        (std::vector<std::string>{"알림음을 재생할 수 없습니다. 알림음 파일을 확인해 주세요.\n"
                                  "(알림음 파일을 읽을 수 없습니다: " +
                                  wav + " (파일이 너무 큽니다: 3.0GB, 한도 16.0MB))"}));

    // The next order: the sound file mended, then a FIFO put in its place at the open.
    fs::remove(wav);
    fs::rename(wav + ".kept", wav);
    int swaps = 0;
    SetFolderFileOpenProbe([&](const std::string& path) {
        if (path != wav || swaps++ > 0) return;
        fs::rename(wav, wav + ".kept");
        ASSERT_EQ(::mkfifo(wav.c_str(), 0600), 0);
    });
    clock.Advance(std::chrono::milliseconds(3000));  // the rest after a closed popup
    Add(2, "2", "O").order_check = 0;
    closeWhenShown();
    view.OnTimer(1);
    SetFolderFileOpenProbe({});
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(popups, 2);
    EXPECT_EQ(prompter.Texts().size(), 1u) << "staff are told once a run";
    EXPECT_EQ(real.Silence(), FileSilence("알림음 파일을 읽을 수 없습니다: " + wav +
                                          " (파일 자리에 FIFO(이름 있는 파이프)가 있습니다)"));
    const std::string log = folder.ReadLog();
    for (const std::string& line :
         {"[QtAlertSound] " + wav +
              ": cannot be read (3221225472 bytes, over the bound of 16777216); new orders come "
              "without sound\n",
          "[QtAlertSound] " + wav + ": cannot be read (a FIFO); new orders come without sound\n"}) {
        const auto at = log.find(line);
        EXPECT_NE(at, std::string::npos) << line << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << line << log;
    }
}

TEST_F(ProcDlvyTest, AnAlertWithoutItsOrderSaysSoAfterAccept) {
    WhenPopupShown([](CDeliveryPopupDlg& popup) { popup.OnBnClickedAccept(); });
    EXPECT_EQ(view.SendMessage(WM_NEW_ORDER_ALERT, 0, 0), 0);
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{"주문 정보가 없습니다. 이미 처리된 주문일 수 있습니다."}));
    EXPECT_TRUE(details.empty());
}

TEST_F(ProcDlvyTest, PopupIsATopmostBorderlessWindowInTheMiddleOfTheScreenWithItsColours) {
    OrderRecord& fresh = Add(1, "1", "O");
    fresh.order_check = 0;
    QImage painted;
    WhenPopupShown([&](CDeliveryPopupDlg& popup) {
        EXPECT_EQ(popup.size(), QSize(400, 380));
        EXPECT_TRUE(popup.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        EXPECT_EQ(popup.pos(), QPoint(screen.width() / 2 - 200, screen.height() / 2 - 190));
        EXPECT_EQ(popup.AcceptButton().geometry(), QRect(55, 308, 285, 55));
        EXPECT_EQ(popup.CloseButton().geometry(), QRect(364, 6, 35, 42));
        EXPECT_TRUE(popup.AcceptButton().text().isEmpty());
        EXPECT_FALSE(popup.AcceptButton().GetImage().isNull()) << "picture of the program folder";
        EXPECT_FALSE(popup.CloseButton().GetImage().isNull());
        EXPECT_FALSE(popup.Logo().isNull());
        painted = popup.grab().toImage();
        painted.save("/tmp/h-dlvylist-popup.png");
        popup.OnBnClickedClose();
    });
    view.OnTimer(1);
    ASSERT_FALSE(painted.isNull());
    EXPECT_EQ(painted.pixelColor(0, 0), FromColorRef(kBlack));
    EXPECT_EQ(painted.pixelColor(399, 379), FromColorRef(kBlack));
    EXPECT_EQ(painted.pixelColor(200, 3), FromColorRef(RGB(249, 176, 35)));
    EXPECT_EQ(painted.pixelColor(3, 375), FromColorRef(kWhite));
}

TEST_F(ProcDlvyTest, ScreenshotOfEveryState) {
    OrderRecord& fresh = Add(1, "101", "O", "1", "2026-12-12 10:25:00");
    fresh.order_check = 0;
    fresh.order_price = "23000";
    fresh.delivery.get_zentoba_addr = "서울 마포구 서교동 11";
    fresh.delivery.cust_phone = "050-1111-2222";
    OrderRecord& accepted = Add(2, "102", "M", "1", "2026-12-12 10:05:00");
    accepted.order_price = "15000";
    accepted.dc_price = "1000";
    accepted.delivery.dlvy_status = "1";
    accepted.delivery.dlvy_submit_datetime = "2026-12-12 10:12:00";
    accepted.delivery.dlvy_base_charge = "3500";
    accepted.delivery.get_zentoba_addr = "서울 마포구 합정동 3";
    OrderRecord& out = Add(3, "103", "D", "1", "2026-12-12 09:40:00");
    out.order_price = "31000";
    out.delivery.dlvy_status = "3";
    out.delivery.dlvy_submit_datetime = "2026-12-12 09:50:00";
    out.delivery.dlvy_base_charge = "3000";
    out.delivery.dlvy_surcharge = "500";
    out.delivery.get_zentoba_addr = "서울 마포구 망원동 7";
    OrderRecord& takeOut = Add(4, "104", "M", "2", "2026-12-12 10:15:00");
    takeOut.order_price = "9000";
    takeOut.paytype = "4";
    OrderRecord& pending = Add(5, "105", "M", "1", "2026-12-12 10:20:00");
    pending.order_price = "18000";
    pending.delivery.dlvy_status = std::string(kDlvyStatusPending);
    pending.delivery.dlvy_submit_datetime = "2026-12-12 10:22:00";
    pending.delivery.get_zentoba_addr = "서울 마포구 연남동 5";
    Show();
    Fill();
    QApplication::processEvents();
    const QImage shot = view.grab().toImage();
    ASSERT_TRUE(shot.save("/tmp/h-dlvylist-list.png"));

    // What was painted: a cell away from its text.
    auto background = [&](const OrderRecord& order, int column) {
        const QRect cell = List().visualRect(List().model()->index(RowOf(order), column));
        const QPoint at = List().viewport()->mapTo(&view, cell.topLeft() + QPoint(2, 2));
        return shot.pixelColor(at);
    };
    EXPECT_EQ(background(fresh, 4), FromColorRef(kNewRed));
    EXPECT_EQ(background(accepted, 3), FromColorRef(kYellow));
    EXPECT_EQ(background(out, 3), FromColorRef(kGreen));
    EXPECT_EQ(background(takeOut, 5), FromColorRef(kCancelRed));
    EXPECT_EQ(background(pending, 5), FromColorRef(kCancelRed));
    EXPECT_EQ(shot.pixelColor(5, 5), FromColorRef(RGB(250, 250, 250)));
}

// ---- In the order views ----

// The main window reaches the list through its order views: the redraw of WM_ORDER_REDRAW and
// the stop of WM_ALARM_STOP.
TEST(ProcDlvyInOrderViews, FillsTheWholeContainerRedrawsAndStopsTheAlarm) {
    TempProgramFolder folder;
    FakeClock clock;
    TestPrompter prompter;
    RecordingSound sound;
    OrderMap map;
    COrderDlg views;
    COrderProcDlvyDlg& list = views.ProcDlvyList();
    list.NewOrderTimer().stop();
    views.resize(795, 535);
    views.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&views));
    EXPECT_EQ(list.geometry(), QRect(0, 0, 795, 535));
    views.SetOrderMap(&map);  // no account: nothing is loaded
    auto order = std::make_unique<OrderRecord>();
    order->order_id = 1;
    order->app_order_id = "1";
    order->order_status = "O";
    order->order_datetime = "2026-12-12 10:00:00";
    order->list_refresh_pending = order->list_row_pending = 1;
    map.emplace(1, std::move(order));

    views.RedrawProcDlvyList();
    EXPECT_EQ(list.List().GetItemCount(), 1);

    bool shownAfterStop = false;
    auto* poll = new QTimer(&list);
    QObject::connect(poll, &QTimer::timeout, &list, [&] {
        if (!list.Popup().isVisible()) return;
        poll->stop();
        EXPECT_TRUE(sound.looping);
        views.StopAlarm();
        EXPECT_FALSE(sound.looping);
        shownAfterStop = list.Popup().isVisible();
        list.Popup().OnTimer(1);
    });
    poll->start(5);
    list.OnTimer(1);
    EXPECT_TRUE(shownAfterStop);
    EXPECT_FALSE(list.Popup().isVisible());
    g_pOrderMap = nullptr;
}

// ---- Times, amounts and the sound ----

TEST(OrderListFormat, SpansAmountsAndDateTimes) {
    const ListDateTime t = ParseListDateTime("2026-12-12 09:05:07");
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.day, 12);
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.second, 7);
    EXPECT_EQ(FormatHourMinute(t), "09:05");
    EXPECT_EQ(FormatHourMinute(ParseListDateTime("")), "00:00");

    // Across a month's and a leap year's end.
    EXPECT_EQ(SpanSeconds(ParseListDateTime("2028-02-28 23:00:00"),
                          ParseListDateTime("2028-03-01 01:00:00")),
              26 * 3600);
    EXPECT_EQ(SpanDays(86399), 0);
    EXPECT_EQ(SpanDays(86400), 1);
    EXPECT_EQ(FormatSpan(90061), "01:01") << "whole days dropped";
    EXPECT_EQ(FormatSpan(59), "00:00");
    EXPECT_EQ(FormatSpan(-300), "-00:05");
    EXPECT_GT(SpanDays(SpanSeconds(ParseListDateTime(""), ParseListDateTime("2026-12-12"))), 0);

    const std::vector<std::pair<long long, std::string>> amounts = {
        {0, "0"},          {999, "999"},   {1000, "1,000"},        {14000, "14,000"},
        {-1500, "-1,500"}, {-999, "-999"}, {1234567, "1,234,567"}, {100000, "100,000"}};
    for (const auto& [amount, text] : amounts) EXPECT_EQ(FormatAmount(amount), text) << amount;
}

// A WAV file of one frame whose "fmt " chunk says what is given.
std::string OneFrameWave(std::uint16_t tag, std::uint16_t bits) {
    const std::uint16_t align = bits / 8;
    return "RIFF" + LittleEndian(36 + align, 4) + "WAVEfmt " + LittleEndian(16, 4) +
           LittleEndian(tag, 2) + LittleEndian(1, 2) + LittleEndian(22050, 4) +
           LittleEndian(22050 * align, 4) + LittleEndian(align, 2) + LittleEndian(bits, 2) +
           "data" + LittleEndian(align, 4) + std::string(align, '\x01');
}

// The shipped sound goes to the audio output through the module, decoded: its form, and its
// frames (the file's data chunk, from byte 44) over and over, the start after the end, for as
// long as it is asked to ring. A missing file then stops it.
TEST(QtAlertSoundTest, TheShippedSoundIsFedToTheOutputInALoop) {
    TempProgramFolder folder;
    const std::string wav = folder.File("res/sound/order_push_sound1.wav");
    const std::string file = TempProgramFolder::ReadFile(wav);
    ASSERT_GT(file.size(), 44u) << "the build lays the sound out in the program folder";
    ASSERT_EQ(file.substr(0, 4), "RIFF");
    ASSERT_EQ(file.substr(36, 4), "data") << "a plain 44-byte header";
    const std::string frames = file.substr(44);

    QtAlertSound sound(kAlertModule);
    sound.PlayLoop(wav);
    EXPECT_TRUE(sound.IsLooping());
    EXPECT_EQ(sound.Source(), wav);
    EXPECT_EQ(sound.Form(), "22050 Hz, 1 channel, 16-bit");
    QIODevice* feed = sound.Feed();
    ASSERT_NE(feed, nullptr);
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        // Nothing pulls the frames here: read as the output would, in pieces that straddle the
        // end of the sound.
        std::string fed;
        for (std::size_t reads = 0; reads < 2 * frames.size() / 4093 + 1; ++reads)
            fed += feed->read(4093).toStdString();
        ASSERT_GE(fed.size(), 2 * frames.size());
        EXPECT_EQ(fed.substr(0, frames.size()), frames);
        EXPECT_EQ(fed.substr(frames.size(), frames.size()), frames) << "and again from the start";
        EXPECT_EQ(sound.Silence(), kNoDevice);
    } else {
        EXPECT_EQ(sound.Silence(), AlertSilence());
    }
    sound.Stop();
    EXPECT_FALSE(sound.IsLooping());
    EXPECT_EQ(sound.Feed(), nullptr);
    sound.PlayLoop(wav);
    EXPECT_TRUE(sound.IsLooping()) << "and rings again at the next alert";
    sound.PlayLoop(folder.File("res/sound/none.wav"));
    EXPECT_FALSE(sound.IsLooping());
    EXPECT_EQ(sound.Feed(), nullptr);
}

// The 16-bit samples of `bytes` that are not silence, as bytes.
std::string SoundOf(const std::string& bytes) {
    std::string sound;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2)
        if (bytes[at] != 0 || bytes[at + 1] != 0) sound.append(bytes, at, 2);
    return sound;
}

// How often `part` stands in `text`.
std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// What the output of the sound server of a child of RunTestOnSoundServer plays (ZENTOBA_PLAYED),
// read from the moment this is made.
class ServerOutput {
  public:
    ServerOutput()
        : m_fd(::open(std::getenv("ZENTOBA_PLAYED"), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~ServerOutput() {
        if (m_fd >= 0) ::close(m_fd);
    }
    ServerOutput(const ServerOutput&) = delete;
    ServerOutput& operator=(const ServerOutput&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The samples played that are not silence, until `bytes` of them came, or as soon as `until`
    // stands in them. Silence is left out: the server plays silence where the output was not fed
    // in time (a loaded machine), and goes on where the stream stood. The minute is a hang's
    // bound; the server plays at its own pace, and the output is fed from this thread's event
    // loop.
    std::string Hear(std::size_t bytes, const std::string& until = {}) {
        std::string heard, soundHeard;
        std::size_t unsearched = 0;  // where `until` may begin that was not looked for yet
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (soundHeard.size() < bytes && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            pollfd ready{m_fd, POLLIN, 0};
            ::poll(&ready, 1, 10);
            char chunk[65536];
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n <= 0) continue;
            heard.append(chunk, static_cast<std::size_t>(n));
            const std::size_t whole = heard.size() / 2 * 2;
            soundHeard += SoundOf(heard.substr(0, whole));
            heard.erase(0, whole);
            if (until.empty() || soundHeard.size() < until.size()) continue;
            if (soundHeard.find(until, unsearched) != std::string::npos) break;
            unsearched = soundHeard.size() - until.size() + 1;
        }
        return soundHeard;
    }

  private:
    int m_fd;
};

// The shipped sound played through the module on a sound server, a PulseAudio server of the
// test's own (in a child of this program: a process connects to its sound server once): what
// the server's output plays is the sound's samples as they stand in the file, and again from
// the start after the end.
TEST(QtAlertSoundTest, TheShippedSoundIsPlayedInALoopOnASoundServer) {
    if (std::getenv("ZENTOBA_PLAYED")) {
        TempProgramFolder folder;
        const std::string wav = folder.File("res/sound/order_push_sound1.wav");
        const std::string once = SoundOf(TempProgramFolder::ReadFile(wav).substr(44));
        ASSERT_GT(once.size(), 40000u);
        ServerOutput output;
        ASSERT_TRUE(output.IsOpen());
        QtAlertSound sound(kAlertModule);
        sound.PlayLoop(wav);
        EXPECT_FALSE(QMediaDevices::defaultAudioOutput().isNull()) << "the server's output";
        EXPECT_EQ(sound.Silence(), AlertSilence());
        const std::string heard = output.Hear(2 * once.size());
        sound.Stop();
        ASSERT_GE(heard.size(), 2 * once.size());
        EXPECT_TRUE(heard.substr(0, once.size()) == once) << "the sound as it stands";
        EXPECT_TRUE(heard.substr(once.size(), once.size()) == once) << "and again";
        return;
    }
    const SoundServerChild child = RunTestOnSoundServer(
        "QtAlertSoundTest.TheShippedSoundIsPlayedInALoopOnASoundServer", 22050);
    if (!child.ran) GTEST_SKIP() << "no pulseaudio";
    EXPECT_TRUE(child.Passed()) << child.status << "\n" << child.output;
}

// On a sound server, whose output says it plays 1 to 384,000 frames a second and ends the
// process under 50 (Qt's PulseAudio output divides by zero): a WAV at 1, 20, 7,999 or 192,001
// Hz is silent, one WARNING naming the file and its form however often it is asked for, the
// cause staff are told naming the file's form, and the module goes on; a WAV at the lowest and
// at the highest rate played, 8,000 and 192,000 Hz, plays through the server as it stands, again
// and again (a child for each, its server's output at that rate).
TEST(QtAlertSoundTest, OnASoundServerOnlyTheRatesPlayedArePlayed) {
    if (std::getenv("ZENTOBA_PLAYED")) {
        const int rate = std::stoi(std::getenv("ZENTOBA_PLAYED_RATE"));
        TempProgramFolder folder;
        ScopedLogLevel logged('i');
        ServerOutput output;
        ASSERT_TRUE(output.IsOpen());
        const std::string sounds = folder.File("res/sound/");
        const std::uint32_t refused[] = {1, 20, 7999, 192001};
        // Each asked for again and again, and left asked for while the bound plays: whatever an
        // output would make of it, it has the time the bound takes to do it.
        std::vector<std::unique_ptr<QtAlertSound>> asked;
        for (const std::uint32_t r : refused) {
            SCOPED_TRACE(r);
            const std::string wav = sounds + std::to_string(r) + ".wav";
            TempProgramFolder::WriteFile(wav, MonoWave(r, 100));
            asked.push_back(std::make_unique<QtAlertSound>(kAlertModule));
            for (int alert = 0; alert < 3; ++alert) {
                asked.back()->PlayLoop(wav);
                EXPECT_FALSE(asked.back()->IsLooping());
                EXPECT_EQ(asked.back()->Feed(), nullptr);
                EXPECT_EQ(asked.back()->Silence(),
                          FileSilence("알림음 파일의 형식(" + std::to_string(r) +
                                      " Hz, 1채널, 16비트)을 재생할 수 없습니다: " + wav));
            }
        }
        const std::string wav = sounds + "bound.wav";
        const std::string wave = MonoWave(static_cast<std::uint32_t>(rate), rate / 4);
        TempProgramFolder::WriteFile(wav, wave);
        QtAlertSound sound(kAlertModule);
        sound.PlayLoop(wav);
        EXPECT_FALSE(QMediaDevices::defaultAudioOutput().isNull()) << "the server's output";
        EXPECT_EQ(sound.Silence(), AlertSilence());
        EXPECT_EQ(sound.Form(), std::to_string(rate) + " Hz, 1 channel, 16-bit");
        const std::string once = wave.substr(44);
        const std::string heard = output.Hear(2 * once.size());
        sound.Stop();
        ASSERT_GE(heard.size(), 2 * once.size());
        EXPECT_TRUE(heard.substr(0, once.size()) == once) << "the sound as it stands";
        EXPECT_TRUE(heard.substr(once.size(), once.size()) == once) << "and again";
        const std::string log = folder.ReadLog();
        EXPECT_EQ(Occurrences(log, "WARNING "), std::size(refused)) << log;
        for (const std::uint32_t r : refused) {
            const std::string hz = std::to_string(r);
            EXPECT_EQ(
                Occurrences(log, "[QtAlertSound] " + sounds + hz + ".wav: a WAV file of " + hz +
                                     " Hz, 1 channel, 16-bit cannot be played (a rate of " + hz +
                                     " frames a second is not played, 8000 to 192000 are); "
                                     "new orders come without sound\n"),
                1u)
                << log;
        }
        return;
    }
    for (const int rate : {8000, 192000}) {
        SCOPED_TRACE(rate);
        const SoundServerChild child = RunTestOnSoundServer(
            "QtAlertSoundTest.OnASoundServerOnlyTheRatesPlayedArePlayed", rate);
        if (!child.ran) GTEST_SKIP() << "no pulseaudio";
        EXPECT_TRUE(child.Passed()) << child.status << "\n" << child.output;
    }
}

// An output that says it plays less than the reader takes, here one rate, one channel count and
// one sample format (the probe stands in for what the tests' sound server says, which is every
// form the reader takes): a WAV of another rate, even the reader's lowest and highest, of two
// channels, of 8 or 24 bits is silent, asked for three times, with one WARNING naming the file
// and its form and the cause staff are told naming them too; a WAV of its form plays, heard on
// the server as it stands, twice over. With the output's figures not asked, the others play.
TEST(QtAlertSoundTest, OnANarrowerOutputOnlyItsFormIsPlayed) {
    if (std::getenv("ZENTOBA_PLAYED")) {
        TempProgramFolder folder;
        ScopedLogLevel logged('i');
        ServerOutput output;
        ASSERT_TRUE(output.IsOpen());
        QLibrary module(QString::fromStdString(kAlertModule));
        const auto setProbe =
            reinterpret_cast<SetOutputFormsProbeFunction>(module.resolve(kSetOutputFormsProbe));
        ASSERT_NE(setProbe, nullptr) << module.errorString().toStdString();
        setProbe([](OutputForms& said) {
            said.lowestRate = said.highestRate = 22050;
            said.fewestChannels = said.mostChannels = 1;
            said.uint8 = said.int32 = false;
            said.int16 = true;
        });
        const std::string sounds = folder.File("res/sound/");
        const struct {
            std::string file, wave, form, why, words;
        } outside[] = {
            {sounds + "8000.wav", PcmWave(8000, 1, 16, std::string(1600, '\x21')),
             "8000 Hz, 1 channel, 16-bit", "it plays 22050 to 22050 Hz", "8000 Hz, 1채널, 16비트"},
            {sounds + "192000.wav", PcmWave(192000, 1, 16, std::string(38400, '\x21')),
             "192000 Hz, 1 channel, 16-bit", "it plays 22050 to 22050 Hz",
             "192000 Hz, 1채널, 16비트"},
            {sounds + "stereo.wav", PcmWave(22050, 2, 16, std::string(8820, '\x21')),
             "22050 Hz, 2 channels, 16-bit", "it plays 1 to 1 channels", "22050 Hz, 2채널, 16비트"},
            {sounds + "8bit.wav", PcmWave(22050, 1, 8, std::string(2205, '\x21')),
             "22050 Hz, 1 channel, 8-bit", "it takes no 8-bit samples", "22050 Hz, 1채널, 8비트"},
            {sounds + "24bit.wav", PcmWave(22050, 1, 24, std::string(6615, '\x21')),
             "22050 Hz, 1 channel, 24-bit", "it takes no 32-bit samples",
             "22050 Hz, 1채널, 24비트"},
        };
        for (const auto& c : outside) TempProgramFolder::WriteFile(c.file, c.wave);
        QtAlertSound sound(kAlertModule);
        for (int round = 0; round < 3; ++round)
            for (const auto& c : outside) {
                SCOPED_TRACE(c.file);
                sound.PlayLoop(c.file);
                EXPECT_FALSE(sound.IsLooping());
                EXPECT_EQ(sound.Feed(), nullptr);
                EXPECT_EQ(sound.Silence(), FileSilence("알림음 파일의 형식(" + c.words +
                                                       ")을 재생할 수 없습니다: " + c.file));
            }
        const std::string wav = folder.File("res/sound/order_push_sound1.wav");
        const std::string once = SoundOf(TempProgramFolder::ReadFile(wav).substr(44));
        sound.PlayLoop(wav);
        EXPECT_FALSE(QMediaDevices::defaultAudioOutput().isNull()) << "the server's output";
        EXPECT_EQ(sound.Silence(), AlertSilence());
        EXPECT_EQ(sound.Form(), "22050 Hz, 1 channel, 16-bit");
        const std::string heard = output.Hear(2 * once.size());
        sound.Stop();
        setProbe({});
        ASSERT_GE(heard.size(), 2 * once.size());
        EXPECT_TRUE(heard.substr(0, once.size()) == once) << "the sound as it stands";
        EXPECT_TRUE(heard.substr(once.size(), once.size()) == once) << "and again";
        const std::string log = folder.ReadLog();
        EXPECT_EQ(Occurrences(log, "WARNING "), std::size(outside)) << log;
        for (const auto& c : outside)
            EXPECT_EQ(
                Occurrences(log, "[QtAlertSound] " + c.file +
                                     ": the audio output does not play a WAV file of " + c.form +
                                     " (" + c.why + "); new orders come without sound\n"),
                1u)
                << c.file << "\n"
                << log;
        return;
    }
    const SoundServerChild child =
        RunTestOnSoundServer("QtAlertSoundTest.OnANarrowerOutputOnlyItsFormIsPlayed", 22050);
    if (!child.ran) GTEST_SKIP() << "no pulseaudio";
    EXPECT_TRUE(child.Passed()) << child.status << "\n" << child.output;
}

// Writes `bytes` over the file at `path` in place, as a copy of a sound over it does: the same
// inode, cut to nothing and written. A file system stamps a change with its clock's tick (the
// kernel's, 1 to 10 ms, unless it takes a finer time for a file just looked at), and a file
// changed within the tick of its change before keeps that change time, a limit the program
// states: the writing is done again until the file's change time is another.
void CopyOverInPlace(const std::string& path, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    for (struct stat now = before; now.st_ctim.tv_sec == before.st_ctim.tv_sec &&
                                   now.st_ctim.tv_nsec == before.st_ctim.tv_nsec;) {
        TempProgramFolder::WriteFile(path, bytes);
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
        ASSERT_EQ(now.st_ino, before.st_ino) << "written in place";
        ASSERT_EQ(now.st_size, before.st_size) << "at the same length";
    }
}

// A sound copied over the sound file at the same length (the same inode and size, other samples)
// plays at the next alert, though the decoded sound is kept while the file is the same one: its
// change time tells it from the one that was there. On a sound server of the test's own: the
// shipped sound heard twice over, then the one copied over, twice over; what the output still
// held of the shipped one may come before it. Heard for eight times its length without it, the
// sound that plays is the one kept.
TEST(QtAlertSoundTest, ASoundCopiedOverAtTheSameLengthPlaysAtTheNextAlert) {
    if (std::getenv("ZENTOBA_PLAYED")) {
        TempProgramFolder folder;
        const std::string wav = folder.File("res/sound/order_push_sound1.wav");
        const std::string shipped = TempProgramFolder::ReadFile(wav);
        ASSERT_EQ(shipped.substr(36, 4), "data") << "a plain 44-byte header";
        const std::string copied = MonoWave(22050, (shipped.size() - 44) / 2);
        ASSERT_EQ(copied.size(), shipped.size());
        const std::string first = SoundOf(shipped.substr(44)), second = SoundOf(copied.substr(44));
        ASSERT_EQ((first + first).find(second.substr(0, 64)), std::string::npos)
            << "told apart by what is heard";
        int opens = 0;
        SetFolderFileOpenProbe([&](const std::string& path) { opens += path == wav; });
        ServerOutput output;
        ASSERT_TRUE(output.IsOpen());
        QtAlertSound sound(kAlertModule);
        sound.PlayLoop(wav);
        EXPECT_EQ(sound.Silence(), AlertSilence());
        const std::string before = output.Hear(8 * first.size(), first + first);
        sound.Stop();
        EXPECT_NE(before.find(first + first), std::string::npos) << "the shipped sound";

        CopyOverInPlace(wav, copied);
        sound.PlayLoop(wav);
        EXPECT_EQ(sound.Silence(), AlertSilence());
        const std::string after = output.Hear(8 * second.size(), second + second);
        sound.Stop();
        SetFolderFileOpenProbe({});
        EXPECT_NE(after.find(second + second), std::string::npos)
            << "the sound copied over, not the one kept";
        EXPECT_EQ(opens, 2);
        return;
    }
    const SoundServerChild child = RunTestOnSoundServer(
        "QtAlertSoundTest.ASoundCopiedOverAtTheSameLengthPlaysAtTheNextAlert", 22050);
    if (!child.ran) GTEST_SKIP() << "no pulseaudio";
    EXPECT_TRUE(child.Passed()) << child.status << "\n" << child.output;
}

// The sound is read and decoded once for as long as its file is the same one: the later alerts
// only look at the file (no open), and play from the start what was kept. A file put in its
// place, or the file written anew, to another length or to the same, is read again; so is one
// that cannot be played, which stays silent with its one WARNING whether read or kept.
TEST(QtAlertSoundTest, TheSameFileIsReadOnceAndAnotherAgain) {
    TempProgramFolder folder;
    ScopedLogLevel logged('i');
    const std::string wav = folder.File("res/sound/order_push_sound1.wav");
    const std::string frames = TempProgramFolder::ReadFile(wav).substr(44);
    int opens = 0;
    SetFolderFileOpenProbe([&](const std::string& path) { opens += path == wav; });
    QtAlertSound sound(kAlertModule);
    const auto ring = [&] {
        sound.PlayLoop(wav);
        EXPECT_TRUE(sound.IsLooping());
        QIODevice* feed = sound.Feed();
        return feed ? feed->read(64).toStdString() : std::string();
    };
    const bool pulled = !QMediaDevices::defaultAudioOutput().isNull();
    for (int alert = 0; alert < 3; ++alert) {
        SCOPED_TRACE(alert);
        const std::string start = ring();
        EXPECT_EQ(sound.Form(), "22050 Hz, 1 channel, 16-bit");
        if (!pulled) {
            EXPECT_EQ(start, frames.substr(0, 64)) << "from the start at every alert";
        }
        sound.Stop();
    }
    EXPECT_EQ(opens, 1);

    // Another file in its place (a rename, as a copy tool leaves it): read, then kept.
    const std::string other = MonoWave(8000, 300);
    TempProgramFolder::WriteFile(wav + ".new", other);
    fs::rename(wav + ".new", wav);
    for (int alert = 0; alert < 2; ++alert) {
        const std::string start = ring();
        EXPECT_EQ(sound.Form(), "8000 Hz, 1 channel, 16-bit");
        if (!pulled) {
            EXPECT_EQ(start, other.substr(44, 64));
        }
    }
    EXPECT_EQ(opens, 2);
    // The same file written anew in place, to another length.
    TempProgramFolder::WriteFile(wav, MonoWave(8000, 200));
    ring();
    EXPECT_EQ(opens, 3);
    // And a sound of the same length copied over it in place: only its change time tells it.
    CopyOverInPlace(wav, MonoWave(11025, 200));
    ring();
    EXPECT_EQ(sound.Form(), "11025 Hz, 1 channel, 16-bit");
    EXPECT_EQ(opens, 4);

    // A form that is not played: read once, silent at every alert, one WARNING.
    TempProgramFolder::WriteFile(wav, MonoWave(20, 100));
    for (int alert = 0; alert < 3; ++alert) {
        sound.PlayLoop(wav);
        EXPECT_FALSE(sound.IsLooping());
        EXPECT_EQ(sound.Silence().cause,
                  "알림음 파일의 형식(20 Hz, 1채널, 16비트)을 재생할 수 없습니다: " + wav);
    }
    EXPECT_EQ(opens, 5);
    EXPECT_EQ(Occurrences(folder.ReadLog(), "[QtAlertSound] " + wav + ": a WAV file of 20 Hz"), 1u)
        << folder.ReadLog();
    // Gone, and then back as it was: the look finds nothing, then the file read again.
    fs::rename(wav, wav + ".kept");
    sound.PlayLoop(wav);
    EXPECT_EQ(sound.Silence(), FileSilence("알림음 파일이 없습니다: " + wav));
    fs::rename(wav + ".kept", wav);
    sound.PlayLoop(wav);
    EXPECT_EQ(sound.Silence().cause,
              "알림음 파일의 형식(20 Hz, 1채널, 16비트)을 재생할 수 없습니다: " + wav);
    SetFolderFileOpenProbe({});
    sound.Stop();
}

// Each cause of a silent alert is logged once as a WARNING naming the file, however many orders
// come, and staff are told it. A file the opener refuses (past its bound, no regular file) is
// not read and nothing of it reaches the module: before the first sound it can be handed, the
// module is not even loaded (the process's memory map shows a copy of its own under the
// test's folder).
TEST(QtAlertSoundTest, EachCauseOfSilenceIsLoggedOnce) {
    TempProgramFolder folder;
    ScopedLogLevel logged('i');
    const std::string module = folder.File("zentoba-alert-sound.so");
    fs::copy_file(kAlertModule, module);
    const auto loaded = [&] {
        return TempProgramFolder::ReadFile("/proc/self/maps").find(module) != std::string::npos;
    };
    const std::string sounds = folder.File("res/sound/");
    const auto sized = [](std::uint64_t size) {
        return [size](const std::string& at) {
            TempProgramFolder::WriteFile(at, OneFrameWave(1, 16));
            fs::resize_file(at, size);
        };
    };
    const auto fifo = [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); };
    const std::string fifoWords = "파일 자리에 FIFO(이름 있는 파이프)가 있습니다";
    const struct {
        const char* name;
        std::string file;
        std::function<void(const std::string&)> plant;
        std::string warning, cause;
    } refused[] = {
        {"nothing there", sounds + "none.wav", [](const std::string&) {}, "no such file",
         "알림음 파일이 없습니다: " + sounds + "none.wav"},
        {"64 MiB", sounds + "big.wav", sized(std::uint64_t{64} << 20),
         "cannot be read (67108864 bytes, over the bound of 16777216)",
         "알림음 파일을 읽을 수 없습니다: " + sounds +
             "big.wav (파일이 너무 큽니다: 64.0MB, 한도 16.0MB)"},
        {"3 GiB, sparse", sounds + "huge.wav", sized(std::uint64_t{3} << 30),
         "cannot be read (3221225472 bytes, over the bound of 16777216)",
         "알림음 파일을 읽을 수 없습니다: " + sounds +
             "huge.wav (파일이 너무 큽니다: 3.0GB, 한도 16.0MB)"},
        {"a FIFO nobody writes", sounds + "fifo.wav", fifo, "cannot be read (a FIFO)",
         "알림음 파일을 읽을 수 없습니다: " + sounds + "fifo.wav (" + fifoWords + ")"},
        {"a link to a FIFO", sounds + "to_fifo.wav",
         [&](const std::string& at) { fs::create_symlink(sounds + "fifo.wav", at); },
         "cannot be read (a FIFO)",
         "알림음 파일을 읽을 수 없습니다: " + sounds + "to_fifo.wav (" + fifoWords + ")"},
        {"a link to a device", sounds + "zero.wav",
         [](const std::string& at) { fs::create_symlink("/dev/zero", at); },
         "cannot be read (a device)",
         "알림음 파일을 읽을 수 없습니다: " + sounds +
             "zero.wav (파일 자리에 장치 파일이 있습니다)"},
        {"a folder", sounds + "folder.wav", [](const std::string& at) { fs::create_directory(at); },
         "cannot be read (a folder)",
         "알림음 파일을 읽을 수 없습니다: " + sounds + "folder.wav (파일 자리에 폴더가 있습니다)"},
    };
    // What the module is handed and cannot play.
    const struct {
        const char* name;
        std::string file, bytes, warning, cause;
    } undecoded[] = {
        {"an MP3", sounds + "not.wav", "ID3\x04 an mp3, not a wave", "not a WAV file",
         "알림음 파일이 WAV 파일이 아닙니다: " + sounds + "not.wav"},
        {"floating-point samples", sounds + "float.wav", OneFrameWave(3, 32),
         "a WAV file that cannot be played (floating-point samples are not played)",
         "알림음 파일을 재생할 수 없습니다: " + sounds + "float.wav"},
        {"its data chunk past its end", sounds + "cut.wav", OneFrameWave(1, 16).substr(0, 45),
         "a WAV file that cannot be played (the RIFF chunk states 46 bytes, the file holds 45)",
         "알림음 파일을 재생할 수 없습니다: " + sounds + "cut.wav"},
    };
    for (const auto& c : refused) c.plant(c.file);
    for (const auto& c : undecoded) TempProgramFolder::WriteFile(c.file, c.bytes);

    QtAlertSound sound(module);
    for (int round = 0; round < 3; ++round) {
        for (const auto& c : refused) {
            SCOPED_TRACE(c.name);
            sound.PlayLoop(c.file);
            EXPECT_FALSE(sound.IsLooping());
            EXPECT_EQ(sound.Silence(), FileSilence(c.cause));
            if (round == 0) {
                EXPECT_FALSE(loaded()) << "the module is handed nothing";
            }
        }
        for (const auto& c : undecoded) {
            SCOPED_TRACE(c.name);
            sound.PlayLoop(c.file);
            EXPECT_FALSE(sound.IsLooping());
            EXPECT_EQ(sound.Feed(), nullptr);
            EXPECT_EQ(sound.Silence(), FileSilence(c.cause));
            EXPECT_TRUE(loaded());
        }
    }
    const std::string log = folder.ReadLog();
    const auto count = [&](const std::string& line) { return Occurrences(log, line); };
    EXPECT_EQ(count("WARNING "), std::size(refused) + std::size(undecoded)) << log;
    std::vector<std::string> warnings;
    for (const auto& c : refused) warnings.push_back(c.file + ": " + c.warning);
    for (const auto& c : undecoded) warnings.push_back(c.file + ": " + c.warning);
    for (const std::string& warning : warnings)
        EXPECT_EQ(count("[QtAlertSound] " + warning + "; new orders come without sound\n"), 1u)
            << warning << "\n"
            << log;

    // A sound that plays leaves nothing against it but the audio output's own cause.
    sound.PlayLoop(folder.File("res/sound/order_push_sound1.wav"));
    EXPECT_TRUE(sound.IsLooping());
    EXPECT_EQ(sound.Silence(),
              QMediaDevices::defaultAudioOutput().isNull() ? kNoDevice : AlertSilence());
    sound.Stop();
}

// A FIFO put in the sound's place between the opener's look and its open, as no test could time
// it: the alert goes on at once, the FIFO is neither waited for nor read, the sound that was
// ringing stops, and the file's cause is logged and told. The file back in its place rings again.
TEST(QtAlertSoundTest, AFifoSwappedInAtTheOpenIsNotWaitedFor) {
    TempProgramFolder folder;
    ScopedLogLevel logged('i');
    const std::string wav = folder.File("res/sound/order_push_sound1.wav");
    QtAlertSound sound(kAlertModule);
    sound.PlayLoop(wav);
    ASSERT_TRUE(sound.IsLooping());
    // A copy put in its place: the file the player holds is no longer the one there, so the
    // next alert opens it.
    fs::copy_file(wav, wav + ".copy");
    fs::rename(wav + ".copy", wav);
    int swaps = 0;
    SetFolderFileOpenProbe([&](const std::string& path) {
        if (path != wav || swaps++ > 0) return;
        fs::rename(wav, wav + ".kept");
        ASSERT_EQ(::mkfifo(wav.c_str(), 0600), 0);
    });
    sound.PlayLoop(wav);
    SetFolderFileOpenProbe({});
    EXPECT_EQ(swaps, 1) << "looked at again, the FIFO is not opened again";
    EXPECT_FALSE(sound.IsLooping());
    EXPECT_EQ(sound.Feed(), nullptr);
    EXPECT_EQ(sound.Silence(), FileSilence("알림음 파일을 읽을 수 없습니다: " + wav +
                                           " (파일 자리에 FIFO(이름 있는 파이프)가 있습니다)"));
    EXPECT_NE(folder.ReadLog().find("[QtAlertSound] " + wav +
                                    ": cannot be read (a FIFO); new orders come without sound"),
              std::string::npos)
        << folder.ReadLog();

    fs::remove(wav);
    fs::rename(wav + ".kept", wav);
    sound.PlayLoop(wav);
    EXPECT_TRUE(sound.IsLooping());
    sound.Stop();
}

// The module is opened at the first alert. Without it every alert is silent: the log names the
// file and the cause once, staff are told what to do, and nothing else changes.
TEST(QtAlertSoundTest, WithoutItsModuleEveryAlertIsSilentAndSaysWhy) {
    TempProgramFolder folder;
    ScopedLogLevel logged('i');
    const std::string module = folder.Path() + "/zentoba-alert-sound.so";
    QtAlertSound sound(module);
    sound.Stop();  // before the first alert: nothing to stop, nothing opened
    EXPECT_EQ(folder.ReadLog().find("[QtAlertSound]"), std::string::npos);
    for (int i = 0; i < 3; ++i) {
        sound.PlayLoop(folder.Path() + "/res/sound/order_push_sound1.wav");
        EXPECT_FALSE(sound.IsLooping());
        EXPECT_EQ(sound.Source(), "");
        EXPECT_EQ(
            sound.Silence(),
            (AlertSilence{
                AlertSilence::In::Program,
                "알림음 모듈을 불러올 수 없습니다. 프로그램을 다시 설치해 주세요: " + module}));
        sound.Stop();
    }
    const std::string log = folder.ReadLog();
    const std::string line = "[QtAlertSound] " + module + " cannot be opened (";
    const auto at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "logged once: " << log;
    EXPECT_NE(log.rfind("ERROR", at), std::string::npos);
    EXPECT_NE(log.find("); new orders come without sound", at), std::string::npos);
}

}  // namespace
