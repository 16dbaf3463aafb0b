// The address of a delivery, in this process against the loopback world: an address staff save
// or check in the call dialog is the order's from then on (in the open order, in QV.mdb and
// after a restart), whatever the order store's and the status thread's writes or the agency's
// answer to a request or a change that carries it; a check asks the checked place's fee.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/cipher.h"
#include "core/order_record.h"
#include "platform/delivery_row.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "printing/print_thread.h"
#include "road_fixtures.h"
#include "ui/delivery_call_answer.h"
#include "ui/delivery_popup_dlg.h"
#include "ui/modal_script.h"
#include "ui/order_proc_dlvy_agc_list_dlg.h"
#include "ui/order_proc_dlvy_call_dlg.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/order_proc_dlvy_dlg.h"
#include "ui/tessaro_dlg.h"
#include "window_world.h"

namespace {

// The address staff saved in the call dialog goes into the open order first and is stored by the
// order store in the order of its passes: a pass of the same order that comes after the save (the
// accept's print mark would do) writes the saved address, never the one the order had. After a
// restart QV.mdb and the order hold the saved address. (Earlier versions wrote the delivery row
// from the dialog: the next pass of the order wrote the old address back.)
TEST_F(OrderJournalRoadTest, AnAddressSavedInTheCallDialogIsTheOrdersAfterARestart) {
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        ModalScript staff;
        AcceptAndCallTheAgency(staff)
            .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
                SaveAnotherAddress(d);
                if (HasFatalFailure()) return;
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

// The relay answers the status thread's question about a called delivery with a new state, and
// the thread has taken its copy of the order for the row's write (held there, at the row's
// probe). Staff save another address in the call dialog meanwhile, and QV.mdb shows it. Then the
// row is written with the relay's state: QV.mdb still holds the saved address and coordinates.
// (Earlier versions wrote the address parts of the copy, taken before the save: the old address
// came back.)
TEST_F(OrderJournalRoadTest, ADeliveryAnswerWrittenAfterAnAddressSaveKeepsTheSavedAddress) {
    const auto delivery = [this](const char* column) { return StoredDelivery(column); };
    const auto clear = [this](const char* column) { return ClearDelivery(column); };
    // The status thread's writes of the row with the relay's new state wait here, the first
    // until staff saved the address, every later one until the test has looked at the row.
    std::mutex gate;
    std::condition_variable changed;
    bool copied = false, saved = false, looked = false;
    SetDeliveryRowProbe([&](const OrderRecord& written) {
        if (written.app_order_id != "7001" || written.delivery.dlvy_status != "2") return;
        std::unique_lock lock(gate);
        const bool first = !copied;
        copied = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return first ? saved : looked; });
    });
    const auto letGo = [&](bool& flag) {
        std::lock_guard lock(gate);
        flag = true;
        changed.notify_all();
    };
    // Whatever becomes of the test, no later one finds the probe.
    const std::unique_ptr<void, void (*)(void*)> unprobe(&gate,
                                                         [](void*) { SetDeliveryRowProbe({}); });

    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    ModalScript call;
    AcceptAndCallTheAgency(call)
        .Then<COrderProcDlvyCallDlg>([](COrderProcDlvyCallDlg& d) {
            ASSERT_TRUE(SettleScreen(d));
            Click(d, "submit");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] { return call.Finished() && delivery("dlvy_status") == "1"; }))
        << folder.ReadLog();
    const auto submits = world.relay.Envelopes("ORDER_SUBMIT");
    ASSERT_EQ(submits.size(), 1u);
    // A rider is assigned.
    Json::Value moved(Json::objectValue);
    moved["dlvy_state"] = "2";
    moved["rider_name"] = "김배달";
    moved["rider_phone"] = "010-5555-0101";
    moved["base_charge"] = "3000";
    moved["surcharge"] = "500";
    moved["paytype"] = "1";
    moved["order_price"] = "18000";
    world.relay.SetDeliveryState("RLY" + submits[0].traceNo, moved);
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard lock(gate);
        return copied;
    })) << folder.ReadLog();

    // Staff save another address in the call dialog.
    ModalScript save;
    save.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
        .Then<COrderProcDlvyAgcListDlg>(
            [](COrderProcDlvyAgcListDlg& d) { d.findChild<QAbstractButton*>("agency0")->click(); })
        .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
            SaveAnotherAddress(d);
            Click(d, "close");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    CMyListCtrl& rows = dlg.OrderViews().ProcDlvyList().List();
    ASSERT_TRUE(PumpUntil([&] { return rows.GetItemCount() == 1; }));
    const QPoint row = rows.visualRect(rows.model()->index(0, 3)).center();
    QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {}, row);
    ASSERT_TRUE(PumpUntil([&] { return save.Finished(); })) << folder.ReadLog();
    ASSERT_TRUE(PumpUntil([&] { return clear("road_addr") == "봉은사로" && OrderWriterIdle(); }))
        << clear("road_addr");
    ASSERT_EQ(delivery("dlvy_status"), "1");

    // The copy taken before the save is written now.
    letGo(saved);
    ASSERT_TRUE(PumpUntil([&] { return delivery("dlvy_status") == "2"; })) << folder.ReadLog();
    ExpectTheOtherAddressStored();
    letGo(looked);
    End(dlg);
}

// A 배달수정 that carries a checked address (주소확인 to another place, another detail, no 저장)
// answered by the relay with HTTP 500: the agency may hold the address sent, so it becomes the
// order's, as after an unknown submit; 닫기 keeps it, and QV.mdb holds it. (Earlier versions
// left the edit there, and 닫기 put the old address back while the agency may hold the new.)
TEST_F(OrderJournalRoadTest, AnUnknownModifyCarryingACheckedAddressKeepsItAfterClose) {
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    CallARider(dlg, [](COrderProcDlvyAgcListDlg& d) { Pick(d, LoopbackWorld::kAgencyName); });
    if (HasFatalFailure()) return;

    world.relay.OnService("ORDER_CHANGE", [](const FakeRelay::Envelope&) {
        return FakeReply::Json(R"({"message":"internal error"})", 500);
    });
    ModalScript change;
    change.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
        .Then<COrderProcDlvyAgcListDlg>(
            [](COrderProcDlvyAgcListDlg& d) { d.findChild<QAbstractButton*>("agency0")->click(); })
        .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
            CheckAnotherAddress(d);
            if (HasFatalFailure()) return;
            Click(d, "modify");
            ASSERT_TRUE(SettleScreen(d));
            Click(d, "close");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    CMyListCtrl& rows = dlg.OrderViews().ProcDlvyList().List();
    ASSERT_TRUE(PumpUntil([&] { return rows.GetItemCount() == 1; }));
    QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {},
                       rows.visualRect(rows.model()->index(0, 3)).center());
    ASSERT_TRUE(PumpUntil([&] {
        return change.Finished() && OrderWriterIdle() && !std::filesystem::exists(JournalFile());
    })) << folder.ReadLog();
    ASSERT_EQ(world.relay.Envelopes("ORDER_CHANGE").size(), 1u);
    EXPECT_EQ(world.relay.Envelopes("ORDER_CHANGE")[0].Member("addr_detail"), "2층 안쪽");
    const std::vector<std::string> told = prompter.Texts();
    EXPECT_NE(std::find_if(told.begin(), told.end(),
                           [](const std::string& text) {
                               return text.starts_with("배달 변경 결과를 확인하지 못했습니다.");
                           }),
              told.end())
        << testing::PrintToString(told);
    ExpectTheOtherAddress(OpenDelivery(dlg));
    ExpectTheOtherAddressStored();
    End(dlg);
}

// Boxes answered as TestPrompter answers them, `look` called as each is shown with its text.
class LookingAtEachBox : public TestPrompter {
  public:
    explicit LookingAtEachBox(std::function<void(const std::string&)> look)
        : m_look(std::move(look)) {}
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        m_look(text);
        return TestPrompter::MessageBox(text, caption, type);
    }

  private:
    std::function<void(const std::string&)> m_look;
};

// A rider called at Vroong (부릉); then 주소수정 to another place with a new detail, 주소확인 and
// 배달수정 without 저장, Vroong taking the address change and refusing the phone's. The agency
// holds the new address: as the box names the refused change, the open order holds that address
// already, and after 닫기 the order keeps it with its delivery as it was ("1" under the agency's
// code), in the open order and in its row; the next 배달수정 sends it. (Earlier versions put the
// old address back in the open order and the journal, and 닫기 from the call's copy too: the
// next 배달수정 sent the rider back there.)
TEST_F(OrderJournalRoadTest, AVroongModifyWhosePhoneWasRefusedKeepsTheAddressItTook) {
    world.LinkAgency(LoopbackWorld::kVroongAgency);
    // Where the open order's address stood as the modify's box was shown.
    std::vector<std::string> atTheBox;
    LookingAtEachBox boxes([&](const std::string& text) {
        if (!text.starts_with("배달 변경에 실패하였습니다.") || !g_pOrderMap) return;
        std::lock_guard lock(g_csOrderMap);
        if (const OrderRecord* order = g_pOrderMap->FindOrder("Zentoba", "7001"))
            atTheBox.push_back(order->delivery.jibun_addr3.str());
    });
    const auto pickVroong = [](COrderProcDlvyAgcListDlg& d) {
        Pick(d, LoopbackWorld::kVroongAgency.name);
    };
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    CallARider(dlg, pickVroong);
    if (HasFatalFailure()) return;
    const std::string code = StoredDelivery("dlvy_code");
    ASSERT_EQ(code.rfind("VR-", 0), 0u) << code;

    world.vroong.OnOperation("recipient_phone", [](const FakeVroong::Request&) {
        return FakeReply::Json(FakeVroong::ErrorText("VALIDATION", "INVALID_PHONE",
                                                     "전화번호 형식이 올바르지 않습니다."),
                               400);
    });
    CMyListCtrl& rows = dlg.OrderViews().ProcDlvyList().List();
    const auto takeUp = [&] {
        ASSERT_TRUE(PumpUntil([&] { return rows.GetItemCount() == 1; }));
        QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {},
                           rows.visualRect(rows.model()->index(0, 3)).center());
    };
    const auto modifyAndClose = [](COrderProcDlvyCallDlg& d) {
        Click(d, "modify");
        ASSERT_TRUE(SettleScreen(d));
        Click(d, "close");
    };
    ModalScript change;
    change.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
        .Then<COrderProcDlvyAgcListDlg>(pickVroong)
        .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
            CheckAnotherAddress(d);
            if (HasFatalFailure()) return;
            modifyAndClose(d);
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    takeUp();
    ASSERT_TRUE(PumpUntil([&] { return change.Finished() && OrderWriterIdle(); }))
        << folder.ReadLog();
    ASSERT_EQ(world.vroong.Requests("recipient_phone").size(), 1u);
    EXPECT_EQ(atTheBox, std::vector<std::string>{"삼성동"});
    const std::vector<std::string> told = boxes.Texts();
    EXPECT_NE(std::find(told.begin(), told.end(),
                        "배달 변경에 실패하였습니다.\n[INVALID_PHONE] 주소 변경은 완료되었으나 "
                        "전화번호 변경은 거절되었습니다(전화번호 형식이 올바르지 않습니다.). 결제 "
                        "정보 변경은 보내지 않았습니다."),
              told.end())
        << testing::PrintToString(told);
    const OrderDeliveryPart open = OpenDelivery(dlg);
    ExpectTheOtherAddress(open);
    EXPECT_EQ(open.dlvy_status, "1");
    EXPECT_EQ(open.dlvy_code, code);
    ExpectTheOtherAddressStored();
    EXPECT_EQ(StoredDelivery("dlvy_status"), "1");
    EXPECT_EQ(StoredDelivery("dlvy_code"), code);

    world.vroong.OnOperation("recipient_phone", {});
    ModalScript again;
    again.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
        .Then<COrderProcDlvyAgcListDlg>(pickVroong)
        .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
            ASSERT_TRUE(SettleScreen(d));
            modifyAndClose(d);
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    takeUp();
    ASSERT_TRUE(PumpUntil([&] { return again.Finished() && OrderWriterIdle(); }))
        << folder.ReadLog();
    const auto addresses = world.vroong.Requests("submit_dest_address");
    ASSERT_EQ(addresses.size(), 2u);
    for (const FakeVroong::Request& sent : addresses) {
        EXPECT_EQ(sent.Member("dest_address"), "서울 강남구 삼성동 159");
        // The detail, a blank and the second detail line, which the order has not.
        EXPECT_EQ(sent.Member("dest_address_detail"), "2층 안쪽 ");
        EXPECT_EQ(sent.Member("dest_lat"), "37.5110");
        EXPECT_EQ(sent.Member("dest_lng"), "127.0590");
    }
    End(dlg);
}

// Staff check another address in the call dialog (주소수정, 주소확인) and call the rider without
// 저장: the agency takes the request with that address. It is the order's from then on, as after
// 저장: the open order holds it, and so does its delivery row once the order store's pass wrote
// it; the next start shows it, and a change of the pickup time alone sends it. (Earlier versions
// kept the old address in the row, and after a start 배달수정 sent the rider to the old place.)
TEST_F(OrderJournalRoadTest, ADeliveryCalledWithACheckedAddressStoresThatAddress) {
    // What the relay was sent for the address.
    const auto expectSent = [](const FakeRelay::Envelope& e) {
        EXPECT_EQ(e.Member("old_addr"), "서울 강남구 삼성동 159");
        EXPECT_EQ(e.Member("new_addr"), "서울 강남구 봉은사로 524");
        EXPECT_EQ(e.Member("addr_detail"), "2층 안쪽");
        EXPECT_EQ(e.Member("gps_lat"), "37.5110");
        EXPECT_EQ(e.Member("gps_lon"), "127.0590");
    };
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        // Staff end the popup once QV.mdb holds the order and open the order from the list, so
        // the detail works on a copy of the stored order.
        bool popupEnded = false;
        ModalScript call;
        CallTheAgency(call.Then<CDeliveryPopupDlg>([&](CDeliveryPopupDlg& popup) {
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (Stored("7001", "order_status") != "O" &&
                   std::chrono::steady_clock::now() < bound)
                QThread::msleep(5);
            Click(popup, "btnClose");
            popupEnded = true;
        }))
            .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
                CheckAnotherAddress(d);
                if (HasFatalFailure()) return;
                Click(d, "submit");
            })
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
        dlg.show();
        CMyListCtrl& rows = dlg.OrderViews().ProcDlvyList().List();
        ASSERT_TRUE(PumpUntil([&] { return popupEnded && rows.GetItemCount() == 1; }))
            << folder.ReadLog();
        QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {},
                           rows.visualRect(rows.model()->index(0, 3)).center());
        const auto addressPending = [&dlg] {
            std::lock_guard lock(g_csOrderMap);
            const OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", "7001");
            return !order || order->address_pending != 0;
        };
        ASSERT_TRUE(PumpUntil([&] {
            return call.Finished() && StoredDelivery("dlvy_status") == "1" && !addressPending() &&
                   OrderWriterIdle();
        })) << folder.ReadLog();
        const auto submits = world.relay.Envelopes("ORDER_SUBMIT");
        ASSERT_EQ(submits.size(), 1u);
        expectSent(submits[0]);
        {
            std::lock_guard lock(g_csOrderMap);
            const OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", "7001");
            ASSERT_NE(order, nullptr);
            ExpectTheOtherAddress(order->delivery);
        }
        ExpectTheOtherAddressStored();
        EXPECT_EQ(StoredDelivery("get_zentoba_addr"), "서울 강남구 삼성동 159");
        EXPECT_EQ(StoredDelivery("get_zentoba_road"), "서울 강남구 봉은사로 524");
        End(dlg);
    }

    // The next start: the order shows the address called with, and staff change the pickup time.
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    {
        std::lock_guard lock(g_csOrderMap);
        const OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", "7001");
        ASSERT_NE(order, nullptr);
        ExpectTheOtherAddress(order->delivery);
    }
    std::string shown;
    ModalScript change;
    change
        .Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
            shown = d.findChild<QLabel*>("address")->text().toStdString();
            Click(d, "deliver");
        })
        .Then<COrderProcDlvyAgcListDlg>(
            [](COrderProcDlvyAgcListDlg& d) { d.findChild<QAbstractButton*>("agency0")->click(); })
        .Then<COrderProcDlvyCallDlg>([](COrderProcDlvyCallDlg& d) {
            ASSERT_TRUE(SettleScreen(d));
            Click(d, "pickup1");
            Click(d, "modify");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    dlg.show();
    CMyListCtrl& rows = dlg.OrderViews().ProcDlvyList().List();
    ASSERT_TRUE(PumpUntil([&] { return rows.GetItemCount() == 1; }));
    const QPoint row = rows.visualRect(rows.model()->index(0, 3)).center();
    QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {}, row);
    ASSERT_TRUE(PumpUntil([&] { return change.Finished(); })) << folder.ReadLog();
    EXPECT_EQ(shown, "서울 강남구 삼성동 159 2층 안쪽\n(봉은사로 524)");
    const auto changes = world.relay.Envelopes("ORDER_CHANGE");
    ASSERT_EQ(changes.size(), 1u);
    expectSent(changes[0]);
    EXPECT_EQ(changes[0].Member("dlvy_code"),
              "RLY" + world.relay.Envelopes("ORDER_SUBMIT")[0].traceNo);
    End(dlg);
}

// Staff choose the third pickup time in the call, then check another place (주소확인): the relay
// is asked that place's fee once, with the place and detail a request sends, and the call shows
// its answer (기본, 할증, 배송비, 거리) with the third time still chosen; the submit carries that
// place and that time.
TEST_F(OrderJournalRoadTest, AnAddressCheckAsksTheFeeOfTheCheckedPlaceAndKeepsTheChosenTime) {
    // The relay quotes by the place: 삼성동 159 (37.5110) dearer and farther.
    world.relay.OnService("ORDER_CHARGE_INFO", [](const FakeRelay::Envelope& e) {
        const bool checked = e.Member("gps_lat") == "37.5110";
        Json::Value body;
        body["distance"] = checked ? "2500" : "1500";
        body["base_charge"] = checked ? "4000" : "3000";
        body["surcharge"] = checked ? "700" : "500";
        body["dlvy_accept_state"] = "0";
        body["dlvy_accept_time"] = "10/20/30";
        body["delay"] = "0";
        return FakeRelay::Reply(e, "0000", "SUCCESS", body);
    });
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    std::vector<std::string> shown;
    bool thirdChosen = false;
    std::size_t quotesBeforeCheck = 0;
    ModalScript staff;
    AcceptAndCallTheAgency(staff)
        .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
            ASSERT_TRUE(SettleScreen(d));
            Click(d, "pickup2");
            quotesBeforeCheck = world.relay.Envelopes("ORDER_CHARGE_INFO").size();
            CheckAnotherAddress(d);
            if (HasFatalFailure()) return;
            for (const char* label : {"baseFee", "surcharge", "totalFee", "distance"})
                shown.push_back(d.findChild<QLabel*>(label)->text().toStdString());
            thirdChosen = d.findChild<QRadioButton*>("pickup2")->isChecked();
            Click(d, "submit");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] { return staff.Finished() && OrderWriterIdle(); }))
        << folder.ReadLog();
    const auto quotes = world.relay.Envelopes("ORDER_CHARGE_INFO");
    ASSERT_EQ(quotes.size(), quotesBeforeCheck + 1) << "one fee check for the checked place";
    const FakeRelay::Envelope& asked = quotes.back();
    EXPECT_EQ(asked.Member("old_addr"), "서울 강남구 삼성동 159");
    EXPECT_EQ(asked.Member("new_addr"), "서울 강남구 봉은사로 524");
    EXPECT_EQ(asked.Member("addr_detail"), "2층 안쪽");
    EXPECT_EQ(asked.Member("gps_lon"), "127.0590");
    EXPECT_EQ(shown, (std::vector<std::string>{" 4,000원", " 700원", " 4,700원", " 2,500m"}));
    EXPECT_TRUE(thirdChosen);
    const auto submits = world.relay.Envelopes("ORDER_SUBMIT");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0].Member("gps_lat"), "37.5110");
    EXPECT_EQ(submits[0].Member("addr_detail"), "2층 안쪽");
    EXPECT_EQ(submits[0].Body()["pickup"].asString(), "30");
    End(dlg);
}

}  // namespace
