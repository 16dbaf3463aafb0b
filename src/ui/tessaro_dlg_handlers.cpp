#include <QApplication>
#include <functional>
#include <mutex>

#include "controls/gui_thread_call.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/prompter.h"
#include "db/dao.h"
#include "db/delivery_dao.h"
#include "db/print_done_dao.h"
#include "dispatch/dispatch_frame.h"
#include "platform/order_change.h"
#include "platform/settled_order_report.h"
#include "platform/shared_state.h"
#include "printing/print_order.h"
#include "printing/print_thread.h"
#include "ui/main_window_services.h"
#include "ui/order_change_text.h"
#include "ui/tessaro_dlg.h"

// The handlers of the messages that the workers and the order screens send and post to the
// main window (the window's thread runs every one of them; what waits for a peer, beside it, and
// a print is only queued there and runs on the print thread).

std::intptr_t CTessaroDlg::OnPrintOrder(const OrderRecord& order) {
    if (order.print_state != 1 && order.print_state != 3) return 0;
    // Owned copies, made here on the window's thread: the order as the sender asked for it
    // (the detail's reprint choice included), and the account the mark is written with.
    GetPrintThread().Queue("PRINT " + order.app_order_id,
                           [this, copy = OrderRecord(order), account = m_session]() mutable {
                               PrintOrderJob(copy, account);
                           });
    return 0;
}

void CTessaroDlg::PrintOrderJob(OrderRecord& order, const CZentoba& account) {
    const bool wentOut = PrintOrderOnStorePrinters(
        order, m_mapPrinter, g_csPrinterMap, m_listCompany, g_csCompanyList, *this,
        [](OrderRecord& o, const CompanyRecord& store, const PrinterRecord& printer,
           std::string* errorText) {
            return GetMainWindowServices().PrintOrderSerial(o, store, printer, errorText);
        });
    // Only now, after the last byte: a print cut short leaves the mark unset for the next start.
    if (wentOut && order.print_state == 1) MarkPrintDone(order, account);
}

void CTessaroDlg::MarkPrintDone(const OrderRecord& printed, const CZentoba& account) {
    {
        // An order not stored yet takes the mark into its insert.
        std::lock_guard lock(g_csOrderMap);
        for (OrderRecord* record : m_mapOrder.FindOrders(printed.app_nm, printed.app_order_id))
            record->print_done = 1;
    }
    std::string err;
    if (ModifyOrderPrintDoneDao(account, printed, &err) != DaoOk)
        LogPrint('e', "[CTessaroDlg] print_done of %s not stored: %s", printed.app_order_id.c_str(),
                 err.c_str());
}

void CTessaroDlg::PrintUnfinishedOrders() {
    std::vector<int> orderIds;
    std::string err;
    if (SelectUnprintedOrdersDao(m_session, dispatch::DateTimeSecondsAgo(kReprintWindowSeconds),
                                 orderIds, &err) != DaoOk) {
        LogPrint('e', "[CTessaroDlg] unfinished prints not looked up: %s", err.c_str());
        return;
    }
    std::lock_guard lock(g_csOrderMap);
    for (int orderId : orderIds) {
        const auto found = m_mapOrder.find(orderId);
        if (found == m_mapOrder.end() || !found->second) continue;
        // The standard copies, as the acceptance asked for them; the order itself keeps its
        // print state.
        OrderRecord copy = *found->second;
        copy.print_state = 1;
        copy.print_type = 0;
        LogPrint('i', "[CTessaroDlg] PRINT AGAIN %s: its print did not finish in the last run",
                 copy.app_order_id.c_str());
        m_unfinishedPrints.push_back(std::move(copy));
    }
}

void CTessaroDlg::QueueUnfinishedPrints() {
    std::vector<OrderRecord> picked;
    picked.swap(m_unfinishedPrints);
    for (const OrderRecord& order : picked) OnPrintOrder(order);
}

std::intptr_t CTessaroDlg::OnSettingsChanged() {
    {
        std::lock_guard lock(g_csAgencyMap);
        m_mapAgency.clear();
        std::string err;
        SelectCompDlvyDao(m_session, m_mapAgency, &err);
    }
    LoadSettingsLists();
    GetMainWindowServices().RefreshSettingsPages();
    return 0;
}

// The delivery requests wait for an agency: they run beside the window's thread, which keeps
// painting and ticking meanwhile (the asking dialog takes no input until the answer is in).
// The order is the asking screen's working copy, which nothing else touches in the meantime;
// the dispatcher changes it under g_csOrderMap.
std::intptr_t CTessaroDlg::OnDeliverySubmit(OrderRecord* order, std::string* text) {
    if (!order || !text) return -1;
    return RunBesideGuiThread([order, text] {
        std::string reply;
        int result = GetMainWindowServices().DeliverySubmit(*order, reply, *text);
        *text = reply;
        return result;
    });
}

std::intptr_t CTessaroDlg::OnDeliveryModify(OrderRecord* order, std::string* text) {
    if (!order || !text) return -1;
    return RunBesideGuiThread([order, text] {
        std::string reply;
        int result = GetMainWindowServices().DeliveryModify(*order, reply, *text);
        *text = reply;
        return result;
    });
}

std::intptr_t CTessaroDlg::OnDeliveryCancel(OrderRecord* order, std::string* text) {
    if (!order || !text) return -1;
    return RunBesideGuiThread([order, text] {
        std::string reply;
        int result = GetMainWindowServices().DeliveryCancel(*order, reply, *text);
        *text = reply;
        return result;
    });
}

std::intptr_t CTessaroDlg::OnDeliveryFeeCheck(const std::string* request, std::string* reply) {
    if (!request || !reply) return -1;
    return RunBesideGuiThread(
        [request, reply] { return GetMainWindowServices().DeliveryFeeCheck(*reply, *request); });
}

// An order change waits for the platform beside the window's thread; the screen that asked
// (the order's detail over the window) takes no input meanwhile, and the window paints on.
std::intptr_t CTessaroDlg::ChangeOrder(OrderRecord* order, const char* status,
                                       std::string* reply) {
    if (!order || !reply) return -1;
    QWidget* asking = QApplication::activeModalWidget();
    BusyWindow busy(asking ? *asking : static_cast<QWidget&>(*this));
    return ZentobaOrderChange(OrderChangeText(*order, status), *order, *reply,
                              [](const std::function<int()>& exchange) {
                                  return static_cast<int>(
                                      RunBesideGuiThread([&exchange] { return exchange(); }));
                              });
}

std::intptr_t CTessaroDlg::OnOrderAccept(OrderRecord* order, std::string* reply) {
    return ChangeOrder(order, "M", reply);
}

std::intptr_t CTessaroDlg::OnOrderDeliver(OrderRecord* order, std::string* reply) {
    return ChangeOrder(order, "D", reply);
}

std::intptr_t CTessaroDlg::OnOrderComplete(OrderRecord* order, std::string* reply) {
    return ChangeOrder(order, "E", reply);
}

std::intptr_t CTessaroDlg::OnOrderCancel(OrderRecord* order, std::string* reply) {
    return ChangeOrder(order, "C", reply);
}

std::intptr_t CTessaroDlg::OnOrderRedraw() {
    LogPrint('d', "OrderRedraw start.");
    m_orderDlg.RedrawProcDlvyList();
    m_orderDlg.RedrawCpltDlvyList();
    LogPrint('d', "OrderRedraw end.");
    return 0;
}

std::intptr_t CTessaroDlg::OnAlarmStop() {
    m_orderDlg.StopAlarm();
    m_orderDlg.RedrawProcDlvyList();
    return 0;
}

std::intptr_t CTessaroDlg::OnSettledOrderSync() {
    // The run talks to the platform server order by order: never on the window's thread.
    m_reporter.SetTarget(this);
    m_reporter.Request(m_session);
    return 0;
}

std::intptr_t CTessaroDlg::OnCertKeyRenewed(const std::string* certKey) {
    if (!certKey) return 0;
    {
        // The workers copy the account under the open-order lock.
        std::lock_guard lock(g_csOrderMap);
        m_session.cert_key = *certKey;
    }
    m_updateInfo.CERT_KEY = *certKey;
    return 0;
}

std::intptr_t CTessaroDlg::OnCheckShopStatus(std::uintptr_t state) {
    SetShopButton(state == 0 || state == 1 ? state : kShopStateUnknown);
    LogPrint('d', "CheckShopStatus end.");
    return 0;
}

std::intptr_t CTessaroDlg::OnClockTick() {
    m_clock.setText(QString::fromStdString(FormatClockLabel(GetClock().Now())));
    return 0;
}

std::intptr_t CTessaroDlg::OnDeviceError(const std::string* text) {
    ShowMessage(text && !text->empty() ? *text : std::string(kDeviceErrorText), MB_OK,
                kMainWindowTitle);
    return 0;
}
