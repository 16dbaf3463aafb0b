#pragma once
#include "ui/order_pages.h"
#include "ui/order_proc_dlvy_dlg.h"
#include "ui/order_proc_hall_dlg.h"

// The in-progress page of the order views: the in-progress delivery list, which lists every
// open order of every kind and is the page staff see, and the hall list behind the hidden
// "매장" tab. The order views hand the delivery list the open-order map and the account
// themselves, and the hall list through SetHallOrderMap and SetHallSession.
class COrderProcDlg : public OrderPages {
    Q_OBJECT
  public:
    explicit COrderProcDlg(QWidget* parent = nullptr);

    COrderProcDlvyDlg& DeliveryList() { return m_dlgDlvy; }
    // Built when first asked for (see OrderPages).
    COrderProcHallDlg& HallList() { return static_cast<COrderProcHallDlg&>(Hall()); }

  private:
    COrderProcDlvyDlg m_dlgDlvy;
};
