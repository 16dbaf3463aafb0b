#pragma once
// What the road tests of the main window share, in this process against the loopback world:
// the window with its workers on the test's clock and a short wait on a held database file
// (OrderJournalRoadTest), a store also linked to two agencies' own programs whose delivery
// status passes are counted (RelayRoadTest), the order store's passes held or counted, and
// staff's hands and eyes on the real boxes and the new-order popup.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "core/cipher.h"
#include "core/clock.h"
#include "core/order_record.h"
#include "counter_staff.h"
#include "db/database.h"
#include "db/order_db.h"
#include "dispatch/status_thread.h"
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

inline constexpr char kAlertLine[] = "NEW ORDER ALERT ";

// The order store's first insert pass with orders to write waits, its copies taken, until
// Release (or a minute); no probe is left behind.
class FirstInsertHeld {
  public:
    FirstInsertHeld() {
        SetOrderPassProbe([this](const char* pass) {
            if (std::string(pass) != "InsertOrders") return;
            std::unique_lock lock(m_gate);
            if (m_held) return;
            m_held = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_letGo; });
        });
    }
    ~FirstInsertHeld() {
        Release();
        SetOrderPassProbe({});
    }
    FirstInsertHeld(const FirstInsertHeld&) = delete;
    FirstInsertHeld& operator=(const FirstInsertHeld&) = delete;
    bool Held() {
        std::lock_guard lock(m_gate);
        return m_held;
    }
    void Release() {
        std::lock_guard lock(m_gate);
        m_letGo = true;
        m_changed.notify_all();
    }

  private:
    std::mutex m_gate;
    std::condition_variable m_changed;
    bool m_held = false, m_letGo = false;
};

// Counts the order store's update passes that have orders to write, while it lives; no probe is
// left behind.
class UpdatePasses {
  public:
    UpdatePasses() {
        SetOrderPassProbe([this](const char* pass) {
            if (std::string(pass) == "UpdateOrders") ++m_count;
        });
    }
    ~UpdatePasses() { SetOrderPassProbe({}); }
    UpdatePasses(const UpdatePasses&) = delete;
    UpdatePasses& operator=(const UpdatePasses&) = delete;
    int Count() const { return m_count.load(); }

  private:
    std::atomic<int> m_count{0};
};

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
    // Another program's transaction on the user's database (QV.mdb unless named).
    void Hold(const std::string& file = "QV.mdb") {
        ASSERT_EQ(locker.Open(world.UserFile(file)), 0);
        locker.Execute("BEGIN EXCLUSIVE");
    }
    // The same, taken once no write of the program holds the file (a busy machine may keep one
    // past the connection's wait).
    void HoldOnceFree() {
        ASSERT_EQ(locker.Open(world.UserFile("QV.mdb")), 0);
        ASSERT_TRUE(PumpUntil([&] {
            try {
                locker.Execute("BEGIN EXCLUSIVE");
                return true;
            } catch (const DbError&) {
                return false;
            }
        }));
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
    // A column of order 7001's delivery row, as stored and decrypted ("<text>" when it does not
    // decrypt).
    std::string StoredDelivery(const char* column) const {
        return WindowWorldTest::Stored(
            "s_delivery AS d JOIN s_order AS o ON o.order_id = d.order_id", "o.app_order_id = ?",
            {"7001"}, column);
    }
    std::string ClearDelivery(const char* column) const {
        const std::string stored = StoredDelivery(column);
        std::string text;
        return DecryptText(stored, text) == 0 ? text : "<" + stored + ">";
    }
    // Order 7001's delivery row holds the address of SaveAnotherAddress and CheckAnotherAddress.
    void ExpectTheOtherAddressStored() const {
        EXPECT_EQ(StoredDelivery("jibun_addr3"), "삼성동");
        EXPECT_EQ(ClearDelivery("jibun_addr_num"), "159");
        EXPECT_EQ(ClearDelivery("road_addr"), "봉은사로");
        EXPECT_EQ(ClearDelivery("road_addr_num"), "524");
        EXPECT_EQ(ClearDelivery("addr_detail"), "2층 안쪽");
        EXPECT_EQ(ClearDelivery("gps_lat"), "37.5110");
        EXPECT_EQ(ClearDelivery("gps_lan"), "127.0590");
    }
    // The open order holds that address whole, its texts composed from it.
    static void ExpectTheOtherAddress(const OrderDeliveryPart& d) {
        EXPECT_EQ(d.jibun_addr3, "삼성동");
        EXPECT_EQ(d.jibun_addr_num, "159");
        EXPECT_EQ(d.road_addr, "봉은사로");
        EXPECT_EQ(d.road_addr_num, "524");
        EXPECT_EQ(d.addr_detail, "2층 안쪽");
        EXPECT_EQ(d.gps_lat, "37.5110");
        EXPECT_EQ(d.gps_lan, "127.0590");
        EXPECT_EQ(d.get_zentoba_addr, "서울 강남구 삼성동 159");
        EXPECT_EQ(d.get_zentoba_road, "서울 강남구 봉은사로 524");
    }
    bool RangSince(std::size_t from, const std::string& odIdx) const {
        return folder.ReadLog().find(std::string(kAlertLine) + odIdx + "\n", from) !=
               std::string::npos;
    }
    std::string JournalFile() const { return world.UserFile("unstored_orders.journal"); }
    // No answer about order `odIdx` waited for an open box since `from` (the log says when one
    // does).
    void ExpectNoAnswerWaitedForABox(std::size_t from, const std::string& odIdx) const {
        std::istringstream lines(folder.ReadLog().substr(from));
        for (std::string line; std::getline(lines, line);)
            EXPECT_FALSE(line.find("answer waits until the open box is answered") !=
                             std::string::npos &&
                         line.find(odIdx) != std::string::npos)
                << line;
    }
    // Staff in the call dialog: the agency's fee, once it shows (into `fee`), then 닫기.
    void ReadTheFeeAndClose(COrderProcDlvyCallDlg& d, std::string& fee, std::size_t from) const {
        ASSERT_TRUE(PumpUntil([&] {
            return BusyCount(&d) == 0 &&
                   !d.findChild<QLabel*>("totalFee")->text().trimmed().isEmpty();
        })) << "the call dialog shows no fee\n"
            << folder.ReadLog().substr(from);
        fee = d.findChild<QLabel*>("totalFee")->text().toStdString();
        Click(d, "close");
    }
    // Staff take the order up from its popup, accept it with 40 minutes, press 주문배달 and
    // choose the world's agency; the call dialog comes next.
    static ModalScript& AcceptAndCallTheAgency(ModalScript& script) {
        return CallTheAgency(script.Then<CDeliveryPopupDlg>(
            [](CDeliveryPopupDlg& popup) { Click(popup, "btnAccept"); }));
    }
    // From the order's detail: accept with 40 minutes, 주문배달, the world's agency.
    static ModalScript& CallTheAgency(ModalScript& script) {
        return AcceptAndDeliver(
            script, [](COrderProcDlvyAgcListDlg& d) { Pick(d, LoopbackWorld::kAgencyName); });
    }
    // From the order's detail: accept with 40 minutes, 주문배달, and `pick` in the agency list.
    static ModalScript& AcceptAndDeliver(ModalScript& script,
                                         std::function<void(COrderProcDlvyAgcListDlg&)> pick) {
        return script
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
            .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); })
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
            .Then<COrderProcDlvyAgcListDlg>(std::move(pick));
    }
    // In the agency list: the agency whose button starts with `name`.
    static void Pick(COrderProcDlvyAgcListDlg& d, const std::string& name) {
        for (auto* button : d.findChildren<QAbstractButton*>())
            if (button->objectName().startsWith("agency") &&
                button->text().toStdString().rfind(name, 0) == 0) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no agency " << name << " in the list";
    }
    // The delivery part of open order 7001 as it is now (an empty one when it is not open).
    static OrderDeliveryPart OpenDelivery(CTessaroDlg& dlg) {
        std::lock_guard lock(g_csOrderMap);
        const OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", "7001");
        EXPECT_NE(order, nullptr);
        return order ? order->delivery : OrderDeliveryPart();
    }
    // Staff take up the stored order's popup, accept it and call a rider at the agency `pick`
    // chooses; back once its row holds the agency's answer ("1") and the writer is idle.
    void CallARider(CTessaroDlg& dlg, std::function<void(COrderProcDlvyAgcListDlg&)> pick) {
        ModalScript call;
        AcceptAndDeliver(TakeUpTheStoredOrder(call), std::move(pick))
            .Then<COrderProcDlvyCallDlg>([](COrderProcDlvyCallDlg& d) {
                ASSERT_TRUE(SettleScreen(d));
                Click(d, "submit");
            })
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] {
            return call.Finished() && StoredDelivery("dlvy_status") == "1" && OrderWriterIdle();
        })) << folder.ReadLog();
    }
    // Staff at the counter of a started window, taking every popup they get, until QV.mdb holds
    // order 7001 "M" with its print mark and the journal is gone (`shown`, when given, looks at
    // the window first); then an ordinary close. The orders offered 주문접수 go to `offered`.
    void StoreWithStaff(CTessaroDlg& dlg, std::vector<std::string>& offered, std::size_t since,
                        const std::function<void()>& shown = {}) {
        CounterStaff staff;
        dlg.show();
        if (shown) shown();
        EXPECT_TRUE(PumpUntil([&] {
            return Stored("7001", "order_status") == "M" && Stored("7001", "print_done") == "1" &&
                   OrderWriterIdle() && GetPrintThread().Idle() &&
                   !std::filesystem::exists(JournalFile());
        })) << folder.ReadLog().substr(since);
        offered.insert(offered.end(), staff.offeredAccept.begin(), staff.offeredAccept.end());
        End(dlg);
    }
    // Order 7001 accepted and printed once in all: it rang no more since `since`, was offered
    // 주문접수 once, and QV.mdb holds the first accept time.
    void ExpectNothingAgain(const std::vector<std::string>& offered, std::size_t since,
                            std::size_t printed, const std::string& acceptedAt) const {
        EXPECT_FALSE(RangSince(since, "7001")) << folder.ReadLog().substr(since);
        EXPECT_EQ(std::count(offered.begin(), offered.end(), "7001"), 1)
            << "주문접수 offered again: " << testing::PrintToString(offered);
        EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001"), 1u);
        EXPECT_EQ(world.printer.Times("No: B7001"), printed) << "a second ticket";
        EXPECT_EQ(Stored("7001", "order_submit_datetime"), acceptedAt);
    }
    // Staff in the call dialog: 주소수정, "서울 강남구 봉은사로 524" with the detail "2층 안쪽",
    // 주소확인 (the address search finds 삼성동 159 at 37.5110, 127.0590), 저장.
    void SaveAnotherAddress(COrderProcDlvyCallDlg& d) {
        CheckAnotherAddress(d);
        if (testing::Test::HasFatalFailure()) return;
        Click(d, "addrSave");
        ASSERT_TRUE(SettleScreen(d));
    }
    // The same without 저장: the edit holds the checked address.
    void CheckAnotherAddress(COrderProcDlvyCallDlg& d) {
        world.kakao.SetDefault([](const RecordedRequest&) {
            return FakeReply::Json(
                R"({"documents":[{"address":{"region_1depth_name":"서울",)"
                R"("region_2depth_name":"강남구","region_3depth_name":"삼성동",)"
                R"("mountain_yn":"N","main_address_no":"159","sub_address_no":"",)"
                R"("x":"127.0590","y":"37.5110"},"road_address":{"road_name":"봉은사로",)"
                R"("main_building_no":"524","sub_building_no":"","building_name":""}}],)"
                R"("meta":{"total_count":1}})");
        });
        ASSERT_TRUE(SettleScreen(d));
        Click(d, "addrEdit");
        d.findChild<QLineEdit*>("roadBox")->setText("서울 강남구 봉은사로 524");
        d.findChild<QLineEdit*>("detailBox")->setText("2층 안쪽");
        Click(d, "addrCheck");
        ASSERT_TRUE(SettleScreen(d));
    }
    // A start that is to end by itself, and its exit code. One that goes on (its window shown)
    // is closed, so that the test fails instead of waiting.
    static int StartThatEnds() {
        CTessaroDlg dlg;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&dlg] {
            if (dlg.isVisible()) dlg.OnClose();
        });
        watch.start(5);
        return dlg.DoModal();
    }

    // Order 7001 stored new and unseen; then another connection holds QV.mdb while staff take up
    // its popup and accept it with 40 minutes (noted in `offered`): the platform takes it, its
    // ticket prints, its update fails on the held file; an ordinary close, and the file let go.
    // *acceptedAt: the accept time the open order had.
    void AcceptAndPrintWhileHeld(std::vector<std::string>& offered, std::string* acceptedAt) {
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
                .Then<COrderProcDlvyDetailDlg>(
                    [](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
            dlg.show();
            ASSERT_TRUE(PumpUntil([&] { return staff.Finished(); })) << folder.ReadLog();
            ASSERT_TRUE(PumpUntil([&] {
                return world.printer.Times("No: B7001") > 0 && GetPrintThread().Idle() &&
                       OrderWriterIdle() &&
                       folder.ReadLog().find("UpdateOrders failed at order 7001") !=
                           std::string::npos;
            })) << folder.ReadLog();
            if (acceptedAt) {
                std::lock_guard lock(g_csOrderMap);
                const OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", "7001");
                ASSERT_NE(order, nullptr);
                *acceptedAt = order->order_submit_datetime;
            }
            End(dlg);
        }
        LetGo();
        EXPECT_EQ(Stored("7001", "order_status"), "O") << "QV.mdb never took the accept";
        ASSERT_GT(world.printer.Times("No: B7001"), 0u);
        ASSERT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001"), 1u);
    }

    // A journal's entry of an order accepted and printed now, numbered "B<odIdx>".
    static OrderRecord AcceptedEntry(const std::string& odIdx) {
        OrderRecord order;
        order.app_nm = "Zentoba";
        order.app_link_code = LoopbackWorld::kStoreIndex;
        order.app_order_id = odIdx;
        order.app_order_code = "B" + odIdx;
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
    // Every day's log of the run, oldest first: the test's clock may pass midnight while a
    // statement waits for a held file.
    std::string AllLogs() const {
        std::vector<std::string> files;
        for (const auto& file :
             std::filesystem::recursive_directory_iterator(folder.Path() + "/logs"))
            if (file.is_regular_file()) files.push_back(file.path().string());
        std::sort(files.begin(), files.end());
        std::string logs;
        for (const std::string& file : files) logs += TempProgramFolder::ReadFile(file);
        return logs;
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

    // The relay takes every submit as it does when all is well, and holds its answer until the
    // returned gate opens.
    std::shared_ptr<std::atomic<bool>> HoldRelayAnswers() {
        auto gate = std::make_shared<std::atomic<bool>>(false);
        world.relay.HoldAnswers("ORDER_SUBMIT", gate);
        return gate;
    }
    // The relay refuses every submit ("[2001] INVALID_ADDRESS") and holds its answer until the
    // returned gate opens.
    std::shared_ptr<std::atomic<bool>> HoldRelayRefusals() {
        auto gate = std::make_shared<std::atomic<bool>>(false);
        world.relay.OnService("ORDER_SUBMIT", [gate](const FakeRelay::Envelope& e) {
            FakeReply refusal = FakeRelay::Reply(e, "2001", "INVALID_ADDRESS", Json::Value());
            refusal.HeldUntil(gate);
            return refusal;
        });
        return gate;
    }
    // Staff take up the popup that rang with the order's insert held (`insert`), accept the
    // order and call the relay's rider from its detail; back once the open order holds the
    // relay's answer.
    void CallWhileTheInsertIsHeld(CTessaroDlg& dlg, FirstInsertHeld& insert) {
        ModalScript call;
        AcceptAndCallTheAgency(call)
            .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
                ASSERT_TRUE(insert.Held()) << "the popup rang with the order's insert held";
                ASSERT_TRUE(SettleScreen(d));
                Click(d, "submit");
            })
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
        dlg.show();
        const auto called = [&] {
            std::lock_guard lock(g_csOrderMap);
            const OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", "7001");
            return order && order->delivery.dlvy_status == "1";
        };
        ASSERT_TRUE(PumpUntil([&] { return call.Finished() && called(); })) << folder.ReadLog();
    }
    // A trigger on QV.mdb refuses every update of a delivery row while `on`.
    void RefuseDeliveryRowUpdates(bool on) {
        ExecuteBesideTheProgram("QV.mdb",
                                on ? "CREATE TRIGGER refuse_delivery BEFORE UPDATE ON s_delivery "
                                     "BEGIN SELECT RAISE(ABORT, 'the delivery row refused by the "
                                     "test'); END"
                                   : "DROP TRIGGER refuse_delivery");
    }
    // Order 7001's delivery row holds the relay's answer to its only submit: "1", the relay
    // agency and the code the relay gave.
    void ExpectTheRelaysAnswerStored() const {
        const auto submits = world.relay.Envelopes("ORDER_SUBMIT");
        ASSERT_EQ(submits.size(), 1u);
        EXPECT_EQ(StoredDelivery("dlvy_status"), "1");
        EXPECT_EQ(StoredDelivery("agc_code"), kRelayAgencyCode);
        EXPECT_EQ(StoredDelivery("agc_nm"), LoopbackWorld::kAgencyName);
        EXPECT_EQ(StoredDelivery("dlvy_code"), "RLY" + submits[0].traceNo);
    }
    // The popup of order 7001 taken up once QV.mdb holds it new: the detail works on a copy of
    // the stored order.
    ModalScript& TakeUpTheStoredOrder(ModalScript& script) {
        return script.Then<CDeliveryPopupDlg>([this](CDeliveryPopupDlg& popup) {
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (Stored("7001", "order_status") != "O" &&
                   std::chrono::steady_clock::now() < bound)
                QThread::msleep(5);
            Click(popup, "btnAccept");
        });
    }

    static inline const std::string kRelayAgencyCode =
        std::string(LoopbackWorld::kAgencyName) + LoopbackWorld::kAgencyNick;
    FakeClock clock;
    Database locker;
};

// A store linked to the relay and to two agencies' own programs ("P2P"), whose delivery status
// passes the test counts; what the relay is asked and what the report server took.
class RelayRoadTest : public OrderJournalRoadTest {
  protected:
    void SetUp() override {
        OrderJournalRoadTest::SetUp();
        world.LinkAgency(LoopbackWorld::kSaenggakdaeroAgency, "P2P");
        world.LinkAgency(LoopbackWorld::kMoacallAgency, "P2P");
        SetAgencyReloadProbe([this] { ++passes; });
    }
    void TearDown() override {
        SetAgencyReloadProbe({});
        OrderJournalRoadTest::TearDown();
    }
    // The relay names the delivery's state from its next question on.
    void RelayNames(const std::string& code, const char* state) {
        Json::Value members(Json::objectValue);
        members["dlvy_state"] = state;
        members["rider_name"] = "김배달";
        members["rider_phone"] = "010-5555-0101";
        const bool done = std::string(state) == "4";
        members["base_charge"] = done ? "3000" : "0";
        members["surcharge"] = done ? "500" : "0";
        members["paytype"] = "1";
        members["order_price"] = "18000";
        world.relay.SetDeliveryState(code, members);
    }
    std::size_t QuestionsAbout(const std::string& code) const {
        return world.relay.StateQuestionsAbout(code);
    }
    // The report server's reports, by their STATUS ("1" completed, "0" cancelled).
    std::vector<std::string> Reported() const { return world.reports.Statuses(); }
    // Runs the window until `more` passes of the delivery status thread have ended from now: one
    // that had taken its deliveries before now, and the turn of a store-mapping search held at
    // the start, may be among them.
    bool AfterPasses(int more) {
        const int until = passes.load() + more;
        return PumpUntil([&] { return passes.load() >= until; });
    }
    // Staff take up the stored order's popup and accept it with 40 minutes, calling no rider.
    void AcceptTheStoredOrder(CTessaroDlg& dlg) {
        ModalScript accept;
        TakeUpTheStoredOrder(accept)
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
            .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); })
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] { return accept.Finished() && OrderWriterIdle(); }))
            << folder.ReadLog();
    }
    // In the detail: 주문배달, the relay agency, and `button` in the call dialog once it settled.
    static ModalScript& InTheRelaysCallDialog(ModalScript& script, const char* button) {
        return script
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
            .Then<COrderProcDlvyAgcListDlg>(
                [](COrderProcDlvyAgcListDlg& d) { Pick(d, LoopbackWorld::kAgencyName); })
            .Then<COrderProcDlvyCallDlg>([button](COrderProcDlvyCallDlg& d) {
                ASSERT_TRUE(SettleScreen(d));
                Click(d, button);
            });
    }
    // Staff open the order from the in-progress list and go through `script` in its dialogs.
    bool InTheDetail(CTessaroDlg& dlg, ModalScript& script) {
        CMyListCtrl& rows = dlg.OrderViews().ProcDlvyList().List();
        if (!PumpUntil([&] {
                return rows.GetItemCount() == 1 &&
                       dlg.OrderViews().ProcDlvyList().IsTimerBusy() == 0;
            }))
            return false;
        QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {},
                           rows.visualRect(rows.model()->index(0, 3)).center());
        return PumpUntil([&] { return script.Finished() && OrderWriterIdle(); });
    }
    // The first line of the in-progress list's delivery cell of the order.
    static std::string DeliveryShown(CTessaroDlg& dlg) {
        const QAbstractItemModel* model = dlg.OrderViews().ProcDlvyList().List().model();
        const std::string cell = model->index(0, 5).data().toString().toStdString();
        return cell.substr(0, cell.find('\n'));
    }
    std::size_t Frames() const { return world.printer.Times("[생각대로 배달대행 접수]"); }

    std::atomic<int> passes{0};
};

// What the journal's notice says first.
inline constexpr char kJournalNoticeText[] = "저장하지 못한 주문의 기록 파일";

// What the start's box of 생각대로 hand-offs says first.
inline constexpr char kHandOffBoxText[] =
    "생각대로 접수 프로그램으로 보낸 주문이 전달되었는지 확인하지 못했습니다.";

// Real message boxes, as the program shows them to staff, each text noted.
class ShownBoxes : public QtPrompter {
  public:
    ShownBoxes() : QtPrompter("Zentoba Plus") { SetPrompter(this); }
    ~ShownBoxes() override { SetPrompter(nullptr); }
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        m_texts.push_back(text);
        return QtPrompter::MessageBox(text, caption, type);
    }
    const std::vector<std::string>& Texts() const { return m_texts; }

  private:
    std::vector<std::string> m_texts;
};

// Staff's eyes on the real boxes: `seen` is called as a box shows (true) and as it hides
// (false); when one shows, it notes whether another dialog was open under it.
class BoxStaff : public QObject {
  public:
    explicit BoxStaff(std::function<void(QMessageBox&, bool shown)> seen)
        : m_seen(std::move(seen)) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box || (event->type() != QEvent::Show && event->type() != QEvent::Hide)) return false;
        const bool shown = event->type() == QEvent::Show;
        if (shown)
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window != box && window->isVisible() && qobject_cast<QDialog*>(window))
                    windowUnderBox = true;
        m_seen(*box, shown);
        return false;
    }
    bool windowUnderBox = false;

  private:
    std::function<void(QMessageBox&, bool)> m_seen;
};

// Staff's answer to a real box: 예 to a question, else 확인.
inline void PressYesOrOk(QMessageBox& box) {
    QAbstractButton* yes = box.button(QMessageBox::Yes);
    (yes ? yes : box.button(QMessageBox::Ok))->click();
}

// Staff at each new-order popup as it opens (the popup is one dialog, opened again for each
// order): `act` runs once for each opening, from the popup's own loop.
class PopupStaff : public QObject {
  public:
    explicit PopupStaff(std::function<void(CDeliveryPopupDlg&, int)> act) : m_act(std::move(act)) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* popup = qobject_cast<CDeliveryPopupDlg*>(watched);
        if (event->type() == QEvent::Show && popup) {
            const int n = ++opened;
            QTimer::singleShot(0, popup, [this, n, guard = QPointer<CDeliveryPopupDlg>(popup)] {
                if (guard && guard->isVisible()) m_act(*guard, n);
            });
        }
        return false;
    }
    int opened = 0;

  private:
    std::function<void(CDeliveryPopupDlg&, int)> m_act;
};
