#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <array>
#include <string>
#include <vector>

#include "controls/my_list_ctrl.h"
#include "controls/my_mfc_button.h"
#include "printing/print_layout.h"
#include "printing/serial_ports.h"
#include "settings/manage_page.h"
#include "settings/printer_sections.h"

// "출력물 설정": the printers of each store (s_prt through prt_view) and for each its port (a
// COM port with an ESC/POS printer, or a printer of the print system), speed, how many kitchen
// tickets and receipts a new order prints, and the layout: size and bold of every section, the
// receipt's head, tail and origin texts with their switches and the store's business block. A
// live sample shows the output in the layout being edited with the chosen section in red;
// 샘플출력 prints it on the chosen port, 전체적용 gives one printer's settings to every printer.
//
// At start-up the main window has the page create one default printer for each enabled store
// that has none (two receipts, no port yet) or copy the stores' origin texts into their printers.
class CManagePrinterDlg : public ManagePage {
    Q_OBJECT
  public:
    explicit CManagePrinterDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    void SetPrinterMap(PrinterMap* map) { m_pMapPrinter = map; }
    // Where the serial devices are looked for (tests lay out a machine of their own).
    void SetSerialDeviceTree(const SerialDeviceTree& tree) { m_serialTree = tree; }

    // The rows go and the store box is filled again (the main window reloads the printers).
    void LoadDatabase() override;
    void RefreshList() override;
    void ClearList();
    void FillStoreCombo();
    // " ", every serial port present under its COM name, the print system's printers.
    void FillPortList();

    // One default printer for every enabled store that has none (CreateDefaultPrinters); the
    // notice about testing the port follows a second later, once per run. Always 0.
    int CreateDefaultPrinterSettings(CompanyList& stores);
    // The notice about testing the port, a second from now (once per run): default printers
    // were made before the page was built.
    void NoticeFirstRun();
    // The stores' origin texts into their printers (SyncPrinterOriginTexts). Always 0.
    int SyncOriginTexts(CompanyList& stores);

    void OnNMClickList();
    void OnBnClickedAdd();
    void OnBnClickedDelete();
    void OnBnClickedSave();
    void OnBnClickedCancel();
    void OnBnClickedApplyAll();
    void OnBnClickedSamplePrint();
    void OnCbnSelchangePort();
    void OnCbnSelchangeOutput();
    void OnCbnSelchangeSection();
    void OnCbnSelchangeFontSize();
    void OnBnClickedBold();
    void OnCbnSelchangeComment();
    void OnBnClickedShowComment();
    void OnBnClickedStoreInfo();
    void OnFirstRunTimer();

    CMyListCtrl& List() { return m_listPrinter; }
    QTextEdit& Sample() { return m_editSample; }
    const PrintLayout& TicketLayout() const { return m_ticketLayout; }
    const PrintLayout& ReceiptLayout() const { return m_receiptLayout; }
    bool FirstRun() const { return m_bFirstRun != 0; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The output shown (0 ticket, 1 receipt) and its layout and sections.
    PrintOutput Output() const;
    PrintLayout& WorkingLayout();
    const PrintSection* ChosenSection() const;
    // The sample of the chosen output, drawn again.
    void ComposeSample();
    void ResetPortPanel();
    // The list's columns within its width: each fitted to its caption and texts, the store's
    // name taking what is left.
    void FitColumnsToList();
    void FillFromPrinter(const PrinterRecord& printer);
    void EnableFontControls(bool enable);
    QPlainTextEdit& CommentBox(int comment);
    int& CommentFlag(int comment);
    PrinterRecord* RecordOfRow(int row);
    const CompanyRecord* StoreOfEntry() const;
    bool StoreEnabled(int compId) const;
    // A USB or ACM printer chosen under a COM name that no [serial] entry gives it yet gets
    // its entry now; false, after the box that says why, when the offer no longer holds.
    bool TakeSerialPort(const std::string& port);
    void WritePrinters(const char* doneText);
    // Another printer row (not the one at `row`) prints the store's tickets on that port.
    bool PortTakenByAnotherRow(int row, int compId, const std::string& port);

    PrinterMap* m_pMapPrinter = nullptr;
    SerialDeviceTree m_serialTree;
    std::vector<SerialPortChoice> m_serialChoices;
    // The layouts as new printers get them, and the ones being edited.
    const PrintLayout m_defaultTicket;
    const PrintLayout m_defaultReceipt;
    PrintLayout m_ticketLayout;
    PrintLayout m_receiptLayout;
    int m_bFirstRun = 0;
    bool m_bNoticeShown = false;

    QLabel m_staticTitle;
    CMyListCtrl m_listPrinter;
    CMyMfcButton m_btnAdd;
    CMyMfcButton m_btnDelete;
    CMyMfcButton m_btnApplyAll;
    QLabel m_staticPort;
    QGroupBox m_groupPort;
    QLabel m_staticStore, m_staticTicketCount, m_staticReceiptCount, m_staticPortName,
        m_staticSpeed;
    QComboBox m_comboStore, m_comboTicketCount, m_comboReceiptCount, m_comboPort, m_comboSpeed;
    CMyMfcButton m_btnSamplePrint;
    QLabel m_staticLayout;
    QGroupBox m_groupLayout;
    QLabel m_staticOutput, m_staticSection, m_staticComment;
    QComboBox m_comboOutput, m_comboKind, m_comboSection, m_comboFontSize, m_comboComment;
    QCheckBox m_checkBold, m_checkShowComment, m_checkStoreInfo;
    std::array<QPlainTextEdit, 3> m_editComment;  // head, tail, origin
    CMyMfcButton m_btnSave;
    CMyMfcButton m_btnCancel;
    QLabel m_staticSample;
    QTextEdit m_editSample;
};

// The printer page's start-up duties, which need neither the page nor a display: the main window
// runs them before the settings pages are built. Both write the printer map to the settings
// database under g_csPrinterMap; a write that fails is logged and shown as the page's are.
// One default printer row for every enabled store that has none; the number of rows made.
int CreateDefaultPrinters(const CZentoba& session, CompanyList& stores, PrinterMap& printers);
// The stores' origin texts, as the platform just gave them, into their printer rows.
void SyncPrinterOriginTexts(const CZentoba& session, CompanyList& stores, PrinterMap& printers);
