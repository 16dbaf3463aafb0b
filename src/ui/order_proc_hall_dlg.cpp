#include "ui/order_proc_hall_dlg.h"

#include <mutex>

#include "controls/font.h"
#include "core/log.h"
#include "platform/shared_state.h"
#include "ui/modal_dialog.h"
#include "ui/order_hall_rows.h"
#include "ui/order_list_texts.h"

COrderProcHallDlg::COrderProcHallDlg(QWidget* parent)
    : ChildView(kListBackground, parent),
      m_listOrder(this),
      m_stcPhone(QString::fromUtf8("고객연락처"), this),
      m_edtPhone(this),
      m_btnSearch(QString::fromUtf8("검 색"), this),
      m_dlgDetail(this) {
    setObjectName("COrderProcHallDlg");
    OnInitDialog();
}

void COrderProcHallDlg::OnInitDialog() {
    SkinButton(m_btnSearch, kDarkFace, kListWhite, kHoverFace, kListWhite);
    const QFont font = MakeFont("맑은 고딕", 16, kWeightNormal);
    SkinLabel(m_stcPhone, font, kListLabelText, kListBackground);
    m_edtPhone.setFont(font);

    SetUpHallList(m_listOrder);

    connect(&m_listOrder, &CMyListCtrl::itemDoubleClicked, this,
            [this](int row, int column) { OnDblclkList(row, column); });
    connect(&m_listOrder.GetHeader(), &QHeaderView::sectionClicked, this,
            [this](int item) { OnHeaderItemClick(item); });
    connect(&m_btnSearch, &QPushButton::clicked, this, [this] { OnBnClickedSearch(); });

    m_nRowCount = 0;
    m_bSearching = 0;
}

void COrderProcHallDlg::FillProcHallRow(bool, const std::string& filter) {
    std::lock_guard lock(g_csOrderMap);
    if (m_pOrderMap) {
        const ListDateTime now = ListNow();
        // Newest order first; every delivery row of an order on a row of its own.
        for (auto it = m_pOrderMap->rbegin(); it != m_pOrderMap->rend(); ++it) {
            OrderRecord& order = *it->second;
            if (order.list_refresh_pending == 0) continue;
            // A day or more ago is too old; an order time ahead of the clock is not.
            if (SpanSeconds(ParseListDateTime(order.order_datetime), now) >= 86400) continue;
            if (order.order_status.find_first_of(filter) == std::string::npos) continue;
            if (order.list_row_pending == 1 || order.list_index < 0 ||
                order.list_index >= m_listOrder.GetItemCount()) {
                order.list_index = m_listOrder.InsertItem(m_nRowCount, m_strEmpty);
                order.list_row_pending = 0;
                ++m_nRowCount;
            }
            m_listOrder.SetItemData(order.list_index, &order);
            DrawHallRow(m_listOrder, order.list_index, order, now, "출고");
            order.list_refresh_pending = 0;
        }
    }
    FitHallColumns(m_listOrder);
}

void COrderProcHallDlg::RebuildRows() {
    m_listOrder.DeleteAllItems();
    m_listOrder.ClearRowColors(-1, 1);
    if (m_pOrderMap)
        for (auto& [key, order] : *m_pOrderMap) {
            order->list_refresh_pending = 1;
            order->list_row_pending = 1;
        }
    m_nRowCount = 0;
    FillProcHallRow(false, kStateFilter);
}

std::intptr_t COrderProcHallDlg::RedrawProcHallListCtl(std::uintptr_t, std::intptr_t) {
    std::lock_guard lock(g_csOrderMap);
    LogPrint('d', "RedrawProcHallListCtl start.");
    m_listOrder.SetRedraw(false);
    if (m_bSearching == 0) {
        RebuildRows();
    } else {
        // A search is shown: its rows show what their orders are now; a row whose order left
        // the map keeps its last texts until the search is cleared.
        const auto present = OrdersIn(m_pOrderMap);
        const ListDateTime now = ListNow();
        for (int row = 0; row < m_listOrder.GetItemCount(); ++row) {
            auto* order = static_cast<const OrderRecord*>(m_listOrder.GetItemData(row));
            if (order && present.contains(order))
                DrawHallRow(m_listOrder, row, *order, now, "배달");
        }
        FitHallColumns(m_listOrder);
    }
    m_listOrder.SetRedraw(true);
    return 0;
}

void COrderProcHallDlg::OnBnClickedSearch() {
    std::lock_guard lock(g_csOrderMap);
    const std::string phone = m_edtPhone.text().toStdString();
    m_listOrder.SetRedraw(false);
    RebuildRows();
    if (phone.empty()) {
        m_bSearching = 0;
    } else {
        KeepHallRowsWithPhone(m_listOrder, phone);
        m_bSearching = 1;
    }
    m_listOrder.SetRedraw(true);
}

void COrderProcHallDlg::OnHeaderItemClick(int item) {
    if (item < 1 || item > 3) return;
    std::lock_guard lock(g_csOrderMap);
    m_listOrder.SetRedraw(false);
    RebuildRows();
    m_listOrder.SetRedraw(true);
    m_bSearching = 0;
}

void COrderProcHallDlg::OnDblclkList(int row, int column) {
    if (row < 0 || (column != kHallStateColumn && column != kHallMenuColumn)) return;
    const auto* shown = static_cast<const OrderRecord*>(m_listOrder.GetItemData(row));
    m_dlgDetail.m_pSession = m_pSession;
    std::string status;
    if (RunHallDetail(m_dlgDetail, m_pOrderMap, shown, status) != IDOK) return;
    if (status == "E" || status == "C") {
        std::lock_guard lock(g_csOrderMap);
        m_listOrder.DeleteItem(row);
        m_listOrder.ClearRowColors(row, 1);
        // The rows below moved up one; their records follow.
        const auto present = OrdersIn(m_pOrderMap);
        for (int below = row; below < m_listOrder.GetItemCount(); ++below)
            if (auto* order = static_cast<OrderRecord*>(m_listOrder.GetItemData(below));
                order && present.contains(order))
                order->list_index = below;
    }
    RedrawProcHallListCtl();
}

void COrderProcHallDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_stcPhone.setGeometry(20, 20, 80, 20);
    m_edtPhone.setGeometry(100, 20, 200, 20);
    m_btnSearch.setGeometry(320, 20, 60, 20);
    m_listOrder.setGeometry(20, 60, width() - 40, height() - 80);
}
