// The relay's end of a delivery (cancelled or completed) while the order's detail is open, in
// this process against the loopback world: what the status pass took stays whatever staff then
// do in the detail, and the end is reported once, across status passes and a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "controls/pending_exchange.h"
#include "core/order_record.h"
#include "platform/order_store.h"
#include "printing/print_thread.h"
#include "road_fixtures.h"
#include "ui/modal_script.h"
#include "ui/order_proc_dlvy_agc_list_dlg.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/tessaro_dlg.h"

namespace {

// The store's own riders, linked as the delivery-agency page saves them: alias and code
// "직접배달", nothing asked of anyone.
constexpr LoopbackWorld::LinkedAgency kOwnRiders{"직접배달", "직접배달", "직접배달"};

// What staff do in the detail once the relay's end has been taken.
enum class StaffThen { Close, HandToSaenggakdaero, OwnRider };

struct EndInADetail {
    const char* name;
    const char* end;  // what the relay names: "5" cancelled, "4" completed
    StaffThen then;
    bool calledInTheDetail;  // the rider was requested from this detail's own call dialog
    bool openedAfterTheEnd;  // the detail was opened only once the pass had taken the end
    // Opened after the end, staff call the relay again from this detail's call dialog, and the
    // relay names the end of that second request too while the detail is open.
    bool calledAgainInTheDetail = false;
};

void PrintTo(const EndInADetail& row, std::ostream* out) {
    *out << row.name;
}

// A rider called at the relay ("1"); the order's detail opened from the in-progress list; while
// it is open the relay names the delivery's end and a status pass takes it (the open order and
// QV.mdb hold it with its time, the report server has it once); then staff act in that detail:
// 닫기, 주문배달 → 생각대로 (one frame on the printer line, "P2P 요청을 보냈습니다."), or 주문배달
// → the store's own riders. Three status passes, a restart and three more: the open order and the
// row keep what the pass took (a hand-over "9" with the cancel's time kept, so the ended request
// is let alone as after a hand-over made later), the relay is never asked about the ended request
// again, and the report server has the end once. So too when the detail, opened after the
// relay's cancel, calls the relay again and the relay cancels that request while the detail is
// open: the second request's "5" is no change of the detail's copy, which took the request it
// made. (Earlier versions put the detail's copy back
// over the open order: the "1" it was opened on came back over the end, or a "9" without the
// cancel's time, so the next pass asked the relay again, reported the end a second time and
// wrote it anew.)
class EndInADetailRoadTest : public RelayRoadTest,
                             public ::testing::WithParamInterface<EndInADetail> {
  protected:
    void SetUp() override {
        RelayRoadTest::SetUp();
        world.LinkAgency(kOwnRiders);
    }
    // The open order's delivery and its row as the pass left them once it took the end.
    struct Taken {
        OrderDeliveryPart open;
        std::string storedStatus, storedCancel, storedDone;
        std::size_t asked = 0;  // the relay's status questions about the request by then
    };
    // The relay names the end of request `code`; back once a pass took it into the open order
    // and its row and the report server has it (its `reports`th report).
    void TheRelayEnds(CTessaroDlg& dlg, const std::string& code, const char* end, Taken& taken,
                      std::size_t reports = 1) {
        RelayNames(code, end);
        ASSERT_TRUE(PumpUntil([&] {
            return OpenDelivery(dlg).dlvy_status == end && StoredDelivery("dlvy_status") == end &&
                   Reported().size() == reports && OrderWriterIdle();
        })) << AllLogs();
        taken.open = OpenDelivery(dlg);
        taken.storedStatus = StoredDelivery("dlvy_status");
        taken.storedCancel = StoredDelivery("dlvy_cancel_datetime");
        taken.storedDone = StoredDelivery("dlvy_cplt_datetime");
        taken.asked = QuestionsAbout(code);
        ASSERT_FALSE((std::string(end) == "5" ? taken.open.dlvy_cancel_datetime
                                              : taken.open.dlvy_cplt_datetime)
                         .empty());
    }
    // The open order's delivery as the row expects it after staff's act.
    void ExpectKept(const OrderDeliveryPart& d, const Taken& taken, const std::string& code) {
        const EndInADetail& row = GetParam();
        const bool handOver = row.then == StaffThen::HandToSaenggakdaero;
        EXPECT_EQ(d.dlvy_status.str(), handOver ? "9" : row.end);
        EXPECT_EQ(d.dlvy_code.str(), code);
        EXPECT_EQ(d.agc_code.str(), kRelayAgencyCode);
        EXPECT_EQ(d.dlvy_cancel_datetime.str(), taken.open.dlvy_cancel_datetime.str())
            << "the cancel's time the pass took";
        if (handOver)
            EXPECT_FALSE(d.dlvy_cplt_datetime.empty()) << "the hand-over's time";
        else
            EXPECT_EQ(d.dlvy_cplt_datetime.str(), taken.open.dlvy_cplt_datetime.str())
                << "the completion's time the pass took";
    }
    void ExpectStoredKept(const Taken& taken, const std::string& code) {
        const EndInADetail& row = GetParam();
        const bool handOver = row.then == StaffThen::HandToSaenggakdaero;
        EXPECT_EQ(StoredDelivery("dlvy_status"), handOver ? "9" : taken.storedStatus);
        EXPECT_EQ(StoredDelivery("dlvy_code"), code);
        EXPECT_EQ(StoredDelivery("agc_code"), kRelayAgencyCode);
        EXPECT_EQ(StoredDelivery("dlvy_cancel_datetime"), taken.storedCancel);
        if (handOver)
            EXPECT_FALSE(StoredDelivery("dlvy_cplt_datetime").empty());
        else
            EXPECT_EQ(StoredDelivery("dlvy_cplt_datetime"), taken.storedDone);
    }
};

TEST_P(EndInADetailRoadTest, WhatThePassTookStaysAndTheEndIsReportedOnce) {
    const EndInADetail& row = GetParam();
    const bool handOver = row.then == StaffThen::HandToSaenggakdaero;
    // Each request's end once: the second request's after the first's.
    const std::vector<std::string> reportedOnce(row.calledAgainInTheDetail ? 2 : 1,
                                                std::string(row.end) == "5" ? "0" : "1");
    const bool calledHere = row.calledInTheDetail || row.calledAgainInTheDetail;
    std::string code;
    Taken taken;
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        if (row.calledInTheDetail) {
            AcceptTheStoredOrder(dlg);
            if (HasFatalFailure()) return;
        } else {
            CallARider(dlg,
                       [](COrderProcDlvyAgcListDlg& d) { Pick(d, LoopbackWorld::kAgencyName); });
            if (HasFatalFailure()) return;
            code = StoredDelivery("dlvy_code");
            ASSERT_FALSE(code.empty());
        }
        if (row.openedAfterTheEnd) {
            Taken first;
            TheRelayEnds(dlg, code, row.end, row.calledAgainInTheDetail ? first : taken);
            if (HasFatalFailure()) return;
        }
        const std::string firstCode = code;

        // Staff in the detail opened from the list.
        ModalScript staff;
        if (calledHere) InTheRelaysCallDialog(staff, "submit");
        staff.Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
            if (calledHere) {
                // The relay's answer is in the open order at once.
                ASSERT_TRUE(PumpUntil([&] {
                    const OrderDeliveryPart open = OpenDelivery(dlg);
                    return open.dlvy_status == "1" && !open.dlvy_code.empty() &&
                           open.dlvy_code != firstCode && StoredDelivery("dlvy_status") == "1" &&
                           OrderWriterIdle();
                })) << AllLogs();
                code = OpenDelivery(dlg).dlvy_code;
                EXPECT_EQ(d.m_pOrder->delivery.dlvy_code, code) << "the detail's copy";
            }
            if (!row.openedAfterTheEnd || row.calledAgainInTheDetail) {
                TheRelayEnds(dlg, code, row.end, taken, reportedOnce.size());
                if (HasFatalFailure()) return;
            }
            Click(d, row.then == StaffThen::Close ? "close" : "deliver");
        });
        if (row.then != StaffThen::Close) {
            staff
                .Then<COrderProcDlvyAgcListDlg>([&](COrderProcDlvyAgcListDlg& d) {
                    Pick(d, handOver ? LoopbackWorld::kSaenggakdaeroAgency.name : kOwnRiders.name);
                })
                .Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
                    const auto told = [&] {
                        const std::vector<std::string> texts = prompter.Texts();
                        return std::count(texts.begin(), texts.end(), "P2P 요청을 보냈습니다.");
                    };
                    if (handOver) {
                        ASSERT_TRUE(PumpUntil([&] { return told() == 1 && BusyCount(&d) == 0; }))
                            << "the hand-over was not told\n"
                            << AllLogs();
                    }
                    Click(d, "close");
                });
        }
        ASSERT_TRUE(InTheDetail(dlg, staff)) << AllLogs();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(code.empty());
        ASSERT_TRUE(PumpUntil([&] {
            return GetPrintThread().Idle() && OrderWriterIdle() &&
                   (!handOver || !StoredDelivery("dlvy_cplt_datetime").empty());
        })) << AllLogs();

        ASSERT_TRUE(AfterPasses(3)) << AllLogs();
        {
            SCOPED_TRACE("three passes after staff's act");
            EXPECT_EQ(QuestionsAbout(code), taken.asked)
                << "the relay asked about the ended request again";
            EXPECT_EQ(Reported(), reportedOnce);
            ExpectKept(OpenDelivery(dlg), taken, code);
        }
        End(dlg);
    }

    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    dlg.show();
    ASSERT_TRUE(AfterPasses(3)) << AllLogs();
    SCOPED_TRACE("a restart and three passes");
    EXPECT_EQ(QuestionsAbout(code), taken.asked) << "the relay asked about the ended request again";
    EXPECT_EQ(Reported(), reportedOnce);
    ExpectKept(OpenDelivery(dlg), taken, code);
    ExpectStoredKept(taken, code);
    EXPECT_EQ(DeliveryShown(dlg), handOver                      ? "P2P 요청"
                                  : std::string(row.end) == "5" ? "취소"
                                                                : "완료");
    EXPECT_EQ(Frames(), handOver ? 1u : 0u);
    const std::vector<std::string> told = prompter.Texts();
    EXPECT_EQ(std::count(told.begin(), told.end(), "P2P 요청을 보냈습니다."), handOver ? 1 : 0)
        << testing::PrintToString(told);
    End(dlg);
}

INSTANTIATE_TEST_SUITE_P(
    EachRow, EndInADetailRoadTest,
    ::testing::Values(
        EndInADetail{"CancelledThenClosed", "5", StaffThen::Close, false, false},
        EndInADetail{"CompletedThenClosed", "4", StaffThen::Close, false, false},
        EndInADetail{"CancelledThenHandedToSaenggakdaero", "5", StaffThen::HandToSaenggakdaero,
                     false, false},
        EndInADetail{"CancelledThenTheStoresOwnRider", "5", StaffThen::OwnRider, false, false},
        EndInADetail{"CompletedThenTheStoresOwnRider", "4", StaffThen::OwnRider, false, false},
        EndInADetail{"CalledInThisDetailCancelledThenClosed", "5", StaffThen::Close, true, false},
        EndInADetail{"OpenedAfterTheCancelThenHandedToSaenggakdaero", "5",
                     StaffThen::HandToSaenggakdaero, false, true},
        EndInADetail{"OpenedAfterTheCancelCalledAgainCancelledThenClosed", "5", StaffThen::Close,
                     false, true, true}),
    [](const ::testing::TestParamInfo<EndInADetail>& info) {
        return std::string(info.param.name);
    });

}  // namespace
