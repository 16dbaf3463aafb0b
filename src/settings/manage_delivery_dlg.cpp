/*
 * Runs the delivery-agency settings page: first whether the store's POS software or this program
 * calls the agencies, and in the second case the list of agency links with a detail panel to add,
 * edit, delete and link them. The caller mode is read and written through the Qvst DAO, and while
 * the POS calls, the whole link area stays hidden. Rows come from the shared record list
 * m_pListDelivery under g_csDeliveryList and are redrawn from it every five minutes. Each save or
 * delete writes the whole list back with ModifyDeliveryDao and announces the change. 코드발행 runs a
 * store search and then a store link as background exchanges through m_driver, and saves the row
 * once the agency answers that it is linked.
 */
#include "settings/manage_delivery_dlg.h"

#include <mutex>

#include "controls/font.h"
#include "controls/pending_exchange.h"
#include "core/log.h"
#include "core/prompter.h"
#include "db/agency_link_dao.h"
#include "db/dao.h"
#include "db/qvst_dao.h"
#include "platform/shared_state.h"

namespace {

// The store's own riders: no agency, no code.
bool IsOwnRiders(const QString& agency) {
    // Both spellings count, the decorated combo entry and the plain word, so the check holds for
    // the agency box and for a trimmed copy of it.
    return agency == "== 직접배달 ==" || agency == "직접배달";
}

// The agencies whose code the owner types: their programs hand it out.
bool TakesTypedCode(const QString& agency) {
    return agency == "디플러스" || agency == "해드림" || agency == "빨리와";
}

// Linking this agency with an empty code stores "P2P" as the code, and a P2P row is saved as
// linked rather than requested.
constexpr char kSaenggakdaero[] = "생각대로";
constexpr char kP2P[] = "P2P";
// Five minutes between the timer's redraws of the list from the shared records.
constexpr int kRedrawMs = 300000;
constexpr int kAgencyNamesShown = 15;

}  // namespace

CManageDeliveryDlg::CManageDeliveryDlg(QWidget* parent)
    : ManagePage(parent),
      m_checkPosCalls(this),
      m_checkProgramCalls(this),
      m_staticTitle("배달대행 설정", this),
      m_listDelivery(this),
      m_btnAdd("추가", this),
      m_btnDelete("삭제", this),
      m_staticDetail("상세설정", this),
      m_groupDetail(this),
      m_staticAgency("배달대행", this),
      m_staticAlias("대행점별칭", this),
      m_staticStore("가맹점상호", this),
      m_staticLinkCode("연동코드", this),
      m_comboAgency(this),
      m_editAlias(this),
      m_comboStore(this),
      m_editLinkCode(this),
      m_btnIssueCode("코드발행", this),
      m_btnSave("저장", this),
      m_btnCancel("취소", this),
      m_checkDirectCode(" 연동코드 직접 입력", this),
      m_staticNotice("Notice", this),
      m_dlgMapLink(this) {
    // The object names give each control a fixed name that can be looked up, independent of its
    // caption.
    setObjectName("CManageDeliveryDlg");
    m_checkPosCalls.setObjectName("posCalls");
    m_checkProgramCalls.setObjectName("programCalls");
    m_listDelivery.setObjectName("list");
    m_btnAdd.setObjectName("add");
    m_btnDelete.setObjectName("delete");
    m_comboAgency.setObjectName("agency");
    // Sixty names: a list below the box that scrolls, not a popup as tall as all of them.
    m_comboAgency.setStyleSheet("QComboBox { combobox-popup: 0; }");
    // With the popup style off, this caps the dropdown at fifteen rows, and the rest scroll.
    m_comboAgency.setMaxVisibleItems(kAgencyNamesShown);
    m_editAlias.setObjectName("alias");
    m_comboStore.setObjectName("store");
    m_editLinkCode.setObjectName("linkCode");
    m_btnIssueCode.setObjectName("issueCode");
    m_btnSave.setObjectName("save");
    m_btnCancel.setObjectName("cancel");
    m_checkDirectCode.setObjectName("directCode");
    m_staticNotice.setObjectName("notice");

    // The agency box uses activated, which Qt emits only for a user's choice, so the code's own
    // SelectExactEntry calls never run OnCbnSelchangeAgency; the checkboxes' clicked likewise
    // ignores setChecked.
    connect(&m_listDelivery, &CMyListCtrl::itemClicked, this, [this] { OnNMClickList(); });
    connect(&m_listDelivery, &CMyListCtrl::itemInserted, this, [this] { OnListItemInserted(); });
    connect(&m_btnAdd, &QPushButton::clicked, this, [this] { OnBnClickedAdd(); });
    connect(&m_btnDelete, &QPushButton::clicked, this, [this] { OnBnClickedDelete(); });
    connect(&m_btnSave, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    connect(&m_btnIssueCode, &QPushButton::clicked, this, [this] { OnBnClickedIssueCode(); });
    connect(&m_checkDirectCode, &QCheckBox::clicked, this, [this] { OnBnClickedDirectCode(); });
    connect(&m_checkPosCalls, &QCheckBox::clicked, this, [this] { OnBnClickedPosCalls(); });
    connect(&m_checkProgramCalls, &QCheckBox::clicked, this, [this] { OnBnClickedProgramCalls(); });
    connect(&m_comboAgency, &QComboBox::activated, this, [this] { OnCbnSelchangeAgency(); });
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

// m_bInit stays false while the columns and controls are set up, so OnListItemInserted ignores any
// insert signal before setup ends.
void CManageDeliveryDlg::OnInitDialog() {
    m_bInit = false;
    for (CMyMfcButton* button : {&m_btnAdd, &m_btnDelete, &m_btnIssueCode, &m_btnSave})
        StylePageButton(*button);
    StylePageButton(m_btnCancel, true);
    StylePageCheck(m_checkPosCalls, 20, kWeightHeavy);
    StylePageCheck(m_checkProgramCalls, 20, kWeightHeavy);
    StylePageTitle(m_staticTitle);
    StylePageTitle(m_staticDetail);
    for (QLabel* label : {&m_staticAgency, &m_staticAlias, &m_staticStore, &m_staticLinkCode})
        StylePageLabel(*label, 17);
    StylePageLabel(m_staticNotice, 16, kWeightHeavy, kNoticeText);
    m_staticNotice.setWordWrap(true);
    StylePageCheck(m_checkDirectCode, 16);
    StylePanelFrame(m_groupDetail);
    m_groupDetail.lower();

    // Column 0 has no caption; RefreshList and Save put the one-based row number there.
    SetUpPageList(m_listDelivery, 30);
    const char* captions[] = {"", "배달대행", "대행점별칭", "연동코드"};
    const int widths[] = {100, 100, 200, 200};
    for (int column = 0; column < 4; ++column)
        m_listDelivery.InsertColumn(column, captions[column], LVCFMT_LEFT, widths[column]);

    // The store label and combo sit on the same rectangles as the link-code pair (see
    // resizeEvent), so they stay hidden; Save still reads the combo, which FillCombos presets.
    m_staticStore.hide();
    m_comboStore.hide();
    m_checkDirectCode.setChecked(false);
    m_bInit = true;

    m_staticNotice.setText(
        "※ P2P연동 사용시 배달상태 및 대행료는 표시되지않습니다. 배달대행사 프로그램에서 "
        "확인해주세요.");
    m_checkProgramCalls.setText(
        " 배달포스를 사용하지 않고, Zentoba에서 직접 배달대행사를 호출합니다.\n(배달포스를 "
        "사용중인 경우, 연동이 해제될 수 있습니다)");
    m_checkPosCalls.setText(
        " 현재 사용하고 있는 배달포스 프로그램에서 배달대행사를 호출합니다.\n(VorlanPOS, "
        "매장천사, 푸드테크, 포스피드, OK포스(배달) 등.연동방법은 각 포스사로 문의)");
    // The timer starts only here, so the list redraws only after OnInitDialog has run.
    m_timer.start(kRedrawMs);
}

void CManageDeliveryDlg::ClearList() {
    m_listDelivery.DeleteAllItems();
    // Clears the colours kept for each row, so a redraw does not carry a removed row's colour onto
    // the row that takes its place.
    m_listDelivery.ClearRowColors(-1, 1);
    // RefreshList appends from m_nRow, so it must be zero before a full redraw, or the rows would
    // be listed twice.
    m_nRow = 0;
}

void CManageDeliveryDlg::LoadDatabase() {
    ClearList();
    std::string err;
    // Read aside: a read that failed keeps the names the page offered (none before the first).
    std::vector<AgencyNameEntry> names;
    const int rc = SelectDeliveryAgencyNameDao(SessionCopy(), names, &err);
    if (rc != DaoOk)
        LogPrint('e', "%s", ("LoadDatabase fail.[" + std::to_string(rc) + "] :" + err).c_str());
    // DaoEmpty replaces the names with the empty result; any other failure keeps the earlier
    // names, so the box still offers them.
    if (rc == DaoOk || rc == DaoEmpty) m_agencyNames = std::move(names);
    err.clear();
    // The caller mode is read straight into m_bDelivery; a failed read only logs, and the mode
    // keeps its earlier value.
    if (int rc = SelectQvstDao(SessionCopy(), m_bDelivery, &err); rc != 0)
        LogPrint('e', "%s", ("LoadDatabase fail.[" + std::to_string(rc) + "] :" + err).c_str());
    FillCombos();
    ApplyCallerMode();
}

void CManageDeliveryDlg::FillCombos() {
    // A reload while staff fill in the page (the settings changed beside it: the start-up's
    // store sync, another page's save) keeps what they chose where it is still offered.
    const QString chosenAgency = m_comboAgency.currentText();
    const QString chosenStore = m_comboStore.currentText();
    m_comboAgency.clear();
    // The names group by group, and once at the end the blank entry that is no choice.
    for (int align = 1; align <= 4; ++align)
        for (const AgencyNameEntry& entry : m_agencyNames)
            if (entry.align == align) m_comboAgency.addItem(Q(entry.agency_name));
    m_comboAgency.addItem(kBlankEntry);
    // If the earlier choice is gone, or there was none, the blank entry is selected, which Save
    // refuses as no choice.
    if (chosenAgency.isEmpty() || !SelectExactEntry(m_comboAgency, chosenAgency))
        SelectExactEntry(m_comboAgency, kBlankEntry);
    m_comboStore.clear();
    if (m_pListCompany)
        for (const auto& store : *m_pListCompany)
            if (store) AddSortedEntry(m_comboStore, Q(store->comp_nm));
    AddSortedEntry(m_comboStore, kBlankEntry);
    // Unless the earlier store is still offered, the second sorted entry is selected, provided
    // there is one beyond the blank entry.
    if ((chosenStore.isEmpty() || !SelectExactEntry(m_comboStore, chosenStore)) &&
        m_comboStore.count() > 1)
        m_comboStore.setCurrentIndex(1);
}

void CManageDeliveryDlg::ColourRow(int row, bool requested) {
    for (int column = 0; column < 4; ++column) {
        // Rows whose link is only requested get their own colours; all other rows are drawn black
        // on white.
        if (requested)
            m_listDelivery.SetCellColor(row, column, kRequestedRowText, kRequestedRowBk);
        else
            m_listDelivery.SetCellColor(row, column, RGB(0, 0, 0), RGB(255, 255, 255));
    }
}

// Callers hold g_csDeliveryList (OnTimer does), since the shared records are read here.
void CManageDeliveryDlg::RefreshList() {
    if (!m_pListDelivery) return;
    for (auto& link : *m_pListDelivery) {
        // Deleted records stay in the shared list until it is written, so they are skipped here
        // and leave no gap in the row numbers.
        if (!link || link->is_deleted) continue;
        // list_index ties the record to its displayed row, so the row handlers find the record by
        // row.
        link->list_index = m_nRow;
        m_listDelivery.InsertItem(m_nRow, QString());
        m_listDelivery.SetItemText(m_nRow, 0, QString::number(m_nRow + 1));
        m_listDelivery.SetItemText(m_nRow, 1, Q(link->agency_name));
        m_listDelivery.SetItemText(m_nRow, 2, Q(link->agency_nick));
        m_listDelivery.SetItemText(m_nRow, 3, Q(link->link_code));
        // Only link_state "R" colours a row as requested; Save stores 'R' for a new row that was
        // not linked.
        ColourRow(m_nRow, link->link_state == "R");
        ++m_nRow;
    }
    for (int column = 0; column < m_listDelivery.GetColumnCount(); ++column)
        m_listDelivery.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
}

// Each redraw drops the selection and focuses the list, so a row clicked before the tick must be
// clicked again; the detail boxes keep their text.
void CManageDeliveryDlg::OnTimer() {
    std::lock_guard lock(g_csDeliveryList);
    m_listDelivery.DeleteAllItems();
    m_listDelivery.ClearRowColors(-1, 1);
    m_nRow = 0;
    RefreshList();
    m_listDelivery.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    m_listDelivery.setFocus();
}

// Runs for each inserted row once setup is done: it selects the last row and moves focus to the
// agency box, ready for Add's blank row.
void CManageDeliveryDlg::OnListItemInserted() {
    if (!m_bInit) return;
    SelectLastRow(m_listDelivery);
    m_comboAgency.setFocus();
}

// ---- Who calls the agencies and how the code comes -------------------------------------------

void CManageDeliveryDlg::ApplyCallerMode() {
    // The two boxes always show opposite states: m_bDelivery non-zero means the POS program calls
    // the agencies.
    m_checkPosCalls.setChecked(m_bDelivery != 0);
    m_checkProgramCalls.setChecked(m_bDelivery == 0);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             &m_listDelivery, &m_comboAgency, &m_btnAdd, &m_btnDelete, &m_editAlias,
             &m_editLinkCode, &m_staticDetail, &m_staticTitle, &m_groupDetail, &m_staticAgency,
             &m_staticAlias, &m_staticLinkCode, &m_checkDirectCode, &m_staticNotice})
        widget->setVisible(m_bDelivery == 0);
    // This sets which of the issue, save and cancel buttons show for the new mode.
    OnBnClickedDirectCode();
}

void CManageDeliveryDlg::WriteCallerMode() {
    std::string err;
    // The mode is written at once, with no Save press; WriteSucceeded gets the result and error
    // text.
    WriteSucceeded("ModifyQvstDao", ModifyQvstDao(SessionCopy(), m_bDelivery, &err), err);
}

void CManageDeliveryDlg::OnBnClickedPosCalls() {
    m_bDelivery = m_checkPosCalls.isChecked() ? 1 : 0;
    ApplyCallerMode();
    WriteCallerMode();
}

void CManageDeliveryDlg::OnBnClickedProgramCalls() {
    // Reads the other box, so each click flips the mode: with the POS box checked (mode 1) a click
    // here gives 0, and with it unchecked a click gives 1.
    m_bDelivery = m_checkPosCalls.isChecked() ? 0 : 1;
    ApplyCallerMode();
    WriteCallerMode();
}

void CManageDeliveryDlg::OnBnClickedDirectCode() {
    // All three buttons start hidden, so in POS mode none of them shows.
    m_btnIssueCode.hide();
    m_btnSave.hide();
    m_btnCancel.hide();
    if (m_bDelivery != 0) return;
    const bool typed = m_checkDirectCode.isChecked();
    // Save and 코드발행 share one rectangle, so exactly one shows: typed codes are saved directly, and
    // otherwise the code comes from 코드발행 and the code box is read-only.
    m_btnIssueCode.setVisible(!typed);
    m_btnSave.setVisible(typed);
    m_btnCancel.setVisible(typed);
    m_editLinkCode.deselect();
    m_editLinkCode.setReadOnly(!typed);
}

void CManageDeliveryDlg::OnCbnSelchangeAgency() {
    const QString agency = m_comboAgency.currentText();
    // Only the three agencies whose programs hand out a code get typed-code mode; choosing any
    // other agency clears it.
    m_checkDirectCode.setChecked(TakesTypedCode(agency));
    OnBnClickedDirectCode();
    // An alias is typed for every agency but the store's own riders.
    m_editAlias.setReadOnly(false);
    // For the store's own riders both boxes get fixed text and become read-only; choosing another
    // agency later makes the alias editable again.
    if (IsOwnRiders(agency)) {
        m_editAlias.setText("직접배달");
        m_editLinkCode.setText("직접배달");
        m_editAlias.setReadOnly(true);
        m_editLinkCode.setReadOnly(true);
    }
}

// ---- The rows --------------------------------------------------------------------------------

void CManageDeliveryDlg::ResetDetail() {
    // The code's read-only state and the typed-code box are left as they are.
    SelectExactEntry(m_comboAgency, kBlankEntry);
    m_editAlias.clear();
    m_editLinkCode.clear();
}

void CManageDeliveryDlg::OnNMClickList() {
    const int row = m_listDelivery.GetSelectedIndex();
    // The boxes are cleared first, so clicking a row that has no record yet, such as Add's blank
    // row, shows empty boxes.
    ResetDetail();
    if (row < 0 || !m_pListDelivery || m_pListDelivery->empty()) return;
    std::lock_guard lock(g_csDeliveryList);
    // The store combo is not set from the record, so it keeps its current choice.
    if (const DeliveryAgencyRecord* link = RecordAtRow(*m_pListDelivery, row)) {
        SelectExactEntry(m_comboAgency, Q(link->agency_name));
        m_editAlias.setText(Q(link->agency_nick));
        m_editLinkCode.setText(Q(link->link_code));
    }
}

void CManageDeliveryDlg::OnBnClickedAdd() {
    std::lock_guard lock(g_csDeliveryList);
    std::size_t records = 0;
    if (m_pListDelivery)
        for (const auto& link : *m_pListDelivery) records += link && !link->is_deleted;
    AppendBlankRow(m_listDelivery, records);
}

void CManageDeliveryDlg::OnBnClickedDelete() {
    if (!m_pListDelivery) return;
    std::unique_lock lock(g_csDeliveryList);
    const int row = m_listDelivery.GetSelectedIndex();
    if (row >= 0 && !m_pListDelivery->empty()) {
        ResetDetail();
        // A blank row added by Add has no record, so only the row goes.
        DeliveryAgencyRecord* link = RecordAtRow(*m_pListDelivery, row);
        m_listDelivery.DeleteItem(row);
        m_listDelivery.ClearRowColors(row, 1);
        if (link) {
            // The record stays in the list marked deleted and modified, so the write below can
            // delete it; list_index -1 detaches it from any row.
            link->is_modified = 1;
            link->is_deleted = 1;
            link->list_index = -1;
        }
        // Later rows move up one, and their numbers and record links follow them.
        RenumberRows(m_listDelivery, row,
                     [&](int at) { return RecordAtRow(*m_pListDelivery, at); });
    }
    std::string err;
    // The whole list is written, even when no row was selected.
    const int result = ModifyDeliveryDao(SessionCopy(), *m_pListDelivery, &err);
    // A failure's box waits for staff: the delivery workers do not wait for the links with it.
    lock.unlock();
    WriteSucceeded("ModifyDeliveryDao", result, err);
    AnnounceChange();
}

void CManageDeliveryDlg::OnBnClickedCancel() {
    const int row = m_listDelivery.GetSelectedIndex();
    // A row without a record is Add's unsaved blank row, so Cancel removes it; a row with a record
    // gets its stored values back.
    if (row < 0 || !m_pListDelivery) return;
    std::lock_guard lock(g_csDeliveryList);
    const DeliveryAgencyRecord* link =
        m_pListDelivery->empty() ? nullptr : RecordAtRow(*m_pListDelivery, row);
    if (!link) {
        m_listDelivery.DeleteItem(row);
        m_listDelivery.ClearRowColors(row, 1);
        return;
    }
    ResetDetail();
    SelectExactEntry(m_comboAgency, Q(link->agency_name));
    m_editAlias.setText(Q(link->agency_nick));
    m_editLinkCode.setText(Q(link->link_code));
}

void CManageDeliveryDlg::OnBnClickedSave() {
    if (!m_pListDelivery) return;
    const char* refusal = nullptr;
    // Checks run in box order, and only the first refusal is shown.
    if (IsNoChoice(m_comboAgency))
        refusal = "배달대행을 선택해주세요.";
    else if (Trimmed(m_editAlias.text()).empty())
        refusal = "배달대행별칭을 입력해주세요.";
    else if (IsNoChoice(m_comboStore))
        refusal = "가맹점상호를 선택해주세요.";
    if (refusal) {
        ShowMessage(refusal);
        return;
    }

    // The refusal above was shown with no list held; so are the boxes below and the window's
    // reload, which takes the agency map (before the stores in the lock order).
    std::unique_lock links(g_csDeliveryList);
    // The stores list is taken too, since the record's store id is looked up in it below.
    std::unique_lock stores(g_csCompanyList);
    int row = m_listDelivery.GetSelectedIndex();
    DeliveryAgencyRecord* link = RecordAtRow(*m_pListDelivery, row);
    std::unique_ptr<DeliveryAgencyRecord> fresh;
    if (!link) {
        // With no row selected, the new record gets a new last row, coloured as requested unless a
        // link was confirmed; with a blank row selected, that row is reused.
        if (row < 0) {
            row = m_listDelivery.GetItemCount();
            m_listDelivery.InsertItem(row, QString());
            if (!m_bLinked) ColourRow(row, true);
        }
        fresh = std::make_unique<DeliveryAgencyRecord>();
        fresh->list_index = row;
        link = fresh.get();
    }
    link->agency_name = S(m_comboAgency.currentText());
    link->agency_nick = S(m_editAlias.text());
    link->comp_nm = S(m_comboStore.currentText());
    link->link_code = S(m_editLinkCode.text());
    if (link->link_code.empty() && link->agency_name == kSaenggakdaero) {
        link->link_code = kP2P;
        m_editLinkCode.setText(kP2P);
    }
    if (m_pListCompany)
        if (const CompanyRecord* store = FindStoreByName(*m_pListCompany, link->comp_nm))
            link->comp_id = store->comp_id;
    // The agency code joins name and alias, for example agency A with alias B gives "AB".
    link->agency_code = link->agency_name + link->agency_nick;
    link->is_modified = 1;
    if (fresh) {
        fresh->deposit = 0;
        fresh->deposit_use = 0;
        // A new row is linked ('L') when the agency confirmed it, when its code is P2P, or when
        // the code was typed; otherwise it is requested ('R'). An edited row keeps its state.
        fresh->link_state = (m_bLinked || fresh->link_code == kP2P) ? 'L' : 'R';
        if (m_checkDirectCode.isChecked()) fresh->link_state = 'L';
        fresh->is_new = 1;
        m_pListDelivery->push_back(std::move(fresh));
    }

    m_listDelivery.SetItemText(row, 0, QString::number(row + 1));
    m_listDelivery.SetItemText(row, 1, m_comboAgency.currentText());
    m_listDelivery.SetItemText(row, 2, m_editAlias.text());
    m_listDelivery.SetItemText(row, 3, m_editLinkCode.text());
    // Read before the detail boxes are reset below, so the P2P notice can follow the write.
    const bool p2p = m_editLinkCode.text() == kP2P;
    for (int column = 0; column < m_listDelivery.GetColumnCount(); ++column)
        m_listDelivery.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);

    std::string err;
    const int result = ModifyDeliveryDao(SessionCopy(), *m_pListDelivery, &err);
    // Both lists are freed before any box is shown, so a box waiting for staff holds neither.
    stores.unlock();
    links.unlock();
    const bool written = WriteSucceeded("ModifyDeliveryDao", result, err);
    if (written && p2p) ShowMessage("P2P 연동되었습니다.");
    AnnounceChange();
    // m_bLinked applies to one save only, so the next manual save is not marked linked.
    m_bLinked = 0;
    ResetDetail();
    if (m_comboStore.count() > 1) m_comboStore.setCurrentIndex(1);
    m_listDelivery.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    m_listDelivery.setFocus();
}

// ---- 코드발행 --------------------------------------------------------------------------------

namespace {

// Returns the box's button answer, which LinkAgencyStore compares with IDYES.
int ShowBox(const StoreLinkBox& box) {
    return ShowMessage(box.text, box.type, box.caption);
}

// An answer's boxes in their order; false once the program is ending, after which nothing more
// is shown or done.
bool ShowBoxes(const std::vector<StoreLinkBox>& boxes) {
    // Checked before each box, so once the program is ending no further box appears.
    for (const StoreLinkBox& box : boxes) {
        if (ProgramEnding()) return false;
        ShowBox(box);
    }
    return !ProgramEnding();
}

}  // namespace

// The background search works on this copy: the page's choices and each store copied under
// g_csCompanyList, so the worker never touches the shared list.
StoreLinkPageCopy CManageDeliveryDlg::LinkPageCopy() {
    StoreLinkPageCopy copy;
    copy.agencyName = S(m_comboAgency.currentText());
    copy.storeName = S(m_comboStore.currentText());
    std::lock_guard lock(g_csCompanyList);
    if (m_pListCompany)
        for (const auto& store : *m_pListCompany)
            if (store) copy.stores.push_back(*store);
    return copy;
}

void CManageDeliveryDlg::OnBnClickedIssueCode() {
    const std::string agency = Trimmed(m_comboAgency.currentText());
    if (IsOwnRiders(Q(agency))) {
        // The store's own riders need no agency call: the row is saved directly and stored as
        // linked.
        m_bLinked = 1;
        OnBnClickedSave();
        return;
    }
    // Staff must answer yes to the warning before the search starts; no or the program ending
    // stops here.
    if (ShowMessage("타 포스프로그램과 연동되어 있는 경우, Zentoba와 연동이 되지않거나 기존 "
                    "연동이 해제될 수 있으니 반드시 사용중인 배달대행사에 문의후 진행 바랍니다.",
                    MB_YESNO | MB_ICONWARNING, "연동") != IDYES ||
        ProgramEnding())
        return;
    SearchAgencyStore();
}

void CManageDeliveryDlg::SearchAgencyStore() {
    // Clears any mapping request left by an earlier 코드발행, so only this search's answer sets one.
    m_driver.ClearMappingRequested();
    StoreSearchStart start = m_driver.PrepareSearch(LinkPageCopy());
    if (!start.request) {
        ShowBox(start.refusal);
        return;
    }
    // One hold of the page from the search to the link's answer, the owner's choice and
    // question in between included: nothing of the page is used meanwhile. The choice dialog and
    // the question take input all the same, and the rest of the window goes on.
    auto busy = std::make_shared<BusyHold>(this);
    // Copied before the request is moved into the worker, since the answer handler needs the
    // agency name and business number.
    const StoreSearchRequest asked = *start.request;
    StartExchange<StoreSearchAnswer>(
        AnswerTarget(this), "store search for " + asked.agencyName,
        [request = std::move(*start.request)](std::stop_token) { return RunStoreSearch(request); },
        [this, busy, asked](StoreSearchAnswer& answer, bool failed) {
            using Outcome = StoreSearchAnswer::Outcome;
            // An exchange that ended in failure still gets a box, so staff see it.
            if (failed) answer.boxes.push_back({kExchangeFailedText, "확인"});
            m_driver.TakeSearch(answer);
            // Every way but a store found ends here, with the answer's boxes.
            if (answer.outcome != Outcome::Found) busy->Release();
            if (!answer.linkCode.empty()) m_editLinkCode.setText(Q(answer.linkCode));
            if (!ShowBoxes(answer.boxes)) return;
            switch (answer.outcome) {
                case Outcome::Found:
                    if (m_driver.HoldsChoice()) {
                        BindMapLinkList(m_dlgMapLink, m_driver, asked.agencyName);
                        // When the driver holds several matching stores, staff pick one in the
                        // map-link dialog; closing it without OK ends the link.
                        if (m_dlgMapLink.DoModal() != IDOK || ProgramEnding()) return;
                    }
                    // The same busy hold passes on to the link exchange.
                    LinkAgencyStore(asked.agencyName, asked.bizNo, busy);
                    return;
                case Outcome::MappingRequested:
                    // A mapping request is saved as a row; with m_bLinked unset, it is stored as
                    // requested unless its code is P2P or typed.
                    OnBnClickedSave();
                    m_driver.ClearMappingRequested();
                    return;
                case Outcome::NothingFound:
                    if (answer.p2p) OnBnClickedSave();
                    return;
                case Outcome::Failed:
                    return;
            }
        },
        /*holdBusy=*/false);
}

void CManageDeliveryDlg::LinkAgencyStore(const std::string& agencyName, const std::string& bizNo,
                                         const std::shared_ptr<BusyHold>& busy) {
    // With no request, the driver's refusal ends the flow; a refusal with empty text ends it
    // without a box.
    StoreLinkStart start = m_driver.PrepareLink(agencyName, bizNo);
    if (!start.request) {
        busy->Release();
        if (!start.refusal.text.empty()) ShowBox(start.refusal);
        return;
    }
    if (ShowBox(start.request->Question()) != IDYES || ProgramEnding()) return;
    // Kept apart from the moved request, so the box for an unknown outcome can still show the
    // code.
    const std::string linkCode = start.request->linkCode;
    StartExchange<StoreLinkAnswer>(
        AnswerTarget(this), "store link for " + agencyName,
        [request = std::move(*start.request)](std::stop_token) { return RunStoreLink(request); },
        [this, busy, linkCode](StoreLinkAnswer& answer, bool failed) {
            busy->Release();
            // Ended by an exception, the link may have reached the agency all the same.
            if (failed) answer.boxes.push_back(StoreLinkUnknownBox(0, linkCode));
            // Linked or not, an unknown outcome saves nothing: no row reads as linked, the page
            // keeps what staff chose for the next 코드발행.
            if (!ShowBoxes(answer.boxes)) return;
            if (!answer.linkCode.empty()) m_editLinkCode.setText(Q(answer.linkCode));
            // Only a confirmed link saves the row, with m_bLinked set so it is stored as linked,
            // and then the mapping request is cleared.
            if (!answer.linked) return;
            m_bLinked = 1;
            OnBnClickedSave();
            m_driver.ClearMappingRequested();
        },
        /*holdBusy=*/false);
}

void CManageDeliveryDlg::resizeEvent(QResizeEvent* event) {
    ManagePage::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The detail column starts 330 from the right edge; for example, at width 1000 the list is 610
    // wide, the panel starts at 650 and the fields at 670.
    const int a = w - 330;
    m_checkPosCalls.setGeometry(20, 20, w - 40, 50);
    m_checkProgramCalls.setGeometry(20, 80, w - 40, 50);
    m_staticTitle.setGeometry(20, 150, 200, 20);
    m_btnAdd.setGeometry(w - 500, 165, 60, 20);
    m_btnDelete.setGeometry(w - 430, 165, 60, 20);
    m_listDelivery.setGeometry(20, 190, w - 390, h - 210);
    m_staticDetail.setGeometry(w - 350, 155, 200, 20);
    m_groupDetail.setGeometry(w - 350, 185, 330, h - 205);
    m_staticAgency.setGeometry(a, 210, 115, 20);
    m_comboAgency.setGeometry(a, 230, 210, 22);
    m_staticAlias.setGeometry(a, 260, 210, 20);
    m_editAlias.setGeometry(a, 280, 210, 22);
    m_staticStore.setGeometry(a, 310, 210, 20);
    m_comboStore.setGeometry(a, 330, 210, 22);
    // Same rectangle as the store pair above; that pair is hidden in OnInitDialog.
    m_staticLinkCode.setGeometry(a, 310, 210, 20);
    m_editLinkCode.setGeometry(a, 330, 210, 22);
    m_btnSave.setGeometry(a, 360, 80, 20);
    // Same rectangle as Save; OnBnClickedDirectCode shows only one of the two.
    m_btnIssueCode.setGeometry(a, 360, 80, 20);
    m_btnCancel.setGeometry(w - 230, 360, 80, 20);
    m_checkDirectCode.setGeometry(a, 390, 150, 20);
    m_staticNotice.setGeometry(w - 333, 420, 300, 50);
}
