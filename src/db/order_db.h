#pragma once
#include <string>

#include "core/cipher.h"
#include "core/clock.h"
#include "core/order_record.h"
#include "db/database.h"

// What the data-access functions of the order and settings databases share. Nothing here
// takes a lock: the callers hold g_csOrderDb or g_csSettingsDb around every use.

// The order connection the main window published; until it did, a closed one, whose
// statements fail like those of a connection that never opened.
Database& OrderConnection();
// The same for the settings connection.
Database& SettingsConnection();

// The id SQLite gave the row that the last INSERT on db added. A writer takes the id of the
// row it has just inserted from here: no column identifies a row by itself (two stores may
// share a name, two printers of a store a port). Throws DbError.
int LastInsertRowId(Database& db);

// "%04d-%02d-%02d %02d:%02d:%02d".
std::string FormatDateTime(const LocalTime& t);
// "YYYY-MM-DD HH:MM:SS.mmm" of the clock in use, the create_datetime of a new store: the
// milliseconds keep rows inserted within one second in the order they were made.
std::string CreateDateTimeText();

// Appends the values of s_delivery's address and phone columns, in their column order:
// jibun_addr1 to jibun_addr3 as they are, then jibun_addr4, jibun_addr_num, road_addr,
// road_addr_num, addr_detail, gps_lat, gps_lan and cust_phone encrypted.
void AppendDeliveryAddressValues(DbParams& params, const StoredTextCipher& cipher,
                                 const OrderDeliveryPart& d);

// Whether an order's delivery part carries a request (an agency, or a state past "0"):
// what the first row of an order stored after its rider was called has to hold.
bool CarriesDeliveryRequest(const OrderDeliveryPart& d);
// Writes the delivery part's request into the row dlvyId (the order's first, inserted in the
// same transaction), with the order's dlvy_memo as the rider's message: what ModifyDlvyDao writes
// of it. Throws DbError.
void WriteRequestIntoRow(Database& db, const StoredTextCipher& cipher, int dlvyId,
                         const OrderRecord& order);

// The assignments of one UPDATE, composed as "column=?" pieces with the values bound. Only
// column names of the calling code enter the statement text; every value is a parameter.
// The set-never-clear updates add a field only when it holds something, so a value that the
// record lacks never overwrites a stored one.
class AssignmentList {
  public:
    explicit AssignmentList(const StoredTextCipher& cipher) : m_cipher(cipher) {}

    // Always assigned.
    void Set(const char* column, DbValue value);
    void SetEncrypted(const char* column, const std::string& value);
    // Assigned only when the text is not empty (the number not 0).
    void SetIfAny(const char* column, const std::string& value);
    void SetIfAny(const char* column, int value);
    void SetEncryptedIfAny(const char* column, const std::string& value);
    // The column emptied (NULL, as a row never written there).
    void SetNull(const char* column);

    bool Empty() const { return m_columns.empty(); }

    // Runs "UPDATE <table> SET ... WHERE <condition>" with the condition's own parameters after
    // the assigned values. A list without assignments sends nothing (such a statement would
    // not even parse) and gives false. Throws DbError.
    bool Execute(Database& db, const char* table, const char* condition,
                 const DbParams& conditionParams);

  private:
    void Add(const char* column, DbValue value);
    const StoredTextCipher& m_cipher;
    std::string m_columns;
    DbParams m_params;
};
