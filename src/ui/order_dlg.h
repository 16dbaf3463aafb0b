#pragma once
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "core/order_record.h"
#include "core/session_records.h"
#include "core/settings_records.h"
#include "ui/order_cplt_dlg.h"
#include "ui/order_proc_dlg.h"
#include "ui/today_orders_read.h"

// What the completed view says when today's orders could not be read.
inline constexpr char kTodayReadFailedText[] =
    "오늘 주문을 불러오지 못했습니다.\n주문 데이터베이스(QV.mdb)를 확인해 주세요.";

// The content view of today's orders (navigation codes 10, 11, 12): the in-progress container
// and the completed container, one shown at a time, and the place where the main window's
// open-order map and today map are loaded from the order database and handed to the lists.
// The maps belong to the main window; the records in them to the maps.
//
// The completed container is built when it is first asked for (the completed view opened, its
// accessors called): most runs start on the in-progress view and many never open the other.
// Until then nothing refills it, and what it is to be given waits here.
//
// Today's orders are read each time the completed view opens, beside the window: on a thread
// and a connection to the order database of the read's own, a slice of orders at a time
// (TodayOrdersRead, COrderDao::ReadTodayOrders). The view shows at once with the rows of the read
// before; the read's records take their place when they are in, and their rows come a part per turn
// of the event loop. An opening while a read runs starts another and the one before ends unseen, so
// only the latest read fills the list; leaving the view ends a read too. A read that comes in while
// the order detail of a row is open waits until it closes: the detail shows a record of the map.
class COrderDlg : public QWidget {
    Q_OBJECT
  public:
    explicit COrderDlg(QWidget* parent = nullptr);

    // The signed-in account, for the lists' order details.
    void SetSession(CZentoba* session);
    // Loads the open orders ("O", "M", one record per delivery row) into the map, hands it to
    // the in-progress lists and the completed hall page and publishes it as g_pOrderMap.
    // Once, at start-up. False, with the data-access text in *failure, when the read failed:
    // the map is empty, and the start does not go on from it (an empty list would read as no
    // open order).
    bool SetOrderMap(OrderMap* map, std::string* failure = nullptr);
    // Hands the (emptied) today map to the completed list. Once, at start-up; today's orders
    // are read into it each time the completed view is opened (ChangeTab(2)), and only the
    // window's thread touches it.
    void SetTodayOrderMap(OrderMap* map);
    void SetAgencyMap(AgencyMap* map) { m_mapAgency = map; }
    void SetAppList(AppList* list) { m_listApp = list; }

    // The units digit of a navigation code of group 1: 0 or 1 the in-progress container
    // (a read of today's orders that runs ends unseen), 2 the completed container at once,
    // with today's orders read afresh beside the window and listed when they are in; anything
    // else nothing.
    void ChangeTab(int unit);
    // A read of today's orders that runs is told to end and joined (a slice at most), and the
    // fill of its rows under way ends; neither is shown. The main window's shut-down calls it
    // before the databases close.
    void StopRead();
    // A read of today's orders runs (also one that ended unseen and has not yet returned), or
    // the latest one's records are not in, wait for an open detail, or their rows are not all
    // drawn.
    bool CpltLoading() const;
    // The latest read is in and waits for the order detail open over the list to close.
    bool CpltReadWaiting() const { return m_reads.Kept(); }
    // Called on the read's thread once today's orders are read, right before they are handed
    // to the window's thread (a read ended before then hands nothing); a test holds a read
    // there.
    void SetTodayReadSeam(std::function<void()> seam) { m_reads.SetSeam(std::move(seam)); }

    // The read of SetOrderMap: DaoOk, or the data-access result with its text in *err.
    int LoadProcDatabase(std::string* err = nullptr);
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
    // A read of today's orders; one that runs ends at its next slice, never shown.
    void StartTodayRead();
    // The rows of a read that came in; false (it waits) while the order detail of a row is
    // open.
    bool ShowTodayResult(TodayOrdersRead::Result& result);
    // The section title follows the completed list's summary once its rows are in.
    void ShowCompletedSummary();

    CZentoba* m_session = nullptr;
    OrderMap* m_mapOrder = nullptr;
    OrderMap* m_mapTodayOrder = nullptr;
    AgencyMap* m_mapAgency = nullptr;
    AppList* m_listApp = nullptr;
    COrderProcDlg m_proc;
    std::unique_ptr<COrderCpltDlg> m_cplt;
    // Last: the reads end and are joined before the views go.
    TodayOrdersRead m_reads{
        [this](TodayOrdersRead::Result& result) { return ShowTodayResult(result); }};
};
