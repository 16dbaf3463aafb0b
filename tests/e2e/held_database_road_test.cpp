// Another program holding one of the user's database files, in this process against the
// loopback world: a start whose read finds account.mdb or QVST.mdb held ends naming the file and
// writes nothing from the failed read; the order store's box names the held file, then the
// journal's cause, and a failure standing at the start is told once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>

#include "core/order_record.h"
#include "counter_staff.h"
#include "db/database.h"
#include "db/user_folder.h"
#include "platform/order_journal.h"
#include "platform/order_store.h"
#include "road_fixtures.h"
#include "ui/delivery_popup_dlg.h"
#include "ui/modal_script.h"
#include "ui/tessaro_dlg.h"

namespace {

// account.mdb taken by another program (a launcher writing its sign-in, say) while the start
// reads the signed-in account, and held past the wait: the start ends naming account.mdb, not
// saying that nobody is signed in, and nothing rings, prints or is written. (Earlier versions went
// on with the failed read as no account and told staff to sign in.)
TEST_F(OrderJournalRoadTest, AStartWhoseAccountReadFindsTheFileHeldEndsNamingIt) {
    const std::string account = folder.Path() + "/account.mdb";
    ASSERT_EQ(locker.Open(account), 0);
    locker.Execute("BEGIN EXCLUSIVE");
    const int exitCode = StartThatEnds();
    LetGo();
    EXPECT_EQ(exitCode, 18);
    ASSERT_FALSE(prompter.Texts().empty());
    EXPECT_EQ(prompter.Texts().back(),
              "데이터베이스 업데이트를 실패했습니다.\n다른 프로그램이 데이터베이스 파일을 "
              "사용하고 있습니다.\n" +
                  account + "\n그 프로그램을 닫은 뒤 Zentoba Plus를 다시 시작해 주세요.");
    EXPECT_FALSE(RangSince(0, "7001"));
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001"), 0u);
}

// QVST.mdb taken by another program at the start's probe and held until the box: the start ends
// naming QVST.mdb, and no printer setting is written from the read that failed. (Earlier versions
// took the failed reads as no store and no printer: the start went on to give every store a
// portless default printer.)
TEST_F(OrderJournalRoadTest, AStartWhoseSettingsReadFindsQvstHeldEndsAndWritesNoPrinter) {
    const auto printers = [this] {
        Database db;
        if (db.Open(world.UserFile("QVST.mdb")) != 0) return -1;
        int count = -1;
        db.Query("SELECT COUNT(*) AS n FROM s_prt", {},
                 [&](const Row& row) { count = row.Int("n"); });
        return count;
    };
    {
        // No printer yet: a start that went on would give the store its default printer.
        Database db;
        ASSERT_EQ(db.Open(world.UserFile("QVST.mdb")), 0);
        db.Execute("DELETE FROM s_prt");
    }
    ASSERT_EQ(printers(), 0);
    SetStartReadProbe([this] { Hold("QVST.mdb"); });
    const int exitCode = StartThatEnds();
    SetStartReadProbe({});
    LetGo();
    EXPECT_EQ(exitCode, 18);
    ASSERT_FALSE(prompter.Texts().empty());
    EXPECT_EQ(prompter.Texts().back(),
              "데이터베이스 업데이트를 실패했습니다.\n다른 프로그램이 데이터베이스 파일을 "
              "사용하고 있습니다.\n" +
                  world.UserFile("QVST.mdb") +
                  "\n그 프로그램을 닫은 뒤 Zentoba Plus를 다시 시작해 주세요.");
    EXPECT_EQ(printers(), 0);
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001"), 0u);
    EXPECT_FALSE(RangSince(0, "7001"));
}

// The order the journal brought waits for its insert while another program takes QV.mdb from
// the order writer's first pass on: the failure is told once in the run, not again when the
// order thread starts (after the store list, which the platform holds until the writer's failure
// was told) and fails on the same file.
TEST_F(OrderJournalRoadTest, AStoreFailureStandingAtTheStartIsToldOnce) {
    OrderRecord unstored = AcceptedEntry("7101");
    TempProgramFolder::WriteFile(world.UserFile("unstored_orders.journal"),
                                 OrderJournalText({&unstored}));
    std::atomic<bool> held{false};
    SetOrderPassProbe([&](const char*) {
        if (!held.exchange(true)) Hold();
    });
    const auto told = [this] {
        std::size_t boxes = 0;
        for (const std::string& text : prompter.Texts())
            if (text.find("주문을 저장하지 못했습니다.") != std::string::npos) ++boxes;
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

// QV.mdb held by another program while the program runs: the order store's box names the held
// file; the file let go while a folder stands where the journal is written: the box names the
// journal's cause.
TEST_F(OrderJournalRoadTest, TheStoreBoxNamesTheHeldFileThenTheJournalsCause) {
    const std::string path = world.UserFile("unstored_orders.journal");
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    Hold();
    CounterStaff staff;
    dlg.show();
    const auto boxWith = [this](const std::string& part) {
        for (const std::string& text : prompter.Texts())
            if (text.find(part) != std::string::npos) return text;
        return std::string();
    };
    ASSERT_TRUE(PumpUntil([&] { return !boxWith("주문을 저장하지 못했습니다").empty(); }))
        << folder.ReadLog();
    const std::string held = boxWith("주문을 저장하지 못했습니다");
    EXPECT_NE(held.find("다른 프로그램이 데이터베이스 파일을 사용하고 있어"), std::string::npos)
        << held;
    EXPECT_NE(held.find(world.UserFile("QV.mdb")), std::string::npos) << held;
    EXPECT_NE(held.find("그 프로그램을 닫아 주세요"), std::string::npos) << held;

    std::filesystem::create_directories(path + ".new/in");
    LetGo();
    ASSERT_TRUE(PumpUntil([&] { return !boxWith("주문 기록 파일을 쓸 수 없어").empty(); }))
        << folder.ReadLog();
    const std::string journal = boxWith("주문 기록 파일을 쓸 수 없어");
    EXPECT_NE(journal.find(path + "\n"), std::string::npos) << journal;
    ASSERT_TRUE(PumpUntil([&] { return Stored("7001", "order_status") != "<no row>"; }));
    End(dlg);
    std::filesystem::remove_all(path + ".new");
}

}  // namespace
