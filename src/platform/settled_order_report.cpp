#include "platform/settled_order_report.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <mutex>
#include <system_error>

#include "core/clock.h"
#include "core/endpoints.h"
#include "core/http.h"
#include "core/json.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/messages.h"
#include "core/settings.h"
#include "db/auth_dao.h"
#include "db/dao.h"
#include "db/order_dao.h"
#include "db/order_db.h"
#include "os/folder_file.h"
#include "os/private_files.h"
#include "os/process.h"
#include "os/program_dir.h"
#include "platform/platform_server.h"

namespace {

constexpr char kNoDateTime[] = "0000-00-00 00:00:00";
// "yyyy-mm-dd hh:mm:ss" as UTF-16 is 38 bytes; anything shorter is no date-time.
constexpr std::uintmax_t kMinSyncStartBytes = 38;

std::string InfoPath() {
    return GetProgramDirectory() + "/info";
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16LE bytes as UTF-8 text; a lone surrogate becomes U+FFFD, an odd last byte is dropped.
std::string Utf16LeToUtf8(const std::string& bytes) {
    std::string out;
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
            unit(i + 1) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// UTF-8 text as UTF-16LE bytes; an invalid byte becomes U+FFFD.
std::string Utf8ToUtf16Le(const std::string& text) {
    std::string out;
    auto put = [&](char16_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            put(0xFFFD);
            ++i;
            continue;
        }
        i += length;
        if (c >= 0x10000) {
            c -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (c >> 10)));
            put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            put(static_cast<char16_t>(c));
        }
    }
    return out;
}

// RES_CODE as the number the server means: its leading decimal digits, 0 without any.
int LeadingNumber(const std::string& text) {
    long long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        number = number * 10 + (c - '0');
        if (number > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(number);
}

// What an open file is when it has a second name (a hard link), or empty.
std::string SecondNames(const OpenedFolderFile& opened) {
    struct stat st {};
    if (!opened.IsOpen() || ::fstat(opened.Fd(), &st) != 0 || st.st_nlink <= 1) return {};
    return "a file with " + std::to_string(st.st_nlink) + " names (a hard link)";
}

// Writes "info" in place (os/private_files.h); a file there with a second name is moved aside
// and told once, as the file made anew holds one name.
void WriteInfo(const std::string& path, const std::string& bytes) {
    std::string reason, aside;
    const bool written =
        WritePrivateFileFromStart(path, bytes, FileStamp(GetClock().Now()), &reason, &aside);
    if (!aside.empty())
        LogPrint('w',
                 "[WriteSyncStart] %s had a second name (a hard link): moved aside as %s, the "
                 "file it shares left as it was; written anew",
                 path.c_str(), aside.c_str());
    if (!written) LogPrint('e', "[WriteSyncStart] %s", reason.c_str());
}

}  // namespace

std::string DefaultSyncStart(int year, int month) {
    if (month == 1) {
        --year;
        month = 12;
    } else {
        --month;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d 00:00:00", year, month, 1);
    return text;
}

int ReadSyncStart(std::string& start) {
    const std::string path = InfoPath();
    const LocalTime now = GetClock().Now();
    start = DefaultSyncStart(now.year, now.month);
    OpenedFolderFile opened = OpenFolderFile(path, kSyncStartFileBound);
    // A file with a second name may be another file's, outside the program folder: its text is
    // no start of ours (WriteSyncStart moves it aside).
    std::string refusal = SecondNames(opened);
    if (refusal.empty()) {
        if (opened.IsOpen()) opened.ReadRest();
        const FolderFile file = opened.Take();
        switch (file.kind) {
            case FolderFile::Missing:
                WriteInfo(path, "");
                return 0;
            case FolderFile::Read:
                if (std::string text = Utf16LeToUtf8(file.text);
                    !text.empty() && file.text.size() >= kMinSyncStartBytes) {
                    start = std::move(text);
                    return 1;
                }
                return 0;
            default:
                refusal = file.What();
        }
    }
    // Nothing is lost by the earlier start: the query takes every order before it that has no
    // mark.
    LogPrint('e', "[ReadSyncStart] %s cannot be read (%s): the report window starts at %s",
             path.c_str(), refusal.c_str(), start.c_str());
    return -1;
}

int WriteSyncStart(const std::string& start) {
    // Written over from the first byte without truncating, as the file has always been kept;
    // the owner's alone (0600), as the user folders are.
    WriteInfo(InfoPath(), Utf8ToUtf16Le(start));
    return 1;
}

namespace {

// The loop of CZentoba::SetVorlanOrderChange over a report map; a stop ends it between two
// orders, and each new CERT_KEY goes to onNewCertKey once it is the account's.
void ReportOrders(CZentoba& account, ReportMap& reportMap, const std::stop_token& stop,
                  const std::function<void(const std::string&)>& onNewCertKey) {
    // One trace number for the whole run.
    const LocalTime now = GetClock().Now();
    char dateTime[32];
    std::snprintf(dateTime, sizeof dateTime, "%04d%02d%02d%02d%02d%02d", now.year, now.month,
                  now.day, now.hour, now.minute, now.second);
    const std::string traceNo = MakeTraceNo(dateTime);
    const std::string appKey = GetAppKey(AppKeyRow::PlatformServer);

    for (auto& [orderId, order] : reportMap) {
        if (stop.stop_requested()) return;
        if (!order) continue;
        std::string cpltDateTime, cancelDateTime;
        if (order->order_status == "E") {
            cpltDateTime = order->order_cplt_datetime;
            cancelDateTime = kNoDateTime;
        } else if (order->order_status == "C") {
            cpltDateTime = kNoDateTime;
            cancelDateTime = order->order_cancel_datetime;
        } else {
            continue;  // reported once it is finished
        }

        const std::string sentCertKey = account.cert_key;
        const std::string text =
            ComposeEnvelope(appKey, traceNo, kServiceOrderMod,
                            {{"CERT_KEY", sentCertKey},
                             {"ORDER_NO", order->app_order_id},
                             {"ORDER_PRICE", order->delivery.order_total_price},
                             {"ORDER_STATE", order->order_status},
                             {"ORDER_DATETIME", order->order_datetime},
                             {"CPLT_DATETIME", cpltDateTime},
                             {"CANCEL_DATETIME", cancelDateTime}});
        HttpRequest req;
        SetPlatformServerEndpoint(req, "", text);
        std::string reply, code, message;
        const EndpointTarget target = PlatformServerTarget();
        int result = req.SendHttpRequest(target.https, target.port, reply, code, message);

        EnvelopeReply envelope(reply);
        bool readFailed = false;
        // Whether RES_MSG holds the server's own words, which the failure line masks.
        bool serversWords = false;
        try {
            if (!envelope.HasHeader()) {
                // Nothing was echoed, so nothing is confirmed, whatever the HTTP status.
                if (result == 0) {
                    envelope.SetLocalResult(kResHeaderNull, kResHeaderNullMsg);
                    result = LeadingNumber(kResHeaderNull);
                } else {
                    envelope.RES_CODE = code;
                    envelope.RES_MSG = message;
                }
            } else {
                envelope.ReadHeader(true);
                serversWords = true;
                result = LeadingNumber(envelope.RES_CODE);
                if (!envelope.HasBody()) {
                    serversWords = false;
                    envelope.SetLocalResult(kResBodyNull, kResBodyNullMsg);
                    result = LeadingNumber(kResBodyNull);
                } else {
                    const Json::Value& body = envelope.Body();
                    const std::string newCertKey = RequireString(body, "CERT_KEY");
                    if (newCertKey != account.cert_key) {
                        account.cert_key = newCertKey;
                        account.auth_dirty = 1;
                        std::string err;
                        if (int saved = ModifyAuthDao(account, &err); saved != 0) {
                            LogPrint('e', "ModifyAuthDao fail.");
                            result = saved;
                        }
                        if (onNewCertKey) onNewCertKey(account.cert_key);
                    }
                    if (RequireString(body, "ORDER_NO") != order->app_order_id) {
                        LogPrint('e', "SetVorlanOrderChange fail.[DIFF_ORDER_NO]");
                        result = -1;
                    }
                    if (RequireString(body, "ORDER_STATE") != order->order_status) {
                        LogPrint('e', "SetVorlanOrderChange fail.[DIFF_ORDER_STATE]");
                        result = -1;
                    }
                }
            }
        } catch (const JsonDecodeError&) {
            LogPrint('e', "Parsing SetVorlanOrderChange Result fail.");
            readFailed = true;
        }

        if (result == 0 && !readFailed) {
            order->set_data = 1;
            order->db_update_pending = 1;
            continue;
        }
        // The code's number, "***" where the code or the number holds a phone.
        LogPrint('e', "[SetVorlanOrderChange][%s]%s",
                 NumberForLog(LeadingNumber(envelope.RES_CODE), envelope.RES_CODE).c_str(),
                 TextForLog(envelope.RES_MSG, serversWords).c_str());
        auto mask = [&](const std::string& logged) {
            return MaskPersonalData(
                MaskSecrets(logged, {appKey, JsonQuote(appKey), sentCertKey, JsonQuote(sentCertKey),
                                     account.cert_key, JsonQuote(account.cert_key)}));
        };
        LogPrintW('e', "[SEND]" + mask(text));
        LogPrintW('e', "[RECV]" + ReceivedForLog(reply, code, mask));
    }
}

}  // namespace

int CZentoba::SetVorlanOrderChange(ReportMap* reportMap) {
    if (reportMap) ReportOrders(*this, *reportMap, {}, {});
    return 0;
}

int SettledOrderSync(CZentoba& session, std::stop_token stop,
                     std::function<void(const std::string&)> onNewCertKey) {
    std::string windowStart;
    ReadSyncStart(windowStart);
    ReportMap reportMap;
    // A failed query keeps the window start, so the next run reads the same window again; the
    // orders already selected are still reported (a mark twice costs the server one report).
    std::string err;
    if (COrderDao::SelectUnsyncedOrders(reportMap, OrderConnection(), windowStart, &err) != DaoOk)
        LogPrint('e',
                 "[SettledOrderSync] the orders to report could not be read from QV.mdb (%s): "
                 "the window start stays for the next run",
                 err.c_str());
    if (reportMap.empty()) return 0;
    {
        // A stop aborts the exchange in flight instead of waiting out its time-outs.
        HttpAbortScope abortOnStop(stop);
        ReportOrders(session, reportMap, stop, onNewCertKey);
    }
    // What the server confirmed is marked even when the run was cut short.
    COrderDao::UpdateSyncedOrders(reportMap);
    reportMap.clear();
    // Only a whole run moves the window: an order it did not reach stays inside the old window,
    // where the next run finds it.
    if (!stop.stop_requested()) WriteSyncStart(windowStart);
    return 0;
}

// ---- SettledOrderReporter ----

SettledOrderReporter::~SettledOrderReporter() {
    Stop();
}

void SettledOrderReporter::Request(const CZentoba& session) {
    std::lock_guard lock(m_mutex);
    // Taken into the run that is going: two runs side by side would select the same
    // unreported orders and report each twice.
    if (m_running.load()) return;
    if (m_thread.joinable()) m_thread.join();  // a finished run's thread
    m_running.store(true);
    try {
        m_thread = std::jthread([this, account = session](std::stop_token stop) mutable {
            SettledOrderSync(account, stop, [this](const std::string& certKey) {
                if (m_target) m_target->Post(WM_CERT_KEY_RENEWED, 0, 0, certKey);
            });
            // The run read every unreported order: the pages it read and what it freed go back
            // to the system.
            COrderDao::ReleaseCache();
            ReleaseFreeMemory();
            ++m_runs;
            m_running.store(false);
        });
    } catch (const std::system_error& e) {
        m_running.store(false);
        LogPrint('e', "[SettledOrderReporter] the report could not be started: %s", e.what());
    }
}

void SettledOrderReporter::Stop() {
    std::lock_guard lock(m_mutex);
    if (!m_thread.joinable()) return;
    m_thread.request_stop();
    m_thread.join();
    m_thread = std::jthread();
}
