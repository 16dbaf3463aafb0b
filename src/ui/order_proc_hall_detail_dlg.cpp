/*
 * Builds and runs the hall order detail dialog. The constructor lays out a fixed 750×450 frameless
 * window of labels, a menu list and five buttons. OnInitDialog fills them from the members the
 * opener set and marks an unseen order seen. PlaceButtons shows the actions the order's state
 * allows, and ShowButtons re-derives that state from the followed order. Every action button goes
 * through RequestChange: it sends a copy of the order to the main window, and a callback handles
 * the verdict. A change that went through ends the dialog with IDOK; every other verdict shows a
 * box and leaves the dialog open.
 */
#include "ui/order_proc_hall_detail_dlg.h"

#include <QPainter>
#include <memory>
#include <mutex>
#include <utility>

#include "controls/font.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/prompter.h"
#include "db/order_dao.h"
#include "db/order_db.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "ui/menu_detail_parse.h"
#include "ui/order_change_ask.h"

namespace {

// Each shown action button takes one slot of 80 + 20 = 100 pixels to the left of the previous one
// in PlaceButtons.
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 30;
constexpr int kButtonGap = 20;

// Every label set from a std::string member goes through this, so the strings are read as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

COrderProcHallDetailDlg::COrderProcHallDetailDlg(QWidget* parent)
    : OpenOrderDetailDlg(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_title(this),
      m_orderNumberCaption(QString::fromUtf8("주문번호[매장,고객]:"), this),
      m_orderNumber(this),
      m_tableCaption(QString::fromUtf8("테이블:"), this),
      m_table(this),
      m_payTypeCaption(QString::fromUtf8("결제타입:"), this),
      m_payType(this),
      m_phoneCaption(QString::fromUtf8("고객연락처:"), this),
      m_phone(this),
      m_storeMemoCaption(QString::fromUtf8("가맹점 메모:"), this),
      m_storeMemo(this),
      m_menuList(this),
      m_btnSubmit(QString::fromUtf8("주문접수"), this),
      m_btnDlvy(QString::fromUtf8("주문출고"), this),
      m_btnCplt(QString::fromUtf8("주문완료"), this),
      m_btnCancel(QString::fromUtf8("주문취소"), this),
      m_btnClose(QString::fromUtf8("닫기"), this) {
    // W and H are read after the size is fixed, since every geometry below is derived from them.
    // For example, the order number value is 750 - 20 - 490 = 240 wide, and the menu list is 450 -
    // 20 - 70 = 360 high.
    setFixedSize(750, 450);
    const int W = width();
    const int H = height();

    m_title.setObjectName("title");
    m_orderNumber.setObjectName("orderNumber");
    m_table.setObjectName("table");
    m_payType.setObjectName("payType");
    m_phone.setObjectName("phone");
    m_storeMemo.setObjectName("storeMemo");
    m_menuList.setObjectName("menuList");
    m_btnSubmit.setObjectName("accept");
    m_btnDlvy.setObjectName("release");
    m_btnCplt.setObjectName("complete");
    m_btnCancel.setObjectName("cancel");
    m_btnClose.setObjectName("close");

    QFont title = MakeFont("맑은 고딕", 24, kWeightHeavy);
    title.setUnderline(true);
    SkinLabel(m_title, title, kValueText, kDialogBackground);
    const QFont text = MakeFont("맑은 고딕", 15, kWeightNormal);
    for (QLabel* label :
         {&m_orderNumberCaption, &m_orderNumber, &m_tableCaption, &m_table, &m_payTypeCaption,
          &m_payType, &m_phoneCaption, &m_phone, &m_storeMemoCaption, &m_storeMemo})
        SkinLabel(*label, text, kValueText, kDialogBackground);

    m_title.setGeometry(20, 20, 300, 30);
    m_menuList.setGeometry(20, 70, 320 - 20, H - 20 - 70);
    m_orderNumberCaption.setGeometry(340, 70, 150, 30);
    m_orderNumber.setGeometry(490, 70, W - 20 - 490, 30);
    // Each caption/value pair gets a row 40 pixels below the last: table at 110, payment at 150,
    // phone at 190 and memo at 230. Captions are 100 wide at x 340, and values run from 440 to 20
    // pixels short of the right edge.
    int y = 110;
    for (auto [caption, value] :
         {std::pair{&m_tableCaption, &m_table}, std::pair{&m_payTypeCaption, &m_payType},
          std::pair{&m_phoneCaption, &m_phone}, std::pair{&m_storeMemoCaption, &m_storeMemo}}) {
        caption->setGeometry(340, y, 100, 30);
        value->setGeometry(440, y, W - 20 - 440, 30);
        y += 40;
    }
    SetUpMenuList(m_menuList, MenuListKind::Hall);

    const QFont buttonFont = MakeFont("맑은 고딕", 16, kWeightNormal);
    for (CMyMfcButton* button : {&m_btnSubmit, &m_btnDlvy, &m_btnCplt, &m_btnClose}) {
        SkinButton(*button, kDarkFace, kLightText, kHoverFace, kDarkFace);
        button->setFont(buttonFont);
    }
    // The cancel button gets its own hover face and border colour; the other four share one skin.
    SkinButton(m_btnCancel, kDarkFace, kLightText, kCancelHoverFace, kLightText);
    m_btnCancel.setFont(buttonFont);

    connect(&m_btnSubmit, &QPushButton::clicked, this, [this] { OnBnClickedBtnOrdersubmit(); });
    connect(&m_btnDlvy, &QPushButton::clicked, this, [this] { OnBnClickedBtnOrderdlvy(); });
    connect(&m_btnCplt, &QPushButton::clicked, this, [this] { OnBnClickedBtnOrdercplt(); });
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { OnBnClickedBtnOrdercancel(); });
    connect(&m_btnClose, &QPushButton::clicked, this, [this] { OnBnClickedClose(); });
}

// The buttons are placed from m_strOrderStatus as the opener set it. FirstLook runs last, after
// every label shows the opener's values.
void COrderProcHallDetailDlg::OnInitDialog() {
    CentreWindow(true);
    BeginOpening();
    PlaceButtons();
    m_title.setText(Q("<" + m_strAppName + "> 주문정보"));
    m_orderNumber.setText(Q(m_strAppOrderId + ", " + m_strAppOrderCode));
    m_table.setText(Q(m_strTable));
    m_payType.setText(Q(m_strPayType));
    m_phone.setText(Q(m_strCustPhone));
    m_storeMemo.setText(Q(m_strStoreMemo));
    ParseMenuDetailHall(m_menuList, m_strMenuDetail, m_nDiscount);
    FirstLook();
}

void COrderProcHallDetailDlg::PlaceButtons() {
    const std::string& status = m_strOrderStatus;
    // Not while an accept whose outcome is unknown waits for the platform's state of the order.
    const bool acceptUnknown = m_pOrder && m_pOrder->accept_sent == kAcceptUnknown;
    // The close button sits at x = 750 - 100 = 650; each shown button then steps 100 further left.
    const int y = height() - 50;
    int x = width() - 100;
    m_btnClose.setGeometry(x, y, kButtonWidth, kButtonHeight);
    // Right to left from 닫기, the ones the state offers.
    for (auto [button, shown] : {std::pair{&m_btnCancel, status == "O" || status == "M"},
                                 std::pair{&m_btnCplt, status == "M" || status == "D"},
                                 std::pair{&m_btnDlvy, status == "M"},
                                 std::pair{&m_btnSubmit, status == "O" && !acceptUnknown}}) {
        button->setVisible(shown);
        if (!shown) continue;
        x -= kButtonWidth + kButtonGap;
        button->setGeometry(x, y, kButtonWidth, kButtonHeight);
    }
}

void COrderProcHallDetailDlg::ShowButtons() {
    // An order that left the open orders, or a missing copy, yields an empty status, so
    // PlaceButtons shows nothing but 닫기.
    m_strOrderStatus = m_bOrderLeft || !m_pOrder ? std::string() : m_pOrder->order_status.str();
    PlaceButtons();
}

void COrderProcHallDetailDlg::ShowCustomer() {
    if (!m_pOrder) return;
    m_strCustPhone = m_pOrder->delivery.cust_phone;
    m_phone.setText(Q(m_strCustPhone));
}

// Reads the accept button's visibility, so the answer follows PlaceButtons' latest decision,
// including the unknown-accept case.
bool COrderProcHallDetailDlg::OffersAccept() const {
    return !m_btnSubmit.isHidden();
}

// Nothing is marked for orders of the app named in the check, or for an order already checked. The
// print state moves from 0 to 1 only when it is 0, and db_update_pending is set so the mark is
// stored. The marked copy is then handed on with the open-order map and the opened record.
void COrderProcHallDetailDlg::FirstLook() {
    if (!m_pOrder) return;
    OrderRecord& order = *m_pOrder;
    // That app's orders are acknowledged in its own program.
    if (order.app_nm == "위메프오" || order.order_check != 0) return;
    order.order_check_datetime = FormatDateTime(GetClock().Now());
    if (order.print_state == 0) order.print_state = 1;
    order.order_check = 1;
    order.db_update_pending = 1;
    TakeFirstLook(m_pOrderMap, m_opened, order);
}

void COrderProcHallDetailDlg::RequestChange(unsigned message, const std::string& change) {
    // The window is chosen before the null check on the order; with no order the method returns
    // without sending anything.
    MessageTarget* window = m_pMainWnd ? m_pMainWnd : g_hMainWnd;
    if (!m_pOrder) return;
    const std::string failure = change + "에 실패했습니다.";
    // The ask carries its own copy of the order, taken here, so anything set on m_pOrder
    // beforehand (the accept's wait_time) goes with it.
    auto ask = std::make_shared<OrderChangeAsk>();
    ask->order = *m_pOrder;
    ask->opened = m_opened;
    ask->target = AnswerTarget(this);
    ask->answer =
        AnswersOfOwnChange(ask->target, [this, change, failure](const OrderChangeOutcome& outcome) {
            // What the exchange brought, when no reply decided.
            const int code = outcome.exchangeCode;
            switch (outcome.verdict) {
                case OrderChangeVerdict::Refused:
                    // The whole reply in the brackets, as this detail has always shown it.
                    ShowMessage(OrderChangeFailureText(failure, outcome.reply, code, true));
                    return;
                case OrderChangeVerdict::Unknown:
                    ShowMessage(OrderChangeUnknownText(change, code), MB_OK | MB_ICONWARNING);
                    return;
                case OrderChangeVerdict::StillUnknown:
                    // Not offered again before the platform names the order's state.
                    if (m_pOrder) m_pOrder->accept_sent = outcome.order.accept_sent;
                    PlaceButtons();
                    ShowMessage(OrderChangeUnknownText(change, code, /*still=*/true),
                                MB_OK | MB_ICONWARNING);
                    return;
                case OrderChangeVerdict::NotTaken:
                    // The change did not happen: offered again as it stands. An accept's order,
                    // noted not taken, rings again once the detail is closed.
                    ShowMessage(OrderChangeNotTakenText(change, code), MB_OK | MB_ICONWARNING);
                    return;
                case OrderChangeVerdict::StateChanged:
                    // The buttons follow the order as it is now; one that left the open orders
                    // is offered nothing more.
                    if (outcome.orderLeft)
                        m_bOrderLeft = true;
                    else if (m_pOrder)
                        TakeOrderStateAlong(*m_pOrder, m_opened.reference.get(), outcome.order);
                    ShowButtons();
                    ShowMessage(OrderStateChangedText(outcome.state), MB_OK | MB_ICONWARNING);
                    return;
                // Both verdicts take the outcome's state into the copy before the dialog ends with
                // IDOK, so the opener sees the order as the platform left it.
                case OrderChangeVerdict::Applied:
                case OrderChangeVerdict::AlreadyThere:
                    TakeOrderState(*m_pOrder, outcome.order);
                    EndDialog(IDOK);
                    return;
            }
        });
    // Having no window, or a nonzero Send result, counts as not sent: NoChangeOut runs and the
    // failure box shows with an empty reply.
    if (!window || window->Send(message, 0, 0, ask) != 0) {
        NoChangeOut();
        ShowMessage(OrderChangeFailureText(failure, "", 0, /*wholeReply=*/true));
    }
}

void COrderProcHallDetailDlg::OnBnClickedBtnOrdersubmit() {
    // The picker keeps the time of its previous accept; its order kind stays empty, which
    // gives the take-out wording. The order followed another state while the time was chosen:
    // nothing to accept.
    if (m_submitDlg.DoModal() != IDOK || ProgramEnding() || !OffersAccept()) return;
    // The wait time is written before RequestChange, because the ask copies the order at that
    // point.
    if (m_pOrder) m_pOrder->wait_time = m_submitDlg.m_strWaitTime;
    RequestChange(WM_ORDER_ACCEPT, "주문접수");
}

void COrderProcHallDetailDlg::OnBnClickedBtnOrderdlvy() {
    RequestChange(WM_ORDER_DELIVER, "주문출고");
}

void COrderProcHallDetailDlg::OnBnClickedBtnOrdercplt() {
    RequestChange(WM_ORDER_COMPLETE, "주문완료");
}

void COrderProcHallDetailDlg::OnBnClickedBtnOrdercancel() {
    // No reason is asked: the cancel code the order holds goes out, normally none.
    RequestChange(WM_ORDER_CANCEL, "주문취소");
}

void COrderProcHallDetailDlg::OnBnClickedClose() {
    EndDialog(IDCANCEL);
}

void COrderProcHallDetailDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The frameless window draws its own background and a one-pixel black frame just inside its
    // edge.
    painter.fillRect(rect(), FromColorRef(kDialogBackground));
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}
