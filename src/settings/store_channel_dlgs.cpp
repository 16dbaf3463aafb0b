/*
 * Implements the store-code dialog, the menu sale-state list with its chooser, and the notice list
 * with its HTML viewer windows. None of them holds channel data of its own. State and link status
 * arrive through OnShowState, and menus and notices through map pointers the caller sets. Every
 * change is sent to the parent MessageTarget, with wParam or lParam pointing at a local string
 * that lives only for that Send. The menu list opens its chooser modally with the current state
 * preset and updates its row only when the parent accepts; the notice list owns each viewer it
 * opens and forwards menu-state messages from its children upward.
 */
#include "settings/store_channel_dlgs.h"

#include <strings.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "controls/font.h"
#include "controls/res_picture.h"
#include "core/prompter.h"
#include "db/store_channel_dao.h"

namespace {

// Converts UTF-8 std::string text for Qt widgets.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// True when any UTF-16 unit is above 0x7F, so Hangul or any other non-ASCII character counts.
bool HasNonAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0x7F) return true;
    return false;
}

// Case-insensitive comparison with a fixed state name, so "open" matches "OPEN".
bool SameState(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// A picture button of the viewer's bar, its text where the picture is missing.
void SkinBarButton(CMyMfcButton& button, COLORREF face, COLORREF hover, const char* picture,
                   const char* text) {
    SkinButton(button, face, RGB(250, 250, 250), hover, RGB(250, 250, 250));
    // When the picture cannot be loaded, the button shows the text instead, so a missing resource
    // still leaves a usable button.
    const QPixmap image = LoadResPicture(picture);
    if (!image.isNull())
        button.SetImage(image);
    else
        button.setText(text);
}

// State codes paired with the texts written into the menu list's state column after a change; a
// code outside these three leaves the cell as it was.
constexpr const char* kSaleStates[][2] = {
    {"SALE", "판매"}, {"NOSALE", "판매중지"}, {"SOLDOUT", "매진"}};

}  // namespace

// ---- The store code -------------------------------------------------------------------------

CKakaoLoginDlg::CKakaoLoginDlg(MessageTarget* parentTarget, QWidget* parent)
    : ModalDialog(parent),
      m_pParentTarget(parentTarget),
      m_staticStatus("로그인", this),
      m_staticCode("매장코드", this),
      m_editCode(this),
      m_btnLink("연동", this) {
    setObjectName("CKakaoLoginDlg");
    m_editCode.setObjectName("storeCode");
    m_btnLink.setObjectName("link");
    // The code is Latin letters and digits: the input method stays off in the box.
    m_editCode.setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    connect(&m_editCode, &QLineEdit::textChanged, this, [this] { OnStoreCodeEdited(); });
    connect(&m_btnLink, &QPushButton::clicked, this, [this] { OnBnClickedLink(); });
}

// Fixed 419×279 size, with the status line on top and the code label, box and button on one row at
// y 90.
void CKakaoLoginDlg::OnInitDialog() {
    resize(419, 279);
    SkinButton(m_btnLink, RGB(170, 170, 170), RGB(10, 10, 10), RGB(220, 220, 220), RGB(10, 10, 10));
    SkinLabel(m_staticStatus, MakeFont("맑은 고딕", 16, kWeightNormal), RGB(60, 60, 60),
              kTransparent);
    SkinLabel(m_staticCode, MakeFont("맑은 고딕", 16, kWeightNormal), RGB(60, 60, 60),
              kTransparent);
    m_staticStatus.setGeometry(20, 20, 380, 24);
    m_staticCode.setGeometry(20, 90, 80, 24);
    m_editCode.setGeometry(100, 90, 200, 24);
    m_btnLink.setGeometry(310, 90, 90, 24);
}

void CKakaoLoginDlg::OnStoreCodeEdited() {
    // Guard against re-entry: clearing the box below fires textChanged again, which would
    // otherwise run this handler inside itself.
    if (m_bEditing) return;
    m_bEditing = true;
    // The text is captured before any clearing, so the parent's WM_KAKAO_STORE_CODE carries what
    // was typed even when it held Hangul.
    std::string code = m_editCode.text().toStdString();
    const bool hangul = HasNonAscii(m_editCode.text());
    if (hangul) m_editCode.clear();
    if (m_pParentTarget)
        m_pParentTarget->Send(WM_KAKAO_STORE_CODE, reinterpret_cast<std::uintptr_t>(&code), 0, {});
    // Read again after the parent was told, since the box may have been cleared. An empty box asks
    // for the code, a known store state saves the typed code, and otherwise the status line is
    // cleared.
    const std::string typed = m_editCode.text().toStdString();
    if (typed.empty()) {
        m_staticStatus.setText("카카오 매장 코드를 입력해주세요.");
    } else if (!m_strState.empty()) {
        std::string error;
        SaveKakaoStoreCode(error, typed);
    } else {
        m_staticStatus.clear();
    }
    // The warning comes last, while the guard is still set and after the status line shows the
    // cleared box.
    if (hangul) ShowMessage("한글은 포함될수 없습니다.");
    m_bEditing = false;
}

void CKakaoLoginDlg::OnBnClickedLink() {
    if (!m_pParentTarget) return;
    // The string is passed by address, so it must outlive the synchronous Send.
    auto send = [this](unsigned message, std::string& state) {
        m_pParentTarget->Send(message, reinterpret_cast<std::uintptr_t>(&state), 0, {});
    };
    // An unlinked store asks the parent to link; a linked store without a known state reports that
    // instead of changing state.
    if (!m_bLinked) {
        send(WM_KAKAO_LINK, m_strState);
        return;
    }
    if (m_strState.empty()) {
        send(WM_KAKAO_STATE_EMPTY, m_strState);
        return;
    }
    std::string next;
    // PRE_OPEN, ENDED or PAUSED ask for OPEN, and OPEN asks for ENDED, in any letter case; any
    // other state sends nothing.
    if (SameState(m_strState, "PRE_OPEN") || SameState(m_strState, "ENDED") ||
        SameState(m_strState, "PAUSED"))
        next = "OPEN";
    else if (SameState(m_strState, "OPEN"))
        next = "ENDED";
    if (!next.empty()) send(WM_KAKAO_SET_STATE, next);
}

std::intptr_t CKakaoLoginDlg::OnShowState(const std::string& state, int linked) {
    // The state and the link flag are kept even when the state is unknown, so the next click on
    // the button acts on them.
    m_strState = state;
    m_bLinked = linked;
    update();
    struct Look {
        const char* state;
        const char* status;
        const char* button;
        bool codeEditable;
        unsigned message;
    };
    static const Look looks[] = {
        {"PRE_OPEN", "임시 오픈 상태입니다.", "개 점", true, WM_KAKAO_NOT_OPEN},
        {"OPEN", "개점 상태입니다.", "마 감", false, WM_KAKAO_OPENED},
        {"ENDED", "마감 상태입니다.", "개 점", true, WM_KAKAO_NOT_OPEN},
        {"PAUSED", "일시정지 상태입니다.", "개 점", true, WM_KAKAO_NOT_OPEN},
    };
    const Look notLinked{"", "카카오 주문이 연동 되지 않았습니다.", "연동시작", true,
                         WM_KAKAO_NOT_OPEN};
    // When not linked, the unlinked look applies whatever the state. When linked, the look is the
    // entry whose state matches exactly, letter case included.
    const Look* look = linked ? nullptr : &notLinked;
    for (const Look& candidate : looks)
        if (linked && state == candidate.state) look = &candidate;
    // A linked store in an unlisted state leaves the labels, the button and the box as they were,
    // and tells the parent nothing.
    if (!look) return 0;
    m_staticStatus.setText(look->status);
    m_btnLink.setText(look->button);
    m_editCode.setEnabled(look->codeEditable);
    // Each shown look also tells the parent whether the store is open: OPEN sends WM_KAKAO_OPENED,
    // and every other look sends WM_KAKAO_NOT_OPEN.
    if (m_pParentTarget) m_pParentTarget->Send(look->message, 0, 0, {});
    return 0;
}

void CKakaoLoginDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(RGB(250, 250, 250)));
}

// ---- The menus -------------------------------------------------------------------------------

CKakaoMenuPopupDlg::CKakaoMenuPopupDlg(QWidget* parent)
    : ModalDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_staticTitle("   메뉴 상태변경", this),
      m_btnSale("판매", this),
      m_btnNoSale("판매중단", this),
      m_btnSoldOut("매진", this),
      m_btnClose(this) {
    setObjectName("CKakaoMenuPopupDlg");
    m_btnSale.setObjectName("sale");
    m_btnNoSale.setObjectName("noSale");
    m_btnSoldOut.setObjectName("soldOut");
    m_btnClose.setObjectName("close");
    // Each sale button ends the dialog with IDOK through Choose; the close button ends it with
    // IDCANCEL and leaves m_strState as it was preset.
    connect(&m_btnSale, &QPushButton::clicked, this, [this] { Choose("SALE"); });
    connect(&m_btnNoSale, &QPushButton::clicked, this, [this] { Choose("NOSALE"); });
    connect(&m_btnSoldOut, &QPushButton::clicked, this, [this] { Choose("SOLDOUT"); });
    connect(&m_btnClose, &QPushButton::clicked, this, [this] { EndDialog(IDCANCEL); });
}

void CKakaoMenuPopupDlg::OnInitDialog() {
    // Reset on every opening, so a cancelled run reads as no choice.
    m_bChosen = 0;
    setFixedSize(280, 80);
    // The button of the current state is disabled, so m_strState must be set before DoModal; the
    // match is exact and case-sensitive.
    for (auto [button, state] : {std::pair{&m_btnSale, "SALE"}, std::pair{&m_btnNoSale, "NOSALE"},
                                 std::pair{&m_btnSoldOut, "SOLDOUT"}})
        button->setEnabled(m_strState != state);
    SkinBarButton(m_btnClose, RGB(60, 60, 60), RGB(230, 50, 50), "close_new_w.png", "X");
    m_btnClose.setGeometry(width() - 41, 1, 40, 29);
    // Three 80-pixel buttons at x 10, 100 and 190.
    int x = 10;
    for (CMyMfcButton* button : {&m_btnSale, &m_btnNoSale, &m_btnSoldOut}) {
        SkinButton(*button, RGB(170, 170, 170), RGB(10, 10, 10), RGB(220, 220, 220),
                   RGB(10, 10, 10));
        button->setFont(MakeFont("Arial", 15, kWeightHeavy));
        button->setGeometry(x, 45, 80, 20);
        x += 90;
    }
    SkinLabel(m_staticTitle, MakeFont("Arial", 20, kWeightHeavy), RGB(250, 250, 250), kTransparent);
    m_staticTitle.setGeometry(0, 0, 200, 30);
}

void CKakaoMenuPopupDlg::Choose(const char* state) {
    m_strState = state;
    m_bChosen = 1;
    EndDialog(IDOK);
}

void CKakaoMenuPopupDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(RGB(60, 60, 60)));
    // A dark frame with a 30-pixel title band; the light body is inset by 1 pixel on the other
    // sides.
    painter.fillRect(rect().adjusted(1, 30, -1, -1), FromColorRef(RGB(250, 250, 250)));
}

CKakaoMenuListDlg::CKakaoMenuListDlg(MessageTarget* parentTarget, QWidget* parent)
    : ModalDialog(parent),
      m_pParentTarget(parentTarget),
      m_listMenu(this),
      m_btnChange("상태변경", this),
      m_dlgChooser(this) {
    setObjectName("CKakaoMenuListDlg");
    m_listMenu.setObjectName("menus");
    m_btnChange.setObjectName("change");
    connect(&m_btnChange, &QPushButton::clicked, this, [this] { OnBnClickedChangeState(); });
}

void CKakaoMenuListDlg::OnInitDialog() {
    m_listMenu.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // Rows are emptied on each opening, but columns are added only when none exist, so reopening
    // does not stack columns.
    m_listMenu.DeleteAllItems();
    if (m_listMenu.GetColumnCount() == 0) {
        m_listMenu.InsertColumn(0, "", LVCFMT_LEFT, 47);
        m_listMenu.InsertColumn(1, "메뉴", LVCFMT_LEFT, 250);
        m_listMenu.InsertColumn(2, "상태", LVCFMT_LEFT, 80);
    }
    SkinButton(m_btnChange, RGB(250, 250, 250), RGB(10, 10, 10), RGB(60, 60, 60),
               RGB(250, 250, 250));
}

void CKakaoMenuListDlg::OnBnClickedChangeState() {
    // Nothing happens until the caller has set the menu map.
    if (!m_pMenus) return;
    const QString selected = m_listMenu.GetSelectedText();
    const int row = m_listMenu.GetSelectedIndex();
    // The selected row is matched to a menu by name, case-insensitively, taking the first match in
    // id order; no match does nothing.
    for (auto& [menuId, entry] : *m_pMenus) {
        if (QString::compare(Q(entry.menu_name), selected, Qt::CaseInsensitive) != 0) continue;
        m_dlgChooser.m_strState = entry.state;
        // Cancelling the chooser, or having no parent, ends here without sending anything.
        if (m_dlgChooser.DoModal() != IDOK || !m_pParentTarget) return;
        // The id and the state are copied into locals, whose addresses go in wParam and lParam for
        // the synchronous Send.
        std::string id = menuId;
        std::string state = m_dlgChooser.m_strState;
        // A zero reply means the parent refused, and the row keeps its old state text.
        if (m_pParentTarget->Send(WM_KAKAO_MENU_STATE, reinterpret_cast<std::uintptr_t>(&id),
                                  reinterpret_cast<std::intptr_t>(&state), {}) == 0)
            return;
        for (const auto& [name, shown] : kSaleStates)
            if (state == name) m_listMenu.SetItemText(row, 2, shown);
        return;
    }
}

void CKakaoMenuListDlg::resizeEvent(QResizeEvent* event) {
    ModalDialog::resizeEvent(event);
    // The list fills the dialog less a 10-pixel margin and leaves 50 pixels below it for the
    // button row.
    m_listMenu.setGeometry(10, 10, width() - 20, height() - 60);
    m_btnChange.setGeometry(width() - 90, height() - 40, 80, 20);
}

// ---- The notices ----------------------------------------------------------------------------

PageTextBrowser::PageTextBrowser(QWidget* parent) : QTextBrowser(parent) {
    // Clicked links are neither followed inside the view nor opened outside it.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant PageTextBrowser::loadResource(int, const QUrl&) {
    // Every resource request gets an empty value, so images, style sheets and other URLs named in
    // the page are never fetched.
    return {};
}

CKakaoPopupDlg::CKakaoPopupDlg(const std::string& title, const std::string& content,
                               QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_title(Q(title), this),
      m_btnMinimize(this),
      m_btnMaximize(this),
      m_btnClose(this),
      m_view(this) {
    setObjectName("CKakaoPopupDlg");
    m_view.setObjectName("page");
    m_btnClose.setObjectName("close");
    m_btnMaximize.setObjectName("maximize");
    // The minimize button is hidden but still placed by resizeEvent.
    m_btnMinimize.hide();
    SkinBarButton(m_btnMaximize, RGB(100, 100, 100), RGB(100, 100, 100), "maximal_new_w.png", "□");
    SkinBarButton(m_btnClose, RGB(230, 50, 50), RGB(230, 50, 50), "close_new_w.png", "X");
    SkinLabel(m_title, MakeFont("맑은 고딕", 16, kWeightHeavy), RGB(250, 250, 250), kTransparent);
    connect(&m_btnClose, &QPushButton::clicked, this, [this] { OnBnClickedClose(); });
    connect(&m_btnMaximize, &QPushButton::clicked, this, [this] { OnBnClickedMaximize(); });
    m_view.setFrameShape(QFrame::NoFrame);
    // The content is wrapped as the body of a UTF-8 HTML page and inserted as it is, without
    // escaping.
    m_view.setHtml(
        "<!DOCTYPE html><HTML lang=\"ko\">\n<HEAD>\n<meta charset = \"UTF-8\">\n"
        "</HEAD>\n<BODY>\n" +
        Q(content) + "\n</BODY>\n</HTML>");
    // The window is half the primary screen in each direction and centred on it; without a primary
    // screen it keeps its default size.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        resize(area.width() / 2, area.height() / 2);
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void CKakaoPopupDlg::OnBnClickedClose() {
    close();
}

void CKakaoPopupDlg::OnBnClickedMaximize() {
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void CKakaoPopupDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(RGB(60, 60, 60)));
    painter.fillRect(rect().adjusted(1, 30, -1, -1), FromColorRef(RGB(250, 250, 250)));
}

void CKakaoPopupDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    m_title.setGeometry(10, 0, w - 140, 30);
    m_btnMinimize.setGeometry(w - 121, 1, 40, 29);
    m_btnMaximize.setGeometry(w - 81, 1, 40, 29);
    m_btnClose.setGeometry(w - 41, 1, 40, 29);
    m_view.setGeometry(5, 35, w - 10, height() - 40);
    // The maximize button's picture follows the window: the restore picture while maximized, the
    // maximize picture otherwise. A missing picture keeps the current face.
    const QPixmap face = LoadResPicture(isMaximized() ? "normal_new_w.png" : "maximal_new_w.png");
    if (!face.isNull()) m_btnMaximize.SetImage(face);
}

void CKakaoPopupDlg::mousePressEvent(QMouseEvent* event) {
    // The window is dragged by any free spot, as by a caption.
    if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

CKakaoNoticeListDlg::CKakaoNoticeListDlg(MessageTarget* parentTarget, QWidget* parent)
    : ModalDialog(parent), m_pParentTarget(parentTarget), m_listNotice(this) {
    setObjectName("CKakaoNoticeListDlg");
    m_listNotice.setObjectName("notices");
    connect(&m_listNotice, &CMyListCtrl::itemClicked, this,
            [this](int row, int column) { OnNMClickList(row, column); });
}

CKakaoNoticeListDlg::~CKakaoNoticeListDlg() = default;

void CKakaoNoticeListDlg::OnInitDialog() {
    resize(419, 279);
    m_listNotice.setGeometry(10, 10, width() - 20, height() - 50);
    m_listNotice.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // Columns are created only once, as in the menu list.
    if (m_listNotice.GetColumnCount() == 0) {
        m_listNotice.InsertColumn(0, "", LVCFMT_LEFT, 47);
        m_listNotice.InsertColumn(1, "제목", LVCFMT_LEFT, 250);
        m_listNotice.InsertColumn(2, "작성일", LVCFMT_LEFT, 80);
    }
    // An empty row is inserted at the top each time the dialog opens.
    m_listNotice.InsertItem(0, QString());
}

void CKakaoNoticeListDlg::OnNMClickList(int row, int column) {
    // Only clicks on the title column of a real row open a notice.
    if (row < 0 || column != 1 || !m_pNotices) return;
    bool isNumber = false;
    // The notice number is column 0's text; a cell that is not a whole number, or a number missing
    // from the map, opens nothing.
    const int number = m_listNotice.GetItemText(row, 0).toInt(&isNumber);
    const auto notice = m_pNotices->find(number);
    if (!isNumber || notice == m_pNotices->end()) return;
    // Each click makes a new viewer, even for a notice already open, and the dialog owns them all
    // until it is destroyed.
    auto viewer = std::make_unique<CKakaoPopupDlg>(m_listNotice.GetItemText(row, 1).toStdString(),
                                                   notice->second, this);
    viewer->show();
    m_viewers.push_back(std::move(viewer));
}

void CKakaoNoticeListDlg::Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                               std::any payload) {
    // Every posted message is passed on unchanged when a parent exists.
    if (m_pParentTarget) m_pParentTarget->Post(message, wParam, lParam, std::move(payload));
}

std::intptr_t CKakaoNoticeListDlg::Send(unsigned message, std::uintptr_t wParam,
                                        std::intptr_t lParam, std::any payload) {
    // Only WM_KAKAO_MENU_STATE is passed on, with its reply returned; any other message, or a
    // missing parent, answers 0.
    if (message != WM_KAKAO_MENU_STATE || !m_pParentTarget) return 0;
    return m_pParentTarget->Send(message, wParam, lParam, std::move(payload));
}
