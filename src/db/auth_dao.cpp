/*
 * Loads and saves the login account kept in account.mdb under g_csConfigDb, opening a fresh
 * connection on each call. SelectAuthDao copies the newest row into the session and decrypts its
 * ID and PW. ModifyAuthDao writes the session's tokens and auto-login flag back only when
 * auth_dirty is set.
 */
#include "db/auth_dao.h"

#include "db/dao.h"
#include "db/order_dao.h"

int SelectAuthDao(CZentoba& session, std::string* err) {
    std::lock_guard lock(g_csConfigDb);
    Database db;
    if (int rc = OpenProgramDatabase(db, "account.mdb", err); rc != DaoOk) return rc;
    int result = DaoOk;
    bool idRead = false, pwRead = false;
    try {
        size_t rows = db.Query("SELECT * FROM account ORDER BY login_datetime DESC LIMIT 1", {},
                               [&](const Row& row) {
                                   try {
                                       session.ID = row["ID"];
                                       // user_key takes ID as read from the row, before
                                       // DecryptField runs on ID below.
                                       session.user_key = session.ID;
                                       // Each flag is set right after its field is assigned, so a
                                       // row that throws after ID but before PW gets only ID
                                       // decrypted.
                                       idRead = true;
                                       session.PW = row["PW"];
                                       pwRead = true;
                                       session.AccessID = row["AccessID"];
                                       session.AccessToken = row["AccessToken"];
                                       session.mb_idx = row["mb_idx"];
                                       session.cert_key = row["cert_key"];
                                       session.auto_login = row.Int("auto_login");
                                       session.login_datetime = row["login_datetime"];
                                   } catch (const DbError&) {
                                       result = DaoRowFailed;
                                   }
                               });
        if (rows == 0) {
            SetDaoError(err, kSelectAuthDaoEmpty);
            result = DaoEmpty;
        }
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    // Only what this call read is cipher text: a session that already holds the decrypted
    // values keeps them when the table has no row. The account row uses the cipher of the
    // stored order texts.
    if (idRead) COrderDao::DecryptField(session.ID);
    if (pwRead) COrderDao::DecryptField(session.PW);
    return result;
}

int ModifyAuthDao(CZentoba& session, std::string* err) {
    std::lock_guard lock(g_csConfigDb);
    Database db;
    if (int rc = OpenProgramDatabase(db, "account.mdb", err); rc != DaoOk) return rc;
    // The database is opened before the flag is checked, so a file that cannot be opened reports
    // its error even when there is nothing to write.
    if (!session.auth_dirty) return DaoOk;
    // Cleared before the update: a failed statement returns DaoFailed with the flag already clear,
    // so the next call writes nothing until the flag is set again.
    session.auth_dirty = 0;
    try {
        // No WHERE clause: every row of account takes these values, not only the newest one that
        // SelectAuthDao reads.
        db.Execute("update account set AccessID=?,AccessToken=?,mb_idx=?,auto_login=?,cert_key=?",
                   {session.AccessID, session.AccessToken, session.mb_idx, session.auto_login,
                    session.cert_key});
    } catch (const DbError& e) {
        SetDaoError(err, e.Text());
        return DaoFailed;
    }
    return DaoOk;
}
