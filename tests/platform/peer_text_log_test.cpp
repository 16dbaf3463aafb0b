// What the platform writes in free text (a server's error page, a page sent with 200, a plain
// text that starts with "[", the words of a refusal, a phone in its codes) reaches the log only
// as an outline: the [RECV] lines of the status pass, the status question and the order change
// show a page or a plain text as its length and HTTP status and a refusal's words and phone
// masked, and no text of the platform starts a log line. The lines of a refused SALE/PAUSE
// change and of a refused logout keep the code and mask the words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "fakes/peer_words.h"
#include "platform/order_change.h"
#include "platform/zentoba_reply.h"
#include "platform_fixture.h"
#include "support/log_lines.h"
#include "support/page_outline.h"

namespace {

bool StartsWithALevel(const std::string& line) {
    for (const char* level : {"ERROR   ", "WARNING ", "INFO    ", "DEBUG   "})
        if (line.rfind(level, 0) == 0) return true;
    return false;
}

using PeerTextLogTest = PlatformFixture;

TEST_F(PeerTextLogTest, APageOrARefusalsWordsReachTheLogOnlyAsAnOutline) {
    AddOpenOrder(12, "1001", "O");
    platform.AddOrder("1001", "77", "1");
    const OrderRecord order = *Order("1001");
    // A plain text that starts with "[" as an error text does, quoting the customer.
    const std::string plainText =
        std::string("[E001] 고객 010 5555 6666 ") + peer_words::kAddress + " 처리할 수 없습니다.";
    FakeReply plain = FakeReply::Json(plainText);
    plain.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    const struct {
        const char* name;
        FakeReply reply;
        std::string received;  // what each [RECV] line shows of it
        bool changeRead;       // whether the order change reads (and logs) the reply
    } cases[] = {
        {"a 5xx page", peer_words::PageReply(503), PageOutline(peer_words::Page(), 503), false},
        {"a 200 that is no JSON", peer_words::PageReply(200), PageOutline(peer_words::Page(), 200),
         true},
        {"a refusal", peer_words::Refusal(), R"({"result":"fail","result_text":"***"})", true},
        {"a plain text in brackets", plain, PageOutline(plainText), true},
        // The phone in the platform's code and state members, as a number under a member of no
        // list and as a member's name; an order index and a state stay.
        {"a refusal with the phone for its codes",
         FakeReply::Json(R"({"result":")" + std::string(peer_words::kPhone) +
                         R"(","result_text":"","code":"+82 10-5555-6666","od_status":")" +
                         peer_words::kPhone +
                         R"(","phone_no":821055556666,"tel_01055556666":"1","od_idx":"1234567",)"
                         R"("status":"3"})"),
         R"({"result":"***","result_text":"","code":"***","od_status":"***","phone_no":***,)"
         R"("***":"***","od_idx":"1234567","status":"3"})",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.SetReply(FakePlatform::kOrderCheckPath, c.reply);
        platform.SetReply(FakePlatform::kOrderOkPath, c.reply);
        const std::size_t from = Log().size();
        // The status pass, the detail's question and the accept. What the pass returns for each
        // reply is the order fetch tests' concern; here only what reaches the log.
        static_cast<void>(account.GetZentobaOrdersStatus());
        std::string status, reply;
        EXPECT_NE(account.GetZentobaOrderStatus(order, status, reply), 0);
        OrderChangeRequest request;
        request.sp_idx = "77";
        request.od_idx = "1001";
        request.status = "M";
        request.od_delivery_time = "40";
        int exchangeCode = 0;
        EXPECT_NE(account.SetZentobaOrderChange(request, reply, exchangeCode), 0);
        EXPECT_EQ(platform.Requests(FakePlatform::kOrderOkPath).size(),
                  static_cast<std::size_t>(&c - cases + 1));

        const std::string log = Log().substr(from);
        for (const char* inClear : peer_words::kInClear)
            EXPECT_EQ(log.find(inClear), std::string::npos) << inClear << " in\n" << log;
        for (const char* phone : {"55556666", "5555 6666", "5555-6666"})
            EXPECT_EQ(log.find(phone), std::string::npos) << phone << " in\n" << log;
        std::vector<std::string> received;
        for (const std::string& line : LogFileLines(log)) {
            EXPECT_TRUE(StartsWithALevel(line)) << "a line of the platform's making: " << line;
            // The message after the level word and the time.
            if (line.find("[RECV]") != std::string::npos) received.push_back(line.substr(28));
        }
        std::vector<std::string> expected{"[GetZentobaOrdersStatus][RECV]" + c.received,
                                          "[GetZentobaOrderStatus][RECV]" + c.received};
        if (c.changeRead) expected.push_back("[SetZentobaOrderChange][RECV]" + c.received);
        EXPECT_EQ(received, expected) << log;
    }
}

// The platform's refusal of the store's SALE/PAUSE change and of the logout, its words quoting a
// customer's phone and address with a line feed before a log line's start, and at 1 MB: the box
// gets the words, the log only the code, on lines of the program's own making.
TEST_F(PeerTextLogTest, TheStoreStateAndLogoutRefusalsKeepTheirWordsOutOfTheLog) {
    const std::string megabyte = peer_words::Words() + " " + std::string(1 << 20, 'x');
    for (const std::string& words : {peer_words::Words(), megabyte}) {
        SCOPED_TRACE(words.size());
        const FakeReply refusal =
            FakeReply::Json(R"({"result":"fail","result_text":")" + JsonQuote(words) + R"("})");
        platform.SetReply(FakePlatform::kSaleStatusChangePath, refusal);
        platform.SetReply("/app/czt007_logout.php", refusal);
        const std::size_t from = Log().size();
        std::string reply;
        EXPECT_EQ(account.ChangeZentobaStoreState(0, reply), kZentobaRefused);
        // The box quotes the words.
        EXPECT_NE(reply.find(peer_words::kPhone), std::string::npos);
        EXPECT_EQ(account.ZentobaLogout(), kZentobaRefused);

        const std::string log = Log().substr(from);
        EXPECT_NE(log.find("[ChangeZentobaStoreState][9999] ***"), std::string::npos) << log;
        EXPECT_NE(log.find("[ZentobaLogout][9999] ***"), std::string::npos) << log;
        for (const char* inClear : peer_words::kInClear)
            EXPECT_EQ(log.find(inClear), std::string::npos) << inClear << " in\n" << log;
        for (const std::string& line : LogFileLines(log)) {
            EXPECT_TRUE(StartsWithALevel(line)) << "a line of the platform's making: " << line;
            EXPECT_LT(line.size(), 400u);
        }
    }
}

}  // namespace
