#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "core/agency_link_record.h"
#include "core/message_target.h"
#include "core/order_record.h"
#include "core/printer_record.h"
#include "core/session_records.h"
#include "core/settings_records.h"
#include "dispatch/open_delivery.h"
#include "dispatch/status_thread.h"
#include "platform/update_check.h"

class CManageDlg;

// What the main window asks of the parts of Zentoba Plus that are built beside it: receipt
// printing, delivery dispatch, the delivery status thread and the management screens. The
// default forwards printing, dispatch and the status thread to their libraries; a part that
// is not in the build yet answers with a failure and a WARNING line that names it, so nothing the
// window asks for is dropped unseen. A part with a richer implementation (and the tests) installs
// its own with SetMainWindowServices before the main window starts.

// The main window's settings containers, which the settings pages show and edit. The main
// window loads and reloads them itself (store, app, agency-link and printer readers, under
// g_csCompanyList, g_csAppList, g_csDeliveryList and g_csPrinterMap in that order).
struct SettingsLists {
    CZentoba* session = nullptr;
    CompanyList* companies = nullptr;
    AppList* apps = nullptr;
    DeliveryAgencyList* deliveries = nullptr;
    PrinterMap* printers = nullptr;
};

class MainWindowServices {
  public:
    virtual ~MainWindowServices() = default;

    // ---- Receipt printing ----
    // Prints the kitchen tickets and receipts that the printer record and the order's
    // print_state and print_type ask for on one printer. 0 printed; 1 the record has no port;
    // 2 the serial port did not open; 3 no system printer of that name; 4 no printer device;
    // 5 a document did not reach the printer; 6 the print thread stopped between copies.
    // errorText receives the box of a failure (2-5). Called on the print thread.
    virtual int PrintOrderSerial(OrderRecord& order, CompanyRecord store,
                                 const PrinterRecord& printer, std::string* errorText);

    // ---- Delivery dispatch ----
    // Carry a "REQDL0001" submit, "REQDL0002" modify or "REQDL0003" cancel to the agency the
    // request names. reply receives the dispatcher's DeliveryReplyText, which begins with
    // <RESULT_CODE> and <MESSAGE> in every case; 0 is success. Called on a worker of the
    // window's with a copy of the screen's order; `into` is the open order the answer goes
    // into as well (dispatch/open_delivery.h), null for none.
    virtual int DeliverySubmit(OrderRecord& order, std::string& reply, std::string request,
                               dispatch::OpenDelivery* into);
    virtual int DeliveryModify(OrderRecord& order, std::string& reply, std::string request,
                               dispatch::OpenDelivery* into);
    virtual int DeliveryCancel(OrderRecord& order, std::string& reply, std::string request,
                               dispatch::OpenDelivery* into);
    // A "REQDL0004" fee check, on a worker of the window's; no database row is written.
    virtual int DeliveryFeeCheck(std::string& reply, std::string request);
    // The delivery status thread: start gives 0 or -1; stop returns once the thread has
    // ended (-1 when none ran). The default runs the one of dispatch/status_thread.h.
    virtual int StatusThreadStart();
    virtual int StatusThreadStop();
    // What holds its first store-mapping search back (DeliveryStatusThread::SetFirstPassHold);
    // given before the start.
    virtual void SetStatusThreadFirstPassHold(std::function<bool()> holding);

    // ---- Update check ----
    // The maker's update check (platform/update_check.h CheckUpdateInfo), on a worker of the
    // window's with a copy of the window's UpdateInfo.
    virtual int CheckUpdate(UpdateInfo& info);

    // ---- Management screens ----
    // The settings container (its four pages), a child of parent that announces the pages'
    // changes to mainWindow; null while there is none, and the window says so in its place.
    // The default is the management screens' CManageDlg, made when the settings area is
    // first shown: it gets the account and the lists given before, and its pages read their
    // data then.
    virtual std::unique_ptr<QWidget> CreateSettingsContainer(QWidget* parent,
                                                             MessageTarget& mainWindow);
    // The signed-in account, for the pages' writers.
    virtual void SetSettingsSession(CZentoba& session);
    // The containers the pages show; set once, before the first refresh.
    virtual void SetSettingsLists(const SettingsLists& lists);
    // Redraws the four pages after the main window (re)loaded the containers; the records the
    // pages showed before are gone by then. Nothing while they are not built.
    virtual void RefreshSettingsPages();
    // Shows a page by the units digit of navigation codes 30-34: 0 or 1 store information,
    // 2 order apps, 3 delivery agencies, 4 printouts.
    virtual void ChangeSettingsTab(int unit);
    // One default printer row for every enabled store that has none; a second after the
    // printer page is there (it is shown next) it asks staff to test the port. Once per start.
    virtual void CreateDefaultPrinterSettings(CompanyList& companies);
    // The stores as the platform just gave them into the printer rows: their origin texts are
    // copied and saved. The rows' store names need nothing: prt_view reads them from s_comp.
    virtual void SyncStoreNames(CompanyList& companies);
    // The window whose account and lists were given is gone: none is kept for a container.
    void ForgetSettingsWindow();

  private:
    DeliveryStatusThread m_statusThread;
    QPointer<CManageDlg> m_settings;
    CZentoba* m_settingsSession = nullptr;
    SettingsLists m_settingsLists;
    // Default printers were made before the printer page was built: it gives the notice.
    bool m_firstRunNotice = false;
};

MainWindowServices& GetMainWindowServices();
void SetMainWindowServices(MainWindowServices* services);  // nullptr: nothing installed

// The WARNING line for a part of the program that is not in this build:
// "[Zentoba Plus] not part of this build: <what>".
void LogMissingPart(const std::string& what);
