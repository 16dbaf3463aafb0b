#include "ui/main_window_services.h"

#include <atomic>

#include "core/log.h"
#include "dispatch/delivery_dispatch.h"
#include "printing/print_order.h"
#include "settings/manage_dlg.h"

namespace {

MainWindowServices g_noServices;
std::atomic<MainWindowServices*> g_services{&g_noServices};

}  // namespace

void LogMissingPart(const std::string& what) {
    LogPrintW('w', "[Zentoba Plus] not part of this build: " + what);
}

MainWindowServices& GetMainWindowServices() {
    return *g_services.load();
}

void SetMainWindowServices(MainWindowServices* services) {
    g_services.store(services ? services : &g_noServices);
}

int MainWindowServices::PrintOrderSerial(OrderRecord& order, CompanyRecord store,
                                         const PrinterRecord& printer, std::string* errorText) {
    return ::PrintOrderSerial(order, store, printer, errorText);
}

int MainWindowServices::DeliverySubmit(OrderRecord& order, std::string& reply,
                                       std::string request) {
    return ::DeliverySubmit(order, reply, std::move(request));
}

int MainWindowServices::DeliveryModify(OrderRecord& order, std::string& reply,
                                       std::string request) {
    return ::DeliveryModify(order, reply, std::move(request));
}

int MainWindowServices::DeliveryCancel(OrderRecord& order, std::string& reply,
                                       std::string request) {
    return ::DeliveryCancel(order, reply, std::move(request));
}

int MainWindowServices::DeliveryFeeCheck(std::string& reply, std::string request) {
    return ::DeliveryFeeCheck(reply, std::move(request));
}

int MainWindowServices::StatusThreadStart() {
    return m_statusThread.StatusThreadStart();
}

int MainWindowServices::StatusThreadStop() {
    return m_statusThread.StatusThreadStop();
}

std::unique_ptr<QWidget> MainWindowServices::CreateSettingsContainer(QWidget* parent,
                                                                     MessageTarget& mainWindow) {
    auto container = std::make_unique<CManageDlg>(parent, &mainWindow);
    container->OnInitDialog();
    m_settings = container.get();
    return container;
}

// A window without its container (one that was never initialised) has no pages to tell.
void MainWindowServices::SetSettingsSession(CZentoba& session) {
    if (m_settings) m_settings->SetSession(&session);
}

void MainWindowServices::SetSettingsLists(const SettingsLists& lists) {
    if (m_settings)
        m_settings->SetLists(lists.companies, lists.apps, lists.deliveries, lists.printers);
}

void MainWindowServices::RefreshSettingsPages() {
    if (m_settings) m_settings->ReloadAll();
}

void MainWindowServices::ChangeSettingsTab(int unit) {
    if (m_settings) m_settings->ChangeTab(unit);
}

void MainWindowServices::CreateDefaultPrinterSettings(CompanyList& companies) {
    if (m_settings) m_settings->PrinterPage().CreateDefaultPrinterSettings(companies);
}

void MainWindowServices::SyncStoreNames(CompanyList& companies) {
    if (m_settings) m_settings->PrinterPage().SyncOriginTexts(companies);
}
