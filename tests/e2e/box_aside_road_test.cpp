// A box of the main window's that waits its turn (the journal's notice, the 생각대로 hand-offs'
// box, the order store's box) when a new order comes, in this process against the loopback
// world: the box steps aside for the popup and its detail, is never open at once with them, and
// comes back after them with its words.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "controls/pending_exchange.h"
#include "core/order_record.h"
#include "platform/order_journal.h"
#include "platform/order_store.h"
#include "road_fixtures.h"
#include "ui/delivery_popup_dlg.h"
#include "ui/modal_script.h"
#include "ui/order_proc_dlvy_agc_list_dlg.h"
#include "ui/order_proc_dlvy_call_dlg.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/order_submit_dlg.h"
#include "ui/tessaro_dlg.h"

namespace {

// The boxes as TestPrompter answers them; notes whether the journal's notice was told while a
// popup or another window was open.
class NoticeReader : public TestPrompter {
  public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        const int answer = TestPrompter::MessageBox(text, caption, type);
        if (text.find(kJournalNoticeText) == std::string::npos) return answer;
        ++notices;
        if (QApplication::activeModalWidget()) windowUnderNotice = true;
        return answer;
    }
    int notices = 0;
    bool windowUnderNotice = false;
};

// A journal found damaged, whose notice comes while new orders ring: the popup and the notice
// are never open at once (the notice waits for the popup; a popup that is to ring while the
// notice is open closes it and rings, and the notice opens again after it); a start that ended with
// the notice unanswered tells it again; it names an order QV.mdb holds with the doubt on its last
// change, and a number read from a damaged entry as unsure.
TEST_F(OrderJournalRoadTest, TheJournalsNoticeAndANewOrderPopupAreNeverOpenAtOnce) {
    // B7001 stored new and seen; B7002 stored new, its popup ended by the program's close.
    world.AddOrder("7002", "B7002");
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        bool closed = false;
        PopupStaff staff([&](CDeliveryPopupDlg& popup, int n) {
            if (n == 1) {
                Click(popup, "btnClose");
                return;
            }
            ASSERT_TRUE(PumpUntil([&] {
                return Stored("7001", "order_check") == "1" &&
                       Stored("7002", "order_status") == "O" && OrderWriterIdle();
            })) << folder.ReadLog();
            closed = true;
            dlg.OnClose();
        });
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] { return closed; })) << folder.ReadLog();
        dlg.OnDestroy();
    }
    ASSERT_EQ(Stored("7002", "order_check"), "0");
    // The journal the run left, damaged in both of its entries: B7001 accepted, and B9907.
    OrderRecord accepted = AcceptedEntry("7001"), other = AcceptedEntry("9907");
    std::string journal = OrderJournalText({&accepted, &other});
    for (std::size_t at = journal.find("order_status=M"); at != std::string::npos;
         at = journal.find("order_status=M", at + 1))
        journal[at + 13] = 'X';
    const std::string journalPath = world.UserFile("unstored_orders.journal");
    TempProgramFolder::WriteFile(journalPath, journal);
    NoticeReader reader;
    std::vector<std::string> popupsUnderNotice;
    const auto logged = [this](std::size_t from, const std::string& line) {
        return folder.ReadLog().find(line, from) != std::string::npos;
    };

    // A start whose popup (B7002, loaded unseen) rings before the first paint: the notice waits
    // for it, and the program is closed before staff end the popup.
    std::size_t run = folder.ReadLog().size();
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        bool closed = false;
        PopupStaff staff([&](CDeliveryPopupDlg&, int) {
            if (closed) return;
            dlg.show();
            ASSERT_TRUE(PumpUntil([&] { return logged(run, "the order journal's notice waits"); }))
                << folder.ReadLog().substr(run);
            closed = true;
            dlg.OnClose();
        });
        ASSERT_TRUE(PumpUntil([&] { return closed; })) << folder.ReadLog().substr(run);
        dlg.OnDestroy();
    }
    EXPECT_EQ(reader.notices, 0);
    EXPECT_TRUE(std::filesystem::exists(journalPath + ".notice"));

    // The next start, its boxes real ones: the popup first again, the notice after it; a new
    // order comes while the notice is open, and its popup rings at once, the notice's box closed
    // first; the notice opens again after the popup, and staff answer it then.
    run = folder.ReadLog().size();
    ShownBoxes boxes;
    int noticesShown = 0;
    bool noticeVisible = false;
    BoxStaff boxStaff([&](QMessageBox& box, bool shown) {
        if (box.text().toStdString().find(kJournalNoticeText) == std::string::npos) {
            if (shown) QTimer::singleShot(0, &box, [&box] { box.accept(); });
            return;
        }
        noticeVisible = shown;
        if (!shown) return;
        if (++noticesShown == 1)
            world.AddOrder("7003", "B7003");
        else
            QTimer::singleShot(0, &box, [&box] { box.accept(); });
    });
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        PopupStaff staff([&](CDeliveryPopupDlg& popup, int n) {
            if (noticeVisible) popupsUnderNotice.push_back(std::to_string(n));
            if (n == 1) {
                dlg.show();
                ASSERT_TRUE(
                    PumpUntil([&] { return logged(run, "the order journal's notice waits"); }));
            }
            Click(popup, "btnClose");
            // The rest after a popup closed without accepting.
            clock.Advance(std::chrono::seconds(4));
        });
        ASSERT_TRUE(PumpUntil([&] {
            return staff.opened == 2 && logged(run, "the order journal's notice is answered");
        })) << folder.ReadLog().substr(run);
        End(dlg);
    }
    EXPECT_EQ(noticesShown, 2) << folder.ReadLog().substr(run);
    EXPECT_TRUE(logged(run, "the order journal's notice steps aside for a new order's popup"));
    EXPECT_TRUE(popupsUnderNotice.empty()) << testing::PrintToString(popupsUnderNotice);
    EXPECT_TRUE(RangSince(run, "7003"));
    std::string told;
    for (const std::string& text : boxes.Texts())
        if (text.find(kJournalNoticeText) != std::string::npos) told = text;
    EXPECT_NE(told.find("B7001 (저장된 상태가 최신이 아닐 수 있음)"), std::string::npos) << told;
    EXPECT_NE(told.find("B9907 (손상된 기록에서 읽은 번호라 정확하지 않을 수 있음)"),
              std::string::npos)
        << told;
    EXPECT_FALSE(std::filesystem::exists(journalPath + ".notice")) << "answered: not told again";
}

// A box of the main window's own that waits its turn, and how a start comes to tell it.
enum class BoxInTurnKind { None, UnsureHandOff, DamagedJournal, HeldStore };

struct BoxAsideCase {
    const char* name;
    BoxInTurnKind box;
    bool handOver;  // 주문배달 → 생각대로 in the popup's detail; else the relay agency's fee
};

class BoxAsideRoadTest : public OrderJournalRoadTest,
                         public ::testing::WithParamInterface<BoxAsideCase> {};

// A box in turn stands open (the 생각대로 hand-offs' box of a journal holding a hand-off's mark,
// the notice of a damaged journal entry, the order store's box while another connection holds
// QV.mdb) when a new order comes. The box steps aside for its popup; staff accept from the popup
// and, in that detail, 주문배달 → the relay agency shows the fee, or 주문배달 → 생각대로 puts one
// frame on the line and shows "P2P 요청을 보냈습니다.". No box in turn shows while the popup or
// its detail is open, and never two boxes at once. Once the detail is closed the next new order
// rings its popup, and the box comes back with its words and is answered. Without a box the same
// steps give the same outcome. Earlier versions counted the box that stepped aside as open until
// its run returned, which it could not before the detail closed: the detail's answers waited for
// it, the call dialog greyed with no fee, and the detail could not be closed.
TEST_P(BoxAsideRoadTest, ABoxThatSteppedAsideHoldsNoScreen) {
    const BoxAsideCase c = GetParam();
    if (c.handOver) world.LinkAgency(LoopbackWorld::kSaenggakdaeroAgency, "P2P");
    const char* boxText = nullptr;  // what the box says first
    const char* answeredLine = nullptr;
    switch (c.box) {
        case BoxInTurnKind::None:
            break;
        case BoxInTurnKind::UnsureHandOff: {
            OrderRecord handedOver = AcceptedEntry("7101");
            handedOver.delivery.dlvy_status = "9";
            handedOver.delivery.dlvy_cplt_datetime = handedOver.order_datetime;
            handedOver.handoff_pending = kHandOffToGo;
            TempProgramFolder::WriteFile(JournalFile(), OrderJournalText({&handedOver}));
            boxText = kHandOffBoxText;
            answeredLine = "the 생각대로 hand-offs' box is answered";
            break;
        }
        case BoxInTurnKind::DamagedJournal: {
            OrderRecord damaged = AcceptedEntry("9907");
            std::string journal = OrderJournalText({&damaged});
            journal[journal.find("order_status=M") + 13] = 'X';
            TempProgramFolder::WriteFile(JournalFile(), journal);
            boxText = kJournalNoticeText;
            answeredLine = "the order journal's notice is answered";
            break;
        }
        case BoxInTurnKind::HeldStore:
            boxText = "다른 프로그램이 데이터베이스 파일을 사용하고 있어";
            answeredLine = "the order store's box is answered";
            break;
    }
    const std::size_t run = folder.ReadLog().size();
    ShownBoxes boxes;
    int boxInTurnShown = 0;
    bool boxInTurnOverAWindow = false, twoBoxesAtOnce = false, nextPopupClosed = false;
    std::vector<std::string> told;
    const auto isBoxInTurn = [&](const QMessageBox& box) {
        return boxText && box.text().toStdString().find(boxText) != std::string::npos;
    };
    const auto answer = [](QMessageBox& box) {
        QTimer::singleShot(0, &box, [guard = QPointer<QMessageBox>(&box)] {
            if (!guard || !guard->isVisible()) return;
            PressYesOrOk(*guard);
        });
    };
    BoxStaff boxStaff([&](QMessageBox& box, bool shown) {
        if (!shown) return;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != &box && window->isVisible() && qobject_cast<QMessageBox*>(window))
                twoBoxesAtOnce = true;
        if (!isBoxInTurn(box)) {
            told.push_back(box.text().toStdString());
            answer(box);
            return;
        }
        ++boxInTurnShown;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != &box && window->isVisible() && qobject_cast<QDialog*>(window))
                boxInTurnOverAWindow = true;
        if (boxInTurnShown == 1) {
            // Staff have not answered it when a new order comes.
            world.AddOrder("7003", "B7003");
        } else if (nextPopupClosed) {
            answer(box);
        }
    });

    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog().substr(run);
    if (c.box == BoxInTurnKind::HeldStore) Hold();
    std::string fee;
    ModalScript detail;
    detail.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
        .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
        .Then<COrderProcDlvyAgcListDlg>([&](COrderProcDlvyAgcListDlg& d) {
            Pick(d, c.handOver ? LoopbackWorld::kSaenggakdaeroAgency.name
                               : LoopbackWorld::kAgencyName);
        });
    if (c.handOver) {
        detail.Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
            ASSERT_TRUE(PumpUntil([&] {
                return std::count(told.begin(), told.end(), "P2P 요청을 보냈습니다.") == 1 &&
                       BusyCount(&d) == 0;
            })) << "no answer of the hand-off in the detail\n"
                << folder.ReadLog().substr(run);
            Click(d, "close");
            world.AddOrder("7004", "B7004");
        });
    } else {
        detail
            .Then<COrderProcDlvyCallDlg>(
                [&](COrderProcDlvyCallDlg& d) { ReadTheFeeAndClose(d, fee, run); })
            .Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
                Click(d, "close");
                world.AddOrder("7004", "B7004");
            });
    }
    PopupStaff popups([&](CDeliveryPopupDlg& popup, int n) {
        // 7001 at the start, then 7003 (accepted), then 7004.
        if (n == 2) {
            Click(popup, "btnAccept");
            return;
        }
        Click(popup, "btnClose");
        // The rest after a popup closed without accepting.
        clock.Advance(std::chrono::seconds(4));
        // With no box to come, the next order comes once the first popup is closed.
        if (n == 1 && c.box == BoxInTurnKind::None) world.AddOrder("7003", "B7003");
        if (n == 3) nextPopupClosed = true;
    });
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] {
        return detail.Finished() && nextPopupClosed &&
               (!answeredLine || LogSinceHas(run, answeredLine));
    })) << folder.ReadLog().substr(run);
    End(dlg);
    if (c.box == BoxInTurnKind::HeldStore) LetGo();

    EXPECT_EQ(popups.opened, 3);
    EXPECT_TRUE(RangSince(run, "7003"));
    EXPECT_TRUE(RangSince(run, "7004"));
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7003"), 1u);
    if (c.handOver) {
        EXPECT_EQ(world.printer.Times("[생각대로 배달대행 접수]"), 1u);
    } else {
        EXPECT_FALSE(fee.empty());
        EXPECT_EQ(world.printer.Times("[생각대로 배달대행 접수]"), 0u);
    }
    EXPECT_FALSE(twoBoxesAtOnce);
    // The popup's detail and its call dialog asked about 7003: none of their answers waited.
    ExpectNoAnswerWaitedForABox(run, "7003");
    if (c.box == BoxInTurnKind::None) {
        EXPECT_EQ(boxInTurnShown, 0);
        return;
    }
    EXPECT_FALSE(boxInTurnOverAWindow) << "a box in turn showed over the popup or its detail";
    EXPECT_TRUE(LogSinceHas(run, "steps aside for a new order's popup"))
        << folder.ReadLog().substr(run);
    EXPECT_GE(boxInTurnShown, 2);
    std::string last;
    for (const std::string& text : boxes.Texts())
        if (text.find(boxText) != std::string::npos) {
            if (last.empty()) last = text;
            EXPECT_EQ(text, last) << "the box came back with other words";
        }
}

INSTANTIATE_TEST_SUITE_P(
    , BoxAsideRoadTest,
    ::testing::Values(BoxAsideCase{"NoBoxFee", BoxInTurnKind::None, false},
                      BoxAsideCase{"NoBoxHandOver", BoxInTurnKind::None, true},
                      BoxAsideCase{"HandOffBoxFee", BoxInTurnKind::UnsureHandOff, false},
                      BoxAsideCase{"HandOffBoxHandOver", BoxInTurnKind::UnsureHandOff, true},
                      BoxAsideCase{"JournalNoticeFee", BoxInTurnKind::DamagedJournal, false},
                      BoxAsideCase{"JournalNoticeHandOver", BoxInTurnKind::DamagedJournal, true},
                      BoxAsideCase{"StoreBoxFee", BoxInTurnKind::HeldStore, false},
                      BoxAsideCase{"StoreBoxHandOver", BoxInTurnKind::HeldStore, true}),
    [](const ::testing::TestParamInfo<BoxAsideCase>& info) { return info.param.name; });

// Each box the program asks for, with the window that was open over the main window as it was
// asked ("" for none).
class BoxesAndWhatWasOpen : public TestPrompter {
  public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        QWidget* open = QApplication::activeModalWidget();
        {
            std::lock_guard lock(m_mutex);
            m_told.push_back({text, open ? open->metaObject()->className() : ""});
        }
        return TestPrompter::MessageBox(text, caption, type);
    }
    std::vector<std::pair<std::string, std::string>> Told() const {
        std::lock_guard lock(m_mutex);
        return m_told;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, std::string>> m_told;
};

// The order store fails (another program holds QV.mdb) while a new order's popup is open: the
// popup takes its accept first (the time's question, the accept's box over its detail), and the
// store's box opens only once the detail is closed, over no other window.
TEST_F(OrderJournalRoadTest, TheStoreBoxWaitsForTheNewOrdersPopupAndItsAccept) {
    BoxesAndWhatWasOpen boxes;
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    Hold();
    const std::size_t run = folder.ReadLog().size();
    ModalScript staff;
    staff
        .Then<CDeliveryPopupDlg>([&](CDeliveryPopupDlg& popup) {
            // The order's insert fails on the held file while the popup is open.
            ASSERT_TRUE(PumpUntil([&] {
                return LogSinceHas(run, "the order store's box waits for the open window");
            })) << folder.ReadLog().substr(run);
            Click(popup, "btnAccept");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
        .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    dlg.show();
    const auto storeBox = [&] {
        for (std::size_t i = 0; i < boxes.Told().size(); ++i)
            if (boxes.Told()[i].first.find("주문을 저장하지 못했습니다") != std::string::npos)
                return static_cast<int>(i);
        return -1;
    };
    ASSERT_TRUE(PumpUntil([&] { return staff.Finished() && storeBox() >= 0; }))
        << folder.ReadLog().substr(run);
    const auto told = boxes.Told();
    ASSERT_EQ(told.size(), 3u) << testing::PrintToString(told);
    EXPECT_EQ(told[0].first, "40분으로 배달 주문 접수 하시겠습니까?");
    EXPECT_EQ(told[1].first, "주문 접수되었습니다.");
    EXPECT_EQ(storeBox(), 2) << "the store's box after the accept's";
    EXPECT_NE(told[2].first.find("다른 프로그램이 데이터베이스 파일을 사용하고 있어"),
              std::string::npos)
        << told[2].first;
    EXPECT_EQ(told[2].second, "") << "opened over another window";
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001"), 1u);
    End(dlg);
    LetGo();
}

}  // namespace
