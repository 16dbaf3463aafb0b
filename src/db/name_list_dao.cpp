/*
 * Reads the enabled name lists of config.mdb under g_csConfigDb. Each public reader hands
 * ReadConfigList its statement, the text for an empty result and a callback that appends one row
 * to the caller's vector.
 */
#include "db/name_list_dao.h"

#include "db/dao.h"

namespace {

// Runs one reader of config.mdb: each row goes to onRow; a row it cannot take makes the result
// DaoRowFailed and the rows after it are still read.
int ReadConfigList(const char* sql, const char* emptyText, std::string* err,
                   const std::function<void(const Row&)>& onRow) {
    std::lock_guard lock(g_csConfigDb);
    Database db;
    if (int rc = OpenProgramDatabase(db, "config.mdb", err); rc != DaoOk) return rc;
    int result = DaoOk;
    try {
        // The callback catches a row's DbError itself, so one unreadable row only marks the result
        // DaoRowFailed, and the query goes on with the rows after it.
        size_t rows = db.Query(sql, {}, [&](const Row& row) {
            try {
                onRow(row);
            } catch (const DbError&) {
                result = DaoRowFailed;
            }
        });
        // Returns at once: an empty result gives DaoEmpty, not DaoRowFailed.
        if (rows == 0) {
            SetDaoError(err, emptyText);
            return DaoEmpty;
        }
    } catch (const DbError& e) {
        // A failure of the whole statement gives DaoFailed even when some rows were already
        // appended; those entries stay in the caller's vector.
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return result;
}

}  // namespace

int SelectDeliveryAgencyNameDao(CZentoba /*session*/, std::vector<AgencyNameEntry>& list,
                                std::string* err) {
    return ReadConfigList("SELECT * FROM dlvy_agc_nm WHERE enable='Y'",
                          kSelectDeliveryAgencyNameDaoEmpty, err, [&](const Row& row) {
                              AgencyNameEntry entry;
                              entry.align = row.Int("align");
                              entry.agency_name = row["agency_name"];
                              list.push_back(std::move(entry));
                          });
}

int SelectAppNameDao(CZentoba /*session*/, std::vector<std::string>& names, std::string* err) {
    return ReadConfigList("SELECT app_name FROM app_nm WHERE enable='Y'", kSelectAppNameDaoEmpty,
                          err, [&](const Row& row) { names.push_back(row["app_name"]); });
}
