/*
 * Gives the settings data-access code its shared connection, the rowid of the last insert and the
 * timestamp text written into create_datetime.
 */
#include "db/settings_db.h"

#include <cstdio>

#include "core/clock.h"
#include "db/dao.h"

Database& SettingsDb() {
    if (g_pSettingsDb) return *g_pSettingsDb;
    static Database closed;
    return closed;
}

int LastInsertId(Database& db) {
    int id = 0;
    // SQLite answers 0 when no INSERT has run on the connection.
    db.Query("SELECT last_insert_rowid()", {}, [&](const Row& row) { id = TextToInt(row.At(0)); });
    return id;
}

std::string CreateDateTimeText() {
    LocalTime t = GetClock().Now();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond);
    return text;
}
