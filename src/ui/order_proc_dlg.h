#pragma once
#include "ui/order_pages.h"
#include "ui/order_proc_dlvy_dlg.h"
#include "ui/order_proc_hall_dlg.h"

// The in-progress page of the order views: the in-progress delivery list, which lists every
// open order of every kind and is the page staff see, and the hall list behind the hidden
// "매장" tab. The order views hand each list the open-order map and the account themselves.
class COrderProcDlg : public OrderPages {
    Q_OBJECT
  public:
    explicit COrderProcDlg(QWidget* parent = nullptr);

    COrderProcDlvyDlg& DeliveryList() { return m_dlgDlvy; }
    COrderProcHallDlg& HallList() { return m_dlgHall; }

  private:
    COrderProcDlvyDlg m_dlgDlvy;
    COrderProcHallDlg m_dlgHall;
};
