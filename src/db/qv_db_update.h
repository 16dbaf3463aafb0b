#pragma once
#include <string>

#include "db/database.h"

// The one-time migration of an order database of the 1.55 layout: the old QV.mdb of the user
// folder is renamed to a dated backup "QV_backup_<yyyy-mm-dd>_<n>.mdb" (n from 1 to 100), the
// current template takes its place and every order and delivery row is copied over with its
// id. Each step returns 1 or 0 and logs its own failure. Once the rename is done the shop's
// orders are in the backup alone: a later step that fails puts the backup back as QV.mdb, so
// the next start migrates them again.
class QvDbUpdate {
  public:
    void SetDbUpdateUserKey(const std::string& userKey) { m_userKey = userKey; }

    // The whole migration; 1 when it succeeded. When a step after the backup's rename fails,
    // the backup is QV.mdb again before this returns (what the failed steps made of QV.mdb is
    // replaced by it).
    int QV_UpdateDB157();

    // Renames QV.mdb to the first free backup name of today and gives its path. A name is free
    // when nothing stands there nor beside it where SQLite keeps its files ("-journal", "-wal",
    // "-shm"): a link, even one to nothing, counts. 0 when no name of today is free or the
    // rename failed (logged), QV.mdb then as it was.
    int QV_BackupDBFile(std::string& backupPath);
    // Copies the order template to QV.mdb unless one is there.
    int QV_CopyDBFiles();
    // Copies the orders and delivery rows of the backup into the new QV.mdb; the orders come
    // marked printed. The backup and the new QV.mdb are looked at with their side files
    // (LookAtDatabaseFiles) before SQLite is handed either; one refused is given by
    // RefusedLook(), and nothing is copied.
    int QV_DB_Data_copy(const std::string& backupPath);

    // Gives an order database made before orders recorded a finished print the column
    // print_done, with every order in it marked printed: what was there has been printed or
    // forgotten long ago, and nothing of it may come out of the printer again. 1 when the
    // column is there afterwards (also when it was there before, or there is no QV.mdb yet).
    int QV_AddPrintDone();

    // The database file a step failed on because another connection held it for the whole
    // wait (another program in a transaction on it), with SQLite's text; empty when none did.
    const std::string& HeldFile() const { return m_heldFile; }
    const std::string& HeldCause() const { return m_heldCause; }
    // The look that refused a database of the data copy, or a side file beside it; not
    // Refused() when none did.
    const DatabaseLook& RefusedLook() const { return m_refused; }

  private:
    // Renames the backup back to QV.mdb, over what the failed steps left there.
    void PutBackupBack(const std::string& backupPath) const;

    std::string m_userKey;
    std::string m_heldFile;
    std::string m_heldCause;
    DatabaseLook m_refused{};
};
