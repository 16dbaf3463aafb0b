/*
 * Does what the order lists do alike with their rows, each of which holds two links: the list
 * item's data points at the OrderRecord it shows, and the record's list_index names its row.
 * ClearRowsForFill empties the list and marks every record pending. A fill, whole or in steps,
 * then walks the records from the newest back, gives each qualifying order a row through
 * RowForRecord and lets a later delivery request of the same order take over that row.
 * KeepRowsWhere and KeepRowsOfSearch trim a freshly filled list and renumber the records, while
 * DrawDeliveryRow and OrderAmount write the delivery cells and totals.
 */
#include "ui/order_list_rows.h"

#include <cstdlib>
#include <vector>

#include "core/pay_type.h"
#include "db/database.h"

void SetUpOrderList(CMyListCtrl& list, std::span<const ListColumn> columns) {
    list.DeleteAllItems();
    list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    int index = 0;
    for (const ListColumn& column : columns)
        list.InsertColumn(index++, QString::fromUtf8(column.heading), column.format, column.width);
    list.GetHeader().setSectionResizeMode(QHeaderView::Fixed);
}

void ClearRowsForFill(CMyListCtrl& list, OrderMap* map) {
    list.DeleteAllItems();
    list.ClearRowColors(-1, 1);
    if (!map) return;
    for (auto& [key, order] : *map) {
        order->list_refresh_pending = 1;
        order->list_row_pending = 1;
    }
}

// A record gets a new row when it is flagged or its index is out of range, e.g. list_index 7 on a
// 5-row list; otherwise it reuses list_index, which is how a later delivery request draws over the
// row Place handed it.
int RowForRecord(CMyListCtrl& list, OrderRecord& order, int& rowCount, const QString& label) {
    if (order.list_row_pending == 1 || order.list_index < 0 ||
        order.list_index >= list.GetItemCount()) {
        order.list_index = list.InsertItem(rowCount++, label);
        order.list_row_pending = 0;
    }
    list.SetItemData(order.list_index, &order);
    return order.list_index;
}

void FillOneRowPerOrder(CMyListCtrl& list, OrderMap* map, const std::string& statuses,
                        int& rowCount, const QString& label,
                        const std::function<void(OrderRecord& order, int row)>& draw,
                        const std::function<void(const OrderRecord& order)>& newRow) {
    if (!map) return;
    // The fill is stepped without `enough`, so every record is placed in this one call.
    OneRowPerOrderFill(list, map, statuses, label, draw, newRow).Step(rowCount);
}

OneRowPerOrderFill::OneRowPerOrderFill(CMyListCtrl& list, OrderMap* map, std::string statuses,
                                       QString label, Draw draw, NewRow newRow)
    : m_list(list),
      m_statuses(std::move(statuses)),
      m_label(std::move(label)),
      m_draw(std::move(draw)),
      m_newRow(std::move(newRow)),
      m_now(ListNow()) {
    // From the newest order back, whatever its key; the records of one order in the reverse
    // of their insertion, which for stored orders is their delivery rows in ascending id.
    if (map) m_orders = OrdersOldestFirst(*map);
}

// m_placed counts from the end of m_orders, so three records are placed at indices 2, 1 and 0;
// `enough` is asked after each one.
bool OneRowPerOrderFill::Step(int& rowCount, const std::function<bool()>& enough) {
    while (m_placed < m_orders.size()) {
        Place(*m_orders[m_orders.size() - 1 - m_placed++], rowCount);
        if (enough && enough()) break;
    }
    return m_placed == m_orders.size();
}

void OneRowPerOrderFill::Place(OrderRecord& order, int& rowCount) {
    // For a second record of the same order, a higher dlvy_id takes over the previous record's
    // row, while a lower or equal one is marked done and not drawn; e.g. dlvy_ids 3 then 5 of one
    // order put 5 on the row of 3.
    if (order.order_id == m_prevOrderId && m_prevOrderId != -1) {
        if (m_prevDlvyId < order.delivery.dlvy_id) {
            order.list_row_pending = 0;
            order.list_index = m_prevRow;
        } else {
            order.list_refresh_pending = 0;
        }
    }
    if (order.list_refresh_pending != 0) {
        // A map loaded before midnight may hold orders of more than a day ago.
        if (SpanDays(SpanSeconds(ParseListDateTime(order.order_datetime), m_now)) > 0) return;
        // An order qualifies when any letter of its order_status is among `statuses`, e.g. "OM"
        // takes "M"; an empty status never does.
        if (order.order_status.find_first_of(m_statuses) == std::string::npos) return;
        // Taken before RowForRecord, which changes list_index and the pending flag.
        const bool ownRow = order.list_row_pending == 1 || order.list_index < 0 ||
                            order.list_index >= m_list.GetItemCount();
        const int row = RowForRecord(m_list, order, rowCount, m_label);
        if (ownRow && m_newRow) m_newRow(order);
        m_draw(order, row);
        order.list_refresh_pending = 0;
    }
    m_prevOrderId = order.order_id;
    m_prevDlvyId = order.delivery.dlvy_id;
    m_prevRow = order.list_index;
}

void KeepRowsWhere(CMyListCtrl& list,
                   const std::function<bool(int row, const OrderRecord* order)>& keep) {
    for (int row = 0; row < list.GetItemCount();) {
        auto* order = static_cast<OrderRecord*>(list.GetItemData(row));
        if (keep(row, order)) {
            if (order) order->list_index = row;
            ++row;
            continue;
        }
        list.DeleteItem(row);
        list.ClearRowColors(row, 1);
        if (order) order->list_index = -1;
    }
}

void KeepRowsOfSearch(CMyListCtrl& list, int addressColumn, const std::string& address,
                      const std::string& orderNo) {
    // Rows without a record are dropped; an empty address or order number matches every row.
    KeepRowsWhere(list, [&](int row, const OrderRecord* order) {
        return order &&
               (address.empty() ||
                list.GetItemText(row, addressColumn).toStdString().find(address) !=
                    std::string::npos) &&
               (orderNo.empty() || order->app_order_code.find(orderNo) != std::string::npos);
    });
}

CheckedAmount OrderAmount(const OrderRecord& order) {
    return ReadLeadingAmount(order.order_price) + ReadLeadingAmount(order.dlvy_price) -
           Magnitude(ReadLeadingAmount(order.dc_price));
}

void DrawDeliveryRow(CMyListCtrl& list, int row, OrderRecord& order, bool inPlace,
                     DeliveryZero zero) {
    // Each row reads the clock itself, unlike a fill's single m_now.
    const ListDateTime now = ListNow();
    const ListDateTime ordered = ParseListDateTime(order.order_datetime);
    const OrderDeliveryPart& d = order.delivery;
    auto set = [&](int column, const std::string& text) {
        list.SetItemText(row, column, QString::fromStdString(text));
    };

    set(0, FormatHourMinute(ordered) + "\n(" + FormatSpan(SpanSeconds(ordered, now)) + ")");
    set(1, OrderKindCellText(order));
    set(2, order.comp_nm);
    // An empty state text leaves the cell as it was.
    if (const std::string state = OrderStateCellText(order.order_status); !state.empty())
        set(3, state);
    set(4, GetPayTypeName(order.paytype));
    set(5, DeliveryStateCellText(order, now, inPlace));
    set(7, d.cust_phone);
    const CheckedAmount agencyFee =
        ReadLeadingAmount(d.dlvy_base_charge) + ReadLeadingAmount(d.dlvy_surcharge);
    // A rewritten search row shows price plus delivery price with no discount, as plain digits; a
    // fresh row shows OrderAmount, which subtracts the discount. Column 6 is left to each list.
    if (inPlace) {
        set(8, FormatCheckedCount(ReadLeadingAmount(order.order_price) +
                                  ReadLeadingAmount(order.dlvy_price)));
        set(9, FormatCheckedCount(agencyFee));
    } else {
        set(8, FormatCheckedAmount(OrderAmount(order)));
        set(9, FormatCheckedAmount(agencyFee));
    }

    list.SetCellColor(row, 0, kListCellText, order.order_check == 0 ? kListUnseen : kListWhite);
    list.SetCellColor(row, 3, kListCellText, OrderStateColor(order.order_status));
    list.SetCellColor(row, 5, kListCellText, DeliveryStateColor(d.dlvy_status, zero));
}
