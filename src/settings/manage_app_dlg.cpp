/*
 * Edits the store-to-app links held in the shared AppList, which is guarded by g_csAppList. A row
 * click copies the record at that row into the detail boxes. Save copies the boxes back into that
 * record, or into a new one it appends. Delete flags the record instead. Both then pass the whole
 * list to ModifyAppDaoById at once. RefreshList stamps each record's list_index with its row, and
 * the handlers look records up by row through RecordAtRow. The open/close handler sends its
 * request off the window thread and takes the answer back on the page, where it finds the record
 * again by row before changing it.
 */
#include "settings/manage_app_dlg.h"

#include <mutex>

#include "controls/pending_exchange.h"
#include "core/http.h"
#include "core/log.h"
#include "core/peer_text.h"
#include "core/prompter.h"
#include "core/tagged_text.h"
#include "db/app_dao.h"
#include "db/dao.h"
#include "db/name_list_dao.h"
#include "platform/sale_status.h"
#include "platform/shared_state.h"

namespace {

// The app whose links carry the store's own name: its store name is not typed.
constexpr char kPaycast[] = "페이캐스트";
// The one app whose sale state the page could set.
constexpr char kWemakepriceO[] = "위메프오";

// The vendor's server as the boxes name it.
constexpr char kVendorServer[] = "배달앱 서버";

// The box of an open or close whose answer decided nothing: not known, with what to look at and
// what the exchange brought (an exchange cut off, the server failing, a reply that could not be
// read).
std::string SaleStatusUnknownText(bool closing, int exchangeCode) {
    // Built as the open or close line, then the line telling staff to look at the app, then the
    // cause from UnknownOutcomeLine on a line of its own; when that cause is empty, the text ends
    // after the second line.
    std::string text = std::string(closing ? "매장 폐점" : "매장 개점") +
                       " 결과를 확인하지 못했습니다.\n배달앱에서 매장 상태를 확인해 주세요.";
    if (const std::string cause = UnknownOutcomeLine(exchangeCode, kVendorServer); !cause.empty())
        text.append("\n").append(cause);
    return text;
}

}  // namespace

// Every widget is a member constructed with the page as its parent, and the object names set below
// give each one a fixed name that findChild can look up.
CManageAppDlg::CManageAppDlg(QWidget* parent)
    : ManagePage(parent),
      m_staticTitle("배달앱설정", this),
      m_listApp(this),
      m_btnAdd("추가", this),
      m_btnDelete("삭제", this),
      m_staticDetail("상세설정", this),
      m_groupDetail(this),
      m_staticApp("배달앱", this),
      m_staticAppStore("배달앱상호명", this),
      m_staticStore("가맹점상호", this),
      m_staticLinkCode("연동코드", this),
      m_comboApp(this),
      m_editAppStore(this),
      m_comboStore(this),
      m_editLinkCode(this),
      m_btnSave("저장", this),
      m_btnCancel("취소", this),
      m_btnOpenClose("개점", this) {
    setObjectName("CManageAppDlg");
    m_listApp.setObjectName("list");
    m_btnAdd.setObjectName("add");
    m_btnDelete.setObjectName("delete");
    m_comboApp.setObjectName("app");
    m_editAppStore.setObjectName("appStore");
    m_comboStore.setObjectName("store");
    m_editLinkCode.setObjectName("linkCode");
    m_btnSave.setObjectName("save");
    m_btnCancel.setObjectName("cancel");
    m_btnOpenClose.setObjectName("openClose");

    connect(&m_listApp, &CMyListCtrl::itemClicked, this, [this] { OnNMClickList(); });
    connect(&m_listApp, &CMyListCtrl::itemInserted, this, [this] { OnListItemInserted(); });
    connect(&m_btnAdd, &QPushButton::clicked, this, [this] { OnBnClickedAdd(); });
    connect(&m_btnDelete, &QPushButton::clicked, this, [this] { OnBnClickedDelete(); });
    connect(&m_btnSave, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    connect(&m_btnOpenClose, &QPushButton::clicked, this, [this] { OnBnClickedOpenClose(); });
    // QComboBox::activated fires only on a user's choice, so the SelectExactEntry calls of
    // ResetDetail and FillDetail run neither of these handlers and leave the store name box's
    // enabled state as it was.
    connect(&m_comboApp, &QComboBox::activated, this, [this] { OnCbnSelchangeApp(); });
    connect(&m_comboStore, &QComboBox::activated, this, [this] { OnCbnSelchangeStore(); });
}

void CManageAppDlg::OnInitDialog() {
    // m_bInit is false while the list is set up, and OnListItemInserted does nothing until it
    // turns true at the end of the setup.
    m_bInit = false;
    for (CMyMfcButton* button : {&m_btnAdd, &m_btnDelete, &m_btnSave, &m_btnOpenClose})
        StylePageButton(*button);
    StylePageButton(m_btnCancel, true);
    StylePageTitle(m_staticTitle);
    StylePageTitle(m_staticDetail);
    for (QLabel* label : {&m_staticStore, &m_staticApp, &m_staticAppStore, &m_staticLinkCode})
        StylePageLabel(*label, 16);
    StylePanelFrame(m_groupDetail);
    // Lowered beneath its siblings so the labels and boxes placed over the frame's area are drawn
    // on top of it.
    m_groupDetail.lower();

    SetUpPageList(m_listApp, 30);
    const char* captions[] = {"", "배달앱", "배달앱상호명", "가맹점상호"};
    const int widths[] = {100, 100, 200, 200};
    for (int column = 0; column < 4; ++column)
        m_listApp.InsertColumn(column, captions[column], LVCFMT_LEFT, widths[column]);
    for (int column = 0; column < 4; ++column)
        m_listApp.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
    m_bInit = true;

    // Cancel still writes the record's link_code into the hidden link code box, and Save clears
    // it.
    m_btnOpenClose.hide();
    m_editLinkCode.hide();
    m_staticLinkCode.hide();
}

void CManageAppDlg::ClearList() {
    m_listApp.DeleteAllItems();
    m_nRow = 0;
}

void CManageAppDlg::LoadDatabase() {
    // ClearList empties the list control only; the records stay in m_pListApp for RefreshList to
    // show again.
    ClearList();
    std::string err;
    // Read aside: a read that failed keeps the names the page offered (none before the first).
    std::vector<std::string> names;
    const int rc = SelectAppNameDao(SessionCopy(), names, &err);
    if (rc != DaoOk)
        LogPrint('e', "%s", ("LoadDatabase fail.[" + std::to_string(rc) + "] :" + err).c_str());
    // DaoEmpty counts as a read of no names, so the app box then holds just the blank entry.
    if (rc == DaoOk || rc == DaoEmpty) m_appNames = std::move(names);
    FillCombos();
}

void CManageAppDlg::FillCombos() {
    // Both boxes are rebuilt from scratch, each with kBlankEntry added among its sorted entries so
    // ResetDetail has an entry to select; null store records give no entry.
    m_comboApp.clear();
    for (const std::string& name : m_appNames) AddSortedEntry(m_comboApp, Q(name));
    AddSortedEntry(m_comboApp, kBlankEntry);
    m_comboStore.clear();
    if (m_pListCompany)
        for (const auto& store : *m_pListCompany)
            if (store) AddSortedEntry(m_comboStore, Q(store->comp_nm));
    AddSortedEntry(m_comboStore, kBlankEntry);
    ResetDetail();
}

void CManageAppDlg::RefreshList() {
    // Rows are numbered by records that are not null: records A, null, B give A row 0 shown as 1
    // and B row 1 shown as 2, and each record's list_index is set to its row so row and record
    // match.
    m_nRow = 0;
    if (!m_pListApp) return;
    for (auto& app : *m_pListApp) {
        if (!app) continue;
        app->list_index = m_nRow;
        m_listApp.InsertItem(m_nRow, QString());
        m_listApp.SetItemText(m_nRow, 0, QString::number(m_nRow + 1));
        m_listApp.SetItemText(m_nRow, 1, Q(app->app_name));
        m_listApp.SetItemText(m_nRow, 2, Q(app->app_comp_nm));
        m_listApp.SetItemText(m_nRow, 3, Q(app->comp_nm));
        ++m_nRow;
    }
    // Columns are resized only when records exist; with none they keep their widths.
    if (!m_pListApp->empty())
        for (int column = 0; column < m_listApp.GetColumnCount(); ++column)
            m_listApp.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
}

void CManageAppDlg::OnListItemInserted() {
    // After a row is appended, as by Add, the last row is selected and the app box takes focus for
    // the new link.
    if (!m_bInit) return;
    SelectLastRow(m_listApp);
    m_comboApp.setFocus();
}

void CManageAppDlg::ResetDetail() {
    SelectExactEntry(m_comboApp, kBlankEntry);
    SelectExactEntry(m_comboStore, kBlankEntry);
    m_editAppStore.clear();
}

void CManageAppDlg::FillDetail(const AppRecord& app) {
    SelectExactEntry(m_comboApp, Q(app.app_name));
    m_editAppStore.setText(Q(app.app_comp_nm));
    SelectExactEntry(m_comboStore, Q(app.comp_nm));
}

void CManageAppDlg::OnNMClickList() {
    const int row = m_listApp.GetSelectedIndex();
    // These checks come before the lock, so a click with no selection or on an empty list takes no
    // lock and leaves the boxes as they are.
    if (row < 0 || !m_pListApp || m_pListApp->empty()) return;
    std::lock_guard lock(g_csAppList);
    ResetDetail();
    const AppRecord* app = RecordAtRow(*m_pListApp, row);
    if (!app) return;
    FillDetail(*app);
    // Only a kWemakepriceO record sets the open/close text; for any other record the button keeps
    // the text it last had.
    if (app->app_name == kWemakepriceO) m_btnOpenClose.setText(app->is_open ? "폐점" : "개점");
}

void CManageAppDlg::OnCbnSelchangeApp() {
    // The store name box is disabled for kPaycast, whose store name follows the store box through
    // OnCbnSelchangeStore; disabling keeps whatever text the box held.
    m_editAppStore.setEnabled(m_comboApp.currentText() != kPaycast);
}

void CManageAppDlg::OnCbnSelchangeStore() {
    // Only with kPaycast chosen does the store name box copy the chosen store's name.
    if (m_comboApp.currentText() == kPaycast) m_editAppStore.setText(m_comboStore.currentText());
}

void CManageAppDlg::OnBnClickedAdd() {
    // Only a blank list row is added here; no record exists for it until Save finds none at the
    // selected row and makes one.
    AppendBlankRow(m_listApp, m_pListApp ? m_pListApp->size() : 0);
}

void CManageAppDlg::OnBnClickedDelete() {
    if (!m_pListApp) return;
    // The lock is taken before the selection is read and held through the write, so the row, the
    // record at it and the list written agree.
    std::unique_lock lock(g_csAppList);
    const int row = m_listApp.GetSelectedIndex();
    if (row >= 0 && !m_pListApp->empty()) {
        ResetDetail();
        AppRecord* app = RecordAtRow(*m_pListApp, row);
        m_listApp.DeleteItem(row);
        // The record stays in the list, flagged deleted and modified, and its list_index of -1
        // ties it to no row; RenumberRows then renumbers the rows from the deleted one down.
        if (app) {
            app->is_modified = 1;
            app->is_deleted = 1;
            app->list_index = -1;
        }
        RenumberRows(m_listApp, row, [&](int at) { return RecordAtRow(*m_pListApp, at); });
    }
    std::string err;
    // The whole list is passed, even when no row was selected and nothing was flagged.
    const int result = ModifyAppDaoById(SessionCopy(), *m_pListApp, &err);
    // A failure's box waits for staff: the workers that read the links do not wait with it.
    lock.unlock();
    WriteSucceeded("ModifyAppDaoById", result, err);
}

void CManageAppDlg::OnBnClickedSave() {
    if (!m_pListApp) return;
    int row = m_listApp.GetSelectedIndex();
    // Checked in the order app, app store name, store; the first one missing shows its box and
    // nothing is written. A store name of spaces alone counts as missing.
    if (IsNoChoice(m_comboApp)) {
        ShowMessage("배달앱을 선택해주세요.");
        return;
    }
    if (Trimmed(m_editAppStore.text()).empty()) {
        ShowMessage("배달앱상호를 입력해주세요.");
        return;
    }
    if (IsNoChoice(m_comboStore)) {
        ShowMessage("가맹점상호를 선택해주세요.");
        return;
    }

    // The boxes above were shown with no list held.
    std::unique_lock companies(g_csCompanyList);
    // The company list is locked before the app list, since FindStoreByName below reads it; both
    // are let go, in reverse order, before WriteSucceeded.
    std::unique_lock links(g_csAppList);
    AppRecord* app = RecordAtRow(*m_pListApp, row);
    std::unique_ptr<AppRecord> fresh;
    // No record at the row: with no selection (row -1) a new row is appended at the end, while a
    // blank row left by Add keeps its place; either way the new record takes that row as its
    // list_index.
    if (!app) {
        if (row < 0) {
            row = m_listApp.GetItemCount();
            m_listApp.InsertItem(row, QString());
        }
        fresh = std::make_unique<AppRecord>();
        fresh->list_index = row;
        app = fresh.get();
    }
    app->app_name = S(m_comboApp.currentText());
    app->app_comp_nm = S(m_editAppStore.text());
    app->comp_nm = S(m_comboStore.currentText());
    // comp_id is set only when a store of that name is found; otherwise the record keeps the
    // comp_id it had.
    if (m_pListCompany)
        if (const CompanyRecord* store = FindStoreByName(*m_pListCompany, app->comp_nm))
            app->comp_id = store->comp_id;
    // app_code joins the two names with nothing between them, so app "A" with store name "B" gives
    // "AB".
    app->app_code = app->app_name + app->app_comp_nm;
    app->is_modified = 1;
    // The new record joins the list only after its fields are filled, and is marked new as well as
    // modified.
    if (fresh) {
        fresh->is_new = 1;
        m_pListApp->push_back(std::move(fresh));
    }

    // The row shows the boxes' text as chosen and typed, not the record's fields read back.
    m_listApp.SetItemText(row, 0, QString::number(row + 1));
    m_listApp.SetItemText(row, 1, m_comboApp.currentText());
    m_listApp.SetItemText(row, 2, m_editAppStore.text());
    m_listApp.SetItemText(row, 3, m_comboStore.currentText());
    for (int column = 0; column < m_listApp.GetColumnCount(); ++column)
        m_listApp.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);

    std::string err;
    const int result = ModifyAppDaoById(SessionCopy(), *m_pListApp, &err);
    links.unlock();
    companies.unlock();
    WriteSucceeded("ModifyAppDaoById", result, err);
    // After the write the boxes are reset to blank and the hidden link code box is cleared.
    ResetDetail();
    m_editLinkCode.clear();
}

void CManageAppDlg::OnBnClickedCancel() {
    const int row = m_listApp.GetSelectedIndex();
    if (row < 0 || !m_pListApp) return;
    std::lock_guard lock(g_csAppList);
    const AppRecord* app = m_pListApp->empty() ? nullptr : RecordAtRow(*m_pListApp, row);
    // A selected row with no record is a blank row from Add that was never saved, and Cancel
    // removes it.
    if (!app) {
        m_listApp.DeleteItem(row);
        return;
    }
    // The boxes are refilled from the record, dropping any edits not saved.
    ResetDetail();
    m_editLinkCode.clear();
    FillDetail(*app);
    m_editLinkCode.setText(Q(app->link_code));
}

void CManageAppDlg::OnBnClickedOpenClose() {
    // The record's fields are copied under the lock, which is let go before the exchange starts,
    // so no list is held while the platform answers.
    const int row = m_listApp.GetSelectedIndex();
    std::string request;
    std::string appCompName;
    int wasOpen = 0;
    if (m_pListApp) {
        std::lock_guard lock(g_csAppList);
        if (const AppRecord* app = RecordAtRow(*m_pListApp, row)) {
            wasOpen = app->is_open;
            appCompName = app->app_comp_nm;
            // An open record asks for CLOSE and a closed one for OPEN: app_comp_nm "A" while open
            // gives <APP_COMP_NAME>A</APP_COMP_NAME><STATUS>CLOSE</STATUS>.
            request = "<APP_COMP_NAME>" + app->app_comp_nm + "</APP_COMP_NAME><STATUS>" +
                      (wasOpen ? "CLOSE" : "OPEN") + "</STATUS>";
        }
    }
    // An empty request means no list was set or no record was found at the selected row.
    if (request.empty()) {
        ShowMessage("매장정보를 찾을수 없습니다.", MB_OK | MB_ICONWARNING, "경고");
        return;
    }
    // result is SetStoreSaleStatus's return, which the answer below reads as success when 0; reply
    // is the tagged text from which RESULT_CODE and MESSAGE are taken.
    struct SaleReply {
        int result = 0;
        std::string reply;
        int exchangeCode = 0;  // what the exchange brought, when no code of the vendor's decided
    };
    // The platform answers beside the window; the page stays busy until its answer is in.
    auto busy = std::make_shared<BusyHold>(this);
    // The worker captures only the request, never the page. The answer runs on the page through
    // AnswerTarget, and busy is shared into it so that the hold lasts until Release.
    StartExchange<SaleReply>(
        AnswerTarget(this), "store sale status",
        [request](std::stop_token) {
            SaleReply answer;
            answer.result = SetStoreSaleStatus(request, answer.reply, answer.exchangeCode);
            return answer;
        },
        [this, busy, row, wasOpen, appCompName](SaleReply& answer, bool failed) {
            // Released first, so every box below is shown with the page no longer held busy.
            busy->Release();
            // Decided on the exchange's own code: the result may be a vendor's code of the same
            // number (a 500, a 12002 of its own), which is its refusal.
            const int exchangeCode = failed ? 0 : answer.exchangeCode;
            if (failed || LeavesOutcomeUnknown(exchangeCode)) {
                // The request went out and no answer decided (none was read, the server failed,
                // the reply could not be read): the vendor may have taken it. Nothing is
                // flipped, and the vendor has no read of the state to ask: staff look at the
                // app, and a press sends the same request again.
                LogPrintW('w', "[CManageAppDlg] no answer read to the sale status " +
                                   std::string(wasOpen ? "CLOSE" : "OPEN") + " of " + appCompName +
                                   ": " +
                                   (failed ? std::string("the exchange ended")
                                           : UnknownOutcomeLine(exchangeCode, kVendorServer)));
                ShowMessage(SaleStatusUnknownText(wasOpen != 0, exchangeCode),
                            MB_OK | MB_ICONWARNING, "경고");
                return;
            }
            // A nonzero result with a decided exchange is the vendor's refusal. The box reads as
            // the bracketed RESULT_CODE, a space and MESSAGE, with ServerFailureLine's cause added
            // on its own line when it has one.
            if (answer.result != 0) {
                // The vendor's code and words, quoted as a peer's; a request that never reached
                // it, the cause too.
                std::string text = '[' + QuotedPeerText(TaggedValue(answer.reply, "RESULT_CODE")) +
                                   "] " + QuotedPeerText(TaggedValue(answer.reply, "MESSAGE"));
                if (const std::string cause = ServerFailureLine(exchangeCode); !cause.empty())
                    text.append("\n").append(cause);
                ShowMessage(text, MB_OK | MB_ICONWARNING, "경고");
                return;
            }
            // The lock is taken again and the record found anew by row, since the list may have
            // changed while the exchange ran.
            std::lock_guard lock(g_csAppList);
            AppRecord* app = RecordAtRow(*m_pListApp, row);
            // The list was reloaded meanwhile with another store on the row: the platform took
            // the change for the store asked about, and the next reload shows it.
            if (!app || app->app_comp_nm != appCompName) return;
            // is_open flips against the state the request was built from, not against the record's
            // current value.
            app->is_open = wasOpen ? 0 : 1;
            app->is_modified = 1;
            m_btnOpenClose.setText(app->is_open ? "폐점" : "개점");
            std::string err;
            // The write happens with g_csAppList still held by the guard above.
            WriteSucceeded("ModifyAppDaoById", ModifyAppDaoById(SessionCopy(), *m_pListApp, &err),
                           err);
        },
        /*holdBusy=*/false);
}

void CManageAppDlg::resizeEvent(QResizeEvent* event) {
    ManagePage::resizeEvent(event);
    // The detail panel is 330 wide at the right, and a = w - 330 is its contents' left edge, 20
    // inside the frame at w - 350. For w = 1000 the list spans x 20 to 610, the add and delete
    // buttons sit at 500 and 570, and the boxes start at 670.
    const int w = width();
    const int h = height();
    const int a = w - 330;
    m_staticTitle.setGeometry(20, 20, 200, 20);
    m_btnAdd.setGeometry(w - 500, 20, 60, 20);
    m_btnDelete.setGeometry(w - 430, 20, 60, 20);
    m_listApp.setGeometry(20, 50, w - 410, h - 70);
    m_staticDetail.setGeometry(w - 350, 20, 200, 20);
    m_groupDetail.setGeometry(w - 350, 45, 330, h - 65);
    m_staticApp.setGeometry(a, 70, 80, 20);
    m_comboApp.setGeometry(a, 90, 210, 20);
    m_staticAppStore.setGeometry(a, 120, 210, 20);
    m_editAppStore.setGeometry(a, 140, 210, 20);
    m_staticStore.setGeometry(a, 170, 210, 20);
    m_comboStore.setGeometry(a, 190, 210, 20);
    m_staticLinkCode.setGeometry(a, 220, 210, 20);
    m_editLinkCode.setGeometry(a, 240, 210, 20);
    m_btnSave.setGeometry(a, 270, 80, 20);
    m_btnCancel.setGeometry(a + 100, 270, 80, 20);
    // The open/close button at a + 220, 80 wide, ends at w - 30, inside the panel's right edge at
    // w - 20.
    m_btnOpenClose.setGeometry(a + 220, 270, 80, 20);
}
