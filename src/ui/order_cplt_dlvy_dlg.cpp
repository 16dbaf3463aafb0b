/*
 * Lists the records of the today map, counting the completed ones for the summary. Rows come all
 * at once through FillList, or a part per event-loop turn through FillListInTurns and
 * FillSomeRows, which re-posts itself with a zero timer. A generation number lets StopFill void a
 * part that is already posted. OnOrderRedraw rebuilds the rows, or, while a search is shown,
 * rewrites the kept rows in place. A click opens the detail under a try-lock on g_mtxOrderList and
 * redraws afterwards.
 */
#include "ui/order_cplt_dlvy_dlg.h"

#include <QTimer>
#include <cstdio>
#include <mutex>

#include "controls/font.h"
#include "core/prompter.h"
#include "ui/modal_dialog.h"
#include "ui/order_list_rows.h"
#include "ui/order_list_texts.h"
#include "ui/window_turns.h"

namespace {

// Shown when a clicked row's record is no longer in the today map; the list is then redrawn.
constexpr char kOrderMissing[] = "주문 정보가 없습니다. 다시 확인해주세요.";

constexpr ListColumn kColumns[] = {
    {"접수시간\n(경과시간)", LVCFMT_CENTER, 70},
    {"주문종류", LVCFMT_CENTER, 60},
    {"상호", LVCFMT_CENTER, 70},
    {"접수상태", LVCFMT_CENTER, 60},
    {"결제", LVCFMT_CENTER, 160},
    {"배달상태\n(경과시간)", LVCFMT_CENTER, 70},
    {"고객주소", LVCFMT_LEFT, 200},
    {"고객연락처", LVCFMT_CENTER, 200},
    {"주문금액", LVCFMT_RIGHT, 200},
    {"대행료", LVCFMT_RIGHT, 200},
};
// Index of "고객주소" in kColumns. DrawRow writes the parcel address here, and the search matches the
// address against this column.
constexpr int kAddressColumn = 6;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

COrderCpltDlvyDlg::COrderCpltDlvyDlg(QWidget* parent)
    : ChildView(kDialogBackground, parent),
      m_listOrder(this),
      m_stcAddress(QString::fromUtf8("주 소"), this),
      m_stcOrderNo(QString::fromUtf8("주문 번호"), this),
      m_edtAddress(this),
      m_edtOrderNo(this),
      m_btnSearch(QString::fromUtf8("검 색"), this),
      m_dlgDetail(nullptr, nullptr, this) {
    setObjectName("COrderCpltDlvyDlg");
    OnInitDialog();
}

void COrderCpltDlvyDlg::OnInitDialog() {
    SkinButton(m_btnSearch, kDarkFace, kListWhite, kHoverFace, kListWhite);
    const QFont font = MakeFont("맑은 고딕", 16, kWeightNormal);
    SkinLabel(m_stcAddress, font, kCaptionText, kDialogBackground);
    SkinLabel(m_stcOrderNo, font, kCaptionText, kDialogBackground);
    m_edtAddress.setFont(font);
    m_edtOrderNo.setFont(font);

    SetUpOrderList(m_listOrder, kColumns);
    // Rows follow one line of this font: 50 pixels; the cells keep the list's own font.
    m_listOrder.SetFont(MakeFont("맑은 고딕", 50, kWeightNormal));
    m_listOrder.GetHeader().SetTextColor(kListWhite);
    m_listOrder.GetHeader().SetBkColor(kListBlack);
    m_listOrder.SetDefaultTextColor(kListBlack);
    m_listOrder.SetDefaultBkColor(kListWhite);

    connect(&m_listOrder, &CMyListCtrl::itemClicked, this,
            [this](int row, int) { OnClickList(row); });
    connect(&m_listOrder.GetHeader(), &QHeaderView::sectionClicked, this,
            [this](int item) { OnHeaderItemClick(item); });
    connect(&m_btnSearch, &QPushButton::clicked, this, [this] { OnBnClickedSearch(); });

    m_nRowCount = 0;
    m_nCpltCount = 0;
    m_nCpltAmount = 0;
    m_bSearching = 0;
}

// ---- Rows ----

void COrderCpltDlvyDlg::FillList(bool first, const std::string& statuses) {
    // With first unset the caller handles painting, as OnOrderRedraw, the search and the header
    // click do around RebuildRows.
    if (first) m_listOrder.SetRedraw(false);
    FillOneRowPerOrder(
        m_listOrder, m_pTodayOrderMap, statuses, m_nRowCount, m_strEmpty,
        [this](OrderRecord& order, int row) { DrawRow(order, row, false); },
        [this](const OrderRecord& order) { CountRow(order); });
    if (first) {
        m_listOrder.SetRedraw(true);
        m_listOrder.viewport()->update();
    }
}

void COrderCpltDlvyDlg::CountRow(const OrderRecord& order) {
    // One row per order, so an order counts once, whatever number of delivery rows it has.
    if (order.order_status != "E") return;
    ++m_nCpltCount;
    m_nCpltAmount += OrderAmount(order);
}

void COrderCpltDlvyDlg::FillListInTurns() {
    StartOver();
    m_bSearching = 0;
    m_turnFill = std::make_unique<OneRowPerOrderFill>(
        m_listOrder, m_pTodayOrderMap, kStateFilter, m_strEmpty,
        [this](OrderRecord& order, int row) { DrawRow(order, row, false); },
        [this](const OrderRecord& order) { CountRow(order); });
    FillSomeRows(m_turnFillGeneration);
}

void COrderCpltDlvyDlg::StopFill() {
    // Bumping the number voids a part that is already queued: one posted with 3 meets 4 here and
    // returns at its check.
    m_turnFill.reset();
    ++m_turnFillGeneration;
}

void COrderCpltDlvyDlg::FillSomeRows(unsigned fill) {
    // Also covers a queued part that runs after the fill was reset.
    if (!m_turnFill || fill != m_turnFillGeneration) return;
    const TurnBudget budget;
    // Painted once after the part, not after each of its rows.
    m_listOrder.SetRedraw(false);
    // Step returns true once the last row is in; the budget lambda ends this part when its time is
    // spent.
    const bool done = m_turnFill->Step(m_nRowCount, [&budget] { return budget.Spent(); });
    m_listOrder.SetRedraw(true);
    m_listOrder.viewport()->update();
    if (!done) {
        // The window paints and takes input between two parts.
        QTimer::singleShot(0, this, [this, fill] { FillSomeRows(fill); });
        return;
    }
    // Reset before the signal, so FillingInTurns is already false for filled()'s handlers.
    m_turnFill.reset();
    emit filled();
}

void COrderCpltDlvyDlg::DrawRow(OrderRecord& order, int row, bool inPlace) {
    DrawDeliveryRow(m_listOrder, row, order, inPlace, DeliveryZero::White);
    // The address cell is written from the delivery part after the shared delivery row is drawn.
    m_listOrder.SetItemText(row, kAddressColumn, Q(ParcelAddressText(order.delivery)));
}

void COrderCpltDlvyDlg::StartOver() {
    StopFill();
    ClearRowsForFill(m_listOrder, m_pTodayOrderMap);
    m_nRowCount = 0;
    m_nCpltCount = 0;
    m_nCpltAmount = 0;
}

void COrderCpltDlvyDlg::RebuildRows() {
    StartOver();
    FillList(false, kStateFilter);
}

std::intptr_t COrderCpltDlvyDlg::OnOrderRedraw(std::uintptr_t, std::intptr_t) {
    if (FillingInTurns()) {
        // The rows drawn so far may show a record as it was: the fill starts over.
        FillListInTurns();
        return 0;
    }
    m_listOrder.SetRedraw(false);
    // Not searching: a full synchronous rebuild. Searching: the filtered rows stay, and each is
    // rewritten only when its record is still in the map, because a row can hold the address of a
    // record the map no longer has.
    if (m_bSearching == 0) {
        RebuildRows();
    } else {
        const auto present = OrdersIn(m_pTodayOrderMap);
        for (int row = 0; row < m_listOrder.GetItemCount(); ++row) {
            auto* order = static_cast<OrderRecord*>(m_listOrder.GetItemData(row));
            if (!order || !present.contains(order)) continue;
            DrawRow(*order, row, true);
            // The record has just been redrawn, so its pending-refresh flag is cleared.
            order->list_refresh_pending = 0;
        }
    }
    m_listOrder.SetRedraw(true);
    m_listOrder.viewport()->update();
    return 0;
}

void COrderCpltDlvyDlg::GetSummaryText(std::string& text) const {
    // snprintf cuts the text at 159 bytes rather than writing past the buffer.
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "총 완료건수 : %d건       총 금액 : %s원", m_nCpltCount,
                  FormatCheckedAmount(m_nCpltAmount).c_str());
    text = buffer;
}

void COrderCpltDlvyDlg::ForgetRows() {
    StopFill();
    // Rows go before the records they point to are freed; the completed count and sum are left as
    // they were.
    m_listOrder.DeleteAllItems();
    m_listOrder.ClearRowColors(-1, 1);
    m_nRowCount = 0;
    m_bSearching = 0;
}

// ---- Search ----

void COrderCpltDlvyDlg::OnBnClickedSearch() {
    const std::string address = m_edtAddress.text().toStdString();
    const std::string orderNo = m_edtOrderNo.text().toStdString();
    m_listOrder.SetRedraw(false);
    // Every row is rebuilt and recounted first, so the summary keeps the day's totals and not
    // those of the kept rows.
    RebuildRows();
    if (address.empty() && orderNo.empty()) {
        m_bSearching = 0;
    } else {
        KeepRowsOfSearch(m_listOrder, kAddressColumn, address, orderNo);
        // A set flag makes later redraws rewrite these rows in place instead of rebuilding, so the
        // filtered set survives a change to an order.
        m_bSearching = 1;
    }
    m_listOrder.SetRedraw(true);
    m_listOrder.viewport()->update();
}

void COrderCpltDlvyDlg::OnHeaderItemClick(int item) {
    // Only "주문종류" (1) and "상호" (2) act; their rebuild drops any search.
    if (item != 1 && item != 2) return;
    m_listOrder.SetRedraw(false);
    RebuildRows();
    m_listOrder.SetRedraw(true);
    m_bSearching = 0;
}

// ---- Order detail ----

void COrderCpltDlvyDlg::OnClickList(int row) {
    // An empty list ignores the click without a message.
    if (m_listOrder.GetItemCount() == 0) return;
    // A click below the last row (-1) finds no record and takes the missing-order path.
    auto* order = row < 0 ? nullptr : static_cast<OrderRecord*>(m_listOrder.GetItemData(row));
    if (!order || !OrdersIn(m_pTodayOrderMap).contains(order)) {
        ShowMessage(kOrderMissing);
        OnOrderRedraw();
        return;
    }
    // DetailOpen stays true while m_pOrder is set, so the record must not move until it is cleared
    // below.
    m_dlgDetail.m_pOrder = order;
    {
        // Another detail of a finished order is open: this click shows nothing.
        std::unique_lock lock(g_mtxOrderList, std::try_to_lock);
        if (lock.owns_lock()) m_dlgDetail.DoModal();
    }
    m_dlgDetail.m_pOrder = nullptr;
    // The detail may have changed the record. The redraw and detailClosed follow even when the
    // lock was busy and nothing was shown.
    OnOrderRedraw();
    emit detailClosed();
}

// ---- Window ----

void COrderCpltDlvyDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_stcAddress.setGeometry(20, 20, 80, 20);
    m_edtAddress.setGeometry(100, 20, 200, 20);
    m_stcOrderNo.setGeometry(320, 20, 80, 20);
    m_edtOrderNo.setGeometry(400, 20, 200, 20);
    m_btnSearch.setGeometry(620, 20, 60, 20);
    // The list fills the space below the search row, with 20-pixel margins.
    m_listOrder.setGeometry(20, 60, width() - 40, height() - 80);
}
