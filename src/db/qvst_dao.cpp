#include "db/qvst_dao.h"

#include "db/dao.h"
#include "db/order_db.h"

// Reads and writes the qvst b_delivery setting under g_csSettingsDb.
int SelectQvstDao(CZentoba /*session*/, int& value, std::string* err) {
    std::lock_guard lock(g_csSettingsDb);
    try {
        bool first = true;
        size_t rows =
            SettingsConnection().Query("SELECT b_delivery FROM qvst", {}, [&](const Row& row) {
                // Only the first row's value is taken; later rows are ignored.
                if (first) value = row.Int("b_delivery");
                first = false;
            });
        if (rows == 0) {
            SetDaoError(err, kQvstEmpty);
            return DaoEmpty;
        }
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return DaoOk;
}

int ModifyQvstDao(CZentoba /*session*/, int value, std::string* err) {
    std::lock_guard lock(g_csSettingsDb);
    try {
        // With no WHERE clause every qvst row gets the value; an empty table is left empty without
        // error.
        SettingsConnection().Execute("update qvst set b_delivery=?", {value});
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return DaoOk;
}
