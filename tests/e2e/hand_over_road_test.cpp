// A hand-over to an agency's own program after a request at the relay, in this process against
// the loopback world: a request that ended before the hand-over is not asked about again, and a
// live one is still followed, across status passes and a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "printing/print_thread.h"
#include "road_fixtures.h"
#include "ui/modal_script.h"
#include "ui/order_proc_dlvy_agc_list_dlg.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/tessaro_dlg.h"

namespace {

// What became of the relay's request before staff hand the order over in its detail (주문배달 →
// an agency linked "P2P").
struct HandOverRoad {
    const char* name;
    bool called;            // a rider was called at the relay, which took the request ("1")
    const char* moved;      // the state the relay named next ("" none; "2" a rider assigned)
    const char* cancelled;  // "agency": the relay named it cancelled; "staff": 배달취소; "" live
    const char* program;    // the agency whose own program takes the order
};

void PrintTo(const HandOverRoad& road, std::ostream* out) {
    *out << road.name;
}

// The order's road, then the hand-over, two status passes, a restart and two more. A request
// that ended cancelled is not asked about again: the order stays "9" ("P2P 요청") with the
// request's codes, and the report server has its cancel once. A request live at the hand-over is
// still followed, and its completion reported once. A 생각대로 hand-over puts one frame on the
// printer line. (Earlier versions asked about every "9" with codes: the relay named the ended
// request cancelled, its cancel was reported a second time and "5" written over the "9", so the
// next start offered 배달요청 for an order the agency's program had.)
class HandOverRoadTest : public RelayRoadTest,
                         public ::testing::WithParamInterface<HandOverRoad> {};

TEST_P(HandOverRoadTest, AnEndedRequestIsNotAskedAboutAgainAndALiveOneIsFollowed) {
    const HandOverRoad& road = GetParam();
    const bool ended = *road.cancelled != '\0';
    const bool live = road.called && !ended;
    const bool toSaenggakdaero =
        std::string(road.program) == LoopbackWorld::kSaenggakdaeroAgency.name;
    std::string code;
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        if (road.called) {
            CallARider(dlg,
                       [](COrderProcDlvyAgcListDlg& d) { Pick(d, LoopbackWorld::kAgencyName); });
            if (HasFatalFailure()) return;
            code = StoredDelivery("dlvy_code");
        } else {
            AcceptTheStoredOrder(dlg);
            if (HasFatalFailure()) return;
        }
        if (*road.moved) {
            RelayNames(code, road.moved);
            ASSERT_TRUE(PumpUntil([&] { return StoredDelivery("dlvy_status") == road.moved; }))
                << AllLogs();
        }
        if (std::string(road.cancelled) == "agency") {
            RelayNames(code, "5");
        } else if (std::string(road.cancelled) == "staff") {
            ModalScript cancel;
            InTheRelaysCallDialog(cancel, "cancel")
                .Then<COrderProcDlvyDetailDlg>(
                    [](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
            ASSERT_TRUE(InTheDetail(dlg, cancel)) << AllLogs();
            ASSERT_EQ(world.relay.Envelopes("ORDER_CANCEL").size(), 1u);
            // From now on the relay names the request it cancelled as such.
            RelayNames(code, "5");
        }
        if (ended) {
            ASSERT_TRUE(PumpUntil([&] {
                return StoredDelivery("dlvy_status") == "5" && Reported().size() == 1;
            })) << AllLogs();
            ASSERT_FALSE(StoredDelivery("dlvy_cancel_datetime").empty());
        }

        ModalScript handOver;
        handOver
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
            .Then<COrderProcDlvyAgcListDlg>(
                [&road](COrderProcDlvyAgcListDlg& d) { Pick(d, road.program); })
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
        ASSERT_TRUE(InTheDetail(dlg, handOver)) << AllLogs();
        // The row holds the hand-over's time (its "9" may have given way to the relay's next
        // answer already: over a live request, as ever).
        ASSERT_TRUE(PumpUntil([&] {
            return !StoredDelivery("dlvy_cplt_datetime").empty() && GetPrintThread().Idle() &&
                   Frames() == (toSaenggakdaero ? 1u : 0u);
        })) << AllLogs();
        const std::vector<std::string> told = prompter.Texts();
        EXPECT_EQ(std::count(told.begin(), told.end(), "P2P 요청을 보냈습니다."), 1)
            << testing::PrintToString(told);
        const std::size_t askedAtTheHandOver = QuestionsAbout(code);

        if (live) {
            // Still the relay's: asked about, and its completion comes.
            ASSERT_TRUE(PumpUntil([&] { return QuestionsAbout(code) > askedAtTheHandOver; }))
                << AllLogs();
            RelayNames(code, "4");
            ASSERT_TRUE(PumpUntil([&] { return StoredDelivery("dlvy_status") == "4"; }))
                << AllLogs();
        }
        ASSERT_TRUE(AfterPasses(4)) << AllLogs();
        if (!live) {
            EXPECT_EQ(QuestionsAbout(code), askedAtTheHandOver) << AllLogs();
            EXPECT_EQ(OpenDelivery(dlg).dlvy_status, "9");
            EXPECT_EQ(OpenDelivery(dlg).dlvy_code, code);
            EXPECT_EQ(Reported().size(), ended ? 1u : 0u);
        }
        End(dlg);
    }
    const std::size_t askedBeforeTheRestart = QuestionsAbout(code);
    const std::string after = live ? "4" : "9";

    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    dlg.show();
    ASSERT_TRUE(AfterPasses(3)) << AllLogs();
    EXPECT_EQ(OpenDelivery(dlg).dlvy_status, after);
    EXPECT_EQ(DeliveryShown(dlg), after == "9" ? "P2P 요청" : "완료");
    EXPECT_EQ(StoredDelivery("dlvy_status"), after);
    EXPECT_EQ(StoredDelivery("dlvy_code"), code);
    EXPECT_EQ(StoredDelivery("agc_code"), road.called ? kRelayAgencyCode : "");
    if (ended) {
        EXPECT_EQ(QuestionsAbout(code), askedBeforeTheRestart);
    }
    EXPECT_EQ(Reported(), !road.called ? std::vector<std::string>{}
                          : ended      ? std::vector<std::string>{"0"}
                                       : std::vector<std::string>{"1"});
    EXPECT_EQ(Frames(), toSaenggakdaero ? 1u : 0u);
    End(dlg);
}

INSTANTIATE_TEST_SUITE_P(
    EachRoad, HandOverRoadTest,
    ::testing::Values(HandOverRoad{"CancelledByTheRelayOnceReceived", true, "", "agency",
                                   LoopbackWorld::kSaenggakdaeroAgency.name},
                      HandOverRoad{"CancelledByTheRelayWithARiderAssigned", true, "2", "agency",
                                   LoopbackWorld::kSaenggakdaeroAgency.name},
                      HandOverRoad{"CancelledByStaff", true, "", "staff",
                                   LoopbackWorld::kSaenggakdaeroAgency.name},
                      HandOverRoad{"CancelledByTheRelayToAnotherAgencysProgram", true, "", "agency",
                                   LoopbackWorld::kMoacallAgency.name},
                      HandOverRoad{"LiveWithARiderAssigned", true, "2", "",
                                   LoopbackWorld::kSaenggakdaeroAgency.name},
                      HandOverRoad{"WithoutARequest", false, "", "",
                                   LoopbackWorld::kSaenggakdaeroAgency.name}),
    [](const ::testing::TestParamInfo<HandOverRoad>& info) {
        return std::string(info.param.name);
    });

}  // namespace
