#include "ui/order_cplt_dlvy_dlg.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>

#include "controls/font.h"
#include "core/pay_type.h"
#include "core/prompter.h"
#include "db/database.h"
#include "ui/modal_dialog.h"
#include "ui/order_list_texts.h"

namespace {

constexpr char kOrderMissing[] = "주문 정보가 없습니다. 다시 확인해주세요.";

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
    {"고객연락처", LVCFMT_CENTER, 200},
    {"주문금액", LVCFMT_RIGHT, 200},
    {"대행료", LVCFMT_RIGHT, 200},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
constexpr int kAddressColumn = 6;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// What a completed order adds to the total: its price and delivery price less the discount.
long long OrderAmount(const OrderRecord& order) {
    return static_cast<long long>(TextToInt(order.order_price)) + TextToInt(order.dlvy_price) -
           std::llabs(TextToInt(order.dc_price));
}

}  // namespace

COrderCpltDlvyDlg::COrderCpltDlvyDlg(QWidget* parent)
    : ChildView(kListBackground, parent),
      m_listOrder(this),
      m_stcAddress(QString::fromUtf8("주 소"), this),
      m_stcOrderNo(QString::fromUtf8("주문 번호"), this),
      m_edtAddress(this),
      m_edtOrderNo(this),
      m_btnSearch(QString::fromUtf8("검 색"), this),
      m_dlgDetail(nullptr, nullptr, this) {
    setObjectName("COrderCpltDlvyDlg");
    OnInitDialog();
}

void COrderCpltDlvyDlg::OnInitDialog() {
    SkinButton(m_btnSearch, kDarkFace, kListWhite, kHoverFace, kListWhite);
    const QFont font = MakeFont("맑은 고딕", 16, kWeightNormal);
    SkinLabel(m_stcAddress, font, kListLabelText, kListBackground);
    SkinLabel(m_stcOrderNo, font, kListLabelText, kListBackground);
    m_edtAddress.setFont(font);
    m_edtOrderNo.setFont(font);

    m_listOrder.DeleteAllItems();
    m_listOrder.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (int column = 0; column < kColumnCount; ++column)
        m_listOrder.InsertColumn(column, Q(kColumns[column].heading), kColumns[column].format,
                                 kColumns[column].width);
    // Rows follow one line of this font: 50 pixels; the cells keep the list's own font.
    m_listOrder.SetFont(MakeFont("맑은 고딕", 50, kWeightNormal));
    m_listOrder.GetHeader().SetTextColor(kListWhite);
    m_listOrder.GetHeader().SetBkColor(kListBlack);
    m_listOrder.SetDefaultTextColor(kListBlack);
    m_listOrder.SetDefaultBkColor(kListWhite);
    m_listOrder.GetHeader().setSectionResizeMode(QHeaderView::Fixed);

    connect(&m_listOrder, &CMyListCtrl::itemClicked, this,
            [this](int row, int) { OnClickList(row); });
    connect(&m_listOrder.GetHeader(), &QHeaderView::sectionClicked, this,
            [this](int item) { OnHeaderItemClick(item); });
    connect(&m_btnSearch, &QPushButton::clicked, this, [this] { OnBnClickedSearch(); });

    m_nRowCount = 0;
    m_nCpltCount = 0;
    m_nCpltAmount = 0;
    m_bSearching = 0;
}

// ---- Rows ----

void COrderCpltDlvyDlg::FillList(bool first, const std::string& statuses) {
    if (first) m_listOrder.SetRedraw(false);
    if (m_pTodayOrderMap) {
        const ListDateTime now = ListNow();
        // From the newest order back; the records of one order in ascending delivery id.
        int prevOrderId = -1;
        int prevDlvyId = -1;
        int prevRow = 0;
        for (auto it = m_pTodayOrderMap->rbegin(); it != m_pTodayOrderMap->rend(); ++it) {
            OrderRecord& order = *it->second;
            // The order's row shows its newest request.
            if (order.order_id == prevOrderId && prevOrderId != -1) {
                if (prevDlvyId < order.delivery.dlvy_id) {
                    order.list_row_pending = 0;
                    order.list_index = prevRow;
                } else {
                    order.list_refresh_pending = 0;
                }
            }
            if (order.list_refresh_pending != 0) {
                // A map loaded before midnight may hold orders of more than a day ago.
                if (SpanDays(SpanSeconds(ParseListDateTime(order.order_datetime), now)) > 0)
                    continue;
                if (order.order_status.find_first_of(statuses) == std::string::npos) continue;
                if (order.list_row_pending == 1 || order.list_index < 0 ||
                    order.list_index >= m_listOrder.GetItemCount()) {
                    order.list_index = m_listOrder.InsertItem(m_nRowCount, m_strEmpty);
                    order.list_row_pending = 0;
                    ++m_nRowCount;
                    // One row per order, so the order counts once, whatever number of
                    // delivery rows it has.
                    if (order.order_status == "E") {
                        ++m_nCpltCount;
                        m_nCpltAmount += OrderAmount(order);
                    }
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
    if (first) {
        m_listOrder.SetRedraw(true);
        m_listOrder.viewport()->update();
    }
}

void COrderCpltDlvyDlg::DrawRow(OrderRecord& order, int row, bool inPlace) {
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
    set(kAddressColumn, ParcelAddressText(d));
    set(7, d.cust_phone);
    const long long agencyFee =
        static_cast<long long>(TextToInt(d.dlvy_base_charge)) + TextToInt(d.dlvy_surcharge);
    if (inPlace) {
        set(8, std::to_string(static_cast<long long>(TextToInt(order.order_price)) +
                              TextToInt(order.dlvy_price)));
        set(9, std::to_string(agencyFee));
    } else {
        set(8, FormatAmount(OrderAmount(order)));
        set(9, FormatAmount(agencyFee));
    }

    m_listOrder.SetCellColor(row, 0, kListCellText,
                             order.order_check != 0 ? kListWhite : kListUnseen);
    m_listOrder.SetCellColor(row, 3, kListCellText, OrderStateColor(order.order_status));
    m_listOrder.SetCellColor(row, 5, kListCellText,
                             DeliveryStateColor(d.dlvy_status, DeliveryZero::White));
}

void COrderCpltDlvyDlg::RebuildRows() {
    m_listOrder.DeleteAllItems();
    m_listOrder.ClearRowColors(-1, 1);
    if (m_pTodayOrderMap)
        for (auto& [key, order] : *m_pTodayOrderMap) {
            order->list_refresh_pending = 1;
            order->list_row_pending = 1;
        }
    m_nRowCount = 0;
    m_nCpltCount = 0;
    m_nCpltAmount = 0;
    FillList(false, kStateFilter);
}

std::intptr_t COrderCpltDlvyDlg::OnOrderRedraw(std::uintptr_t, std::intptr_t) {
    m_listOrder.SetRedraw(false);
    if (m_bSearching == 0) {
        RebuildRows();
    } else {
        const auto present = OrdersIn(m_pTodayOrderMap);
        for (int row = 0; row < m_listOrder.GetItemCount(); ++row) {
            auto* order = static_cast<OrderRecord*>(m_listOrder.GetItemData(row));
            if (!order || !present.contains(order)) continue;
            DrawRow(*order, row, true);
            order->list_refresh_pending = 0;
        }
    }
    m_listOrder.SetRedraw(true);
    m_listOrder.viewport()->update();
    return 0;
}

void COrderCpltDlvyDlg::GetSummaryText(std::string& text) const {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "총 완료건수 : %d건       총 금액 : %s원", m_nCpltCount,
                  FormatAmount(m_nCpltAmount).c_str());
    text = buffer;
}

void COrderCpltDlvyDlg::ForgetRows() {
    m_listOrder.DeleteAllItems();
    m_listOrder.ClearRowColors(-1, 1);
    m_nRowCount = 0;
    m_bSearching = 0;
}

// ---- Search ----

void COrderCpltDlvyDlg::OnBnClickedSearch() {
    const std::string address = m_edtAddress.text().toStdString();
    const std::string orderNo = m_edtOrderNo.text().toStdString();
    m_listOrder.SetRedraw(false);
    RebuildRows();
    if (address.empty() && orderNo.empty()) {
        m_bSearching = 0;
    } else {
        for (int row = 0; row < m_listOrder.GetItemCount();) {
            // The rows were just drawn from the map: every row's record is there.
            auto* order = static_cast<OrderRecord*>(m_listOrder.GetItemData(row));
            const bool keep =
                order &&
                (address.empty() ||
                 m_listOrder.GetItemText(row, kAddressColumn).toStdString().find(address) !=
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
    m_listOrder.viewport()->update();
}

void COrderCpltDlvyDlg::OnHeaderItemClick(int item) {
    if (item != 1 && item != 2) return;
    m_listOrder.SetRedraw(false);
    RebuildRows();
    m_listOrder.SetRedraw(true);
    m_bSearching = 0;
}

// ---- Order detail ----

void COrderCpltDlvyDlg::OnClickList(int row) {
    if (m_listOrder.GetItemCount() == 0) return;
    auto* order = row < 0 ? nullptr : static_cast<OrderRecord*>(m_listOrder.GetItemData(row));
    if (!order || !OrdersIn(m_pTodayOrderMap).contains(order)) {
        ShowMessage(kOrderMissing);
        OnOrderRedraw();
        return;
    }
    m_dlgDetail.m_pOrder = order;
    {
        // Another detail of a finished order is open: this click shows nothing.
        std::unique_lock lock(g_mtxOrderList, std::try_to_lock);
        if (lock.owns_lock()) m_dlgDetail.DoModal();
    }
    m_dlgDetail.m_pOrder = nullptr;
    OnOrderRedraw();
}

// ---- Window ----

void COrderCpltDlvyDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_stcAddress.setGeometry(20, 20, 80, 20);
    m_edtAddress.setGeometry(100, 20, 200, 20);
    m_stcOrderNo.setGeometry(320, 20, 80, 20);
    m_edtOrderNo.setGeometry(400, 20, 200, 20);
    m_btnSearch.setGeometry(620, 20, 60, 20);
    m_listOrder.setGeometry(20, 60, width() - 40, height() - 80);
}
