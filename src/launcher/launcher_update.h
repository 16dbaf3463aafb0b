#pragma once
#include <stop_token>
#include <string>

#include "launcher/launcher_records.h"
#include "os/program_files.h"

// Zentoba Launcher's update: which files the maker's platform server has newer than this
// program (ZENTOBA_UPDATE_CHECK_V2), their download page by page (ZENTOBA_UPDATE_DOWN_V2) into
// "<file>_" beside the installed file, and the swap that puts them in place. The server's names
// are kept in the requests, the versions rows and the log; <file> is the file they stand for
// here (LocalUpdateFileName: "Zentoba Plus.exe" is zentoba-plus).
//
// The protocol carries no hash or signature of a file: what is installed is what the server
// sent, checked for nothing but its pages. So a server may replace only the files this
// installation is made of (the programs, "setup.exe" and the files of the versions rows), and
// only the programs and "setup.exe" are made runnable.
namespace launcher {

// Bytes of one page; page n of a file starts at byte n x 4096.
inline constexpr long long kPageSize = 4096;
// Failed requests of one page in a row after which a download gives up.
inline constexpr int kPageRetryLimit = 10;
// Pages a file may have ([launcher] max_update_pages, MaxUpdatePages): 65,536 pages of 4,096
// bytes, 256 MiB. A MAX_PAGE at or past it, and a page longer than kPageSize, is refused like a
// page whose MAX_PAGE changed.
// Zentoba Plus bounds a pending installer's digest by the same (platform/update_check.h).
inline constexpr int kDefaultMaxPages = 65536;

// Whether a file name from the update server may name a file of the program folder: a plain
// base name, without a separator, "..", a leading dot or a control character.
bool IsPlainFileName(const std::string& name);
// Whether the update server may deliver a file of that name: a plain base name of at most
// 254 bytes (its pending file adds kPendingSuffix) that is none of the program's own data,
// which an update must never replace: Zentoba_settings.ini, Zentoba_config.ini, info, any
// .mdb, and the folders logs, data, res and user (every one in any letter case, as the
// platform's names are meant).
bool IsUpdateFileName(const std::string& name);

// A FILE_VERSION as the update check compares it: its dots removed, the first four characters
// kept, their leading digits read (0 without any). 1.58.0 is 1580, 1.6.0 is 160.
int UpdateVersionNumber(const std::string& fileVersion);
// This program's own number: 1570 for "v1.57".
int OwnUpdateVersionNumber();

// One page to fetch: the file, its version, the page and the last page a reply of this file
// already named (0 before the first).
struct DownloadRequest {
    std::string file_name;
    std::string version;
    int page = 0;
    int expected_last_page = 0;
};

// What a download shows while it runs; called on the download's thread.
class DownloadObserver {
  public:
    virtual ~DownloadObserver() = default;
    // The launcher window's status line.
    virtual void SetStatusText(const std::string& text) = 0;
    // The launcher window's progress bar (0-100) and the update popup's text.
    virtual void SetProgress(int percent, const std::string& text) = 0;
    // Every file is there / the download gave up; one of the two ends every download that
    // was not stopped.
    virtual void SetSuccess() = 0;
    virtual void SetFailure() = 0;
};

class LauncherUpdate {
  public:
    // The records belong to the launcher window. While a download runs only it touches them.
    LauncherUpdate(UpdateInfo& info, VersionList& versions, VersionList& updates);

    // Sends the versions list with the CERT_KEY and appends to the updates list every file the
    // server names with a version above this program's; a name that is no plain file name is
    // refused and logged, and so is one that names no file of this installation
    // (IsListedUpdateName: either program, "setup.exe" or a file of the versions list). 0 also when
    // the server gave no answer; 4 no header, 5 another TRACE_NO, 6 no body (RES_CODE and RES_MSG
    // then hold "0014", "0015", "0016"); -1 the reply could not be read (entries appended before
    // stay).
    int CheckUpdateInfo();

    // Fetches one page into info.page_data. 0 done; 1 no MAX_PAGE, or 0 where a last page is
    // expected; 2 a MAX_PAGE other than the expected one; 3 no FILE; 4 the reply could not be
    // read; 5 no header; 6 another TRACE_NO; 7 no body; else the RES_CODE's number.
    int UpdateFileDown(const DownloadRequest& request);

    // The download worker: every file of the updates list into its "<name>_", continuing a
    // partial file only when the download it was left by fetched the same version. Ends with
    // the observer's SetSuccess (0) or, once a page failed kPageRetryLimit times in a row or a
    // file could not be written, SetFailure (-1); a stop ends it quietly (-1).
    int DownloadUpdateFiles(DownloadObserver& observer, std::stop_token stop = {});

    // Puts every downloaded file of the updates list in place with one rename each (0755 for
    // the programs and "setup.exe", 0644 for any other file), and records its version as cur_ver
    // under the update server's name. The programs' names are mapped to their executables
    // (os/program_files.h); the launcher's own file stays "zentoba-launcher_" for Zentoba Plus to
    // swap in. A file that cannot be put in place leaves the installed one as it was. A program
    // or "setup.exe" whose download is no executable of this machine is not put in place
    // either: its pending file and cur_ver stay as they are, the refusal is logged and the user
    // told in one box.
    void ApplyUpdateFiles();

  private:
    enum class FileResult { Done, Failed, Stopped };
    FileResult DownloadFile(const VersionEntry& entry, int fileNumber, int& failedRequests,
                            DownloadObserver& observer, std::stop_token stop);

    UpdateInfo& m_info;
    VersionList& m_versions;
    VersionList& m_updates;
};

}  // namespace launcher
