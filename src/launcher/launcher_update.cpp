#include "launcher/launcher_update.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/endpoints.h"
#include "core/http.h"
#include "core/json.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "core/text.h"
#include "db/database.h"
#include "launcher/launcher_db.h"
#include "launcher/launcher_helpers.h"
#include "launcher/launcher_login.h"
#include "launcher/launcher_reply.h"
#include "os/private_files.h"
#include "os/program_dir.h"
#include "platform/platform_server.h"
#include "platform/update_check.h"

// Zentoba Plus bounds a pending installer by what the launcher may write.
static_assert(launcher::kPageSize == kUpdatePageSize);
static_assert(launcher::kDefaultMaxPages == kDefaultMaxUpdatePages);

namespace launcher {

namespace {

constexpr char kCheckParseFail[] = "Parsing CheckUpdateInfo Body fail.";
// A file name with its pending suffix must still be a name the file system takes.
constexpr std::size_t kMaxUpdateNameBytes = 254;
// The program's own data beside the programs: the settings with the keys, the account and
// orders (*.mdb), the report window, and the folders of logs, templates, resources and users.
constexpr const char* kOwnDataNames[] = {
    "Zentoba_settings.ini", "Zentoba_config.ini", "info", "logs", "data", "res", "user"};
constexpr char kDatabaseExtension[] = ".mdb";
constexpr char kDownParseFail[] = "Parsing Update File Download Body fail.";
constexpr auto kRetryWait = std::chrono::milliseconds(2000);

// PAGE and MAX_PAGE as a log line shows them: the server's numbers, "***" where one or the text
// it was read from holds a phone.
std::string PageForLog(const UpdateInfo& info) {
    return NumberForLog(info.page, info.page_text);
}
std::string MaxPageForLog(const UpdateInfo& info) {
    return NumberForLog(info.max_page, info.max_page_text);
}
// The run bit for everyone who may read the file, as an installed program file has it; other
// files of the installation are read only.
constexpr mode_t kInstalledProgramMode = 0755;
constexpr mode_t kInstalledFileMode = 0644;

// Writes all of the bytes at the offset.
bool WriteAt(int fd, const std::string& bytes, long long offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                             static_cast<off_t>(offset + static_cast<long long>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string ErrnoText() {
    return GetSystemErrorText(errno);
}

}  // namespace

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    if (name.find("..") != std::string::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || std::iscntrl(static_cast<unsigned char>(c));
    });
}

bool IsUpdateFileName(const std::string& name) {
    if (!IsPlainFileName(name) || name.size() > kMaxUpdateNameBytes) return false;
    for (const char* own : kOwnDataNames)
        if (strcasecmp(name.c_str(), own) == 0) return false;
    const std::size_t extension = std::strlen(kDatabaseExtension);
    return name.size() < extension ||
           strcasecmp(name.c_str() + name.size() - extension, kDatabaseExtension) != 0;
}

int UpdateVersionNumber(const std::string& fileVersion) {
    std::string text;
    for (char c : fileVersion)
        if (c != '.') text += c;
    text.resize(std::min<std::size_t>(text.size(), 4));
    int number = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        number = number * 10 + (c - '0');
    }
    return number;
}

int OwnUpdateVersionNumber() {
    std::string text = std::string(kLauncherVersion) + ".0";
    std::erase(text, 'v');
    return UpdateVersionNumber(text);
}

LauncherUpdate::LauncherUpdate(UpdateInfo& info, VersionList& versions, VersionList& updates)
    : m_info(info), m_versions(versions), m_updates(updates) {}

int LauncherUpdate::CheckUpdateInfo() {
    std::vector<EnvelopeMembers> files;
    std::vector<std::string> listed;
    files.reserve(m_versions.size());
    for (const VersionEntry& entry : m_versions) {
        files.push_back({{"FILE_NAME", entry.file_name}, {"FILE_VERSION", entry.version}});
        listed.push_back(entry.file_name);
    }
    const std::string traceNo = MakeTraceNo();
    HttpRequest req;
    SetPlatformServerEndpoint(
        req, "",
        ComposeEnvelope(GetAppKey(AppKeyRow::PlatformServer), traceNo, kServiceUpdateCheckV2,
                        {{"CERT_KEY", m_info.cert_key}}, "FILE_LIST", files));
    std::string reply, code, message, transport;
    // Only the reply counts: a failed exchange leaves none, which is an answer without updates;
    // the log keeps why.
    const EndpointTarget target = PlatformServerTarget();
    if (int rc = req.SendHttpRequest(target.https, target.port, reply, code, message, &transport);
        rc != 0)
        LogPrintW('e', "[CheckUpdateInfo] " +
                           req.FailureText(target.https, target.port, rc, message, transport));
    if (reply.empty()) return 0;

    try {
        Json::Value root;
        ParseJson(reply, root);
        if (const int result = CheckServerReply(root, traceNo, m_info, false); result != 0) {
            LogPrint('e', "[CheckUpdateInfo] update check refused [%d] %s %s", result,
                     m_info.res_code.c_str(), m_info.res_msg.c_str());
            return result;
        }
        // RES_CODE is not consulted: a FILE_LIST counts whatever the code says.
        const Json::Value& body = RequireObject(root, "body");
        m_info.cert_key = OptionalString(body, "CERT_KEY");
        const int own = OwnUpdateVersionNumber();
        for (const Json::Value& file : Elements(body, "FILE_LIST")) {
            const std::string version = RequireString(file, "FILE_VERSION");
            const std::string name = RequireString(file, "FILE_NAME");
            if (UpdateVersionNumber(version) <= own) continue;
            // The name becomes a path in the program folder: it must stay a name there, and
            // one of a file an update may replace.
            if (!IsUpdateFileName(name)) {
                LogPrint('e', "[CheckUpdateInfo] file name refused: %s", name.c_str());
                continue;
            }
            // Nothing checks what the server sends: it may replace only what this
            // installation is made of. The other files still come.
            if (!IsListedUpdateName(name, listed)) {
                LogPrint('e', "[CheckUpdateInfo] %s skipped: not a file of this installation",
                         name.c_str());
                continue;
            }
            m_updates.push_back({name, version});
        }
    } catch (const std::exception&) {
        LogPrint('e', "%s", kCheckParseFail);
        m_info.last_error = kCheckParseFail;
        return -1;
    }
    return 0;
}

int LauncherUpdate::UpdateFileDown(const DownloadRequest& request) {
    const std::string appKey = GetAppKey(AppKeyRow::PlatformServer);
    const std::string certKey = m_info.cert_key;
    const std::string traceNo = MakeTraceNo();
    const std::string text = ComposeEnvelope(appKey, traceNo, kServiceUpdateDownV2,
                                             {{"CERT_KEY", certKey},
                                              {"FILE_NAME", request.file_name},
                                              {"VERSION", request.version},
                                              {"PAGE", std::to_string(request.page)}});
    HttpRequest req;
    SetPlatformServerUpdateEndpoint(req, "", text);
    std::string reply, code, message;
    const EndpointTarget target = PlatformServerTarget();
    req.SendHttpRequest(target.https, target.port, reply, code, message);

    // The exchange as the failure lines show it, without the keys it carries.
    auto logExchange = [&](const char* step) {
        LogPrint('e', "[%s][SEND]%s", step,
                 MaskPersonalData(MaskSecrets(text, {appKey, certKey})).c_str());
        LogPrint('e', "[%s][RECV]%s", step,
                 ReceivedForLog(reply, code, [&](std::string text) {
                     return MaskSecrets(text, {appKey, certKey, m_info.cert_key});
                 }).c_str());
    };

    int result = 0;
    try {
        Json::Value root;
        ParseJson(reply, root);
        if (Has(root, "header")) {
            const Json::Value& header = RequireObject(root, "header");
            const std::string replyTraceNo = OptionalString(header, "TRACE_NO");
            m_info.service_code = OptionalString(header, "SERVICE_CODE");
            m_info.res_code = OptionalString(header, "RES_CODE");
            m_info.res_msg = OptionalString(header, "RES_MSG");
            result = TextToInt(m_info.res_code);
            if (result == 0 && replyTraceNo != traceNo) {
                m_info.res_code = kResDifferentTraceNo;
                m_info.res_msg = kResDifferentTraceNoMsg;
                result = 6;
            }
        } else {
            m_info.res_code = kResHeaderNull;
            m_info.res_msg = kResHeaderNullMsg;
            result = 5;
        }
        if (!Has(root, "body")) {
            m_info.res_code = kResBodyNull;
            m_info.res_msg = kResBodyNullMsg;
            return 7;
        }
        const Json::Value& body = RequireObject(root, "body");
        m_info.cert_key = OptionalString(body, "CERT_KEY");
        m_info.file_name = OptionalString(body, "FILE_NAME");
        m_info.page_text = OptionalString(body, "PAGE");
        m_info.page = TextToInt(m_info.page_text);
        const std::string maxPage = OptionalString(body, "MAX_PAGE");
        if (maxPage.empty()) {
            logExchange("4-1");
            return 1;
        }
        m_info.max_page_text = maxPage;
        m_info.max_page = TextToInt(maxPage);
        // A server must not fill the disk: a file of more pages than the bound is refused, and
        // so is a page longer than a page.
        const int maxPages = MaxUpdatePages();
        if (m_info.max_page < 0 || m_info.max_page >= maxPages) {
            LogPrint('e',
                     "[UpdateFileDown] %s: MAX_PAGE %s past the bound of %d pages "
                     "([launcher] max_update_pages); page refused",
                     request.file_name.c_str(), MaxPageForLog(m_info).c_str(), maxPages);
            return 2;
        }
        if (request.expected_last_page != 0) {
            const bool none = m_info.max_page == 0;
            if (none || m_info.max_page != request.expected_last_page) {
                const char* step = none ? "4-2" : "4-3";
                LogPrint('e', "[%s][%d/%s]", step, request.expected_last_page,
                         MaxPageForLog(m_info).c_str());
                logExchange(step);
                return none ? 1 : 2;
            }
        }
        const std::string file = OptionalString(body, "FILE");
        if (file.empty()) {
            logExchange("5");
            return 3;
        }
        m_info.page_data = Base64Decode(file);
        if (static_cast<long long>(m_info.page_data.size()) > kPageSize) {
            LogPrint('e', "[UpdateFileDown] %s: page %s holds %zu bytes, more than a page; refused",
                     request.file_name.c_str(), PageForLog(m_info).c_str(),
                     m_info.page_data.size());
            m_info.page_data.clear();
            return 2;
        }
    } catch (const std::exception&) {
        LogPrint('e', "%s", kDownParseFail);
        m_info.last_error = kDownParseFail;
        return 4;
    }
    return result;
}

int LauncherUpdate::DownloadUpdateFiles(DownloadObserver& observer, std::stop_token stop) {
    observer.SetStatusText(std::string(36, ' '));
    int failedRequests = 0;
    int fileNumber = 1;
    for (const VersionEntry& entry : m_updates) {
        switch (DownloadFile(entry, fileNumber, failedRequests, observer, stop)) {
            case FileResult::Done:
                break;
            case FileResult::Failed:
                observer.SetFailure();
                return -1;
            case FileResult::Stopped:
                return -1;
        }
        ++fileNumber;
    }
    LogPrint('i', "[Debug][Launcher] UpdateFile Finish. Thread Exit");
    observer.SetSuccess();
    return 0;
}

LauncherUpdate::FileResult LauncherUpdate::DownloadFile(const VersionEntry& entry, int fileNumber,
                                                        int& failedRequests,
                                                        DownloadObserver& observer,
                                                        std::stop_token stop) {
    const std::string& name = entry.file_name;
    if (!IsUpdateFileName(name)) {
        LogPrint('e', "[Debug][Launcher] update file name refused: %s", name.c_str());
        return FileResult::Failed;
    }
    // A partial file goes on only where the download that left it fetched this very version;
    // pages of two versions must never make one file.
    std::string err, leftBy;
    const bool sameVersion = LoadDownVersion(name, &leftBy, &err) == 0 && leftBy == entry.version;
    SaveDownVersion(entry, &err);

    const std::string pending =
        GetProgramDirectory() + "/" + LocalUpdateFileName(name) + kPendingSuffix;
    // Written in place, and only into a regular file of one name: a FIFO there is never waited
    // for, and a file that shares its bytes with another name (a hard link, perhaps to a file
    // outside the program folder) is moved aside and the download made in a new file.
    std::string reason, movedAside;
    const int fd =
        OpenFileToWriteInPlace(pending, 0644, FileStamp(GetClock().Now()), &reason, &movedAside);
    if (fd < 0) {
        LogPrint('e', "[Debug][%s] UpdateFile open failed: %s", name.c_str(), reason.c_str());
        return FileResult::Failed;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (!movedAside.empty())
        LogPrint('w',
                 "[Debug][%s] UpdateFile %s had a second name (a hard link): moved aside as %s, "
                 "the file it shares left as it was; downloaded anew",
                 name.c_str(), pending.c_str(), movedAside.c_str());
    struct stat st {};
    const long long size = ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    const bool resume = size > 0 && sameVersion;
    if (!resume && size > 0 && ::ftruncate(fd, 0) != 0) {
        LogPrint('e', "[Debug][%s] UpdateFile write failed: %s", name.c_str(), ErrnoText().c_str());
        return FileResult::Failed;
    }

    int page = resume ? static_cast<int>(size / kPageSize) : 0;
    int knownLastPage = 0;
    m_info.page = page;
    m_info.max_page = 0;
    m_info.page_text.clear();
    m_info.max_page_text.clear();
    long long end = 0;
    int failsInRow = 0;
    LogPrint('i', "[Debug][%s] UpdateFile Download Start", name.c_str());
    for (;;) {
        int rc;
        {
            HttpAbortScope abort(stop);
            rc = UpdateFileDown({name, entry.version, page, knownLastPage});
        }
        if (stop.stop_requested()) return FileResult::Stopped;
        if (rc == 0 && m_info.page != page) {
            // The pages are written where they belong: an answer for another page is none.
            LogPrint('e', "[Debug][Launcher][%s] page %d asked, page %s answered", name.c_str(),
                     page, PageForLog(m_info).c_str());
            rc = -1;
        }
        if (rc != 0) {
            ++failedRequests;
            LogPrint('e', "[Debug][Launcher][%s] Current Page / Max Page [%d/%s] Retry Count [%d].",
                     name.c_str(), page, MaxPageForLog(m_info).c_str(), failedRequests);
            if (++failsInRow >= kPageRetryLimit) {
                LogPrint('e', "[Debug][Launcher][%s] UpdateFile Download given up", name.c_str());
                // A leftover the server will not continue would fail every later start too.
                if (resume) ::unlink(pending.c_str());
                return FileResult::Failed;
            }
            if (!GetClock().SleepFor(kRetryWait, stop)) return FileResult::Stopped;
            continue;
        }
        failsInRow = 0;
        if (knownLastPage == 0) knownLastPage = m_info.max_page;
        const long long offset = page * kPageSize;
        if (!WriteAt(fd, m_info.page_data, offset)) {
            LogPrint('e', "[Debug][%s] UpdateFile write failed: %s", name.c_str(),
                     ErrnoText().c_str());
            return FileResult::Failed;
        }
        end = offset + static_cast<long long>(m_info.page_data.size());
        const double ratio =
            static_cast<double>(page + 1) / static_cast<double>(m_info.max_page + 1);
        const int percent = ratio > 0 ? static_cast<int>(std::min(ratio, 1.0) * 100) : 0;
        char text[96];
        std::snprintf(text, sizeof text, "          %d/%d (%d%%)", fileNumber,
                      static_cast<int>(m_updates.size()), percent);
        observer.SetProgress(percent, text);
        ++page;
        if (knownLastPage < page) break;
    }
    // The file ends where its last page ends, whatever a leftover held beyond it, and is on
    // the disk before anything puts it in place.
    if (::ftruncate(fd, static_cast<off_t>(end)) != 0 || ::fsync(fd) != 0) {
        LogPrint('e', "[Debug][%s] UpdateFile write failed: %s", name.c_str(), ErrnoText().c_str());
        return FileResult::Failed;
    }
    m_versions.push_back(entry);
    LogPrint('i', "[Debug][%s] UpdateFile Download Finish", name.c_str());
    return FileResult::Done;
}

void LauncherUpdate::ApplyUpdateFiles() {
    const std::string folder = GetProgramDirectory();
    std::string refusedPrograms;
    for (const VersionEntry& entry : m_updates) {
        const std::string& name = entry.file_name;
        if (!IsUpdateFileName(name)) {
            LogPrint('e', "[ApplyUpdateFiles] file name refused: %s", name.c_str());
            continue;
        }
        const std::string file = LocalUpdateFileName(name);
        // Zentoba Plus swaps the launcher in at its next start; the running one stays.
        if (file == kLauncherExecutable) continue;
        const std::string target = folder + "/" + file;
        const std::string pending = target + kPendingSuffix;
        struct stat st {};
        if (::lstat(pending.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            LogPrint('e', "[ApplyUpdateFiles] %s%s missing; %s kept", file.c_str(), kPendingSuffix,
                     file.c_str());
            continue;
        }
        // A program that cannot run here would leave nothing to start, and an installer that
        // is no program of this machine is nothing to run: the installed file stays and the
        // download waits for a better one.
        if (std::string why; IsRunnableUpdateFile(file) && !IsNativeExecutable(pending, &why)) {
            LogPrint('e', "[ApplyUpdateFiles] %s refused: %s%s is %s; %s kept", name.c_str(),
                     file.c_str(), kPendingSuffix, why.c_str(), file.c_str());
            refusedPrograms += (refusedPrograms.empty() ? "" : ", ") + name;
            continue;
        }
        // One rename puts the new file in place whole; until it happens the installed one
        // stays as it was. Only what is meant to run may run.
        const mode_t mode = IsRunnableUpdateFile(file) ? kInstalledProgramMode : kInstalledFileMode;
        if (::chmod(pending.c_str(), mode) != 0 || ::rename(pending.c_str(), target.c_str()) != 0) {
            LogPrint('e', "[ApplyUpdateFiles] %s not replaced: %s", file.c_str(),
                     ErrnoText().c_str());
            continue;
        }
        // The file is in place whatever the row says; a row left behind only makes the next
        // check fetch the same version again.
        std::string err;
        if (const int written = ::SaveVersionRow({name, entry.version}, &err);
            !::VersionRowWritten(written))
            LogPrint('e', "[ApplyUpdateFiles] %s replaced; its version %s not written [%d] %s",
                     name.c_str(), entry.version.c_str(), written, err.c_str());
    }
    if (!refusedPrograms.empty())
        ShowMessage(RefusedProgramText(refusedPrograms), MB_OK | MB_ICONWARNING);
}

}  // namespace launcher
