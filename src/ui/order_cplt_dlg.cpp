#include "ui/order_cplt_dlg.h"

COrderCpltDlg::COrderCpltDlg(QWidget* parent)
    : OrderPages(RGB(250, 250, 250),
                 {RGB(68, 68, 68), RGB(255, 229, 125), RGB(255, 229, 125), RGB(68, 68, 68)},
                 parent),
      m_dlgDlvy(this),
      m_dlgHall(this) {
    setObjectName("COrderCpltDlg");
    SetPages(&m_dlgDlvy, &m_dlgHall);
}
