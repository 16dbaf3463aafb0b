// What leaves for an agency leaves only for the order and the request as they are when it is
// sent, in this process against the loopback world: the platform finishes the order while staff
// choose the agency or have the relay's call open, the relay ends a rider's request while the
// order's detail (or its call) is open. Nothing is sent or written for an order that finished or
// a request that ended, staff are told the state that stopped it, a rider of a cancelled order
// can still be called off, and a finished order's customer data stays masked everywhere.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "controls/pending_exchange.h"
#include "core/cipher.h"
#include "core/order_record.h"
#include "platform/order_journal.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "printing/print_thread.h"
#include "road_fixtures.h"
#include "secrets_scan.h"
#include "ui/delivery_call_answer.h"
#include "ui/modal_script.h"
#include "ui/order_proc_dlvy_agc_list_dlg.h"
#include "ui/order_proc_dlvy_call_dlg.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/tessaro_dlg.h"

namespace {

// Between Hold and Release (or a minute), the order store's update passes that would write
// order 7001 finished wait, their copies taken: the order the status pass finished stays among
// the open orders, finished and masked, as long as its row is not written. A pass before the
// finish goes on (the order thread's fetch writes what waits before it asks for the states).
// No probe is left behind.
class UpdatesHeld {
  public:
    UpdatesHeld() {
        SetOrderPassProbe([this](const char* pass) {
            if (std::string(pass) != "UpdateOrders" || !Finished()) return;
            std::unique_lock lock(m_gate);
            m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return !m_holding; });
        });
    }
    ~UpdatesHeld() {
        Release();
        SetOrderPassProbe({});
    }
    UpdatesHeld(const UpdatesHeld&) = delete;
    UpdatesHeld& operator=(const UpdatesHeld&) = delete;
    void Hold() {
        std::lock_guard lock(m_gate);
        m_holding = true;
    }
    void Release() {
        std::lock_guard lock(m_gate);
        m_holding = false;
        m_changed.notify_all();
    }

  private:
    static bool Finished() {
        std::lock_guard lock(g_csOrderMap);
        const OrderRecord* order =
            g_pOrderMap ? g_pOrderMap->FindOrder("Zentoba", "7001") : nullptr;
        return order && IsFinishedStatus(order->order_status);
    }

    std::mutex m_gate;
    std::condition_variable m_changed;
    bool m_holding = false;
};

constexpr char kMaskedPhone[] = "***-****-****";

// The changed-state box's first lines, naming the order's state `state`.
std::string ChangedStateBox(const std::string& state) {
    return "처리하는 동안 주문 상태가 바뀌었습니다.\n현재 상태: " + state;
}
// The same box where the delivery, not the order, stopped a request.
std::string DeliveryChangedBox(const std::string& state) {
    return "처리하는 동안 배달 상태가 바뀌었습니다.\n배달 상태: " + state;
}

class SendGateRoadTest : public RelayRoadTest {
  protected:
    // Open order 7001 as it is now; none when it left the open orders.
    static std::optional<OrderRecord> OpenOrder(CTessaroDlg& dlg) {
        std::lock_guard lock(g_csOrderMap);
        const OrderRecord* order = dlg.OpenOrders().FindOrder("Zentoba", "7001");
        return order ? std::optional<OrderRecord>(*order) : std::nullopt;
    }
    // A column of order 7001's row, decrypted.
    std::string ClearOrder(const char* column) const {
        const std::string stored = Stored("7001", column);
        std::string text;
        return DecryptText(stored, text) == 0 ? text : "<" + stored + ">";
    }
    // A column of the delivery row of request `code`.
    std::string StoredRequest(const std::string& code, const char* column) const {
        return WindowWorldTest::Stored("s_delivery", "dlvy_code = ?", {code}, column);
    }
    int DeliveryRows() const {
        int rows = 0;
        Database db;
        if (db.Open(world.UserFile("QV.mdb")) != 0) return -1;
        db.Query(
            "SELECT COUNT(*) AS n FROM s_delivery AS d JOIN s_order AS o ON o.order_id = "
            "d.order_id WHERE o.app_order_id = ?",
            {"7001"}, [&](const Row& row) { rows = row.Int("n"); });
        return rows;
    }
    // The customer's data of order 7001 masked in its row, its delivery row and, where it still
    // is, the open order.
    void ExpectMaskedInTheRows() const {
        EXPECT_EQ(ClearOrder("cust_phone"), kMaskedPhone);
        EXPECT_EQ(ClearDelivery("cust_phone"), kMaskedPhone);
        EXPECT_EQ(ClearDelivery("addr_detail"), "***");
        EXPECT_EQ(ClearDelivery("jibun_addr_num"), "***");
        EXPECT_EQ(ClearDelivery("gps_lat"), "***.*****");
        EXPECT_EQ(ClearDelivery("gps_lan"), "***.*****");
    }
    static void ExpectMasked(const OrderRecord& order) {
        EXPECT_EQ(order.cust_phone, kMaskedPhone);
        EXPECT_EQ(order.delivery.cust_phone, kMaskedPhone);
        EXPECT_EQ(order.delivery.addr_detail, "***");
        EXPECT_EQ(order.delivery.gps_lat, "***.*****");
    }
    // The order journal's entries of order 7001, as a start would read them.
    std::vector<OrderRecord> Journaled() const {
        std::vector<OrderRecord> entries;
        if (!std::filesystem::exists(JournalFile())) return entries;
        for (const OrderRecord& order :
             ReadOrderJournal(TempProgramFolder::ReadFile(JournalFile())))
            if (order.app_order_id == "7001") entries.push_back(order);
        return entries;
    }
    // The platform finishes order 7001 ("5" cancelled, "4" completed) and a status pass takes it:
    // back once the open order holds it (`held`: its row's write is held, so it stays open) or
    // it left the open orders with its row written.
    void ThePlatformFinishes(CTessaroDlg& dlg, const char* platformStatus, bool held,
                             UpdatesHeld& updates) {
        const std::string letter = std::string(platformStatus) == "5" ? "C" : "E";
        if (held) updates.Hold();
        world.platform.SetStatus("7001", platformStatus);
        ASSERT_TRUE(PumpUntil([&] {
            if (held) {
                const std::optional<OrderRecord> open = OpenOrder(dlg);
                return open && open->order_status == letter;
            }
            return !OpenOrder(dlg) && Stored("7001", "order_status") == letter && OrderWriterIdle();
        })) << AllLogs();
        if (held) {
            SCOPED_TRACE("the open order, finished while its row waits");
            ExpectMasked(*OpenOrder(dlg));
        }
    }
    // What the agencies were asked but the fee: every peer's count, the relay's fee questions
    // and status questions left out.
    std::map<std::string, std::size_t> Sent() {
        std::map<std::string, std::size_t> sent = world.AgencyRequests();
        sent["relay"] = world.relay.Envelopes("ORDER_SUBMIT").size() +
                        world.relay.Envelopes("ORDER_CHANGE").size() +
                        world.relay.Envelopes("ORDER_CANCEL").size();
        return sent;
    }
    std::size_t Told(const std::string& text) const {
        const std::vector<std::string> texts = prompter.Texts();
        return std::count(texts.begin(), texts.end(), text);
    }
    std::size_t ToldContaining(const std::string& part) const {
        const std::vector<std::string> texts = prompter.Texts();
        return std::count_if(texts.begin(), texts.end(), [&](const std::string& t) {
            return t.find(part) != std::string::npos;
        });
    }
    // The buttons the call offers now.
    static std::string CallActions(QWidget& call) {
        std::string shown;
        for (const char* name :
             {"submit", "modify", "cancel", "complete", "keepPending", "clearPending", "close"})
            if (auto* button = call.findChild<QAbstractButton*>(name);
                button && button->isVisibleTo(&call))
                shown += shown.empty() ? name : std::string(" ") + name;
        return shown;
    }
};

// ---- An order finished while staff choose ----

enum class Road { HandToSaenggakdaero, PickTheRelay, SubmitInTheCall };

struct FinishedWhileChoosing {
    const char* name;
    Road road;
    const char* platformStatus;  // "5" cancelled, "4" completed
    bool held;                   // the finished order's row waits: it is still open
};

void PrintTo(const FinishedWhileChoosing& row, std::ostream* out) {
    *out << row.name;
}

// Order 7001 accepted, its detail opened from the list; the platform cancels (or completes) it
// and a pass takes it while staff have the agency picker open and then pick 생각대로 or the
// relay, or while the relay's call is open with its fee and staff then press 배달요청. The order
// is either still open, finished and masked (its row's write held), or gone. No frame reaches the
// printer line, no agency is asked for a rider, a change or a hand-over (the relay's fee may be
// asked), no delivery is written to the order's rows, staff are told the order's state (never
// "P2P 요청을 보냈습니다." or "정상처리 되었습니다."), and the customer's phone and address are
// masked in the open order, the journal, both rows and the log. (Earlier versions went on from
// the detail's copy: the 생각대로 frame with the customer's address, a rider booked at the relay
// for a cancelled order, and the order's delivery row holding the customer's data again.)
class FinishedWhileChoosingRoadTest : public SendGateRoadTest,
                                      public ::testing::WithParamInterface<FinishedWhileChoosing> {
};

TEST_P(FinishedWhileChoosingRoadTest, NothingLeavesAndStaffAreToldTheOrdersState) {
    const FinishedWhileChoosing& row = GetParam();
    const std::string letter = std::string(row.platformStatus) == "5" ? "C" : "E";
    const std::string state = letter == "C" ? "취소" : "완료";
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    AcceptTheStoredOrder(dlg);
    if (HasFatalFailure()) return;
    ASSERT_EQ(StoredDelivery("dlvy_status"), "0");
    const std::map<std::string, std::size_t> before = Sent();
    const std::size_t frames = Frames();

    UpdatesHeld updates;
    std::string buttons;
    bool journalChecked = false;
    // Before the finished order's row is written: what it is still open with, and the journal.
    const auto whileHeld = [&] {
        if (!row.held) return;
        const std::optional<OrderRecord> open = OpenOrder(dlg);
        ASSERT_TRUE(open.has_value());
        EXPECT_EQ(open->order_status, letter);
        EXPECT_EQ(open->delivery.dlvy_status, "0");
        EXPECT_EQ(open->handoff_pending, 0);
        ExpectMasked(*open);
        ASSERT_TRUE(PumpUntil([&] {
            const std::vector<OrderRecord> entries = Journaled();
            return !entries.empty() && entries.back().order_status == letter;
        })) << "the journal holds the finished order";
        for (const OrderRecord& entry : Journaled()) {
            SCOPED_TRACE("the journal's entry");
            ExpectMasked(entry);
            EXPECT_EQ(entry.delivery.dlvy_status, "0");
        }
        journalChecked = true;
        updates.Release();
    };
    ModalScript staff;
    staff.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); });
    if (row.road == Road::SubmitInTheCall) {
        staff
            .Then<COrderProcDlvyAgcListDlg>(
                [](COrderProcDlvyAgcListDlg& d) { Pick(d, LoopbackWorld::kAgencyName); })
            .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& call) {
                ASSERT_TRUE(SettleScreen(call));
                ASSERT_FALSE(call.findChild<QLabel*>("totalFee")->text().trimmed().isEmpty());
                ThePlatformFinishes(dlg, row.platformStatus, row.held, updates);
                if (HasFatalFailure()) return;
                Click(call, "submit");
                // The call, busy for one turn, hears the state.
                ASSERT_TRUE(PumpUntil([&] {
                    return BusyCount(&call) == 0 && ToldContaining(ChangedStateBox(state)) > 0;
                })) << AllLogs();
                Click(call, "close");
            });
    } else {
        staff.Then<COrderProcDlvyAgcListDlg>([&](COrderProcDlvyAgcListDlg& d) {
            ThePlatformFinishes(dlg, row.platformStatus, row.held, updates);
            if (HasFatalFailure()) return;
            Pick(d, row.road == Road::HandToSaenggakdaero ? LoopbackWorld::kSaenggakdaeroAgency.name
                                                          : LoopbackWorld::kAgencyName);
        });
    }
    // The call does not open after the picker: the detail is back, told.
    staff.Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
        ASSERT_TRUE(PumpUntil([&] { return BusyCount(&d) == 0 && PendingExchangeCount() == 0; }));
        buttons.clear();
        for (const char* name : {"accept", "deliver", "cancel"})
            if (auto* button = d.findChild<QAbstractButton*>(name);
                button && button->isVisibleTo(&d))
                buttons += name;
        whileHeld();
        Click(d, "close");
    });
    ASSERT_TRUE(InTheDetail(dlg, staff)) << AllLogs();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PumpUntil([&] {
        return !OpenOrder(dlg) && Stored("7001", "order_status") == letter && OrderWriterIdle() &&
               GetPrintThread().Idle() && PendingExchangeCount() == 0;
    })) << AllLogs();
    End(dlg);

    EXPECT_EQ(journalChecked, row.held);
    EXPECT_EQ(buttons, "") << "a finished order is offered nothing";
    EXPECT_EQ(Sent(), before) << "an agency was asked for more than a fee";
    EXPECT_EQ(Frames(), frames) << "a hand-off frame on the printer line";
    EXPECT_EQ(Told("P2P 요청을 보냈습니다."), 0u) << testing::PrintToString(prompter.Texts());
    EXPECT_EQ(Told("정상처리 되었습니다."), 0u) << testing::PrintToString(prompter.Texts());
    EXPECT_GE(ToldContaining("현재 상태: " + state), 1u)
        << testing::PrintToString(prompter.Texts());
    // The order's rows: finished, its delivery never asked, the customer's data masked.
    EXPECT_EQ(Stored("7001", "order_status"), letter);
    EXPECT_EQ(DeliveryRows(), 1);
    EXPECT_EQ(StoredDelivery("dlvy_status"), "0");
    EXPECT_EQ(StoredDelivery("dlvy_code"), "");
    EXPECT_EQ(StoredDelivery("agc_code"), "");
    ExpectMaskedInTheRows();
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    EachRoad, FinishedWhileChoosingRoadTest,
    ::testing::Values(
        FinishedWhileChoosing{"CancelledGoneThenSaenggakdaero", Road::HandToSaenggakdaero, "5",
                              false},
        FinishedWhileChoosing{"CompletedStillOpenThenSaenggakdaero", Road::HandToSaenggakdaero, "4",
                              true},
        FinishedWhileChoosing{"CancelledStillOpenThenTheRelay", Road::PickTheRelay, "5", true},
        FinishedWhileChoosing{"CompletedGoneThenTheRelay", Road::PickTheRelay, "4", false},
        FinishedWhileChoosing{"CancelledGoneThenSubmit", Road::SubmitInTheCall, "5", false},
        FinishedWhileChoosing{"CompletedStillOpenThenSubmit", Road::SubmitInTheCall, "4", true}),
    [](const ::testing::TestParamInfo<FinishedWhileChoosing>& info) {
        return std::string(info.param.name);
    });

// ---- A rider of an order the platform finished ----

enum class RelayEnds { Never, BeforeTheOrder, AfterTheOrder };

struct FinishedOrdersRider {
    const char* name;
    const char* platformStatus;  // "5" cancelled, "4" completed; "" the order stays accepted
    bool held;                   // the finished order's row waits: it is still open
    RelayEnds relayEnds;         // when the relay names the request's end, before staff press
    const char* end;             // what it names then: "5" cancelled, "4" delivered
    int passesBetween;           // passes between the relay's end and 배달취소
    bool cancelHeld;             // the relay holds its answer to the cancel while a pass takes
                                 // the "5" it names from the cancel's receipt on
};

void PrintTo(const FinishedOrdersRider& row, std::ostream* out) {
    *out << row.name;
}

// A rider called at the relay ("1"); the relay's call open on it from the order's detail; the
// platform cancels (or completes) the order and a pass takes it: the order still open (its row's
// write held) or gone from the open orders, its delivery kept as its one record. Staff press
// 배달취소, and the relay, once it took the cancel, names "5" for the request as a relay does.
// - The rider still live: one ORDER_CANCEL, "배달 요청을 취소하였습니다.", the row "5" with the
//   customer's data masked and the time of staff's cancel, the cancel reported exactly once over
//   three passes and a second window, the relay never asked about the request once its cancel
//   was stored.
// - The relay ended the request first (before the order finished, or after it left, and two
//   passes before staff press): no ORDER_CANCEL, staff told the delivery's state in words that
//   cannot be read as the order's, the call then offering only 닫기, the end reported once, "4"
//   never turned into "5".
// - The relay holds its answer to the cancel while a pass takes its "5" (the order accepted, or
//   gone): the cancel reported once, by the pass that stored it.
// (Earlier versions asked the relay about the cancelled request of an order gone, took its "5"
// as news and reported the cancel a second time with the pass's time; sent ORDER_CANCEL for a
// request the relay had ended once the order left, storing "5" over a delivered "4" and
// reporting a completion and a cancel; and reported a cancel whose answer came after the pass's
// end.)
class FinishedOrdersRiderRoadTest : public SendGateRoadTest,
                                    public ::testing::WithParamInterface<FinishedOrdersRider> {
  protected:
    // The delivery of row `row` as order 7001's record holds it: the open order's, or the one
    // the map keeps of it once it left.
    static std::optional<OrderDeliveryPart> DeliveryNow(CTessaroDlg& dlg, int row) {
        std::lock_guard lock(g_csOrderMap);
        if (const OrderRecord* open = dlg.OpenOrders().FindOrder("Zentoba", "7001"))
            return open->delivery;
        if (const OrderRecord* kept = dlg.OpenOrders().LeftDelivery(row)) return kept->delivery;
        return std::nullopt;
    }
    // Back once a pass stored `end` for the request, in its record and its row, and reported it.
    bool APassStored(CTessaroDlg& dlg, int row, const std::string& code, const char* end) {
        return PumpUntil([&] {
            const std::optional<OrderDeliveryPart> now = DeliveryNow(dlg, row);
            return now && now->dlvy_status == end && StoredRequest(code, "dlvy_status") == end &&
                   Reported().size() == 1 && OrderWriterIdle();
        });
    }
};

TEST_P(FinishedOrdersRiderRoadTest, TheRiderIsCalledOffOnceOrItsEndIsToldAndReportedOnce) {
    const FinishedOrdersRider& row = GetParam();
    const bool finishes = *row.platformStatus != '\0';
    const bool relayEnded = row.relayEnds != RelayEnds::Never;
    // What the request ends as, and how its end is reported.
    const std::string ended = relayEnded ? row.end : "5";
    const std::vector<std::string> reportedOnce{ended == "5" ? "0" : "1"};
    std::string code, cancelledAt;
    int dlvyId = -1;
    std::size_t asked = 0;
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        CallARider(dlg, [](COrderProcDlvyAgcListDlg& d) { Pick(d, LoopbackWorld::kAgencyName); });
        if (HasFatalFailure()) return;
        code = StoredDelivery("dlvy_code");
        ASSERT_FALSE(code.empty());
        dlvyId = std::stoi(StoredDelivery("dlvy_id"));

        UpdatesHeld updates;
        auto cancelAnswer = std::make_shared<std::atomic<bool>>(false);
        if (row.cancelHeld) world.relay.HoldAnswers("ORDER_CANCEL", cancelAnswer);
        std::string offered, after;
        const auto relayEnds = [&] {
            RelayNames(code, row.end);
            ASSERT_TRUE(APassStored(dlg, dlvyId, code, row.end)) << AllLogs();
        };
        ModalScript act;
        act.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
            .Then<COrderProcDlvyAgcListDlg>(
                [](COrderProcDlvyAgcListDlg& d) { Pick(d, LoopbackWorld::kAgencyName); })
            .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& call) {
                ASSERT_TRUE(SettleScreen(call));
                offered = CallActions(call);
                if (row.relayEnds == RelayEnds::BeforeTheOrder) relayEnds();
                if (HasFatalFailure()) return;
                if (finishes) ThePlatformFinishes(dlg, row.platformStatus, row.held, updates);
                if (HasFatalFailure()) return;
                if (row.relayEnds == RelayEnds::AfterTheOrder) relayEnds();
                if (HasFatalFailure()) return;
                if (row.passesBetween > 0) {
                    ASSERT_TRUE(AfterPasses(row.passesBetween)) << AllLogs();
                }
                Click(call, "cancel");
                if (row.cancelHeld) {
                    // The relay has the cancel; a pass hears its "5" meanwhile and stores it.
                    ASSERT_TRUE(PumpUntil(
                        [&] { return world.relay.Envelopes("ORDER_CANCEL").size() == 1; }));
                    ASSERT_TRUE(APassStored(dlg, dlvyId, code, "5")) << AllLogs();
                    cancelAnswer->store(true);
                }
                if (!relayEnded && !row.cancelHeld) return;  // taken: the call ends by itself
                ASSERT_TRUE(PumpUntil([&] {
                    return BusyCount(&call) == 0 &&
                           ToldContaining("처리하는 동안 배달 상태가 바뀌었습니다.") == 1;
                })) << AllLogs();
                after = CallActions(call);
                Click(call, "close");
            })
            .Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
                ASSERT_TRUE(
                    PumpUntil([&] { return BusyCount(&d) == 0 && PendingExchangeCount() == 0; }));
                updates.Release();
                Click(d, "close");
            });
        ASSERT_TRUE(InTheDetail(dlg, act)) << AllLogs();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(PumpUntil([&] {
            const bool left =
                !finishes ||
                (!OpenOrder(dlg) && Stored("7001", "order_status") ==
                                        (std::string(row.platformStatus) == "5" ? "C" : "E"));
            return left && StoredRequest(code, "dlvy_status") == ended && OrderWriterIdle() &&
                   PendingExchangeCount() == 0;
        })) << AllLogs();
        cancelledAt =
            StoredRequest(code, ended == "5" ? "dlvy_cancel_datetime" : "dlvy_cplt_datetime");
        asked = QuestionsAbout(code);
        ASSERT_TRUE(AfterPasses(3)) << AllLogs();
        SCOPED_TRACE("three passes after staff's 배달취소");
        EXPECT_EQ(offered, "modify cancel close");
        if (relayEnded || row.cancelHeld) {
            EXPECT_EQ(after, finishes || ended == "4" ? "close" : "submit close")
                << "the call offers what the ended request allows";
            EXPECT_EQ(Told("배달 요청을 취소하였습니다."), 0u)
                << testing::PrintToString(prompter.Texts());
            EXPECT_EQ(ToldContaining("처리하는 동안 주문 상태가 바뀌었습니다."), 0u)
                << "told as the order's state: " << testing::PrintToString(prompter.Texts());
        } else {
            EXPECT_EQ(Told("배달 요청을 취소하였습니다."), 1u)
                << testing::PrintToString(prompter.Texts());
        }
        EXPECT_EQ(QuestionsAbout(code), asked) << "the relay asked about the ended request again";
        EXPECT_EQ(Reported(), reportedOnce);
        End(dlg);
    }

    // A second window: its start rebuilds the followed deliveries from the rows; this one ended.
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    dlg.show();
    ASSERT_TRUE(AfterPasses(3)) << AllLogs();
    SCOPED_TRACE("a second window and three passes");
    End(dlg);
    EXPECT_EQ(QuestionsAbout(code), asked) << "the relay asked about the ended request again";
    EXPECT_EQ(Reported(), reportedOnce);
    const std::vector<FakeRelay::Envelope> cancels = world.relay.Envelopes("ORDER_CANCEL");
    ASSERT_EQ(cancels.size(), relayEnded ? 0u : 1u);
    if (!cancels.empty()) {
        EXPECT_EQ(cancels[0].Member("dlvy_code"), code);
    }
    EXPECT_EQ(StoredRequest(code, "dlvy_status"), ended) << "\"4\" never turned into \"5\"";
    EXPECT_EQ(StoredRequest(code, ended == "5" ? "dlvy_cancel_datetime" : "dlvy_cplt_datetime"),
              cancelledAt)
        << "the time of whoever stored the end";
    EXPECT_FALSE(cancelledAt.empty());
    if (finishes) ExpectMaskedInTheRows();
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    EachRow, FinishedOrdersRiderRoadTest,
    ::testing::Values(
        FinishedOrdersRider{"CancelledStillOpen", "5", true, RelayEnds::Never, "", 0, false},
        FinishedOrdersRider{"CancelledGone", "5", false, RelayEnds::Never, "", 0, false},
        FinishedOrdersRider{"RelayCancelledThenTheOrderLeft", "5", false, RelayEnds::BeforeTheOrder,
                            "5", 0, false},
        FinishedOrdersRider{"TheOrderLeftThenTheRelayCancelled", "5", false,
                            RelayEnds::AfterTheOrder, "5", 0, false},
        FinishedOrdersRider{"TheOrderLeftThenTheRelayCancelledTwoPassesBefore", "5", false,
                            RelayEnds::AfterTheOrder, "5", 2, false},
        FinishedOrdersRider{"RelayDeliveredThenTheOrderCompletedAndLeft", "4", false,
                            RelayEnds::BeforeTheOrder, "4", 0, false},
        FinishedOrdersRider{"ACancelHeldWhileAPassTakesTheRelaysEnd", "", false, RelayEnds::Never,
                            "", 0, true},
        FinishedOrdersRider{"ACancelHeldWhileAPassTakesTheRelaysEndTheOrderGone", "5", false,
                            RelayEnds::Never, "", 0, true}),
    [](const ::testing::TestParamInfo<FinishedOrdersRider>& info) {
        return std::string(info.param.name);
    });

// ---- What the call puts back of an order that finished ----

// How the call's copy gets back the address its edit began from: the call's 닫기, the address
// edit's 취소 (which asks that place's fee again, then 닫기), or no edit at all (닫기).
enum class PutBack { Close, AddrCancel, NoEdit };
// Which comes first once the order finished: the detail's follow (its box told over the call,
// the copy masked) or staff's put-back.
enum class Turn { FollowFirst, PutBackFirst };

struct FinishedUnderTheCall {
    const char* name;
    const char* platformStatus;  // "5" cancelled, "4" completed
    bool held;                   // the finished order's row waits: it is still open
    PutBack putBack;
    Turn turn;
};

void PrintTo(const FinishedUnderTheCall& row, std::ostream* out) {
    *out << row.name;
}

// The customer's data in the clear, as the order came and the address search placed it (역삼동
// 823, 테헤란로 152 강남파이낸스센터, "101동 1203호", 37.5012 127.0366 and 37.5006 127.0364,
// 010-1234-5678) and as staff checked another place in the call (삼성동 159, 봉은사로 524,
// "2층 안쪽", 37.5110 127.0590): what of it `text` holds.
std::vector<std::string> ClearPartsIn(const std::string& text) {
    std::vector<std::string> found;
    for (const char* part :
         {"823", "테헤란로", "152", "강남파이낸스센터", "101동", "1203호", "37.5012", "127.0366",
          "37.5006", "127.0364", "010-", "159", "봉은사로", "524", "2층", "37.5110", "127.0590"})
        if (text.find(part) != std::string::npos) found.push_back(part);
    return found;
}

// Order 7001 accepted, its detail opened from the list and the relay's call open on it; in the
// edit rows staff checked another place (주소수정, 주소확인: 삼성동 159, no 저장). The platform
// cancels (or completes) the order and a pass takes it: it is still open, finished and masked
// (its row's write held), or gone. Then, in either turn, the detail's follow tells staff and
// masks the copy, and staff put the address back (닫기, or 취소 and 닫기). The call shows the
// customer's phone and address masked once told; the fee 취소 asks carries no clear part of
// either address; and the detail, once the call is closed, shows and holds the address and
// coordinates masked, as do the rows. (Earlier versions put back the address the edit began
// from, taken before the masks: the detail showed "역삼동 823 … (테헤란로 152 …)" and held the
// coordinates in the clear, 취소 sent them to the relay, and the call went on showing the phone
// and address detail after it told the order was cancelled.)
class FinishedUnderTheCallRoadTest : public SendGateRoadTest,
                                     public ::testing::WithParamInterface<FinishedUnderTheCall> {
  protected:
    // The platform finishes order 7001 and a pass takes it, waited for without running the
    // window's events: the follow, which the pass's redraw brings, has not run when it returns.
    // A pass whose write is held posts its redraw only after that write: the test posts the one
    // the pass would, which the window takes once staff's turn in the call is over.
    void FinishesUnseen(CTessaroDlg& dlg, const FinishedUnderTheCall& row, UpdatesHeld& updates) {
        const std::string letter = std::string(row.platformStatus) == "5" ? "C" : "E";
        if (row.held) updates.Hold();
        world.platform.SetStatus("7001", row.platformStatus);
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto taken = [&] {
            const std::optional<OrderRecord> open = OpenOrder(dlg);
            if (row.held) return open && open->order_status == letter;
            return !open && Stored("7001", "order_status") == letter && OrderWriterIdle();
        };
        while (!taken() && std::chrono::steady_clock::now() < bound) QThread::msleep(5);
        ASSERT_TRUE(taken()) << AllLogs();
        if (row.held) dlg.Post(WM_ORDER_REDRAW);
    }
    // What the call shows of the customer: the phone and, visible or not, the address's values
    // and edit boxes.
    static std::string CallShows(COrderProcDlvyCallDlg& call) {
        std::string shown = call.findChild<QLabel*>("phone")->text().toStdString();
        for (const char* value : {"jibunValue", "roadValue", "detailValue"})
            shown += "|" + call.findChild<QLabel*>(value)->text().toStdString();
        for (const char* box : {"jibunBox", "roadBox", "detailBox"})
            shown += "|" + call.findChild<QLineEdit*>(box)->text().toStdString();
        return shown;
    }
    // The address members of the fee checks the relay received, from the one numbered `from`
    // (counted from 0) on.
    std::vector<std::string> QuotedAddressesSince(std::size_t from) const {
        std::vector<std::string> quoted;
        const auto quotes = world.relay.Envelopes("ORDER_CHARGE_INFO");
        for (std::size_t i = from; i < quotes.size(); ++i) {
            std::string sent;
            for (const char* member : {"old_addr", "new_addr", "addr_detail", "gps_lat", "gps_lon"})
                sent += quotes[i].Member(member) + "|";
            quoted.push_back(sent);
        }
        return quoted;
    }
};

TEST_P(FinishedUnderTheCallRoadTest, TheCustomerStaysMaskedWhateverIsPutBack) {
    const FinishedUnderTheCall& row = GetParam();
    const std::string letter = std::string(row.platformStatus) == "5" ? "C" : "E";
    const std::string followed =
        "주문 상태가 바뀌었습니다.\n현재 상태: " + std::string(letter == "C" ? "취소" : "완료");
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    AcceptTheStoredOrder(dlg);
    if (HasFatalFailure()) return;

    UpdatesHeld updates;
    std::string callOnceTold, label, phone;
    std::vector<std::string> quotedOnCancel;
    std::optional<OrderRecord> copy;
    const auto told = [&] { return Told(followed) > 0; };
    ModalScript staff;
    staff.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
        .Then<COrderProcDlvyAgcListDlg>(
            [](COrderProcDlvyAgcListDlg& d) { Pick(d, LoopbackWorld::kAgencyName); })
        .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& call) {
            if (row.putBack == PutBack::NoEdit)
                ASSERT_TRUE(SettleScreen(call));
            else
                CheckAnotherAddress(call);
            if (HasFatalFailure()) return;
            FinishesUnseen(dlg, row, updates);
            if (HasFatalFailure()) return;
            if (row.turn == Turn::FollowFirst) {
                ASSERT_TRUE(PumpUntil([&] { return told() && BusyCount(&call) == 0; }))
                    << AllLogs();
                callOnceTold = CallShows(call);
            }
            if (row.putBack == PutBack::AddrCancel) {
                const std::size_t quotes = world.relay.Envelopes("ORDER_CHARGE_INFO").size();
                Click(call, "addrCancel");
                ASSERT_TRUE(SettleScreen(call));
                quotedOnCancel = QuotedAddressesSince(quotes);
                // Put back before the follow: it comes while the call is open, and tells.
                ASSERT_TRUE(PumpUntil([&] { return told() && BusyCount(&call) == 0; }))
                    << AllLogs();
                if (row.turn == Turn::PutBackFirst) callOnceTold = CallShows(call);
            }
            Click(call, "close");
        })
        .Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
            ASSERT_TRUE(PumpUntil(
                [&] { return told() && BusyCount(&d) == 0 && PendingExchangeCount() == 0; }));
            label = d.findChild<QLabel*>("address")->text().toStdString();
            phone = d.findChild<QLabel*>("phone")->text().toStdString();
            copy = *d.m_pOrder;
            updates.Release();
            Click(d, "close");
        });
    ASSERT_TRUE(InTheDetail(dlg, staff)) << AllLogs();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PumpUntil([&] {
        return !OpenOrder(dlg) && Stored("7001", "order_status") == letter && OrderWriterIdle() &&
               PendingExchangeCount() == 0;
    })) << AllLogs();
    End(dlg);

    if (row.turn == Turn::FollowFirst || row.putBack == PutBack::AddrCancel) {
        SCOPED_TRACE("the call, told the order's state");
        EXPECT_EQ(ClearPartsIn(callOnceTold), std::vector<std::string>{}) << callOnceTold;
        EXPECT_EQ(callOnceTold.substr(0, callOnceTold.find('|')), std::string(" ") + kMaskedPhone);
    }
    if (row.putBack == PutBack::AddrCancel) {
        ASSERT_FALSE(quotedOnCancel.empty()) << "취소 asks the fee of the place put back";
        for (const std::string& quoted : quotedOnCancel)
            EXPECT_EQ(ClearPartsIn(quoted), std::vector<std::string>{}) << quoted;
    }
    SCOPED_TRACE("the detail, once the call is closed");
    EXPECT_EQ(ClearPartsIn(label), std::vector<std::string>{}) << label;
    EXPECT_EQ(phone, kMaskedPhone);
    ASSERT_TRUE(copy.has_value());
    ExpectMasked(*copy);
    const OrderDeliveryPart& d = copy->delivery;
    for (const RecordText* part : {&d.jibun_addr_num, &d.road_addr, &d.road_addr_num,
                                   &d.addr_detail, &d.get_zentoba_addr, &d.get_zentoba_road})
        EXPECT_EQ(*part, "***");
    EXPECT_EQ(d.gps_lan, "***.*****");
    // The place the edit began from, as far as the masks leave it.
    EXPECT_EQ(d.jibun_addr3, "역삼동");
    ExpectMaskedInTheRows();
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    EachTurn, FinishedUnderTheCallRoadTest,
    ::testing::Values(
        FinishedUnderTheCall{"FollowThenCloseStillOpen", "5", true, PutBack::Close,
                             Turn::FollowFirst},
        FinishedUnderTheCall{"FollowThenCloseGone", "5", false, PutBack::Close, Turn::FollowFirst},
        FinishedUnderTheCall{"CloseThenFollowStillOpen", "5", true, PutBack::Close,
                             Turn::PutBackFirst},
        FinishedUnderTheCall{"CloseThenFollowGone", "5", false, PutBack::Close, Turn::PutBackFirst},
        FinishedUnderTheCall{"FollowThenAddrCancelStillOpen", "5", true, PutBack::AddrCancel,
                             Turn::FollowFirst},
        FinishedUnderTheCall{"FollowThenAddrCancelGone", "5", false, PutBack::AddrCancel,
                             Turn::FollowFirst},
        FinishedUnderTheCall{"AddrCancelThenFollowStillOpen", "5", true, PutBack::AddrCancel,
                             Turn::PutBackFirst},
        FinishedUnderTheCall{"AddrCancelThenFollowGone", "5", false, PutBack::AddrCancel,
                             Turn::PutBackFirst},
        FinishedUnderTheCall{"NoEditCancelledStillOpen", "5", true, PutBack::NoEdit,
                             Turn::FollowFirst},
        FinishedUnderTheCall{"NoEditCompletedGone", "4", false, PutBack::NoEdit,
                             Turn::FollowFirst}),
    [](const ::testing::TestParamInfo<FinishedUnderTheCall>& info) {
        return std::string(info.param.name);
    });

// ---- A request the relay ended while the detail is open ----

enum class InTheCall { Submit, Close, Modify, Cancel };

struct EndedRequest {
    const char* name;
    const char* end;      // what the relay names: "5" cancelled, "4" completed
    bool callOpen;        // the call was already open when the relay ended the request
    InTheCall then;       // what staff press in the call
    const char* offered;  // the call's buttons when staff press
};

void PrintTo(const EndedRequest& row, std::ostream* out) {
    *out << row.name;
}

// A rider called at the relay ("1"); the order's detail opened from the list; the relay names
// the request's end and a pass takes and reports it. In that same detail staff press 주문배달 →
// the relay: the call starts from the request as it is now, offering 배달요청 after a cancel (a
// new request, followed from then on) and only 닫기 after a completion, never 배달수정 or
// 배달취소 of the ended request. With the call already open when the relay ended it, 배달수정 and
// 배달취소 send nothing and staff are told the delivery's state. Three passes and a restart: the
// end reported exactly once, the relay never asked about the ended request again, "4" never
// turned into "5". (Earlier versions opened the call on the detail's "1", sent ORDER_CHANGE or
// ORDER_CANCEL for the ended request, took its answer over the pass's end and reported the end a
// second time, or a cancel after a completion.)
class EndedRequestRoadTest : public SendGateRoadTest,
                             public ::testing::WithParamInterface<EndedRequest> {
  protected:
    // The relay names the end of request `code`; back once a pass took it into the open order
    // and its row and the report server has it.
    void TheRelayEnds(CTessaroDlg& dlg, const std::string& code, const char* end) {
        RelayNames(code, end);
        ASSERT_TRUE(PumpUntil([&] {
            const std::optional<OrderRecord> open = OpenOrder(dlg);
            return open && open->delivery.dlvy_status == end &&
                   StoredRequest(code, "dlvy_status") == end && Reported().size() == 1 &&
                   OrderWriterIdle();
        })) << AllLogs();
    }
};

TEST_P(EndedRequestRoadTest, TheCallActsOnlyOnTheRequestAsItIsNow) {
    const EndedRequest& row = GetParam();
    const bool cancelled = std::string(row.end) == "5";
    const std::vector<std::string> reportedOnce{cancelled ? "0" : "1"};
    std::string code, newCode;
    std::size_t asked = 0;
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        CallARider(dlg, [](COrderProcDlvyAgcListDlg& d) { Pick(d, LoopbackWorld::kAgencyName); });
        if (HasFatalFailure()) return;
        code = StoredDelivery("dlvy_code");
        ASSERT_FALSE(code.empty());
        const std::size_t toldDone = Told("정상처리 되었습니다.");

        std::string offered, after;
        ModalScript staff;
        staff.Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
            if (!row.callOpen) {
                TheRelayEnds(dlg, code, row.end);
                if (HasFatalFailure()) return;
                // The detail follows the delivery without a box.
                ASSERT_TRUE(PumpUntil([&] { return d.m_pOrder->delivery.dlvy_status == row.end; }))
                    << AllLogs();
            }
            Click(d, "deliver");
        });
        staff
            .Then<COrderProcDlvyAgcListDlg>(
                [](COrderProcDlvyAgcListDlg& d) { Pick(d, LoopbackWorld::kAgencyName); })
            .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& call) {
                ASSERT_TRUE(SettleScreen(call));
                if (row.callOpen) {
                    EXPECT_EQ(CallActions(call), "modify cancel close");
                    TheRelayEnds(dlg, code, row.end);
                    if (HasFatalFailure()) return;
                }
                offered = CallActions(call);
                switch (row.then) {
                    case InTheCall::Close:
                        Click(call, "close");
                        return;
                    case InTheCall::Submit:
                        Click(call, "submit");
                        return;  // taken: the call ends by itself
                    case InTheCall::Modify:
                    case InTheCall::Cancel:
                        Click(call, row.then == InTheCall::Modify ? "modify" : "cancel");
                        // Named as the delivery's state: the order itself is still 접수.
                        ASSERT_TRUE(PumpUntil([&] {
                            return BusyCount(&call) == 0 && ToldContaining(DeliveryChangedBox(
                                                                cancelled ? "취소" : "완료")) == 1;
                        })) << AllLogs();
                        EXPECT_EQ(ToldContaining("주문 상태가 바뀌었습니다."), 0u)
                            << testing::PrintToString(prompter.Texts());
                        after = CallActions(call);
                        Click(call, "close");
                        return;
                }
            })
            .Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
                ASSERT_TRUE(
                    PumpUntil([&] { return BusyCount(&d) == 0 && PendingExchangeCount() == 0; }));
                Click(d, "close");
            });
        ASSERT_TRUE(InTheDetail(dlg, staff)) << AllLogs();
        if (HasFatalFailure()) return;
        EXPECT_EQ(offered, row.offered);
        if (row.then == InTheCall::Modify || row.then == InTheCall::Cancel) {
            EXPECT_EQ(after, cancelled ? "submit close" : "close") << "the buttons follow the end";
        }
        if (row.then == InTheCall::Submit) {
            ASSERT_TRUE(PumpUntil([&] {
                const std::optional<OrderRecord> open = OpenOrder(dlg);
                return open && open->delivery.dlvy_status == "1" &&
                       open->delivery.dlvy_code != code && OrderWriterIdle();
            })) << AllLogs();
            newCode = OpenOrder(dlg)->delivery.dlvy_code;
            EXPECT_EQ(Told("정상처리 되었습니다."), toldDone + 1);
        }
        asked = QuestionsAbout(code);
        ASSERT_TRUE(AfterPasses(3)) << AllLogs();
        SCOPED_TRACE("three passes after staff's act");
        EXPECT_EQ(QuestionsAbout(code), asked) << "the relay asked about the ended request again";
        EXPECT_EQ(Reported(), reportedOnce);
        if (!newCode.empty()) {
            EXPECT_GT(QuestionsAbout(newCode), 0u) << "the new request followed";
        }
        End(dlg);
    }

    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    dlg.show();
    ASSERT_TRUE(AfterPasses(3)) << AllLogs();
    SCOPED_TRACE("a restart and three passes");
    EXPECT_EQ(QuestionsAbout(code), asked) << "the relay asked about the ended request again";
    EXPECT_EQ(Reported(), reportedOnce);
    EXPECT_EQ(StoredRequest(code, "dlvy_status"), row.end) << "the end the pass took";
    EXPECT_EQ(world.relay.Envelopes("ORDER_CHANGE").size(), 0u);
    EXPECT_EQ(world.relay.Envelopes("ORDER_CANCEL").size(), 0u);
    EXPECT_EQ(world.relay.Envelopes("ORDER_SUBMIT").size(), newCode.empty() ? 1u : 2u);
    const std::optional<OrderRecord> open = OpenOrder(dlg);
    ASSERT_TRUE(open.has_value());
    if (newCode.empty()) {
        EXPECT_EQ(open->delivery.dlvy_code, code);
        EXPECT_EQ(open->delivery.dlvy_status, row.end);
    } else {
        EXPECT_EQ(open->delivery.dlvy_code, newCode);
        EXPECT_EQ(open->delivery.dlvy_status, "1");
        EXPECT_EQ(StoredRequest(newCode, "dlvy_status"), "1");
    }
    // No box of the detail's for a move of its delivery.
    EXPECT_EQ(ToldContaining("주문 상태가 바뀌었습니다.\n현재 상태: 접수"), 0u)
        << testing::PrintToString(prompter.Texts());
    End(dlg);
}

INSTANTIATE_TEST_SUITE_P(
    EachRow, EndedRequestRoadTest,
    ::testing::Values(
        EndedRequest{"CancelledThenCalledAgain", "5", false, InTheCall::Submit, "submit close"},
        EndedRequest{"CompletedOffersOnlyClose", "4", false, InTheCall::Close, "close"},
        EndedRequest{"CancelledWhileTheCallIsOpenThenModify", "5", true, InTheCall::Modify,
                     "modify cancel close"},
        EndedRequest{"CancelledWhileTheCallIsOpenThenCancel", "5", true, InTheCall::Cancel,
                     "modify cancel close"},
        EndedRequest{"CompletedWhileTheCallIsOpenThenModify", "4", true, InTheCall::Modify,
                     "modify cancel close"},
        EndedRequest{"CompletedWhileTheCallIsOpenThenCancel", "4", true, InTheCall::Cancel,
                     "modify cancel close"}),
    [](const ::testing::TestParamInfo<EndedRequest>& info) {
        return std::string(info.param.name);
    });

}  // namespace
