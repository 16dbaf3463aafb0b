/*
 * The completed page for hall orders. FillList writes no rows, so the rebuild that Refresh runs
 * leaves the list empty, and a click goes through OpenDetail.
 */
#include "ui/order_cplt_hall_dlg.h"

#include "core/prompter.h"
#include "ui/modal_dialog.h"
#include "ui/order_list_texts.h"

COrderCpltHallDlg::COrderCpltHallDlg(QWidget* parent)
    : HallListPage({kHoverFace, kDarkFace, true}, parent) {
    setObjectName("COrderCpltHallDlg");
    connect(&m_listOrder, &CMyListCtrl::itemClicked, this,
            [this](int row, int column) { OnClickList(row, column); });
}

void COrderCpltHallDlg::FillList(const std::string&) {}

std::intptr_t COrderCpltHallDlg::OnOrderRedraw(std::uintptr_t, std::intptr_t) {
    Refresh();
    return 0;
}

void COrderCpltHallDlg::OnClickList(int row, int column) {
    std::string status;
    // The page is refreshed only when the detail returns IDOK.
    if (OpenDetail(row, column, status) == IDOK) OnOrderRedraw();
}
