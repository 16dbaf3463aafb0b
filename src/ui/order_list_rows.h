#pragma once
#include <functional>
#include <span>
#include <string>

#include "controls/my_list_ctrl.h"
#include "core/checked_amount.h"
#include "core/order_record.h"
#include "ui/order_list_format.h"
#include "ui/order_list_texts.h"

// What the order lists do alike with their rows. Each row keeps the address of the record it
// shows as its item data, and the record the row's index in list_index.

struct ListColumn {
    const char* heading;
    int format;
    int width;
};

// Empties the list, gives it grid lines, full-row select and double buffering, the columns,
// and columns that cannot be dragged wider or narrower.
void SetUpOrderList(CMyListCtrl& list, std::span<const ListColumn> columns);

// Before a fill that rebuilds the list: every row and its colours gone, every record of the
// map to be drawn on a row of its own again.
void ClearRowsForFill(CMyListCtrl& list, OrderMap* map);

// The row a record of a fill is drawn on: a row of its own appended at rowCount (which grows)
// when it has none yet or its row is gone, else the row it took over. The row keeps the
// record's address; the record is told its row.
int RowForRecord(CMyListCtrl& list, OrderRecord& order, int& rowCount, const QString& label);

// The fill of the delivery lists: the records of the map from the newest order back, those
// still to be drawn, placed less than a day ago, in a state of the letters, one row per order
// showing its newest delivery request (among records of one order, a later one with a higher
// dlvy_id takes over the earlier one's row). `draw` writes a record's row; `newRow` is told of
// each order that got a row of its own.
void FillOneRowPerOrder(CMyListCtrl& list, OrderMap* map, const std::string& statuses,
                        int& rowCount, const QString& label,
                        const std::function<void(OrderRecord& order, int row)>& draw,
                        const std::function<void(const OrderRecord& order)>& newRow = {});

// FillOneRowPerOrder a part at a time: the map's records are taken when the fill is made, and
// each Step goes on from where the last one stopped. The records must stay in place (and the
// list's rows be left alone) until the fill is done or dropped.
class OneRowPerOrderFill {
  public:
    using Draw = std::function<void(OrderRecord& order, int row)>;
    using NewRow = std::function<void(const OrderRecord& order)>;

    OneRowPerOrderFill(CMyListCtrl& list, OrderMap* map, std::string statuses, QString label,
                       Draw draw, NewRow newRow = {});
    // Goes on until every record is placed, or `enough` (when given) says so after one; true
    // once every record is placed.
    bool Step(int& rowCount, const std::function<bool()>& enough = {});

  private:
    void Place(OrderRecord& order, int& rowCount);

    CMyListCtrl& m_list;
    const std::string m_statuses;
    const QString m_label;
    const Draw m_draw;
    const NewRow m_newRow;
    const ListDateTime m_now;
    // Oldest first; placed from the newest back.
    std::vector<OrderRecord*> m_orders;
    size_t m_placed = 0;
    int m_prevOrderId = -1;
    int m_prevDlvyId = -1;
    int m_prevRow = 0;
};

// The cells of a row of the delivery lists (in progress and completed) and the colours they
// share (order time, state, delivery state; `zero` for a delivery not yet asked of an agency),
// all but the address cell, which each list writes its own way. inPlace: the rows of a search
// rewritten, amounts then plain digits without the discount.
void DrawDeliveryRow(CMyListCtrl& list, int row, OrderRecord& order, bool inPlace,
                     DeliveryZero zero);

// What a completed order adds to the totals: its price and delivery price less the discount.
CheckedAmount OrderAmount(const OrderRecord& order);

// A search on rows just drawn from the map: the rows `keep` accepts stay, their records
// renumbered to where they now stand; the others go with their colours, their records at -1.
void KeepRowsWhere(CMyListCtrl& list,
                   const std::function<bool(int row, const OrderRecord* order)>& keep);

// The search of the delivery lists: rows whose address cell contains `address` and whose
// order's app_order_code contains `orderNo`, each only when given (case counts).
void KeepRowsOfSearch(CMyListCtrl& list, int addressColumn, const std::string& address,
                      const std::string& orderNo);
