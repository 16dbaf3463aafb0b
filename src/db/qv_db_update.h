#pragma once
#include <string>

// The one-time migration of an order database of the 1.55 layout: the old QV.mdb of the user
// folder is renamed to a dated backup "QV_backup_<yyyy-mm-dd>_<n>.mdb" (n from 1 to 100), the
// current template takes its place and every order and delivery row is copied over with its
// id. Each step returns 1 or 0 and logs its own failure.
class QvDbUpdate {
  public:
    void SetDbUpdateUserKey(const std::string& userKey) { m_userKey = userKey; }

    // The whole migration; 1 when it succeeded.
    int QV_UpdateDB157();

    // Renames QV.mdb to the first free backup name of today and gives its path.
    int QV_BackupDBFile(std::string& backupPath);
    // Copies the order template to QV.mdb unless one is there.
    int QV_CopyDBFiles();
    // Copies the orders and delivery rows of the backup into the new QV.mdb.
    int QV_DB_Data_copy(const std::string& backupPath);

  private:
    std::string m_userKey;
};
