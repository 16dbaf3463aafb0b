#pragma once
#include <functional>
#include <string>
#include <unordered_map>

#include "core/clock.h"
#include "core/order_record.h"
#include "core/session_records.h"
#include "db/database.h"

// The orders of the user's order database (QV.mdb): s_order, one row per order, its delivery
// rows in s_delivery, and s_order_dlvy_view, one row per order and delivery row (one with
// empty delivery columns for an order without a delivery row).
//
// Locks: every function holds g_csOrderDb from its first statement to its return (the marking
// of reported orders for each mark) and takes no other lock. A caller that also needs the
// open-order map takes g_csOrderMap first.
//
// Results follow the data-access convention: DaoOk, or DaoFailed with "[%d] %s" in *err (when
// err is given) at the first failing statement; what was written before it stays written and
// the records after it keep their pending flags for the next pass. "changed", when given, is
// set to 1 when the call read, inserted or updated at least one row, and never cleared.
// The session copy is carried, not consulted.
//
// Stored encrypted (lower-case hex of the stored-text cipher): cust_phone and menu_detail of
// s_order; jibun_addr4, jibun_addr_num, road_addr, road_addr_num, addr_detail, gps_lat,
// gps_lan and cust_phone of s_delivery. Everything else is stored as the record holds it.
//
// Loaded records: one per row of the view, appended to the map under their order_id after
// any record the map already held for it, in the order of the rows, so an order with two
// delivery rows gives two records, the newer delivery row first (open and today's orders).
// Their list_index is -1, db_insert_pending and db_update_pending 0, list_refresh_pending and
// list_row_pending 1, the order's cust_phone that of the delivery part (not in the history).
// The open-order reader's records (SelectOrders, SelectStoredOrder) carry the print mark
// (print_done) as s_order holds it; the other readers leave it 0.
// A failed reader leaves the map as it was.
// The statements of the start-up reads, of the insert's existence check and of the report,
// as they are prepared. Each finds its rows through an index of the order database (the
// tests read their query plans), so start-up and the insert cost the same with 100 or
// 100,000 stored orders.
namespace order_sql {
// Open orders: a slice of at most kOpenSliceOrders orders at a time, those after the last
// order_id read (the first slice after the reader's lowest), found through s_order_state; only
// their ids are sorted. The SQLite ODBC driver copies a statement's whole result before it
// gives the first row: read at once, 1,000 open orders of a busy store took 10 MiB for a moment,
// which the program's heap kept. The reader puts the orders and each order's delivery rows
// newest first itself: SQLite sorted the whole rows (85 columns, the encrypted menu among them)
// in a temporary tree, a quarter of the start-up's read at 1,000 open orders. The view has no
// print mark: it is read from s_order by the order's key beside each row (the start-up's reprint
// picks its orders from this read).
inline constexpr char kSelectOrderSlice[] =
    "SELECT *, (SELECT print_done FROM s_order AS p WHERE p.order_id = "
    "s_order_dlvy_view.order_id) AS print_done FROM s_order_dlvy_view WHERE order_id IN "
    "(SELECT order_id FROM s_order WHERE order_status IN ('M','O') AND +order_id > ? "
    "ORDER BY +order_id LIMIT ?)";
inline constexpr int kOpenSliceOrders = 100;
// Today's orders: every order has an id above the bound and few are today's, which the
// planner is told, or it would walk all of s_order by id to save the sort.
inline constexpr char kSelectTodayOrders[] =
    "SELECT * FROM s_order_dlvy_view WHERE order_id > ? "
    "AND likelihood(order_datetime >= ?, 0.001) ORDER BY order_id DESC, dlvy_id DESC";
// The delivery rows submitted since a time of the orders completed or cancelled since another:
// the finished orders through s_order_state (their state and order time), never a walk of
// s_delivery, which has no index on the submit time.
inline constexpr char kSelectFinishedDeliveries[] =
    "SELECT *, 0 AS print_done FROM s_order_dlvy_view WHERE order_id IN "
    "(SELECT order_id FROM s_order WHERE order_status IN ('C','E') AND order_datetime >= ?) "
    "AND dlvy_submit_datetime >= ? ORDER BY dlvy_id";
inline constexpr char kFindStoredOrder[] =
    "SELECT order_id FROM s_order WHERE app_nm = ? AND app_order_id = ? "
    "ORDER BY order_id LIMIT 1";
// The report reads the few columns it sends, not the eighty of the view: it runs beside the
// start-up's read of the open orders, which waits for the connection while it reads, and the
// never-reported query also gives it every open order of the day.
inline constexpr char kSelectReportedWindow[] =
    "SELECT order_id, app_nm, app_order_id, order_status, order_datetime, order_cplt_datetime, "
    "order_cancel_datetime, dlvy_id, order_total_price FROM s_order_dlvy_view "
    "WHERE order_status IN ('E') AND order_datetime BETWEEN ? AND ?";
inline constexpr char kSelectNeverReported[] =
    "SELECT order_id, app_nm, app_order_id, order_status, order_datetime, order_cplt_datetime, "
    "order_cancel_datetime, dlvy_id, order_total_price FROM s_order_dlvy_view "
    "WHERE order_datetime < ? AND set_data = FALSE";
inline constexpr char kMarkReported[] =
    "UPDATE s_order SET set_data = TRUE WHERE app_nm = ? AND app_order_id = ?";

// The indexes of the order database, as "name ON table (columns)": the template has them
// (schema/qv.sql) and AddMissingOrderIndexes gives them to a database made before they were.
inline constexpr const char* kIndexes[] = {
    "s_order_app_order ON s_order (app_nm, app_order_id)",
    "s_order_datetime ON s_order (order_datetime)",
    "s_order_state ON s_order (order_status, order_datetime)",
    "s_order_unsynced ON s_order (set_data, order_datetime)",
    "s_delivery_order ON s_delivery (order_id)",
    "s_delivery_link ON s_delivery (agc_link_code, dlvy_code)",
};
}  // namespace order_sql

// Creates every index of order_sql::kIndexes that the order database lacks; the rows are not
// touched. DaoOk, or DaoFailed with "[%d] %s" at the first that could not be made (the reads
// still work, only slower). Holds g_csOrderDb.
int AddMissingOrderIndexes(Database& orderDb, std::string* err);

class COrderDao {
  public:
    // The open orders ("O" and "M") with an order_id above lowestOrderId, newest first. An
    // empty order_delivery_type reads as "1"; the delivery part's pay_class follows paytype,
    // and a paytype that is no known code is logged as "payType error : %s" and gives "0".
    [[nodiscard]] static int SelectOrders(CZentoba session, int lowestOrderId, OrderMap& map,
                                          int* changed, std::string* err);

    // Every order of the current local day (from 00:00:00 on, any status) with an order_id
    // above lowestOrderId, newest first; order_delivery_type and pay_class as stored/unset.
    [[nodiscard]] static int SelectTodayOrders(CZentoba session, int lowestOrderId, OrderMap& map,
                                               int* changed, std::string* err);

    // Completed and cancelled orders whose order_datetime lies in [from, to], both ends
    // included. An empty order_delivery_type reads as "1"; the order's cust_phone stays empty.
    // The statement searches the index on order_datetime, so a month of a year's orders is
    // read without a pass over the year.
    //
    // Unlike the other readers it does not hold g_csOrderDb for its whole call: it reads
    // kHistorySliceOrders orders at a time in order time (every delivery row of an order in
    // the same slice), each slice under the lock by itself, so a writer waits for one slice at
    // most, however long the range. An order finished while the search runs is in the result
    // only if its slice is read after. goOn, when given, is asked before each slice, without
    // the lock: false ends the read there, with DaoOk and the map as it was; a failure does
    // the same with DaoFailed.
    [[nodiscard]] static int SelectHistoryOrders(CZentoba session, const LocalTime& from,
                                                 const LocalTime& to, OrderMap& map,
                                                 std::string* err,
                                                 const std::function<bool()>& goOn = {});
    // One slice: the orders after the last one read (its order_datetime twice, then its
    // order_id) up to the range's end, at most a number of them; from, to, from, -1 and the
    // number for the first slice.
    static constexpr char kHistorySql[] =
        "SELECT * FROM s_order_dlvy_view WHERE order_id IN (SELECT order_id FROM s_order "
        "WHERE order_datetime >= ? AND order_datetime <= ? AND (order_datetime > ? OR "
        "order_id > ?) AND +order_status IN ('E', 'C') ORDER BY order_datetime, order_id "
        "LIMIT ?)";
    static constexpr int kHistorySliceOrders = 200;

    // The orders SelectTodayOrders gives (lowestOrderId 0), in the same records and order, read
    // beside the window on db, a connection of the caller's own to the order database, without
    // g_csOrderDb: kTodaySliceOrders orders at a time in order time, each slice a statement of
    // its own, so a writer on the order connection waits for one slice at most (SQLite's lock
    // on the file), however many orders the day has. An order placed or changed while the read
    // runs is in the result as its slice found it. goOn as for SelectHistoryOrders.
    [[nodiscard]] static int ReadTodayOrders(Database& db, OrderMap& map, std::string* err,
                                             const std::function<bool()>& goOn = {});
    // One slice: the orders of today after the last one read (its order_datetime twice, then
    // its order_id), at most a number of them, each with its delivery rows newest first;
    // midnight, midnight, -1 and the number for the first slice.
    static constexpr char kTodaySql[] =
        "SELECT * FROM s_order_dlvy_view WHERE order_id IN (SELECT order_id FROM s_order "
        "WHERE order_datetime >= ? AND (order_datetime > ? OR order_id > ?) "
        "ORDER BY order_datetime, order_id LIMIT ?) ORDER BY order_id DESC, dlvy_id DESC";
    static constexpr int kTodaySliceOrders = 200;

    // Stores every record with db_insert_pending, in key order. An order already stored
    // (same app_nm and app_order_id) is not inserted again. A new row's order_id is the id
    // SQLite gave it; an existing one's is read back by its app name and order id. Delivery
    // ("1") and delivery-reservation ("4") orders get one s_delivery row (status as the
    // record holds it) unless they have one, whose id becomes the delivery part's dlvy_id.
    // An order stored already finished ("E" or "C") is masked first, in the record too. Each
    // order is one transaction, its look-ups and read-backs included: its rows are stored
    // together or not at all, so a failure leaves no order row without its delivery row, and
    // the record keeps the ids it had. The insert flag is cleared once the unit is committed;
    // the orders before a failure stay stored. A null record in the map is erased and ends the
    // pass (DaoOk).
    //
    // For an order that was stored already, the unit's own look-up also reads its stored record
    // (the row of the record's delivery row, else the newest) as the open-order reader reads it,
    // into *found under the record's address (when found is given): what QV.mdb holds, read in
    // the same unit as the check, for the caller to take the record's state into.
    using StoredRows = std::unordered_map<const OrderRecord*, OrderRecord>;
    static int InsertOrders(CZentoba session, OrderMap& map, int* changed, std::string* err,
                            StoredRows* found = nullptr);

    // Whether the order database holds the order with this app name and app order id (through
    // the index the insert's check uses): DaoOk when it does, DaoEmpty when not, DaoFailed
    // with "[%d] %s" when it could not be read. It never waits: not for g_csOrderDb, which it
    // only takes when it is free ("the order database is in use" when not), nor for a file
    // another connection holds (tried once).
    [[nodiscard]] static int FindStoredOrder(const std::string& appNm,
                                             const std::string& appOrderId, std::string* err);

    // Writes back every record with db_update_pending and clears the flag; UpdateOrder does
    // the same for one record by the order_id given, when its flag is set. Only non-empty
    // texts and non-zero numbers are written (a stored value is never cleared nor set back
    // to 0), s_order's state times, paytype, flags (print_done among them), kinds, amounts
    // and phone, and the phone
    // and address parts of every delivery row of the order. A statement with nothing to
    // assign is not sent.
    static int UpdateOrders(CZentoba session, OrderMap& map, int* changed, std::string* err);
    static int UpdateOrder(CZentoba session, int order_id, OrderRecord& order, int* changed,
                           std::string* err);

    // Every record of the stored order with this app name and app order id (one per delivery
    // row, the newest first), whatever its status, as the open-order reader reads it, into
    // `map`; DaoEmpty when QV.mdb does not hold it. It waits for a held file as the start-up's
    // read does: the start's look at an order of the order journal that the read of the open
    // orders did not load.
    [[nodiscard]] static int SelectStoredOrder(const std::string& appNm,
                                               const std::string& appOrderId, OrderMap& map,
                                               std::string* err);

    // The delivery rows (one record each, as the open-order reader reads them) submitted at or
    // after `submittedSince` of the orders completed or cancelled that were placed at or after
    // `placedSince` (both "yyyy-mm-dd hh:mm:ss"), by row id; DaoEmpty when there are none.
    [[nodiscard]] static int SelectFinishedDeliveries(const std::string& placedSince,
                                                      const std::string& submittedSince,
                                                      OrderMap& map, std::string* err);

    // The delivery part of one delivery row as the open-order reader reads it; DaoEmpty when
    // no stored order has that row.
    [[nodiscard]] static int SelectDeliveryPart(int dlvyId, OrderDeliveryPart& part,
                                                std::string* err);

    // Rewrites the geocoded address of every delivery row of the order (jibun_addr1 to
    // jibun_addr4, jibun_addr_num, road_addr, road_addr_num, gps_lat, gps_lan), empty values
    // included; addr_detail stays.
    static int UpdateDeliveryAddress(CZentoba session, const OrderRecord& order, std::string* err);

    // Writes the delivery address of the record whole into every delivery row of the order, in
    // one statement: the parts the address search finds (as UpdateDeliveryAddress writes them),
    // the detail and the two address texts, each as the record holds it, an empty one too. The
    // order has one address: no row keeps a part of another one beside those of the record's
    // (a row of a cancelled delivery, one of a request put back that its delete did not take
    // away), whatever the row's own writes left in it.
    static int UpdateWholeAddress(CZentoba session, const OrderRecord& order, std::string* err);

    // The report of completed orders: adds (a) the "E" orders whose order_datetime lies
    // between windowStart and now, and (b) the orders of any status before windowStart that
    // were never marked reported, each with order_id, app_order_id, app_nm, order_status,
    // order_datetime, order_cplt_datetime, order_cancel_datetime and the delivery part's
    // dlvy_id and order_total_price; then sets windowStart to now (the clock's local time).
    // One record per order: of an order with several delivery rows, the one with the highest
    // dlvy_id. A failed query returns DaoFailed at once, with the orders already added kept,
    // windowStart unchanged and the database's text in err. Runs on the connection given.
    [[nodiscard]] static int SelectUnsyncedOrders(ReportMap& map, Database& orderDb,
                                                  std::string& windowStart,
                                                  std::string* err = nullptr);

    // Marks reported (set_data) the stored order of every record whose db_update_pending is
    // set, by its app_nm and app_order_id (through their index). DaoFailed at the first
    // failing statement, without a text. Holds g_csOrderDb for each mark, not for the whole
    // run of them.
    static int UpdateSyncedOrders(ReportMap& map);

    // Gives back the pages SQLite keeps in memory for the order database's connection (up to
    // its cache size, 2 MiB): a pass that read many orders leaves them there though the next
    // reads a few, and the next read takes them from the file again. Holds g_csOrderDb; a
    // failure is logged and changes nothing else.
    static void ReleaseCache();

    // Replaces a stored ciphertext (either case of hex) by its text.
    static void DecryptField(std::string& text);
};
