/*
 * Lists each store's printer, edits one printer at a time in a port panel and a layout panel, and
 * keeps a live sample of the ticket or receipt beside them. RefreshList gives each shown record of
 * m_pMapPrinter its row in list_index, and RecordOfRow finds a record by that row again, always
 * under g_csPrinterMap. A row click copies the record into the panels, the layout and comment
 * controls edit m_ticketLayout, m_receiptLayout and the three shared comment texts, and Save
 * copies everything back into the record before ModifyPrintDao writes the whole map and
 * AnnounceChange reloads the pages. CreateDefaultPrinters and SyncPrinterOriginTexts do the same
 * writes at start-up without the page.
 */
#include "settings/manage_printer_dlg.h"

#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "controls/font.h"
#include "controls/pending_exchange.h"
#include "core/log.h"
#include "core/prompter.h"
#include "db/print_dao.h"
#include "platform/shared_state.h"
#include "printing/print_thread.h"
#include "printing/receipt.h"
#include "printing/system_printer.h"
#include "settings/printer_sample.h"
#include "settings/sample_print.h"

namespace {

// The speed box offers these in this order; ResetPortPanel and new records pick 9600 by its text.
constexpr const char* kSpeeds[] = {"4800", "9600", "19200", "38400", "57600", "115200"};
// Index 0 is the head text, 1 the tail and 2 the origin, the same order used by m_editComment,
// SharedComment, CommentFlag and the placeholders.
constexpr const char* kCommentNames[] = {"머리말", "꼬리말", "원산지"};
constexpr const char* kCommentPlaceholders[] = {"[머리말]", "[꼬리말]", "[원산지]"};
// The origin comment is the one chosen and shown when the page starts.
constexpr int kCommentOrigin = 2;

// Shown once, a second after default printers were created for stores that had none.
constexpr char kFirstRunNotice[] =
    "프로그램 초기설정이 완료되었습니다.\n프린터 포트를 시험출력하여 확인해주세요.";
constexpr char kSaved[] = "프린터 설정이 저장되었습니다.";
// Asked by Save when another live row of the same store already uses the chosen port.
constexpr char kSecondPrinterQuestion[] =
    "같은 가맹점에 같은 프린터 포트로 등록된 프린터가 이미 있습니다.\n저장하면 출력물이 두 번씩 "
    "인쇄됩니다. 저장하시겠습니까?";
// The page's name in the log, also for its duties run without it.
constexpr char kPrinterPageName[] = "CManagePrinterDlg";

// Maps a comment index to the global text that the receipt sample and the print thread read; it
// takes 0 to 2, as the three-box loops and the three-entry comment box give.
std::string* SharedComment(int comment) {
    static std::string* const texts[] = {&g_receiptHeadText, &g_receiptTailText,
                                         &g_receiptOriginText};
    return texts[comment];
}

// Serial ports are told from system printer names by the "COM" prefix alone, compared with case:
// "COM3" counts, any driver printer name does not; only serial ports need a speed and allow font
// settings.
bool IsComPort(const QString& port) {
    return port.startsWith("COM");
}

// For example 2 gives "2장"; the copy boxes hold 0 to 10 in this form, so an entry's index is its
// copy count.
QString CopiesText(int copies) {
    return QString("%1장").arg(copies);
}

}  // namespace

// Only builds the children and wires their signals; styles, columns and box entries are set by
// OnInitDialog.
CManagePrinterDlg::CManagePrinterDlg(QWidget* parent)
    : ManagePage(parent),
      m_staticTitle("프린트설정", this),
      m_listPrinter(this),
      m_btnAdd("추가", this),
      m_btnDelete("삭제", this),
      m_btnApplyAll("전체적용", this),
      m_staticPort("포트설정", this),
      m_groupPort(this),
      m_staticStore("가맹점상호", this),
      m_staticTicketCount("전표", this),
      m_staticReceiptCount("계산서", this),
      m_staticPortName("프린터 포트", this),
      m_staticSpeed("전송속도", this),
      m_comboStore(this),
      m_comboTicketCount(this),
      m_comboReceiptCount(this),
      m_comboPort(this),
      m_comboSpeed(this),
      m_btnSamplePrint("샘플출력", this),
      m_staticLayout("출력물설정", this),
      m_groupLayout(this),
      m_staticOutput("출력물선택", this),
      m_staticSection("글씨크기", this),
      m_staticComment("계산서 코멘트 설정", this),
      m_comboOutput(this),
      m_comboKind(this),
      m_comboSection(this),
      m_comboFontSize(this),
      m_comboComment(this),
      m_checkBold("굵게", this),
      m_checkShowComment("표기", this),
      m_checkStoreInfo("매장정보", this),
      m_btnSave("저장", this),
      m_btnCancel("취소", this),
      m_staticSample("출력물샘플", this),
      m_editSample(this) {
    setObjectName(kPrinterPageName);
    m_listPrinter.setObjectName("list");
    m_btnAdd.setObjectName("add");
    m_btnDelete.setObjectName("delete");
    m_btnApplyAll.setObjectName("applyAll");
    m_comboStore.setObjectName("store");
    m_comboTicketCount.setObjectName("ticketCount");
    m_comboReceiptCount.setObjectName("receiptCount");
    m_comboPort.setObjectName("port");
    m_comboSpeed.setObjectName("speed");
    m_btnSamplePrint.setObjectName("samplePrint");
    m_comboOutput.setObjectName("output");
    m_comboKind.setObjectName("kind");
    m_comboSection.setObjectName("section");
    m_comboFontSize.setObjectName("fontSize");
    m_comboComment.setObjectName("comment");
    m_checkBold.setObjectName("bold");
    m_checkShowComment.setObjectName("showComment");
    m_checkStoreInfo.setObjectName("storeInfo");
    m_btnSave.setObjectName("save");
    m_btnCancel.setObjectName("cancel");
    m_editSample.setObjectName("sample");
    // The three comment boxes are array members, so each gets its parent here rather than in the
    // initialiser list.
    for (int comment = 0; comment < 3; ++comment) {
        QPlainTextEdit& box = m_editComment[comment];
        box.setParent(this);
        box.setObjectName(QString("comment%1").arg(comment));
        // Typing keeps the page's text up to date; the sample is drawn again on 표기.
        connect(&box, &QPlainTextEdit::textChanged, this, [this, comment] {
            *SharedComment(comment) = S(CommentBox(comment).toPlainText());
        });
    }

    // Combo boxes are wired through activated, which Qt emits only for a user's choice, so the
    // panel filled from code does not run these handlers again.
    connect(&m_listPrinter, &CMyListCtrl::itemClicked, this, [this] { OnNMClickList(); });
    connect(&m_btnAdd, &QPushButton::clicked, this, [this] { OnBnClickedAdd(); });
    connect(&m_btnDelete, &QPushButton::clicked, this, [this] { OnBnClickedDelete(); });
    connect(&m_btnApplyAll, &QPushButton::clicked, this, [this] { OnBnClickedApplyAll(); });
    connect(&m_btnSave, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    connect(&m_btnSamplePrint, &QPushButton::clicked, this, [this] { OnBnClickedSamplePrint(); });
    connect(&m_comboPort, &QComboBox::activated, this, [this] { OnCbnSelchangePort(); });
    connect(&m_comboOutput, &QComboBox::activated, this, [this] { OnCbnSelchangeOutput(); });
    // The delivery kind shares the output handler: a new kind draws the sample again.
    connect(&m_comboKind, &QComboBox::activated, this, [this] { OnCbnSelchangeOutput(); });
    connect(&m_comboSection, &QComboBox::activated, this, [this] { OnCbnSelchangeSection(); });
    connect(&m_comboFontSize, &QComboBox::activated, this, [this] { OnCbnSelchangeFontSize(); });
    connect(&m_comboComment, &QComboBox::activated, this, [this] { OnCbnSelchangeComment(); });
    // Check boxes use clicked, which setChecked does not emit, so filling the panel never writes a
    // flag back into the layouts.
    connect(&m_checkBold, &QCheckBox::clicked, this, [this] { OnBnClickedBold(); });
    connect(&m_checkShowComment, &QCheckBox::clicked, this, [this] { OnBnClickedShowComment(); });
    connect(&m_checkStoreInfo, &QCheckBox::clicked, this, [this] { OnBnClickedStoreInfo(); });
}

// m_bInit stays false until every box is filled and the first ticket sample is drawn.
void CManagePrinterDlg::OnInitDialog() {
    m_bInit = false;
    for (CMyMfcButton* button :
         {&m_btnAdd, &m_btnDelete, &m_btnApplyAll, &m_btnSamplePrint, &m_btnSave})
        StylePageButton(*button);
    StylePageButton(m_btnCancel, true);
    for (QLabel* title : {&m_staticTitle, &m_staticPort, &m_staticLayout}) StylePageTitle(*title);
    for (QLabel* label :
         {&m_staticStore, &m_staticTicketCount, &m_staticReceiptCount, &m_staticPortName,
          &m_staticSpeed, &m_staticOutput, &m_staticSection, &m_staticComment, &m_staticSample})
        StylePageLabel(*label, 17);
    for (QCheckBox* box : {&m_checkBold, &m_checkShowComment, &m_checkStoreInfo})
        StylePageCheck(*box, 17);
    const QFont boxFont = MakeFont("맑은 고딕", 17, kWeightNormal);
    for (QComboBox* box :
         {&m_comboStore, &m_comboTicketCount, &m_comboReceiptCount, &m_comboPort, &m_comboSpeed,
          &m_comboOutput, &m_comboKind, &m_comboSection, &m_comboFontSize, &m_comboComment})
        box->setFont(boxFont);
    for (QPlainTextEdit& box : m_editComment) box.setFont(boxFont);
    m_btnSave.setFont(boxFont);
    m_btnCancel.setFont(boxFont);
    StylePanelFrame(m_groupPort);
    StylePanelFrame(m_groupLayout);
    // The frames go below their sibling labels and boxes that are placed over them, so they stay
    // visible.
    m_groupPort.lower();
    m_groupLayout.lower();

    // Columns: 0 the row number, 1 the store, 2 ticket copies, 3 receipt copies, 4 the port, 5 the
    // speed; FitColumnsToList later replaces these widths.
    SetUpPageList(m_listPrinter, 30);
    m_listPrinter.InsertColumn(0, "", LVCFMT_CENTER, 30);
    m_listPrinter.InsertColumn(1, "가맹점 상호", LVCFMT_LEFT, 150);
    m_listPrinter.InsertColumn(2, "전표", LVCFMT_CENTER, 40);
    m_listPrinter.InsertColumn(3, "계산서", LVCFMT_CENTER, 40);
    m_listPrinter.InsertColumn(4, "프린터 포트", LVCFMT_CENTER, 80);
    m_listPrinter.InsertColumn(5, "속도", LVCFMT_CENTER, 70);

    // Eleven entries, 0 to 10 copies; no entry is current until a row fills the panel, and Save
    // refuses a count box with none.
    for (QComboBox* box : {&m_comboTicketCount, &m_comboReceiptCount}) {
        for (int copies = 0; copies <= 10; ++copies) box->addItem(CopiesText(copies));
        box->setCurrentIndex(-1);
    }
    // The port box starts with the blank entry at index 0, then the serial ports, then the system
    // printers.
    FillPortList();
    for (const char* speed : kSpeeds) m_comboSpeed.addItem(speed);
    m_comboSpeed.setCurrentIndex(-1);
    m_comboOutput.addItems({"전표", "계산서"});
    m_comboKind.addItem("배달");
    // Four size names; the section handler later picks the entry by the name of the section's
    // size.
    for (int size = 0; size < 4; ++size) m_comboFontSize.addItem(Q(FontSizeName(size)));
    for (const char* name : kCommentNames) m_comboComment.addItem(name);
    // Matches the origin box being the one left visible at the end of this method.
    m_comboComment.setCurrentIndex(kCommentOrigin);

    m_editSample.setReadOnly(true);
    // As the rich edit of the Windows program drew it: lines broken at the control's edge,
    // inside a word where one is longer than the line, and tab stops every half inch, so the
    // receipt's "주문내역" and its addresses stay in view.
    m_editSample.setLineWrapMode(QTextEdit::WidgetWidth);
    m_editSample.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Half an inch in pixels: at 96 logical dots per inch a tab stop falls every 48 px.
    m_editSample.setTabStopDistance(logicalDpiX() / 2.0);
    m_editSample.document()->setDocumentMargin(10);
    m_editSample.clear();
    // Both working layouts start with the default ranges, so the sample can be marked before any
    // row is chosen.
    m_ticketLayout.CopyRanges(m_defaultTicket);
    m_receiptLayout.CopyRanges(m_defaultReceipt);
    ComposeFirstTicketSample(m_editSample, m_ticketLayout);

    // Output reads index kOutputReceipt as the receipt and any other index, -1 included, as the
    // ticket.
    m_comboOutput.setCurrentIndex(0);
    m_comboKind.setCurrentIndex(0);
    m_editComment[0].hide();
    m_editComment[1].hide();
    m_editComment[kCommentOrigin].show();
    m_bInit = true;
}

PrintOutput CManagePrinterDlg::Output() const {
    return m_comboOutput.currentIndex() == kOutputReceipt ? kOutputReceipt : kOutputTicket;
}

// The layout the font size and bold controls change: the receipt's or the ticket's, after the
// output box.
PrintLayout& CManagePrinterDlg::WorkingLayout() {
    return Output() == kOutputReceipt ? m_receiptLayout : m_ticketLayout;
}

// The section box holds the names of the table of the current output, so its index points into
// that same table; -1 or an index past the table gives null.
const PrintSection* CManagePrinterDlg::ChosenSection() const {
    const int index = m_comboSection.currentIndex();
    if (index < 0) return nullptr;
    if (Output() == kOutputReceipt)
        return index < static_cast<int>(kReceiptSections.size()) ? &kReceiptSections[index]
                                                                 : nullptr;
    return index < static_cast<int>(kTicketSections.size()) ? &kTicketSections[index] : nullptr;
}

QPlainTextEdit& CManagePrinterDlg::CommentBox(int comment) {
    return m_editComment[comment];
}

// Comment flags live only in the receipt layout; any index other than 0 and 1 is taken as the
// origin.
int& CManagePrinterDlg::CommentFlag(int comment) {
    switch (comment) {
        case 0:
            return m_receiptLayout.is_head_use;
        case 1:
            return m_receiptLayout.is_tail_use;
        default:
            return m_receiptLayout.is_origin_use;
    }
}

// m_nRow goes back to 0 so the next RefreshList numbers its rows from 1.
void CManagePrinterDlg::ClearList() {
    m_listPrinter.DeleteAllItems();
    m_nRow = 0;
}

// Rows are cleared and the store box refilled on every load; the port chosen before is kept across
// the refill.
void CManagePrinterDlg::LoadDatabase() {
    ClearList();
    FillStoreCombo();
    // A printer plugged in since the page was last read is offered from now on.
    const QString port = m_comboPort.currentText();
    FillPortList();
    // When the old port is not offered any more, nothing is selected by this and the blank entry
    // chosen by FillPortList stays current.
    SelectExactEntry(m_comboPort, port);
}

// One entry per distinct store name, sorted, holding the comp_id of the first store with that
// name: stores 4 and 7 both named "X" give one entry "X" holding 4. The blank entry has no data,
// so StoreOfEntry returns null for it.
void CManagePrinterDlg::FillStoreCombo() {
    m_comboStore.clear();
    if (m_pListCompany) {
        for (const auto& store : *m_pListCompany) {
            if (!store || FindExactEntry(m_comboStore, Q(store->comp_nm)) >= 0) continue;
            AddSortedEntry(m_comboStore, Q(store->comp_nm));
            // The index is looked up again because AddSortedEntry inserts where the order puts the
            // name, not at the end.
            m_comboStore.setItemData(FindExactEntry(m_comboStore, Q(store->comp_nm)),
                                     store->comp_id);
        }
    }
    AddSortedEntry(m_comboStore, kBlankEntry);
    SelectExactEntry(m_comboStore, kBlankEntry);
}

void CManagePrinterDlg::FillPortList() {
    m_comboPort.clear();
    m_comboPort.addItem(kBlankEntry);
    // The serial choices are kept so TakeSerialPort can match the chosen port by its com_name.
    m_serialChoices = ListSerialPortChoices(m_serialTree);
    for (const SerialPortChoice& choice : m_serialChoices) m_comboPort.addItem(Q(choice.com_name));
    for (const std::string& printer : SystemPrinterNames()) m_comboPort.addItem(Q(printer));
    m_comboPort.setCurrentIndex(0);
}

// The first store with that id decides; an id with no store counts as disabled, and so does a
// missing store list.
bool CManagePrinterDlg::StoreEnabled(int compId) const {
    if (!m_pListCompany) return false;
    for (const auto& store : *m_pListCompany)
        if (store && store->comp_id == compId) return store->comp_enable != 0;
    return false;
}

// The store is found through the id held by the current entry; the blank entry and a missing list
// give null.
const CompanyRecord* CManagePrinterDlg::StoreOfEntry() const {
    const QVariant id = m_comboStore.currentData();
    if (!id.isValid() || !m_pListCompany) return nullptr;
    for (const auto& store : *m_pListCompany)
        if (store && store->comp_id == id.toInt()) return store.get();
    return nullptr;
}

// A linear search for the live record showing that row; rows added by 추가 and not saved yet have
// none. Every caller here holds g_csPrinterMap around it.
PrinterRecord* CManagePrinterDlg::RecordOfRow(int row) {
    if (row < 0 || !m_pMapPrinter) return nullptr;
    for (auto& [compId, printer] : *m_pMapPrinter)
        if (printer && !printer->is_deleted && printer->list_index == row) return printer.get();
    return nullptr;
}

// Rows are appended from m_nRow in the map's key order, so it expects ClearList to have run first,
// as LoadDatabase does.
void CManagePrinterDlg::RefreshList() {
    if (!m_pMapPrinter) return;
    for (auto& [compId, printer] : *m_pMapPrinter) {
        if (!printer) continue;
        // A printer of a store that is gone or disabled keeps its row in the table.
        if (!StoreEnabled(printer->comp_id)) {
            // -1 matches no row, so RecordOfRow never returns a printer whose store is not shown.
            printer->list_index = -1;
            continue;
        }
        printer->list_index = m_nRow;
        m_listPrinter.InsertItem(m_nRow, QString());
        m_listPrinter.SetItemText(m_nRow, 0, QString::number(m_nRow + 1));
        m_listPrinter.SetItemText(m_nRow, 1, Q(printer->comp_nm));
        m_listPrinter.SetItemText(m_nRow, 2, CopiesText(printer->default_ch_cnt));
        m_listPrinter.SetItemText(m_nRow, 3, CopiesText(printer->default_rc_cnt));
        m_listPrinter.SetItemText(m_nRow, 4, Q(printer->com_no));
        m_listPrinter.SetItemText(m_nRow, 5, Q(printer->baudrate));
        ++m_nRow;
    }
    FitColumnsToList();
}

// The store column takes whatever the other columns leave: a list 500 px wide with 1 px frames
// gives 498, and other columns fitting to 270 leave the store 228, but never less than 60. A
// vertical scroll bar's width is taken off first once the rows are taller than the list below its
// header.
void CManagePrinterDlg::FitColumnsToList() {
    constexpr int kStoreColumn = 1;
    constexpr int kNarrowestStore = 60;
    int available = m_listPrinter.width() - 2 * m_listPrinter.frameWidth();
    const int rowsHeight = m_listPrinter.GetItemCount() * m_listPrinter.GetRowHeight();
    if (rowsHeight > m_listPrinter.height() - m_listPrinter.GetHeader().height())
        available -= m_listPrinter.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The last column fits itself to its texts only while the others leave it no room.
    m_listPrinter.SetColumnWidth(kStoreColumn, available);
    int others = 0;
    for (int column = 0; column < m_listPrinter.GetColumnCount(); ++column) {
        if (column == kStoreColumn) continue;
        m_listPrinter.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
        others += m_listPrinter.GetColumnWidth(column);
    }
    m_listPrinter.SetColumnWidth(kStoreColumn, std::max(kNarrowestStore, available - others));
}

// ---- The live sample -------------------------------------------------------------------------

void CManagePrinterDlg::ComposeSample() {
    // The section box is refilled for the current output and reset to its first section; callers
    // that want that section marked call OnCbnSelchangeSection next.
    m_comboSection.clear();
    if (Output() == kOutputReceipt) {
        for (const PrintSection& section : kReceiptSections) m_comboSection.addItem(section.name);
        // The receipt sample reads the three shared comment texts, which the comment boxes keep
        // current.
        ComposeReceiptSample(m_editSample, m_receiptLayout, g_receiptHeadText, g_receiptTailText,
                             g_receiptOriginText);
    } else {
        for (const PrintSection& section : kTicketSections) m_comboSection.addItem(section.name);
        ComposeTicketSample(m_editSample, m_ticketLayout);
    }
    m_comboSection.setCurrentIndex(0);
}

void CManagePrinterDlg::OnCbnSelchangeSection() {
    // A start of 0 and end of -1 returns the whole sample to plain text before the chosen section
    // alone is marked with its own size and boldness.
    FormatSampleRange(m_editSample, 0, -1, -1, kSampleText, 0);
    const PrintSection* section = ChosenSection();
    if (!section) return;
    const PrintLayoutSection& style = WorkingLayout().*section->layout;
    m_checkBold.setChecked(style.bold != 0);
    // A size whose name is not in the box leaves the box's entry as it was.
    SelectExactEntry(m_comboFontSize, Q(FontSizeName(style.size)));
    FormatSampleRange(m_editSample, style.start, style.end, style.size, kSampleMark, style.bold);
}

// Only the working layout changes here; the printer record takes the layouts when Save runs
// PrinterFromLayouts.
void CManagePrinterDlg::OnCbnSelchangeFontSize() {
    const PrintSection* section = ChosenSection();
    if (!section) return;
    PrintLayoutSection& style = WorkingLayout().*section->layout;
    style.size = FontSizeFromName(S(m_comboFontSize.currentText()));
    m_checkBold.setChecked(style.bold != 0);
    FormatSampleRange(m_editSample, style.start, style.end, style.size, kSampleMark, style.bold);
}

void CManagePrinterDlg::OnBnClickedBold() {
    const PrintSection* section = ChosenSection();
    if (!section) return;
    PrintLayoutSection& style = WorkingLayout().*section->layout;
    style.bold = m_checkBold.isChecked() ? 1 : 0;
    m_checkBold.setChecked(style.bold != 0);
    FormatSampleRange(m_editSample, style.start, style.end, style.size, kSampleMark, style.bold);
}

// A new output or kind redraws the sample with its own sections and marks the first of them.
void CManagePrinterDlg::OnCbnSelchangeOutput() {
    ComposeSample();
    OnCbnSelchangeSection();
}

// Only the chosen comment's box is shown, and 표기 shows that comment's flag from the receipt
// layout.
void CManagePrinterDlg::OnCbnSelchangeComment() {
    const int comment = m_comboComment.currentIndex();
    if (comment < 0) return;
    m_checkShowComment.setChecked(CommentFlag(comment) != 0);
    for (int other = 0; other < 3; ++other) m_editComment[other].setVisible(other == comment);
}

void CManagePrinterDlg::OnBnClickedShowComment() {
    const int comment = m_comboComment.currentIndex();
    if (comment < 0) return;
    // The box text is copied before the sample is drawn, so the receipt shows what was typed even
    // without a text change since.
    CommentFlag(comment) = m_checkShowComment.isChecked() ? 1 : 0;
    *SharedComment(comment) = S(CommentBox(comment).toPlainText());
    ComposeSample();
}

// The store information switch exists only in the receipt layout.
void CManagePrinterDlg::OnBnClickedStoreInfo() {
    m_receiptLayout.is_storeinfo_use = m_checkStoreInfo.isChecked() ? 1 : 0;
    ComposeSample();
}

// ---- The port panel and the rows ------------------------------------------------------------

void CManagePrinterDlg::EnableFontControls(bool enable) {
    m_comboSection.setEnabled(enable);
    m_comboFontSize.setEnabled(enable);
    m_checkBold.setEnabled(enable);
}

// Font controls come back on first and go off again only for a real, non-serial choice; the blank
// entry at index 0 keeps them on.
void CManagePrinterDlg::OnCbnSelchangePort() {
    EnableFontControls(true);
    if (m_comboPort.currentIndex() > 0 && !IsComPort(m_comboPort.currentText())) {
        ShowMessage("프린터 드라이버 사용 시, 폰트 설정은 추후 지원될 예정입니다.");
        EnableFontControls(false);
    }
}

// The panel's state for a row with no record: no store, no copies, no port and 9600.
void CManagePrinterDlg::ResetPortPanel() {
    SelectExactEntry(m_comboStore, kBlankEntry);
    m_comboTicketCount.setCurrentIndex(0);
    m_comboReceiptCount.setCurrentIndex(0);
    SelectExactEntry(m_comboPort, kBlankEntry);
    SelectExactEntry(m_comboSpeed, "9600");
}

void CManagePrinterDlg::FillFromPrinter(const PrinterRecord& printer) {
    SelectExactEntry(m_comboStore, Q(printer.comp_nm));
    // The copy counts select by index because each entry's index is its count.
    m_comboTicketCount.setCurrentIndex(printer.default_ch_cnt);
    m_comboReceiptCount.setCurrentIndex(printer.default_rc_cnt);
    // A port that is no longer offered leaves the blank entry: the save then asks for one.
    SelectExactEntry(m_comboPort, Q(printer.com_no));
    // A record on a system printer starts with font controls off, as choosing such a port does.
    if (!IsComPort(Q(printer.com_no))) EnableFontControls(false);
    SelectExactEntry(m_comboSpeed, Q(printer.baudrate));
    // setPlainText below emits textChanged, so the three shared comment texts follow the record
    // too.
    LayoutsFromPrinter(printer, m_ticketLayout, m_receiptLayout);
    m_editComment[0].setPlainText(Q(printer.head_text));
    m_editComment[1].setPlainText(Q(printer.tail_text));
    m_editComment[2].setPlainText(Q(printer.origin_text));
    m_checkStoreInfo.setChecked(printer.is_storeinfo_use != 0);
    // The 표기 box follows whichever comment is chosen at the moment.
    const int comment = m_comboComment.currentIndex();
    if (comment >= 0) m_checkShowComment.setChecked(CommentFlag(comment) != 0);
}

// A row without a record keeps the reset panel and default receipt ranges; the ticket layout is
// left as it was.
void CManagePrinterDlg::OnNMClickList() {
    EnableFontControls(true);
    const int row = m_listPrinter.GetSelectedIndex();
    if (row >= 0) {
        ResetPortPanel();
        // The record is read under g_csPrinterMap, as RecordOfRow needs.
        std::lock_guard lock(g_csPrinterMap);
        if (const PrinterRecord* printer = RecordOfRow(row))
            FillFromPrinter(*printer);
        else
            m_receiptLayout.CopyRanges(m_defaultReceipt);
    }
    ComposeSample();
    OnCbnSelchangeSection();
}

void CManagePrinterDlg::OnBnClickedAdd() {
    // m_nRow counts only rows with records, so the blank row is placed after them; rows added
    // blank by an earlier 추가 are removed first.
    AppendBlankRow(m_listPrinter, static_cast<std::size_t>(m_nRow));
    // The new printer is saved on the new row: what is typed next is for it.
    SelectLastRow(m_listPrinter);
    m_listPrinter.EnsureVisible(m_listPrinter.GetItemCount() - 1);
}

// The record is marked deleted and modified rather than erased, so the write can act on it; it
// takes list_index -1 so no row finds it.
void CManagePrinterDlg::OnBnClickedDelete() {
    if (!m_pMapPrinter) return;
    std::string err;
    int result = 0;
    {
        std::lock_guard lock(g_csPrinterMap);
        const int row = m_listPrinter.GetSelectedIndex();
        if (row < 0) return;
        ResetPortPanel();
        // With an empty map no row has a record, and only the blank row is removed.
        PrinterRecord* printer = m_pMapPrinter->empty() ? nullptr : RecordOfRow(row);
        if (printer) {
            printer->is_modified = 1;
            printer->is_deleted = 1;
            printer->list_index = -1;
        }
        m_listPrinter.DeleteItem(row);
        // Rows below take their new numbers, and the record that showed row at+1 moves to at:
        // deleting row 2 of 5 moves list_index 3 to 2, then 4 to 3.
        RenumberRows(m_listPrinter, row, [this](int at) { return RecordOfRow(at); });
        // A blank row left by 추가 was never counted in m_nRow.
        if (printer) --m_nRow;
        // The whole map is written while the lock is held; the result is shown only after the lock
        // is released.
        result = ModifyPrintDao(SessionCopy(), *m_pMapPrinter, &err);
    }
    // A failure's box waits for staff: the print thread does not wait for the printers with it.
    WriteSucceeded("ModifyPrintDao", result, err);
}

// Only a serial choice with this name that is not mapped yet is taken; an unknown or already
// mapped port counts as taken with nothing done. On success the choices are read again so the new
// mapping shows.
bool CManagePrinterDlg::TakeSerialPort(const std::string& port) {
    for (const SerialPortChoice& choice : m_serialChoices) {
        if (choice.com_name != port || choice.mapped) continue;
        std::string errorText;
        if (ChooseSerialPort(choice, errorText) != 0) {
            ShowMessage(errorText);
            // A failed port refills the port box, which leaves the blank entry chosen.
            FillPortList();
            return false;
        }
        m_serialChoices = ListSerialPortChoices(m_serialTree);
        return true;
    }
    return true;
}

// Called with no list locked: the window's reload that AnnounceChange asks for takes the agency
// links and the agency map, which come before the stores and the printers in the lock order
// (platform/shared_state.h), and no box stays open while a worker waits for the printers.
void CManagePrinterDlg::WritePrinters(const char* doneText) {
    // The map is written under g_csPrinterMap only; the result is checked and the change announced
    // after it is released, and 저장 is confirmed only when the write went through.
    std::string err;
    int result = 0;
    {
        std::lock_guard printers(g_csPrinterMap);
        result = ModifyPrintDao(SessionCopy(), *m_pMapPrinter, &err);
    }
    const bool written = WriteSucceeded("ModifyPrintDao", result, err);
    AnnounceChange();
    EnableFontControls(true);
    if (written) ShowMessage(doneText);
}

// Ports are compared trimmed; the record of this row is left out, and a blank row has none, so any
// live record of the store on that port counts.
bool CManagePrinterDlg::PortTakenByAnotherRow(int row, int compId, const std::string& port) {
    std::lock_guard lock(g_csPrinterMap);
    const PrinterRecord* own = RecordOfRow(row);
    for (const auto& [id, printer] : *m_pMapPrinter)
        if (printer && printer.get() != own && !printer->is_deleted && printer->comp_id == compId &&
            Trimmed(Q(printer->com_no)) == port)
            return true;
    return false;
}

// The first missing field is named and nothing is saved; a speed is asked only for a serial port.
void CManagePrinterDlg::OnBnClickedSave() {
    if (!m_pMapPrinter) return;
    const int row = m_listPrinter.GetSelectedIndex();
    const QString port = m_comboPort.currentText().trimmed();
    const char* refusal = nullptr;
    if (row < 0)
        refusal = "리스트에서 저장할 위치를 선택해주세요.";
    else if (IsNoChoice(m_comboStore))
        refusal = "가맹점 상호를 선택해주세요.";
    else if (m_comboTicketCount.currentIndex() < 0)
        refusal = "전표 매수를 선택해주세요.";
    else if (m_comboReceiptCount.currentIndex() < 0)
        refusal = "계산서 매수를 선택해주세요.";
    else if (port.isEmpty())
        refusal = "프린터 포트를 설정해주세요.";
    else if (IsComPort(port) && m_comboSpeed.currentText().trimmed().isEmpty())
        refusal = "전송속도를 설정해주세요.";
    if (refusal) {
        ShowMessage(refusal);
        return;
    }
    // Every ticket goes to each printer row of its store: a second row on the same port prints
    // everything twice. Asked with no list locked: the workers that read them go on meanwhile.
    const QVariant compId = m_comboStore.currentData();
    if (compId.isValid() && PortTakenByAnotherRow(row, compId.toInt(), S(port)) &&
        ShowMessage(kSecondPrinterQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A serial port is mapped before anything is changed; a failure leaves the record as it was.
    if (IsComPort(port) && !TakeSerialPort(S(port))) return;

    {
        // The store list is locked before the printers, the order shared_state.h sets for both.
        std::lock_guard companies(g_csCompanyList);
        std::lock_guard printers(g_csPrinterMap);
        const CompanyRecord* store = StoreOfEntry();
        PrinterRecord* printer = RecordOfRow(row);
        // A row without a record gets a new one, marked new, placed on this row, numbered and
        // counted in m_nRow.
        if (!printer) {
            auto fresh = std::make_unique<PrinterRecord>();
            if (store) {
                fresh->comp_nm = store->comp_nm;
                fresh->comp_id = store->comp_id;
            }
            fresh->list_index = row;
            fresh->is_new = 1;
            printer = fresh.get();
            const int compId = fresh->comp_id;
            m_pMapPrinter->emplace(compId, std::move(fresh));
            m_listPrinter.SetItemText(row, 0, QString::number(row + 1));
            ++m_nRow;
        } else if (store) {
            printer->comp_nm = store->comp_nm;
            printer->comp_id = store->comp_id;
        }
        printer->default_ch_cnt = m_comboTicketCount.currentIndex();
        printer->default_rc_cnt = m_comboReceiptCount.currentIndex();
        printer->com_no = S(m_comboPort.currentText());
        printer->baudrate = S(m_comboSpeed.currentText());
        printer->head_text = S(m_editComment[0].toPlainText());
        printer->tail_text = S(m_editComment[1].toPlainText());
        printer->origin_text = S(m_editComment[2].toPlainText());
        printer->is_modified = 1;
        m_listPrinter.SetItemText(row, 1, Q(printer->comp_nm));
        m_listPrinter.SetItemText(row, 2, CopiesText(printer->default_ch_cnt));
        m_listPrinter.SetItemText(row, 3, CopiesText(printer->default_rc_cnt));
        m_listPrinter.SetItemText(row, 4, Q(printer->com_no));
        m_listPrinter.SetItemText(row, 5, Q(printer->baudrate));
        // The layouts go into the record last, after the port panel's fields and the comments.
        PrinterFromLayouts(m_ticketLayout, m_receiptLayout, *printer);
    }
    WritePrinters(kSaved);
}

// The chosen row's settings go to every printer of an enabled store, the chosen one included.
void CManagePrinterDlg::OnBnClickedApplyAll() {
    if (!m_pMapPrinter) return;
    const int row = m_listPrinter.GetSelectedIndex();
    if (row < 0) {
        ShowMessage("전체 적용할 항목을 선택해주세요.");
        return;
    }
    bool found = false;
    {
        std::lock_guard companies(g_csCompanyList);
        std::lock_guard printers(g_csPrinterMap);
        if (const PrinterRecord* chosen = RecordOfRow(row)) {
            found = true;
            // The source is copied first so the loop reads fixed settings even when it reaches the
            // chosen record itself.
            const PrinterRecord settings = *chosen;
            for (auto& [compId, printer] : *m_pMapPrinter) {
                // StoreEnabled reads the store list, which is why g_csCompanyList is held as well.
                if (!printer || !StoreEnabled(printer->comp_id)) continue;
                CopyPrintSettings(settings, *printer);
                printer->is_modified = 1;
            }
        }
    }
    if (!found) {
        ShowMessage("프린터 정보가 없습니다.");
        return;
    }
    WritePrinters(kSaved);
}

// Fills the panels again from the stored record and draws the sample; nothing is written.
void CManagePrinterDlg::OnBnClickedCancel() {
    const int row = m_listPrinter.GetSelectedIndex();
    if (row < 0 || !m_pMapPrinter || m_pMapPrinter->empty()) return;
    ResetPortPanel();
    {
        std::lock_guard lock(g_csPrinterMap);
        if (const PrinterRecord* printer = RecordOfRow(row)) FillFromPrinter(*printer);
    }
    ComposeSample();
    OnCbnSelchangeSection();
}

// ---- Start-up and the sample print ---------------------------------------------------------

int CreateDefaultPrinters(const CZentoba& session, CompanyList& stores, PrinterMap& printers) {
    // Each enabled store with no printer yet gets one: no ticket copies, two receipts, 9600, the
    // default layouts and only the origin comment shown, with the store's origin text. The map is
    // written, under the lock, only when at least one record was made; the count is returned.
    const PrintLayout defaults;
    std::lock_guard lock(g_csPrinterMap);
    int created = 0;
    for (const auto& store : stores) {
        // A store that has any printer is skipped, and so is a repeated store id once its printer
        // was added in this loop.
        if (!store || store->comp_enable == 0 || printers.count(store->comp_id) > 0) continue;
        auto printer = std::make_unique<PrinterRecord>();
        printer->comp_nm = store->comp_nm;
        printer->comp_id = store->comp_id;
        printer->default_ch_cnt = 0;
        printer->default_rc_cnt = 2;
        printer->baudrate = "9600";
        PrinterFromLayouts(defaults, defaults, *printer);
        printer->is_head_use = 0;
        printer->is_tail_use = 0;
        printer->is_origin_use = 1;
        printer->origin_text = store->origin_text;
        printer->is_new = 1;
        printer->is_modified = 1;
        printers.emplace(store->comp_id, std::move(printer));
        ++created;
    }
    if (created == 0) return 0;
    std::string err;
    SettingsWriteSucceeded(kPrinterPageName, "ModifyPrintDao",
                           ModifyPrintDao(session, printers, &err), err);
    return created;
}

void SyncPrinterOriginTexts(const CZentoba& session, CompanyList& stores, PrinterMap& printers) {
    // Every printer of an enabled store takes that store's origin text and is marked modified; the
    // map is written even when no printer changed.
    std::lock_guard lock(g_csPrinterMap);
    for (const auto& store : stores) {
        if (!store || store->comp_enable == 0) continue;
        auto [first, last] = printers.equal_range(store->comp_id);
        for (auto it = first; it != last; ++it) {
            if (!it->second) continue;
            it->second->origin_text = store->origin_text;
            it->second->is_modified = 1;
        }
    }
    std::string err;
    SettingsWriteSucceeded(kPrinterPageName, "ModifyPrintDao",
                           ModifyPrintDao(session, printers, &err), err);
}

int CManagePrinterDlg::CreateDefaultPrinterSettings(CompanyList& stores) {
    if (!m_pMapPrinter) return 0;
    // The result is always 0; the first-run notice is queued only when printers were created.
    if (CreateDefaultPrinters(SessionCopy(), stores, *m_pMapPrinter) > 0) NoticeFirstRun();
    return 0;
}

void CManagePrinterDlg::NoticeFirstRun() {
    m_bFirstRun = 1;
    // The notice waits a second on this page's event loop; m_bNoticeShown keeps it to one showing.
    QTimer::singleShot(1000, this, [this] { OnFirstRunTimer(); });
}

void CManagePrinterDlg::OnFirstRunTimer() {
    if (!m_bFirstRun || m_bNoticeShown) return;
    m_bNoticeShown = true;
    ShowMessage(kFirstRunNotice);
}

int CManagePrinterDlg::SyncOriginTexts(CompanyList& stores) {
    if (!m_pMapPrinter) return 0;
    SyncPrinterOriginTexts(SessionCopy(), stores, *m_pMapPrinter);
    return 0;
}

void CManagePrinterDlg::OnBnClickedSamplePrint() {
    const std::string port = Trimmed(m_comboPort.currentText());
    // The blank entry trims to nothing, so it counts as no printer.
    if (m_comboPort.currentIndex() < 0 || port.empty()) {
        ShowMessage("프린터를 설정해주세요.");
        return;
    }
    // An empty or non-numeric speed gives 0, as for system printers.
    const int speed = std::atoi(S(m_comboSpeed.currentText()).c_str());
    for (int comment = 0; comment < 3; ++comment) {
        std::string text = S(m_editComment[comment].toPlainText());
        *SharedComment(comment) = text.empty() ? kCommentPlaceholders[comment] : text;
    }
    if (IsComPort(Q(port)) && !TakeSerialPort(port)) return;
    const PrintOutput output = Output();
    // Copied by value into the job, so edits made after queuing do not reach the print.
    const PrintLayout layout = output == kOutputReceipt ? m_receiptLayout : m_ticketLayout;
    const int kind = m_comboKind.currentIndex();
    // The sample waits for its turn behind the tickets going out and for the line; the page
    // takes no input meanwhile, and so nothing changes the head, tail and origin texts the
    // receipt reads on the print thread. Its outcome comes back as a posted answer.
    struct SampleOutcome {
        int result = 0;
        std::string errorText;
    };
    // done posts the outcome back to this page, whose handler shows the error text only for a
    // nonzero result.
    auto done = AwaitAnswer<SampleOutcome>(AnswerTarget(this), "sample print on " + port,
                                           [](SampleOutcome& outcome) {
                                               if (outcome.result != 0)
                                                   ShowMessage(outcome.errorText);
                                           });
    GetPrintThread().Queue(
        "sample print on " + port,
        [done, port, speed, output, layout, kind] {
            // Runs on the print thread with only the copies captured here.
            SampleOutcome outcome;
            outcome.result = PrintSample(port, speed, output, layout, kind, outcome.errorText);
            done(std::move(outcome));
        },
        // The program is ending: the log says so, nothing is shown.
        [done] {
            // A zero result shows nothing.
            done({0, {}});
        });
}

void CManagePrinterDlg::resizeEvent(QResizeEvent* event) {
    ManagePage::resizeEvent(event);
    const int w = width();
    const int h = height();
    // Three columns: the printers, the two panels, the sample.
    const int sampleX = w - 240;
    const int panelX = sampleX - 230;
    const int listRight = panelX - 15;
    m_staticTitle.setGeometry(20, 20, 110, 20);
    m_btnAdd.setGeometry(listRight - 180, 20, 50, 20);
    m_btnDelete.setGeometry(listRight - 125, 20, 50, 20);
    m_btnApplyAll.setGeometry(listRight - 70, 20, 70, 20);
    m_listPrinter.setGeometry(20, 50, listRight - 20, h - 70);
    // The list's width has just changed, so the store column takes the new room.
    FitColumnsToList();

    const int x = panelX + 10;
    m_staticPort.setGeometry(panelX, 20, 200, 20);
    m_groupPort.setGeometry(panelX, 45, 215, 160);
    m_staticStore.setGeometry(x, 55, 85, 20);
    m_comboStore.setGeometry(x + 85, 55, 110, 22);
    m_staticTicketCount.setGeometry(x, 82, 35, 20);
    m_comboTicketCount.setGeometry(x + 33, 82, 62, 22);
    m_staticReceiptCount.setGeometry(x + 100, 82, 45, 20);
    m_comboReceiptCount.setGeometry(x + 143, 82, 52, 22);
    m_staticPortName.setGeometry(x, 109, 85, 20);
    m_comboPort.setGeometry(x + 85, 109, 110, 22);
    m_staticSpeed.setGeometry(x, 136, 85, 20);
    m_comboSpeed.setGeometry(x + 85, 136, 110, 22);
    m_btnSamplePrint.setGeometry(x + 85, 170, 110, 24);

    m_staticLayout.setGeometry(panelX, 215, 200, 20);
    m_groupLayout.setGeometry(panelX, 240, 215, h - 260);
    m_staticOutput.setGeometry(x, 250, 80, 20);
    m_comboOutput.setGeometry(x + 78, 250, 64, 22);
    m_comboKind.setGeometry(x + 145, 250, 55, 22);
    m_staticSection.setGeometry(x, 277, 85, 20);
    m_comboSection.setGeometry(x + 85, 277, 110, 22);
    m_comboFontSize.setGeometry(x + 85, 304, 62, 22);
    m_checkBold.setGeometry(x + 150, 304, 50, 22);
    m_staticComment.setGeometry(x, 335, 195, 20);
    m_comboComment.setGeometry(x, 358, 85, 22);
    m_checkShowComment.setGeometry(x + 95, 358, 60, 22);
    // The three comment boxes share one place and only the chosen one is visible; at h = 700 they
    // are 220 px tall.
    for (QPlainTextEdit& box : m_editComment) box.setGeometry(x, 385, 195, h - 385 - 95);
    m_checkStoreInfo.setGeometry(x, h - 85, 120, 22);
    m_btnSave.setGeometry(x, h - 55, 92, 24);
    m_btnCancel.setGeometry(x + 103, h - 55, 92, 24);

    m_staticSample.setGeometry(sampleX, 20, 200, 20);
    m_editSample.setGeometry(sampleX, 45, 225, h - 65);
}
