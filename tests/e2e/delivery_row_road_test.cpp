// The order's delivery row in QV.mdb, in this process against the loopback world: a rider
// called before the order is stored goes into the order's own row; a relay's answer, a refused
// request's put-back or a hand-over whose row write failed (refused by a trigger, or on a file
// another program holds) is stored within the order store's next passes, and a refused request
// is told refused.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/order_record.h"
#include "db/database.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "printing/print_thread.h"
#include "road_fixtures.h"
#include "ui/delivery_call_answer.h"
#include "ui/modal_script.h"
#include "ui/order_proc_dlvy_agc_list_dlg.h"
#include "ui/order_proc_dlvy_call_dlg.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/tessaro_dlg.h"
#include "window_world.h"

namespace {

// The new-order popup rings before QV.mdb has stored the order (its insert held at the order
// store's pass, the copies taken), and staff call a rider from its detail: the detail works on
// the popup's copy, which has no order_id and no delivery row yet. The agency takes the request;
// QV.mdb gets no delivery row of no order, and once the insert goes on the order's own row holds
// the request as the open order does. After a restart the order shows its rider called. (Earlier
// versions wrote the request into a second row with order_id -1: the order's row stayed "0",
// the order showed no delivery after a restart, and staff could call a second rider.)
TEST_F(OrderJournalRoadTest, ARiderCalledBeforeTheOrderIsStoredGoesIntoTheOrdersOwnRow) {
    FirstInsertHeld insert;
    const auto count = [this](const std::string& sql) {
        Database db;
        if (db.Open(world.UserFile("QV.mdb")) != 0) return -1;
        int n = -1;
        db.Query(sql, {}, [&](const Row& row) { n = row.Int("n"); });
        return n;
    };
    const auto rowsOfNoOrder = [&] {
        return count(
            "SELECT COUNT(*) AS n FROM s_delivery WHERE order_id IS NULL OR order_id NOT IN "
            "(SELECT order_id FROM s_order)");
    };
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        ASSERT_NO_FATAL_FAILURE(CallWhileTheInsertIsHeld(dlg, insert));
        const auto submits = world.relay.Envelopes("ORDER_SUBMIT");
        ASSERT_EQ(submits.size(), 1u);
        // Still held: QV.mdb has neither the order nor a row of its delivery.
        EXPECT_EQ(rowsOfNoOrder(), 0);
        EXPECT_EQ(Stored("7001", "order_status"), "<no row>");

        insert.Release();
        ASSERT_TRUE(PumpUntil([&] {
            return StoredDelivery("dlvy_status") == "1" && OrderWriterIdle() &&
                   GetPrintThread().Idle();
        })) << folder.ReadLog();
        EXPECT_EQ(rowsOfNoOrder(), 0);
        EXPECT_EQ(count("SELECT COUNT(*) AS n FROM s_delivery AS d JOIN s_order AS o ON "
                        "o.order_id = d.order_id WHERE o.app_order_id = '7001'"),
                  1);
        EXPECT_EQ(StoredDelivery("dlvy_code"), "RLY" + submits[0].traceNo);
        EXPECT_FALSE(StoredDelivery("agc_code").empty());
        End(dlg);
    }

    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    {
        std::lock_guard lock(g_csOrderMap);
        const OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", "7001");
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->delivery.dlvy_status, "1");
        EXPECT_FALSE(order->delivery.agc_code.empty());
    }
    End(dlg);
}

// A rider called from a new order's popup while the order's insert waits (held at the order
// store's pass, its copies taken): the open order holds the relay's answer. Once the insert goes
// on, the next write of the delivery row is refused (a trigger on QV.mdb, dropped once the log
// names the refusal). The order store writes the delivery at its next passes, and after an
// ordinary close and a start the order and its row hold "1" with the agency and its code.
// (Earlier versions wrote it once beside the insert: after the refusal nothing marked it, the
// order left the journal, and the next start showed no rider and offered 배달요청 again.)
TEST_F(OrderJournalRoadTest, ARiderCalledWhileTheInsertWaitsIsStoredAfterARefusedRowWrite) {
    FirstInsertHeld insert;
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        ASSERT_NO_FATAL_FAILURE(CallWhileTheInsertIsHeld(dlg, insert));
        ASSERT_EQ(Stored("7001", "order_status"), "<no row>");

        RefuseDeliveryRowUpdates(true);
        insert.Release();
        ASSERT_TRUE(PumpUntil([&] {
            const std::string logs = AllLogs();
            const std::size_t refused = logs.find("the delivery row refused by the test");
            return refused != std::string::npos &&
                   logs.rfind("failed at order 7001: ", refused) != std::string::npos;
        })) << AllLogs();
        RefuseDeliveryRowUpdates(false);
        ASSERT_TRUE(PumpUntil([&] {
            return StoredDelivery("dlvy_status") == "1" && OrderWriterIdle() &&
                   GetPrintThread().Idle() && !std::filesystem::exists(JournalFile());
        })) << AllLogs();
        End(dlg);
    }
    ExpectTheRelaysAnswerStored();

    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    {
        std::lock_guard lock(g_csOrderMap);
        const OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", "7001");
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->delivery.dlvy_status, "1");
        EXPECT_EQ(order->delivery.agc_code, kRelayAgencyCode);
        EXPECT_EQ(order->delivery.dlvy_code, StoredDelivery("dlvy_code"));
    }
    End(dlg);
}

// The relay's answer to a submit held at a gate; QV.mdb taken by another program, then the gate
// opened: the answer's write of the row fails on the held file. The file is let go once the log
// says so, and the program goes on (no close): within the next two passes of the order store's
// update the row holds "1" and the relay's code. (Earlier versions kept the answer in the open
// order only: 40 s after the file was free the row was still "P" under the code the program
// made.)
TEST_F(OrderJournalRoadTest, AnAnswerWhoseRowWriteFailedOnAHeldFileIsStoredWithinTwoPasses) {
    auto answer = HoldRelayAnswers();
    UpdatePasses passes;
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    int passesAfter = -1;
    ModalScript call;
    CallTheAgency(TakeUpTheStoredOrder(call))
        .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
            ASSERT_TRUE(SettleScreen(d));
            Click(d, "submit");
            ASSERT_TRUE(PumpUntil([&] {
                return world.relay.Envelopes("ORDER_SUBMIT").size() == 1 &&
                       StoredDelivery("dlvy_status") == "P";
            })) << AllLogs();
            Hold();
            const std::size_t boxes = prompter.Texts().size();
            answer->store(true);
            // The row's write failed on the held file: staff are told.
            ASSERT_TRUE(PumpUntil([&] { return prompter.Texts().size() > boxes; })) << AllLogs();
            EXPECT_EQ(prompter.Texts().back().rfind(
                          "배달 접수는 완료되었으나 주문 저장에 실패했습니다.", 0),
                      0u)
                << prompter.Texts().back();
            const int before = passes.Count();
            LetGo();
            ASSERT_TRUE(PumpUntil([&] { return StoredDelivery("dlvy_status") == "1"; }))
                << AllLogs();
            passesAfter = passes.Count() - before;
            ASSERT_TRUE(SettleScreen(d));
            Click(d, "close");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] { return call.Finished() && passesAfter >= 0; })) << AllLogs();
    EXPECT_LE(passesAfter, 2);
    ExpectTheRelaysAnswerStored();
    End(dlg);
}

// 주소수정 to another place with a new detail, 주소확인, 배달요청 without 저장; the relay's refusal
// ("[2001] INVALID_ADDRESS") held at its gate, QV.mdb taken once the request's "P" row is written,
// then the gate opened: the put-back's row write fails on the held file. Staff are told the
// refusal with the relay's code and words, and leave the call and the order (닫기); the file is
// let go once the log names the failed put-back: within the next two passes of the order store's
// update the row holds "0" with the order's own address whole and no request (not the agency the
// call's working copy keeps), and the open order holds that address and "0". (Earlier versions
// kept the request "P", told staff its outcome was not known and made the checked address the
// order's.)
TEST_F(OrderJournalRoadTest,
       ARefusedRequestWhosePutBackFailedIsToldRefusedAndPutBackWithinTwoPasses) {
    auto answer = HoldRelayRefusals();
    UpdatePasses passes;
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    const auto openDelivery = [&dlg] {
        std::lock_guard lock(g_csOrderMap);
        const OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", "7001");
        return order ? order->delivery : OrderDeliveryPart();
    };
    OrderDeliveryPart own;
    ModalScript call;
    CallTheAgency(TakeUpTheStoredOrder(call))
        .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
            ASSERT_TRUE(SettleScreen(d));
            own = openDelivery();
            CheckAnotherAddress(d);
            if (HasFatalFailure()) return;
            Click(d, "submit");
            ASSERT_TRUE(PumpUntil([&] {
                return world.relay.Envelopes("ORDER_SUBMIT").size() == 1 &&
                       StoredDelivery("dlvy_status") == "P";
            })) << AllLogs();
            Hold();
            const std::size_t boxes = prompter.Texts().size();
            answer->store(true);
            ASSERT_TRUE(PumpUntil([&] {
                return prompter.Texts().size() > boxes &&
                       LogSinceHas(0, "Delivery submit restore fail");
            })) << AllLogs();
            EXPECT_EQ(prompter.Texts().back(),
                      "배달 접수에 실패하였습니다.\n[2001] INVALID_ADDRESS");
            // The edit keeps the checked place in its boxes: it is not the order's.
            EXPECT_EQ(d.findChild<QLineEdit*>("detailBox")->text().toStdString(), "2층 안쪽");
            Click(d, "close");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    dlg.show();
    // Staff leave the call and the order before the file is free: the working copy, which
    // keeps the agency it chose, goes back into the open order.
    ASSERT_TRUE(PumpUntil([&] { return call.Finished(); })) << AllLogs();
    const int before = passes.Count();
    LetGo();
    ASSERT_TRUE(PumpUntil([&] {
        return StoredDelivery("dlvy_status") == "0" &&
               ClearDelivery("addr_detail") == own.addr_detail.str();
    })) << AllLogs();
    EXPECT_LE(passes.Count() - before, 2);
    ASSERT_TRUE(PumpUntil([&] { return OrderWriterIdle(); }));
    const std::vector<std::string> told = prompter.Texts();
    EXPECT_EQ(std::find_if(told.begin(), told.end(),
                           [](const std::string& text) {
                               return text.find("확인하지 못했습니다") != std::string::npos;
                           }),
              told.end())
        << testing::PrintToString(told);
    EXPECT_EQ(StoredDelivery("dlvy_status"), "0");
    for (const char* column : {"agc_code", "agc_nm", "dlvy_code", "dlvy_submit_datetime"})
        EXPECT_EQ(StoredDelivery(column), "") << column;
    EXPECT_EQ(StoredDelivery("jibun_addr3"), own.jibun_addr3.str());
    EXPECT_EQ(ClearDelivery("jibun_addr_num"), own.jibun_addr_num.str());
    EXPECT_EQ(ClearDelivery("road_addr"), own.road_addr.str());
    EXPECT_EQ(ClearDelivery("road_addr_num"), own.road_addr_num.str());
    EXPECT_EQ(ClearDelivery("addr_detail"), own.addr_detail.str());
    EXPECT_EQ(ClearDelivery("gps_lat"), own.gps_lat.str());
    EXPECT_EQ(ClearDelivery("gps_lan"), own.gps_lan.str());
    const OrderDeliveryPart now = openDelivery();
    EXPECT_TRUE(SameAddress(now, own));
    EXPECT_EQ(now.get_zentoba_addr, own.get_zentoba_addr);
    EXPECT_EQ(now.dlvy_status, "0");
    End(dlg);
}

// A rider called and cancelled at the relay ("5"), then 배달요청 again: its request has a row of
// its own beside the cancelled one. The relay's refusal held at its gate, QV.mdb taken once that
// row says "P", the gate opened: the put-back's delete fails on the held file. Staff are told the
// refusal with the relay's code and words, not that its outcome is not known; the row stays "P",
// and so does the open order (확인 필요), which the call offers to clear (미접수). (Earlier
// versions told such a refusal as a request whose outcome is not known.)
TEST_F(OrderJournalRoadTest, ARefusedRequestWhoseOwnRowCouldNotBeDeletedIsToldRefused) {
    const auto row = [this](const char* column, bool newest) {
        return WindowWorldTest::Stored(
            "s_delivery AS d JOIN s_order AS o ON o.order_id = d.order_id",
            std::string("o.app_order_id = ? ORDER BY d.dlvy_id") + (newest ? "" : " DESC"),
            {"7001"}, column);
    };
    const auto callAgain = [](ModalScript& script) -> ModalScript& {
        return script
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
            .Then<COrderProcDlvyAgcListDlg>([](COrderProcDlvyAgcListDlg& d) {
                d.findChild<QAbstractButton*>("agency0")->click();
            });
    };
    std::shared_ptr<std::atomic<bool>> answer;
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    bool told = false;
    // Three calls of the order in one script.
    ModalScript call;
    CallTheAgency(TakeUpTheStoredOrder(call))
        .Then<COrderProcDlvyCallDlg>([](COrderProcDlvyCallDlg& d) {
            ASSERT_TRUE(SettleScreen(d));
            Click(d, "submit");
        });
    callAgain(call).Then<COrderProcDlvyCallDlg>([](COrderProcDlvyCallDlg& d) {
        ASSERT_TRUE(SettleScreen(d));
        Click(d, "cancel");
    });
    callAgain(call)
        .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
            ASSERT_TRUE(SettleScreen(d));
            ASSERT_EQ(row("dlvy_status", true), "5");
            answer = HoldRelayRefusals();
            Click(d, "submit");
            ASSERT_TRUE(PumpUntil([&] {
                return world.relay.Envelopes("ORDER_SUBMIT").size() == 2 &&
                       row("dlvy_status", true) == "P";
            })) << AllLogs();
            Hold();
            const std::size_t boxes = prompter.Texts().size();
            answer->store(true);
            ASSERT_TRUE(PumpUntil([&] { return prompter.Texts().size() > boxes; })) << AllLogs();
            LetGo();
            EXPECT_TRUE(LogSinceHas(0, "Delivery submit restore fail"));
            EXPECT_EQ(prompter.Texts().back(),
                      "배달 접수에 실패하였습니다.\n[2001] INVALID_ADDRESS");
            EXPECT_TRUE(d.findChild<QWidget*>("clearPending")->isVisible());
            EXPECT_FALSE(d.findChild<QWidget*>("submit")->isVisible());
            told = true;
            Click(d, "close");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] { return call.Finished() && told; })) << AllLogs();
    EXPECT_EQ(row("dlvy_status", true), "P");
    EXPECT_EQ(row("dlvy_status", false), "5");
    {
        std::lock_guard lock(g_csOrderMap);
        const OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", "7001");
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->delivery.dlvy_status, "P");
    }
    End(dlg);
}

// The detail's hand-over to an agency's own program (모아콜, linked "P2P") while another program
// holds QV.mdb: the row's write fails on the held file. The file is let go once the log says
// so, and the program goes on (no close): within the next two passes of the order store's update
// the row holds "9" with the time of the hand-over, as the open order does.
TEST_F(OrderJournalRoadTest, AHandOverWhoseRowWriteFailedOnAHeldFileIsStoredWithinTwoPasses) {
    world.LinkAgency(LoopbackWorld::kMoacallAgency, "P2P");
    UpdatePasses passes;
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    int passesAfter = -1;
    ModalScript handOver;
    AcceptAndDeliver(TakeUpTheStoredOrder(handOver), [this](COrderProcDlvyAgcListDlg& d) {
        HoldOnceFree();
        Pick(d, LoopbackWorld::kMoacallAgency.name);
    }).Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
        ASSERT_TRUE(PumpUntil([&] {
            return AllLogs().find("P2P delivery of 7001 not stored") != std::string::npos;
        })) << AllLogs();
        const int before = passes.Count();
        LetGo();
        ASSERT_TRUE(PumpUntil([&] { return StoredDelivery("dlvy_status") == "9"; })) << AllLogs();
        passesAfter = passes.Count() - before;
        Click(d, "close");
    });
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] { return handOver.Finished() && passesAfter >= 0; })) << AllLogs();
    EXPECT_LE(passesAfter, 2);
    const std::vector<std::string> told = prompter.Texts();
    EXPECT_NE(std::find(told.begin(), told.end(), "P2P 요청을 보냈습니다."), told.end())
        << testing::PrintToString(told);
    const OrderDeliveryPart open = OpenDelivery(dlg);
    EXPECT_EQ(open.dlvy_status, "9");
    EXPECT_FALSE(open.dlvy_cplt_datetime.empty());
    EXPECT_EQ(StoredDelivery("dlvy_cplt_datetime"), open.dlvy_cplt_datetime.str());
    End(dlg);
}

}  // namespace
