/*
 * Keeps the versions and update_check tables of config.mdb and runs the update check against the
 * platform server. LoadVersions fills info.versions, UpdateOwnVersionRows stamps this program's
 * row version into those rows, and CheckUpdateInfo sends whatever info.versions holds as the
 * FILE_LIST, keeping only the listed files whose version number is above this program's. Every
 * database step goes through WithConfigDb, which holds g_csConfigDb while the work runs and shows
 * a box only after releasing it.
 */
#include "platform/update_check.h"

#include <cctype>
#include <climits>
#include <filesystem>
#include <mutex>
#include <utility>

#include "core/endpoints.h"
#include "core/http.h"
#include "core/json.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "db/dao.h"
#include "db/database.h"
#include "os/program_files.h"
#include "platform/platform_server.h"

namespace {

constexpr char kConfigDb[] = "config.mdb";
constexpr char kQueryFailedBox[] = "쿼리전송 실패!";

// With kProgramVersion "v1.57" this gives "v1.57.0"; the leading "v" stays, unlike in
// OwnRowVersion.
std::string OwnVersionText() {
    return std::string(kProgramVersion) + ".0";
}

bool ConfigDbExists() {
    // The error_code overload does not throw, so a path that cannot be checked counts as missing.
    std::error_code ec;
    return std::filesystem::exists(ProgramDatabasePath(kConfigDb), ec);
}

// Runs work(db, box) on config.mdb under its lock: -1 with "데이터베이스 접속실패!" (and the file
// the look refused, with what stands there) when it does not open, else work's result. The box
// (work may name one) is shown once the lock is released, so a box waiting for the user never
// holds up another user of config.mdb.
template <typename Work>
int WithConfigDb(std::string* err, Work work) {
    const char* box = nullptr;
    std::string openFailed;
    int result;
    {
        std::lock_guard lock(g_csConfigDb);
        Database db;
        if (OpenProgramDatabase(db, kConfigDb, err) != DaoOk) {
            // openFailed is declared outside the locked block, so box still points at live text
            // when it is shown after the unlock.
            openFailed = DatabaseOpenFailedText(ProgramDatabasePath(kConfigDb));
            box = openFailed.c_str();
            result = DaoNotOpened;
        } else {
            result = work(db, box);
        }
    }
    // Shown here and not inside the block, so a user who leaves the box open is not holding
    // g_csConfigDb.
    if (box) ShowMessage(box, MB_OK);
    return result;
}

}  // namespace

int MaxUpdatePages() {
    return GetSettingInt("launcher", "max_update_pages", kDefaultMaxUpdatePages);
}

std::uint64_t MaxUpdateFileBytes() {
    const int pages = MaxUpdatePages();
    // The cast comes before the multiply, so the product cannot overflow int: the default 65536
    // pages × 4096 gives 268,435,456 bytes. Zero or a negative setting gives 0.
    return pages > 0 ? static_cast<std::uint64_t>(pages) * kUpdatePageSize : 0;
}

std::string OwnRowVersion() {
    // substr(1) drops the leading "v": "v1.57" becomes "1.57", then "1.57.0".
    return std::string(kProgramVersion).substr(1) + ".0";
}

int OwnVersionNumber() {
    std::string digits;
    // "v1.57.0" loses its "v" and dots and becomes "1570". The first four digits then become 1570.
    for (char c : OwnVersionText())
        if (c != 'v' && c != '.') digits += c;
    return static_cast<int>(VersionNumber(digits.substr(0, 4)));
}

// Dots are skipped and reading stops at the first other non-digit. For example, "1.58.0" gives
// 1580, which is newer than 1570, and an empty text gives 0.
long long VersionNumber(const std::string& version) {
    long long number = 0;
    for (char c : version) {
        if (c == '.') continue;
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        // The number saturates rather than wrapping, so a digit run too long for long long still
        // compares as newer.
        if (number > (LLONG_MAX - 9) / 10) return LLONG_MAX;  // absurdly long: still newer
        number = number * 10 + (c - '0');
    }
    return number;
}

bool IsNewerVersion(const std::string& fileVersion) {
    return VersionNumber(fileVersion) > OwnVersionNumber();
}

int LoadVersions(UpdateInfo& info) {
    info.versions.clear();
    // A missing file returns DaoNotOpened at once, before any open is tried and without a box.
    if (!ConfigDbExists()) return DaoNotOpened;
    return WithConfigDb(nullptr, [&](Database& db, const char*& box) {
        try {
            std::size_t rows = db.Query("select * from versions", {}, [&](const Row& row) {
                info.versions.push_back({row["file_nm"], row["cur_ver"]});
            });
            // Rows are appended in query order. A table without rows gives DaoEmpty, which
            // VersionRowsRead still counts as read.
            return rows == 0 ? DaoEmpty : DaoOk;
        } catch (const DbError& e) {
            LogPrint('e', "[LoadVersions] %s", e.Text().c_str());
            box = kQueryFailedBox;
            return DaoFailed;
        }
    });
}

int SaveVersionRow(const VersionEntry& entry, std::string* err) {
    if (!ConfigDbExists()) {
        SetDaoError(err, ProgramDatabasePath(kConfigDb) + " 파일을 찾을 수 없습니다.");
        return DaoNotOpened;
    }
    return WithConfigDb(err, [&](Database& db, const char*& box) {
        // The existence query and the write run under the same hold of g_csConfigDb. No other
        // holder of that lock can insert the same file_nm between them.
        bool exists = false;
        try {
            exists = db.Query("select * from versions where file_nm = ?", {entry.file_name},
                              [](const Row&) {}) > 0;
        } catch (const DbError& e) {
            SetDaoError(err, e.Text());
            box = kQueryFailedBox;
            return DaoFailed;
        }
        try {
            if (exists) {
                db.Execute("update versions set cur_ver = ? where file_nm = ?",
                           {entry.version, entry.file_name});
                // An update reports DaoEmpty, not DaoOk, and VersionRowWritten counts both as
                // written.
                return DaoEmpty;
            }
            db.Execute(
                "insert into versions(file_nm, cur_ver, down_ver, runnable) "
                "values (?, ?, '', 0)",
                {entry.file_name, entry.version});
            return DaoOk;
        } catch (const DbError& e) {
            // A failed statement only fills err; unlike a failed existence query, it sets no box.
            SetDaoError(err, e.Text());
            return DaoFailed;
        }
    });
}

int UpdateOwnVersionRows(UpdateInfo& info) {
    const std::string rowVersion = OwnRowVersion();
    const int read = LoadVersions(info);
    if (!VersionRowsRead(read)) {
        LogPrint('e', "[UpdateOwnVersionRows] the versions of config.mdb were not read [%d]", read);
        return read;
    }
    for (VersionEntry& entry : info.versions) {
        if (entry.version == rowVersion) continue;
        // The old version is kept only for the log line. info.versions holds the new one whether
        // or not the write below succeeds.
        const std::string was = std::exchange(entry.version, rowVersion);
        std::string err;
        if (const int written = SaveVersionRow(entry, &err); !VersionRowWritten(written))
            LogPrint(
                'e',
                "[UpdateOwnVersionRows] %s not stamped %s [%d] %s; its row keeps %s until a later "
                "stamp",
                entry.file_name.c_str(), rowVersion.c_str(), written, err.c_str(), was.c_str());
    }
    // The load result is returned, never a write result: rows that failed to save show only in the
    // log.
    return read;
}

int CheckUpdateInfo(UpdateInfo& info) {
    // Development builds never ask for updates.
    if (OwnVersionText().find("DEV") != std::string::npos) return 0;
    // Cleared only past the development-build return, so a development build leaves the previous
    // results in place.
    info.updates.clear();
    info.error.clear();

    std::vector<EnvelopeMembers> files;
    std::vector<std::string> listed;
    files.reserve(info.versions.size());
    for (const VersionEntry& entry : info.versions) {
        // Each row becomes one FILE_LIST member. listed collects the same names, which later limit
        // which files may be offered.
        files.push_back({{"FILE_NAME", entry.file_name}, {"FILE_VERSION", entry.version}});
        listed.push_back(entry.file_name);
    }
    // The same trace number goes into the request and into Check, so a reply carrying another
    // number is refused.
    const std::string traceNo = MakeTraceNo();
    const std::string text =
        ComposeEnvelope(GetAppKey(AppKeyRow::PlatformServer), traceNo, kServiceUpdateCheckV2,
                        {{"CERT_KEY", info.CERT_KEY}}, "FILE_LIST", files);

    HttpRequest req;
    SetPlatformServerUpdateEndpoint(req, "", text);
    std::string reply, code, message, transport;
    // A failed exchange leaves no reply, which the first check turns into "0014"; the log says
    // why, or support would see only that no update came.
    const EndpointTarget target = PlatformServerTarget();
    if (int rc = req.SendHttpRequest(target.https, target.port, reply, code, message, &transport);
        rc != 0)
        LogPrintW('e', "[CheckUpdateInfo] " +
                           req.FailureText(target.https, target.port, rc, message, transport));

    EnvelopeReply envelope(reply);
    // The header texts read so far are kept, also when a later member fails.
    bool headerKept = false;
    // headerKept lets the catch copy the header only when Check itself threw before it was copied
    // here.
    auto keepHeader = [&] {
        headerKept = true;
        info.SERVICE_CODE = envelope.SERVICE_CODE;
        info.RES_CODE = envelope.RES_CODE;
        info.RES_MSG = envelope.RES_MSG;
    };
    try {
        int checked = envelope.Check(traceNo, true);
        keepHeader();
        if (checked != 0) {
            LogPrint('e', "[CheckUpdateInfo] update check refused [%d] %s %s", checked,
                     info.RES_CODE.c_str(), info.RES_MSG.c_str());
            // A refused check returns Check's code with info.updates still empty.
            return checked;
        }

        // RES_CODE is not consulted: a FILE_LIST counts whatever the code says.
        const Json::Value& body = envelope.Body();
        // CERT_KEY is renewed before the list is read, so a later decoding failure still keeps the
        // new key.
        info.CERT_KEY = RequireString(body, "CERT_KEY");
        // UPDATE_CNT only has to be present as a string; its value is not used.
        RequireString(body, "UPDATE_CNT");
        const Json::Value& list = body.isObject() && body.isMember("FILE_LIST")
                                      ? body["FILE_LIST"]
                                      : Json::Value::nullSingleton();
        // A missing FILE_LIST becomes null and an empty object is allowed; both add no updates. An
        // object with members is treated as unreadable.
        if (list.isObject() && !list.empty())
            throw JsonDecodeError("FILE_LIST", "is an object with members");
        if (list.isArray()) {
            for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
                const Json::Value& file = list[i];
                if (!file.isObject()) throw JsonDecodeError("FILE_LIST", "element is no object");
                std::string version = RequireString(file, "FILE_VERSION");
                // The version is read first, so a file that is not newer needs no FILE_NAME at
                // all.
                if (!IsNewerVersion(version)) continue;
                std::string name = RequireString(file, "FILE_NAME");
                // The launcher installs only what this installation is made of; no update of
                // anything else is offered.
                if (!IsListedUpdateName(name, listed)) {
                    LogPrint('e', "[CheckUpdateInfo] %s skipped: not a file of this installation",
                             name.c_str());
                    continue;
                }
                info.updates.push_back({std::move(name), version});
            }
        }
    } catch (const JsonDecodeError&) {
        // Files added before the failure stay in info.updates.
        if (!headerKept) keepHeader();
        LogPrint('e', "%s", kCheckUpdateInfoParseFail);
        info.error = kCheckUpdateInfoParseFail;
    }
    // A decoding failure also returns 0; callers tell it apart by info.error.
    return 0;
}

int SetUpdateCheckState() {
    if (!ConfigDbExists()) return DaoNotOpened;
    return WithConfigDb(nullptr, [](Database& db, const char*&) {
        try {
            // The statement has no where clause, so every row of update_check is set. A failure is
            // logged but sets no box.
            db.Execute("update update_check set state = ?", {1});
            return DaoOk;
        } catch (const DbError& e) {
            LogPrint('e', "[SetUpdateCheckState] %s", e.Text().c_str());
            return DaoFailed;
        }
    });
}
