#include "ui/order_dlg.h"

#include <QPainter>
#include <mutex>

#include "controls/colorref.h"
#include "core/log.h"
#include "db/order_dao.h"
#include "platform/shared_state.h"
#include "ui/main_window_services.h"

COrderDlg::COrderDlg(QWidget* parent)
    : QWidget(parent), m_proc(this), m_procDlvy(&m_proc), m_cplt(this) {
    m_proc.setObjectName("COrderProcDlg");
    m_cplt.setObjectName("COrderCpltDlg");
    m_proc.setGeometry(rect());
    m_cplt.setGeometry(rect());
    m_cplt.hide();
}

void COrderDlg::SetOrderMap(OrderMap* map) {
    m_mapOrder = map;
    FreeOrderMap();
    LoadProcDatabase();
    m_procDlvy.SetOrderMap(map);
    m_procDlvy.FillProcDlvyRow(true, COrderProcDlvyDlg::kStateFilter);
    // The workers and the platform client find the open orders here.
    g_pOrderMap = map;
}

void COrderDlg::SetTodayOrderMap(OrderMap* map) {
    m_mapTodayOrder = map;
    FreeTodayOrderMap();
    LoadCpltDatabase();
    RedrawCpltDlvyList();
}

void COrderDlg::ChangeTab(int unit) {
    if (unit == 0 || unit == 1) {
        LogPrint('d', "1 start.");
        m_proc.show();
        LogPrint('d', "2 start.");
        m_cplt.hide();
        LogPrint('d', "2 end.");
    } else if (unit == 2) {
        LogPrint('d', "3 start.");
        FreeTodayOrderMap();
        LoadCpltDatabase();
        RedrawCpltDlvyList();
        m_cplt.show();
        LogPrint('d', "4 start.");
        m_proc.hide();
        LogPrint('d', "4 end.");
    }
}

void COrderDlg::LoadProcDatabase() {
    if (!m_mapOrder || !m_session) return;
    std::lock_guard lock(g_csOrderMap);
    std::string err;
    int rc = COrderDao::SelectOrders(*m_session, 0, *m_mapOrder, nullptr, &err);
    if (rc != 0) LogPrint('e', "LoadDatabase fail.[%d] :%s", rc, err.c_str());
}

void COrderDlg::LoadCpltDatabase() {
    if (!m_mapTodayOrder || !m_session) return;
    std::string err;
    int rc = COrderDao::SelectTodayOrders(*m_session, 0, *m_mapTodayOrder, nullptr, &err);
    if (rc != 0) LogPrint('e', "LoadDatabase fail.[%d] :%s", rc, err.c_str());
}

void COrderDlg::FreeOrderMap() {
    if (!m_mapOrder) return;
    std::lock_guard lock(g_csOrderMap);
    m_mapOrder->clear();
}

void COrderDlg::FreeTodayOrderMap() {
    if (m_mapTodayOrder) m_mapTodayOrder->clear();
}

void COrderDlg::LogMissingOnce(bool& logged, const char* what) {
    if (logged) return;
    logged = true;
    LogMissingPart(what);
}

void COrderDlg::RedrawProcDlvyList() {
    m_procDlvy.RedrawProcDlvyListCtl();
}

void COrderDlg::RedrawCpltDlvyList() {
    LogMissingOnce(m_cpltListMissingLogged, "the completed delivery list");
}

std::string COrderDlg::CompletedSummary() {
    LogMissingOnce(m_cpltListMissingLogged, "the completed delivery list");
    return "";
}

void COrderDlg::StopAlarm() {
    m_procDlvy.Popup().StopAlarm();
}

void COrderDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_proc.setGeometry(rect());
    m_procDlvy.setGeometry(m_proc.rect());
    m_cplt.setGeometry(rect());
}

void COrderDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(0x73D1FF));
}
