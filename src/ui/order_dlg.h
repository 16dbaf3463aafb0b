#pragma once
#include <QWidget>
#include <memory>
#include <string>

#include "core/order_record.h"
#include "core/session_records.h"
#include "core/settings_records.h"
#include "ui/order_cplt_dlg.h"
#include "ui/order_proc_dlg.h"

// The content view of today's orders (navigation codes 10, 11, 12): the in-progress container
// and the completed container, one shown at a time, and the place where the main window's
// open-order map and today map are loaded from the order database and handed to the lists.
// The maps belong to the main window; the records in them to the maps.
//
// The completed container is built when it is first asked for (the completed view opened, its
// accessors called): most runs start on the in-progress view and many never open the other.
// Until then nothing refills it, and what it is to be given waits here.
class COrderDlg : public QWidget {
    Q_OBJECT
  public:
    explicit COrderDlg(QWidget* parent = nullptr);

    // The signed-in account, for the lists' order details.
    void SetSession(CZentoba* session);
    // Loads the open orders ("O", "M", one record per delivery row) into the map, hands it to
    // the in-progress lists and the completed hall page and publishes it as g_pOrderMap.
    // Once, at start-up.
    void SetOrderMap(OrderMap* map);
    // Hands the (emptied) today map to the completed list. Once, at start-up; today's orders
    // are read into it each time the completed view is opened (ChangeTab(2)).
    void SetTodayOrderMap(OrderMap* map);
    void SetAgencyMap(AgencyMap* map) { m_mapAgency = map; }
    void SetAppList(AppList* list) { m_listApp = list; }

    // The units digit of a navigation code of group 1: 0 or 1 the in-progress container,
    // 2 the completed container with today's orders read afresh; anything else nothing.
    void ChangeTab(int unit);

    void LoadProcDatabase();
    void LoadCpltDatabase();
    void FreeOrderMap();
    // The completed list lets go of the records first.
    void FreeTodayOrderMap();

    // The lists inside the containers: refills of the in-progress and completed delivery
    // lists, the completed list's summary line and the new-order alarm.
    void RedrawProcDlvyList();
    void RedrawCpltDlvyList();
    std::string CompletedSummary();
    void StopAlarm();

    COrderProcDlg& ProcContainer() { return m_proc; }
    COrderProcDlvyDlg& ProcDlvyList() { return m_proc.DeliveryList(); }
    COrderCpltDlg& CpltContainer() { return Cplt(); }
    COrderCpltDlvyDlg& CpltDlvyList() { return Cplt().DeliveryList(); }
    bool CpltBuilt() const { return m_cplt != nullptr; }
    OrderMap* OrderMapPtr() const { return m_mapOrder; }
    OrderMap* TodayOrderMapPtr() const { return m_mapTodayOrder; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // The completed container, built now if it was not yet.
    COrderCpltDlg& Cplt();

    CZentoba* m_session = nullptr;
    OrderMap* m_mapOrder = nullptr;
    OrderMap* m_mapTodayOrder = nullptr;
    AgencyMap* m_mapAgency = nullptr;
    AppList* m_listApp = nullptr;
    COrderProcDlg m_proc;
    std::unique_ptr<COrderCpltDlg> m_cplt;
};
