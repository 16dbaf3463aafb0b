#include "db/order_dao.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "core/cipher.h"
#include "core/log.h"
#include "db/dao.h"
#include "db/order_db.h"

namespace {

constexpr char kPhoneMask[] = "***-****-****";
constexpr char kFindStoredOrderBusy[] = "the order database is in use";
constexpr char kGpsMask[] = "***.*****";
constexpr char kAddressMask[] = "***";

bool IsFinished(const std::string& status) {
    return status.find('E') != std::string::npos || status.find('C') != std::string::npos;
}

bool HasDeliveryRow(const std::string& kind) {
    return kind == "1" || kind == "4";
}

void MaskDelivery(OrderDeliveryPart& d) {
    d.cust_phone = kPhoneMask;
    d.gps_lat = kGpsMask;
    d.gps_lan = kGpsMask;
    for (RecordText* part :
         {&d.jibun_addr4, &d.jibun_addr_num, &d.road_addr, &d.road_addr_num, &d.addr_detail})
        *part = kAddressMask;
}

// The pay-type codes an order can carry: "1" to "49" but "9", written without blanks, sign or
// leading zeros.
bool IsKnownPayType(const std::string& paytype) {
    int code = TextToInt(paytype);
    return code >= 1 && code <= 49 && code != 9 && paytype == std::to_string(code);
}

std::string PayClassLogged(const std::string& paytype) {
    if (!IsKnownPayType(paytype)) {
        LogPrint('e', "payType error : %s", paytype.c_str());
        return "0";
    }
    return PayClassOf(paytype);
}

// What each reader takes from a row of the view.
enum class Reader { Open, Today, History };

void ReadOrderRow(const Row& row, OrderRecord& r, const StoredTextCipher& cipher, Reader reader) {
    OrderDeliveryPart& d = r.delivery;
    r.order_id = row.Int("order_id");
    r.app_nm = row["app_nm"];
    r.app_order_id = row["app_order_id"];
    r.app_order_code = row["app_order_code"];
    r.order_datetime = row["order_datetime"];
    r.order_get_datetime = row["order_get_datetime"];
    r.order_check_datetime = row["order_check_datetime"];
    r.order_cplt_datetime = row["order_cplt_datetime"];
    r.order_book_datetime = row["order_book_datetime"];
    if (reader == Reader::History) {
        r.order_submit_datetime = row["order_submit_datetime"];
        r.order_dlvy_datetime = row["order_dlvy_datetime"];
        r.order_cancel_datetime = row["order_cancel_datetime"];
    } else {
        r.app_link_code = row["app_link_code"];
    }
    r.app_comp_nm = row["app_comp_nm"];
    r.comp_nm = row["comp_nm"];
    r.table_nm = row["table_nm"];
    r.paytype = row["paytype"];
    if (reader == Reader::Open) d.pay_class = PayClassLogged(r.paytype);
    r.order_check = row.Int("order_check");
    r.order_status = row["order_status"];
    r.order_price = row["order_price"];
    r.store_memo = row["store_memo"];
    r.dlvy_memo = row["dlvy_memo"];
    // The history's records live while its view shows them: their menus are not coded.
    if (reader == Reader::History)
        r.menu_detail.KeepAsGiven(cipher.Decrypt(row["menu_detail"]));
    else
        r.menu_detail = cipher.Decrypt(row["menu_detail"]);
    r.coupon_nm = row["coupon_nm"];
    r.coupon_type = row["coupon_type"];
    r.coupon_price = row["coupon_price"];
    r.dlvy_price = row["dlvy_price"];
    r.dc_price = row["dc_price"];
    r.print_state = row.Int("print_state");
    r.print_type = row.Int("print_type");
    r.set_data = row.Int("set_data");
    if (reader == Reader::Open) {
        r.disposable_check = row.Int("disposable_check");
        r.print_done = row.Int("print_done");
    }
    r.order_delivery_type = row["order_delivery_type"];
    if (reader != Reader::Today && r.order_delivery_type.empty()) r.order_delivery_type = '1';
    r.order_reservation_date = row["order_reservation_date"];
    r.order_reservation_people = row["order_reservation_people"];
    r.stemp_amount = row["stemp_amount"];
    r.point_amount = row["point_amount"];
    r.time_sale_amount = row["time_sale_amount"];
    r.okcash_amount = row["okcash_amount"];
    r.zeropay_amount = row["zeropay_amount"];
    r.adm_coupon_amount = row["adm_coupon_amount"];
    r.adm_coupon_amount2 = row["adm_coupon_amount2"];
    r.packing_amount = row["packing_amount"];

    d.dlvy_id = row.Int("dlvy_id");
    d.agc_nm = row["agc_nm"];
    d.agc_nick = row["agc_nick"];
    d.agc_code = row["agc_code"];
    d.agc_link_code = row["agc_link_code"];
    d.dlvy_code = row["dlvy_code"];
    d.dlvy_status = row["dlvy_status"];
    if (reader != Reader::History) {
        d.get_zentoba_addr = row["get_zentoba_addr"];
        d.get_zentoba_road = row["get_zentoba_road"];
    }
    d.jibun_addr1 = row["jibun_addr1"];
    d.jibun_addr2 = row["jibun_addr2"];
    d.jibun_addr3 = row["jibun_addr3"];
    d.jibun_addr4 = cipher.Decrypt(row["jibun_addr4"]);
    d.jibun_addr_num = cipher.Decrypt(row["jibun_addr_num"]);
    d.road_addr = cipher.Decrypt(row["road_addr"]);
    d.road_addr_num = cipher.Decrypt(row["road_addr_num"]);
    d.addr_detail = cipher.Decrypt(row["addr_detail"]);
    d.gps_lat = cipher.Decrypt(row["gps_lat"]);
    d.gps_lan = cipher.Decrypt(row["gps_lan"]);
    d.distance = row["distance"];
    d.reserve_time = row["reserve_time"];
    d.prepare_time = row["prepare_time"];
    d.cust_phone = cipher.Decrypt(row["cust_phone"]);
    if (reader != Reader::History) r.cust_phone = d.cust_phone;
    d.order_total_price = row["order_total_price"];
    d.prepaid_total_price = row["prepaid_total_price"];
    d.cash_total_price = row["cash_total_price"];
    d.card_total_price = row["card_total_price"];
    d.dlvy_base_charge = row["dlvy_base_charge"];
    d.dlvy_surcharge = row["dlvy_surcharge"];
    d.rider_nm = row["rider_nm"];
    d.rider_phone = row["rider_phone"];
    d.dlvy_submit_datetime = row["dlvy_submit_datetime"];
    d.dlvy_dispatch_datetime = row["dlvy_dispatch_datetime"];
    d.dlvy_pickup_datetime = row["dlvy_pickup_datetime"];
    d.dlvy_cplt_datetime = row["dlvy_cplt_datetime"];
    d.dlvy_cancel_datetime = row["dlvy_cancel_datetime"];

    r.list_index = -1;
    r.db_insert_pending = 0;
    r.db_update_pending = 0;
    r.list_refresh_pending = 1;
    r.list_row_pending = 1;
}

// Reads the rows of one statement into records, after those `loaded` holds.
void ReadRecords(Database& db, const char* sql, const DbParams& params, Reader reader,
                 const StoredTextCipher& cipher,
                 std::vector<std::unique_ptr<OrderRecord>>& loaded) {
    db.Query(sql, params, [&](const Row& row) {
        auto record = std::make_unique<OrderRecord>();
        ReadOrderRow(row, *record, cipher, reader);
        loaded.push_back(std::move(record));
    });
}

// The records into the map in their order (a multimap places an equal key after the ones it
// holds: the rows keep their order).
void EmplaceRecords(std::vector<std::unique_ptr<OrderRecord>>& loaded, OrderMap& map,
                    int* changed) {
    for (auto& record : loaded) {
        int key = record->order_id;
        map.emplace(key, std::move(record));
    }
    if (!loaded.empty() && changed) *changed = 1;
}

// ReadRecords on the order connection under g_csOrderDb, or on `own`, a connection of the
// caller's, without it; DaoFailed with the error's text when a row could not be read (what was
// read of the statement is then in `loaded` too).
int ReadRecordsOn(Database* own, const char* sql, const DbParams& params, Reader reader,
                  const StoredTextCipher& cipher, std::vector<std::unique_ptr<OrderRecord>>& loaded,
                  std::string* err) {
    std::unique_lock lock(g_csOrderDb, std::defer_lock);
    if (!own) lock.lock();
    try {
        ReadRecords(own ? *own : OrderConnection(), sql, params, reader, cipher, loaded);
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return DaoOk;
}

// Runs one reader's query on the order connection and appends its records only when every row
// was read.
int LoadOrders(const char* sql, const DbParams& params, Reader reader, OrderMap& map, int* changed,
               std::string* err) {
    StoredTextCipher cipher;
    std::vector<std::unique_ptr<OrderRecord>> loaded;
    if (int rc = ReadRecordsOn(nullptr, sql, params, reader, cipher, loaded, err); rc != DaoOk)
        return rc;
    EmplaceRecords(loaded, map, changed);
    return DaoOk;
}

// Every record of one stored order, one per delivery row, the newest row first, with the
// order's print mark as the open orders' read has it.
constexpr char kStoredOrderSql[] =
    "SELECT *, (SELECT print_done FROM s_order AS p WHERE p.order_id = "
    "s_order_dlvy_view.order_id) AS print_done FROM s_order_dlvy_view WHERE app_nm = ? AND "
    "app_order_id = ? ORDER BY order_id, dlvy_id DESC";

// The order_id of the stored order with this app name and app order id, the first one should
// an older database hold it twice.
std::optional<int> StoredOrderId(Database& db, const std::string& appNm,
                                 const std::string& appOrderId) {
    std::optional<int> id;
    db.Query(order_sql::kFindStoredOrder, {appNm, appOrderId},
             [&](const Row& row) { id = row.Int("order_id"); });
    return id;
}

// The newest delivery row of an order.
std::optional<int> FindDeliveryRow(Database& db, int orderId) {
    std::optional<int> id;
    db.Query("SELECT dlvy_id FROM s_delivery WHERE order_id = ? ORDER BY dlvy_id DESC LIMIT 1",
             {orderId}, [&](const Row& row) { id = row.Int("dlvy_id"); });
    return id;
}

void InsertOrderRow(Database& db, const StoredTextCipher& cipher, const OrderRecord& r) {
    db.Execute(
        "INSERT INTO s_order (app_nm, app_order_id, app_order_code, order_datetime, "
        "order_get_datetime, order_book_datetime, app_link_code, app_comp_nm, comp_nm, "
        "table_nm, paytype, order_check, order_status, order_price, store_memo, dlvy_memo, "
        "cust_phone, menu_detail, coupon_nm, coupon_type, coupon_price, dlvy_price, dc_price, "
        "print_state, print_type, order_delivery_type, order_reservation_date, "
        "order_reservation_people, stemp_amount, point_amount, time_sale_amount, okcash_amount, "
        "pickup_sale_amount, zeropay_amount, adm_coupon_amount, adm_coupon_amount2, "
        "packing_amount, disposable_check, order_check_datetime, order_submit_datetime, "
        "order_dlvy_datetime, order_cplt_datetime, order_cancel_datetime, print_done) VALUES (?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {r.app_nm, r.app_order_id, r.app_order_code, r.order_datetime, r.order_get_datetime,
         r.order_book_datetime, r.app_link_code, r.app_comp_nm, r.comp_nm, r.table_nm, r.paytype,
         r.order_check, r.order_status, r.order_price, r.store_memo, r.dlvy_memo,
         cipher.Encrypt(r.cust_phone), cipher.Encrypt(r.menu_detail), r.coupon_nm, r.coupon_type,
         r.coupon_price, r.dlvy_price, r.dc_price, r.print_state, r.print_type,
         r.order_delivery_type, r.order_reservation_date, r.order_reservation_people,
         r.stemp_amount, r.point_amount, r.time_sale_amount, r.okcash_amount, r.pickup_sale_amount,
         r.zeropay_amount, r.adm_coupon_amount, r.adm_coupon_amount2, r.packing_amount,
         r.disposable_check,
         // The state time of the status an order arrives in: no later update would write it
         // for an order that arrives finished and leaves the open orders at once.
         r.order_check_datetime, r.order_submit_datetime, r.order_dlvy_datetime,
         r.order_cplt_datetime, r.order_cancel_datetime,
         // A print that finished before the order was stored.
         r.print_done});
}

void InsertFirstDeliveryRow(Database& db, const StoredTextCipher& cipher, const OrderRecord& r) {
    const OrderDeliveryPart& d = r.delivery;
    LogPrint('d', "[OrderDao] Insert Dlvy create query start.");
    DbParams params = {r.order_id, d.dlvy_status};
    AppendDeliveryAddressValues(params, cipher, d);
    params.insert(params.end(), {d.order_total_price, d.get_zentoba_addr, d.get_zentoba_road});
    LogPrint('d', "[OrderDao] Insert Dlvy create query end.");
    db.Execute(
        "INSERT INTO s_delivery (order_id, dlvy_status, jibun_addr1, jibun_addr2, jibun_addr3, "
        "jibun_addr4, jibun_addr_num, road_addr, road_addr_num, addr_detail, gps_lat, gps_lan, "
        "cust_phone, order_total_price, get_zentoba_addr, get_zentoba_road) VALUES (?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        params);
}

// The set-never-clear update of one order: its s_order row and every delivery row of it.
void WriteOrder(Database& db, const StoredTextCipher& cipher, int orderId, const OrderRecord& r) {
    AssignmentList order(cipher);
    order.SetIfAny("order_check_datetime", r.order_check_datetime);
    order.SetIfAny("order_submit_datetime", r.order_submit_datetime);
    order.SetIfAny("order_dlvy_datetime", r.order_dlvy_datetime);
    order.SetIfAny("order_cplt_datetime", r.order_cplt_datetime);
    order.SetIfAny("order_cancel_datetime", r.order_cancel_datetime);
    order.SetIfAny("paytype", r.paytype);
    order.SetIfAny("order_check", r.order_check);
    order.SetIfAny("order_status", r.order_status);
    order.SetIfAny("print_state", r.print_state);
    order.SetIfAny("print_type", r.print_type);
    // Set once the standard copies went out, never cleared: a mark the print could not store
    // itself goes with the order's next write.
    order.SetIfAny("print_done", r.print_done);
    order.SetIfAny("set_data", r.set_data);
    order.SetIfAny("order_delivery_type", r.order_delivery_type);
    order.SetIfAny("order_reservation_date", r.order_reservation_date);
    order.SetIfAny("order_reservation_people", r.order_reservation_people);
    order.SetIfAny("stemp_amount", r.stemp_amount);
    order.SetIfAny("point_amount", r.point_amount);
    order.SetIfAny("time_sale_amount", r.time_sale_amount);
    order.SetIfAny("okcash_amount", r.okcash_amount);
    order.SetIfAny("zeropay_amount", r.zeropay_amount);
    order.SetIfAny("adm_coupon_amount", r.adm_coupon_amount);
    order.SetIfAny("adm_coupon_amount2", r.adm_coupon_amount2);
    order.SetIfAny("packing_amount", r.packing_amount);
    order.SetEncryptedIfAny("cust_phone", r.cust_phone);
    order.Execute(db, "s_order", "order_id=?", {orderId});

    const OrderDeliveryPart& d = r.delivery;
    AssignmentList delivery(cipher);
    delivery.SetEncryptedIfAny("cust_phone", d.cust_phone);
    delivery.SetEncryptedIfAny("jibun_addr4", d.jibun_addr4);
    delivery.SetEncryptedIfAny("jibun_addr_num", d.jibun_addr_num);
    delivery.SetEncryptedIfAny("road_addr", d.road_addr);
    delivery.SetEncryptedIfAny("road_addr_num", d.road_addr_num);
    delivery.SetEncryptedIfAny("addr_detail", d.addr_detail);
    delivery.SetEncryptedIfAny("gps_lan", d.gps_lan);
    delivery.SetEncryptedIfAny("gps_lat", d.gps_lat);
    delivery.Execute(db, "s_delivery", "order_id=?", {orderId});
}

// The few columns the report of completed orders sends. The view gives an order once per
// delivery row; the order is reported once, with its newest delivery row.
void ReadReportRow(const Row& row, ReportMap& map) {
    auto r = std::make_unique<OrderRecord>();
    r->order_id = row.Int("order_id");
    r->list_index = -1;
    r->app_order_id = row["app_order_id"];
    r->app_nm = row["app_nm"];
    r->delivery.dlvy_id = row["dlvy_id"].empty() ? -1 : row.Int("dlvy_id");
    r->delivery.order_total_price = row["order_total_price"];
    r->order_status = row["order_status"];
    r->order_datetime = row["order_datetime"];
    r->order_cplt_datetime = row["order_cplt_datetime"];
    r->order_cancel_datetime = row["order_cancel_datetime"];
    std::unique_ptr<OrderRecord>& held = map[r->order_id];
    if (!held || held->delivery.dlvy_id < r->delivery.dlvy_id) held = std::move(r);
}

}  // namespace

int AddMissingOrderIndexes(Database& orderDb, std::string* err) {
    std::lock_guard lock(g_csOrderDb);
    try {
        for (const char* index : order_sql::kIndexes)
            orderDb.Execute(std::string("CREATE INDEX IF NOT EXISTS ") + index);
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return DaoOk;
}

int COrderDao::SelectOrders(CZentoba /*session*/, int lowestOrderId, OrderMap& map, int* changed,
                            std::string* err) {
    std::lock_guard lock(g_csOrderDb);
    StoredTextCipher cipher;
    std::vector<std::unique_ptr<OrderRecord>> loaded;
    try {
        // A slice at a time, by order_id, under the one lock: the driver copies a statement's
        // whole result before its first row comes, and every slice reuses the room the one
        // before it left.
        for (int lastId = lowestOrderId;;) {
            const std::size_t before = loaded.size();
            ReadRecords(OrderConnection(), order_sql::kSelectOrderSlice,
                        {lastId, order_sql::kOpenSliceOrders}, Reader::Open, cipher, loaded);
            std::set<int> orders;
            for (std::size_t i = before; i < loaded.size(); ++i) orders.insert(loaded[i]->order_id);
            if (orders.size() < static_cast<std::size_t>(order_sql::kOpenSliceOrders)) break;
            lastId = *orders.rbegin();
        }
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    // Each order's delivery rows newest first, the orders newest first: the statement leaves
    // the order to us, SQLite would sort the whole rows in a temporary tree.
    std::stable_sort(loaded.begin(), loaded.end(), [](const auto& a, const auto& b) {
        return a->order_id != b->order_id ? a->order_id > b->order_id
                                          : a->delivery.dlvy_id > b->delivery.dlvy_id;
    });
    EmplaceRecords(loaded, map, changed);
    return DaoOk;
}

namespace {

// From midnight itself on: an order placed at 00:00:00 belongs to the day too.
std::string TodayStart() {
    LocalTime midnight = GetClock().Now();
    midnight.hour = midnight.minute = midnight.second = 0;
    return FormatDateTime(midnight);
}

// The parameters of a slice's statement after the last order read.
using SliceParams = std::function<DbParams(const std::string& lastTime, int lastId)>;

// Reads whole orders a slice of at most sliceOrders at a time, in order time from `from` on
// (then by order id), each slice a query of its own; the map gets them once all are read.
int ReadSlices(const char* sql, const SliceParams& params, int sliceOrders, Reader reader,
               const std::string& from, Database* own, OrderMap& map, std::string* err,
               const std::function<bool()>& goOn) {
    // The last order read, in the slices' order: order time, then order id.
    std::string lastTime = from;
    int lastId = -1;
    // One cipher for the whole read, as for any other: its key schedule made once, the short
    // texts it decrypted (the masks of every finished order) known from slice to slice.
    const StoredTextCipher cipher;
    std::vector<std::unique_ptr<OrderRecord>> loaded;
    for (;;) {
        if (goOn && !goOn()) return DaoOk;
        const std::size_t before = loaded.size();
        if (int rc = ReadRecordsOn(own, sql, params(lastTime, lastId), reader, cipher, loaded, err);
            rc != DaoOk)
            return rc;
        std::set<int> orders;
        for (std::size_t i = before; i < loaded.size(); ++i) {
            const OrderRecord& r = *loaded[i];
            orders.insert(r.order_id);
            if (r.order_datetime > lastTime ||
                (r.order_datetime == lastTime && r.order_id > lastId)) {
                lastTime = r.order_datetime;
                lastId = r.order_id;
            }
        }
        if (orders.size() < static_cast<std::size_t>(sliceOrders)) break;
    }
    EmplaceRecords(loaded, map, nullptr);
    return DaoOk;
}

}  // namespace

int COrderDao::SelectTodayOrders(CZentoba /*session*/, int lowestOrderId, OrderMap& map,
                                 int* changed, std::string* err) {
    return LoadOrders(order_sql::kSelectTodayOrders, {lowestOrderId, TodayStart()}, Reader::Today,
                      map, changed, err);
}

int COrderDao::SelectHistoryOrders(CZentoba /*session*/, const LocalTime& from, const LocalTime& to,
                                   OrderMap& map, std::string* err,
                                   const std::function<bool()>& goOn) {
    const std::string end = FormatDateTime(to);
    return ReadSlices(
        kHistorySql,
        [&end](const std::string& lastTime, int lastId) -> DbParams {
            return {lastTime, end, lastTime, lastId, kHistorySliceOrders};
        },
        kHistorySliceOrders, Reader::History, FormatDateTime(from), nullptr, map, err, goOn);
}

int COrderDao::ReadTodayOrders(Database& db, OrderMap& map, std::string* err,
                               const std::function<bool()>& goOn) {
    return ReadSlices(
        kTodaySql,
        [](const std::string& lastTime, int lastId) -> DbParams {
            return {lastTime, lastTime, lastId, kTodaySliceOrders};
        },
        kTodaySliceOrders, Reader::Today, TodayStart(), &db, map, err, goOn);
}

int COrderDao::SelectStoredOrder(const std::string& appNm, const std::string& appOrderId,
                                 OrderMap& map, std::string* err) {
    StoredTextCipher cipher;
    std::vector<std::unique_ptr<OrderRecord>> loaded;
    if (int rc = ReadRecordsOn(nullptr, kStoredOrderSql, {appNm, appOrderId}, Reader::Open, cipher,
                               loaded, err);
        rc != DaoOk)
        return rc;
    if (loaded.empty()) return DaoEmpty;
    EmplaceRecords(loaded, map, nullptr);
    return DaoOk;
}

int COrderDao::SelectFinishedDeliveries(const std::string& placedSince,
                                        const std::string& submittedSince, OrderMap& map,
                                        std::string* err) {
    const std::size_t before = map.size();
    if (int rc = LoadOrders(order_sql::kSelectFinishedDeliveries, {placedSince, submittedSince},
                            Reader::Open, map, nullptr, err);
        rc != DaoOk)
        return rc;
    return map.size() == before ? DaoEmpty : DaoOk;
}

int COrderDao::SelectDeliveryPart(int dlvyId, OrderDeliveryPart& part, std::string* err) {
    OrderMap found;
    // Only the delivery part is given: the print mark is not looked up.
    if (int rc = LoadOrders("SELECT *, 0 AS print_done FROM s_order_dlvy_view WHERE dlvy_id = ?",
                            {dlvyId}, Reader::Open, found, nullptr, err);
        rc != DaoOk)
        return rc;
    if (found.empty() || !found.begin()->second) return DaoEmpty;
    part = found.begin()->second->delivery;
    return DaoOk;
}

int COrderDao::InsertOrders(CZentoba /*session*/, OrderMap& map, int* changed, std::string* err,
                            StoredRows* found) {
    std::lock_guard lock(g_csOrderDb);
    Database& db = OrderConnection();
    StoredTextCipher cipher;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!it->second) {
            map.erase(it);
            return DaoOk;
        }
        OrderRecord& r = *it->second;
        if (!r.db_insert_pending) continue;

        // The order and its delivery row are one unit: a refused delivery row (a full disk, a
        // file held between the two) leaves no order row behind that a later start would take
        // for the whole order. The orders before it stay stored.
        const int orderIdBefore = r.order_id;
        const int dlvyIdBefore = r.delivery.dlvy_id;
        bool insertedNow = false;
        bool wrote = false;
        std::optional<OrderRecord> row;
        try {
            Database::Transaction unit(db);
            if (std::optional<int> stored = StoredOrderId(db, r.app_nm, r.app_order_id)) {
                r.order_id = *stored;
            } else {
                insertedNow = wrote = true;
                if (IsFinished(r.order_status)) r.cust_phone = kPhoneMask;
                InsertOrderRow(db, cipher, r);
                r.order_id = LastInsertRowId(db);
            }

            if (HasDeliveryRow(r.order_delivery_type)) {
                // An order stored just now has no delivery row (ids are never given twice):
                // only one stored earlier is looked up.
                if (std::optional<int> row =
                        insertedNow ? std::nullopt : FindDeliveryRow(db, r.order_id)) {
                    r.delivery.dlvy_id = *row;
                } else {
                    if (IsFinished(r.order_status)) MaskDelivery(r.delivery);
                    InsertFirstDeliveryRow(db, cipher, r);
                    r.delivery.dlvy_id = LastInsertRowId(db);
                    // A rider called before the order was stored: the request was kept in the
                    // open order until now, and goes in with the order's row.
                    if (CarriesDeliveryRequest(r.delivery))
                        WriteRequestIntoRow(db, cipher, r.delivery.dlvy_id, r);
                    wrote = true;
                }
            }
            // The stored order as the unit found it, for the caller to take its record into.
            if (!insertedNow && found) {
                std::vector<std::unique_ptr<OrderRecord>> rows;
                ReadRecords(db, kStoredOrderSql, {r.app_nm, r.app_order_id}, Reader::Open, cipher,
                            rows);
                for (const auto& stored : rows)
                    if (!row || stored->delivery.dlvy_id == r.delivery.dlvy_id) row = *stored;
            }
            unit.Commit();
        } catch (const DbError& e) {
            // Nothing of it is stored: the ids it was given are no one's.
            r.order_id = orderIdBefore;
            r.delivery.dlvy_id = dlvyIdBefore;
            SetDaoError(err, e.Text());
            return DaoFailed;
        }
        if (row) found->insert_or_assign(&r, std::move(*row));
        if (wrote && changed) *changed = 1;
        // Only a row added now: a listed order stored before is no insert.
        if (insertedNow)
            LogPrint('i', "[COrderDao::InsertOrders] New Order Insert %s", r.app_order_id.c_str());
        r.db_insert_pending = 0;
    }
    return DaoOk;
}

int COrderDao::FindStoredOrder(const std::string& appNm, const std::string& appOrderId,
                               std::string* err) {
    // A writer that holds the connection may be waiting for the file: the look-up does not
    // wait behind it, nor for the file itself.
    std::unique_lock lock(g_csOrderDb, std::try_to_lock);
    if (!lock.owns_lock()) {
        SetDaoError(err, kFindStoredOrderBusy);
        return DaoFailed;
    }
    NoDatabaseWait once;
    try {
        return StoredOrderId(OrderConnection(), appNm, appOrderId) ? DaoOk : DaoEmpty;
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
}

int COrderDao::UpdateOrders(CZentoba /*session*/, OrderMap& map, int* changed, std::string* err) {
    std::lock_guard lock(g_csOrderDb);
    Database& db = OrderConnection();
    StoredTextCipher cipher;
    try {
        for (auto& [key, record] : map) {
            if (!record || !record->db_update_pending) continue;
            WriteOrder(db, cipher, record->order_id, *record);
            record->db_update_pending = 0;
            if (changed) *changed = 1;
        }
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return DaoOk;
}

int COrderDao::UpdateOrder(CZentoba /*session*/, int order_id, OrderRecord& order, int* changed,
                           std::string* err) {
    std::lock_guard lock(g_csOrderDb);
    if (!order.db_update_pending) return DaoOk;
    try {
        WriteOrder(OrderConnection(), StoredTextCipher(), order_id, order);
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    order.db_update_pending = 0;
    if (changed) *changed = 1;
    return DaoOk;
}

namespace {

// The parts the address search finds, each as the delivery part holds it, an empty one too.
void AssignFoundParts(AssignmentList& address, const OrderDeliveryPart& d) {
    address.Set("jibun_addr1", d.jibun_addr1);
    address.Set("jibun_addr2", d.jibun_addr2);
    address.Set("jibun_addr3", d.jibun_addr3);
    address.SetEncrypted("jibun_addr4", d.jibun_addr4);
    address.SetEncrypted("jibun_addr_num", d.jibun_addr_num);
    address.SetEncrypted("road_addr", d.road_addr);
    address.SetEncrypted("road_addr_num", d.road_addr_num);
    address.SetEncrypted("gps_lat", d.gps_lat);
    address.SetEncrypted("gps_lan", d.gps_lan);
}

// The assignments into every delivery row of the order.
int UpdateOrderRows(AssignmentList& address, int orderId, std::string* err) {
    try {
        address.Execute(OrderConnection(), "s_delivery", "order_id=?", {orderId});
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return DaoOk;
}

}  // namespace

int COrderDao::UpdateDeliveryAddress(CZentoba /*session*/, const OrderRecord& order,
                                     std::string* err) {
    std::lock_guard lock(g_csOrderDb);
    StoredTextCipher cipher;
    AssignmentList address(cipher);
    AssignFoundParts(address, order.delivery);
    return UpdateOrderRows(address, order.order_id, err);
}

int COrderDao::UpdateWholeAddress(CZentoba /*session*/, const OrderRecord& order,
                                  std::string* err) {
    std::lock_guard lock(g_csOrderDb);
    StoredTextCipher cipher;
    const OrderDeliveryPart& d = order.delivery;
    AssignmentList address(cipher);
    AssignFoundParts(address, d);
    address.SetEncrypted("addr_detail", d.addr_detail);
    address.Set("get_zentoba_addr", d.get_zentoba_addr);
    address.Set("get_zentoba_road", d.get_zentoba_road);
    return UpdateOrderRows(address, order.order_id, err);
}

int COrderDao::SelectUnsyncedOrders(ReportMap& map, Database& orderDb, std::string& windowStart,
                                    std::string* err) {
    std::lock_guard lock(g_csOrderDb);
    std::string now = FormatDateTime(GetClock().Now());
    auto add = [&](const Row& row) { ReadReportRow(row, map); };
    try {
        orderDb.Query(order_sql::kSelectReportedWindow, {windowStart, now}, add);
        // Orders of earlier windows that the platform server never accepted.
        orderDb.Query(order_sql::kSelectNeverReported, {windowStart}, add);
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    windowStart = now;
    return DaoOk;
}

int COrderDao::UpdateSyncedOrders(ReportMap& map) {
    try {
        for (auto& [key, record] : map) {
            if (!record || !record->db_update_pending) continue;
            // The lock for each mark, not for all of them: a morning's report marks a hundred
            // orders, each written to the disk, and the window's reads and writes must not
            // wait for all of them.
            std::lock_guard lock(g_csOrderDb);
            Database& db = OrderConnection();
            // By app name and app order id, the index the insert's check uses too (a
            // fetched order's app name is the platform's, so this is the same order).
            db.Execute(order_sql::kMarkReported, {record->app_nm, record->app_order_id});
        }
    } catch (const DbError&) {
        return DaoFailed;
    }
    return DaoOk;
}

void COrderDao::ReleaseCache() {
    std::lock_guard lock(g_csOrderDb);
    try {
        OrderConnection().Execute("PRAGMA shrink_memory");
    } catch (const DbError& e) {
        LogPrint('e', "[OrderDao] the order database's cache was not given back: %s",
                 e.Text().c_str());
    }
}

void COrderDao::DecryptField(std::string& text) {
    std::string plain;
    DecryptText(text, plain);
    text = std::move(plain);
}
