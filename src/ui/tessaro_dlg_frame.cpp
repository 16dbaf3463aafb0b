#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "controls/colorref.h"
#include "controls/font.h"
#include "controls/pending_exchange.h"
#include "controls/res_picture.h"
#include "core/http.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/peer_text.h"
#include "core/prompter.h"
#include "core/tagged_text.h"
#include "os/presence.h"
#include "platform/store_sync.h"
#include "platform/zentoba_reply.h"
#include "ui/about_dlg.h"
#include "ui/order_change_ask.h"
#include "ui/tessaro_dlg.h"

// The window's own frame (title band and its buttons, the store button, layout, painting,
// dragging and edge snapping) and its notification-area icon.

namespace {

constexpr COLORREF kFrameColor = 0x1A1A1A;
constexpr COLORREF kPanelColor = 0x333333;
constexpr COLORREF kPageColor = 0xFAFAFA;
// Edge snapping: the left and top edges within 59 pixels, the right and bottom within 60.
constexpr int kSnapNear = 59;
constexpr int kSnapFar = 60;

std::optional<bool> g_notificationArea;

bool NotificationAreaAvailable() {
    return g_notificationArea.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

// One axis of the snapping: the near edge first, then the far one.
int Snap(int position, int extent, int screenExtent) {
    if (position >= -kSnapNear && position <= kSnapNear) position = 0;
    if (screenExtent - kSnapFar < position + extent && position + extent < screenExtent + kSnapFar)
        position = screenExtent - extent;
    return position;
}

// The store button's faces by state (0 paused, 1 open, kShopStateUnknown), with the words each
// says.
struct ShopFace {
    const char* picture;
    const char* words;
};
constexpr ShopFace kShopFaces[] = {
    {"shop_close.png", "영업 일시정지"},
    {"shop_open.png", "영업중"},
    // Neither face: staff must not take a store that could not be read for open or paused.
    {"shop_unknown.png", "영업상태 확인 불가"},
};

constexpr char kShopStateUnreadText[] =
    "매장 영업상태를 확인하지 못해 바꾸지 않았습니다.\n인터넷 연결을 확인한 뒤 다시 눌러 주세요.";
constexpr char kShopChangeUnknownText[] = "매장 영업상태 변경 결과를 확인하지 못했습니다.";

// The cause line of a store-state box: what the exchange brought when it brought no reply that
// decides (the runner's network code, a server failure's status, -1 for a reply that could not
// be read: OrderChangeCauseLine, as the order changes name theirs), and the status of the 4xx
// kind a server sent, named as the accept's box names it; "" for a reply of the platform's.
std::string StoreStateCauseLine(int exchangeCode) {
    const std::string cause = OrderChangeCauseLine(exchangeCode);
    return cause.empty() ? ExchangeFailureLine(exchangeCode) : cause;
}

// A store-state box's text, with its cause line below it.
std::string WithCauseLine(const std::string& text, int exchangeCode) {
    const std::string cause = StoreStateCauseLine(exchangeCode);
    return cause.empty() ? text : text + "\n" + cause;
}

// The log line's part: the exchange's cause when it brought no reply that decides, else the
// result.
std::string ResultForLog(int result, int exchangeCode) {
    if (std::string cause = OrderChangeCauseLine(exchangeCode); !cause.empty()) return cause;
    return std::string("[").append(std::to_string(result)).append("]");
}

}  // namespace

QPoint SnapToScreenEdges(const QRect& window, const QRect& screen) {
    return {screen.x() + Snap(window.x() - screen.x(), window.width(), screen.width()),
            screen.y() + Snap(window.y() - screen.y(), window.height(), screen.height())};
}

void SetNotificationAreaAvailable(std::optional<bool> available) {
    g_notificationArea = available;
}

// ---------------------------------------------------------------------------------------------
// Title bar

void CTessaroDlg::SetUpTitleBar() {
    struct WindowButton {
        CMyMfcButton& button;
        const char* text;  // the face when the pictures are missing
        COLORREF hover;
        const char* picture;
        const char* hoverPicture;
    };
    for (const WindowButton& b : {
             WindowButton{m_btnClose, "X", 0x3232E6, "close.png", "close_hover.png"},
             WindowButton{m_btnMaximize, "□", 0xC8C8C8, "maximal.png", "maximal_hover.png"},
             WindowButton{m_btnMinimize, "_", 0xC8C8C8, "minimal.png", "minimal_hover.png"},
         }) {
        b.button.EnableHover(true);
        b.button.SetFaceColorNormal(kFrameColor)
            .SetFaceColorHover(b.hover)
            .SetTextColorNormal(0xFFFFFF)
            .SetTextColorHover(0xFFFFFF);
        b.button.ApplyNormalColors();
        b.button.setFlat(true);
        b.button.setFocusPolicy(Qt::NoFocus);
        const QPixmap picture = LoadResPicture(b.picture);
        const QPixmap hover = LoadResPicture(b.hoverPicture);
        if (!picture.isNull() && !hover.isNull()) {
            b.button.setText(QString());
            b.button.SetNormalImage(picture);
            b.button.SetHoverImage(hover);
            b.button.SetImage(picture);
        } else {
            b.button.setText(b.text);
        }
        b.button.show();
    }

    // The store button follows the store's state only: no hover look that could show another.
    for (std::size_t i = 0; i < std::size(kShopFaces); ++i)
        m_shopFaces[i] = LoadResPicture(kShopFaces[i].picture);
    m_btnOpen.EnableHover(false);
    m_btnOpen.SetFaceColorNormal(kFrameColor)
        .SetFaceColorHover(kFrameColor)
        .SetTextColorNormal(0xFFFFFF)
        .SetTextColorHover(0xFFFFFF);
    m_btnOpen.ApplyNormalColors();
    m_btnOpen.setFlat(true);
    m_btnOpen.setFocusPolicy(Qt::NoFocus);
    m_btnOpen.show();
    SetShopButton(m_shopState);

    const QFont titleFont = MakeFont("Noto Sans", 20, 900);
    m_titleBand.clear();
    m_titleBand.setFont(titleFont);
    m_clock.setFont(titleFont);
    m_btnOpen.setFont(titleFont);
    m_btnClose.setFont(MakeFont("Noto Sans", 16, 900));
    m_btnMinimize.setFont(MakeFont("Noto Sans", 16, 900));
    m_btnMaximize.setFont(MakeFont("Noto Sans", 16, 900));
    for (QLabel* label : {&m_titleBand, &m_clock}) {
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, FromColorRef(kFrameColor));
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
        label->show();
    }
    m_clock.setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    connect(&m_btnClose, &QPushButton::clicked, this, [this] { OnBnClickedClose(); });
    connect(&m_btnMinimize, &QPushButton::clicked, this, [this] { OnBnClickedMinimize(); });
    connect(&m_btnMaximize, &QPushButton::clicked, this, [this] { OnBnClickedMaximize(); });
    connect(&m_btnOpen, &QPushButton::clicked, this, [this] { OnBnClickedOpen(); });
}

QWidget* CTessaroDlg::TitleBarControl(int id) {
    switch (id) {
        case 1008:
            return &m_titleBand;
        case 1009:
            return &m_btnClose;
        case 1010:
            return &m_btnMinimize;
        case 1011:
            return &m_btnMaximize;
        case 1012:
            return &m_clock;
        case 1014:
            return &m_btnOpen;
        default:
            return nullptr;
    }
}

QRect CTessaroDlg::ContentRect() const {
    // Maximised, the frame's 5-pixel margin at the bottom goes.
    const int m = isMaximized() ? 0 : 1;
    return QRect(200, 120, width() - 205, height() - 5 * m - 120);
}

void CTessaroDlg::RepositionControls() {
    const int w = width();
    const int h = height();
    // Maximised, the frame's 5-pixel margins at the left, top and bottom go.
    const int m = isMaximized() ? 0 : 1;
    m_titleBand.setGeometry(200 + 5 * m, 5 * m, w - 200 - 5 * m, 60 - 5 * m);
    m_tabDlg.setGeometry(5 * m, 0, 200 - 5 * m, h - 5 * m);
    const QRect content = ContentRect();
    m_settingsHost.setGeometry(content);
    m_orderDlg.setGeometry(content);
    if (m_history) m_history->setGeometry(content);
    m_subTitle.setGeometry(200, 61, w - 200 - 5 * m, 59);
    m_btnClose.setGeometry(w - 40 - 5 * m, m, 40, 60 - m);
    m_btnMaximize.setGeometry(w - 80 - 5 * m, m, 40, 60 - m);
    m_btnMinimize.setGeometry(w - 120 - 5 * m, m, 40, 60 - m);
    m_clock.setGeometry(w - 450 - 5 * m, m, 300, 60 - m);
    m_btnOpen.setGeometry(200, m, 350, 60 - m);
    m_btnOpen.raise();
    m_clock.raise();
    m_btnMinimize.raise();
    m_btnMaximize.raise();
    m_btnClose.raise();
}

void CTessaroDlg::OnBnClickedClose() {
    // The close button keeps the program running: the window only goes out of sight.
    if (m_bHiddenToTray == 0) {
        showMinimized();
        if (NotificationAreaAvailable()) hide();
        m_bHiddenToTray = 1;
    }
    AddTrayIcon();
}

void CTessaroDlg::OnBnClickedMinimize() {
    m_bHiddenToTray = 1;
    Post(WM_SYSCOMMAND, SC_MINIMIZE);
}

void CTessaroDlg::OnBnClickedMaximize() {
    Post(WM_SYSCOMMAND, SC_MAXIMIZE);
}

void CTessaroDlg::OnSysCommand(unsigned id) {
    if ((id & 0xFFF0) == kIdmAboutBox) {
        CAboutDlg about(this);
        about.DoModal();
        return;
    }
    switch (id & 0xFFF0) {
        case SC_CLOSE:
            // Alt+F4 and the window menu's close: the program ends from its tray menu only.
            return;
        case SC_MAXIMIZE:
            if (isMaximized())
                showNormal();
            else
                showMaximized();
            return;
        case SC_MINIMIZE:
            showMinimized();
            return;
        case SC_RESTORE:
            OnTrayOpen();
            raise();
            activateWindow();
            setFocus();
            return;
        default:
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// Store state

void CTessaroDlg::OnBnClickedOpen() {
    ToggleShopState();
}

void CTessaroDlg::ToggleShopState() {
    // Both exchanges wait beside the window; the store button takes no input until the second
    // answer is in (one hold through both), and nothing else of the window is held.
    auto busy = std::make_shared<BusyHold>(&m_btnOpen);
    LoadShopState(
        [this, busy](int open, int exchangeCode) {
            // Without the state there is nothing to turn round: the store stays as it is.
            if (open != 0 && open != 1) {
                busy->Release();
                LogPrintW('e', "[CTessaroDlg::ToggleShopState] the store state was not read " +
                                   ResultForLog(open, exchangeCode));
                ShowMessage(WithCauseLine(kShopStateUnreadText, exchangeCode),
                            MB_OK | MB_ICONWARNING, kMainWindowTitle);
                return;
            }
            ChangeShopState(open == 0 ? 1 : 0, busy);
        },
        busy);
}

void CTessaroDlg::LoadShopState(std::function<void(int open, int exchangeCode)> then,
                                const std::shared_ptr<BusyHold>& busy) {
    StartExchange<ZentobaStoreStates>(
        AnswerTarget(this), "store state read",
        [account = AccountCopy()](std::stop_token) { return FetchZentobaStoreState(account); },
        [this, then = std::move(then), busy](ZentobaStoreStates& fetched, bool failed) {
            // Ended by an exception: the state was not read.
            if (failed) fetched.result = kZentobaUnreadable;
            then(LoadShopState(fetched), fetched.exchangeCode);
        },
        /*holdBusy=*/false);
}

int CTessaroDlg::LoadShopState(const ZentobaStoreStates& fetched) {
    const int open = ApplyZentobaStoreState(fetched);
    ShowShopState(open);
    return open;
}

void CTessaroDlg::ChangeShopState(int wanted, std::shared_ptr<BusyHold> busy) {
    struct Changed {
        std::intptr_t result = 0;
        std::string reply;
        int exchangeCode = 0;  // what the exchange brought, when no reply decided
    };
    StartExchange<Changed>(
        AnswerTarget(this), "store state change",
        [account = AccountCopy(), wanted](std::stop_token) mutable {
            Changed changed;
            changed.result =
                account.ChangeZentobaStoreState(wanted, changed.reply, changed.exchangeCode);
            return changed;
        },
        [this, busy, wanted](Changed& changed, bool failed) {
            const int result = static_cast<int>(changed.result);
            const int exchangeCode = failed ? 0 : changed.exchangeCode;
            if (!failed && result == 0) {
                busy->Release();
                SetShopButton(static_cast<std::uintptr_t>(wanted));
                return;
            }
            if (failed || LeavesOutcomeUnknown(exchangeCode)) {
                // The request went out and no reply decided (none was read, the server failed,
                // the reply could not be read): the platform may have the new state or the old
                // one. The button says neither until the state is read again beside the window,
                // and stays busy until then; what the read finds is shown, the unknown face if
                // it fails too.
                LogPrintW('w', std::string("[CTessaroDlg::ChangeShopState] no reply read to ") +
                                   (wanted ? "SALE " : "PAUSE ") +
                                   (failed ? std::string("(the exchange ended)")
                                           : ResultForLog(result, exchangeCode)) +
                                   "; the store state is read again");
                SetShopButton(kShopStateUnknown);
                LoadShopState([busy](int, int) { busy->Release(); }, busy);
                ShowMessage(WithCauseLine(kShopChangeUnknownText, exchangeCode),
                            MB_OK | MB_ICONWARNING, kMainWindowTitle);
                return;
            }
            busy->Release();
            // The platform kept the state it just confirmed, and so does the button; the
            // client has logged the code and the exchange. A refusal read out of the reply says
            // the platform's words; a change that brought none (it never reached the platform,
            // a status of the 4xx kind) names its code and cause, never the runner's "Not
            // Found".
            std::string message = QuotedPeerText(TaggedValue(changed.reply, "MESSAGE"));
            if (message.empty()) message = "Zentoba 서버의 응답이 없습니다.";
            const std::string cause =
                result == kZentobaUnreadable ? StoreStateCauseLine(exchangeCode) : "";
            ShowMessage(std::string(wanted ? "매장 영업을 시작하지 못했습니다."
                                           : "매장 영업을 멈추지 못했습니다.") +
                            "\n" + (cause.empty() ? message : cause),
                        MB_OK | MB_ICONWARNING, kMainWindowTitle);
        },
        /*holdBusy=*/false);
}

void CTessaroDlg::ShowShopState(int open) {
    SetShopButton(open == 0 || open == 1 ? static_cast<std::uintptr_t>(open) : kShopStateUnknown);
}

void CTessaroDlg::SetShopButton(std::uintptr_t state) {
    m_shopState = state;
    const std::size_t face = state <= kShopStateUnknown ? state : kShopStateUnknown;
    m_btnOpen.SetSelected(state == 1);
    m_btnOpen.setAccessibleName(QString::fromUtf8(kShopFaces[face].words));
    m_btnOpen.SetImage(m_shopFaces[face]);
    // Without its picture the face says it in words.
    m_btnOpen.setText(m_shopFaces[face].isNull() ? QString::fromUtf8(kShopFaces[face].words)
                                                 : QString());
}

// ---------------------------------------------------------------------------------------------
// Notification area

void CTessaroDlg::SetUpTrayIcon() {
    m_trayIcon.setIcon(QIcon(LoadResPicture("zentoba_icon.png")));
    QAction* open = m_trayMenu.addAction("열기");
    QAction* exit = m_trayMenu.addAction("종료");
    open->setData(kTrayOpenCommand);
    exit->setData(kTrayExitCommand);
    connect(open, &QAction::triggered, this, [this] { OnTrayOpen(); });
    connect(exit, &QAction::triggered, this, [this] { OnTrayExit(); });
    // Desktops open an icon's menu with the right button; the left one is ours to answer.
    m_trayIcon.setContextMenu(&m_trayMenu);
    connect(&m_trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    Post(WM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDOWN);
            });
}

void CTessaroDlg::AddTrayIcon() {
    // Qt registers a shown icon again by itself when the desktop's notification area comes
    // back (a restarted shell or panel).
    if (m_bTrayIconAdded) return;
    m_trayIcon.setToolTip(windowTitle().left(127));
    m_trayIcon.show();
    m_bTrayIconAdded = 1;
}

std::intptr_t CTessaroDlg::OnTrayNotify(std::intptr_t mouseMessage) {
    if (mouseMessage == WM_LBUTTONDOWN) ShowTrayMenu();
    return 0;
}

void CTessaroDlg::ShowTrayMenu() {
    m_trayMenu.popup(QCursor::pos());
}

void CTessaroDlg::OnTrayOpen() {
    if (m_bHiddenToTray != 1) return;
    RestoreFromTray();
    m_bHiddenToTray = 0;
}

void CTessaroDlg::OnTrayExit() {
    LogPrint('i', "[CTessaroDlg] exit from the notification area");
    // Out of sight at once: the end waits for the workers, and for the logout as long as
    // kSignOutBoundAtQuit allows.
    hide();
    m_signOutAtQuit = true;
    ZentobaLogout();
    Send(WM_CLOSE);
}

void CTessaroDlg::RestoreFromTray() {
    // Back as it was before: maximised stays maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------------------------------------
// Painting, dragging, snapping

void CTessaroDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(kFrameColor));
    painter.fillRect(m_tabDlg.geometry().adjusted(-4, 0, 0, 4), FromColorRef(kPanelColor));
    painter.fillRect(m_subTitle.geometry(), FromColorRef(kPanelColor));
    // The content area's frame, in the colour of the settings pages.
    painter.fillRect(m_settingsHost.geometry().adjusted(0, 0, 4, 4), FromColorRef(kPageColor));
    if (!m_firstPaintSeen) {
        m_firstPaintSeen = true;
        // Queued: it runs once this paint, children and all, has gone out.
        QMetaObject::invokeMethod(
            this, [this] { OnFirstPaint(); }, Qt::QueuedConnection);
    }
}

void CTessaroDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RepositionControls();
}

void CTessaroDlg::closeEvent(QCloseEvent* event) {
    // Alt+F4 and the window menu's close do nothing; the program ends from its own menu or
    // on a close request.
    event->ignore();
}

void CTessaroDlg::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (isMaximized() || isMinimized() || !screen()) return;
    const QPoint snapped = SnapToScreenEdges(geometry(), screen()->geometry());
    if (snapped != geometry().topLeft()) move(snapped);
}

void CTessaroDlg::mousePressEvent(QMouseEvent* event) {
    // Any free spot drags the window.
    if (event->button() == Qt::LeftButton && !isMaximized()) {
        // Where the window system places windows itself, it moves this one too (and snaps as
        // it will); elsewhere the window follows the mouse and snaps to the screen's edges.
        if (QGuiApplication::platformName().startsWith("wayland")) {
            if (windowHandle()) windowHandle()->startSystemMove();
        } else {
            m_dragOffset = event->globalPosition().toPoint() - geometry().topLeft();
        }
    }
    QWidget::mousePressEvent(event);
}

void CTessaroDlg::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragOffset && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - *m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

void CTessaroDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}
