/*
 * Holds the default MainWindowServices and the process-wide slot for the installed one. Printing,
 * dispatch, the update check and the status thread forward straight to their library functions or
 * to the owned DeliveryStatusThread. The settings calls keep the session, the lists and a
 * first-run flag, so that a CManageDlg made later still receives them, and pass them on at once to
 * one that already exists.
 */
#include "ui/main_window_services.h"

#include <atomic>

#include "core/log.h"
#include "dispatch/delivery_dispatch.h"
#include "printing/print_order.h"
#include "settings/manage_dlg.h"

namespace {

// The slot points to this fallback whenever nothing is installed, so GetMainWindowServices never
// yields null.
MainWindowServices g_noServices;
// The slot is read and replaced atomically. It does not own the installed object, so that object
// has to outlive every use through GetMainWindowServices.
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

int MainWindowServices::DeliverySubmit(OrderRecord& order, std::string& reply, std::string request,
                                       dispatch::OpenDelivery* into) {
    return ::DeliverySubmit(order, reply, std::move(request), into);
}

int MainWindowServices::DeliveryModify(OrderRecord& order, std::string& reply, std::string request,
                                       dispatch::OpenDelivery* into) {
    return ::DeliveryModify(order, reply, std::move(request), into);
}

int MainWindowServices::DeliveryCancel(OrderRecord& order, std::string& reply, std::string request,
                                       dispatch::OpenDelivery* into) {
    return ::DeliveryCancel(order, reply, std::move(request), into);
}

int MainWindowServices::DeliveryFeeCheck(std::string& reply, std::string request) {
    return ::DeliveryFeeCheck(reply, std::move(request));
}

int MainWindowServices::CheckUpdate(UpdateInfo& info) {
    return CheckUpdateInfo(info);
}

int MainWindowServices::StatusThreadStart() {
    return m_statusThread.StatusThreadStart();
}

int MainWindowServices::StatusThreadStop() {
    return m_statusThread.StatusThreadStop();
}

void MainWindowServices::SetStatusThreadFirstPassHold(std::function<bool()> holding) {
    m_statusThread.SetFirstPassHold(std::move(holding));
}

std::unique_ptr<QWidget> MainWindowServices::CreateSettingsContainer(QWidget* parent,
                                                                     MessageTarget& mainWindow) {
    auto container = std::make_unique<CManageDlg>(parent, &mainWindow);
    // The container is initialised first, and the kept session and lists are applied to it
    // afterwards.
    container->OnInitDialog();
    m_settings = container.get();
    if (m_settingsSession) m_settings->SetSession(m_settingsSession);
    // Lists count as given only when companies is set; only then are they applied and the pages
    // reloaded.
    if (m_settingsLists.companies) {
        SetSettingsLists(m_settingsLists);
        m_settings->ReloadAll();
    }
    if (m_firstRunNotice) m_settings->PrinterPage().NoticeFirstRun();
    // The notice goes to the first container made after the flag was set and is not repeated.
    m_firstRunNotice = false;
    return container;
}

// Kept for a container made later; one made already is told at once.
void MainWindowServices::SetSettingsSession(CZentoba& session) {
    m_settingsSession = &session;
    if (m_settings) m_settings->SetSession(&session);
}

void MainWindowServices::SetSettingsLists(const SettingsLists& lists) {
    m_settingsLists = lists;
    if (m_settings)
        m_settings->SetLists(lists.companies, lists.apps, lists.deliveries, lists.printers);
}

void MainWindowServices::RefreshSettingsPages() {
    if (m_settings) m_settings->ReloadAll();
}

void MainWindowServices::ChangeSettingsTab(int unit) {
    if (m_settings) m_settings->ChangeTab(unit);
}

// The printer page's duties run without it while it is not built.
void MainWindowServices::CreateDefaultPrinterSettings(CompanyList& companies) {
    if (m_settings) {
        m_settings->PrinterPage().CreateDefaultPrinterSettings(companies);
    } else if (m_settingsLists.printers) {
        // The session is copied, or a default CZentoba is used when none was given.
        const CZentoba session = m_settingsSession ? *m_settingsSession : CZentoba();
        // If at least one printer row is made, the flag is set, and the next container's printer
        // page turns it into its notice.
        if (CreateDefaultPrinters(session, companies, *m_settingsLists.printers) > 0)
            m_firstRunNotice = true;
    }
}

void MainWindowServices::SyncStoreNames(CompanyList& companies) {
    if (m_settings) {
        m_settings->PrinterPage().SyncOriginTexts(companies);
    } else if (m_settingsLists.printers) {
        const CZentoba session = m_settingsSession ? *m_settingsSession : CZentoba();
        SyncPrinterOriginTexts(session, companies, *m_settingsLists.printers);
    }
}

// Only the kept values are dropped. A container that is still alive stays in m_settings until it
// is destroyed.
void MainWindowServices::ForgetSettingsWindow() {
    m_settingsSession = nullptr;
    m_settingsLists = {};
    m_firstRunNotice = false;
}
