/*
 * Drives the store-channel dialogs straight through their handlers, with a Parent that records
 * every Send and the strings its pointer arguments point at. The store-code dialog is checked for
 * what it does with typed text, how each store state sets its status, button and code box, and
 * which message its button then sends. The menu list is checked for the popup chooser's choice
 * reaching both the parent and the row. The notice list is checked for viewers that fetch no
 * resource and for passing a child's message up. SettingsFixture supplies prompter, Sql, Shot and
 * dbPath.
 */
#include "settings/store_channel_dlgs.h"

#include <gtest/gtest.h>

#include <QTextDocument>
#include <QUrl>

#include "settings_fixture.h"
#include "ui/modal_script.h"

namespace {

// The parent the dialogs talk to: what they sent, with the texts their pointers named.
struct Parent : MessageTarget {
    struct Sent {
        unsigned message;
        std::string first, second;
    };
    std::vector<Sent> sent;
    std::intptr_t answer = 1;
    // Posts are dropped, so only Send calls show up in sent.
    void Post(unsigned, std::uintptr_t, std::intptr_t, std::any) override {}
    std::intptr_t Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                       std::any) override {
        // Both pointer arguments are read as std::string, so every Send from these dialogs must
        // pass std::string addresses or zero; zero is recorded as "-", so an expected "" means a
        // pointer to an empty string.
        auto text = [](auto pointer) {
            return pointer ? *reinterpret_cast<const std::string*>(pointer) : std::string("-");
        };
        sent.push_back({message, text(wParam), text(lParam)});
        // The notice test expects this default of 1 back from the dialog's own Send.
        return answer;
    }
    std::vector<unsigned> Messages() const {
        std::vector<unsigned> messages;
        for (const Sent& s : sent) messages.push_back(s.message);
        return messages;
    }
};

using StoreChannelTest = SettingsFixture;

TEST_F(StoreChannelTest, HangulEmptiesTheStoreCode) {
    Parent parent;
    CKakaoLoginDlg dlg(&parent);
    dlg.OnInitDialog();
    // The parent is expected to get the text as typed, Hangul included, while the box ends up
    // empty and exactly one warning is prompted.
    dlg.CodeBox().setText("AB가");
    EXPECT_EQ(dlg.CodeBox().text().toStdString(), "");
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"한글은 포함될수 없습니다."}));
    ASSERT_EQ(parent.sent.size(), 1u);
    EXPECT_EQ(parent.sent[0].message, WM_KAKAO_STORE_CODE);
    EXPECT_EQ(parent.sent[0].first, "AB가");
    EXPECT_EQ(dlg.StatusText().toStdString(), "카카오 매장 코드를 입력해주세요.");
}

// With a store state known, the code typed is kept in the program folder's QVST.mdb.
TEST_F(StoreChannelTest, CodeIsKeptOnceAStateIsKnown) {
    Parent parent;
    CKakaoLoginDlg dlg(&parent);
    dlg.OnInitDialog();
    // A state is shown before the code is typed; the stored row then pairs the operator tag with
    // K7.
    dlg.OnShowState("ENDED", 1);
    dlg.CodeBox().setText("K7");
    // The fixture's settings database is the program folder's QVST.mdb.
    EXPECT_EQ(Sql("SELECT oper_code, store_code FROM s_status;"), "kakao|K7\n");
}

TEST_F(StoreChannelTest, StateShownAndTheButtonAsksForTheNext) {
    Parent parent;
    CKakaoLoginDlg dlg(&parent);
    dlg.OnInitDialog();
    // Each row gives a state and linked flag, then the expected status, button text, whether the
    // code box is editable, and the single message sent. Only OPEN with linked 1 locks the box and
    // sends WM_KAKAO_OPENED; OPEN with linked 0 reads as not linked.
    const struct {
        const char* state;
        int linked;
        const char* status;
        const char* button;
        bool editable;
        unsigned sent;
    } cases[] = {
        {"OPEN", 0, "카카오 주문이 연동 되지 않았습니다.", "연동시작", true, WM_KAKAO_NOT_OPEN},
        {"PRE_OPEN", 1, "임시 오픈 상태입니다.", "개 점", true, WM_KAKAO_NOT_OPEN},
        {"OPEN", 1, "개점 상태입니다.", "마 감", false, WM_KAKAO_OPENED},
        {"ENDED", 1, "마감 상태입니다.", "개 점", true, WM_KAKAO_NOT_OPEN},
        {"PAUSED", 1, "일시정지 상태입니다.", "개 점", true, WM_KAKAO_NOT_OPEN},
    };
    // One dialog serves all rows, so each row starts from the previous row's state; clearing sent
    // keeps Messages to this row's message alone.
    for (const auto& c : cases) {
        parent.sent.clear();
        dlg.OnShowState(c.state, c.linked);
        EXPECT_EQ(dlg.StatusText().toStdString(), c.status) << c.state;
        EXPECT_EQ(dlg.ButtonText().toStdString(), c.button) << c.state;
        EXPECT_EQ(dlg.CodeBox().isEnabled(), c.editable) << c.state;
        EXPECT_EQ(parent.Messages(), std::vector<unsigned>{c.sent}) << c.state;
    }
    Shot(dlg, "settings_kakao_store_code");
    // Another state text changes nothing and says nothing.
    parent.sent.clear();
    // CLOSED is not among the known states, so the status keeps the PAUSED text.
    dlg.OnShowState("CLOSED", 1);
    EXPECT_EQ(dlg.StatusText().toStdString(), "일시정지 상태입니다.");
    EXPECT_TRUE(parent.sent.empty());

    // The press sends WM_KAKAO_LINK when unlinked, WM_KAKAO_STATE_EMPTY when linked with no state,
    // and otherwise asks for the next state. The lower-case rows expect the same result as upper
    // case, with open leading to ENDED and every other state to OPEN.
    const struct {
        const char* state;
        int linked;
        unsigned message;
        const char* text;
    } presses[] = {{"", 0, WM_KAKAO_LINK, ""},
                   {"", 1, WM_KAKAO_STATE_EMPTY, ""},
                   {"pre_open", 1, WM_KAKAO_SET_STATE, "OPEN"},
                   {"open", 1, WM_KAKAO_SET_STATE, "ENDED"},
                   {"ENDED", 1, WM_KAKAO_SET_STATE, "OPEN"},
                   {"PAUSED", 1, WM_KAKAO_SET_STATE, "OPEN"}};
    for (const auto& p : presses) {
        dlg.OnShowState(p.state, p.linked);
        // Cleared after OnShowState, because showing a state sends a message of its own.
        parent.sent.clear();
        dlg.OnBnClickedLink();
        ASSERT_EQ(parent.sent.size(), 1u) << p.state;
        EXPECT_EQ(parent.sent[0].message, p.message) << p.state;
        EXPECT_EQ(parent.sent[0].first, p.text) << p.state;
    }
    dlg.OnShowState("CLOSED", 1);
    parent.sent.clear();
    dlg.OnBnClickedLink();
    EXPECT_TRUE(parent.sent.empty());
}

TEST_F(StoreChannelTest, MenuStateChosenAndSent) {
    Parent parent;
    std::map<std::string, KakaoMenuEntry> menus{{"M1", {"떡볶이", "SALE"}},
                                                {"M2", {"Kimbap", "SALE"}}};
    CKakaoMenuListDlg dlg(&parent);
    dlg.m_pMenus = &menus;
    dlg.OnInitDialog();
    dlg.List().InsertItem(0, "1");
    dlg.List().SetItemText(0, 1, "kimbap");
    dlg.List().SetItemText(0, 2, "판매");
    // The change acts on the selected row; its text kimbap is expected to find M2 although the map
    // holds Kimbap.
    dlg.List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    {
        // The script runs on the next popup opened modally inside OnBnClickedChangeState; the
        // braces end it right after that call.
        ModalScript script;
        script.Then<CKakaoMenuPopupDlg>([](CKakaoMenuPopupDlg& chooser) {
            // The row already shows the sale state, so its button is expected to be disabled.
            EXPECT_FALSE(chooser.findChild<QWidget*>("sale")->isEnabled());
            Shot(chooser, "settings_kakao_menu_state");
            Click(chooser, "soldOut");
        });
        dlg.OnBnClickedChangeState();
    }
    ASSERT_EQ(parent.sent.size(), 1u);
    EXPECT_EQ(parent.sent[0].message, WM_KAKAO_MENU_STATE);
    EXPECT_EQ(parent.sent[0].first, "M2");
    EXPECT_EQ(parent.sent[0].second, "SOLDOUT");
    EXPECT_EQ(dlg.List().GetItemText(0, 2).toStdString(), "매진");
    Shot(dlg, "settings_kakao_menu_list");
}

// A notice opens in a viewer of its own, which shows the page as text and loads nothing it
// names; the viewers go with the list.
TEST_F(StoreChannelTest, NoticeViewerLoadsNothing) {
    Parent parent;
    std::map<int, std::string> notices{
        {7, "<h1>공지</h1><img src=\"http://notice.example/a.png\"><script>alert(1)</script>"}};
    {
        CKakaoNoticeListDlg dlg(&parent);
        dlg.m_pNotices = &notices;
        dlg.OnInitDialog();
        dlg.List().InsertItem(1, "7");
        dlg.List().SetItemText(1, 1, "설 연휴 안내");
        // Of the three clicks, only the one with both arguments 1 is expected to open a viewer.
        dlg.OnNMClickList(1, 0);
        dlg.OnNMClickList(0, 1);
        EXPECT_TRUE(dlg.Viewers().empty());
        Shot(dlg, "settings_kakao_notice_list");
        dlg.OnNMClickList(1, 1);
        ASSERT_EQ(dlg.Viewers().size(), 1u);
        PageTextBrowser& page = dlg.Viewers()[0]->View();
        EXPECT_NE(page.toPlainText().indexOf("공지"), -1);
        // Neither the remote image nor the fixture's own database file may load, so the page
        // fetches nothing it names.
        EXPECT_FALSE(
            page.loadResource(QTextDocument::ImageResource, QUrl("http://notice.example/a.png"))
                .isValid());
        EXPECT_FALSE(page.loadResource(QTextDocument::ImageResource,
                                       QUrl::fromLocalFile(QString::fromStdString(dbPath)))
                         .isValid());
        Shot(*dlg.Viewers()[0], "settings_notice_viewer");

        // A menu state of a child reaches the parent.
        std::string id = "M1", state = "SALE";
        // The dialog is expected to pass the message on and return the parent's answer.
        EXPECT_EQ(dlg.Send(WM_KAKAO_MENU_STATE, reinterpret_cast<std::uintptr_t>(&id),
                           reinterpret_cast<std::intptr_t>(&state), {}),
                  1);
        EXPECT_EQ(parent.sent.back().first, "M1");
    }
}

}  // namespace
