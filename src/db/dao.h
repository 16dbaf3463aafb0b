#pragma once
#include <mutex>
#include <string>

#include "db/database.h"

// The convention every data-access function follows (Select...Dao, Insert...Dao,
// Modify...Dao): it takes a copy of the signed-in session, the container to fill or the
// records to store and a pointer to the error text, holds exactly one database lock for its
// whole call (taken last, released first) and returns a DaoResult with its error text:
//
//   std::lock_guard lock(g_csConfigDb);
//   Database db;
//   if (int rc = OpenProgramDatabase(db, "config.mdb", err); rc != DaoOk) return rc;
//   int result = DaoOk;
//   try {
//       size_t rows = db.Query("SELECT app_name FROM app_nm WHERE enable='Y'", {},
//                              [&](const Row& row) {
//                                  try { names.push_back(row["app_name"]); }
//                                  catch (const DbError&) { result = DaoRowFailed; }
//                              });
//       if (rows == 0) { SetDaoError(err, kSelectAppNameDaoEmpty); return DaoEmpty; }
//   } catch (const DbError& e) {
//       SetDaoError(err, e.Text());
//       return DaoFailed;
//   }
//   return result;
//
// Writes are executed on every open connection (a driver that reports no transaction support
// still gets them), one statement at a time, never inside a transaction.
enum DaoResult : int {
    DaoOk = 0,          // also an empty result for the readers without an "Empty." text
    DaoNotOpened = -1,  // a program-folder database is missing or did not open
    DaoFailed = -2,     // a query or statement failed: "[%d] %s"
    DaoEmpty = -3,      // no row, for the functions with an "Empty." text of their own
    DaoRowFailed = -4,  // one or more rows failed to read or store; the others were read
};

// The "Empty." texts of DaoEmpty.
inline constexpr char kSelectDeliveryAgencyNameDaoEmpty[] = "SelectDeliveryAgencyNameDao Empty.";
inline constexpr char kSelectAppNameDaoEmpty[] = "SelectAppNameDao Empty.";
inline constexpr char kSelectPrintInfoDaoEmpty[] = "SelectPrintInfoDao Empty.";
inline constexpr char kSelectAuthDaoEmpty[] = "SelectAuthDao Empty.";
inline constexpr char kModifyStoreCompDaoByIdEmpty[] = "ModifyStoreCompDaoById Empty.";
inline constexpr char kModifyStoreCompDaoByMBLinkCodeEmpty[] =
    "ModifyStoreCompDaoByMBLinkCode Empty.";
inline constexpr char kModifyDeliveryDaoEmpty[] = "ModifyDeliveryDao Empty.";
inline constexpr char kKeepPendingDlvyDaoEmpty[] = "KeepPendingDlvyDao Empty.";
inline constexpr char kClearPendingDlvyDaoEmpty[] = "ClearPendingDlvyDao Empty.";
inline constexpr char kModifyAppDaoByIdEmpty[] = "ModifyAppDaoById Empty.";
inline constexpr char kModifyAppDaoByLinkCodeEmpty[] = "ModifyAppDaoByLinkCode Empty.";
inline constexpr char kModifyPrintDaoEmpty[] = "ModifyPrintDao Empty.";
inline constexpr char kQvstEmpty[] = "qvst Empty.";

// The database locks, recursive because one thread re-enters them: g_csOrderDb guards every
// statement on the order connection, g_csSettingsDb those on the settings connection,
// g_csConfigDb the per-call connections to config.mdb and account.mdb.
extern std::recursive_mutex g_csOrderDb;
extern std::recursive_mutex g_csSettingsDb;
extern std::recursive_mutex g_csConfigDb;

// The user's two connections, owned by the main window from start-up to its end and published
// here for the data-access functions; null until then.
extern Database* g_pOrderDb;
extern Database* g_pSettingsDb;

// Sets *err when an error text is wanted.
void SetDaoError(std::string* err, const std::string& text);

// The full path of a database of the program folder ("config.mdb", "account.mdb").
std::string ProgramDatabasePath(const std::string& fileName);

// Opens a program-folder database for one call: DaoOk, or DaoNotOpened with
// "%s 파일을 찾을 수 없습니다." (the full path) or "[%d] %s".
int OpenProgramDatabase(Database& db, const std::string& fileName, std::string* err);
