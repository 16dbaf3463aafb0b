/*
 * Shows the owner's stores from the shared company list, which is guarded by g_csCompanyList, and
 * decodes each store's delivery_type into order-type words for the list and checkboxes for the
 * detail panel. OnInitDialog hides every button and makes the boxes read-only, so a row click,
 * which copies the record at that row into the boxes, is what staff use. The checkboxes snap back
 * to the record's flags when clicked. The save, delete, address check and sync handlers stay
 * connected. Save copies the boxes and the last verified address (m_verified) into a record and
 * writes the whole list, while the address check and sync run off the window thread and take their
 * answers on the page.
 */
#include "settings/manage_company_dlg.h"

#include <climits>
#include <cstdlib>
#include <mutex>

#include "controls/pending_exchange.h"
#include "core/log.h"
#include "core/prompter.h"
#include "db/database.h"
#include "db/store_dao.h"
#include "platform/shared_state.h"
#include "platform/store_sync.h"
#include "settings/store_address_check.h"

namespace {

// Indexed by kind: ForEachOrderType's kinds 0 to 4, the list's words and m_checkOrderType all use
// this order.
constexpr const char* kOrderTypeNames[5] = {"배달", "포장", "방문예약", "배달예약", "테이블오더"};

// The number of delivery_type tested from the left: each kind takes its digit when the rest
// of the number lies in that kind's range.
template <class OnKind>
void ForEachOrderType(const std::string& deliveryType, OnKind onKind) {
    // The platform's number; one that does not fit an int names no kind.
    int rest = TextToInt(deliveryType);
    if (rest == INT_MAX || rest == INT_MIN) rest = 0;
    // Each kind owns one decimal place, from the ten-thousands down, and is taken when the rest
    // lies in [unit, 2 * unit). For 11001, kind 0 takes 10000 leaving 1001, kind 1 takes 1000
    // leaving 1, the hundreds and tens find nothing, and the final 1 gives kind 4. A rest too
    // large for a place blocks every lower place, so 21001 or 2 names no kind.
    int unit = 10000;
    for (int kind = 0; kind < 4; ++kind, unit /= 10) {
        if (rest >= unit && rest < 2 * unit) {
            onKind(kind);
            rest %= unit;
        }
    }
    // The ones place is tested for equality, so kind 4 is named only when exactly 1 is left.
    if (rest == 1) onKind(4);
}

}  // namespace

std::string OrderTypeWords(const std::string& deliveryType) {
    std::string words;
    ForEachOrderType(deliveryType, [&](int kind) {
        // A space goes before every kind except kind 0; 11001 gives names 0, 1 and 4 separated by
        // single spaces.
        if (kind > 0) words += ' ';
        words += kOrderTypeNames[kind];
    });
    return words;
}

std::array<int, 5> OrderTypeFlagsOf(const std::string& deliveryType) {
    std::array<int, 5> flags{};
    // 11001 gives {1, 1, 0, 0, 1}; a number naming no kind leaves all five at 0.
    ForEachOrderType(deliveryType, [&](int kind) { flags[kind] = 1; });
    return flags;
}

CManageCompanyDlg::CManageCompanyDlg(QWidget* parent)
    : ManagePage(parent),
      m_staticTitle("상호정보", this),
      m_listCompany(this),
      m_btnSync("동기화", this),
      m_btnAdd("추가", this),
      m_btnDelete("삭제", this),
      m_staticDetail("상세정보", this),
      m_groupDetail(this),
      m_staticName("가맹점상호", this),
      m_staticBizNo("사업자번호", this),
      m_staticOwner("대표자명", this),
      m_staticPhone("전화번호", this),
      m_staticJibun("지번주소", this),
      m_staticRoad("도로명주소", this),
      m_staticAddrDetail("상세주소", this),
      m_staticOrderType("주문 종류", this),
      m_staticDiscount(" 포장 할인율", this),
      m_staticReservation("방문예약 제한", this),
      m_editName(this),
      m_editBizNo(this),
      m_editOwner(this),
      m_editPhone(this),
      m_editJibun(this),
      m_editRoad(this),
      m_editAddrDetail(this),
      m_editDiscount(this),
      m_editReservation(this),
      m_btnJibunCheck("지번확인", this),
      m_btnRoadCheck("도로명확인", this),
      m_staticNotice(this),
      m_btnSave("저장", this),
      m_btnCancel("취소", this) {
    setObjectName("CManageCompanyDlg");
    m_listCompany.setObjectName("list");
    m_btnSync.setObjectName("sync");
    m_btnAdd.setObjectName("add");
    m_btnDelete.setObjectName("delete");
    m_editName.setObjectName("storeName");
    m_editBizNo.setObjectName("bizNo");
    m_editOwner.setObjectName("owner");
    m_editPhone.setObjectName("phone");
    m_editJibun.setObjectName("jibun");
    m_editRoad.setObjectName("road");
    m_editAddrDetail.setObjectName("addrDetail");
    m_editDiscount.setObjectName("discount");
    m_editReservation.setObjectName("reservation");
    m_btnJibunCheck.setObjectName("jibunCheck");
    m_btnRoadCheck.setObjectName("roadCheck");
    m_staticNotice.setObjectName("notice");
    m_btnSave.setObjectName("save");
    m_btnCancel.setObjectName("cancel");
    // The five checkboxes live in an array; each is parented to the page here, and its click
    // handler gets its own index.
    for (int kind = 0; kind < 5; ++kind) {
        QCheckBox& box = m_checkOrderType[kind];
        box.setParent(this);
        box.setText(kOrderTypeNames[kind]);
        box.setObjectName(QString("orderType%1").arg(kind));
        connect(&box, &QCheckBox::clicked, this, [this, kind] { OnOrderTypeClicked(kind); });
    }
    // The owner's box was never part of the view.
    m_staticOwner.hide();
    m_editOwner.hide();

    connect(&m_listCompany, &CMyListCtrl::itemClicked, this, [this] { OnNMClickList(); });
    connect(&m_listCompany, &CMyListCtrl::itemInserted, this, [this] { OnListItemInserted(); });
    connect(&m_btnAdd, &QPushButton::clicked, this, [this] { OnBnClickedAdd(); });
    connect(&m_btnDelete, &QPushButton::clicked, this, [this] { OnBnClickedDelete(); });
    connect(&m_btnJibunCheck, &QPushButton::clicked, this, [this] { OnBnClickedJibunCheck(); });
    connect(&m_btnRoadCheck, &QPushButton::clicked, this, [this] { OnBnClickedRoadCheck(); });
    connect(&m_btnSave, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    connect(&m_btnSync, &QPushButton::clicked, this, [this] { OnBnClickedSync(); });
    // textChanged fires on setText and clear as well as on typing. So every change of an address
    // box, including FillDetail, Cancel and an address check's answer, marks that address as
    // needing a check.
    connect(&m_editJibun, &QLineEdit::textChanged, this, [this] { m_bJibunCheck = 1; });
    connect(&m_editRoad, &QLineEdit::textChanged, this, [this] { m_bRoadCheck = 1; });
}

void CManageCompanyDlg::OnInitDialog() {
    // m_bInit is false during setup, so OnListItemInserted ignores rows until it is set.
    m_bInit = false;
    for (CMyMfcButton* button :
         {&m_btnSync, &m_btnAdd, &m_btnDelete, &m_btnJibunCheck, &m_btnRoadCheck, &m_btnSave})
        StylePageButton(*button);
    StylePageButton(m_btnCancel, true);
    StylePageTitle(m_staticTitle);
    StylePageTitle(m_staticDetail);
    StylePageLabel(m_staticNotice, 16, kWeightHeavy, kNoticeText);
    for (QLabel* label : {&m_staticName, &m_staticBizNo, &m_staticOwner, &m_staticPhone,
                          &m_staticJibun, &m_staticRoad, &m_staticAddrDetail, &m_staticOrderType,
                          &m_staticDiscount, &m_staticReservation})
        StylePageLabel(*label, 16);
    for (QCheckBox& box : m_checkOrderType) StylePageCheck(box, 16);
    StylePanelFrame(m_groupDetail);
    m_groupDetail.lower();

    SetUpPageList(m_listCompany, 36);
    const char* captions[] = {"",     "가맹점 상호", "사업자번호", "전화번호",
                              "주소", "주문종류",    "포장할인가", "방문예약 제한"};
    const int widths[] = {30, 100, 100, 100, 200, 200, 200, 200};
    for (int column = 0; column < 8; ++column)
        m_listCompany.InsertColumn(column, captions[column], LVCFMT_LEFT, widths[column]);
    for (int column = 0; column < 8; ++column)
        m_listCompany.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);

    m_bInit = true;
    m_bJibunCheck = 0;
    m_bRoadCheck = 0;
    // Every button of the page is hidden and every box made read-only, so after this the page
    // shows records without taking edits.
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{&m_btnAdd, &m_btnDelete, &m_btnJibunCheck, &m_btnRoadCheck,
                                         &m_btnSave, &m_btnCancel, &m_btnSync})
        hidden->hide();
    for (QLineEdit* edit : {&m_editName, &m_editBizNo, &m_editOwner, &m_editPhone, &m_editJibun,
                            &m_editRoad, &m_editAddrDetail, &m_editDiscount, &m_editReservation})
        edit->setReadOnly(true);
    for (QCheckBox& box : m_checkOrderType) box.setChecked(false);
    m_staticNotice.setText(
        "※ 변경사항이 있을 시, 사장님 사이트에서 수정후\n   재로그인 하시기 바랍니다.");
}

void CManageCompanyDlg::ClearList() {
    m_listCompany.DeleteAllItems();
    m_listCompany.ClearRowColors(-1, 1);
    m_nRow = 0;
}

void CManageCompanyDlg::LoadDatabase() {
    // Nothing is read here: the rows are only cleared, and RefreshList refills them from the
    // company list.
    ClearList();
}

void CManageCompanyDlg::FillRow(int row, const CompanyRecord& store) {
    // Column 4 shows the jibun address, column 5 the decoded order types, and columns 6 and 7 the
    // discount and reservation texts as stored.
    m_listCompany.SetItemText(row, 0, QString::number(row + 1));
    m_listCompany.SetItemText(row, 1, Q(store.comp_nm));
    m_listCompany.SetItemText(row, 2, Q(store.biz_no));
    m_listCompany.SetItemText(row, 3, Q(store.shop_phone));
    m_listCompany.SetItemText(row, 4, Q(JibunAddressText(store)));
    m_listCompany.SetItemText(row, 5, Q(OrderTypeWords(store.delivery_type)));
    m_listCompany.SetItemText(row, 6, Q(store.packing_discount));
    m_listCompany.SetItemText(row, 7, Q(store.reservation_people_cnt));
}

void CManageCompanyDlg::RefreshList() {
    m_nRow = 0;
    if (!m_pListCompany) return;
    for (auto& store : *m_pListCompany) {
        // Null records are skipped and take no row, and each shown record's list_index is set to
        // its row so row and record match.
        if (!store) continue;
        store->list_index = m_nRow;
        m_listCompany.InsertItem(m_nRow, QString());
        FillRow(m_nRow, *store);
        ++m_nRow;
    }
    // Sized to what they hold, so that names and addresses can be read whole.
    for (int column = 0; column < m_listCompany.GetColumnCount(); ++column)
        m_listCompany.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
}

void CManageCompanyDlg::OnListItemInserted() {
    if (!m_bInit) return;
    SelectLastRow(m_listCompany);
    // Only the address column is resized when a row is inserted.
    m_listCompany.SetColumnWidth(4, LVSCW_AUTOSIZE_USEHEADER);
    m_editName.setFocus();
}

void CManageCompanyDlg::ClearDetail() {
    for (QLineEdit* edit : {&m_editName, &m_editBizNo, &m_editOwner, &m_editPhone, &m_editJibun,
                            &m_editRoad, &m_editAddrDetail})
        edit->clear();
    for (QCheckBox& box : m_checkOrderType) box.setChecked(false);
    // m_orderType is zeroed along with the boxes, so a checkbox click after this puts its box back
    // to unchecked. The discount and reservation boxes are not cleared here; FillDetail overwrites
    // them.
    m_orderType = {};
}

void CManageCompanyDlg::FillDetail(const CompanyRecord& store) {
    m_editName.setText(Q(store.comp_nm));
    // The business number box shows owner and number together: owner_nm "K" and biz_no "123" show
    // as "K / 123".
    m_editBizNo.setText(Q(store.owner_nm + " / " + store.biz_no));
    m_editPhone.setText(Q(store.shop_phone));
    m_editJibun.setText(Q(JibunAddressText(store)));
    m_editRoad.setText(Q(RoadAddressText(store)));
    m_editAddrDetail.setText(Q(store.addr_detail));
    // m_orderType keeps the record's flags for OnOrderTypeClicked to restore.
    m_orderType = OrderTypeFlagsOf(store.delivery_type);
    for (int kind = 0; kind < 5; ++kind) m_checkOrderType[kind].setChecked(m_orderType[kind] != 0);
    m_editDiscount.setText(Q(store.packing_discount));
    m_editReservation.setText(Q(store.reservation_people_cnt));
}

void CManageCompanyDlg::OnNMClickList() {
    const int row = m_listCompany.GetSelectedIndex();
    // No selection, no list or an empty list leave the boxes as they are.
    if (row < 0 || !m_pListCompany || m_pListCompany->empty()) return;
    ClearDetail();
    if (const CompanyRecord* store = RecordAtRow(*m_pListCompany, row)) FillDetail(*store);
}

void CManageCompanyDlg::OnOrderTypeClicked(int kind) {
    // The click has already toggled the box; this sets it back to the record's flag, so the
    // checkboxes show delivery_type and cannot change it.
    m_checkOrderType[kind].setChecked(m_orderType[kind] != 0);
}

void CManageCompanyDlg::OnBnClickedAdd() {
    // Adds only a blank list row; Save makes the record for it.
    AppendBlankRow(m_listCompany, m_pListCompany ? m_pListCompany->size() : 0);
}

void CManageCompanyDlg::OnBnClickedDelete() {
    if (!m_pListCompany) return;
    std::unique_lock lock(g_csCompanyList);
    const int row = m_listCompany.GetSelectedIndex();
    if (row >= 0 && !m_pListCompany->empty()) {
        for (QLineEdit* edit :
             {&m_editName, &m_editBizNo, &m_editOwner, &m_editPhone, &m_editJibun, &m_editRoad,
              &m_editAddrDetail, &m_editDiscount, &m_editReservation})
            edit->clear();
        CompanyRecord* store = RecordAtRow(*m_pListCompany, row);
        m_listCompany.DeleteItem(row);
        // The record stays in the list, flagged deleted and modified, with list_index -1, and the
        // rows after it are renumbered.
        if (store) {
            store->is_modified = 1;
            store->is_deleted = 1;
            store->list_index = -1;
        }
        RenumberRows(m_listCompany, row, [&](int at) { return RecordAtRow(*m_pListCompany, at); });
    }
    std::string err;
    // The whole store list is written, even when nothing was selected.
    const int result = ModifyStoreCompDaoById(SessionCopy(), *m_pListCompany, &err);
    // The window's reload takes the agency links and the agency map, which come before the
    // stores in the lock order (platform/shared_state.h), and a failure's box waits for staff:
    // the store list is let go first.
    lock.unlock();
    WriteSucceeded("ModifyStoreCompDaoById", result, err);
    // AnnounceChange follows the write and its box, with the store list no longer held.
    AnnounceChange();
}

void CManageCompanyDlg::OnBnClickedSave() {
    if (!m_pListCompany) return;
    int row = m_listCompany.GetSelectedIndex();
    const std::pair<const QLineEdit*, const char*> required[] = {
        {&m_editName, "가맹점상호를 입력해주세요."},
        {&m_editBizNo, "사업자번호를 입력해주세요."},
        {&m_editOwner, "대표자명을 입력해주세요."},
        {&m_editPhone, "전화번호를 입력해주세요."},
        {&m_editJibun, "지번주소를 입력해주세요."},
        {&m_editRoad, "도로명주소를 입력해주세요."},
        {&m_editAddrDetail, "상세주소를 입력해주세요."}};
    // The first empty box, in this order, shows its own message and stops the save; text of spaces
    // alone counts as empty.
    for (const auto& [edit, message] : required) {
        if (Trimmed(edit->text()).empty()) {
            ShowMessage(message);
            return;
        }
    }
    // An address flag that is still set means that box changed since the last successful check, so
    // the save stops until a check clears both flags.
    if (m_bJibunCheck) {
        ShowMessage("지번 주소를 확인해주세요.");
        return;
    }
    if (m_bRoadCheck) {
        ShowMessage("도로명 주소를 확인해주세요.");
        return;
    }

    // The boxes above were shown with no list held.
    std::unique_lock lock(g_csCompanyList);
    CompanyRecord* store = RecordAtRow(*m_pListCompany, row);
    // No record at the row: with no selection (row -1) a list row is appended at the end, while a
    // blank row from Add keeps its place. The new record is added to the list at once and marked
    // new.
    if (!store) {
        if (row < 0) {
            row = m_listCompany.GetItemCount();
            m_listCompany.InsertItem(row, QString());
        }
        auto fresh = std::make_unique<CompanyRecord>();
        fresh->list_index = row;
        fresh->is_new = 1;
        store = fresh.get();
        m_pListCompany->push_back(std::move(fresh));
    }
    store->comp_nm = S(m_editName.text());
    store->biz_no = S(m_editBizNo.text());
    store->owner_nm = S(m_editOwner.text());
    store->shop_phone = S(m_editPhone.text());
    // The address parts and coordinates come from m_verified, the result of the last check, not
    // from the typed address boxes.
    store->jibun_addr1 = m_verified.jibun_addr1;
    store->jibun_addr2 = m_verified.jibun_addr2;
    store->jibun_addr3 = m_verified.jibun_addr3;
    store->jibun_addr4 = m_verified.jibun_addr4;
    store->jibun_addr_num = m_verified.jibun_addr_num;
    store->road_addr = m_verified.road_addr;
    store->road_addr_num = m_verified.road_addr_num;
    store->gps_lat = m_verified.gps_lat;
    store->gps_lan = m_verified.gps_lan;
    store->addr_detail = S(m_editAddrDetail.text());
    store->is_modified = 1;

    m_listCompany.SetItemText(row, 0, QString::number(row + 1));
    m_listCompany.SetItemText(row, 1, m_editName.text());
    m_listCompany.SetItemText(row, 2, m_editBizNo.text());
    m_listCompany.SetItemText(row, 3, m_editPhone.text());
    // Column 4 shows the typed jibun address and the detail joined by a space and trimmed: "A"
    // with an empty detail shows "A".
    m_listCompany.SetItemText(row, 4,
                              (m_editJibun.text() + " " + m_editAddrDetail.text()).trimmed());
    for (int column = 0; column < m_listCompany.GetColumnCount(); ++column)
        m_listCompany.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);

    std::string err;
    const int result = ModifyStoreCompDaoById(SessionCopy(), *m_pListCompany, &err);
    // As the delete: the store list is let go before the box and the window's reload.
    lock.unlock();
    WriteSucceeded("ModifyStoreCompDaoById", result, err);
    AnnounceChange();
    // Clearing the boxes after the write sets both address flags again through textChanged
    // wherever a box held text.
    for (QLineEdit* edit : {&m_editName, &m_editBizNo, &m_editOwner, &m_editPhone, &m_editJibun,
                            &m_editRoad, &m_editAddrDetail})
        edit->clear();
}

void CManageCompanyDlg::OnBnClickedCancel() {
    const int row = m_listCompany.GetSelectedIndex();
    if (row >= 0 && m_pListCompany) {
        const CompanyRecord* store =
            m_pListCompany->empty() ? nullptr : RecordAtRow(*m_pListCompany, row);
        // A selected row with a record is refilled from that record; a row without one is a blank
        // row from Add and is removed.
        if (store) {
            for (QLineEdit* edit : {&m_editName, &m_editBizNo, &m_editOwner, &m_editPhone,
                                    &m_editJibun, &m_editRoad, &m_editAddrDetail})
                edit->clear();
            m_editName.setText(Q(store->comp_nm));
            m_editBizNo.setText(Q(store->biz_no));
            m_editOwner.setText(Q(store->owner_nm));
            m_editPhone.setText(Q(store->shop_phone));
            m_editJibun.setText(Q(JibunAddressText(*store)));
            m_editRoad.setText(Q(RoadAddressText(*store)));
            m_editAddrDetail.setText(Q(store->addr_detail));
        } else {
            m_listCompany.DeleteItem(row);
        }
    }
    // m_verified is emptied and the flags are cleared after the boxes are filled, since those
    // setText calls set the flags through textChanged.
    m_verified = CompanyRecord();
    m_bJibunCheck = 0;
    m_bRoadCheck = 0;
}

void CManageCompanyDlg::CheckAddress(QLineEdit& typed, QLineEdit& other, bool jibun) {
    const std::string address = S(typed.text());
    // An empty address stops here with a box and sends nothing.
    if (address.empty()) {
        ShowMessage("주소를 입력해주세요.");
        return;
    }
    struct Checked {
        int result = 0;
        CompanyRecord verified;
    };
    // The search answers beside the window; the page stays busy until its answer is in.
    auto busy = std::make_shared<BusyHold>(this);
    StartExchange<Checked>(
        AnswerTarget(this), "store address check",
        [address, verified = m_verified](std::stop_token) mutable {
            Checked checked;
            checked.result = CheckStoreAddress(address, verified);
            checked.verified = std::move(verified);
            return checked;
        },
        [this, busy, &other, jibun](Checked& checked, bool failed) {
            busy->Release();
            if (failed) {
                ShowMessage(kExchangeFailedText);
                return;
            }
            // m_verified takes the search's record before the result is looked at, so a failed
            // search also replaces it.
            m_verified = std::move(checked.verified);
            if (checked.result != 0) {
                ShowMessage("주소 변환 실패\n정확한 주소를 입력해주세요.");
                // A failed search empties the other box, which sets that box's flag through
                // textChanged, so the save stays refused.
                other.clear();
                return;
            }
            // A found jibun address fills the road box and the other way round; the flags are
            // cleared after setText, which had set them.
            other.setText(Q(jibun ? RoadAddressText(m_verified) : JibunAddressText(m_verified)));
            m_bJibunCheck = 0;
            m_bRoadCheck = 0;
        },
        /*holdBusy=*/false);
}

void CManageCompanyDlg::OnBnClickedJibunCheck() {
    CheckAddress(m_editJibun, m_editRoad, true);
}

void CManageCompanyDlg::OnBnClickedRoadCheck() {
    CheckAddress(m_editRoad, m_editJibun, false);
}

void CManageCompanyDlg::OnBnClickedSync() {
    // Without a session nothing is fetched; the pages are only told to reload.
    if (!m_pSession) {
        AnnounceChange();
        return;
    }
    // The sync replaces the store records the other pages show: no page may be used until the
    // reload has shown the new ones (the rest of the window goes on). The stores are fetched
    // beside the window on a copy of the account and taken in on its thread.
    auto busy = std::make_shared<BusyHold>(parentWidget() ? parentWidget() : this);
    // The account is copied, so the worker and the answer use it without going through the session
    // pointer.
    const CZentoba account = *m_pSession;
    StartExchange<std::shared_ptr<ZentobaStores>>(
        AnswerTarget(this), "store sync",
        [account](std::stop_token) {
            return std::make_shared<ZentobaStores>(FetchZentobaStores(account));
        },
        [this, busy, account](std::shared_ptr<ZentobaStores>& fetched, bool failed) {
            // A failed exchange or an empty result releases the hold and shows the box;
            // AnnounceChange is not called on this path.
            if (failed || !fetched) {
                busy->Release();
                ShowMessage(kExchangeFailedText);
                return;
            }
            // A store list the platform did not give (refused, unreadable) leaves the lists as
            // they were, and one not written keeps the platform's in use: either is told (the
            // sync logged its cause), and the pages reload from what is in use.
            const int result = ApplyZentobaStores(account, *fetched);
            // The hold is released before AnnounceChange and any box, on both the applied and the
            // refused paths.
            busy->Release();
            AnnounceChange();
            if (result != 0) ShowMessage(kExchangeFailedText);
        },
        /*holdBusy=*/false);
}

void CManageCompanyDlg::resizeEvent(QResizeEvent* event) {
    ManagePage::resizeEvent(event);
    const int w = width();
    const int h = height();
    // a = w - 330 is the left edge of the detail contents, 20 inside the panel frame at w - 350.
    // The list, w - 390 wide from x 20, ends at w - 370, 20 before the frame.
    const int a = w - 330;
    m_staticTitle.setGeometry(20, 20, 200, 20);
    m_btnSync.setGeometry(w - 430, 20, 60, 20);
    m_listCompany.setGeometry(20, 50, w - 390, h - 70);
    m_staticDetail.setGeometry(w - 350, 20, 200, 20);
    m_groupDetail.setGeometry(w - 350, 45, 330, h - 65);
    m_staticName.setGeometry(a, 70, 80, 20);
    m_editName.setGeometry(a, 90, 210, 20);
    m_staticBizNo.setGeometry(a, 120, 210, 20);
    m_editBizNo.setGeometry(a, 140, 210, 20);
    m_staticPhone.setGeometry(a, 170, 210, 20);
    m_editPhone.setGeometry(a, 190, 210, 20);
    m_staticJibun.setGeometry(a, 220, 210, 20);
    m_editJibun.setGeometry(a, 240, 210, 20);
    // w - 110 equals a + 220, so the jibun check button lines up with the road check button below
    // it.
    m_btnJibunCheck.setGeometry(w - 110, 240, 80, 20);
    m_staticRoad.setGeometry(a, 270, 210, 20);
    m_editRoad.setGeometry(a, 290, 210, 20);
    m_btnRoadCheck.setGeometry(a + 220, 290, 80, 20);
    m_staticAddrDetail.setGeometry(a, 320, 210, 20);
    m_editAddrDetail.setGeometry(a, 340, 210, 20);
    m_staticOrderType.setGeometry(a, 370, 210, 20);
    // Each checkbox starts where the one before it ends (0 + 45 = 45, 45 + 45 = 90, 90 + 65 = 155,
    // 155 + 65 = 220), and the last ends at a + 295.
    const int typeX[] = {0, 45, 90, 155, 220};
    const int typeWidth[] = {45, 45, 65, 65, 75};
    for (int kind = 0; kind < 5; ++kind)
        m_checkOrderType[kind].setGeometry(a + typeX[kind], 390, typeWidth[kind], 20);
    m_staticDiscount.setGeometry(a, 420, 75, 20);
    m_staticReservation.setGeometry(a + 150, 420, 125, 20);
    m_editDiscount.setGeometry(a, 440, 100, 20);
    m_editReservation.setGeometry(a + 150, 440, 100, 20);
    m_staticNotice.setGeometry(a, 480, 300, 30);
    m_btnSave.setGeometry(a, 510, 80, 20);
    m_btnCancel.setGeometry(a + 100, 510, 80, 20);
}
