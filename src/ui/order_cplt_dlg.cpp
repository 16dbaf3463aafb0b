/*
 * Hands OrderPages a light grey background, four colours, the delivery list this page owns, and a
 * factory that creates the hall list only when it is first asked for.
 */
#include "ui/order_cplt_dlg.h"

COrderCpltDlg::COrderCpltDlg(QWidget* parent)
    : OrderPages(RGB(250, 250, 250),
                 {RGB(68, 68, 68), RGB(255, 229, 125), RGB(255, 229, 125), RGB(68, 68, 68)},
                 parent),
      m_dlgDlvy(this) {
    setObjectName("COrderCpltDlg");
    SetPages(&m_dlgDlvy,
             [](QWidget* parent) { return std::make_unique<COrderCpltHallDlg>(parent); });
}
