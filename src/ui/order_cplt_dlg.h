#pragma once
#include "ui/order_cplt_dlvy_dlg.h"
#include "ui/order_cplt_hall_dlg.h"
#include "ui/order_pages.h"

// The completed page of the order views: today's finished orders, the page staff see, and
// the dormant hall page behind the hidden "매장" tab. The order views give the delivery page
// the today map themselves, and the hall page the open-order map through SetHallOrderMap.
class COrderCpltDlg : public OrderPages {
    Q_OBJECT
  public:
    explicit COrderCpltDlg(QWidget* parent = nullptr);

    COrderCpltDlvyDlg& DeliveryList() { return m_dlgDlvy; }
    // Built when first asked for (see OrderPages).
    COrderCpltHallDlg& HallList() { return static_cast<COrderCpltHallDlg&>(Hall()); }

  private:
    COrderCpltDlvyDlg m_dlgDlvy;
};
