/*
 * Fills the store-choice dialog from whichever candidate list BindMapLinkList pointed it at, then
 * trims that list to the owner's answer. OnInitDialog walks the bound list through VisitBoundList,
 * turns each record into four column texts with its family's column function, and stores the
 * record's address in its row. OnBnClickedSelect and OnBnClickedCancel walk the same list again to
 * erase candidates, so the binding must not change between the showing and the button. The dialog
 * owns no records: every bound pointer comes from the driver's own lists.
 */
#include "settings/manage_delivery_map_link_dlg.h"

#include <QPainter>
#include <array>
#include <iterator>

#include "controls/font.h"

namespace {

constexpr int kWidth = 500;
constexpr int kHeight = 350;
constexpr COLORREF kBackground = RGB(26, 26, 26);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

using Columns = std::array<std::string, 4>;  // 상호, 상점코드, 전화번호, 주소

// Families whose records carry no store code leave the second column empty.
Columns MoacallColumns(const StoreSearchRecord& row) {
    using namespace moacall_row;
    return {row.field[arr_store_name], "", row.field[arr_store_phone], row.field[arr_store_addr]};
}
Columns DaligoColumns(const CombineNetStoreInfo& row) {
    using namespace daligo_row;
    return {row.field[store_nm], row.field[store_num], row.field[store_tel], row.field[store_addr]};
}
// Two address parts are joined with one space, e.g. "A-dong 12" and "2F" give "A-dong 12 2F".
Columns RoadvoyColumns(const RoadvoyStoreRecord& row) {
    return {row.team_name, "", row.tel, row.old_addr + ' ' + row.addr_desc};
}
Columns CombineNetColumns(const CombineNetStoreInfo& row) {
    using namespace combinenet_row;
    return {row.field[storeName], "", row.field[storeTel], row.field[storeAddress]};
}
Columns BeyondColumns(const BeyondStoreInfo& row) {
    return {row.store_name, "", row.store_phone, row.store_jibun_addr};
}
Columns SaenggakdaeroColumns(const StoreSearchRecord& row) {
    using namespace saenggakdaero_row;
    return {row.field[SHOP_NAME], row.field[SHOP_CD], row.field[TELNO], row.field[ADDR]};
}
Columns SharedColumns(const AgencyStoreInfo& row) {
    return {row.store_name, row.store_code, row.store_phone, row.store_addr};
}

}  // namespace

CManageDeliveryMapLinkDlg::CManageDeliveryMapLinkDlg(QWidget* parent)
    : ModalDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_title(QString::fromUtf8("매핑매장 선택"), this),
      m_listStore(this),
      m_btnSelect(QString::fromUtf8("선택"), this),
      m_btnCancel(QString::fromUtf8("취소"), this) {
    m_title.setObjectName("title");
    m_listStore.setObjectName("stores");
    m_btnSelect.setObjectName("select");
    m_btnCancel.setObjectName("cancel");
    setWindowTitle(QString::fromUtf8("매핑매장 선택"));

    QFont titleFont = MakeFont("맑은 고딕", 20, kWeightHeavy);
    titleFont.setUnderline(true);
    SkinLabel(m_title, titleFont, kWhite, kBackground);
    for (CMyMfcButton* button : {&m_btnSelect, &m_btnCancel}) {
        SkinButton(*button, kDarkFace, kWhite, kHoverFace, kWhite);
        button->setFont(MakeFont("맑은 고딕", 16, kWeightNormal));
    }

    m_listStore.SetFont(MakeFont("맑은 고딕", 30, kWeightNormal));
    // Full-row select lets a click anywhere on a candidate choose it.
    m_listStore.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_listStore.InsertColumn(0, QString::fromUtf8("상호"), LVCFMT_LEFT, 160);
    m_listStore.InsertColumn(1, QString::fromUtf8("상점코드"), LVCFMT_LEFT, 100);
    m_listStore.InsertColumn(2, QString::fromUtf8("전화번호"), LVCFMT_CENTER, 100);
    m_listStore.InsertColumn(3, QString::fromUtf8("주소"), LVCFMT_LEFT, 200);
    m_listStore.GetHeader().SetTextColor(kWhite);
    m_listStore.GetHeader().SetBkColor(kBlack);
    m_listStore.SetDefaultTextColor(kBlack);
    m_listStore.SetDefaultBkColor(kWhite);

    connect(&m_btnSelect, &QPushButton::clicked, this, [this] { OnBnClickedSelect(); });
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    // Fixed at 500 by 350; resizeEvent lays out the children from this size.
    setFixedSize(kWidth, kHeight);
}

template <class Visit>
void CManageDeliveryMapLinkDlg::VisitBoundList(Visit visit) {
    // With nothing bound, visit is never called: the list shows no rows, and Select and Cancel
    // erase nothing.
    Bindings& b = m_bindings;
    if (b.moacall)
        visit(*b.moacall, MoacallColumns);
    else if (b.daligo)
        visit(*b.daligo, DaligoColumns);
    else if (b.roadvoy)
        visit(*b.roadvoy, RoadvoyColumns);
    else if (b.combineNet)
        visit(*b.combineNet, CombineNetColumns);
    else if (b.beyond)
        visit(*b.beyond, BeyondColumns);
    else if (b.saenggakdaero)
        visit(*b.saenggakdaero, SaenggakdaeroColumns);
    else if (b.shared)
        visit(*b.shared, SharedColumns);
}

void CManageDeliveryMapLinkDlg::OnInitDialog() {
    setFixedSize(kWidth, kHeight);
    CentreWindow(true);
    // Each showing counts from zero. Inserting at m_nRow always appends, so the rows keep the
    // bound list's iteration order.
    m_nRow = 0;
    // Clears the rows of an earlier showing, whose stored addresses may point at records erased
    // since.
    m_listStore.DeleteAllItems();
    VisitBoundList([this](auto& rows, auto columns) {
        for (auto& [key, row] : rows) {
            const Columns texts = columns(row);
            const int item = m_listStore.InsertItem(m_nRow, QString());
            for (int column = 0; column < 4; ++column)
                m_listStore.SetItemText(item, column, Q(texts[column]));
            // The row itself: the choice keeps the row this item stands for.
            m_listStore.SetItemData(item, &row);
            ++m_nRow;
        }
    });
}

void CManageDeliveryMapLinkDlg::OnBnClickedSelect() {
    const int selected = m_listStore.GetSelectedIndex();
    // A negative index means nothing is chosen. Then kept is null, and since no record has a null
    // address, the erase below removes every candidate.
    const void* kept = selected >= 0 ? m_listStore.GetItemData(selected) : nullptr;
    VisitBoundList([kept](auto& rows, auto) {
        // Candidates are matched by address. The chosen record must still sit where OnInitDialog
        // stored it, or nothing would match and the list would be emptied.
        std::erase_if(rows, [kept](const auto& entry) { return &entry.second != kept; });
    });
    // Rows are cleared before ending so no item keeps an address into the trimmed list.
    m_listStore.DeleteAllItems();
    EndDialog(IDOK);
}

void CManageDeliveryMapLinkDlg::OnBnClickedCancel() {
    // Every candidate goes whatever row is selected.
    VisitBoundList([](auto& rows, auto) { rows.clear(); });
    m_listStore.DeleteAllItems();
    EndDialog(IDCANCEL);
}

void CManageDeliveryMapLinkDlg::resizeEvent(QResizeEvent* event) {
    ModalDialog::resizeEvent(event);
    const int w = width(), h = height();
    m_title.setGeometry(20, 20, 200, 30);
    // At 500 by 350 the list is 460 by 220 at (20, 70). The buttons sit at y 310, x 340 and x 420.
    m_listStore.setGeometry(20, 70, w - 40, h - 130);
    m_btnSelect.setGeometry(w - 160, h - 40, 60, 20);
    m_btnCancel.setGeometry(w - 80, h - 40, 60, 20);
}

void CManageDeliveryMapLinkDlg::paintEvent(QPaintEvent*) {
    // A one-pixel black frame one pixel inside the edge.
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(client, FromColorRef(kBackground));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // With a one-pixel pen the rectangle spans one pixel more than its size. For a 500-wide dialog
    // the lines fall on x 1 and x 498.
    painter.drawRect(client.adjusted(1, 1, -2, -2));
}

void BindMapLinkList(CManageDeliveryMapLinkDlg& dialog, StoreLinkDriver& driver,
                     const std::string& agencyName) {
    CManageDeliveryMapLinkDlg::Bindings& b = dialog.m_bindings;
    // Cleared first so a pointer bound for an earlier agency never stays set; VisitBoundList would
    // list the first one set.
    b = {};
    const std::optional<StoreFamily> family = StoreFamilyOf(agencyName);
    // An agency of no family leaves every binding null, so the dialog lists nothing.
    if (!family) return;
    switch (family->family) {
        case AgencyFamily::Moacall:
            b.moacall = &driver.MoacallStores();
            break;
        case AgencyFamily::Daligo:
            b.daligo = &driver.DaligoStores();
            break;
        case AgencyFamily::Roadvoy:
            b.roadvoy = &driver.RoadvoyStores();
            break;
        case AgencyFamily::CombineNet:
            b.combineNet = &driver.CombineNetStores();
            break;
        case AgencyFamily::Beyond:
            b.beyond = &driver.BeyondStores();
            break;
        case AgencyFamily::Saenggakdaero:
            b.saenggakdaero = &driver.SaenggakdaeroStores();
            break;
        // These three families share the driver's one AgencyStores list.
        case AgencyFamily::Delion:
        case AgencyFamily::VorlanDlvy:
        case AgencyFamily::MannaPlanet:
            b.shared = &driver.AgencyStores();
            break;
        default:  // no store search
            break;
    }
}
