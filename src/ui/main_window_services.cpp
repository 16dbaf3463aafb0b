#include "ui/main_window_services.h"

#include <atomic>

#include "core/log.h"
#include "core/tagged_text.h"

namespace {

MainWindowServices g_noServices;
std::atomic<MainWindowServices*> g_services{&g_noServices};

int MissingDispatcher(const char* operation, std::string& reply) {
    LogMissingPart(std::string("delivery dispatch (") + operation + ")");
    reply.clear();
    AppendTag(reply, "RESULT_CODE", "NOT_BUILT|-1");
    AppendTag(reply, "MESSAGE", "delivery dispatch is not part of this build");
    return -1;
}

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

int MainWindowServices::PrintOrderSerial(OrderRecord& order, CompanyRecord, const PrinterRecord&) {
    LogMissingPart("receipt printing (order " + order.app_order_id + ")");
    return 4;
}

int MainWindowServices::DeliverySubmit(OrderRecord&, std::string& reply, std::string) {
    return MissingDispatcher("submit", reply);
}

int MainWindowServices::DeliveryModify(OrderRecord&, std::string& reply, std::string) {
    return MissingDispatcher("modify", reply);
}

int MainWindowServices::DeliveryCancel(OrderRecord&, std::string& reply, std::string) {
    return MissingDispatcher("cancel", reply);
}

int MainWindowServices::DeliveryFeeCheck(std::string& reply, std::string) {
    return MissingDispatcher("fee check", reply);
}

int MainWindowServices::StatusThreadStart() {
    LogMissingPart("the delivery status thread");
    return -1;
}

int MainWindowServices::StatusThreadStop() {
    return -1;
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
