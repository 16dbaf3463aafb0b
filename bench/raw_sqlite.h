/*
 * Prepares one SQL statement directly through SQLite's C API and reads the rows it yields into
 * OrderRecords, each stored in an OrderMap under its order_id. A caller builds a RawStatement,
 * binds its parameters, and passes it to RawReadRows, which steps it to the end. RawReadRows
 * resolves column names to indexes on the first row and fills each record through tables of member
 * pointers. The RawReader value decides which optional columns are read and how a few fields are
 * defaulted. A caller calls Reset before running the same statement again with new bindings.
 */
#pragma once
// SQLite's own C API, the floor the order benchmarks measure the data-access layer against: a
// statement prepared once, and the rows of s_order_dlvy_view read into records the way
// COrderDao's readers read them, by column name, with the same decryption.
#include <sqlite3.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/order_record.h"
#include "db/order_db.h"

// Owns one prepared statement; copying is deleted so only one object ever finalizes it.
class RawStatement {
  public:
    // Passing -1 makes SQLite read the SQL up to its terminating NUL; a failed prepare throws with
    // the connection's error text, and no object is made.
    RawStatement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~RawStatement() { sqlite3_finalize(m_stmt); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    // Binds the texts to parameters 1, 2, 3, … in vector order; SQLITE_TRANSIENT makes SQLite copy
    // each text, so the caller's strings may go away after the call.
    RawStatement& Bind(const std::vector<std::string>& texts) {
        int i = 0;
        for (const std::string& t : texts)
            sqlite3_bind_text(m_stmt, ++i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        return *this;
    }
    RawStatement& BindText(int index, const std::string& text) {
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    RawStatement& BindInt(int index, int value) {
        sqlite3_bind_int(m_stmt, index, value);
        return *this;
    }
    // Returns true while a row is available and false once the statement is done; any other result
    // code throws with the connection's message.
    bool Step() {
        int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
        return rc == SQLITE_ROW;
    }
    // Clearing the bindings after the reset sets every parameter to NULL, so a later run can't
    // reuse a value bound for an earlier one.
    void Reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    // The length comes from sqlite3_column_bytes, so bytes after an embedded NUL are kept; a NULL
    // column yields an empty string.
    std::string Text(int column) const {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)))
                 : std::string();
    }
    // SQLite reads a NULL column as 0 here.
    int Int(int column) const { return sqlite3_column_int(m_stmt, column); }
    // Maps each result column name to its index; if two columns share a name, the later index
    // wins.
    std::map<std::string, int> Columns() const {
        std::map<std::string, int> columns;
        for (int i = 0; i < sqlite3_column_count(m_stmt); ++i)
            columns[sqlite3_column_name(m_stmt, i)] = i;
        return columns;
    }

  private:
    sqlite3_stmt* m_stmt = nullptr;
};

// What each of COrderDao's readers takes from a row.
enum class RawReader { Open, Today, History };

// Reads every row of the stepped statement into the map under its order_id.
inline void RawReadRows(RawStatement& q, RawReader reader, OrderMap& map,
                        const StoredTextCipher& c) {
    // Stays empty until the first row arrives, so a statement with no rows never looks up any
    // columns.
    std::map<std::string, int> col;
    while (q.Step()) {
        // All rows of one statement share the same columns, so names are resolved only once.
        if (col.empty()) col = q.Columns();
        // at() throws std::out_of_range when the statement has no column by that name, so every
        // name read here must exist in the selected columns.
        auto t = [&](const char* name) { return q.Text(col.at(name)); };
        auto r = std::make_unique<OrderRecord>();
        OrderDeliveryPart& d = r->delivery;
        r->order_id = q.Int(col.at("order_id"));
        // History rows differ from the others in which columns they carry and in how menu_detail
        // is stored.
        const bool history = reader == RawReader::History;
        for (auto [field, name] :
             std::initializer_list<std::pair<RecordText OrderRecord::*, const char*>>{
                 {&OrderRecord::app_nm, "app_nm"},
                 {&OrderRecord::app_order_id, "app_order_id"},
                 {&OrderRecord::app_order_code, "app_order_code"},
                 {&OrderRecord::order_datetime, "order_datetime"},
                 {&OrderRecord::order_get_datetime, "order_get_datetime"},
                 {&OrderRecord::order_check_datetime, "order_check_datetime"},
                 {&OrderRecord::order_cplt_datetime, "order_cplt_datetime"},
                 {&OrderRecord::order_book_datetime, "order_book_datetime"},
                 {&OrderRecord::app_comp_nm, "app_comp_nm"},
                 {&OrderRecord::comp_nm, "comp_nm"},
                 {&OrderRecord::table_nm, "table_nm"},
                 {&OrderRecord::paytype, "paytype"},
                 {&OrderRecord::order_status, "order_status"},
                 {&OrderRecord::order_price, "order_price"},
                 {&OrderRecord::store_memo, "store_memo"},
                 {&OrderRecord::dlvy_memo, "dlvy_memo"},
                 {&OrderRecord::coupon_nm, "coupon_nm"},
                 {&OrderRecord::coupon_type, "coupon_type"},
                 {&OrderRecord::coupon_price, "coupon_price"},
                 {&OrderRecord::dlvy_price, "dlvy_price"},
                 {&OrderRecord::dc_price, "dc_price"},
                 {&OrderRecord::order_delivery_type, "order_delivery_type"},
                 {&OrderRecord::order_reservation_date, "order_reservation_date"},
                 {&OrderRecord::order_reservation_people, "order_reservation_people"},
                 {&OrderRecord::stemp_amount, "stemp_amount"},
                 {&OrderRecord::point_amount, "point_amount"},
                 {&OrderRecord::time_sale_amount, "time_sale_amount"},
                 {&OrderRecord::okcash_amount, "okcash_amount"},
                 {&OrderRecord::zeropay_amount, "zeropay_amount"},
                 {&OrderRecord::adm_coupon_amount, "adm_coupon_amount"},
                 {&OrderRecord::adm_coupon_amount2, "adm_coupon_amount2"},
                 {&OrderRecord::packing_amount, "packing_amount"}})
            (*r).*field = t(name);
        // History reads three more date-times, and Open and Today read app_link_code instead.
        if (history) {
            r->order_submit_datetime = t("order_submit_datetime");
            r->order_dlvy_datetime = t("order_dlvy_datetime");
            r->order_cancel_datetime = t("order_cancel_datetime");
        } else {
            r->app_link_code = t("app_link_code");
        }
        // As the product reads them: the history's records keep their menus as given.
        if (history)
            r->menu_detail.KeepAsGiven(c.Decrypt(t("menu_detail")));
        else
            r->menu_detail = c.Decrypt(t("menu_detail"));
        r->order_check = q.Int(col.at("order_check"));
        r->print_state = q.Int(col.at("print_state"));
        r->print_type = q.Int(col.at("print_type"));
        r->set_data = q.Int(col.at("set_data"));
        // pay_class is derived from paytype, so this block must run after the text loop has filled
        // paytype.
        if (reader == RawReader::Open) {
            r->disposable_check = q.Int(col.at("disposable_check"));
            d.pay_class = PayClassOf(r->paytype);
        }
        // Open and History give an empty delivery type '1'; Today keeps it empty.
        if (reader != RawReader::Today && r->order_delivery_type.empty())
            r->order_delivery_type = '1';
        d.dlvy_id = q.Int(col.at("dlvy_id"));
        for (auto [field, name] :
             std::initializer_list<std::pair<RecordText OrderDeliveryPart::*, const char*>>{
                 {&OrderDeliveryPart::agc_nm, "agc_nm"},
                 {&OrderDeliveryPart::agc_nick, "agc_nick"},
                 {&OrderDeliveryPart::agc_code, "agc_code"},
                 {&OrderDeliveryPart::agc_link_code, "agc_link_code"},
                 {&OrderDeliveryPart::dlvy_code, "dlvy_code"},
                 {&OrderDeliveryPart::dlvy_status, "dlvy_status"},
                 {&OrderDeliveryPart::jibun_addr1, "jibun_addr1"},
                 {&OrderDeliveryPart::jibun_addr2, "jibun_addr2"},
                 {&OrderDeliveryPart::jibun_addr3, "jibun_addr3"},
                 {&OrderDeliveryPart::distance, "distance"},
                 {&OrderDeliveryPart::reserve_time, "reserve_time"},
                 {&OrderDeliveryPart::prepare_time, "prepare_time"},
                 {&OrderDeliveryPart::order_total_price, "order_total_price"},
                 {&OrderDeliveryPart::prepaid_total_price, "prepaid_total_price"},
                 {&OrderDeliveryPart::cash_total_price, "cash_total_price"},
                 {&OrderDeliveryPart::card_total_price, "card_total_price"},
                 {&OrderDeliveryPart::dlvy_base_charge, "dlvy_base_charge"},
                 {&OrderDeliveryPart::dlvy_surcharge, "dlvy_surcharge"},
                 {&OrderDeliveryPart::rider_nm, "rider_nm"},
                 {&OrderDeliveryPart::rider_phone, "rider_phone"},
                 {&OrderDeliveryPart::dlvy_submit_datetime, "dlvy_submit_datetime"},
                 {&OrderDeliveryPart::dlvy_dispatch_datetime, "dlvy_dispatch_datetime"},
                 {&OrderDeliveryPart::dlvy_pickup_datetime, "dlvy_pickup_datetime"},
                 {&OrderDeliveryPart::dlvy_cplt_datetime, "dlvy_cplt_datetime"},
                 {&OrderDeliveryPart::dlvy_cancel_datetime, "dlvy_cancel_datetime"}})
            d.*field = t(name);
        // The get_zentoba columns are read for Open and Today only.
        if (!history) {
            d.get_zentoba_addr = t("get_zentoba_addr");
            d.get_zentoba_road = t("get_zentoba_road");
        }
        // These eight delivery columns are stored encrypted, so each one goes through Decrypt
        // before it is kept.
        for (auto [field, name] :
             std::initializer_list<std::pair<RecordText OrderDeliveryPart::*, const char*>>{
                 {&OrderDeliveryPart::jibun_addr4, "jibun_addr4"},
                 {&OrderDeliveryPart::jibun_addr_num, "jibun_addr_num"},
                 {&OrderDeliveryPart::road_addr, "road_addr"},
                 {&OrderDeliveryPart::road_addr_num, "road_addr_num"},
                 {&OrderDeliveryPart::addr_detail, "addr_detail"},
                 {&OrderDeliveryPart::gps_lat, "gps_lat"},
                 {&OrderDeliveryPart::gps_lan, "gps_lan"},
                 {&OrderDeliveryPart::cust_phone, "cust_phone"}})
            d.*field = c.Decrypt(t(name));
        // For Open and Today, the record also gets the decrypted phone; a History record's
        // cust_phone is left untouched.
        if (!history) r->cust_phone = d.cust_phone;
        // Every reader sets these three list fields to the same values.
        r->list_index = -1;
        r->list_refresh_pending = r->list_row_pending = 1;
        // The key is taken before the move, so it doesn't depend on r after r has been moved from.
        int key = r->order_id;
        map.emplace(key, std::move(r));
    }
}
