// What staff did survives a failing order store across an ordinary close, in this process
// against the loopback world: QV.mdb held by another connection (or found damaged, or written
// over), staff at the counter taking every popup they get, and the next starts. Ordered by
// events: the test waits for what the program did (a request at the platform, a ticket, a log
// line), never for time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls/pending_exchange.h"
#include "core/order_record.h"
#include "counter_staff.h"
#include "db/database.h"
#include "db/user_folder.h"
#include "platform/order_journal.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "printing/print_thread.h"
#include "road_fixtures.h"
#include "ui/delivery_popup_dlg.h"
#include "ui/modal_script.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/order_proc_dlvy_dlg.h"
#include "ui/tessaro_dlg.h"
#include "window_world.h"

namespace {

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
    AcceptAndPrintWhileHeld(offered, nullptr);
    if (HasFatalFailure()) return;
    const std::size_t printed = world.printer.Times("No: B7001");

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

// An order accepted and printed while QV.mdb was held, kept "M" with its print mark in the order
// journal; an ordinary close. The next start's read of the open orders finds QV.mdb taken by
// another program right after the start-up check (at the start's probe) and held past the
// connection's wait: the start ends with exit code 18 and the box naming the held file, before
// anything rings, prints or touches the journal. The start after it, with the file free and staff
// taking up every popup they get, stores the journal's state: one accept, one ticket in all, "M"
// with its mark and the first accept time. (Earlier versions ran on without the open orders: the
// journal's entry was taken as not stored and left the file, and the order rang, was accepted
// and printed again.)
TEST_F(OrderJournalRoadTest, AStartWhoseReadOfTheOpenOrdersFindsQvHeldEndsAndTouchesNothing) {
    std::vector<std::string> offered;
    std::string acceptedAt;
    AcceptAndPrintWhileHeld(offered, &acceptedAt);
    if (HasFatalFailure()) return;
    const std::size_t printed = world.printer.Times("No: B7001");
    const std::string kept = TempProgramFolder::ReadFile(JournalFile());
    {
        const std::vector<OrderRecord> journaled = ReadOrderJournal(kept);
        ASSERT_EQ(journaled.size(), 1u) << kept;
        EXPECT_EQ(journaled[0].order_status, "M");
        EXPECT_EQ(journaled[0].print_done, 1);
    }
    // Any accept or ticket from here on would carry a later time.
    clock.Advance(std::chrono::hours(1));

    const std::size_t secondRun = folder.ReadLog().size();
    SetStartReadProbe([this] { Hold(); });
    const int exitCode = StartThatEnds();
    SetStartReadProbe({});
    LetGo();
    EXPECT_EQ(exitCode, 18);
    EXPECT_EQ(prompter.Texts().back(),
              "데이터베이스 업데이트를 실패했습니다.\n다른 프로그램이 데이터베이스 파일을 "
              "사용하고 있습니다.\n" +
                  world.UserFile("QV.mdb") +
                  "\n그 프로그램을 닫은 뒤 Zentoba Plus를 다시 시작해 주세요.");
    EXPECT_EQ(TempProgramFolder::ReadFile(JournalFile()), kept) << "the journal was touched";
    EXPECT_FALSE(RangSince(secondRun, "7001")) << folder.ReadLog().substr(secondRun);
    EXPECT_EQ(world.printer.Times("No: B7001"), printed);
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001"), 1u);
    EXPECT_EQ(Stored("7001", "order_status"), "O");
    EXPECT_NE(folder.ReadLog().find("is held by another program", secondRun), std::string::npos)
        << folder.ReadLog().substr(secondRun);

    clock.Advance(std::chrono::hours(1));
    {
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog().substr(secondRun);
        StoreWithStaff(dlg, offered, secondRun);
    }
    ExpectNothingAgain(offered, secondRun, printed, acceptedAt);
}

// The same road, but the file another program takes at the start's probe is let go while the
// start's read waits for it (the connection's wait set long): the start goes on from the read,
// the order is on screen with the journal's state, and nothing rings, is accepted or printed
// again.
TEST_F(OrderJournalRoadTest, AStartWhoseReadWaitsForQvUntilItIsLetGoGoesOnFromTheRead) {
    std::vector<std::string> offered;
    std::string acceptedAt;
    AcceptAndPrintWhileHeld(offered, &acceptedAt);
    if (HasFatalFailure()) return;
    const std::size_t printed = world.printer.Times("No: B7001");
    clock.Advance(std::chrono::hours(1));
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=600000;NoCreat=1;");

    const std::size_t secondRun = folder.ReadLog().size();
    std::thread letGo;
    SetStartReadProbe([&] {
        Hold();
        // Let go once the start's read waits for the file.
        letGo = std::thread([this] {
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (StatementsWaitingForTheFile() == 0 && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            LetGo();
        });
    });
    {
        CTessaroDlg dlg;
        const bool started = dlg.OnInitDialog();
        SetStartReadProbe({});
        if (letGo.joinable()) letGo.join();
        ASSERT_TRUE(started) << folder.ReadLog().substr(secondRun);
        StoreWithStaff(dlg, offered, secondRun, [&] {
            CMyListCtrl& rows = dlg.OrderViews().ProcDlvyList().List();
            ASSERT_TRUE(PumpUntil([&] { return rows.GetItemCount() == 1; }));
            EXPECT_EQ(static_cast<OrderRecord*>(rows.GetItemData(0))->app_order_id, "7001");
        });
    }
    ExpectNothingAgain(offered, secondRun, printed, acceptedAt);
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
    OrderRecord unstored = AcceptedEntry("7101");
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

// The journal of the last run found damaged (an entry cut short): the start logs it, keeps it
// beside and tells staff once, after the first paint, naming the order on its ticket; the whole
// entries come back.
TEST_F(OrderJournalRoadTest, ADamagedJournalIsToldOnceAfterTheFirstPaint) {
    OrderRecord kept = AcceptedEntry("7101"), cut = AcceptedEntry("7102");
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
    EXPECT_NE(
        told()[0].find(
            "되살리지 못한 주문: B7102 (손상된 기록에서 읽은 번호라 정확하지 않을 수 있음)\n"),
        std::string::npos)
        << told()[0];
    EXPECT_EQ(Stored("7102", "order_status"), "<no row>");
    EXPECT_NE(
        folder.ReadLog().find("cannot be read whole (1 damaged or cut entry): left out B7102"),
        std::string::npos)
        << folder.ReadLog();
    End(dlg);
}

// The boxes as TestPrompter answers them, but the 생각대로 hand-offs' box is ended by the
// program's close, unanswered, the first `unanswered` times it is told.
class HandOffBoxReader : public TestPrompter {
  public:
    explicit HandOffBoxReader(int unanswered) : m_unanswered(unanswered) {}
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        const int answer = TestPrompter::MessageBox(text, caption, type);
        if (text.find(kHandOffBoxText) == std::string::npos) return answer;
        told.push_back(text);
        if (static_cast<int>(told.size()) <= m_unanswered) MarkProgramEnding();
        return answer;
    }
    std::vector<std::string> told;

  private:
    int m_unanswered;
};

// A 생각대로 hand-off whose frame the last run ended before writing (the journal holds its "9"
// marked still to go): the start sends nothing by itself and asks staff after the first paint,
// naming the order on its ticket; a start that ended with the box unanswered asks again; once
// answered the mark leaves the journal and no later start asks. The order shows "9" throughout.
TEST_F(OrderJournalRoadTest, AHandOffNotKnownToHaveGoneIsAskedAboutAtEachStartUntilAnswered) {
    OrderRecord handedOver = AcceptedEntry("7101");
    handedOver.delivery.dlvy_status = "9";
    handedOver.delivery.dlvy_cplt_datetime = handedOver.order_datetime;
    handedOver.handoff_pending = kHandOffToGo;
    const std::string journalPath = world.UserFile("unstored_orders.journal");
    TempProgramFolder::WriteFile(journalPath, OrderJournalText({&handedOver}));
    const auto journalMark = [&journalPath] {
        for (const OrderRecord& o : ReadOrderJournal(TempProgramFolder::ReadFile(journalPath)))
            if (o.app_order_id == "7101") return o.handoff_pending;
        return -1;
    };
    const auto storedDelivery = [this] {
        return WindowWorldTest::Stored(
            "s_delivery AS d JOIN s_order AS o ON o.order_id = d.order_id", "o.app_order_id = ?",
            {"7101"}, "dlvy_status");
    };
    HandOffBoxReader reader(1);
    const struct {
        std::size_t toldBefore, toldAfter;  // boxes told in all as the start begins and ends
        int markAfter;  // the journal's mark of 7101 after the run's close (-1: no entry)
    } starts[] = {
        {0, 1, kHandOffUnsure},  // ended by the close: not answered
        {1, 2, -1},              // answered
        {2, 2, -1},
    };
    int n = 0;
    for (const auto& start : starts) {
        SCOPED_TRACE("start " + std::to_string(++n));
        const std::size_t run = folder.ReadLog().size();
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog().substr(run);
        EXPECT_EQ(reader.told.size(), start.toldBefore) << "told before the first paint";
        PopupStaff staff([](CDeliveryPopupDlg& popup, int) { Click(popup, "btnClose"); });
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] {
            return reader.told.size() == start.toldAfter &&
                   dlg.OrderWorker().FirstStatusPassEnded() && storedDelivery() == "9";
        })) << folder.ReadLog().substr(run);
        QCoreApplication::processEvents();
        End(dlg);
        EXPECT_EQ(reader.told.size(), start.toldAfter);
        EXPECT_EQ(journalMark(), start.markAfter);
        EXPECT_EQ(folder.ReadLog().find("the 생각대로 hand-offs' box is answered", run) !=
                      std::string::npos,
                  n == 2)
            << folder.ReadLog().substr(run);
        // Nothing was sent by itself.
        EXPECT_EQ(world.printer.Times("[생각대로 배달대행 접수]"), 0u);
    }
    ASSERT_FALSE(reader.told.empty());
    EXPECT_NE(reader.told[0].find("\n주문번호: B7101\n"), std::string::npos) << reader.told[0];
    EXPECT_EQ(reader.told[0], reader.told[1]);
}

// What stands at the journal's path and cannot be read as a journal (a FIFO; a journal of mode
// 000, as a run under another account leaves it, for an ordinary user) is moved aside, never
// written over, and staff told its new name: the start reaches its first paint without anyone
// opening the FIFO, and the next orders are journaled at the usual path.
TEST_F(OrderJournalRoadTest, AJournalThatCannotBeReadIsMovedAsideAndTheStartGoesOn) {
    const struct {
        const char* name;
        bool fifo;
        const char* aside;
    } cases[] = {{"a FIFO", true, ".damaged-"}, {"mode 000", false, ".unreadable-"}};
    const std::string path = world.UserFile("unstored_orders.journal");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.fifo && ::geteuid() == 0) {
            std::printf("[ SKIPPED  ] %s: root reads any file; run as an ordinary user\n", c.name);
            continue;
        }
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else {
            TempProgramFolder::WriteFile(path, "ZENTOBA ORDER JOURNAL 3\n");
            std::filesystem::permissions(path, std::filesystem::perms::none);
        }
        const std::size_t run = folder.ReadLog().size();
        const std::size_t boxes = prompter.Texts().size();
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog().substr(run);
        // QV.mdb held from here: the order waits in the journal.
        Hold();
        CounterStaff staff;
        dlg.show();
        std::string told;
        ASSERT_TRUE(PumpUntil([&] {
            const std::vector<std::string> texts = prompter.Texts();
            for (std::size_t i = boxes; i < texts.size(); ++i)
                if (texts[i].find("저장하지 못한 주문의 기록 파일") != std::string::npos)
                    told = texts[i];
            return !told.empty();
        })) << folder.ReadLog().substr(run);
        std::vector<std::filesystem::path> aside;
        for (const auto& file : std::filesystem::directory_iterator(world.UserFile("")))
            if (file.path().filename().string().starts_with(std::string("unstored_orders.journal") +
                                                            c.aside))
                aside.push_back(file.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(std::filesystem::symlink_status(aside[0]).type(),
                  c.fifo ? std::filesystem::file_type::fifo : std::filesystem::file_type::regular);
        EXPECT_NE(told.find(aside[0].string()), std::string::npos) << told;
        // The order fetched meanwhile is in the journal at its usual path.
        ASSERT_TRUE(PumpUntil([&] {
            std::error_code ec;
            return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)) &&
                   TempProgramFolder::ReadFile(path).find("\napp_order_id=7001\n") !=
                       std::string::npos;
        })) << folder.ReadLog().substr(run);
        End(dlg);
        LetGo();
        std::filesystem::permissions(aside[0], std::filesystem::perms::owner_all);
        std::filesystem::remove(aside[0]);
    }
}

// Twelve starts that staff never answered, each finding something new at the journal's path (a
// damaged journal with three orders left out, a FIFO): the notice the next start shows, a real
// box, fits the screen with its button, and names every order left out or counts the rest.
TEST_F(OrderJournalRoadTest, TwelveUnansweredStartsLeaveANoticeThatFitsTheScreen) {
    const std::string path = JournalFile();
    std::vector<std::string> leftOut;
    for (int start = 0; start < 12; ++start) {
        clock.Advance(std::chrono::seconds(1));
        if (start % 2 == 1) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else {
            std::vector<OrderRecord> orders;
            for (int i = 0; i < 3; ++i) {
                orders.push_back(AcceptedEntry(std::to_string(9600 + start * 10 + i)));
                leftOut.push_back(orders.back().app_order_code.str());
            }
            std::string text = OrderJournalText({&orders[0], &orders[1], &orders[2]});
            for (std::size_t at = text.find("order_status=M"); at != std::string::npos;
                 at = text.find("order_status=M", at + 1))
                text[at + 13] = 'X';
            TempProgramFolder::WriteFile(path, text);
        }
        CTessaroDlg dlg;
        ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
        End(dlg);
        ASSERT_TRUE(std::filesystem::exists(path + ".notice"));
    }

    const std::size_t run = folder.ReadLog().size();
    ShownBoxes boxes;
    std::string told;
    QRect box, button, screen;
    BoxStaff boxStaff([&](QMessageBox& shown, bool showing) {
        if (!showing) return;
        QTimer::singleShot(0, &shown, [&, guard = QPointer<QMessageBox>(&shown)] {
            if (!guard) return;
            if (guard->text().toStdString().find(kJournalNoticeText) != std::string::npos) {
                told = guard->text().toStdString();
                box = guard->frameGeometry();
                QAbstractButton* ok = guard->buttons().front();
                button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
                screen = guard->screen()->availableGeometry();
                if (const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR"))
                    guard->grab().save(QString::fromUtf8(shots) + "/journal_notice_12_starts.png");
            }
            guard->buttons().front()->click();
        });
    });
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog().substr(run);
    PopupStaff staff([](CDeliveryPopupDlg& popup, int) { Click(popup, "btnClose"); });
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] {
        return folder.ReadLog().find("the order journal's notice is answered", run) !=
               std::string::npos;
    })) << folder.ReadLog().substr(run);
    End(dlg);

    SCOPED_TRACE(told);
    EXPECT_TRUE(screen.contains(box))
        << box.y() << "+" << box.height() << " on " << screen.height();
    EXPECT_TRUE(screen.contains(button));
    std::size_t named = 0;
    for (const std::string& code : leftOut)
        if (told.find(code) != std::string::npos) ++named;
    EXPECT_GT(named, 0u);
    EXPECT_NE(told.find(" 외 " + std::to_string(leftOut.size() - named) + "건\n"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path + ".notice")) << "answered: not told again";
}

}  // namespace
