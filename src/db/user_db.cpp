/*
 * Opens the user folder's QV.mdb and QVST.mdb into connections the caller passes in and removes
 * leftover .ldb lock files; every path comes from UserFolderPath, so an invalid key opens and
 * deletes nothing.
 */
#include "db/user_db.h"

#include <filesystem>

#include "core/log.h"
#include "db/dao.h"
#include "db/order_dao.h"
#include "db/user_folder.h"

void UserDb::DeleteLockFiles() {
    std::string folder = UserFolderPath(m_userKey);
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::remove(folder + "/QV.ldb", ec);
    std::filesystem::remove(folder + "/QVST.ldb", ec);
}

int UserDb::OpenFile(Database& db, const char* name) {
    std::string folder = UserFolderPath(m_userKey);
    if (folder.empty()) return 0;
    // Database::Open answers 0 on success; this turns that into the class's 1 for an open file.
    return db.Open(folder + "/" + name) == 0 ? 1 : 0;
}

int UserDb::OpenQv(Database& db) {
    if (OpenFile(db, "QV.mdb") == 0) return 0;
    // A database made before an index was added gets it now, once; its rows stay as they are.
    std::string err;
    if (AddMissingOrderIndexes(db, &err) != DaoOk)
        LogPrint('e', "[UserDb::OpenQv] indexes of %s not added: %s", db.Path().c_str(),
                 err.c_str());
    return 1;
}

int UserDb::OpenQvst(Database& db) {
    return OpenFile(db, "QVST.mdb");
}
