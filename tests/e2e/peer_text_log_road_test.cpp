// What the platform writes in free text reaches Zentoba Plus's log only as an outline, in this
// process against the loopback world: staff accept the new order and the platform refuses it
// with words that quote a customer's phone and address and carry a line feed before a log
// line's start; the status passes meanwhile get a server's error page and a page sent with 200
// that hold the same. Ordered by events: the test waits for the requests the program made and
// the box staff were shown, never for time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/clock.h"
#include "counter_staff.h"
#include "fakes/peer_words.h"
#include "secrets_scan.h"
#include "support/fake_clock.h"
#include "support/page_outline.h"
#include "ui/tessaro_dlg.h"
#include "window_world.h"

namespace {

class PeerTextLogRoadTest : public WindowWorldTest {
  protected:
    void SetUp() override {
        WindowWorldTest::SetUp();
        // Only the peers end an exchange.
        folder.SetSetting("network", "timeout_ms", "86400000");
        folder.SetSetting("network", "max_exchange_ms", "86400000");
        // The order thread's periods pass as fast as the test reads them.
        clock.SetRealSleep(std::chrono::milliseconds(2));
        SetClock(&clock);
        world.platform.ListOnlyAskedStatus(true);
    }
    void TearDown() override {
        SetClock(nullptr);
        WindowWorldTest::TearDown();
    }
    bool Told(const std::string& start) const {
        for (const std::string& text : prompter.Texts())
            if (text.rfind(start, 0) == 0) return true;
        return false;
    }
    std::size_t Asked(const char* path) const { return world.platform.Requests(path).size(); }

    FakeClock clock;
};

TEST_F(PeerTextLogRoadTest, ThePlatformsPagesAndRefusalReachTheLogOnlyAsAnOutline) {
    world.platform.SetReply(FakePlatform::kOrderOkPath, peer_words::Refusal());
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    {
        CounterStaff staff;
        dlg.show();
        ASSERT_TRUE(PumpUntil([&] {
            return Asked(FakePlatform::kOrderOkPath) >= 1 && Told("주문접수에 실패했습니다.") &&
                   QApplication::activeModalWidget() == nullptr;
        })) << folder.ReadLog();
    }
    // Two status passes with each page.
    for (const int status : {503, 200}) {
        world.platform.SetReply(FakePlatform::kOrderCheckPath, peer_words::PageReply(status));
        const std::size_t asked = Asked(FakePlatform::kOrderCheckPath);
        ASSERT_TRUE(PumpUntil([&] { return Asked(FakePlatform::kOrderCheckPath) >= asked + 2; }))
            << folder.ReadLog();
    }
    dlg.OnClose();
    dlg.OnDestroy();

    const std::string log = folder.ReadLog();
    // Neither the words nor a line of their making: the forged line's word is nowhere.
    for (const char* inClear : peer_words::kInClear)
        EXPECT_EQ(log.find(inClear), std::string::npos) << inClear << " in\n" << log;
    EXPECT_NE(
        log.find("[SetZentobaOrderChange][RECV]{\"result\":\"fail\",\"result_text\":\"***\"}"),
        std::string::npos)
        << log;
    EXPECT_NE(
        log.find("[GetZentobaOrdersStatus][RECV]" + PageOutline(peer_words::Page(), 503) + "\n"),
        std::string::npos)
        << log;
    EXPECT_NE(
        log.find("[GetZentobaOrdersStatus][RECV]" + PageOutline(peer_words::Page(), 200) + "\n"),
        std::string::npos)
        << log;
    secrets_scan::ExpectNoSecretsInClear(folder);
}

}  // namespace
