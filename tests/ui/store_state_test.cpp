#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "core/messages.h"
#include "fakes/fake_platform.h"
#include "platform/shared_state.h"
#include "ui/tessaro_dlg.h"
#include "ui_fixture.h"

namespace {

// The store button against the ordering platform's store pages on loopback: one store of the
// account, linked to this app, in the state each test gives it.
class StoreStateTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        folder.SetSetting("network", "connect_to",
                          stores.ConnectTo() + "," +
                              platform.ConnectTo("platform.maker.example", 48031) + "," +
                              platform.ConnectTo("report.maker.example", 80));
        // The platform holds replies until the window has run (WindowRunsWhileHeld) or the
        // test lets them go: only the peers end an exchange here, never the runner's bounds,
        // which a stalled machine may pass meanwhile (a case of a hung platform sets its own).
        folder.SetSetting("network", "timeout_ms", "86400000");
        folder.SetSetting("network", "max_exchange_ms", "86400000");
        stores.AddShop("77", "엄마김밥");
        dlg.Session().AccessID = "acc-id";
        dlg.Session().AccessToken = "acc-token";
        auto app = std::make_unique<AppRecord>();
        app->app_comp_nm = "엄마김밥";
        app->link_code = "77";
        dlg.Apps().push_back(std::move(app));
        g_pAppList = &dlg.Apps();
    }
    void TearDown() override {
        g_pAppList = nullptr;
        UiFixture::TearDown();
    }

    void ShowButton(bool open) {
        dlg.Send(WM_SHOP_STATUS, open ? 1 : 0);
        ASSERT_EQ(dlg.ShopButtonOpen(), open);
    }
    std::size_t Changes() const {
        return stores.Requests(FakePlatform::kSaleStatusChangePath).size();
    }
    // A press of the store button, and its answers taken in as the window takes them.
    void Press() {
        dlg.ToggleShopState();
        ASSERT_TRUE(PumpUntil(
            [&] { return PendingExchangeCount() == 0 && dlg.TitleBarControl(1014)->isEnabled(); }));
    }

    FakePlatform stores;
    CTessaroDlg dlg;
};

// A read that fails says nothing about the store: the button shows neither the open nor the
// paused face until a read succeeds again. (The change that follows a read is refused here, so
// the button keeps what the read found.)
TEST_F(StoreStateTest, ThePressesReadSetsTheButtonAndAFailedReadShowsItUnknown) {
    struct Case {
        const char* name;
        std::function<void(FakePlatform&)> platformState;
        int result;  // 1000: any failure
    } cases[] = {
        {"selling", [](FakePlatform& p) { p.SetShopState("77", "SALE"); }, 1},
        {"paused", [](FakePlatform& p) { p.SetShopState("77", "PAUSE"); }, 0},
        {"refused",
         [](FakePlatform& p) { p.Refuse(FakePlatform::kSaleStatusPath, "세션이 만료되었습니다."); },
         1000},
        {"unreadable",
         [](FakePlatform& p) {
             p.SetReply(FakePlatform::kSaleStatusPath, FakeReply::Json("<html>502</html>", 502));
         },
         1000},
    };
    stores.Refuse(FakePlatform::kSaleStatusChangePath, "잠시 후 다시 시도해주세요.");
    for (const auto& c : cases) {
        for (bool shown : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (shown ? " shown open" : " shown paused"));
            stores.ClearReply(FakePlatform::kSaleStatusPath);
            c.platformState(stores);
            ShowButton(shown);
            TestPrompter boxes;
            Press();
            ASSERT_EQ(boxes.Texts().size(), 1u);
            if (c.result == 1000) {
                EXPECT_EQ(dlg.ShopButtonState(), kShopStateUnknown);
                EXPECT_FALSE(dlg.ShopButtonOpen());
                EXPECT_EQ(dlg.ShopButtonText().toStdString(), "영업상태 확인 불가");
                EXPECT_EQ(boxes.Texts()[0].rfind("매장 영업상태를 확인하지 못해", 0), 0u);
            } else {
                EXPECT_EQ(dlg.ShopButtonState(), static_cast<std::uintptr_t>(c.result));
                EXPECT_EQ(dlg.ShopButtonText().toStdString(),
                          c.result ? "영업중" : "영업 일시정지");
            }
        }
    }
}

// The periodic check thread posts kShopStateUnknown for a failed read; any value but 0 and 1
// reads as unknown.
TEST_F(StoreStateTest, StoreStateMessageOfAFailedReadShowsTheUnknownFace) {
    for (std::uintptr_t failed :
         {kShopStateUnknown, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(-1)),
          std::uintptr_t{9999}}) {
        for (bool shown : {false, true}) {
            SCOPED_TRACE(std::to_string(failed) + (shown ? " shown open" : " shown paused"));
            ShowButton(shown);
            dlg.Send(WM_SHOP_STATUS, failed);
            EXPECT_EQ(dlg.ShopButtonState(), kShopStateUnknown);
            EXPECT_FALSE(dlg.ShopButtonOpen());
        }
    }
    // The next read that succeeds shows the store again.
    dlg.Send(WM_SHOP_STATUS, 1);
    EXPECT_EQ(dlg.ShopButtonState(), 1u);
    EXPECT_EQ(stores.Requests().size(), 0u);
}

TEST_F(StoreStateTest, PressReadsTheStateThenAsksForTheOtherOne) {
    stores.SetShopState("77", "SALE");
    ShowButton(true);
    Press();
    EXPECT_EQ(stores.ShopState("77"), "PAUSE");
    EXPECT_FALSE(dlg.ShopButtonOpen());
    auto requests = stores.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, FakePlatform::kSaleStatusPath);
    EXPECT_EQ(requests[1].path, FakePlatform::kSaleStatusChangePath);
    EXPECT_EQ(requests[1].Query("sp_idx"), "77");

    Press();
    EXPECT_EQ(stores.ShopState("77"), "SALE");
    EXPECT_TRUE(dlg.ShopButtonOpen());

    // A change the platform refuses keeps the state it just confirmed, and says why.
    stores.Refuse(FakePlatform::kSaleStatusChangePath, "잠시 후 다시 시도해주세요.");
    Press();
    EXPECT_EQ(stores.ShopState("77"), "SALE");
    EXPECT_TRUE(dlg.ShopButtonOpen());
    EXPECT_EQ(dlg.ShopButtonText().toStdString(), "영업중");
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{
                                    "매장 영업을 멈추지 못했습니다.\n잠시 후 다시 시도해주세요."});
    // The box quotes the platform's words, the log only its code.
    EXPECT_NE(folder.ReadLog().find("[ChangeZentobaStoreState][9999] ***"), std::string::npos);

    // The platform's words at length, with a made-up line and an override: quoted as a peer's.
    stores.Refuse(FakePlatform::kSaleStatusChangePath,
                  "점검 중\n[안내] 다시 설치하세요\u202E" + std::string(5000, 'x'));
    Press();
    EXPECT_TRUE(dlg.ShopButtonOpen());
    ASSERT_EQ(prompter.Texts().size(), 2u);
    EXPECT_EQ(prompter.Texts()[1],
              "매장 영업을 멈추지 못했습니다.\n점검 중 [안내] 다시 설치하세요" +
                  std::string(300 - 18, 'x') + "…");
}

// Both exchanges of a press wait beside the window: it goes on while the platform holds each
// of them, the store button takes no input meanwhile (the rest of the window does), and the
// button shows the new state once the platform took it.
TEST_F(StoreStateTest, APressWaitsForThePlatformBesideTheWindow) {
    stores.SetShopState("77", "PAUSE");
    ShowButton(false);
    QWidget& button = *dlg.TitleBarControl(1014);
    std::atomic<int> ranWhileHeld{0};
    std::atomic<int> buttonBusyWhileHeld{0};
    std::atomic<int> windowBusyWhileHeld{0};
    stores.SetObserver([&](const RecordedRequest&) {
        if (WindowRunsWhileHeld(dlg, [&] {
                buttonBusyWhileHeld += !button.isEnabled();
                windowBusyWhileHeld += !dlg.isEnabled();
            }))
            ++ranWhileHeld;
    });
    dlg.OnBnClickedOpen();
    ASSERT_TRUE(PumpUntil([&] { return PendingExchangeCount() == 0 && button.isEnabled(); }));
    stores.SetObserver(nullptr);
    EXPECT_EQ(ranWhileHeld.load(), 2) << "the state read and the change";
    EXPECT_EQ(buttonBusyWhileHeld.load(), 2);
    EXPECT_EQ(windowBusyWhileHeld.load(), 0) << "only the button that asked is busy";
    EXPECT_TRUE(dlg.isEnabled());
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(stores.ShopState("77"), "SALE");
    EXPECT_TRUE(dlg.ShopButtonOpen());
    EXPECT_TRUE(prompter.Texts().empty());
}

// Without the store's state a press would guess: nothing is asked, nothing changes, and the
// press says so.
TEST_F(StoreStateTest, PressAfterAFailedReadAsksForNothingAndSaysSo) {
    stores.SetShopState("77", "SALE");
    stores.Refuse(FakePlatform::kSaleStatusPath, "세션이 만료되었습니다.");
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown open" : "shown paused");
        ShowButton(shown);
        Press();
        EXPECT_EQ(dlg.ShopButtonState(), kShopStateUnknown);
    }
    EXPECT_EQ(Changes(), 0u);
    EXPECT_EQ(stores.ShopState("77"), "SALE");
    EXPECT_EQ(prompter.Texts(),
              std::vector<std::string>(
                  2,
                  "매장 영업상태를 확인하지 못해 바꾸지 않았습니다.\n인터넷 연결을 확인한 뒤 "
                  "다시 눌러 주세요."));
    EXPECT_TRUE(
        LogHas("ERROR   [CTessaroDlg::ToggleShopState] the store state was not read [9999]"));
}

constexpr char kCheckHosts[] =
    " 네트워크 연결과 Zentoba_settings.ini의 [hosts] 설정을 확인해 주세요.";
constexpr char kCheckNetwork[] = " 네트워크 연결을 확인해 주세요.";

// A change whose request went out and whose reply decided nothing (none was read, the platform's
// server failed, a reply with HTTP 200 that is no JSON) may have been taken: the box says its
// outcome is not known, never that it failed, with the exchange's cause; the button shows
// neither face meanwhile and the state is read again beside the window, the button busy until
// that read is in. The button then shows what the platform has, or the unknown face when that
// read fails too. Each case begins with the store selling, so the press asks for a pause.
TEST_F(StoreStateTest, AChangeWithoutItsReplyIsToldUnknownAndTheStateIsReadAgain) {
    const std::string unknown = "매장 영업상태 변경 결과를 확인하지 못했습니다.\n";
    const std::string cutLine = std::string("[12030] 연결 끊김.") + kCheckNetwork;
    FakeReply cut;
    cut.closeWithoutReply = true;
    struct Case {
        const char* name;
        FakeReply change;  // what the platform does with the change's request
        bool taken;        // it took the change before that
        bool readFails;    // the read after the change is cut too
        std::string box;
        std::uintptr_t shown;  // the button afterwards
        const char* timeoutMs = "86400000";
        const char* maxReplyBytes = "16777216";
    };
    const Case cases[] = {
        {"cut, taken", cut, true, false, unknown + cutLine, 0},
        {"cut, not taken", cut, false, false, unknown + cutLine, 1},
        {"cut, the state unread too", cut, true, true, unknown + cutLine, kShopStateUnknown},
        {"hung past the runner's bound, taken", FakeReply::Hang(), true, false,
         unknown + "[12002] 응답 없음." + kCheckNetwork, 0, "400"},
        {"a reply over the bound, taken",
         FakeReply::Json(R"({"result":"ok","result_text":")" + std::string(200000, 'x') + R"("})"),
         true, false,
         unknown + "[12184] " +
             "응답이 너무 큽니다. Zentoba_settings.ini의 [network] max_reply_bytes 설정을 확인해 "
             "주세요.",
         0, "10000", "100000"},
        {"a server failing, taken", FakeReply::Json("<html>Internal Server Error</html>", 500),
         true, false, unknown + "[500] Zentoba 서버 오류 (HTTP 500)", 0},
        {"a server failing, not taken", FakeReply::Json("{}", 500), false, false,
         unknown + "[500] Zentoba 서버 오류 (HTTP 500)", 1},
        {"a gateway's page, taken", FakeReply::Json("<html>Bad Gateway</html>", 502), true, false,
         unknown + "[502] Zentoba 서버 오류 (HTTP 502)", 0},
        {"a 200 that is no JSON, taken", FakeReply::Json("<html>점검 중</html>"), true, false,
         unknown + "[-001] Zentoba 서버의 응답을 읽지 못했습니다.", 0},
    };
    QWidget& button = *dlg.TitleBarControl(1014);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.SetSetting("network", "timeout_ms", c.timeoutMs);
        folder.SetSetting("network", "max_reply_bytes", c.maxReplyBytes);
        stores.SetShopState("77", "SALE");
        stores.ClearReply(FakePlatform::kSaleStatusPath);
        stores.SetReply(FakePlatform::kSaleStatusChangePath, c.change);
        ShowButton(true);
        std::atomic<int> readsAfter{0};
        std::atomic<bool> busyWhileReadAgain{false};
        stores.SetObserver([&](const RecordedRequest& request) {
            if (request.path == FakePlatform::kSaleStatusChangePath) {
                if (c.taken) stores.SetShopState("77", "PAUSE");
                if (c.readFails) stores.SetReply(FakePlatform::kSaleStatusPath, cut);
            } else if (request.path == FakePlatform::kSaleStatusPath && Changes() > 0) {
                ++readsAfter;
                WindowRunsWhileHeld(dlg, [&] {
                    busyWhileReadAgain = !button.isEnabled() &&
                                         dlg.ShopButtonState() == kShopStateUnknown &&
                                         dlg.isEnabled();
                });
            }
        });
        TestPrompter boxes;
        Press();
        stores.SetObserver(nullptr);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.box});
        if (&c == &cases[0]) SaveBoxPicture("store_state_change_unknown", c.box, MB_ICONWARNING);
        if (&c == &cases[7])
            SaveBoxPicture("store_state_change_gateway_page", c.box, MB_ICONWARNING);
        EXPECT_EQ(Changes(), 1u) << "one change reached the platform";
        EXPECT_EQ(readsAfter.load(), 1) << "the state is read once more";
        EXPECT_TRUE(busyWhileReadAgain.load())
            << "the button is busy and shows neither face until the read is in";
        EXPECT_EQ(dlg.ShopButtonState(), c.shown);
        EXPECT_EQ(stores.ShopState("77"), c.taken ? "PAUSE" : "SALE");
        EXPECT_NE(folder.ReadLog().find("[CTessaroDlg::ChangeShopState] no reply read to PAUSE ["),
                  std::string::npos);
        stores.Peer().ClearRequests();
    }
}

// A status of the 4xx kind decides (the platform did not take the change) and, with no words of
// the platform's read, is named by its number and cause, as the accept's box names it: earlier
// versions showed the runner's "Not Found". A refusal the platform words in JSON keeps its words
// whatever the status; a read answered so names the status below the read's box.
TEST_F(StoreStateTest, AStatusOfThe4xxKindIsNamedByItsNumber) {
    const std::string notFound = "[404] 서버 오류 (HTTP 404). 잠시 후 다시 시도해 주세요.";
    struct Case {
        const char* name;
        FakeReply change;
        std::string box;
    };
    const Case cases[] = {
        {"not found", FakeReply::Json("<html>Not Found</html>", 404),
         "매장 영업을 멈추지 못했습니다.\n" + notFound},
        {"forbidden", FakeReply::Json("", 403),
         "매장 영업을 멈추지 못했습니다.\n[403] 서버 오류 (HTTP 403). 잠시 후 다시 시도해 "
         "주세요."},
        {"refused with a 400",
         FakeReply::Json(R"({"result":"fail","result_text":"잘못된 요청입니다."})", 400),
         "매장 영업을 멈추지 못했습니다.\n잘못된 요청입니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stores.SetShopState("77", "SALE");
        stores.SetReply(FakePlatform::kSaleStatusChangePath, c.change);
        ShowButton(true);
        TestPrompter boxes;
        Press();
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.box});
        if (&c == &cases[0]) SaveBoxPicture("store_state_change_404", c.box, MB_ICONWARNING);
        EXPECT_EQ(dlg.ShopButtonState(), 1u) << "the state the read found";
        EXPECT_EQ(stores.ShopState("77"), "SALE");
        EXPECT_EQ(Changes(), 1u);
        stores.Peer().ClearRequests();
    }

    stores.SetReply(FakePlatform::kSaleStatusPath, FakeReply::Json("<html>Not Found</html>", 404));
    TestPrompter readBoxes;
    Press();
    const std::string readBox =
        "매장 영업상태를 확인하지 못해 바꾸지 않았습니다.\n인터넷 연결을 확인한 뒤 다시 눌러 "
        "주세요.\n" +
        notFound;
    EXPECT_EQ(readBoxes.Texts(), std::vector<std::string>{readBox});
    SaveBoxPicture("store_state_read_404", readBox, MB_ICONWARNING);
    EXPECT_EQ(dlg.ShopButtonState(), kShopStateUnknown);
    EXPECT_EQ(Changes(), 0u);
}

// A change or a read that never reached the platform names the exchange's cause below the box's
// own words; the button keeps the state just read (the unknown face after a read that failed),
// and nothing more is asked.
TEST_F(StoreStateTest, ExchangesThatNeverReachedThePlatformNameTheirCause) {
    std::string down = stores.ConnectTo();
    down = down.substr(0, down.rfind(':') + 1) + "1";
    // The read goes through; the platform's host stops answering before the change goes out.
    auto gate = std::make_shared<std::atomic<bool>>(false);
    FakeReply selling = FakeReply::Json(
        R"({"result":"ok","result_text":"","list":[{"sp_idx":"77","sp_name":"엄마김밥",)"
        R"("status":"SALE"}]})");
    stores.SetReply(FakePlatform::kSaleStatusPath, selling.HeldUntil(gate));
    ShowButton(false);
    TestPrompter changeBoxes;
    dlg.ToggleShopState();
    ASSERT_TRUE(stores.Peer().WaitForRequests(1, std::chrono::seconds(20)));
    folder.SetSetting("network", "connect_to", down);
    gate->store(true);
    ASSERT_TRUE(PumpUntil(
        [&] { return PendingExchangeCount() == 0 && dlg.TitleBarControl(1014)->isEnabled(); }));
    EXPECT_EQ(changeBoxes.Texts(),
              std::vector<std::string>{"매장 영업을 멈추지 못했습니다.\n[12029] 연결 거부." +
                                       std::string(kCheckHosts)});
    EXPECT_EQ(dlg.ShopButtonState(), 1u) << "the state the read found";
    EXPECT_EQ(Changes(), 0u);

    // Still down: the read fails with the refused connection, and no change is asked.
    stores.Peer().ClearRequests();
    TestPrompter readBoxes;
    Press();
    EXPECT_EQ(readBoxes.Texts(),
              std::vector<std::string>{
                  "매장 영업상태를 확인하지 못해 바꾸지 않았습니다.\n인터넷 연결을 확인한 뒤 "
                  "다시 눌러 주세요.\n[12029] 연결 거부." +
                  std::string(kCheckHosts)});
    EXPECT_EQ(dlg.ShopButtonState(), kShopStateUnknown);
    EXPECT_TRUE(stores.Requests().empty());
    const std::string log = folder.ReadLog();
    EXPECT_NE(log.find("[CTessaroDlg::ToggleShopState] the store state was not read [12029] "
                       "연결 거부."),
              std::string::npos);
}

}  // namespace
