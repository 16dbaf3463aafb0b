/*
 * Builds the in-progress container with its orange background and tab colours, shows the delivery
 * list, and gives a builder for the hall list.
 */
#include "ui/order_proc_dlg.h"

COrderProcDlg::COrderProcDlg(QWidget* parent)
    : OrderPages(RGB(255, 209, 115),
                 {RGB(255, 209, 115), RGB(68, 68, 68), RGB(250, 250, 250), RGB(68, 68, 68)},
                 parent),
      m_dlgDlvy(this) {
    setObjectName("COrderProcDlg");
    SetPages(&m_dlgDlvy,
             [](QWidget* parent) { return std::make_unique<COrderProcHallDlg>(parent); });
}
