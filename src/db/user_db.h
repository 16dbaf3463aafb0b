#pragma once
#include <string>

#include "db/database.h"

// Opens the signed-in user's two databases at start-up into the connections the main window
// owns; holds only the user-folder key.
class UserDb {
  public:
    explicit UserDb(const std::string& userKey) : m_userKey(userKey) {}

    // Deletes the lock files "QV.ldb" and "QVST.ldb" that a crashed run of the Windows programs
    // left in the user folder. SQLite's own journals are never touched: a hot journal is what
    // recovers a database after a crash. Failures are ignored.
    void DeleteLockFiles();
    // 1 when the order (settings) database of the user folder is open in db; 0 when the file
    // is missing or the open failed, which is not logged. The order database gets the indexes
    // it lacks (AddMissingOrderIndexes); one that cannot be added is logged and the database
    // stays open.
    int OpenQv(Database& db);
    int OpenQvst(Database& db);

  private:
    int OpenFile(Database& db, const char* name);
    std::string m_userKey;
};
