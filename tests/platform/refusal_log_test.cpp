// The platform's words in a refusal of the store state's change (SALE/PAUSE) and of the sign-out
// are quoted in lines of the program's own; whatever they hold (a line feed before a log line's
// start, 1 MB), each stays one line of the log within its bound: the log itself keeps them so,
// and neither caller takes care of its own.
#include <gtest/gtest.h>

#include <string>

#include "core/json.h"
#include "fakes/peer_words.h"
#include "platform/zentoba_reply.h"
#include "platform_fixture.h"
#include "support/log_lines.h"

namespace {

constexpr char kLogoutPath[] = "/app/czt007_logout.php";

using RefusalLogTest = PlatformFixture;

TEST_F(RefusalLogTest, ARefusalsWordsStayInOneLineWithinTheBound) {
    std::string mega;
    while (mega.size() < (1u << 20)) mega += peer_words::Words() + " ";
    const struct {
        const char* name;
        std::string words;
    } cases[] = {
        {"a line feed before a log line's start", peer_words::Words()},
        {"1 MB of them", mega},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeReply refusal =
            FakeReply::Json(R"({"result":"fail","result_text":")" + JsonQuote(c.words) + R"("})");
        platform.SetReply(FakePlatform::kSaleStatusChangePath, refusal);
        platform.SetReply(kLogoutPath, refusal);
        const std::size_t from = Log().size();
        std::string reply;
        EXPECT_EQ(account.ChangeZentobaStoreState(0, reply), kZentobaRefused);
        EXPECT_EQ(account.ZentobaLogout(), kZentobaRefused);
        ASSERT_EQ(platform.Requests(kLogoutPath).size(), static_cast<std::size_t>(&c - cases + 1));

        const std::string log = Log().substr(from);
        EXPECT_TRUE(LinesAreTheLogsOwn(log, peer_words::kForged));
        bool changeLine = false, logoutLine = false;
        for (const std::string& line : LogFileLines(log)) {
            changeLine |= line.find("[ChangeZentobaStoreState][9999] ") != std::string::npos;
            logoutLine |= line.rfind("WARNING 2026-12-12 10:30:00 [ZentobaLogout][9999] ", 0) == 0;
        }
        EXPECT_TRUE(changeLine);
        EXPECT_TRUE(logoutLine);
    }
}

}  // namespace
