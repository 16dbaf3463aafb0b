#include "ui/order_proc_dlvy_dlg.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <chrono>
#include <iterator>
#include <mutex>
#include <unordered_set>

#include "controls/colorref.h"
#include "controls/font.h"
#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "core/alert_sound.h"
#include "core/checked_amount.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/pay_type.h"
#include "core/prompter.h"
#include "db/dao.h"
#include "db/database.h"
#include "os/program_dir.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "ui/box_in_turn.h"
#include "ui/order_change_ask.h"
#include "ui/order_list_format.h"
#include "ui/order_list_texts.h"
#include "ui/order_proc_dlvy_detail_dlg.h"

namespace {

constexpr COLORREF kBackground = RGB(250, 250, 250);
constexpr COLORREF kLabelText = RGB(68, 68, 68);

constexpr char kAlertSound[] = "/res/sound/order_push_sound1.wav";
constexpr char kOrderMissing[] = "주문 정보가 없습니다. 다시 확인해주세요.";
constexpr char kAlertOrderMissing[] = "주문 정보가 없습니다. 이미 처리된 주문일 수 있습니다.";
// How long the alert rests after a popup was closed without accepting, before the next order
// may be alerted; the window goes on meanwhile.
constexpr std::uint64_t kPauseAfterCloseMs = 3000;

struct ColumnSpec {
    const char* heading;
    int format;
    int width;
};
constexpr ColumnSpec kColumns[] = {
    {"접수시간\n(경과시간)", LVCFMT_CENTER, 70},
    {"주문종류", LVCFMT_CENTER, 60},
    {"상호", LVCFMT_CENTER, 70},
    {"접수상태", LVCFMT_CENTER, 60},
    {"결제", LVCFMT_CENTER, 160},
    {"배달상태\n(경과시간)", LVCFMT_CENTER, 70},
    {"고객주소", LVCFMT_LEFT, 200},
    {"고객연락처", LVCFMT_CENTER, 100},
    {"주문금액", LVCFMT_RIGHT, 80},
    {"대행료", LVCFMT_RIGHT, 80},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
constexpr int kStoreColumn = 2;
constexpr int kStoreColumnWidth = 120;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The customer's address: the parcel address, or what the platform gave when it has none.
std::string AddressText(const OrderDeliveryPart& d) {
    if (d.jibun_addr1.empty()) return d.get_zentoba_addr + " " + d.addr_detail;
    return ParcelAddressText(d);
}

// The order detail on the working copy of the record opened; its requests go to the main
// window. `rangAs`: the state the new-order popup rang the order in, when it opened the detail.
int RunOrderDetail(QWidget* parent, OrderRecord& order, const OpenedOrder& opened,
                   CZentoba* session, OrderMap* orderMap, const std::string& rangAs) {
    COrderProcDlvyDetailDlg detail(&order, g_hMainWnd, parent);
    detail.m_pSession = session;
    detail.m_pOrderMap = orderMap;
    detail.m_opened = opened;
    detail.m_strRangAs = rangAs;
    return detail.DoModal();
}

}  // namespace

COrderProcDlvyDlg::COrderProcDlvyDlg(QWidget* parent)
    : QWidget(parent),
      m_listOrder(this),
      m_stcAddress("주 소", this),
      m_stcOrderNo("주문 번호", this),
      m_edtAddress(this),
      m_edtOrderNo(this),
      m_btnSearch("검 색", this),
      m_dlgPopup(this) {
    setObjectName("COrderProcDlvyDlg");
    OnInitDialog();
}

COrderProcDlvyDlg::~COrderProcDlvyDlg() {
    m_timer.stop();
}

void COrderProcDlvyDlg::OnInitDialog() {
    m_btnSearch.SetFaceColorNormal(RGB(68, 68, 68))
        .SetFaceColorHover(RGB(255, 229, 125))
        .SetTextColorNormal(kListWhite)
        .SetTextColorHover(kListWhite);
    m_btnSearch.ApplyNormalColors();
    m_btnSearch.SetAlign(CMyMfcButton::Align::Center);

    const QFont font = MakeFont("맑은 고딕", 16, 400);
    for (QWidget* control : std::initializer_list<QWidget*>{&m_stcAddress, &m_stcOrderNo,
                                                            &m_edtAddress, &m_edtOrderNo})
        control->setFont(font);
    for (QLabel* label : {&m_stcAddress, &m_stcOrderNo}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, FromColorRef(kLabelText));
        palette.setColor(QPalette::Window, FromColorRef(kBackground));
        label->setPalette(palette);
        label->setAutoFillBackground(true);
    }

    m_listOrder.DeleteAllItems();
    m_listOrder.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (int column = 0; column < kColumnCount; ++column)
        m_listOrder.InsertColumn(column, Q(kColumns[column].heading), kColumns[column].format,
                                 kColumns[column].width);
    // Rows follow one line of this font: 50 pixels; the cells keep the list's own font.
    m_listOrder.SetFont(MakeFont("맑은 고딕", 50, 400));
    m_listOrder.SetDefaultTextColor(kListBlack);
    m_listOrder.SetDefaultBkColor(kListWhite);
    m_listOrder.GetHeader().setSectionResizeMode(QHeaderView::Fixed);

    connect(&m_listOrder, &CMyListCtrl::itemDoubleClicked, this,
            [this](int row, int) { OnDblclkList(row); });
    connect(&m_listOrder.GetHeader(), &QHeaderView::sectionClicked, this,
            [this](int item) { OnHeaderItemClick(item); });
    connect(&m_btnSearch, &QPushButton::clicked, this, [this] { OnBnClickedSearch(); });

    m_nRowCount = 0;
    m_bSearching = 0;
    m_bTimerBusy = 0;
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(1); });
    m_timer.start(kTimerPeriodMs);
}

// ---- Rows ----

void COrderProcDlvyDlg::FillProcDlvyRow(bool redraw, const std::string& filter) {
    std::lock_guard lock(g_csOrderMap);
    if (redraw) m_listOrder.SetRedraw(false);
    if (m_pOrderMap) {
        const ListDateTime now = ListNow();
        // Visited from the newest order back, so the newest is on top; the records of one
        // order in the reverse of their insertion, which for stored orders is their delivery
        // rows in ascending id.
        const std::vector<OrderRecord*> orders = OrdersOldestFirst(*m_pOrderMap);
        int prevOrderId = -1;
        int prevDlvyId = -1;
        int prevRow = 0;
        for (auto it = orders.rbegin(); it != orders.rend(); ++it) {
            OrderRecord& order = **it;
            // Several delivery rows of one order share one list row: the newest request wins.
            if (order.order_id == prevOrderId && prevOrderId != -1) {
                if (prevDlvyId < order.delivery.dlvy_id) {
                    order.list_row_pending = 0;
                    order.list_index = prevRow;
                } else {
                    order.list_refresh_pending = 0;
                }
            }
            if (order.list_refresh_pending != 0) {
                const ListDateTime ordered = ParseListDateTime(order.order_datetime);
                if (SpanDays(SpanSeconds(ordered, now)) > 0) continue;
                if (order.order_status.find_first_of(filter) == std::string::npos) continue;
                // A record told to reuse a row that is not there gets a row of its own.
                if (order.list_row_pending == 1 || order.list_index < 0 ||
                    order.list_index >= m_listOrder.GetItemCount()) {
                    order.list_index = m_listOrder.InsertItem(m_nRowCount, m_strEmpty);
                    order.list_row_pending = 0;
                    ++m_nRowCount;
                }
                m_listOrder.SetItemData(order.list_index, &order);
                DrawRow(order, order.list_index, false);
                order.list_refresh_pending = 0;
            }
            prevOrderId = order.order_id;
            prevDlvyId = order.delivery.dlvy_id;
            prevRow = order.list_index;
        }
    }
    m_listOrder.SetColumnWidth(kStoreColumn, kStoreColumnWidth);
    if (redraw) m_listOrder.SetRedraw(true);
}

void COrderProcDlvyDlg::DrawRow(OrderRecord& order, int row, bool inPlace) {
    const ListDateTime now = ListNow();
    const ListDateTime ordered = ParseListDateTime(order.order_datetime);
    const OrderDeliveryPart& d = order.delivery;
    auto set = [&](int column, const std::string& text) {
        m_listOrder.SetItemText(row, column, Q(text));
    };

    set(0, FormatHourMinute(ordered) + "\n(" + FormatSpan(SpanSeconds(ordered, now)) + ")");
    set(1, OrderKindCellText(order));
    set(2, order.comp_nm);
    if (const std::string state = OrderStateCellText(order.order_status); !state.empty())
        set(3, state);
    set(4, GetPayTypeName(order.paytype));
    set(5, DeliveryStateCellText(order, now, inPlace));
    set(6, inPlace || IsDeliveryOrderKind(order.order_delivery_type) ? AddressText(d) : "");
    set(7, d.cust_phone);
    // The amounts the platform and the agency sent, checked before they are added: an amount
    // beyond what they can be shows as an error, never as a wrapped or clamped number.
    const CheckedAmount price = ReadLeadingAmount(order.order_price);
    const CheckedAmount dlvyPrice = ReadLeadingAmount(order.dlvy_price);
    const CheckedAmount agencyFee =
        ReadLeadingAmount(d.dlvy_base_charge) + ReadLeadingAmount(d.dlvy_surcharge);
    if (inPlace) {
        set(8, FormatCheckedCount(price + dlvyPrice));
        set(9, FormatCheckedCount(agencyFee));
    } else {
        set(8,
            FormatCheckedAmount(price - Magnitude(ReadLeadingAmount(order.dc_price)) + dlvyPrice));
        set(9, FormatCheckedAmount(agencyFee));
    }

    m_listOrder.SetCellColor(row, 0, kListCellText,
                             order.order_check == 0 ? kListUnseen : kListWhite);
    m_listOrder.SetCellColor(row, 3, kListCellText, OrderStateColor(order.order_status));
    m_listOrder.SetCellColor(row, 5, kListCellText,
                             DeliveryStateColor(d.dlvy_status, DeliveryZero::Red));
    if (inPlace)
        if (const auto app = OrderAppColor(order.app_nm))
            m_listOrder.SetCellColor(row, 2, kListBlack, *app);
    if (order.order_status == "O")
        for (int column = 0; column < kColumnCount; ++column)
            m_listOrder.SetCellColor(row, column, kListWhite, kListUnseen);
}

void COrderProcDlvyDlg::RebuildRows() {
    m_listOrder.DeleteAllItems();
    m_listOrder.ClearRowColors(-1, 1);
    if (m_pOrderMap)
        for (auto& [key, order] : *m_pOrderMap) {
            order->list_refresh_pending = 1;
            order->list_row_pending = 1;
        }
    m_nRowCount = 0;
    FillProcDlvyRow(false, kStateFilter);
}

OrderRecord* COrderProcDlvyDlg::RowRecord(int row) const {
    const auto* shown = static_cast<const OrderRecord*>(m_listOrder.GetItemData(row));
    if (!shown || !m_pOrderMap) return nullptr;
    for (auto& [key, order] : *m_pOrderMap)
        if (order.get() == shown) return order->list_index == row ? order.get() : nullptr;
    return nullptr;
}

std::intptr_t COrderProcDlvyDlg::RedrawProcDlvyListCtl(std::uintptr_t, std::intptr_t) {
    std::lock_guard lock(g_csOrderMap);
    LogPrint('d', "RedrawProcDlvyListCtl start.");
    m_listOrder.SetRedraw(false);
    if (m_bSearching == 0) {
        RebuildRows();
        m_listOrder.SetRedraw(true);
        return 0;
    }
    // A search is shown: its rows show what their orders are now, and an order that has left
    // the list (freed from the map, or finished) leaves the search too; a double click on its
    // row would find nothing. New orders stay out until the search is cleared.
    std::unordered_set<const OrderRecord*> present;
    if (m_pOrderMap)
        for (const auto& [key, order] : *m_pOrderMap) present.insert(order.get());
    int dropped = 0;
    for (int row = 0; row < m_listOrder.GetItemCount();) {
        auto* order = static_cast<OrderRecord*>(m_listOrder.GetItemData(row));
        // A freed record is never read: only its address is compared.
        const bool held = order && present.contains(order) && order->list_index == row + dropped;
        const bool left =
            !order || !present.contains(order) ||
            (held && order->order_status.find_first_of(kStateFilter) == std::string::npos);
        if (left) {
            if (held) order->list_index = -1;
            m_listOrder.DeleteItem(row);
            m_listOrder.ClearRowColors(row, 1);
            ++dropped;
            continue;
        }
        if (held) {
            order->list_index = row;
            DrawRow(*order, row, true);
        }
        ++row;
    }
    m_listOrder.SetColumnWidth(kStoreColumn, kStoreColumnWidth);
    m_listOrder.SetRedraw(true);
    LogPrint('d', "RedrawProcDlvyListCtl end.");
    return 0;
}

std::intptr_t COrderProcDlvyDlg::SendMessage(unsigned message, std::uintptr_t wParam,
                                             std::intptr_t lParam) {
    switch (message) {
        case WM_ORDER_REDRAW:
            return RedrawProcDlvyListCtl(wParam, lParam);
        case WM_NEW_ORDER_ALERT:
            return OnNewOrderAlert(wParam, lParam);
        default:
            return 0;
    }
}

// ---- Search ----

void COrderProcDlvyDlg::OnBnClickedSearch() {
    std::lock_guard lock(g_csOrderMap);
    const std::string address = m_edtAddress.text().toStdString();
    const std::string orderNo = m_edtOrderNo.text().toStdString();
    m_listOrder.SetRedraw(false);
    RebuildRows();
    if (address.empty() && orderNo.empty()) {
        m_bSearching = 0;
    } else {
        for (int row = 0; row < m_listOrder.GetItemCount();) {
            // The rows were just drawn from the map, so every row's record is there.
            auto* order = static_cast<OrderRecord*>(m_listOrder.GetItemData(row));
            const bool keep =
                order &&
                (address.empty() || m_listOrder.GetItemText(row, 6).toStdString().find(address) !=
                                        std::string::npos) &&
                (orderNo.empty() || order->app_order_code.find(orderNo) != std::string::npos);
            if (keep) {
                order->list_index = row++;
                continue;
            }
            m_listOrder.DeleteItem(row);
            m_listOrder.ClearRowColors(row, 1);
            if (order) order->list_index = -1;
        }
        m_bSearching = 1;
    }
    m_listOrder.SetRedraw(true);
}

void COrderProcDlvyDlg::OnHeaderItemClick(int item) {
    if (item != 1 && item != 2) return;
    std::lock_guard lock(g_csOrderMap);
    m_listOrder.SetRedraw(false);
    RebuildRows();
    m_listOrder.SetRedraw(true);
    m_bSearching = 0;
}

// ---- Order detail ----

int COrderProcDlvyDlg::RunDetail(OrderRecord& copy, const OpenedOrder& opened,
                                 const std::string& rangAs) {
    const int dlvyPrice = TextToInt(copy.dlvy_price);
    if (m_runDetail) return m_runDetail(&copy, dlvyPrice, m_pSession, m_pOrderMap);
    return RunOrderDetail(this, copy, opened, m_pSession, m_pOrderMap, rangAs);
}

void COrderProcDlvyDlg::WriteBack(const OrderRecord& copy, const OpenedOrder& opened) {
    {
        std::lock_guard lock(g_csOrderMap);
        if (!m_pOrderMap) return;
        OrderRecord* order = FindOpenedRecord(*m_pOrderMap, opened, copy.app_nm, copy.app_order_id);
        if (!order) return;
        CopyWorkingCopy(*order, copy, opened.reference.get());
    }
    RequestOrderWrite();
}

void COrderProcDlvyDlg::OnDblclkList(int row) {
    m_bTimerBusy = 1;
    if (m_listOrder.GetItemCount() == 0 || m_listOrder.GetSelectedIndex() < 0) {
        m_bTimerBusy = 0;
        return;
    }
    OrderRecord copy;
    OpenedOrder opened;
    bool found = false;
    {
        std::lock_guard lock(g_csOrderMap);
        if (OrderRecord* order = RowRecord(row)) {
            MarkSeen(*order);
            copy = *order;
            opened = OpenedFrom(*order);
            found = true;
        }
    }
    if (!found) {
        ShowMessage(kOrderMissing);
        RedrawProcDlvyListCtl();
    } else {
        RunDetail(copy, opened);
        // A detail ended by the program's close changes nothing more.
        if (ProgramEnding()) return;
        WriteBack(copy, opened);
    }
    RedrawProcDlvyListCtl();
    m_bTimerBusy = 0;
}

// ---- New-order alert ----

void COrderProcDlvyDlg::MarkSeen(OrderRecord& order) {
    if (order.order_check != 0) return;
    order.order_check = 1;
    order.db_update_pending = 1;
    // Stored at once, beside the window: a restart before the order thread's next update must
    // not alert a dismissed order again. An order still waiting for its insert takes the flag
    // in with it.
    RequestOrderWrite();
}

void COrderProcDlvyDlg::OnTimer(int id) {
    if (id != 1) return;
    // An alert or a double click is still open; their dialogs let the ticks through.
    if (m_bTimerBusy == 1) return;
    // The rest after a popup closed without accepting.
    if (GetClock().TickMs() < m_alertRestUntil) return;
    m_bTimerBusy = 1;
    OrderRecord copy;
    OpenedOrder opened;
    bool found = false;
    {
        std::lock_guard lock(g_csOrderMap);
        // The oldest new order first, whether it was loaded or fetched. It stays unseen until
        // staff end its popup: a run killed meanwhile rings it again at the next start. One whose
        // accept went out without its answer waits for the platform's state of it; one whose
        // accept the platform turned out not to have rings again, seen or not (RingsAsNew),
        // once no detail is open on it.
        if (m_pOrderMap)
            for (OrderRecord* order : OrdersOldestFirst(*m_pOrderMap))
                if (RingsAsNew(*order) && !DetailOpenOnOrder(order->app_nm, order->app_order_id)) {
                    copy = *order;
                    opened = OpenedFrom(*order);
                    found = true;
                    break;
                }
    }
    if (found) {
        // Every box open (one in its turn, such as the order store's, or any other) steps
        // aside: the popup rings now, never under it, and the box comes again after it.
        StepAsideForNewOrderPopup();
        // Which order rang and when: what staff ask about after a missed or a repeated alert.
        LogPrint('i', "[COrderProcDlvyDlg] NEW ORDER ALERT %s", copy.app_order_id.c_str());
        m_alertOpened = opened;
        SendMessage(WM_NEW_ORDER_ALERT, reinterpret_cast<std::uintptr_t>(&copy), 0);
    }
    m_bTimerBusy = 0;
}

std::intptr_t COrderProcDlvyDlg::OnNewOrderAlert(std::uintptr_t wParam, std::intptr_t) {
    RedrawProcDlvyListCtl();
    GetAlertSound().PlayLoop(GetProgramDirectory() + kAlertSound);
    const int answer = m_dlgPopup.DoModal();
    // A popup ended by the program's close stores nothing: the order rings at the next start.
    if (ProgramEnding()) return 0;
    auto* copy = reinterpret_cast<OrderRecord*>(wParam);
    OpenedOrder opened = m_alertOpened;
    if (copy) {
        // Ended by staff's hand (접수, ×) or by the alarm stop: seen from now on, here and after
        // a restart.
        copy->order_check = 1;
        std::lock_guard lock(g_csOrderMap);
        if (m_pOrderMap)
            if (OrderRecord* order =
                    FindOpenedRecord(*m_pOrderMap, opened, copy->app_nm, copy->app_order_id)) {
                MarkSeen(*order);
                // An accept that did not happen has been told: its note leaves the order
                // journal, and a restart from now on finds the order seen and silent.
                if (order->accept_sent == kAcceptNotTaken) {
                    order->accept_sent = 0;
                    WakeOrderJournal();
                }
            }
    }
    // The popup came all the same; a sound device's trouble comes to light while it is open.
    if (copy && StillOpen(*copy)) TellSilentAlert();
    if (answer != IDOK) {
        // The popup has stopped the sound already. The next popup waits; the window does not.
        m_alertRestUntil = GetClock().TickMs() + kPauseAfterCloseMs;
        RedrawProcDlvyListCtl();
        return 0;
    }
    if (!copy) {
        ShowMessage(kAlertOrderMissing);
        return 0;
    }
    // The popup may have rung for minutes: the detail shows the order as it is now, not as it
    // was when the popup took its copy (another PC may have accepted it, the platform cancelled
    // it), and tells staff when it is no longer new. An order that left the open orders keeps
    // the popup's copy, which goes back nowhere.
    const std::string rangAs = copy->order_status;
    {
        std::lock_guard lock(g_csOrderMap);
        if (m_pOrderMap) {
            if (const OrderRecord* order =
                    FindOpenedRecord(*m_pOrderMap, opened, copy->app_nm, copy->app_order_id)) {
                *copy = *order;
                opened = OpenedFrom(*order);
            } else if (m_pOrderMap->FindOrders(copy->app_nm, copy->app_order_id).empty()) {
                // Gone, it is completed or cancelled (the order thread lets go of no other order,
                // and notes which: OrderMap::LeftStatus). The popup took its copy while it was
                // new: the detail shows the customer's data masked, as the order's rows hold it,
                // and the reference takes the masks too, so that the copy holds nothing in the
                // clear and the masks count as no change of staff's.
                MaskFinishedOrder(*copy);
                if (opened.reference) MaskFinishedOrder(*opened.reference);
            }
        }
    }
    if (RunDetail(*copy, opened, rangAs) == IDOK && !ProgramEnding()) WriteBack(*copy, opened);
    if (ProgramEnding()) return 0;
    RedrawProcDlvyListCtl();
    return 0;
}

bool COrderProcDlvyDlg::StillOpen(const OrderRecord& copy) {
    std::lock_guard lock(g_csOrderMap);
    return m_pOrderMap && m_pOrderMap->FindOrder(copy.app_nm, copy.app_order_id);
}

void COrderProcDlvyDlg::TellSilentAlert() {
    if (m_silenceTold) return;
    const AlertSilence silence = GetAlertSound().Silence();
    if (silence.in == AlertSilence::In::Nothing) return;
    m_silenceTold = true;
    LogPrintW('w', "[COrderProcDlvyDlg] staff told the alert is silent: " + silence.cause);
    // Staff are sent where the cause lies: a file that cannot be played is no device's fault.
    // A program whose module is missing says itself what to do.
    std::string check;
    if (silence.in == AlertSilence::In::SoundFile) check = " 알림음 파일을 확인해 주세요.";
    if (silence.in == AlertSilence::In::SoundDevice) check = " 소리 장치를 확인해 주세요.";
    // The main window's own box, never one of a window of its own on the task bar.
    BoxOwnerScope owner(window());
    ShowMessage("알림음을 재생할 수 없습니다." + check + "\n(" + silence.cause + ")",
                MB_OK | MB_ICONWARNING);
}

// ---- Window ----

void COrderProcDlvyDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_stcAddress.setGeometry(20, 20, 80, 20);
    m_edtAddress.setGeometry(100, 20, 200, 20);
    m_stcOrderNo.setGeometry(320, 20, 80, 20);
    m_edtOrderNo.setGeometry(400, 20, 200, 20);
    m_btnSearch.setGeometry(620, 20, 60, 20);
    m_listOrder.setGeometry(20, 60, w - 40, h - 80);
}

void COrderProcDlvyDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(kBackground));
}

void COrderProcDlvyDlg::keyPressEvent(QKeyEvent* event) {
    if (!SwallowEnterAndEscape(*event)) QWidget::keyPressEvent(event);
}
