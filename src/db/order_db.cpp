/*
 * Gives the data-access code the published order and settings connections, the id of the last
 * inserted row, date-time texts, the delivery address values in column order, and AssignmentList.
 * AssignmentList collects "column=?" or "column=NULL" pieces with their bound values, then Execute
 * sends them as one UPDATE.
 */
#include "db/order_db.h"

#include <cstdio>

#include "core/cipher.h"
#include "db/dao.h"
#include "os/cp949.h"

namespace {

// An unpublished pointer falls back to one function-local static Database, built on first need and
// shared by both accessors.
Database& Published(Database* db) {
    if (db) return *db;
    static Database closed;
    return closed;
}

}  // namespace

Database& OrderConnection() {
    return Published(g_pOrderDb);
}

Database& SettingsConnection() {
    return Published(g_pSettingsDb);
}

int LastInsertRowId(Database& db) {
    int id = 0;
    // With no row the callback never runs and 0 is returned.
    db.Query("SELECT last_insert_rowid()", {}, [&](const Row& row) { id = TextToInt(row.At(0)); });
    return id;
}

std::string FormatDateTime(const LocalTime& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

std::string CreateDateTimeText() {
    LocalTime t = GetClock().Now();
    // 23 characters plus the terminator fit in 32; snprintf truncates rather than overflows on
    // out-of-range fields.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond);
    return text;
}

void AppendDeliveryAddressValues(DbParams& params, const StoredTextCipher& cipher,
                                 const OrderDeliveryPart& d) {
    params.insert(params.end(), {d.jibun_addr1, d.jibun_addr2, d.jibun_addr3});
    // The pointer list fixes the order of the encrypted values, so it must match the column order
    // of the statement they are bound to.
    for (const RecordText* text :
         {&d.jibun_addr4, &d.jibun_addr_num, &d.road_addr, &d.road_addr_num, &d.addr_detail,
          &d.gps_lat, &d.gps_lan, &d.cust_phone})
        params.emplace_back(cipher.Encrypt(*text));
}

// ---- AssignmentList ----

void AssignmentList::Add(const char* column, DbValue value) {
    // A comma goes only between pieces: Set("a",1) then SetNull("b") gives "a=?,b=NULL" with one
    // bound value.
    if (!m_columns.empty()) m_columns += ',';
    m_columns += column;
    m_columns += "=?";
    m_params.push_back(std::move(value));
}

// No value is bound, so the values still line up one-to-one with the "?" marks.
void AssignmentList::SetNull(const char* column) {
    if (!m_columns.empty()) m_columns += ',';
    m_columns += column;
    m_columns += "=NULL";
}

void AssignmentList::Set(const char* column, DbValue value) {
    Add(column, std::move(value));
}

void AssignmentList::SetEncrypted(const char* column, const std::string& value) {
    Add(column, m_cipher.Encrypt(value));
}

void AssignmentList::SetIfAny(const char* column, const std::string& value) {
    if (!value.empty()) Add(column, value);
}

void AssignmentList::SetIfAny(const char* column, int value) {
    if (value != 0) Add(column, value);
}

void AssignmentList::SetEncryptedIfAny(const char* column, const std::string& value) {
    if (!value.empty()) Add(column, m_cipher.Encrypt(value));
}

bool AssignmentList::Execute(Database& db, const char* table, const char* condition,
                             const DbParams& conditionParams) {
    if (Empty()) return false;
    std::string sql = "UPDATE ";
    sql += table;
    sql += " SET ";
    sql += m_columns;
    sql += " WHERE ";
    sql += condition;
    // Assigned values come first because their marks precede the WHERE condition's in the text.
    DbParams params = m_params;
    params.insert(params.end(), conditionParams.begin(), conditionParams.end());
    db.Execute(sql, params);
    return true;
}
