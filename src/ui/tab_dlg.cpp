/*
 * Builds the left navigation panel: one button per kFaces entry, skinned with its picture or its
 * caption text, stacked by kStack, with the chosen entry marked. A button with a navigation code
 * stores that code in m_code, posts WM_TAB_CHANGE with the address of m_code to the main window,
 * then marks the buttons again. The others open the owner site, log out, start an update or show
 * the about box through m_host. OnInitDialog has to run after construction, since it skins the
 * buttons, hides the unused ones and sets the first code, 11.
 */
#include "ui/tab_dlg.h"

#include <QDesktopServices>
#include <QPainter>
#include <QUrl>

#include "controls/colorref.h"
#include "controls/font.h"
#include "controls/res_picture.h"
#include "core/endpoints.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/prompter.h"
#include "db/auth_dao.h"
#include "platform/update_check.h"
#include "ui/tessaro_dlg.h"

namespace {

constexpr COLORREF kPanelColor = 0x333333;
// Height of each entry placed by kStack.
constexpr int kEntryHeight = 40;

// The panel's buttons in the order they are set up: the caption of the window's template (kept
// as a text face when the picture is missing), the picture, the picture of the chosen entry
// and the navigation code a press stores (0: the button does something else).
struct Face {
    int id;
    const char* caption;
    const char* picture;
    const char* chosen;
    unsigned char code;
};

// Every id passed to Button() in this file appears here, since Button returns null for an unknown
// id and its callers dereference the result.
constexpr Face kFaces[] = {
    {CTabDlg::kToday, "오늘 주문", "today_order.png", nullptr, 10},
    {CTabDlg::kProc, "  진행중", "today_proc.png", "alt_today_proc.png", 11},
    {CTabDlg::kDone, "  완료", "today_done.png", "alt_today_done.png", 12},
    {CTabDlg::kPast, "지난 주문", "order_detail.png", "alt_order_detail.png", 20},
    {CTabDlg::kSettings, "설정", "manage.png", nullptr, 30},
    {CTabDlg::kStore, "  가맹점상호", "manage_comp.png", "alt_manage_comp.png", 31},
    {CTabDlg::kApps, "  배달앱", "manage_app.png", "alt_manage_app.png", 32},
    {CTabDlg::kDelivery, "  배달대행", "manage_delivery.png", "alt_manage_delivery.png", 33},
    {CTabDlg::kPrint, "  프린트출력", "manage_print.png", "alt_manage_print.png", 34},
    {CTabDlg::kOwnerSite, "  사장님사이트", "manage_owner.png", nullptr, 0},
    {CTabDlg::kLogout, "로그아웃", "logout.png", nullptr, 0},
    {CTabDlg::kExit, "종료", "exit.png", nullptr, 0},
    {CTabDlg::kUpdatePending, "", "update_TRUE.bmp", nullptr, 0},
    {CTabDlg::kUpToDate, "", "update_FALSE.bmp", nullptr, 0},
    {CTabDlg::kVersion, "버전 확인", nullptr, nullptr, 0},
};

// The stacked entries and their offsets from the panel's top.
constexpr std::pair<int, int> kStack[] = {
    {CTabDlg::kToday, 120},    {CTabDlg::kProc, 160},     {CTabDlg::kDone, 200},
    {CTabDlg::kPast, 240},     {CTabDlg::kSettings, 285}, {CTabDlg::kStore, 320},
    {CTabDlg::kDelivery, 360}, {CTabDlg::kPrint, 400},    {CTabDlg::kOwnerSite, 440},
    {CTabDlg::kLogout, 480},
};

// The version button's own place, beside the logo's second line.
constexpr QRect kVersionPlace(66, 58, 60, 22);

constexpr char kLogoutQuestion[] = "로그아웃 하시겠습니까?";
constexpr char kUpdateQuestion[] =
    "업데이트를 하시겠습니까?\n(프로그램 종료 후 업데이트를 진행합니다)";
// The platform's pages for the owner, on its web host.
constexpr char kOwnerSitePath[] = "/";

}  // namespace

// All buttons are made in a first loop before any is connected, so Button() finds every id in the
// second loop and in the connects that follow.
CTabDlg::CTabDlg(QWidget* parent) : QWidget(parent) {
    setObjectName("CTabDlg");
    for (const Face& face : kFaces) {
        auto button = std::make_unique<CMyMfcButton>(QString::fromUtf8(face.caption), this);
        button->setObjectName(QString::number(face.id));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        m_buttons.emplace(face.id, std::move(button));
    }
    // The code is copied into each lambda, so a press stores that face's own code; for example,
    // 진행중 stores 11 and 배달대행 stores 33.
    for (const Face& face : kFaces) {
        CMyMfcButton* button = Button(face.id);
        if (face.code != 0) {
            const unsigned char code = face.code;
            connect(button, &QPushButton::clicked, this, [this, code] { Navigate(code); });
        }
    }
    connect(Button(kOwnerSite), &QPushButton::clicked, this, [this] { OnBnClickedOwnerSite(); });
    connect(Button(kLogout), &QPushButton::clicked, this, [this] { OnBnClickedLogout(); });
    connect(Button(kUpdatePending), &QPushButton::clicked, this, [this] { UpdatePrompt(); });
    // The version button and the up-to-date indicator both open the about box through m_host,
    // while the pending indicator asks about the update instead.
    for (int about : {kVersion, kUpToDate})
        connect(Button(about), &QPushButton::clicked, this, [this] {
            if (m_host) m_host->OnSysCommand(kIdmAboutBox);
        });
}

CTabDlg::~CTabDlg() = default;

// Returns null for an id that has no button.
CMyMfcButton* CTabDlg::Button(int id) const {
    auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second.get();
}

void CTabDlg::OnInitDialog() {
    const QFont entryFont = MakeFont("맑은 고딕", 18, 700);
    for (const Face& face : kFaces) {
        CMyMfcButton& button = *Button(face.id);
        button.setFlat(true);
        button.EnableHover(true);
        button.SetFaceColorNormal(kPanelColor)
            .SetFaceColorHover(kPanelColor)
            .SetTextColorNormal(0xFFFFFF)
            .SetTextColorHover(0xFAFAFA);
        button.ApplyNormalColors();
        button.SetAlign(CMyMfcButton::Align::Left);
        button.setFont(entryFont);
        // A picture is the whole face; without it the template's caption stays as the face.
        const QPixmap picture = face.picture ? LoadResPicture(face.picture) : QPixmap();
        if (!picture.isNull()) {
            button.setText(QString());
            button.SetNormalImage(picture);
            button.SetImage(picture);
            // A picture face is centred, while a text face stays left-aligned.
            button.SetAlign(CMyMfcButton::Align::Center);
            // The chosen picture becomes the hover image, and only when it loads; a missing one
            // leaves the hover face as the normal picture.
            if (face.chosen) {
                const QPixmap chosen = LoadResPicture(face.chosen);
                if (!chosen.isNull()) button.SetHoverImage(chosen);
            }
        }
    }
    CMyMfcButton& version = *Button(kVersion);
    // The version button shows the program version in place of its caption, in its own smaller
    // font and fixed spot.
    version.setText(QString::fromLatin1(kProgramVersion));
    version.setFont(MakeFont("맑은 고딕", 14, 700));
    version.setGeometry(kVersionPlace);
    // The indicator's text faces, for a program folder without its pictures.
    if (Button(kUpToDate)->GetImage().isNull()) Button(kUpToDate)->setText("최신 버전");
    if (Button(kUpdatePending)->GetImage().isNull())
        Button(kUpdatePending)->setText("업데이트 하기");

    // The exit button has no connection and stays hidden; it is also left out of kStack.
    Button(kExit)->hide();
    // Starts on the up-to-date indicator; the pending one appears only after
    // ShowUpdatePending(true).
    ShowUpdatePending(false);
    // The order-app entry is not offered.
    Button(kApps)->hide();
    // The panel opens with 진행중 (11) marked, without posting WM_TAB_CHANGE.
    m_code = 11;
    RelayoutButtons();
    m_logo = LoadResPicture("zentoba_logo_main.png");
    update();
}

void CTabDlg::Navigate(unsigned char code) {
    m_code = code;
    // The main window receives the address of m_code rather than its value, so it reads whatever
    // m_code holds when it handles the message.
    if (m_hMainWnd) m_hMainWnd->Post(WM_TAB_CHANGE, reinterpret_cast<std::uintptr_t>(&m_code));
    RelayoutButtons();
}

void CTabDlg::RelayoutButtons() {
    // Maps each code to the top entry and the sub-entry it marks, where 0 as the second means
    // none; for example, code 10 marks the same pair as 11 (오늘 주문 and 진행중), and code 20 marks only
    // 지난 주문.
    static const std::map<int, std::pair<int, int>> kChosen = {
        {10, {kToday, kProc}},    {11, {kToday, kProc}},        {12, {kToday, kDone}},
        {20, {kPast, 0}},         {30, {kSettings, kStore}},    {31, {kSettings, kStore}},
        {32, {kSettings, kApps}}, {33, {kSettings, kDelivery}}, {34, {kSettings, kPrint}},
    };
    // Only buttons with a code are cleared, because the others never show a selection.
    for (const Face& face : kFaces)
        if (face.code != 0) Button(face.id)->SetSelected(false);
    // A code missing from the map leaves every entry unmarked.
    if (auto it = kChosen.find(m_code); it != kChosen.end()) {
        Button(it->second.first)->SetSelected(true);
        if (it->second.second) Button(it->second.second)->SetSelected(true);
    }

    const QRect client = rect();
    const int left = client.left();
    const int top = client.top();
    const int width = client.width();
    // QRect::bottom() is one less than top plus height, so 1 is added to get the real bottom edge.
    const int bottom = client.bottom() + 1;
    for (const auto& [id, offset] : kStack)
        Button(id)->setGeometry(left, top + offset, width, kEntryHeight);
    // The update indicator is 30 pixels high at the panel's bottom, starting 65 pixels in and 80
    // narrower than the panel; a 200-wide panel puts it from x 65 to 185.
    const QRect indicator(left + 65, bottom - 30, width - 80, 30);
    Button(kUpToDate)->setGeometry(indicator);
    Button(kUpdatePending)->setGeometry(indicator);
}

void CTabDlg::ShowUpdatePending(bool pending) {
    // Both indicators share one rectangle, so exactly one of them is visible at a time.
    Button(kUpdatePending)->setVisible(pending);
    Button(kUpToDate)->setVisible(!pending);
}

void CTabDlg::OnBnClickedOwnerSite() {
    // The owner site URL is the platform_web endpoint host over plain http, followed by
    // kOwnerSitePath.
    QDesktopServices::openUrl(
        QUrl(QString::fromStdString("http://" + GetEndpointHost("platform_web") + kOwnerSitePath)));
}

void CTabDlg::OnBnClickedLogout() {
    // Only Yes goes on; without m_host, the question is still asked but nothing follows.
    if (ShowMessage(kLogoutQuestion, MB_YESNO | MB_ICONWARNING, "경고") != IDYES) return;
    if (!m_host) return;
    LogPrint('i', "[CTabDlg] logout");
    // The platform logout comes first; SwitchAutoLoginOff runs later as the handover's callback.
    m_host->ZentobaLogout();
    // The launcher must not sign in again by itself after a logout.
    m_host->HandOverToLauncher(kExitCodeStartupEnd, [this] { SwitchAutoLoginOff(); });
}

void CTabDlg::SwitchAutoLoginOff() {
    // Without a session, nothing is written and no message is shown.
    if (!m_pSession) return;
    m_pSession->auto_login = 0;
    // Both fields are set in memory before ModifyAuthDao writes the session.
    m_pSession->auth_dirty = 1;
    std::string err;
    // On failure the error is logged and shown to staff, while auto_login stays 0 in memory.
    if (int rc = ModifyAuthDao(*m_pSession, &err); rc != 0) {
        LogPrint('e', "[CTabDlg] automatic sign-in not switched off [%d] %s", rc, err.c_str());
        ShowMessage(
            "자동 로그인을 끄지 못했습니다.\nZentoba Launcher가 다시 자동으로 로그인할 수 "
            "있습니다.\n(" +
                err + ")\n프로그램 폴더의 account.mdb를 확인해 주세요.",
            MB_OK | MB_ICONWARNING, kMainWindowTitle);
    }
}

void CTabDlg::UpdatePrompt() {
    // One question at a time: the check of every 30 minutes may come while it is still open.
    if (m_updateQuestionOpen) return;
    m_updateQuestionOpen = true;
    const int answer = ShowMessage(kUpdateQuestion, MB_YESNO | MB_ICONQUESTION);
    // The flag is cleared as soon as the box returns, whatever the answer, so the next check can
    // ask again.
    m_updateQuestionOpen = false;
    if (answer != IDYES) return;
    // The launcher updates at its next start only when this flag says so.
    if (int rc = SetUpdateCheckState(); rc != 0) {
        LogPrint('e', "[CTabDlg::UpdatePrompt] update_check not written [%d]", rc);
        ShowMessage(
            "업데이트를 준비하지 못했습니다.\n프로그램 폴더의 config.mdb를 확인해 주세요.\n(30분 "
            "뒤에 다시 묻습니다)",
            MB_OK | MB_ICONWARNING, kMainWindowTitle);
        // Returns before suspending or handing over, so the program keeps running and the next
        // check asks again.
        return;
    }
    // The state thread is told to suspend through Send, before the handover with exit code 0 and
    // no callback.
    if (m_hMainWnd) m_hMainWnd->Send(WM_SUSPEND_STATE_THREAD);
    LogPrint('i', "[CTabDlg] update accepted");
    if (m_host) m_host->HandOverToLauncher(0, {});
}

void CTabDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(kPanelColor));
    // The logo is drawn at y 12 over the panel colour, and only when its picture loaded in
    // OnInitDialog.
    if (!m_logo.isNull()) painter.drawPixmap(0, 12, m_logo);
}

void CTabDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The indicator keeps to the bottom when the window is maximised or restored.
    RelayoutButtons();
}
