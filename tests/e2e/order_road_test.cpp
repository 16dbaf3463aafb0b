// The road of one order through Zentoba Plus's main window, in this process, against the
// loopback world: the order arrives and is alerted, staff accept it with a time, it is printed,
// a rider is called at the store's relay agency, the order is completed and the finished order
// is reported to the maker's platform server.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agencies/saenggakdaero_hand_off.h"
#include "core/alert_sound.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/order_dao.h"
#include "dispatch/delivery_dispatch.h"
#include "loopback_world.h"
#include "os/cp949.h"
#include "os/presence.h"
#include "platform/platform_server.h"
#include "platform/shared_state.h"
#include "secrets_scan.h"
#include "settings/manage_delivery_dlg.h"
#include "settings/manage_dlg.h"
#include "support/test_prompter.h"
#include "support/yeoksam_delivery.h"
#include "ui/delivery_popup_dlg.h"
#include "ui/modal_script.h"
#include "ui/order_change_ask.h"
#include "ui/order_proc_dlvy_agc_list_dlg.h"
#include "ui/order_proc_dlvy_call_dlg.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/order_proc_dlvy_dlg.h"
#include "ui/order_submit_dlg.h"
#include "ui/tessaro_dlg.h"
#include "window_world.h"

namespace fs = std::filesystem;

namespace {

class OrderRoadTest : public WindowWorldTest {
  protected:
    // For a peer that holds a request: runs `during` on the window's thread and waits until it
    // ran, which it does only while that thread is not waiting for the peer itself. Bounded, so
    // that a window that waits fails the test instead of hanging it.
    static bool WindowRunsWhileHeld(QObject& window, std::function<void()> during) {
        auto ran = std::make_shared<std::atomic<bool>>(false);
        QMetaObject::invokeMethod(
            &window,
            [ran, during] {
                during();
                *ran = true;
            },
            Qt::QueuedConnection);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!*ran && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return *ran;
    }

    // Starts the window as its modal run does and dismisses the first alert; returns once the
    // order accepted elsewhere (`odIdx`, the newest, on top of the in-progress list) is listed
    // and stored with its delivery row, so that its detail copies the stored ids.
    void StartWithAcceptedOrder(CTessaroDlg& dlg, const std::string& odIdx) {
        COrderProcDlvyDlg& list = dlg.OrderViews().ProcDlvyList();
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        ModalScript alert;
        alert.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnClose"); });
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] {
            return alert.Finished() && list.List().GetItemCount() == 2 && list.IsTimerBusy() == 0;
        })) << folder.ReadLog();
        ASSERT_TRUE(PumpUntil([&] {
            OrderRecord open;
            return CopyOpenOrder(dlg, odIdx, open) && open.delivery.dlvy_id != -1;
        }));
    }
    // A double click on the top row of the in-progress list: its detail opens.
    static void OpenTopOrder(CTessaroDlg& dlg) {
        COrderProcDlvyDlg& list = dlg.OrderViews().ProcDlvyList();
        const QPoint row = list.List().visualRect(list.List().model()->index(0, 3)).center();
        QTest::mouseDClick(list.List().viewport(), Qt::LeftButton, {}, row);
        QTest::mouseRelease(list.List().viewport(), Qt::LeftButton, {}, row);
    }

    // The delivery row of an order, as the next start reads it.
    std::string StoredDelivery(const std::string& appOrderId, const std::string& column) const {
        Database db;
        if (db.Open(world.UserFile("QV.mdb")) != 0) return "<no database>";
        std::string value = "<no row>";
        db.Query(
            "SELECT d.* FROM s_delivery AS d JOIN s_order AS o ON o.order_id = d.order_id "
            "WHERE o.app_order_id = ?",
            {appOrderId}, [&](const Row& row) { value = row[column]; });
        return value;
    }

    // The open order of the platform index, as the screens copy it (under g_csOrderMap).
    bool CopyOpenOrder(CTessaroDlg& dlg, const std::string& odIdx, OrderRecord& copy) {
        std::lock_guard lock(g_csOrderMap);
        for (const auto& [key, order] : dlg.OpenOrders())
            if (order && order->app_order_id == odIdx) {
                copy = *order;
                return true;
            }
        return false;
    }
    // Whether the order store has written the open order's latest state: no write of it waits.
    // A row is read once so, not at the first look: a pass that copied the record before a
    // change may write the older state after the change's own write, and the next pass writes
    // the latest (platform/order_store.h).
    bool StoreHasWritten(CTessaroDlg& dlg, const std::string& odIdx) {
        OrderRecord open;
        return CopyOpenOrder(dlg, odIdx, open) && open.db_insert_pending == 0 &&
               open.db_update_pending == 0 && open.address_pending == 0 &&
               open.delivery_pending == 0;
    }
    // A screen's working copy back over the open-order map's record, as the detail does.
    void CopyIntoOpenOrders(CTessaroDlg& dlg, const OrderRecord& copy) {
        std::lock_guard lock(g_csOrderMap);
        for (auto& [key, order] : dlg.OpenOrders())
            if (order && order->app_order_id == copy.app_order_id) {
                *order = copy;
                return;
            }
    }
};

TEST_F(OrderRoadTest, NewOrderIsAlertedAcceptedPrintedDeliveredCompletedAndReported) {
    CTessaroDlg dlg;
    COrderProcDlvyDlg& list = dlg.OrderViews().ProcDlvyList();

    // ---- Start-up, as the window's modal run does it; this test plays the window's loop ----
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    // The popup comes at the list's first tick after the order thread's first fetch.
    ModalScript alert;
    alert.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnClose"); });
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    // ---- The order arrives, is stored and alerted; staff close the popup ----
    ASSERT_TRUE(PumpUntil([&] { return alert.Finished() && list.IsTimerBusy() == 0; }))
        << folder.ReadLog();
    ASSERT_EQ(sound.Plays().size(), 1u);
    EXPECT_EQ(sound.Plays()[0], folder.Path() + "/res/sound/order_push_sound1.wav");
    // The popup rings from the open orders, whatever the database took meanwhile: the order
    // thread's insert may still be under way.
    EXPECT_TRUE(PumpUntil([&] { return StoredOrder("order_status") == "O"; }))
        << StoredOrder("order_status");
    EXPECT_EQ(StoredOrder("app_order_code"), "B7001");
    // Drawn at the redraw the order thread posts once it stored the order.
    ASSERT_TRUE(PumpUntil([&] { return list.List().GetItemCount() == 1; }));

    // ---- Double click: the detail; 주문접수, 40분, confirmed ----
    ModalScript accept;
    accept.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
        .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    const QPoint row = list.List().visualRect(list.List().model()->index(0, 3)).center();
    QTest::mouseDClick(list.List().viewport(), Qt::LeftButton, {}, row);
    QTest::mouseRelease(list.List().viewport(), Qt::LeftButton, {}, row);
    ASSERT_TRUE(PumpUntil([&] { return accept.Finished(); }));

    const auto accepted = world.platform.Requests(FakePlatform::kOrderOkPath);
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].Query("od_idx"), "7001");
    EXPECT_EQ(accepted[0].Query("sp_idx"), LoopbackWorld::kStoreIndex);
    EXPECT_EQ(accepted[0].Query("od_delivery_time"), "40");
    EXPECT_EQ(world.platform.Status("7001"), "3");
    // The order writer beside the window stores the accept; the window does not wait for it.
    EXPECT_TRUE(PumpUntil([&] { return StoredOrder("order_status") == "M"; }))
        << StoredOrder("order_status");
    const std::vector<std::string> boxes = prompter.Texts();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "40분으로 배달 주문 접수 하시겠습니까?"),
              boxes.end());
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "주문 접수되었습니다."), boxes.end());
    // The kitchen ticket and the receipt went to the store's printer on COM9.
    ASSERT_TRUE(world.printer.WaitFor(Utf8ToCp949("배달계산서"), std::chrono::seconds(20)));
    const std::string printed = world.printer.Received();
    EXPECT_EQ(printed.rfind("\x1b@", 0), 0u);
    EXPECT_NE(printed.find(Utf8ToCp949("배달전표")), std::string::npos);
    EXPECT_NE(printed.find("B7001"), std::string::npos);
    EXPECT_NE(printed.find(Utf8ToCp949("떡볶이")), std::string::npos);

    // ---- Double click again: 주문배달, the store's relay agency, its fee, 배달요청 ----
    std::string shownFee, shownSurcharge, shownTotal, shownDistance, firstPickup, title;
    ModalScript calling;
    calling.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
        .Then<COrderProcDlvyAgcListDlg>([](COrderProcDlvyAgcListDlg& d) {
            auto* agency = d.findChild<QAbstractButton*>("agency0");
            ASSERT_NE(agency, nullptr);
            EXPECT_EQ(agency->text().toStdString(), "배달요\n(강남)");
            EXPECT_EQ(d.findChild<QAbstractButton*>("agency1"), nullptr);
            agency->click();
        })
        .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
            // Up once the address was looked up and the relay named its fee.
            auto text = [&](const char* name) {
                auto* label = d.findChild<QLabel*>(name);
                return label ? label->text().toStdString() : std::string("<none>");
            };
            title = text("title");
            shownFee = text("baseFee");
            shownSurcharge = text("surcharge");
            shownTotal = text("totalFee");
            shownDistance = text("distance");
            firstPickup = d.findChild<QRadioButton*>("pickup0")->text().toStdString();
            // For a person to look at: the call as the relay answered it.
            d.grab().save("/tmp/zentoba-e2e-delivery-call.png");
            Click(d, "submit");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    ASSERT_TRUE(PumpUntil([&] { return list.IsTimerBusy() == 0; }));
    const std::size_t searches = world.kakao.Requests().size();
    QTest::mouseDClick(list.List().viewport(), Qt::LeftButton, {}, row);
    QTest::mouseRelease(list.List().viewport(), Qt::LeftButton, {}, row);
    ASSERT_TRUE(PumpUntil([&] { return calling.Finished(); })) << folder.ReadLog();
    ASSERT_TRUE(PumpUntil([&] { return list.IsTimerBusy() == 0; }));

    EXPECT_EQ(title, std::string(LoopbackWorld::kAgencyName) + "(" + LoopbackWorld::kAgencyNick +
                         ")배달요청");
    EXPECT_EQ(shownFee, " 3,000원");
    EXPECT_EQ(shownSurcharge, " 500원");
    EXPECT_EQ(shownTotal, " 3,500원");
    EXPECT_EQ(shownDistance, " 1,500m");
    EXPECT_EQ(firstPickup, "10분");
    const std::vector<std::string> after = prompter.Texts();
    EXPECT_EQ(after.back(), "정상처리 되었습니다.");
    // The address the platform sent was looked up once, at the opening of the call.
    EXPECT_EQ(world.kakao.Requests().size(), searches + 1);

    // The relay took both at the store's server with the store's code there.
    const std::string agencyCode =
        std::string(LoopbackWorld::kAgencyName) + LoopbackWorld::kAgencyNick;
    const auto charges = world.relay.Envelopes("ORDER_CHARGE_INFO");
    ASSERT_EQ(charges.size(), 1u);
    EXPECT_EQ(charges[0].hostRole, "relay_1");
    EXPECT_EQ(charges[0].agencyKey, GetSetting("relay_keys", "main_key"));
    EXPECT_EQ(charges[0].Member("pos_store_code"), LoopbackWorld::kAgencyLinkCode);
    const auto submits = world.relay.Envelopes("ORDER_SUBMIT");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0].hostRole, "relay_1");
    EXPECT_EQ(submits[0].Member("pos_store_code"), LoopbackWorld::kAgencyLinkCode);
    const std::string relayCode = "RLY" + submits[0].traceNo;

    // The open order shows the called delivery, ...
    OrderRecord called;
    ASSERT_TRUE(CopyOpenOrder(dlg, "7001", called));
    const OrderDeliveryPart& d = called.delivery;
    EXPECT_EQ(d.agc_code, agencyCode);
    EXPECT_EQ(d.agc_nm, LoopbackWorld::kAgencyName);
    EXPECT_EQ(d.dlvy_code, relayCode);
    EXPECT_EQ(d.dlvy_status, "1");
    EXPECT_EQ(d.prepare_time, "10");
    EXPECT_EQ(d.jibun_addr3, "역삼동");
    // ... and so does its delivery row.
    auto delivery = [&](const std::string& column) {
        return Stored("s_delivery", "order_id = ?", {called.order_id}, column);
    };
    ASSERT_TRUE(PumpUntil([&] {
        return StoreHasWritten(dlg, "7001") && delivery("dlvy_status") == "1";
    })) << delivery("dlvy_status");
    EXPECT_EQ(delivery("agc_code"), agencyCode);
    EXPECT_EQ(delivery("agc_link_code"), LoopbackWorld::kAgencyLinkCode);
    EXPECT_EQ(delivery("dlvy_code"), relayCode);
    EXPECT_EQ(delivery("dlvy_status"), "1");
    EXPECT_EQ(delivery("jibun_addr3"), "역삼동");

    // ---- The sandbox's rider picks it up and delivers it; the platform then completes it ----
    std::vector<std::string> said;
    RiderSchedule riders(world, world.UserFile("QV.mdb"),
                         [&](const std::string& line) { said.push_back(line); });
    const auto callTime = std::chrono::steady_clock::now();
    riders.Step(callTime);
    riders.Step(callTime + std::chrono::seconds(RiderSchedule::kPickupAfter));
    OrderRecord polled = called;
    std::string statusReply;
    ASSERT_EQ(DeliveryStatusSearch(polled, statusReply, ""), 0) << statusReply;
    EXPECT_EQ(polled.delivery.dlvy_status, "3");
    EXPECT_EQ(polled.delivery.rider_nm, RiderSchedule::kRiderName);
    EXPECT_EQ(world.platform.Status("7001"), "3");
    riders.Step(callTime + std::chrono::seconds(RiderSchedule::kDoneAfter));
    ASSERT_EQ(DeliveryStatusSearch(polled, statusReply, ""), 0) << statusReply;
    EXPECT_EQ(polled.delivery.dlvy_status, "4");
    EXPECT_EQ(world.platform.Status("7001"), "4");
    EXPECT_EQ(said.back(), "  platform         order 7001 completed");

    // ---- The order is completed ----
    // The periodic check asks for a report run on its first pass, once the start's run and the
    // first status pass have ended: a moment after the start, wherever the road is by then. Its
    // run, started after the completion, reports the order before the report pass below, which
    // then finds nothing to send; still going with its orders read before the completion, it
    // takes that pass's ask into itself and leaves the order to a later run. The start's run and
    // the check's are the window's only ones for twelve hours: the order is completed after both.
    ASSERT_TRUE(PumpUntil([&] { return dlg.Reporter().Runs() >= 2 && !dlg.Reporter().Running(); }))
        << dlg.Reporter().Runs();
    OrderRecord call = called;
    // Asked as a detail asks, answered as the window answers: posted, once the platform took it.
    auto ask = std::make_shared<OrderChangeAsk>();
    ask->order = call;
    std::optional<OrderChangeOutcome> outcome;
    ask->answer = [&outcome](const OrderChangeOutcome& o) { outcome = o; };
    ASSERT_EQ(dlg.Send(WM_ORDER_COMPLETE, 0, 0, ask), 0);
    ASSERT_TRUE(PumpUntil([&] { return outcome.has_value(); }));
    ASSERT_EQ(outcome->verdict, OrderChangeVerdict::Applied) << outcome->reply;
    call = outcome->order;
    ASSERT_TRUE(PumpUntil([&] { return StoredOrder("order_status") == "E"; }));
    const auto completed = world.platform.Requests(FakePlatform::kOrderCompletePath);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].Query("od_idx"), "7001");
    EXPECT_EQ(world.platform.Status("7001"), "4");
    EXPECT_EQ(StoredOrder("order_status"), "E");

    // ---- The report pass: the finished order reaches the maker's platform server ----
    world.server.Peer().ClearRequests();
    dlg.Send(WM_SETTLED_ORDER_SYNC);
    // The run goes on its worker; the window is free at once.
    ASSERT_TRUE(PumpUntil([&] { return StoredOrder("set_data") == "1"; }));
    const auto reports = world.server.Envelopes("ZENTOBA_ORDER_MOD");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Member("ORDER_NO"), "7001");
    EXPECT_EQ(reports[0].Member("ORDER_STATE"), "E");
    EXPECT_EQ(reports[0].Member("ORDER_PRICE"), "21000");
    EXPECT_EQ(reports[0].Member("CPLT_DATETIME"), call.order_cplt_datetime);
    EXPECT_EQ(StoredOrder("set_data"), "1");

    // ---- The close request ends the window ----
    ASSERT_TRUE(PumpUntil([&] { return PendingExchangeCount() == 0; }));
    dlg.OnClose();
    dlg.OnDestroy();
    EXPECT_FALSE(dlg.OrderDb().IsOpen());
    EXPECT_NE(folder.ReadLog().find("Stop all process."), std::string::npos);
    // The order lines and the relay's request line among them, decrypted, are scanned too.
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 1u);
}

// The main window installs the hand-off to the 생각대로 agency's own program: an order the
// delivery detail hands over goes to the store printer's port as the agency's ticket.
TEST_F(OrderRoadTest, TheDetailHandsAnOrderToTheSaenggakdaeroProgramOnThePrinterPort) {
    CTessaroDlg dlg;
    COrderProcDlvyDlg& list = dlg.OrderViews().ProcDlvyList();
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    ModalScript alert;
    alert.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnClose"); });
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] { return alert.Finished() && list.IsTimerBusy() == 0; }));

    OrderRecord order;
    order.app_link_code = LoopbackWorld::kStoreIndex;
    order.dlvy_memo = "문 앞에 두고 벨 눌러주세요";
    OrderDeliveryPart& d = order.delivery;
    SetYeoksamDelivery(d);
    d.order_total_price = "21000";
    d.pay_class = "1";
    COrderProcDlvyDetailDlg detail(&order, &dlg);
    detail.HandOverP2P("생각대로", order);
    EXPECT_EQ(order.delivery.dlvy_status, "9");
    const std::string frame = SaenggakdaeroHandOffFrame(SaenggakdaeroTicket(order)).value();
    // The ticket goes out once the order journal has answered, which the window hears.
    ASSERT_TRUE(PumpUntil([&] {
        return world.printer.Received().find(frame) != std::string::npos;
    })) << world.printer.Received().size();
    EXPECT_NE(frame.find(Utf8ToCp949("주문 금액 : 21,000\r\n")), std::string::npos);
    EXPECT_NE(frame.find(Utf8ToCp949("결제 방법 : 현금\r\n")), std::string::npos);

    ASSERT_TRUE(PumpUntil([&] { return PendingExchangeCount() == 0; }));
    dlg.OnClose();
    dlg.OnDestroy();
    EXPECT_FALSE(dlg.OrderDb().IsOpen());
}

// The relay holds a submit past the time-out: the request may have reached it, so the delivery
// is pending, not failed. The call says to look at the agency and offers no second request, but
// keep and clear; cleared, the row is as it was and a rider can be called again. The short
// time-out is set only once the call has its address and fee, for the submit alone: the address
// search and the fee check before it end as their peers answer, however slow the machine.
TEST_F(OrderRoadTest, AHungRelayLeavesTheDeliveryPendingAndTheCallOffersKeepAndClear) {
    folder.SetSetting("network", "timeout_ms", "86400000");
    folder.SetSetting("network", "max_exchange_ms", "86400000");
    world.AddOrder("7101", "B7101", "3");  // accepted elsewhere, the newest on the list
    world.relay.OnService("ORDER_SUBMIT",
                          [](const FakeRelay::Envelope&) { return FakeReply::Hang(); });
    CTessaroDlg dlg;
    StartWithAcceptedOrder(dlg, "7101");
    if (HasFatalFailure()) return;

    auto offered = [](QWidget& d) {
        std::string names;
        for (const char* name : {"submit", "modify", "cancel", "keepPending", "clearPending"})
            if (d.findChild<QWidget*>(name)->isVisibleTo(&d)) names += std::string(name) + " ";
        return names;
    };
    auto stored = [&](const std::string& column) {
        Database db;
        if (db.Open(world.UserFile("QV.mdb")) != 0) return std::string("<no database>");
        std::string value = "<no row>";
        db.Query(
            "SELECT d.* FROM s_delivery AS d JOIN s_order AS o ON o.order_id = d.order_id "
            "WHERE o.app_order_id = '7101'",
            {}, [&](const Row& row) { value = row[column]; });
        return value;
    };
    std::string afterSubmit, whilePending, pendingCode, afterClear;
    ModalScript calling;
    calling.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
        .Then<COrderProcDlvyAgcListDlg>(
            [](COrderProcDlvyAgcListDlg& d) { d.findChild<QAbstractButton*>("agency0")->click(); })
        .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
            // Each answer comes posted; staff wait for it.
            const auto answered = [&] { return d.isEnabled() && PendingExchangeCount() == 0; };
            // The address looked up and the fee named first; then the relay hangs the submit.
            ASSERT_TRUE(PumpUntil(answered));
            OrderRecord looked;
            ASSERT_TRUE(CopyOpenOrder(dlg, "7101", looked));
            ASSERT_EQ(looked.delivery.jibun_addr3, "역삼동") << folder.ReadLog();
            folder.SetSetting("network", "timeout_ms", "300");
            Click(d, "submit");
            ASSERT_TRUE(PumpUntil(answered));
            afterSubmit = offered(d);
            ASSERT_TRUE(PumpUntil([&] {
                return StoreHasWritten(dlg, "7101") && stored("dlvy_status") == "P";
            })) << stored("dlvy_status");
            whilePending = stored("dlvy_status");
            pendingCode = stored("dlvy_code");
            Click(d, "clearPending");
            ASSERT_TRUE(PumpUntil(answered));
            afterClear = offered(d);
            Click(d, "close");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    OpenTopOrder(dlg);
    ASSERT_TRUE(PumpUntil([&] { return calling.Finished(); })) << folder.ReadLog();

    const auto submits = world.relay.Envelopes("ORDER_SUBMIT");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(afterSubmit, "keepPending clearPending ");
    EXPECT_EQ(whilePending, "P");
    EXPECT_FALSE(pendingCode.empty());
    EXPECT_TRUE(folder.ReadLog().find("DeliverySubmit pending.[12002]") != std::string::npos)
        << folder.ReadLog();
    const std::vector<std::string> boxes = prompter.Texts();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(),
                        "배달 요청 결과를 확인하지 못했습니다. 배달대행사 프로그램에서 접수 여부를 "
                        "확인해 주세요.\n[12002] 응답 없음. 네트워크 연결을 확인해 주세요."),
              boxes.end());
    EXPECT_EQ(std::find_if(boxes.begin(), boxes.end(),
                           [](const std::string& b) {
                               return b.rfind("배달 접수에 실패하였습니다.", 0) == 0;
                           }),
              boxes.end())
        << "a request that may have arrived is not reported as failed";
    // Cleared by staff: the row as the order's insert left it, a new request offered.
    EXPECT_EQ(afterClear, "submit ");
    ASSERT_TRUE(PumpUntil([&] {
        return StoreHasWritten(dlg, "7101") && stored("dlvy_status") == "0";
    })) << stored("dlvy_status");
    EXPECT_EQ(stored("agc_code"), "");
    EXPECT_EQ(stored("jibun_addr3"), "역삼동");

    ASSERT_TRUE(PumpUntil([&] { return PendingExchangeCount() == 0; }));
    dlg.OnClose();
    dlg.OnDestroy();
    EXPECT_FALSE(dlg.OrderDb().IsOpen());
}

// The relay holds the submit until the test has seen the window go on meanwhile and the call
// wait for it, taking no input and refusing to be closed; its answer then ends the call.
TEST_F(OrderRoadTest, TheWindowGoesOnWhileTheRelayHoldsASubmit) {
    folder.SetSetting("network", "timeout_ms", "600000");
    folder.SetSetting("network", "max_exchange_ms", "600000");
    world.AddOrder("7201", "B7201", "3");  // accepted elsewhere, the newest on the list
    CTessaroDlg dlg;
    StartWithAcceptedOrder(dlg, "7201");
    if (HasFatalFailure()) return;

    QPointer<COrderProcDlvyCallDlg> call;
    std::atomic<bool> windowRan{false}, callWaited{false};
    world.relay.OnService("ORDER_SUBMIT", [&](const FakeRelay::Envelope& e) {
        windowRan = WindowRunsWhileHeld(dlg, [&] {
            // Staff try to leave the call, and the window manager closes it: refused.
            static_cast<QDialog*>(call.data())->reject();
            Click(*call, "close");
            callWaited = call->isVisible() && !call->isEnabled();
        });
        Json::Value body;
        body["pos_store_code"] = e.Member("pos_store_code");
        body["dlvy_code"] = "RLY" + e.traceNo;
        body["distance"] = "1500";
        body["base_charge"] = "3000";
        body["surcharge"] = "500";
        return FakeRelay::Reply(e, "0000", "SUCCESS", body);
    });
    int ended = -1;
    ModalScript calling;
    calling.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
        .Then<COrderProcDlvyAgcListDlg>(
            [](COrderProcDlvyAgcListDlg& d) { d.findChild<QAbstractButton*>("agency0")->click(); })
        .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
            call = &d;
            Click(d, "submit");
            ASSERT_TRUE(PumpUntil([&] { return !call->isVisible(); }));
            ended = call->result();
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    OpenTopOrder(dlg);
    ASSERT_TRUE(PumpUntil([&] { return calling.Finished(); })) << folder.ReadLog();

    EXPECT_TRUE(windowRan.load()) << "the window waited for the relay";
    EXPECT_TRUE(callWaited.load()) << "the call took input or was closed while it waited";
    EXPECT_EQ(ended, IDOK);
    EXPECT_TRUE(PumpUntil([&] {
        return StoreHasWritten(dlg, "7201") && StoredDelivery("7201", "dlvy_status") == "1";
    })) << StoredDelivery("7201", "dlvy_status");
    const std::vector<std::string> boxes = prompter.Texts();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "정상처리 되었습니다."), boxes.end());

    ASSERT_TRUE(PumpUntil([&] { return PendingExchangeCount() == 0; }));
    dlg.OnClose();
    dlg.OnDestroy();
    EXPECT_FALSE(dlg.OrderDb().IsOpen());
}

// The store's own riders, linked on the delivery-agency page of a new program folder, are
// offered in the detail's 주문배달 beside the relay agency; chosen, the order goes back into the
// open orders as it was: no call dialog, no box, no request at any agency, and neither the open
// order's delivery nor its row names an agency or a delivery.
TEST_F(OrderRoadTest, TheStoresOwnRidersLinkedOnTheSettingsPageTakeAnOrderWithNothingSent) {
    world.AddOrder("7401", "B7401", "3");  // accepted elsewhere, the newest on the list
    CTessaroDlg dlg;
    StartWithAcceptedOrder(dlg, "7401");
    if (HasFatalFailure()) return;

    // 설정 → 배달대행: the own riders, 코드발행.
    dlg.TabDlg().Navigate(33);
    ASSERT_TRUE(PumpUntil([&] { return dlg.Settings().Container() != nullptr; }));
    auto* manage = dynamic_cast<CManageDlg*>(dlg.Settings().Container());
    ASSERT_NE(manage, nullptr);
    CManageDeliveryDlg& page = manage->DeliveryPage();
    ASSERT_TRUE(PumpUntil([&] { return page.isVisible(); }));
    QComboBox& agencies = *page.findChild<QComboBox*>("agency");
    ASSERT_EQ(agencies.itemText(0).toStdString(), "== 직접배달 ==");
    const std::size_t boxesBefore = prompter.Texts().size();
    const auto askedBefore = world.AgencyRequests();
    agencies.setCurrentIndex(0);
    page.OnCbnSelchangeAgency();
    page.OnBnClickedIssueCode();
    const auto linked = [&] {
        std::lock_guard lock(g_csAgencyMap);
        for (const auto& [code, agency] : dlg.Agencies())
            if (agency && agency->agency_name == "== 직접배달 ==") return true;
        return false;
    };
    ASSERT_TRUE(PumpUntil(linked)) << folder.ReadLog();
    EXPECT_EQ(prompter.Texts().size(), boxesBefore) << prompter.Texts().back();
    EXPECT_TRUE(world.server.Envelopes(kServiceStoreMappingReq).empty());
    EXPECT_TRUE(world.server.Envelopes(kServiceStoreMappingAdd).empty());

    // 주문진행 again: the order's detail, 주문배달, the own riders.
    dlg.TabDlg().Navigate(11);
    COrderProcDlvyDlg& list = dlg.OrderViews().ProcDlvyList();
    ASSERT_TRUE(PumpUntil([&] { return list.isVisible() && list.IsTimerBusy() == 0; }));
    OrderRecord before;
    ASSERT_TRUE(CopyOpenOrder(dlg, "7401", before));
    std::vector<std::string> offered;
    std::size_t boxesInTheDetail = 0;
    ModalScript delivering;
    delivering
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
        .Then<COrderProcDlvyAgcListDlg>([&](COrderProcDlvyAgcListDlg& d) {
            QAbstractButton* own = nullptr;
            for (auto* button : d.findChildren<QAbstractButton*>())
                if (button->objectName().startsWith("agency")) {
                    offered.push_back(button->text().toStdString());
                    if (button->text().startsWith("== 직접배달 ==")) own = button;
                }
            ASSERT_NE(own, nullptr);
            own->click();
        })
        .Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
            boxesInTheDetail = prompter.Texts().size() - boxesBefore;
            Click(d, "close");
        });
    OpenTopOrder(dlg);
    ASSERT_TRUE(PumpUntil([&] { return delivering.Finished(); })) << folder.ReadLog();

    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string>{"== 직접배달 ==\n(직접배달)", "배달요\n(강남)"}));
    EXPECT_EQ(boxesInTheDetail, 0u);
    EXPECT_EQ(prompter.Texts().size(), boxesBefore) << prompter.Texts().back();
    EXPECT_EQ(world.AgencyRequests(), askedBefore);
    OrderRecord after;
    ASSERT_TRUE(CopyOpenOrder(dlg, "7401", after));
    EXPECT_EQ(after.order_status, "M");
    EXPECT_EQ(after.delivery.dlvy_status, before.delivery.dlvy_status);
    EXPECT_EQ(after.delivery.agc_code, "");
    EXPECT_EQ(after.delivery.dlvy_code, "");
    ASSERT_TRUE(PumpUntil([&] { return StoreHasWritten(dlg, "7401"); }));
    EXPECT_EQ(StoredDelivery("7401", "agc_code"), "");
    EXPECT_EQ(StoredDelivery("7401", "dlvy_code"), "");
    EXPECT_EQ(StoredDelivery("7401", "dlvy_status"), before.delivery.dlvy_status.str());

    ASSERT_TRUE(PumpUntil([&] { return PendingExchangeCount() == 0; }));
    dlg.OnClose();
    dlg.OnDestroy();
    EXPECT_FALSE(dlg.OrderDb().IsOpen());
}

// The program is closed (the desktop's log-out) while the relay holds a submit: the exchange is
// cut short, the request that may have reached the relay stays pending ("P", with the code it
// was sent) in the order database before it closes, and no box comes after the close.
TEST_F(OrderRoadTest, TheCloseDuringAHeldSubmitLeavesItPending) {
    folder.SetSetting("network", "timeout_ms", "600000");
    folder.SetSetting("network", "max_exchange_ms", "600000");
    world.AddOrder("7301", "B7301", "3");
    world.relay.OnService("ORDER_SUBMIT",
                          [](const FakeRelay::Envelope&) { return FakeReply::Hang(); });
    CTessaroDlg dlg;
    StartWithAcceptedOrder(dlg, "7301");
    if (HasFatalFailure()) return;

    std::size_t boxesAtClose = 0;
    ModalScript calling;
    calling.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
        .Then<COrderProcDlvyAgcListDlg>(
            [](COrderProcDlvyAgcListDlg& d) { d.findChild<QAbstractButton*>("agency0")->click(); })
        .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
            Click(d, "submit");
            // The relay has the request and holds it.
            ASSERT_TRUE(
                PumpUntil([&] { return world.relay.Envelopes("ORDER_SUBMIT").size() == 1; }));
            EXPECT_FALSE(d.isEnabled());
            boxesAtClose = prompter.Texts().size();
            dlg.OnClose();
        });
    OpenTopOrder(dlg);
    ASSERT_TRUE(PumpUntil([&] { return calling.Finished(); })) << folder.ReadLog();
    dlg.OnDestroy();
    EXPECT_FALSE(dlg.OrderDb().IsOpen());

    EXPECT_EQ(StoredDelivery("7301", "dlvy_status"), "P");
    EXPECT_EQ(StoredDelivery("7301", "agc_link_code"), LoopbackWorld::kAgencyLinkCode);
    const std::string written = StoredDelivery("7301", "dlvy_code");
    EXPECT_EQ(written.size(), 15u) << written;  // the code the call made for the request
    EXPECT_NE(folder.ReadLog().find("DeliverySubmit pending.[12017]"), std::string::npos)
        << folder.ReadLog();
    EXPECT_EQ(prompter.Texts().size(), boxesAtClose) << "a box came after the close";
}

}  // namespace
