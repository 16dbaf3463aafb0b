#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The update check against the maker's platform server and the two tables of config.mdb that
// Zentoba Plus shares with Zentoba Launcher: `versions` (one row per installed file) and
// `update_check` (the flag by which Zentoba Plus asks the launcher to update at its next
// start).

// The program's version text; the rows carry it as "1.57.0", the server's versions are
// compared with it as the number 1570.
inline constexpr char kProgramVersion[] = "v1.57";

// One file of the installation: a `versions` row (file_nm, cur_ver) or an entry of the
// server's FILE_LIST (FILE_NAME, FILE_VERSION, the version as received, dots kept).
struct VersionEntry {
    std::string file_name;
    std::string version;
};

// The update check's record: one for the process, used on the main window's thread only.
struct UpdateInfo {
    std::string RES_CODE;  // of the last reply's header, or the local code of a failed check
    std::string RES_MSG;
    std::string SERVICE_CODE;
    // Sent with each check; the main window copies the account's cert_key here at start-up and
    // every reply with a body renews it (never written back to account.mdb).
    std::string CERT_KEY;
    std::string error;                   // "Parsing CheckUpdateInfo Body fail." or ""
    std::vector<VersionEntry> versions;  // the rows of `versions`
    std::vector<VersionEntry> updates;   // the files the server reports as newer
};

inline constexpr char kCheckUpdateInfoParseFail[] = "Parsing CheckUpdateInfo Body fail.";

// The launcher downloads a file in pages of kUpdatePageSize bytes, page n from byte n x 4096,
// and refuses a file of more pages than [launcher] max_update_pages (kDefaultMaxUpdatePages:
// 65,536 pages, 256 MiB; a negative setting counts as 0). MaxUpdateFileBytes is the largest file
// it may so write, which Zentoba Plus takes as the bound of a pending installer's digest.
inline constexpr long long kUpdatePageSize = 4096;
inline constexpr int kDefaultMaxUpdatePages = 65536;
int MaxUpdatePages();
std::uint64_t MaxUpdateFileBytes();

// "1.57.0": the version text without its "v", followed by ".0".
std::string OwnRowVersion();
// 1570: the digits of the version text followed by ".0", first four of them.
int OwnVersionNumber();
// A FILE_VERSION as a number: its dots removed, then its leading digits (0 without any).
long long VersionNumber(const std::string& version);
// Whether the server's version of a file counts as newer than this program.
bool IsNewerVersion(const std::string& fileVersion);

// Refills info.versions from `versions`. 0 rows read; -1 config.mdb missing or not opened
// ("데이터베이스 접속실패!" shown for a refused open); -2 the query failed ("쿼리전송 실패!"
// shown); -3 the table is empty. A failed read (-1, -2) leaves info.versions empty: the caller
// must not take that for an installation without files.
[[nodiscard]] int LoadVersions(UpdateInfo& info);

// Writes entry.version as cur_ver of the row of entry.file_name, inserting
// (file, version, '', 0) when there is none. 0 inserted; -3 updated; -1 config.mdb missing
// ("%s 파일을 찾을 수 없습니다.") or not opened ("데이터베이스 접속실패!" shown); -2 the query
// ("쿼리전송 실패!" shown) or a statement ("[%d] %s") failed.
int SaveVersionRow(const VersionEntry& entry, std::string* err);

// Whether a SaveVersionRow result wrote the row (inserted or updated).
inline bool VersionRowWritten(int result) {
    return result == 0 || result == -3;
}

// Stamps this program's row version into info.versions and into every row of `versions` that
// carries another one. LoadVersions' result: 0 or -3 the rows were read (none for -3); -1 or -2
// they were not, info.versions is empty and nothing is written. A row whose write fails is
// logged with the database's words and keeps its version in `versions` (the next call stamps it
// again); info.versions carries the new one all the same.
[[nodiscard]] int UpdateOwnVersionRows(UpdateInfo& info);

// Whether a LoadVersions or UpdateOwnVersionRows result read the rows (an empty table included).
inline bool VersionRowsRead(int result) {
    return result == 0 || result == -3;
}

// Asks the platform server which files are newer than this program and fills info.updates
// (emptied first) and info's header texts. A file that is not one of this installation (either
// program, "setup.exe", a row of info.versions) is skipped with a log line, as the launcher
// skips it. 0 done (also after an unreadable body, with
// info.error set); 4, 5, 6 for no header, another trace number, no body.
int CheckUpdateInfo(UpdateInfo& info);

// Writes state 1 into every row of `update_check`: the launcher updates at its next start.
// 0 written; -1 config.mdb missing or not opened ("데이터베이스 접속실패!" shown for a refused
// open); -2 the statement failed.
int SetUpdateCheckState();
