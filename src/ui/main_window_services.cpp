#include "ui/main_window_services.h"

#include <atomic>

#include "core/log.h"
#include "dispatch/delivery_dispatch.h"
#include "printing/print_order.h"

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

QWidget* MainWindowServices::CreateSettingsContainer(QWidget*) {
    LogMissingPart("the settings container");
    return nullptr;
}

void MainWindowServices::SetSettingsSession(CZentoba&) {}

void MainWindowServices::SetSettingsLists(const SettingsLists&) {}

void MainWindowServices::RefreshSettingsPages() {
    LogMissingPart("the settings pages");
}

void MainWindowServices::ChangeSettingsTab(int unit) {
    LogMissingPart("the settings page " + std::to_string(unit));
}

void MainWindowServices::CreateDefaultPrinterSettings(CompanyList&) {
    LogMissingPart("the default printer settings");
}

void MainWindowServices::SyncStoreNames(CompanyList&) {
    LogMissingPart("the store-name sync of the printer settings");
}
