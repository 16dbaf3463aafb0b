#include "db/user_folder.h"

#include <filesystem>

#include "core/folder_file_text.h"
#include "core/log.h"
#include "core/text.h"
#include "db/database.h"
#include "db/qv_db_update.h"
#include "os/folder_file.h"
#include "os/private_files.h"
#include "os/profile.h"
#include "os/program_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr char kNoAccountText[] =
    "로그인된 계정이 없습니다.\nZentoba Launcher에서 로그인한 뒤 실행해 주세요.";
constexpr char kUpdateFailedText[] = "데이터베이스 업데이트를 실패했습니다.";
constexpr char kInvalidKeyText[] =
    "로그인된 계정 정보가 올바르지 않습니다.\nZentoba Launcher에서 다시 로그인해 주세요.";

std::string VersionFilePath() {
    return GetProgramDirectory() + "/Zentoba_config.ini";
}

// SQLite's results for a file that is damaged or no database at all.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

enum class OrderSchema { Readable, Damaged, Held };

// Whether the user's order database can be read as one: its schema read and its order table
// there. A file that cannot is damaged; no migration may touch it, or the backup it would make
// is no backup. A file another connection held for the whole wait of a statement (another
// program in a transaction on it) cannot be looked at now. SQLite's text in *cause for both;
// Readable also when the file cannot be opened or read for another reason (the steps after
// it report that).
[[nodiscard]] OrderSchema ReadOrderSchema(const std::string& path, std::string* cause) {
    Database db;
    if (db.Open(path) != 0) return OrderSchema::Readable;
    try {
        bool hasOrders = false;
        db.Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 's_order'", {},
                 [&](const Row&) { hasOrders = true; });
        if (!hasOrders) {
            *cause = "no table s_order";
            return OrderSchema::Damaged;
        }
    } catch (const DbError& e) {
        if (IsFileHeld(e)) {
            *cause = e.Text();
            return OrderSchema::Held;
        }
        if (e.Code() != kSqliteCorrupt && e.Code() != kSqliteNotADatabase)
            return OrderSchema::Readable;
        *cause = e.Text();
        return OrderSchema::Damaged;
    }
    return OrderSchema::Readable;
}

// The start-up's box when another program holds a database the start needs: the failed
// update, then why and what to do.
UserFolderCheck HeldFileEnd(const std::string& path, const std::string& cause) {
    LogPrintW('e', "[DB_check] " + path + " is held by another program: " + cause);
    return {false, 18, std::string(kUpdateFailedText) + "\n" + HeldFileText(path, "Zentoba Plus")};
}

std::function<void()>& StartReadProbe() {
    static std::function<void()> probe;
    return probe;
}

// The start's end for a file the look refused: the ERROR line and the box name the file and
// what stands there.
UserFolderCheck RefusedFileEnd(const DatabaseLook& look, const std::string& program) {
    LogPrintW('e', "[StartFiles] " + look.path + " cannot be read (" + look.What() +
                       "): nothing of it is read or waited for");
    return {false, 18,
            "프로그램 폴더의 파일을 읽을 수 없습니다.\n" + look.path + "\n(" + look.Shown() +
                ")\n그 자리에 있는 것을 확인해 올바른 파일로 바꾼 뒤 " + program +
                "를 다시 시작해 주세요."};
}

UserFolderCheck UpdateFailed(const QvDbUpdate& update) {
    LogPrint('e', "DB_update update Failed!");
    if (!update.HeldFile().empty()) return HeldFileEnd(update.HeldFile(), update.HeldCause());
    // A file the migration's look refused is named as the start's own look names one.
    if (update.RefusedLook().Refused()) return RefusedFileEnd(update.RefusedLook(), "Zentoba Plus");
    return {false, 18, kUpdateFailedText};
}

}  // namespace

// Links are never followed (TightenToOwner leaves them alone, and no folder is entered through
// one).
void TightenUserData() {
    const std::string program = GetProgramDirectory();
    TightenToOwner(program + "/info");
    TightenToOwner(program + "/account.mdb");
    TightenToOwner(program + "/Zentoba_settings.ini");
    const std::string users = program + "/user";
    TightenToOwner(users);
    std::error_code ec;
    for (fs::directory_iterator user(users, ec), end; !ec && user != end; user.increment(ec)) {
        if (!user->is_directory(ec) || user->is_symlink(ec)) continue;
        TightenToOwner(user->path().string());
        std::error_code inner;
        for (fs::directory_iterator file(user->path(), inner); !inner && file != end;
             file.increment(inner))
            TightenToOwner(file->path().string());
    }
}

std::string HeldFileText(const std::string& path, const std::string& program) {
    return "다른 프로그램이 데이터베이스 파일을 사용하고 있습니다.\n" + path +
           "\n그 프로그램을 닫은 뒤 " + program + "를 다시 시작해 주세요.";
}

UserFolderCheck LookAtStartFile(const std::string& path, StartFile kind,
                                const std::string& program) {
    // A database with SQLite's files beside it: the one refused is named.
    const DatabaseLook look =
        kind == StartFile::Settings
            ? DatabaseLook{path, OpenFolderFile(path, kProfileFileBound).File()}
            : LookAtDatabaseFiles(path);
    if (!look.Refused()) return {};
    return RefusedFileEnd(look, program);
}

UserFolderCheck LookAtProgramFiles(const std::string& program) {
    const std::string folder = GetProgramDirectory();
    if (UserFolderCheck settings =
            LookAtStartFile(folder + "/Zentoba_settings.ini", StartFile::Settings, program);
        !settings.go_on)
        return settings;
    for (const char* database : {"account.mdb", "config.mdb"})
        if (UserFolderCheck look =
                LookAtStartFile(folder + "/" + database, StartFile::Database, program);
            !look.go_on)
            return look;
    return {};
}

bool IsValidUserKey(const std::string& userKey) {
    if (userKey.empty()) return false;
    for (char c : userKey)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

std::string UserFolderPath(const std::string& userKey) {
    if (!IsValidUserKey(userKey)) return "";
    return GetProgramDirectory() + "/user/{" + userKey + "}";
}

void ReadConfigVersion(std::string& version) {
    version = GetPrivateProfileString("INFO", "version", "", VersionFilePath(), 256);
}

void WriteConfigVersion(const std::string& version) {
    WritePrivateProfileString("INFO", "version", version, VersionFilePath());
}

int CreateUserFolder(const std::string& userKey, std::string* reason, FileFailure* failure) {
    std::string folder = UserFolderPath(userKey);
    if (folder.empty()) return 0;
    // The folder and its databases are the owner's alone: they hold the customers' phones and
    // addresses and the agencies' passwords and keys.
    return MakePrivateFolder(folder, reason, failure) ? 1 : 0;
}

int CopyTemplateDatabases(const std::string& userKey, const std::string& qv,
                          const std::string& qvst, std::string* reason, FileFailure* failure) {
    std::string folder = UserFolderPath(userKey);
    if (folder.empty()) return 0;
    std::string data = GetProgramDirectory() + "/data/";
    if (!qv.empty() && !CopyToPrivateFile(data + "QV.mdb", folder + "/QV.mdb", reason, failure))
        return 0;
    if (!qvst.empty() &&
        !CopyToPrivateFile(data + "QVST.mdb", folder + "/QVST.mdb", reason, failure))
        return 0;
    return 1;
}

UserFolderCheck CheckUserFolder(const std::string& userKey, std::string& configVersion) {
    TightenUserData();
    ReadConfigVersion(configVersion);
    const UserFolderCheck goOn;

    // No account, or a key that is no hex text: there is no folder to run on.
    if (userKey.empty()) {
        LogPrint('e', "User Key Invalid! No signed-in account in account.mdb.");
        return {false, 18, kNoAccountText};
    }
    if (!IsValidUserKey(userKey)) {
        LogPrint('e', "User Key Invalid!");
        return {false, 18, kInvalidKeyText};
    }

    std::error_code ec;
    if (fs::is_directory(UserFolderPath(userKey), ec)) {
        const std::string orders = UserFolderPath(userKey) + "/QV.mdb";
        for (const std::string& database : {orders, UserFolderPath(userKey) + "/QVST.mdb"})
            if (UserFolderCheck look =
                    LookAtStartFile(database, StartFile::Database, "Zentoba Plus");
                !look.go_on)
                return look;
        std::string cause;
        switch (fs::exists(orders, ec) ? ReadOrderSchema(orders, &cause) : OrderSchema::Readable) {
            case OrderSchema::Readable:
                break;
            case OrderSchema::Damaged:
                LogPrintW('e', "[DB_check] " + orders + " is damaged: " + cause);
                return {false, 18,
                        "데이터베이스 파일이 손상되어 읽을 수 없습니다.\n" + orders +
                            "\n파일은 그대로 두었습니다. 백업에서 복원해 주세요."};
            case OrderSchema::Held:
                // Nothing of the update can run on it; the start waited for it once.
                return HeldFileEnd(orders, cause);
        }
        QvDbUpdate update;
        update.SetDbUpdateUserKey(userKey);
        if (configVersion != kDbVersion) {
            LogPrint('i', "[DB_update] now_version %s", kDbVersion);
            LogPrint('i', "[DB_update] previous_version %s", configVersion.c_str());
            std::string digits;
            for (char c : configVersion)
                if (c != 'v' && c != '.') digits += c;
            int number = digits.empty() ? 155 : TextToInt(digits);
            LogPrint('i', "[DB_update] check_version %d", number);
            if (number == 155) {
                LogPrint('i', "[DB_update] update Ready. ");
                if (!update.QV_UpdateDB157()) return UpdateFailed(update);
                LogPrint('i', "[DB_update] update finish. ");
            }
            WriteConfigVersion(kDbVersion);
        }
        // The version file is shared by every user of the installation, so each user's own
        // database is looked at, whatever the file says: without the column no order could be
        // stored.
        if (!update.QV_AddPrintDone()) return UpdateFailed(update);
        return goOn;
    }

    // Without its folder the user would run on no database and lose every order.
    const std::string folder = UserFolderPath(userKey);
    // The log keeps the system's words, the box says in Korean what stands in the way.
    std::string reason;
    FileFailure failure;
    if (!CreateUserFolder(userKey, &reason, &failure)) {
        LogPrintW('e', "Create Folder Failed! " + folder + ": " + reason);
        return {false, 18,
                "사용자 폴더를 만들 수 없습니다.\n" + folder + "\n(" + FileFailureText(failure) +
                    ")\n프로그램 폴더의 권한과 디스크 공간을 확인해 주세요."};
    }
    if (!CopyTemplateDatabases(userKey, "qv", "qvst", &reason, &failure)) {
        LogPrintW('e', "Copy File Failed! " + reason);
        return {false, 18,
                "주문 데이터베이스를 만들 수 없습니다.\n" + failure.path + "\n(" +
                    FileFailureText(failure) +
                    ")\n프로그램 폴더의 data 폴더와 디스크 공간을 확인해 주세요."};
    }
    WriteConfigVersion(kDbVersion);
    return goOn;
}

UserFolderCheck StartReadFailed(const std::string& path, const std::string& cause) {
    if (IsFileHeld(std::string_view(cause))) return HeldFileEnd(path, cause);
    LogPrintW('e', "[DB_check] " + path + " could not be read: " + cause);
    return {false, 18,
            std::string(kUpdateFailedText) + "\n데이터베이스 파일을 읽을 수 없습니다.\n" + path +
                "\n(" + cause + ")\n파일과 디스크를 확인한 뒤 Zentoba Plus를 다시 시작해 주세요."};
}

void SetStartReadProbe(std::function<void()> probe) {
    StartReadProbe() = std::move(probe);
}

void RunStartReadProbe() {
    if (StartReadProbe()) StartReadProbe()();
}
