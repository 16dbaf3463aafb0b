#pragma once
#include <functional>
#include <string>

#include "os/private_files.h"

// The signed-in user's folder "<program folder>/user/{<key>}" with the order database QV.mdb
// and the settings database QVST.mdb, made from the templates "<program folder>/data/QV.mdb"
// and "data/QVST.mdb", and the database version kept in "<program folder>/Zentoba_config.ini"
// ([INFO] version), shared by every user of the installation.

// The version of the database layout this program works with.
inline constexpr char kDbVersion[] = "v1.57";

// The user-folder key is the encrypted member id as account.mdb stores it: hex digits. Only
// such a key is ever put into a path; anything else names no folder.
bool IsValidUserKey(const std::string& userKey);
// "<program folder>/user/{<key>}"; empty for a key that is not valid.
std::string UserFolderPath(const std::string& userKey);

// [INFO] version of the version file (at most 255 characters; empty when missing).
void ReadConfigVersion(std::string& version);
// Writes [INFO] version, creating the file when needed; the outcome is not reported.
void WriteConfigVersion(const std::string& version);

// Creates the user folder with mode 0700 (one level: "user" must exist). 1 when it exists
// afterwards as a folder (not a link), else 0 with the system's reason in `reason` (for a
// valid key).
int CreateUserFolder(const std::string& userKey, std::string* reason = nullptr,
                     FileFailure* failure = nullptr);
// Copies the templates into the user folder, as new files of mode 0600 and without
// overwriting: the order database when `qv` is not empty, the settings database when `qvst` is
// not empty (the caller passes "qv" and "qvst"). 1 when every selected copy exists afterwards,
// else 0 with the file and the system's reason in `reason` (for a valid key), and the file it
// stopped at with what stood in the way in `failure`.
int CopyTemplateDatabases(const std::string& userKey, const std::string& qv,
                          const std::string& qvst, std::string* reason = nullptr,
                          FileFailure* failure = nullptr);

// Takes group and others' permissions off what earlier versions left readable by every user of
// the machine: the user folders with their databases and backups, the report window ("info"),
// the signed-in account (account.mdb) and the settings file with every host's keys and secrets,
// among them the key that decrypts the account. Both programs do it at their start, before
// either opens account.mdb.
void TightenUserData();

// The lines under a box's first when another program holds a database: the cause, the file and
// what to do ("다른 프로그램이 데이터베이스 파일을 사용하고 있습니다.\n<path>\n그 프로그램을 닫은
// 뒤 <program>를 다시 시작해 주세요.").
std::string HeldFileText(const std::string& path, const std::string& program);

// What start-up does about the user's databases before it opens them.
struct UserFolderCheck {
    bool go_on = true;    // false: end the program with exit_code
    int exit_code = 0;    // 18 when start-up must end
    std::string message;  // the message box to show before ending; empty: none
};

// What a start reads of the program folder is looked at before anything reads it (os/
// folder_file.h): the settings file as a text of at most kProfileFileBound bytes (a link in its
// place counts as none), a database as what a link leads to, of any size, with SQLite's files
// beside it (LookAtDatabaseFiles: "-journal", "-wal", "-shm", each missing or a regular file).
// Anything but a regular file there (a FIFO, a folder, a device, a socket), a settings file past
// its bound, or one the system refuses ends the start as a held file does, nothing of it read or
// waited for: the ERROR line and the box (exit code 18) name the file and what stands there, and
// ask to start `program` again once it is mended. A missing file is no such end: each step says
// what it lacks.
enum class StartFile { Settings, Database };
UserFolderCheck LookAtStartFile(const std::string& path, StartFile kind,
                                const std::string& program);
// The program folder's files every start of either program reads, in this order:
// Zentoba_settings.ini, account.mdb, config.mdb (each database with its side files).
UserFolderCheck LookAtProgramFiles(const std::string& program);

// Takes group and others' permissions off the user folders, their files, "info", account.mdb
// and Zentoba_settings.ini (as earlier versions left them), reads the stored version into
// configVersion and makes sure the user's folder exists and holds databases of the current layout:
// a folder of an older version is migrated (with a backup of its order database), a new user's
// folder is made from the templates, and the version file then says kDbVersion; an order database
// without s_order.print_done gets the column with every order marked printed (QV_AddPrintDone),
// whatever the shared version file says. An order database SQLite finds damaged or no database (or
// one without s_order) is left as it is, before any migration, and ends start-up with its own box
// naming the file; one another program holds for the whole wait of the connection (or at a step
// of the update) ends it with the update's box followed by that cause, the file and what to do.
// No account, a key that is not
// valid, a folder that cannot be created, a failed copy or a failed migration (the column's
// included) end start-up with
// exit code 18, each with its box (what failed, the folder or file and the system's reason,
// what to check); a side file the migration's look refuses beside its backup ends it as
// LookAtStartFile does, naming that file. A migration that fails after renaming QV.mdb to its
// backup has put the backup back as QV.mdb, so the next start migrates it again.
UserFolderCheck CheckUserFolder(const std::string& userKey, std::string& configVersion);

// The start's reads of the user's databases (QVST.mdb's stores, apps, agency links, printers and
// agency map; QV.mdb's open orders) come after CheckUserFolder, and the start goes on only from
// what they read: a read that failed (the data-access text `cause`) ends start-up with exit code
// 18 and the update's box followed by its cause: for a file another program held past the
// connection's wait, the start-up check's own words about it; else the file and the database's
// text. A read that found no rows is no failure and never comes here.
UserFolderCheck StartReadFailed(const std::string& path, const std::string& cause);

// Tests: called by the start on the window's thread between CheckUserFolder (and the opening of
// the two connections) and its first read of the user's databases; a test takes a file there.
// An empty function: none.
void SetStartReadProbe(std::function<void()> probe);
void RunStartReadProbe();
