#include "ui/order_proc_dlvy_detail_dlg.h"

#include <QPainter>
#include <QTimer>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "controls/font.h"
#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/messages.h"
#include "core/pay_type.h"
#include "core/prompter.h"
#include "core/tagged_text.h"
#include "db/dao.h"
#include "db/delivery_dao.h"
#include "db/order_dao.h"
#include "db/order_db.h"
#include "platform/delivery_row.h"
#include "platform/order_export.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "ui/main_window_services.h"
#include "ui/menu_detail_parse.h"
#include "ui/print_button_dlg.h"

namespace {

constexpr COLORREF kStoreMemoCaption = RGB(235, 94, 128);
constexpr COLORREF kDlvyMemoCaption = RGB(70, 136, 212);

constexpr char kRiderBookedQuestion[] =
    "배달대행이 접수된 주문입니다. 배달을 먼저 취소하지 않으면 기사가 출발할 수 있습니다. "
    "주문을 취소하시겠습니까?";

SerialHandOff& SerialHandOffSlot() {
    static SerialHandOff handOff;
    return handOff;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

bool IsDeliveryKind(const std::string& kind) {
    return kind == "1" || kind == "4";
}

bool IsFinished(const std::string& status) {
    return status.find_first_of("EC") != std::string::npos;
}

// No request of the order's delivery is at an agency, pending or taken (never asked, or
// cancelled): nothing was booked that leaving the call could have called off.
bool NoDeliveryRequest(const OrderDeliveryPart& d) {
    return d.dlvy_status.empty() || d.dlvy_status == "0" || d.dlvy_status == "5";
}

constexpr char kSaenggakdaero[] = "생각대로";

// The hand-over of `order` (a detail's working copy) into the open order it was opened on
// (`record`; the caller holds g_csOrderMap): its "9" and completion time, marked for the order
// store (delivery_pending) in the same step, as an agency's answer is taken
// (dispatch::TakeIntoOpenOrder). The journal keeps it, and the store's update pass writes the row
// whatever becomes of the hand-over's own write. A 생각대로 hand-off (`handOff`) is marked still
// to go in the same step, so no journal pass ever holds its "9" without the mark: a cut before
// the frame's last byte leaves it for the next start to ask staff about.
void TakeHandOverInto(OrderRecord& record, const OrderRecord& order, bool handOff) {
    record.delivery.dlvy_status = order.delivery.dlvy_status;
    record.delivery.dlvy_cplt_datetime = order.delivery.dlvy_cplt_datetime;
    record.delivery_pending = 1;
    if (handOff) record.handoff_pending = kHandOffToGo;
    record.list_refresh_pending = 1;
}

// What the send gate was asked about, for the log.
const char* SendName(dispatch::ScreenSend send) {
    switch (send) {
        case dispatch::ScreenSend::HandOver:
            return "hand-over";
        case dispatch::ScreenSend::OwnRider:
            return "own rider";
        case dispatch::ScreenSend::Call:
            return "delivery call";
        default:
            return "delivery request";
    }
}

constexpr char kHandedOverText[] = "P2P 요청을 보냈습니다.";

// The first line of the box of a hand-over that neither the journal nor the order's row holds:
// for another agency's program, for the 생각대로 ticket that went out, after the 생각대로 box of a
// ticket that did not.
constexpr char kNotKeptFirst[] = "P2P 요청을 저장하지 못했습니다.";
constexpr char kSaenggakdaeroNotKeptFirst[] =
    "생각대로 접수 프로그램으로 주문을 보냈지만, P2P 요청을 저장하지 못했습니다.";
constexpr char kNotKeptEither[] = "P2P 요청도 저장하지 못했습니다.";

// What staff are told of a hand-over not kept: what failed, what to check, and what it means
// should the program end before it is stored.
std::string HandOverNotKeptText(const char* first) {
    return std::string(first) +
           "\n이 주문의 배달 상태(P2P 요청)를 주문 기록 파일에도, 주문 데이터베이스(QV.mdb)에도 "
           "쓰지 못했습니다. 프로그램이 켜져 있는 동안 계속 다시 저장합니다."
           "\n디스크 공간과 데이터 폴더를 확인하고, QV.mdb를 사용하는 다른 프로그램이 있으면 닫아 "
           "주세요."
           "\n저장되기 전에 프로그램이 종료되면 이 주문에 배달요청이 다시 표시될 수 있습니다. "
           "그때는 배달대행사 프로그램에서 접수 여부를 먼저 확인해 주세요.";
}

// What a hand-over's journal write gave: whether the journal holds the hand-over (or QV.mdb did
// already), else why not.
struct JournalWrite {
    bool kept = false;
    std::string why;
};

// Whether QV.mdb holds the hand-over's row as its write left it.
struct RowWrite {
    bool stored = false;
};

// The hand-over's row written from the detail's copy: stored when QV.mdb holds it now (an order
// whose insert is still to come keeps it for that insert, which is no row yet).
RowWrite WriteHandOverRow(const CZentoba& session, const OrderRecord& order) {
    std::string err;
    bool awaitsInsert = false;
    const int rc = WriteDeliveryRow(session, order, &err, &awaitsInsert);
    if (rc != DaoOk)
        LogPrint('e', "[COrderProcDlvyDetailDlg] P2P delivery of %s not stored: %s",
                 order.app_order_id.c_str(), err.c_str());
    return {rc == DaoOk && !awaitsInsert};
}

}  // namespace

void SetSaenggakdaeroSerialHandOff(SerialHandOff handOff) {
    SerialHandOffSlot() = std::move(handOff);
}

std::string DetailOrderKindText(const OrderRecord& order) {
    const std::string& kind = order.order_delivery_type;
    if (kind == "1") return "배달";
    if (kind == "2") return "포장";
    if (kind == "5") return "테이블오더";
    if (kind == "3")
        return "방문예약 / " + order.order_reservation_date + " / " +
               order.order_reservation_people + "인";
    if (kind == "4") return "배달예약 / " + order.order_reservation_date;
    return "";
}

std::string DetailAddressText(const OrderRecord& order) {
    if (!IsDeliveryKind(order.order_delivery_type)) return "";
    const OrderDeliveryPart& d = order.delivery;
    std::string text;
    if (!d.jibun_addr1.empty()) {
        text = d.jibun_addr1;
        for (const RecordText* part :
             {&d.jibun_addr2, &d.jibun_addr3, &d.jibun_addr4, &d.jibun_addr_num})
            if (!part->empty()) text += " " + *part;
    } else {
        text = d.get_zentoba_addr;
    }
    if (!d.addr_detail.empty()) text += " " + d.addr_detail;
    if (!d.road_addr.empty())
        text += "\n(" + d.road_addr + " " + d.road_addr_num + ")";
    else if (!d.get_zentoba_road.empty())
        text += "\n(" + d.get_zentoba_road + ")";
    return text;
}

COrderProcDlvyDetailDlg::COrderProcDlvyDetailDlg(OrderRecord* order, MessageTarget* mainWindow,
                                                 QWidget* parent)
    : OpenOrderDetailDlg(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_pMainWnd(mainWindow),
      m_cancelDlg(this),
      m_agcListDlg(this),
      m_callDlg(this),
      m_title(QString::fromUtf8("주문 정보 ┃ "), this),
      m_kind(this),
      m_orderNumber(this),
      m_storeMemoCaption(QString::fromUtf8("요청메모"), this),
      m_storeMemo(this),
      m_dlvyMemoCaption(QString::fromUtf8("배달메모"), this),
      m_dlvyMemo(this),
      m_payment(this),
      m_addressCaption(QString::fromUtf8("배달할 주소"), this),
      m_address(this),
      m_phoneCaption(QString::fromUtf8("고객 연락처"), this),
      m_phone(this),
      m_menuList(this),
      m_btnSubmit(QString::fromUtf8("주문접수"), this),
      m_btnDlvy(QString::fromUtf8("주문배달"), this),
      m_btnCancel(QString::fromUtf8("주문취소"), this),
      m_btnReprint(QString::fromUtf8("재출력"), this),
      m_btnClose(QString::fromUtf8("닫기"), this) {
    m_pOrder = order;
    setFixedSize(750, 450);
    const int W = width();
    const int H = height();

    m_title.setObjectName("title");
    m_kind.setObjectName("kind");
    m_orderNumber.setObjectName("orderNumber");
    m_storeMemoCaption.setObjectName("storeMemoCaption");
    m_storeMemo.setObjectName("storeMemo");
    m_dlvyMemoCaption.setObjectName("dlvyMemoCaption");
    m_dlvyMemo.setObjectName("dlvyMemo");
    m_payment.setObjectName("payment");
    m_addressCaption.setObjectName("addressCaption");
    m_address.setObjectName("address");
    m_phoneCaption.setObjectName("phoneCaption");
    m_phone.setObjectName("phone");
    m_menuList.setObjectName("menuList");
    m_btnSubmit.setObjectName("accept");
    m_btnDlvy.setObjectName("deliver");
    m_btnCancel.setObjectName("cancel");
    m_btnReprint.setObjectName("reprint");
    m_btnClose.setObjectName("close");

    const QFont heading = MakeFont("Noto Sans", 24, kWeightHeavy);
    const QFont small = MakeFont("맑은 고딕", 15, kWeightNormal);
    SkinLabel(m_title, heading, kValueText, kDialogBackground);
    SkinLabel(m_kind, heading, RGB(0, 0, 0), kTransparent);
    SkinLabel(m_orderNumber, small, kValueText, kDialogBackground);
    SkinLabel(m_storeMemoCaption, small, RGB(255, 255, 255), kStoreMemoCaption);
    SkinLabel(m_storeMemo, small, kValueText, kDialogBackground);
    SkinLabel(m_dlvyMemoCaption, small, RGB(255, 255, 255), kDlvyMemoCaption);
    SkinLabel(m_dlvyMemo, small, kValueText, kDialogBackground);
    SkinLabel(m_payment, MakeFont("맑은 고딕", 15, kWeightHeavy), kValueText, kDialogBackground);
    SkinLabel(m_addressCaption, MakeFont("맑은 고딕", 17, kWeightBold), kCaptionText,
              kDialogBackground);
    SkinLabel(m_address, MakeFont("맑은 고딕", 17, kWeightNormal), kValueText, kDialogBackground);
    SkinLabel(m_phoneCaption, MakeFont("맑은 고딕", 17, kWeightBold), kCaptionText,
              kDialogBackground);
    SkinLabel(m_phone, MakeFont("맑은 고딕", 17, kWeightNormal), kValueText, kDialogBackground);
    m_storeMemoCaption.setAlignment(Qt::AlignCenter);
    m_dlvyMemoCaption.setAlignment(Qt::AlignCenter);
    for (QLabel* text : {&m_storeMemo, &m_dlvyMemo, &m_address}) {
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    m_storeMemo.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_dlvyMemo.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_storeMemo.setIndent(8);
    m_dlvyMemo.setIndent(8);

    const int half = W / 2 - 35;
    m_title.setGeometry(20, 20, 90, 30);
    m_kind.setGeometry(115, 24, 320, 26);
    m_orderNumber.setGeometry(440, 24, W - 20 - 440, 26);
    m_storeMemoCaption.setGeometry(30, 70, 80, 40);
    m_storeMemo.setGeometry(110, 70, 380, 40);
    m_dlvyMemoCaption.setGeometry(30, 130, 80, 40);
    m_dlvyMemo.setGeometry(110, 130, W - 20 - 110, 40);
    m_payment.setGeometry(30, 185, half, 20);
    m_addressCaption.setGeometry(30, 225, half, 30);
    m_address.setGeometry(30, 255, half, 80);
    m_phoneCaption.setGeometry(30, 340, half, 20);
    m_phone.setGeometry(30, 360, half, 20);
    m_menuList.setGeometry(W / 2 + 5, 180, W - 10 - (W / 2 + 5), H - 80 - 180);
    SetUpMenuList(m_menuList, MenuListKind::Delivery);

    // Faces of our own in the screens' button colours; cancelling an order warns in red.
    const QFont buttonFont = MakeFont("맑은 고딕", 16, kWeightBold);
    for (CMyMfcButton* button :
         {&m_btnSubmit, &m_btnDlvy, &m_btnCancel, &m_btnReprint, &m_btnClose}) {
        SkinButton(*button, kDarkFace, kLightText, kHoverFace, kDarkFace);
        button->setFont(buttonFont);
    }
    SkinButton(m_btnCancel, kDarkFace, kLightText, kCancelHoverFace, kLightText);
    const int buttonY = H - 73;
    m_btnSubmit.setGeometry(10, buttonY, 174, 65);
    m_btnDlvy.setGeometry(10, buttonY, 174, 65);
    m_btnCancel.setGeometry(195, buttonY, 174, 65);
    m_btnReprint.setGeometry(381, buttonY, 174, 65);
    m_btnClose.setGeometry(566, buttonY, 174, 65);

    connect(&m_btnSubmit, &QPushButton::clicked, this, [this] { OnBnClickedBtnOrdersubmit(); });
    connect(&m_btnDlvy, &QPushButton::clicked, this, [this] { OnBnClickedBtnOrderdlvy(); });
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { OnBnClickedBtnOrdercancel(); });
    connect(&m_btnReprint, &QPushButton::clicked, this, [this] { OnBnClickedBtnReprint(); });
    connect(&m_btnClose, &QPushButton::clicked, this, [this] { OnBnClickedClose(); });
}

COrderProcDlvyDetailDlg::~COrderProcDlvyDetailDlg() = default;

void COrderProcDlvyDetailDlg::OnInitDialog() {
    CentreWindow(false);
    if (!m_pOrder) return;
    const OrderRecord& order = *m_pOrder;
    BeginOpening();
    ShowButtons();

    m_kind.setText(Q(DetailOrderKindText(order)));
    m_orderNumber.setText(Q("주문번호: " + order.app_order_code));
    m_payment.setText(Q("결제정보 - " + GetPayTypeName(order.paytype)));
    const bool delivery = IsDeliveryKind(order.order_delivery_type);
    m_dlvyMemoCaption.setVisible(delivery);
    m_addressCaption.setText(QString::fromUtf8(delivery ? "배달할 주소" : "포장 주문"));
    ShowCustomer();
    m_storeMemo.setText(Q(order.store_memo));
    m_dlvyMemo.setText(Q(order.dlvy_memo));

    m_nDlvyTip = ParseMenuDetail(m_menuList, order);
    FirstLook();
    // Once the detail is up, so that the box is over it.
    if (!m_strRangAs.empty()) QTimer::singleShot(0, this, [this] { TellStateSinceRing(); });
}

void COrderProcDlvyDetailDlg::ShowButtons() {
    const OrderRecord& order = *m_pOrder;
    // An order that left the open orders meanwhile is completed or cancelled: nothing is asked.
    const bool open = !m_bOrderLeft;
    // Not while an accept whose outcome is unknown waits for the platform's state of the order.
    m_btnSubmit.setVisible(open && order.order_status == "O" &&
                           order.accept_sent != kAcceptUnknown);
    m_btnDlvy.setVisible(open && order.order_status == "M" &&
                         IsDeliveryKind(order.order_delivery_type));
    m_btnCancel.setVisible(open && !IsFinished(order.order_status));
    m_btnReprint.setVisible(!m_bHideReprint);
    m_btnClose.setVisible(true);
}

void COrderProcDlvyDetailDlg::FirstLook() {
    OrderRecord& order = *m_pOrder;
    if (order.order_check != 0) return;
    if (order.app_nm == "Zentoba") {
        if (IsFinished(order.order_status)) return;
        order.order_check_datetime = FormatDateTime(GetClock().Now());
    } else {
        order.order_check_datetime = FormatDateTime(GetClock().Now());
        if (order.print_state == 0) order.print_state = 1;
        order.print_type = 0;
    }
    order.order_check = 1;
    order.db_update_pending = 1;
    // A locked database never holds the detail up.
    TakeFirstLook(m_pOrderMap, m_opened, order);
}

CZentoba COrderProcDlvyDetailDlg::SessionCopy() const {
    if (m_pSession) return *m_pSession;
    if (g_pZentoba) return *g_pZentoba;
    return {};
}

std::intptr_t COrderProcDlvyDetailDlg::SendToMainWindow(unsigned message, std::string* reply) {
    MessageTarget* window = m_pMainWnd ? m_pMainWnd : g_hMainWnd;
    if (!window) return -1;
    return window->Send(message, reinterpret_cast<std::uintptr_t>(m_pOrder),
                        reinterpret_cast<std::intptr_t>(reply));
}

void COrderProcDlvyDetailDlg::AskOrderChange(unsigned message, const std::string& change,
                                             std::function<void(const OrderChangeOutcome&)> taken) {
    MessageTarget* window = m_pMainWnd ? m_pMainWnd : g_hMainWnd;
    const std::string failure = change + "에 실패했습니다.";
    auto ask = std::make_shared<OrderChangeAsk>();
    ask->order = *m_pOrder;
    ask->opened = m_opened;
    ask->target = AnswerTarget(this);
    auto tell = [this, change, failure,
                 taken = std::move(taken)](const OrderChangeOutcome& outcome) {
        switch (outcome.verdict) {
            case OrderChangeVerdict::Refused:
                ShowMessage(OrderChangeFailureText(failure, outcome.reply, outcome.exchangeCode));
                return;
            case OrderChangeVerdict::Unknown:
                // Not failed: the platform may have it. The detail stays busy until the
                // platform's state of the order is in, and follows it then.
                ShowMessage(OrderChangeUnknownText(change, outcome.exchangeCode),
                            MB_OK | MB_ICONWARNING);
                return;
            case OrderChangeVerdict::NotTaken:
                // The platform has the order as it was: the change did not happen, staff are told
                // and it is offered again. An accept's order, noted not taken, rings again once
                // the detail is closed, never over it.
                TakeOrderStateAlong(*m_pOrder, m_opened.reference.get(), outcome.order);
                ShowButtons();
                ShowMessage(OrderChangeNotTakenText(change, outcome.exchangeCode),
                            MB_OK | MB_ICONWARNING);
                return;
            case OrderChangeVerdict::StillUnknown:
                // Not offered again before the platform names the order's state: the status
                // pass asks, and the detail follows it.
                m_pOrder->accept_sent = outcome.order.accept_sent;
                ShowButtons();
                ShowMessage(OrderChangeUnknownText(change, outcome.exchangeCode, /*still=*/true),
                            MB_OK | MB_ICONWARNING);
                return;
            case OrderChangeVerdict::StateChanged:
                TellStateChanged(outcome);
                return;
            case OrderChangeVerdict::Applied:
            case OrderChangeVerdict::AlreadyThere:
                taken(outcome);
                return;
        }
    };
    // From the ask until its last answer is told the detail does not follow its order: that
    // answer says what became of it.
    ask->answer = AnswersOfOwnChange(ask->target, std::move(tell));
    // Nothing started (no account): the change failed before it went out.
    if (!window || window->Send(message, 0, 0, ask) != 0) {
        NoChangeOut();
        ShowMessage(OrderChangeFailureText(failure, "", 0));
    }
}

void COrderProcDlvyDetailDlg::TellStateChanged(const OrderChangeOutcome& outcome) {
    // The order as it is now, when it is still open; the buttons follow it.
    if (outcome.orderLeft)
        m_bOrderLeft = true;
    else if (outcome.order.order_status != m_pOrder->order_status)
        TakeOrderStateAlong(*m_pOrder, m_opened.reference.get(), outcome.order);
    ShowButtons();
    ShowMessage(OrderStateChangedText(outcome.state), MB_OK | MB_ICONWARNING);
}

void COrderProcDlvyDetailDlg::FollowAlong(const OrderRecord& record) {
    // The call works on this very copy: it follows its own answers and the gate checks its
    // requests; the detail catches up once it is closed.
    if (!m_callDlg.IsOpen()) TakeDeliveryOf(record);
}

bool COrderProcDlvyDetailDlg::OffersAccept() const {
    return !m_btnSubmit.isHidden();
}

void COrderProcDlvyDetailDlg::TakeDeliveryOf(const OrderRecord& record) {
    if (!FollowDelivery(*m_pOrder, m_opened.reference.get(), record)) return;
    const OrderDeliveryPart& d = m_pOrder->delivery;
    LogPrint('i', "[COrderProcDlvyDetailDlg] order %s follows its delivery: %s %s",
             m_pOrder->app_order_id.c_str(), CodeForLog(d.dlvy_code).c_str(),
             d.dlvy_status.empty() ? "0" : d.dlvy_status.c_str());
    m_address.setText(Q(DetailAddressText(*m_pOrder)));
}

void COrderProcDlvyDetailDlg::ShowCustomer() {
    m_address.setText(Q(DetailAddressText(*m_pOrder)));
    m_phone.setText(Q(m_pOrder->cust_phone));
    // The call open on this very copy shows its customer too: a finished order's masked, as
    // here, by the time staff are told.
    m_callDlg.ShowFinishedCustomer();
}

bool COrderProcDlvyDetailDlg::PassSendGate(dispatch::ScreenSend send,
                                           const std::function<void(OrderRecord* open)>& then) {
    static const OrderMap kNoOrders;
    OrderMap* map = OrderMapInUse();
    const OrderMap& orders = map ? *map : kNoOrders;
    std::string state;
    bool byOrder = true;
    {
        std::lock_guard lock(g_csOrderMap);
        OrderRecord* record =
            FindOpenedRecord(orders, m_opened, m_pOrder->app_nm, m_pOrder->app_order_id);
        if (record) TakeDeliveryOf(*record);
        const dispatch::SendVerdict gate = dispatch::SendGate(orders, m_opened, *m_pOrder, send);
        if (gate.goes) {
            if (then) then(record);
            return true;
        }
        byOrder = gate.byOrder;
        state = gate.byOrder ? TakeStateOf(orders, record) : DeliveryStateWords(gate.now);
    }
    LogPrint('w', "[COrderProcDlvyDetailDlg] order %s: no %s, the order is %s by now",
             m_pOrder->app_order_id.c_str(), SendName(send),
             m_bOrderLeft ? "no longer open" : m_pOrder->order_status.c_str());
    ShowButtons();
    BoxOwnerScope owner(this);
    ShowMessage(byOrder ? OrderStateChangedText(state) : DeliveryStateChangedText(state),
                MB_OK | MB_ICONWARNING);
    return false;
}

void COrderProcDlvyDetailDlg::TellStateSinceRing() {
    if (!m_pOrder || !IsOpen() || ProgramEnding() || m_bOrderLeft || m_bChangeOut) return;
    const std::optional<std::string> state = TakeStateUnless([this](const OrderRecord* record) {
        return record && record->order_status == m_strRangAs;
    });
    if (!state) return;
    LogPrint('i',
             "[COrderProcDlvyDetailDlg] order %s rang as %s and is %s by now: nothing of the "
             "popup's is sent",
             m_pOrder->app_order_id.c_str(), m_strRangAs.c_str(),
             m_bOrderLeft ? "no longer open" : m_pOrder->order_status.c_str());
    // Told as a followed state: staff pressed 접수 in the popup, nothing was being processed.
    TellFollowedState(*state);
}

void COrderProcDlvyDetailDlg::CopyIntoOrderMap() {
    OrderMap* map = OrderMapInUse();
    if (!map) return;
    {
        std::lock_guard lock(g_csOrderMap);
        if (OrderRecord* record =
                FindOpenedRecord(*map, m_opened, m_pOrder->app_nm, m_pOrder->app_order_id))
            CopyWorkingCopy(*record, *m_pOrder, m_opened.reference.get());
    }
    RequestOrderWrite();
}

void COrderProcDlvyDetailDlg::OnBnClickedBtnOrdersubmit() {
    if (!m_pOrder) return;
    m_submitDlg.m_strWaitTime.clear();
    m_submitDlg.m_strOrderKind = m_pOrder->order_delivery_type;
    if (m_submitDlg.DoModal() != IDOK) return;
    // The order followed another state while the time was chosen: nothing to accept.
    if (ProgramEnding() || m_btnSubmit.isHidden()) return;

    m_pOrder->wait_time = m_submitDlg.m_strWaitTime;
    AskOrderChange(WM_ORDER_ACCEPT, "주문접수", [this](const OrderChangeOutcome& outcome) {
        TakeOrderState(*m_pOrder, outcome.order);
        m_btnDlvy.setVisible(IsDeliveryKind(m_pOrder->order_delivery_type));
        m_btnSubmit.setVisible(false);
        if (outcome.verdict == OrderChangeVerdict::Applied) {
            // The first print: as many copies as the store's printer layout says.
            m_pOrder->print_state = 1;
            m_pOrder->print_type = 0;
        }
        CopyIntoOrderMap();
        // The status pass that brought the same state printed and exported it.
        if (outcome.verdict == OrderChangeVerdict::Applied) {
            LogPrint('i',
                     "[COrderProcDlvyDetailDlg::OnBnClickedBtnOrdersubmit] "
                     "PRINT %s",
                     m_pOrder->app_order_id.c_str());
            SendToMainWindow(WM_PRINT_ORDER, nullptr);
            OrderExport& exports = GetOrderExport();
            exports.ExportOrderToPos(*m_pOrder);
            if (m_pOrder->order_status == "M" && exports.IsDeliveryProgramConnected() == 1)
                exports.InsertDeliveryProgramOrder(*m_pOrder);
        }
        ShowMessage("주문 접수되었습니다.");
    });
}

void COrderProcDlvyDetailDlg::OnBnClickedBtnOrderdlvy() {
    if (!m_pOrder) return;
    AgencyInfo agency;
    if (RunAgencyPicker(agency) != IDOK || ProgramEnding()) return;

    // The order may have been completed or cancelled while the agency was chosen: whatever is
    // done next is done for the order as it is now (PassSendGate).
    if (agency.link_code == "P2P") {
        HandOverP2P(agency.agency_name, *m_pOrder);
        return;
    }
    if (agency.agency_name == "== 직접배달 ==" || agency.agency_name == "직접배달") {
        // The store's own rider: nothing goes out; the copy goes back while the order takes it.
        if (PassSendGate(dispatch::ScreenSend::OwnRider, [this](OrderRecord* open) {
                if (open) CopyWorkingCopy(*open, *m_pOrder, m_opened.reference.get());
            }))
            RequestOrderWrite();
        return;
    }
    // The call starts from the order and its request as they are now: after a request the agency
    // ended it offers what that end allows, never a change or cancel of it.
    if (!PassSendGate(dispatch::ScreenSend::Call)) return;
    const int call = RunDeliveryCall(agency);
    if (ProgramEnding()) return;
    if (call == IDOK) {
        CopyIntoOrderMap();
        ShowMessage("정상처리 되었습니다.");
    } else if (call == kDeliveryCallChanged) {
        // The agency holds what the order database did not keep, or staff marked the delivery
        // done: the open orders must show it; the call dialog has said what there was to say.
        CopyIntoOrderMap();
    } else if (!m_callDlg.SentRequest() && NoDeliveryRequest(m_pOrder->delivery)) {
        // Only when nothing went out and nothing is booked: staff told "cancelled" about a
        // request that is pending or taken would call a second rider. The call has said what
        // came of a request it sent.
        ShowMessage("배달대행 요청을 취소하였습니다.");
    }
    // The call may have corrected the address.
    m_address.setText(Q(DetailAddressText(*m_pOrder)));
    // What the order and its delivery became while the call had the copy: the detail follows
    // it now that the call is closed, as it would at the next redraw.
    FollowOrder();
}

int COrderProcDlvyDetailDlg::RunAgencyPicker(AgencyInfo& chosen) {
    if (m_agcListDlg.DoModal() != IDOK || !m_agcListDlg.m_pSelected) return IDCANCEL;
    chosen = *m_agcListDlg.m_pSelected;
    return IDOK;
}

int COrderProcDlvyDetailDlg::RunDeliveryCall(const AgencyInfo& agency) {
    m_callDlg.m_pOrder = m_pOrder;
    m_callDlg.m_opened = m_opened;
    m_callDlg.m_agency = agency;
    m_callDlg.m_pSession = m_pSession;
    m_callDlg.m_pMainWnd = m_pMainWnd;
    return m_callDlg.DoModal();
}

void COrderProcDlvyDetailDlg::HandOverP2P(const std::string& agencyName, OrderRecord& order) {
    const std::string now = FormatDateTime(GetClock().Now());
    // Only an order that still takes it is handed over; the open order holds the hand-over in
    // the same step, before anything is written, so a write that fails or that a kill cuts is
    // the order store's to finish.
    const bool goes = PassSendGate(dispatch::ScreenSend::HandOver, [&](OrderRecord* open) {
        order.delivery.dlvy_status = '9';
        order.delivery.dlvy_cplt_datetime = now;
        order.db_update_pending = 1;
        order.list_refresh_pending = 1;
        if (open) TakeHandOverInto(*open, order, agencyName == kSaenggakdaero);
    });
    if (!goes) return;
    RequestOrderWrite();
    CopyIntoOrderMap();
    // Staff are told once the hand-over is written down: told and then killed, the order would
    // come back "0" with 배달요청 offered, and staff who believe the agency has it would call a
    // second rider. The journal is written beside the window (a slow disk holds it for seconds);
    // the detail takes no input until it has answered, and the 생각대로 ticket waits for it too.
    LogPrint('i',
             "[COrderProcDlvyDetailDlg] order %s handed over to an agency's own program: told "
             "once the order journal holds it",
             order.app_order_id.c_str());
    const bool started = StartExchange<JournalWrite>(
        AnswerTarget(this), "P2P hand-over of " + order.app_order_id + " into the order journal",
        [](std::stop_token) {
            JournalWrite write;
            write.kept = WriteOrderJournalNow("HandOverP2P", &write.why);
            return write;
        },
        [this, agencyName, session = SessionCopy(), order](JournalWrite& write, bool failed) {
            if (failed) write = {false, "the journal's write ended with an exception"};
            HandOverJournaled(agencyName, session, order, write.kept, write.why);
        });
    if (!started && !ProgramEnding())
        HandOverJournaled(agencyName, SessionCopy(), order, false, "its write did not start");
}

void COrderProcDlvyDetailDlg::HandOverJournaled(const std::string& agencyName,
                                                const CZentoba& session, const OrderRecord& order,
                                                bool journaled, const std::string& why) {
    const std::string name = "P2P delivery row of " + order.app_order_id;
    if (journaled) {
        // The row is written beside the window as ever, and the order store finishes it; staff
        // are told now.
        StartExchange<RowWrite>(
            AnswerTarget(), name,
            [session, order](std::stop_token) { return WriteHandOverRow(session, order); },
            [](RowWrite&, bool) {}, /*holdBusy=*/false);
        TellHandOver(agencyName, session, order, true);
        return;
    }
    // The journal could not keep it: the order's row may. The detail waits for the row's write
    // too, and says which holds the hand-over.
    LogPrint('e',
             "[COrderProcDlvyDetailDlg] the hand-over of %s is not in the order journal (%s): "
             "told once its row is written",
             order.app_order_id.c_str(), why.c_str());
    const bool started = StartExchange<RowWrite>(
        AnswerTarget(this), name,
        [session, order](std::stop_token) { return WriteHandOverRow(session, order); },
        [this, agencyName, session, order](RowWrite& row, bool failed) {
            const bool stored = !failed && row.stored;
            if (!stored)
                LogPrint('e',
                         "[COrderProcDlvyDetailDlg] the hand-over of %s is kept in neither the "
                         "order journal nor QV.mdb: staff are told",
                         order.app_order_id.c_str());
            TellHandOver(agencyName, session, order, stored);
        });
    if (!started && !ProgramEnding()) TellHandOver(agencyName, session, order, false);
}

void COrderProcDlvyDetailDlg::TellHandOver(const std::string& agencyName, const CZentoba& session,
                                           const OrderRecord& order, bool kept) {
    if (agencyName != kSaenggakdaero) {
        ShowMessage(kept ? std::string(kHandedOverText) : HandOverNotKeptText(kNotKeptFirst),
                    kept ? MB_OK : MB_OK | MB_ICONWARNING);
        return;
    }
    OrderMap* map = OrderMapInUse();
    if (!SerialHandOffSlot()) {
        LogMissingPart("the 생각대로 serial hand-off");
        ClearHandOffMark(map, order.app_nm, order.app_order_id);
        if (!kept) ShowMessage(HandOverNotKeptText(kNotKeptFirst), MB_OK | MB_ICONWARNING);
        return;
    }
    // The ticket goes out whether or not the hand-over is kept: the open order holds "9" from
    // the pick on and the order store writes it as soon as it can, so a ticket held back would
    // leave the lists showing a hand-over that never went (docs/reliability.md). It waits for its
    // turn on the print thread; this dialog takes no input meanwhile and hears the outcome as a
    // posted answer.
    auto told = AwaitAnswer<HandOffOutcome>(
        AnswerTarget(this), "생각대로 hand-off of " + order.app_order_id,
        [kept, map, appNm = order.app_nm.str(),
         appOrderId = order.app_order_id.str()](HandOffOutcome& outcome) {
            if (outcome.handedOver) {
                ShowMessage(kept ? std::string(kHandedOverText)
                                 : HandOverNotKeptText(kSaenggakdaeroNotKeptFirst),
                            kept ? MB_OK : MB_OK | MB_ICONWARNING);
            } else if (!outcome.failureText.empty()) {
                // Staff are shown that it did not go and what to do: nothing is left for the
                // next start to ask them.
                ClearHandOffMark(map, appNm, appOrderId);
                ShowMessage(kept ? outcome.failureText
                                 : outcome.failureText + "\n" + HandOverNotKeptText(kNotKeptEither),
                            MB_OK | MB_ICONWARNING, kSaenggakdaeroCaption);
            }
        });
    // The mark goes with the frame's last byte, in the print thread's job itself: the answer
    // posted to this dialog is dropped by the program's close, the frame on the line is not.
    SerialHandOffSlot()(session, order,
                        [map, appNm = order.app_nm.str(), appOrderId = order.app_order_id.str(),
                         told = std::move(told)](const HandOffOutcome& outcome) {
                            if (outcome.handedOver) ClearHandOffMark(map, appNm, appOrderId);
                            told(outcome);
                        });
}

void COrderProcDlvyDetailDlg::OnBnClickedBtnOrdercancel() {
    if (!m_pOrder) return;
    // A rider is booked: cancelling the order does not call the rider off.
    const std::string& dlvyStatus = m_pOrder->delivery.dlvy_status;
    if ((dlvyStatus == "1" || dlvyStatus == "2") &&
        ShowMessage(kRiderBookedQuestion, MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    if (m_cancelDlg.DoModal() != IDOK || m_cancelDlg.m_strCancelCode.empty()) return;
    // The order followed another state (finished) while the reason was chosen.
    if (ProgramEnding() || m_btnCancel.isHidden()) return;

    m_pOrder->cancel_code = m_cancelDlg.m_strCancelCode;
    AskOrderChange(WM_ORDER_CANCEL, "주문취소", [this](const OrderChangeOutcome& outcome) {
        TakeOrderState(*m_pOrder, outcome.order);
        CopyIntoOrderMap();
        ShowMessage("주문취소가 완료되었습니다.");
        EndDialog(IDOK);
    });
}

void COrderProcDlvyDetailDlg::OnBnClickedBtnReprint() {
    if (!m_pOrder) return;
    CPrintButtonDlg choice(m_pOrder, this);
    if (choice.DoModal() == IDCANCEL) return;
    SendToMainWindow(WM_PRINT_ORDER, nullptr);
    EndDialog(IDOK);
}

void COrderProcDlvyDetailDlg::OnBnClickedClose() {
    EndDialog(IDOK);
}

void COrderProcDlvyDetailDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintAccentSkin(painter, rect(), 14);
}
