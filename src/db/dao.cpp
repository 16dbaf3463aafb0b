/*
 * Defines the shared database locks and connection pointers, and the helpers that set error texts
 * and open program-folder databases.
 */
#include "db/dao.h"

#include "os/program_dir.h"

std::recursive_mutex g_csOrderDb;
std::recursive_mutex g_csSettingsDb;
std::recursive_mutex g_csConfigDb;

Database* g_pOrderDb = nullptr;
Database* g_pSettingsDb = nullptr;

void SetDaoError(std::string* err, const std::string& text) {
    if (err) *err = text;
}

std::string ProgramDatabasePath(const std::string& fileName) {
    return GetProgramDirectory() + "/" + fileName;
}

int OpenProgramDatabase(Database& db, const std::string& fileName, std::string* err) {
    // Open fills err itself; any nonzero result becomes DaoNotOpened.
    return db.Open(ProgramDatabasePath(fileName), err) == 0 ? DaoOk : DaoNotOpened;
}
