#include "ui/order_dlg.h"

#include <QPainter>
#include <mutex>

#include "controls/colorref.h"
#include "controls/first_paint_probe.h"
#include "core/log.h"
#include "core/prompter.h"
#include "db/dao.h"
#include "db/order_dao.h"
#include "platform/shared_state.h"
#include "ui/sub_title_dlg.h"
#include "ui/tessaro_dlg.h"

COrderDlg::COrderDlg(QWidget* parent) : QWidget(parent), m_proc(this) {
    m_proc.setGeometry(rect());
}

COrderCpltDlg& COrderDlg::Cplt() {
    if (!m_cplt) {
        m_cplt = std::make_unique<COrderCpltDlg>(this);
        m_cplt->setGeometry(rect());
        m_cplt->hide();
        m_cplt->SetHallSession(m_session);
        m_cplt->SetHallOrderMap(m_mapOrder);
        connect(&m_cplt->DeliveryList(), &COrderCpltDlvyDlg::filled, this,
                [this] { ShowCompletedSummary(); });
        connect(&m_cplt->DeliveryList(), &COrderCpltDlvyDlg::detailClosed, this,
                [this] { m_reads.OfferAgain(); });
        if (m_mapTodayOrder) {
            // As SetTodayOrderMap gives it.
            m_cplt->DeliveryList().SetTodayOrderMap(m_mapTodayOrder);
            m_cplt->DeliveryList().FillList(true, COrderCpltDlvyDlg::kStateFilter);
        }
    }
    return *m_cplt;
}

void COrderDlg::SetSession(CZentoba* session) {
    m_session = session;
    m_proc.DeliveryList().SetSession(session);
    m_proc.SetHallSession(session);
    if (m_cplt) m_cplt->SetHallSession(session);
}

bool COrderDlg::SetOrderMap(OrderMap* map, std::string* failure) {
    m_mapOrder = map;
    FreeOrderMap();
    const bool read = LoadProcDatabase(failure) == DaoOk;
    m_proc.DeliveryList().SetOrderMap(map);
    m_proc.SetHallOrderMap(map);
    if (m_cplt) m_cplt->SetHallOrderMap(map);
    m_proc.DeliveryList().FillProcDlvyRow(true, COrderProcDlvyDlg::kStateFilter);
    // The start-up benchmark's end point: the window's first paint with the open orders listed.
    FirstPaintProbe::Arm(this);
    // The workers and the platform client find the open orders here.
    g_pOrderMap = map;
    return read;
}

void COrderDlg::SetTodayOrderMap(OrderMap* map) {
    m_mapTodayOrder = map;
    FreeTodayOrderMap();
    // Read when the completed view opens, which reads today's orders afresh each time: at
    // start-up they would only be a second copy of every open order of the day, unseen.
    if (!m_cplt) return;  // given when it is built
    m_cplt->DeliveryList().SetTodayOrderMap(map);
    m_cplt->DeliveryList().FillList(true, COrderCpltDlvyDlg::kStateFilter);
}

void COrderDlg::ChangeTab(int unit) {
    if (unit == 0 || unit == 1) {
        LogPrint('d', "1 start.");
        m_reads.End();
        m_proc.show();
        LogPrint('d', "2 start.");
        if (m_cplt) m_cplt->hide();
        LogPrint('d', "2 end.");
    } else if (unit == 2) {
        LogPrint('d', "3 start.");
        Cplt();
        StartTodayRead();
        m_cplt->show();
        LogPrint('d', "4 start.");
        m_proc.hide();
        LogPrint('d', "4 end.");
    }
}

int COrderDlg::LoadProcDatabase(std::string* err) {
    if (!m_mapOrder || !m_session) return DaoOk;
    // Read without the open orders' lock: the read may wait for a file another program holds.
    OrderMap loaded;
    std::string text;
    const int rc = COrderDao::SelectOrders(*m_session, 0, loaded, nullptr, &text);
    if (rc != DaoOk) {
        LogPrint('e', "LoadDatabase fail.[%d] :%s", rc, text.c_str());
        if (err) *err = text;
        return rc;
    }
    std::lock_guard lock(g_csOrderMap);
    *m_mapOrder = std::move(loaded);
    return DaoOk;
}

void COrderDlg::StartTodayRead() {
    if (!m_mapTodayOrder || !m_session) return;
    // The path, not the window's connection: the read opens one of its own.
    m_reads.Start(g_pOrderDb && g_pOrderDb->IsOpen() ? g_pOrderDb->Path() : std::string());
}

void COrderDlg::StopRead() {
    m_reads.Stop();
    if (m_cplt) m_cplt->DeliveryList().StopFill();
}

bool COrderDlg::CpltLoading() const {
    return m_reads.Running() || m_reads.Awaited() ||
           (m_cplt && m_cplt->DeliveryList().FillingInTurns());
}

bool COrderDlg::ShowTodayResult(TodayOrdersRead::Result& result) {
    if (!m_cplt || m_cplt->DeliveryList().DetailOpen()) return false;
    COrderCpltDlvyDlg& list = m_cplt->DeliveryList();
    // The rows go before the records they point to; those are freed a part per turn, as
    // ten thousand records take longer to free than a turn may last. A failed read lists
    // nothing, as a list of stale records would be no list of today.
    list.ForgetRows();
    m_reads.Retire(std::move(*m_mapTodayOrder));
    *m_mapTodayOrder = std::move(result.orders);
    list.FillListInTurns();
    // An empty list would read as a day without orders: staff are told, as the sales history
    // tells its failed search. From the loop, once the read is taken: the box runs a loop of
    // its own, in which the read could be offered again.
    if (result.rc != DaoOk)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_cplt && !m_cplt->isHidden()) ShowMessage(kTodayReadFailedText);
            },
            Qt::QueuedConnection);
    return true;
}

void COrderDlg::ShowCompletedSummary() {
    // The section title was written when the view opened, before the rows were in; it is
    // the main window's, beside this view, and is left alone when another view is shown.
    if (isHidden() || !m_cplt || m_cplt->isHidden() || !parentWidget()) return;
    auto* title = parentWidget()->findChild<SubTitleDlg*>(QString(), Qt::FindDirectChildrenOnly);
    if (title) title->SetTitle(QString::fromStdString(SectionTitle(12, CompletedSummary())));
}

void COrderDlg::FreeOrderMap() {
    if (!m_mapOrder) return;
    std::lock_guard lock(g_csOrderMap);
    m_mapOrder->clear();
}

void COrderDlg::FreeTodayOrderMap() {
    // No row may point at a record once it is gone, also not the rows of a search.
    if (m_cplt) m_cplt->DeliveryList().ForgetRows();
    if (m_mapTodayOrder) m_mapTodayOrder->clear();
}

void COrderDlg::RedrawProcDlvyList() {
    m_proc.DeliveryList().RedrawProcDlvyListCtl();
}

void COrderDlg::RedrawCpltDlvyList() {
    // One not yet built is filled when it is.
    if (m_cplt) m_cplt->DeliveryList().OnOrderRedraw();
}

std::string COrderDlg::CompletedSummary() {
    std::string summary;
    Cplt().DeliveryList().GetSummaryText(summary);
    return summary;
}

void COrderDlg::StopAlarm() {
    m_proc.DeliveryList().Popup().StopAlarm();
}

void COrderDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_proc.setGeometry(rect());
    if (m_cplt) m_cplt->setGeometry(rect());
}

void COrderDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(0x73D1FF));
}
