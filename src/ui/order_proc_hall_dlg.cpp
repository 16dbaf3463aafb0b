#include "ui/order_proc_hall_dlg.h"

#include <mutex>
#include <vector>

#include "core/log.h"
#include "core/prompter.h"
#include "platform/shared_state.h"
#include "ui/order_list_rows.h"
#include "ui/order_list_texts.h"

COrderProcHallDlg::COrderProcHallDlg(QWidget* parent)
    : HallListPage({kListWhite, kListWhite, false}, parent) {
    setObjectName("COrderProcHallDlg");
    connect(&m_listOrder, &CMyListCtrl::itemDoubleClicked, this,
            [this](int row, int column) { OnDblclkList(row, column); });
}

void COrderProcHallDlg::FillProcHallRow(bool, const std::string& filter) {
    std::lock_guard lock(g_csOrderMap);
    if (m_pOrderMap) {
        const ListDateTime now = ListNow();
        // Newest order first, also one fetched but not yet stored; every delivery row of an
        // order on a row of its own.
        const std::vector<OrderRecord*> orders = OrdersOldestFirst(*m_pOrderMap);
        for (auto it = orders.rbegin(); it != orders.rend(); ++it) {
            OrderRecord& order = **it;
            if (order.list_refresh_pending == 0) continue;
            // A day or more ago is too old; an order time ahead of the clock is not.
            if (SpanSeconds(ParseListDateTime(order.order_datetime), now) >= 86400) continue;
            if (order.order_status.find_first_of(filter) == std::string::npos) continue;
            DrawRow(RowForRecord(m_listOrder, order, m_nRowCount, m_strEmpty), order, now, "출고");
            order.list_refresh_pending = 0;
        }
    }
    FitColumns();
}

std::intptr_t COrderProcHallDlg::RedrawProcHallListCtl(std::uintptr_t, std::intptr_t) {
    LogPrint('d', "RedrawProcHallListCtl start.");
    Refresh();
    return 0;
}

void COrderProcHallDlg::OnDblclkList(int row, int column) {
    std::string status;
    if (OpenDetail(row, column, status) != IDOK) return;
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
