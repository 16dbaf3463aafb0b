#include "db/user_db.h"

#include <filesystem>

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
    return db.Open(folder + "/" + name) == 0 ? 1 : 0;
}

int UserDb::OpenQv(Database& db) {
    return OpenFile(db, "QV.mdb");
}

int UserDb::OpenQvst(Database& db) {
    return OpenFile(db, "QVST.mdb");
}
