#include "launcher/launcher_db.h"

#include <filesystem>
#include <string>

#include "core/log.h"
#include "core/prompter.h"
#include "db/dao.h"
#include "db/database.h"
#include "db/user_folder.h"

namespace launcher {

namespace {

constexpr char kAccountDb[] = "account.mdb";
constexpr char kConfigDb[] = "config.mdb";
constexpr char kQueryFailed[] = "쿼리전송 실패!";
// Named in the held file's box: the program to start again.
constexpr char kProgram[] = "Zentoba Launcher";

// How a failed write is reported: the four functions with an error text show the driver's
// message; the update-check reset fails without a word.
enum class Report { Box, Quiet };

// The file must already be there: the installation brings it, and the launcher never makes
// one.
int Open(Database& db, const char* file, std::string* err) {
    std::string path = ProgramDatabasePath(file);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        SetDaoError(err, path + " 파일을 찾을 수 없습니다.");
        return DaoNotOpened;
    }
    std::string refused;
    if (db.Open(path, &refused) != 0) {
        SetDaoError(err, refused);
        // A file the look refused (the database or one of SQLite's files beside it) is named
        // with what stands there.
        ShowMessage(DatabaseOpenFailedText(path));
        return DaoNotOpened;
    }
    return DaoOk;
}

// A file another program held past the wait is named under the box's first line, with what to
// do, as Zentoba Plus's start names it. Any other failure looks at the database's files again:
// one put beside it since the open's look (a link SQLite refuses to follow, a FIFO, a journal
// naming another file) is what SQLite failed on, and is named as a refused open names it.
int QueryFailed(const Database& db, const DbError& e, std::string* err) {
    SetDaoError(err, e.Text());
    if (IsFileHeld(e)) {
        ShowMessage(std::string(kQueryFailed) + "\n" + HeldFileText(db.Path(), kProgram));
        return DaoFailed;
    }
    const DatabaseLook look = LookAtDatabaseFiles(db.Path());
    LogPrintW('e', "[Debug][Launcher] " + db.Path() + " query failed: " + e.Text() +
                       (look.Refused() ? "; " + look.path + " cannot be read (" + look.What() + ")"
                                       : std::string()));
    ShowMessage(DatabaseFilesText(kQueryFailed, look));
    return DaoFailed;
}

int WriteFailed(const DbError& e, std::string* err, Report report) {
    SetDaoError(err, e.Text());
    if (report == Report::Box) ShowMessage(e.Message());
    return DaoFailed;
}

// Whether a row of that key exists; throws DbError.
bool RowExists(Database& db, const char* sql, const std::string& key) {
    return db.Query(sql, {key}, [](const Row&) {}) > 0;
}

}  // namespace

int LoadAccount(AccountRecord& account, std::string* err) {
    Database db;
    if (int rc = Open(db, kAccountDb, err); rc != DaoOk) return rc;
    // Read into a copy, so that a failure half way leaves the caller's record as it was.
    AccountRecord loaded = account;
    size_t rows = 0;
    try {
        rows = db.Query("select * from account", {}, [&](const Row& row) {
            loaded.ID = row["ID"];
            loaded.PW = row["PW"];
            loaded.AccessID = row["AccessID"];
            loaded.AccessToken = row["AccessToken"];
            loaded.mb_idx = row.Int("mb_idx");
            loaded.cert_key = row["cert_key"];
            loaded.auto_login = row.Int("auto_login");
        });
    } catch (const DbError& e) {
        return QueryFailed(db, e, err);
    }
    if (rows == 0) return DaoEmpty;
    account = std::move(loaded);
    return DaoOk;
}

int SaveAccount(const AccountRecord& account, std::string* err) {
    Database db;
    if (int rc = Open(db, kAccountDb, err); rc != DaoOk) return rc;
    bool stored = false;
    try {
        stored = RowExists(db, "select * from account where ID = ?", account.ID);
    } catch (const DbError& e) {
        return QueryFailed(db, e, err);
    }
    try {
        if (stored) {
            db.Execute(
                "update account set PW=?, AccessID=?, AccessToken=?, mb_idx=?, cert_key=?, "
                "auto_login=?, login_datetime=? where ID = ?",
                {account.PW, account.AccessID, account.AccessToken, std::to_string(account.mb_idx),
                 account.cert_key, std::to_string(account.auto_login), account.login_datetime,
                 account.ID});
            return DaoEmpty;
        }
        // The table keeps one account: another member id replaces it. Both statements hold
        // or neither does, so a refused insert never leaves the table without an account.
        Database::Transaction tx(db);
        db.Execute("delete from account");
        db.Execute(
            "insert into account(ID, PW, AccessID, AccessToken, mb_idx, cert_key, auto_login) "
            "values (?, ?, ?, ?, ?, ?, ?)",
            {account.ID, account.PW, account.AccessID, account.AccessToken,
             std::to_string(account.mb_idx), account.cert_key, std::to_string(account.auto_login)});
        tx.Commit();
    } catch (const DbError& e) {
        return WriteFailed(e, err, Report::Box);
    }
    return DaoOk;
}

int LoadVersionList(VersionList& list, std::string* err) {
    Database db;
    if (int rc = Open(db, kConfigDb, err); rc != DaoOk) return rc;
    VersionList rows;
    try {
        db.Query("select * from versions", {}, [&](const Row& row) {
            rows.push_back({row["file_nm"], row["cur_ver"]});
        });
    } catch (const DbError& e) {
        return QueryFailed(db, e, err);
    }
    if (rows.empty()) return DaoEmpty;
    list.insert(list.end(), rows.begin(), rows.end());
    return DaoOk;
}

int SaveDownVersion(const VersionEntry& entry, std::string* err) {
    Database db;
    if (int rc = Open(db, kConfigDb, err); rc != DaoOk) return rc;
    bool stored = false;
    try {
        stored = RowExists(db, "select * from versions where file_nm = ?", entry.file_name);
    } catch (const DbError& e) {
        return QueryFailed(db, e, err);
    }
    try {
        if (stored) {
            db.Execute("update versions set down_ver = ? where file_nm = ?",
                       {entry.version, entry.file_name});
            return DaoEmpty;
        }
        db.Execute(
            "insert into versions(file_nm, cur_ver, down_ver, runnable) values (?, '', ?, 0)",
            {entry.file_name, entry.version});
    } catch (const DbError& e) {
        return WriteFailed(e, err, Report::Box);
    }
    return DaoOk;
}

int LoadDownVersion(const std::string& fileName, std::string* downVer, std::string* err) {
    Database db;
    if (int rc = Open(db, kConfigDb, err); rc != DaoOk) return rc;
    std::string stored;
    std::size_t rows = 0;
    try {
        rows = db.Query("select down_ver from versions where file_nm = ?", {fileName},
                        [&](const Row& row) { stored = row["down_ver"]; });
    } catch (const DbError& e) {
        return QueryFailed(db, e, err);
    }
    if (rows == 0) return DaoEmpty;
    *downVer = stored;
    return DaoOk;
}

int ResetUpdateCheckState() {
    Database db;
    if (int rc = Open(db, kConfigDb, nullptr); rc != DaoOk) return rc;
    try {
        db.Execute("update update_check set state = ?", {0});
    } catch (const DbError& e) {
        return WriteFailed(e, nullptr, Report::Quiet);
    }
    return DaoOk;
}

int GetUpdateCheckState() {
    Database db;
    if (int rc = Open(db, kConfigDb, nullptr); rc != DaoOk) return rc;
    std::string state;
    try {
        db.Query("select * from update_check", {}, [&](const Row& row) { state = row["state"]; });
    } catch (const DbError& e) {
        return QueryFailed(db, e, nullptr);
    }
    return TextToInt(state);
}

}  // namespace launcher
