// What staff did survives a failing order store across an ordinary close, in this process
// against the loopback world: QV.mdb held by another connection (or found damaged, or written
// over), staff at the counter taking every popup they get, and the next starts. Ordered by
// events: the test waits for what the program did (a request at the platform, a ticket, a log
// line), never for time.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "controls/pending_exchange.h"
#include "core/cipher.h"
#include "core/clock.h"
#include "counter_staff.h"
#include "db/order_dao.h"
#include "db/order_db.h"
#include "platform/order_journal.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "printing/print_thread.h"
#include "support/fake_clock.h"
#include "ui/delivery_call_answer.h"
#include "ui/delivery_popup_dlg.h"
#include "ui/modal_script.h"
#include "ui/order_proc_dlvy_agc_list_dlg.h"
#include "ui/order_proc_dlvy_call_dlg.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/order_proc_dlvy_dlg.h"
#include "ui/order_submit_dlg.h"
#include "ui/tessaro_dlg.h"
#include "window_world.h"

namespace {

constexpr char kAlertLine[] = "NEW ORDER ALERT ";

class OrderJournalRoadTest : public WindowWorldTest {
  protected:
    void SetUp() override {
        WindowWorldTest::SetUp();
        // Only the peers end an exchange; a write on a held file gives up after 1.5 s.
        folder.SetSetting("network", "timeout_ms", "86400000");
        folder.SetSetting("network", "max_exchange_ms", "86400000");
        folder.SetSetting("database", "connection",
                          "DRIVER={SQLite3};Database=%s;Timeout=1500;NoCreat=1;");
        // The order thread's periods pass as fast as the test reads them.
        clock.SetRealSleep(std::chrono::milliseconds(2));
        SetClock(&clock);
        // As the real platform lists: only new orders.
        world.platform.ListOnlyAskedStatus(true);
    }
    void TearDown() override {
        SetClock(nullptr);
        WindowWorldTest::TearDown();
    }
    void Hold() {
        ASSERT_EQ(locker.Open(world.UserFile("QV.mdb")), 0);
        locker.Execute("BEGIN EXCLUSIVE");
    }
    void LetGo() {
        locker.Execute("COMMIT");
        locker.Close();
    }
    static void End(CTessaroDlg& dlg) {
        dlg.OnClose();
        dlg.OnDestroy();
    }
    std::string Stored(const std::string& odIdx, const std::string& column) const {
        return WindowWorldTest::Stored("s_order", "app_order_id = ?", {odIdx}, column);
    }
    bool RangSince(std::size_t from, const std::string& odIdx) const {
        return folder.ReadLog().find(std::string(kAlertLine) + odIdx + "\n", from) !=
               std::string::npos;
    }

    // An order accepted and printed, as the order journal holds one QV.mdb lacks.
    static OrderRecord JournalOrder(const std::string& odIdx) {
        OrderRecord order;
        order.app_nm = "Zentoba";
        order.app_order_id = odIdx;
        order.app_order_code = "B" + odIdx;
        order.app_link_code = LoopbackWorld::kStoreIndex;
        order.order_status = "M";
        order.order_check = 1;
        order.print_done = 1;
        order.order_delivery_type = "1";
        order.order_datetime = FormatDateTime(GetClock().Now());
        return order;
    }
    bool LogSinceHas(std::size_t from, const std::string& text) const {
        return folder.ReadLog().find(text, from) != std::string::npos;
    }
    // The platform holds its answers to `path` until the returned gate opens.
    std::shared_ptr<std::atomic<bool>> HoldAnswersTo(const std::string& path) {
        auto gate = std::make_shared<std::atomic<bool>>(false);
        world.platform.SetObserver([gate, path](const RecordedRequest& request) {
            if (request.path != path) return;
            // A failure bound, never a pace: the test opens the gate.
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!gate->load() && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        return gate;
    }
    // A run in which staff accept 7001 from its popup, and the program is closed while the
    // platform holds the accept's answer (and once `ready` holds). The gate of that answer.
    std::shared_ptr<std::atomic<bool>> CloseWhileTheAcceptIsHeld(
        const std::function<bool()>& ready = {}) {
        auto answer = std::make_shared<std::atomic<bool>>(false);
        FakeReply held = FakeReply::Json(R"({"result":"ok","result_text":"SUCCESS"})");
        held.HeldUntil(answer);
        world.platform.SetReply(FakePlatform::kOrderOkPath, held);
        CTessaroDlg dlg;
        EXPECT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        ModalScript staff;
        staff.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnAccept"); })
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
            .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); });
        // The close comes while the detail waits for the answer, inside its loop.
        bool closed = false;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (closed || !staff.Finished() ||
                world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001") != 1 ||
                (ready && !ready()))
                return;
            closed = true;
            dlg.OnClose();
        });
        closer.start(5);
        dlg.show();
        EXPECT_TRUE(PumpUntil([&] { return closed; })) << folder.ReadLog();
        dlg.OnDestroy();
        return answer;
    }

    FakeClock clock;
    Database locker;
};

// An order stored new, then QV.mdb held by another connection while staff take up its popup and
// accept it (the platform takes it, its ticket prints); an ordinary close. The next start finds
// one new order waiting at the platform, so its first status pass comes behind that order's
// insert; it reads QV.mdb free, which is held again right after, and staff take up every popup
// they get; an ordinary close. At the start after that, with the file free, the order never rang
// again and was never offered 주문접수: one accept at the platform, one ticket in all, and QV.mdb
// holds it "M" with its print mark. (Earlier versions kept only orders QV.mdb did not hold in
// their journal: the order rang again as new, was accepted a second time, and the status pass
// printed it again.)
TEST_F(OrderJournalRoadTest, AnOrderAcceptedWhileQvIsHeldIsNeitherAcceptedNorPrintedAgain) {
    std::vector<std::string> offered;
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        ModalScript staff;
        staff
            .Then<CDeliveryPopupDlg>([&](CDeliveryPopupDlg& popup) {
                // Stored new, unseen; then another program holds the file.
                const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (Stored("7001", "order_status") != "O" &&
                       std::chrono::steady_clock::now() < bound)
                    QThread::msleep(5);
                Hold();
                Click(popup, "btnAccept");
            })
            .Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
                offered.push_back(d.m_pOrder->app_order_id);
                Click(d, "accept");
            })
            .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); })
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] { return staff.Finished(); })) << folder.ReadLog();
        ASSERT_TRUE(PumpUntil([&] {
            return world.printer.Times("No: B7001") > 0 && GetPrintThread().Idle() &&
                   OrderWriterIdle() &&
                   folder.ReadLog().find("UpdateOrders failed at order 7001") != std::string::npos;
        })) << folder.ReadLog();
        End(dlg);
    }
    LetGo();
    EXPECT_EQ(Stored("7001", "order_status"), "O") << "QV.mdb never took the accept";
    const std::size_t printed = world.printer.Times("No: B7001");
    ASSERT_GT(printed, 0u);
    ASSERT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001"), 1u);

    world.AddOrder("7002", "B7002");
    const std::size_t secondRun = folder.ReadLog().size();
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        Hold();
        CounterStaff staff;
        dlg.show();
        // The new order taken, and the first status pass (behind its insert) asked about both.
        ASSERT_TRUE(PumpUntil([&] {
            return world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7002") == 1 &&
                   world.platform.RequestsAbout(FakePlatform::kOrderCheckPath, "7001") > 0 &&
                   world.platform.RequestsAbout(FakePlatform::kOrderCheckPath, "7002") > 0 &&
                   world.printer.Times("No: B7002") > 0 && GetPrintThread().Idle() &&
                   OrderWriterIdle();
        })) << folder.ReadLog().substr(secondRun);
        offered.insert(offered.end(), staff.offeredAccept.begin(), staff.offeredAccept.end());
        End(dlg);
    }
    LetGo();

    const std::size_t thirdRun = folder.ReadLog().size();
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        CounterStaff staff;
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] {
            return Stored("7001", "order_status") == "M" && Stored("7001", "print_done") == "1" &&
                   Stored("7002", "order_status") == "M" && OrderWriterIdle() &&
                   GetPrintThread().Idle();
        })) << folder.ReadLog().substr(thirdRun);
        offered.insert(offered.end(), staff.offeredAccept.begin(), staff.offeredAccept.end());
        End(dlg);
    }
    EXPECT_FALSE(RangSince(secondRun, "7001")) << folder.ReadLog().substr(secondRun);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "7001"), 1)
        << "주문접수 offered again: " << testing::PrintToString(offered);
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001"), 1u);
    EXPECT_EQ(world.printer.Times("No: B7001"), printed) << "a second ticket";
    EXPECT_EQ(Stored("7001", "order_check"), "1");
    EXPECT_NE(Stored("7001", "order_submit_datetime"), "");
    EXPECT_FALSE(std::filesystem::exists(world.UserFile("unstored_orders.journal")));
}

// The address staff saved in the call dialog goes into the open order first and is stored by the
// order store in the order of its passes: a pass of the same order that comes after the save (the
// accept's print mark would do) writes the saved address, never the one the order had. After a
// restart QV.mdb and the order hold the saved address. (Earlier versions wrote the delivery row
// from the dialog: the next pass of the order wrote the old address back.)
TEST_F(OrderJournalRoadTest, AnAddressSavedInTheCallDialogIsTheOrdersAfterARestart) {
    const char* const newPlace =
        R"({"documents":[{"address":{"region_1depth_name":"서울","region_2depth_name":"강남구",)"
        R"("region_3depth_name":"삼성동","mountain_yn":"N","main_address_no":"159",)"
        R"("sub_address_no":"","x":"127.0590","y":"37.5110"},"road_address":{)"
        R"("road_name":"봉은사로","main_building_no":"524","sub_building_no":"",)"
        R"("building_name":""}}],"meta":{"total_count":1}})";
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        ModalScript staff;
        staff.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnAccept"); })
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
            .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); })
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
            .Then<COrderProcDlvyAgcListDlg>([](COrderProcDlvyAgcListDlg& d) {
                for (auto* button : d.findChildren<QAbstractButton*>())
                    if (button->objectName().startsWith("agency") &&
                        button->text().toStdString().rfind(LoopbackWorld::kAgencyName, 0) == 0) {
                        button->click();
                        return;
                    }
            })
            .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
                world.kakao.SetDefault(
                    [newPlace](const RecordedRequest&) { return FakeReply::Json(newPlace); });
                ASSERT_TRUE(SettleScreen(d));
                Click(d, "addrEdit");
                d.findChild<QLineEdit*>("roadBox")->setText("서울 강남구 봉은사로 524");
                d.findChild<QLineEdit*>("detailBox")->setText("2층 안쪽");
                Click(d, "addrCheck");
                ASSERT_TRUE(SettleScreen(d));
                Click(d, "addrSave");
                ASSERT_TRUE(SettleScreen(d));
                // A pass of the same order after the save, done before the dialog closes.
                {
                    std::lock_guard lock(g_csOrderMap);
                    if (OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", "7001"))
                        order->db_update_pending = 1;
                }
                RequestOrderWrite();
                const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (!OrderWriterIdle() && std::chrono::steady_clock::now() < bound)
                    QThread::msleep(2);
                Click(d, "close");
            })
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] { return staff.Finished(); })) << folder.ReadLog();
        ASSERT_TRUE(PumpUntil([&] { return OrderWriterIdle() && GetPrintThread().Idle(); }));
        End(dlg);
    }
    const auto storedRoad = [this] {
        const std::string hex =
            WindowWorldTest::Stored("s_delivery AS d JOIN s_order AS o ON o.order_id = d.order_id",
                                    "o.app_order_id = ?", {"7001"}, "road_addr");
        std::string road;
        return DecryptText(hex, road) == 0 ? road : "<" + hex + ">";
    };
    EXPECT_EQ(storedRoad(), "봉은사로");
    EXPECT_EQ(WindowWorldTest::Stored("s_delivery AS d JOIN s_order AS o ON o.order_id = "
                                      "d.order_id",
                                      "o.app_order_id = ?", {"7001"}, "jibun_addr3"),
              "삼성동");

    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    {
        std::lock_guard lock(g_csOrderMap);
        const OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", "7001");
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->delivery.road_addr, "봉은사로");
        EXPECT_EQ(order->delivery.road_addr_num, "524");
        EXPECT_EQ(order->delivery.jibun_addr3, "삼성동");
        EXPECT_EQ(order->delivery.addr_detail, "2층 안쪽");
        EXPECT_EQ(order->delivery.gps_lat, "37.5110");
    }
    End(dlg);
}

// Staff's accept is written down before it goes out; the platform takes it, but its answer never
// comes before an ordinary close. At the next start the order's accept is an unknown outcome: it
// neither rings nor offers 주문접수 until the platform's state of it is in, and then follows it
// (accepted: its ticket, once). (Earlier versions offered 주문접수 again.)
TEST_F(OrderJournalRoadTest, AnAcceptWithoutItsAnswerIsAskedAboutBeforeItIsOfferedAgain) {
    const std::string journal = world.UserFile("unstored_orders.journal");
    const auto noted = [&journal] {
        return TempProgramFolder::ReadFile(journal).find("\naccept_sent=1\n") != std::string::npos;
    };
    bool notedBeforeSent = false;
    world.platform.SetObserver([&](const RecordedRequest& request) {
        if (request.path == FakePlatform::kOrderOkPath) notedBeforeSent = noted();
    });
    auto answer = CloseWhileTheAcceptIsHeld();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(notedBeforeSent) << "the accept went out before it was written down";
    answer->store(true);
    world.platform.SetObserver({});
    world.platform.ClearReply(FakePlatform::kOrderOkPath);
    EXPECT_EQ(Stored("7001", "order_status"), "O");
    // The platform took it; nobody here read that.
    world.platform.SetStatus("7001", "3");

    // The platform's state of the order waits until the test has looked at the order.
    auto told = HoldAnswersTo(FakePlatform::kOrderCheckPath);
    const std::size_t secondRun = folder.ReadLog().size();
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] {
        return world.platform.RequestsAbout(FakePlatform::kOrderCheckPath, "7001") > 0;
    })) << folder.ReadLog().substr(secondRun);
    bool offered = true;
    ModalScript look;
    look.Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
        auto* accept = d.findChild<QAbstractButton*>("accept");
        offered = accept && accept->isVisibleTo(&d);
        Click(d, "close");
    });
    CMyListCtrl& rows = dlg.OrderViews().ProcDlvyList().List();
    ASSERT_TRUE(PumpUntil([&] { return rows.GetItemCount() == 1; }));
    const QPoint row = rows.visualRect(rows.model()->index(0, 3)).center();
    QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {}, row);
    ASSERT_TRUE(PumpUntil([&] { return look.Finished(); }));
    EXPECT_FALSE(offered) << "주문접수 offered before the platform's state was in";
    told->store(true);
    ASSERT_TRUE(PumpUntil([&] {
        return world.printer.Times("배달전표") > 0 && GetPrintThread().Idle() &&
               Stored("7001", "order_status") == "M";
    })) << folder.ReadLog().substr(secondRun);
    EXPECT_FALSE(RangSince(secondRun, "7001"));
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001"), 1u);
    EXPECT_EQ(world.printer.Times("배달전표"), 1u);
    End(dlg);
    world.platform.SetObserver({});
}

// An accept left without its answer by a close, which the platform took; a start whose store
// list the platform holds until the test lets it go (once the window has painted and nothing it
// started waits). The platform is asked about that order only once the start-up's store list
// and store state are in, by the order thread's first status pass, and once in that pass (the
// younger open order, asked after it, marks the pass's end): it is "M", its ticket once.
// (Earlier versions asked at the first paint, before the store list, and the first status pass
// asked again.)
TEST_F(OrderJournalRoadTest, TheStartAsksAboutAnUnansweredAcceptOnceAfterTheStoreListAndState) {
    world.AddOrder("7002", "B7002");  // open and new, asked about after 7001
    auto answer =
        CloseWhileTheAcceptIsHeld([this] { return Stored("7002", "order_status") == "O"; });
    if (HasFatalFailure()) return;
    answer->store(true);
    world.platform.ClearReply(FakePlatform::kOrderOkPath);
    world.platform.SetStatus("7001", "3");  // it took the accept; nobody here read that
    const std::size_t tickets = world.printer.Times("배달전표");

    // The store list waits for the test.
    auto storeList = HoldAnswersTo(FakePlatform::kShopListPath);
    const std::size_t before = world.platform.Requests().size();
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    CounterStaff staff([](const std::string&) { return false; });  // 7002's popup, looked at
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] { return dlg.FirstPaintDone() && PendingExchangeCount() == 0; }));
    storeList->store(true);
    const auto requests = [&] {
        const auto all = world.platform.Requests();
        return std::vector<RecordedRequest>(all.begin() + static_cast<std::ptrdiff_t>(before),
                                            all.end());
    };
    const auto asked = [](const RecordedRequest& r, const char* path, const char* odIdx) {
        return r.path == path && (!odIdx || r.Query("od_idx") == odIdx);
    };
    ASSERT_TRUE(PumpUntil([&] {
        for (const RecordedRequest& r : requests())
            if (asked(r, FakePlatform::kOrderCheckPath, "7002")) return true;
        return false;
    })) << folder.ReadLog();
    std::size_t checksOf7001 = 0, storeState = 0, firstCheck = 0, index = 0;
    for (const RecordedRequest& r : requests()) {
        ++index;
        if (asked(r, FakePlatform::kSaleStatusPath, nullptr) && !storeState) storeState = index;
        if (asked(r, FakePlatform::kOrderCheckPath, nullptr) && !firstCheck) firstCheck = index;
        if (asked(r, FakePlatform::kOrderCheckPath, "7002")) break;
        if (asked(r, FakePlatform::kOrderCheckPath, "7001")) ++checksOf7001;
    }
    EXPECT_EQ(checksOf7001, 1u);
    ASSERT_GT(storeState, 0u);
    EXPECT_GT(firstCheck, storeState) << "asked before the store list and state";
    ASSERT_TRUE(PumpUntil([&] {
        return Stored("7001", "order_status") == "M" && GetPrintThread().Idle() &&
               world.printer.Times("배달전표") > tickets;
    })) << folder.ReadLog();
    EXPECT_EQ(world.printer.Times("배달전표"), tickets + 1);
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001"), 1u);
    End(dlg);
    world.platform.SetObserver({});
}

// The order writer's passes write with the account and ask the window for a redraw: its first
// pass, at a start whose journal brought an order QV.mdb lacks, finds both published.
TEST_F(OrderJournalRoadTest, TheWritersFirstPassFindsTheWindowAndTheAccountPublished) {
    OrderRecord unstored = JournalOrder("7101");
    TempProgramFolder::WriteFile(world.UserFile("unstored_orders.journal"),
                                 OrderJournalText({&unstored}));
    std::mutex mutex;
    std::vector<bool> published;
    SetOrderPassProbe([&](const char*) {
        std::lock_guard lock(mutex);
        published.push_back(g_hMainWnd != nullptr && g_pZentoba != nullptr);
    });
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    ModalScript alert;
    alert.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnClose"); });
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] {
        return alert.Finished() && Stored("7101", "order_status") == "M";
    })) << folder.ReadLog();
    End(dlg);
    SetOrderPassProbe({});
    std::lock_guard lock(mutex);
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published, std::vector<bool>(published.size(), true));
}

// The order the journal brought waits for its insert while another program takes QV.mdb from
// the order writer's first pass on: the failure is told once in the run, not again when the
// order thread starts (after the store list, which the platform holds until the writer's failure
// was told) and fails on the same file.
TEST_F(OrderJournalRoadTest, AStoreFailureStandingAtTheStartIsToldOnce) {
    OrderRecord unstored = JournalOrder("7101");
    TempProgramFolder::WriteFile(world.UserFile("unstored_orders.journal"),
                                 OrderJournalText({&unstored}));
    std::atomic<bool> held{false};
    SetOrderPassProbe([&](const char*) {
        if (!held.exchange(true)) Hold();
    });
    const auto told = [this] {
        std::size_t boxes = 0;
        for (const std::string& text : prompter.Texts())
            if (text.rfind("주문을 저장하지 못했습니다.", 0) == 0) ++boxes;
        return boxes;
    };
    auto storeList = HoldAnswersTo(FakePlatform::kShopListPath);
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    ModalScript alert;
    alert.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnClose"); });
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] { return told() == 1; })) << folder.ReadLog();
    storeList->store(true);
    // The order thread's first pass ends after its own writes failed (and were told, if so).
    ASSERT_TRUE(PumpUntil([&] {
        return alert.Finished() && dlg.OrderWorker().FirstStatusPassEnded() &&
               LogSinceHas(0, "[OrderThread] InsertOrders failed at order 7101");
    })) << folder.ReadLog();
    QCoreApplication::processEvents();
    SetOrderPassProbe({});
    EXPECT_EQ(told(), 1u) << testing::PrintToString(prompter.Texts());
    End(dlg);
    LetGo();
    world.platform.SetObserver({});
}

// The journal of the last run found damaged (an entry cut short): the start logs it, keeps it
// beside and tells staff once, after the first paint, naming the order on its ticket; the whole
// entries come back.
TEST_F(OrderJournalRoadTest, ADamagedJournalIsToldOnceAfterTheFirstPaint) {
    OrderRecord kept, cut;
    for (OrderRecord* order : {&kept, &cut}) {
        order->app_nm = "Zentoba";
        order->app_link_code = LoopbackWorld::kStoreIndex;
        order->order_status = "M";
        order->order_check = 1;
        order->print_done = 1;
        order->order_delivery_type = "1";
        order->order_datetime = FormatDateTime(GetClock().Now());
    }
    kept.app_order_id = "7101";
    kept.app_order_code = "B7101";
    cut.app_order_id = "7102";
    cut.app_order_code = "B7102";
    const std::string whole = OrderJournalText({&kept, &cut});
    TempProgramFolder::WriteFile(world.UserFile("unstored_orders.journal"),
                                 whole.substr(0, whole.rfind("end ")));
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    EXPECT_TRUE(prompter.Texts().empty()) << "told before the first paint";
    ModalScript alert;
    alert.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnClose"); });
    dlg.show();
    const auto told = [this] {
        std::vector<std::string> boxes;
        for (const std::string& text : prompter.Texts())
            if (text.find("B7102") != std::string::npos) boxes.push_back(text);
        return boxes;
    };
    ASSERT_TRUE(PumpUntil([&] { return !told().empty() && alert.Finished(); })) << folder.ReadLog();
    ASSERT_TRUE(PumpUntil([&] { return Stored("7101", "order_status") == "M"; }));
    EXPECT_EQ(told().size(), 1u);
    EXPECT_NE(told()[0].find("되살리지 못한 주문: B7102\n"), std::string::npos) << told()[0];
    EXPECT_EQ(Stored("7102", "order_status"), "<no row>");
    EXPECT_NE(
        folder.ReadLog().find("cannot be read whole (1 damaged or cut entry): left out B7102"),
        std::string::npos)
        << folder.ReadLog();
    End(dlg);
}

}  // namespace
