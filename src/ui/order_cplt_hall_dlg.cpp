#include "ui/order_cplt_hall_dlg.h"

#include <mutex>

#include "controls/font.h"
#include "platform/shared_state.h"
#include "ui/modal_dialog.h"
#include "ui/order_hall_rows.h"
#include "ui/order_list_texts.h"

COrderCpltHallDlg::COrderCpltHallDlg(QWidget* parent)
    : ChildView(kListBackground, parent),
      m_listOrder(this),
      m_stcPhone(QString::fromUtf8("고객연락처"), this),
      m_edtPhone(this),
      m_btnSearch(QString::fromUtf8("검 색"), this),
      m_dlgDetail(this) {
    setObjectName("COrderCpltHallDlg");
    OnInitDialog();
}

void COrderCpltHallDlg::OnInitDialog() {
    SkinButton(m_btnSearch, kDarkFace, kHoverFace, kHoverFace, kDarkFace);
    const QFont font = MakeFont("맑은 고딕", 16, kWeightNormal);
    SkinLabel(m_stcPhone, font, kListLabelText, kListBackground);
    m_edtPhone.setFont(font);

    SetUpHallList(m_listOrder);
    m_listOrder.GetHeader().SetTextColor(kListWhite);
    m_listOrder.GetHeader().SetBkColor(kListBlack);

    connect(&m_listOrder, &CMyListCtrl::itemClicked, this,
            [this](int row, int column) { OnClickList(row, column); });
    connect(&m_listOrder.GetHeader(), &QHeaderView::sectionClicked, this,
            [this](int item) { OnHeaderItemClick(item); });
    connect(&m_btnSearch, &QPushButton::clicked, this, [this] { OnBnClickedSearch(); });

    m_nRowCount = 0;
    m_bSearching = 0;
}

void COrderCpltHallDlg::FillList(const std::string&) {}

void COrderCpltHallDlg::RebuildRows() {
    std::lock_guard lock(g_csOrderMap);
    m_listOrder.DeleteAllItems();
    m_listOrder.ClearRowColors(-1, 1);
    if (m_pOrderMap)
        for (auto& [key, order] : *m_pOrderMap) {
            order->list_refresh_pending = 1;
            order->list_row_pending = 1;
        }
    m_nRowCount = 0;
    FillList(kStateFilter);
}

std::intptr_t COrderCpltHallDlg::OnOrderRedraw(std::uintptr_t, std::intptr_t) {
    std::lock_guard lock(g_csOrderMap);
    m_listOrder.SetRedraw(false);
    if (m_bSearching == 0) {
        RebuildRows();
    } else {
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
    m_listOrder.viewport()->update();
    return 0;
}

void COrderCpltHallDlg::OnBnClickedSearch() {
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
    m_listOrder.viewport()->update();
}

void COrderCpltHallDlg::OnHeaderItemClick(int item) {
    if (item < 1 || item > 3) return;
    m_listOrder.SetRedraw(false);
    RebuildRows();
    m_listOrder.SetRedraw(true);
    m_bSearching = 0;
}

void COrderCpltHallDlg::OnClickList(int row, int column) {
    if (row < 0 || (column != kHallStateColumn && column != kHallMenuColumn)) return;
    const auto* shown = static_cast<const OrderRecord*>(m_listOrder.GetItemData(row));
    m_dlgDetail.m_pSession = m_pSession;
    std::string status;
    if (RunHallDetail(m_dlgDetail, m_pOrderMap, shown, status) == IDOK) OnOrderRedraw();
}

void COrderCpltHallDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_stcPhone.setGeometry(20, 20, 80, 20);
    m_edtPhone.setGeometry(100, 20, 200, 20);
    m_btnSearch.setGeometry(320, 20, 60, 20);
    m_listOrder.setGeometry(20, 60, width() - 40, height() - 80);
}
