#include "db/user_folder.h"

#include <filesystem>

#include "core/log.h"
#include "db/database.h"
#include "db/qv_db_update.h"
#include "os/profile.h"
#include "os/program_dir.h"

namespace fs = std::filesystem;

namespace {

std::string VersionFilePath() {
    return GetProgramDirectory() + "/Zentoba_config.ini";
}

// Copies a template to target unless target exists; true when target exists afterwards.
bool CopyTemplate(const std::string& templatePath, const std::string& target) {
    std::error_code ec;
    if (!fs::exists(templatePath, ec)) return false;
    fs::copy_file(templatePath, target, fs::copy_options::skip_existing, ec);
    return fs::exists(target, ec);
}

}  // namespace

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

int CreateUserFolder(const std::string& userKey) {
    std::string folder = UserFolderPath(userKey);
    if (folder.empty()) return 0;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) fs::create_directory(folder, ec);
    return fs::is_directory(folder, ec) ? 1 : 0;
}

int CopyTemplateDatabases(const std::string& userKey, const std::string& qv,
                          const std::string& qvst) {
    std::string folder = UserFolderPath(userKey);
    if (folder.empty()) return 0;
    std::string data = GetProgramDirectory() + "/data/";
    if (!qv.empty() && !CopyTemplate(data + "QV.mdb", folder + "/QV.mdb")) return 0;
    if (!qvst.empty() && !CopyTemplate(data + "QVST.mdb", folder + "/QVST.mdb")) return 0;
    return 1;
}

UserFolderCheck CheckUserFolder(const std::string& userKey, std::string& configVersion) {
    ReadConfigVersion(configVersion);
    const UserFolderCheck goOn;
    const UserFolderCheck end{false, 18, ""};

    // No account, or a key that is no hex text: there is no folder to run on.
    if (!IsValidUserKey(userKey)) {
        LogPrint('e', "User Key Invalid!");
        return end;
    }

    std::error_code ec;
    if (fs::is_directory(UserFolderPath(userKey), ec)) {
        if (configVersion == kDbVersion) return goOn;
        LogPrint('i', "[DB_update] now_version %s", kDbVersion);
        LogPrint('i', "[DB_update] previous_version %s", configVersion.c_str());
        QvDbUpdate update;
        update.SetDbUpdateUserKey(userKey);
        std::string digits;
        for (char c : configVersion)
            if (c != 'v' && c != '.') digits += c;
        int number = digits.empty() ? 155 : TextToInt(digits);
        LogPrint('i', "[DB_update] check_version %d", number);
        if (number == 155) {
            LogPrint('i', "[DB_update] update Ready. ");
            if (!update.QV_UpdateDB157()) {
                LogPrint('e', "DB_update update Failed!");
                return {false, 18, "데이터베이스 업데이트를 실패했습니다."};
            }
            LogPrint('i', "[DB_update] update finish. ");
        }
        WriteConfigVersion(kDbVersion);
        return goOn;
    }

    // Without its folder the user would run on no database and lose every order.
    if (!CreateUserFolder(userKey)) {
        LogPrint('e', "Create Folder Failed!");
        return end;
    }
    if (!CopyTemplateDatabases(userKey, "qv", "qvst")) {
        LogPrint('e', "Copy File Failed!");
        return end;
    }
    WriteConfigVersion(kDbVersion);
    return goOn;
}
