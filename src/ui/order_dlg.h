#pragma once
#include <QWidget>
#include <string>

#include "core/order_record.h"
#include "core/session_records.h"
#include "core/settings_records.h"
#include "ui/order_proc_dlvy_dlg.h"

// The content view of today's orders (navigation codes 10, 11, 12): the in-progress container
// and the completed container, one shown at a time, and the place where the main window's
// open-order map and today map are loaded from the order database and handed to the lists.
// The maps belong to the main window; the records in them to the maps.
class COrderDlg : public QWidget {
    Q_OBJECT
  public:
    explicit COrderDlg(QWidget* parent = nullptr);

    void SetSession(CZentoba* session) {
        m_session = session;
        m_procDlvy.SetSession(session);
    }
    // Loads the open orders ("O", "M", one record per delivery row) into the map, hands it to
    // the in-progress lists and publishes it as g_pOrderMap. Once, at start-up.
    void SetOrderMap(OrderMap* map);
    // Loads today's orders into the map and hands it to the completed list. Once, at start-up.
    void SetTodayOrderMap(OrderMap* map);
    void SetAgencyMap(AgencyMap* map) { m_mapAgency = map; }
    void SetAppList(AppList* list) { m_listApp = list; }

    // The units digit of a navigation code of group 1: 0 or 1 the in-progress container,
    // 2 the completed container with today's orders read afresh; anything else nothing.
    void ChangeTab(int unit);

    void LoadProcDatabase();
    void LoadCpltDatabase();
    void FreeOrderMap();
    void FreeTodayOrderMap();

    // The lists inside the containers: refills of the in-progress and completed delivery
    // lists, the completed list's summary line and the new-order alarm.
    void RedrawProcDlvyList();
    void RedrawCpltDlvyList();
    std::string CompletedSummary();
    void StopAlarm();

    QWidget& ProcContainer() { return m_proc; }
    COrderProcDlvyDlg& ProcDlvyList() { return m_procDlvy; }
    QWidget& CpltContainer() { return m_cplt; }
    OrderMap* OrderMapPtr() const { return m_mapOrder; }
    OrderMap* TodayOrderMapPtr() const { return m_mapTodayOrder; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void LogMissingOnce(bool& logged, const char* what);

    CZentoba* m_session = nullptr;
    OrderMap* m_mapOrder = nullptr;
    OrderMap* m_mapTodayOrder = nullptr;
    AgencyMap* m_mapAgency = nullptr;
    AppList* m_listApp = nullptr;
    QWidget m_proc;                // in-progress container
    COrderProcDlvyDlg m_procDlvy;  // the in-progress list, over the whole container
    QWidget m_cplt;                // completed container
    bool m_cpltListMissingLogged = false;
};
