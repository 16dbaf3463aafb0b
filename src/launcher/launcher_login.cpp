#include "launcher/launcher_login.h"

#include <json/value.h>

#include <cctype>
#include <cstdio>

#include "core/cipher.h"
#include "core/clock.h"
#include "core/endpoints.h"
#include "core/folder_file_text.h"
#include "core/hardware_id.h"
#include "core/http.h"
#include "core/json.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/peer_text.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "core/text.h"
#include "db/database.h"
#include "launcher/launcher_db.h"
#include "launcher/launcher_endpoints.h"
#include "launcher/launcher_helpers.h"
#include "launcher/launcher_reply.h"
#include "platform/platform_server.h"

namespace launcher {

namespace {

constexpr char kServerDownStep1[] = "Zentoba 서버와 연결이 실패했습니다. [S1]";
constexpr char kServerDownStep2[] = "Zentoba 서버와 연결이 실패했습니다. [S2]";
constexpr char kLoginParsingError[] = "로그인 실패했습니다. [Parsing Error]";
constexpr char kStep1ParseFail[] = "Parsing InternalCheckZentobaLoginInfo Setp 1 fail.";
constexpr char kStep2ParseFail[] = "Parsing InternalCheckZentobaLoginInfo Setp 2 fail";
constexpr char kStoreStateFail[] = "매장정보를 불러올수 없습니다. 고객센터로 연락주시기바랍니다.";
constexpr char kStoreStateParseFail[] = "Parsing GetZentobaStoreState Body fail.";
constexpr char kLoginParseFail[] = "Parsing Login Body fail.";
constexpr char kMasked[] = "***";
constexpr char kSettingsUnreadable[] = "설정 파일을 읽을 수 없습니다.";

// The sign-in's replies as the log may show them: without the session they hand over.
std::string MaskAccess(std::string text) {
    return MaskMembers(std::move(text), {"AccessID", "AccessToken"});
}

// The box of a sign-in step that reached no server: the system's text, then one line with the
// kind of failure and what the owner can check, so that a name that does not resolve, a server
// that does not answer and a refused connection no longer look alike.
std::string ServerDownText(const char* text, int rc) {
    return std::string(text) + "\n" + ServerFailureCause(rc);
}

// Digits of a hash that the platform server compares.
constexpr std::size_t kHashDigits = 20;

std::string Trim(const std::string& text) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool EqualsNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// A reply of the platform's web API as its readers see it: \u escapes turned into their
// characters first, a text that is not JSON read as an object without members.
Json::Value ReadWebReply(const std::string& reply) {
    std::string text;
    UnescapeJsonUnicode(reply, text);
    Json::Value root;
    ParseJson(text, root);
    return root;
}

// A failed exchange, with what whoever looks into it needs: where it went (host, port and path;
// never the query, which carries the access token), the runner's code and text and the
// transport's own words.
void LogFailedExchange(const char* step, const HttpRequest& req, bool https, int port, int rc,
                       const std::string& message, const std::string& transport) {
    LogPrintW('e', std::string(step) + " " + req.FailureText(https, port, rc, message, transport));
}

std::string AccessQuery(const AccountRecord& account) {
    return "?AccessID=" + UrlEncode(account.AccessID) +
           "&AccessToken=" + UrlEncode(account.AccessToken) + "&return_type=json";
}

std::string WithoutHyphens(std::string text) {
    std::erase(text, '-');
    return text;
}

// "yyyymmddhhmmss" of the moment, the TRACE_NO's first 14 digits.
std::string DateTime14(const LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

std::string DateTimeText(const LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

// The ZENTOBA_LOGIN_V2 request: the owner as typed, this program's version, the password's and
// the machine's hashes.
std::string LoginRequest(const std::string& appKey, const std::string& traceNo,
                         const std::string& id, const std::string& pwHash,
                         const std::string& hwKey) {
    return ComposeEnvelope(
        appKey, traceNo, kServiceLoginV2,
        {{"ID", id}, {"VERSION", kLauncherVersion}, {"PW", pwHash}, {"HW_KEY", hwKey}});
}

}  // namespace

bool SignInStopsBefore(const SignInStop& stop, const char* step) {
    if (!stop || !stop()) return false;
    LogPrint('i', "[Launcher] the sign-in stops before %s: the launcher ends", step);
    return true;
}

LauncherLogin::LauncherLogin(AccountRecord& account, UpdateInfo& info)
    : m_account(account),
      m_info(info),
      m_ownHardware(std::make_unique<SystemHardwareSources>()),
      m_hardware(*m_ownHardware) {}

LauncherLogin::LauncherLogin(AccountRecord& account, UpdateInfo& info,
                             const HardwareSources& hardware)
    : m_account(account), m_info(info), m_hardware(hardware) {}

LauncherLogin::~LauncherLogin() = default;

int LauncherLogin::InternalCheckZentobaLoginInfo(const LoginInput& input, const SignInStop& stop) {
    m_account.ID = Trim(input.id);
    m_account.PW = input.password;
    HardwareId hardware;
    GetHardwareId(hardware, m_hardware);
    if (SignInStopsBefore(stop, "the web login")) return 0;
    if (LoginStep1(WithoutHyphens(hardware.mac_address)) == 0) return 0;
    if (SignInStopsBefore(stop, "the web login's check")) return 0;
    if (LoginStep2() == 0) return 0;
    return 1;
}

int LauncherLogin::LoginStep1(const std::string& deviceUuid) {
    HttpRequest req;
    SetPlatformLoginEndpoint(req, "", PlatformAccountForm(m_account.ID, m_account.PW, deviceUuid));
    std::string reply, code, message, transport;
    EndpointTarget target = PlatformAccountTarget();
    int rc = req.SendHttpRequest(target.https, target.port, reply, code, message, &transport);

    char level = rc == 0 ? 'i' : 'e';
    if (rc != 0)
        LogFailedExchange("[InternalCheckZentobaLoginInfo][STEP1]", req, target.https, target.port,
                          rc, message, transport);
    // The device id is the network card's address: the machine's, not the log's.
    LogPrint(level, "[InternalCheckZentobaLoginInfo][STEP1][SEND]%s",
             PlatformAccountForm(m_account.ID, kMasked, kMasked).c_str());
    LogPrint(level, "[InternalCheckZentobaLoginInfo][STEP1][RECV]%s",
             ReceivedForLog(reply, code, MaskAccess).c_str());
    if (rc != 0) {
        // Cut short by our own stop (the launcher ends): there is nothing to tell.
        if (!HttpAbortRequested()) ShowMessage(ServerDownText(kServerDownStep1, rc));
        return 0;
    }

    try {
        Json::Value root = ReadWebReply(reply);
        if (Has(root, "result") && !EqualsNoCase(RequireString(root, "result"), "ok")) {
            ShowMessage(QuotedPeerText(OptionalString(root, "result_text")));
            return 0;
        }
        // A member the platform leaves out keeps what the account held.
        if (Has(root, "AccessID")) {
            std::string accessId = std::to_string(RequireInt(root, "AccessID"));
            m_account.AccessID = accessId;
            m_info.access_id = accessId;
        }
        if (Has(root, "AccessToken")) {
            std::string token = RequireString(root, "AccessToken");
            m_account.AccessToken = token;
            m_info.access_token = token;
        }
    } catch (const std::exception&) {
        LogPrint('e', "%s", kStep1ParseFail);
        m_info.last_error = kStep1ParseFail;
        ShowMessage(kLoginParsingError);
        return 0;
    }
    return 1;
}

int LauncherLogin::LoginStep2() {
    HttpRequest req;
    SetPlatformLoginCheckEndpoint(req, AccessQuery(m_account), "");
    std::string reply, code, message, transport;
    EndpointTarget target = PlatformAccountTarget();
    int rc = req.SendHttpRequest(target.https, target.port, reply, code, message, &transport);

    char level = rc == 0 ? 'i' : 'e';
    if (rc != 0)
        LogFailedExchange("[InternalCheckZentobaLoginInfo][STEP2]", req, target.https, target.port,
                          rc, message, transport);
    LogPrint(level, "[InternalCheckZentobaLoginInfo][STEP2][SEND]%s", req.body.c_str());
    LogPrint(level, "[InternalCheckZentobaLoginInfo][STEP2][RECV]%s",
             ReceivedForLog(reply, code, MaskAccess).c_str());
    if (rc != 0) {
        if (!HttpAbortRequested()) ShowMessage(ServerDownText(kServerDownStep2, rc));
        return 0;
    }

    try {
        Json::Value root = ReadWebReply(reply);
        // The platform's no to the check ends the sign-in without a word.
        if (Has(root, "result") && !EqualsNoCase(RequireString(root, "result"), "ok")) return 0;
        if (Has(root, "mb_idx")) m_account.mb_idx = TextToInt(RequireString(root, "mb_idx"));
    } catch (const std::exception&) {
        LogPrint('e', "%s", kStep2ParseFail);
        m_info.last_error = kStep2ParseFail;
        ShowMessage(kLoginParsingError);
        return 0;
    }
    return 1;
}

int LauncherLogin::GetZentobaStoreState() {
    HttpRequest req;
    SetPlatformSaleStatusEndpoint(req, AccessQuery(m_account), "");
    std::string reply, code, message, transport;
    EndpointTarget target = PlatformAccountTarget();
    // A failed exchange leaves no reply, which reads as a no below; one our own stop cut short
    // is no answer to tell.
    if (int rc = req.SendHttpRequest(target.https, target.port, reply, code, message, &transport);
        rc != 0) {
        LogFailedExchange("[GetZentobaStoreState]", req, target.https, target.port, rc, message,
                          transport);
        if (HttpAbortRequested()) return 0;
    }

    bool ok = false;
    int resultCode = 0;
    std::string resultText;
    try {
        Json::Value root = ReadWebReply(reply);
        ok = EqualsNoCase(OptionalString(root, "result"), "ok");
        resultCode = ok ? 0 : 9999;
        resultText = OptionalString(root, "result_text");
        if (Has(root, "access_error")) resultCode = -99;
    } catch (const std::exception&) {
        LogPrint('e', "%s", kStoreStateParseFail);
        return 0;
    }
    if (ok) return 1;

    // The box quotes the platform's words; the line keeps the code (they may quote a
    // customer's phone or address).
    LogPrint('e', "[%d] %s", resultCode, WordsForLog(resultText).c_str());
    ShowMessage(std::string(kStoreStateFail) + "[" + GetSetting("launcher", "support_phone") + "]" +
                "[" + QuotedPeerText(resultText) + "]");
    return 0;
}

int LauncherLogin::CheckLoginInfo(const LoginInput& input, const SignInStop& stop) {
    const LocalTime now = GetClock().Now();
    // Without its settings the launcher knows no host to sign in at: say which file is
    // missing instead of a connection failure.
    // The log line keeps the system's words, the box says what stands there in Korean.
    std::string reason;
    if (FolderFile found; !SettingsFileReadable(&reason, &found)) {
        LogPrintW('e', "[CheckLoginInfo] " + GetSettingsPath() + " cannot be read: " + reason);
        ShowMessage(std::string(kSettingsUnreadable) + "\n" + GetSettingsPath() + "\n(" +
                    StandsText(found) + ")\n프로그램을 다시 설치해 주세요.");
        return -1;
    }
    // A step that failed as the stop came ends the sign-in as stopped.
    auto unlessStopped = [&stop](int result) { return stop && stop() ? kSignInStopped : result; };
    if (InternalCheckZentobaLoginInfo(input, stop) == 0) return unlessStopped(-1);
    if (SignInStopsBefore(stop, "the store state")) return kSignInStopped;
    if (GetZentobaStoreState() == 0) return unlessStopped(-2);
    if (SignInStopsBefore(stop, "the account's save")) return kSignInStopped;

    // From here the id is the one typed, blanks and all: the server and the stored row know
    // the owner by it.
    m_info.pw_hash = Sha256Hex(input.password).substr(0, kHashDigits);
    HardwareId hardware;
    GetHardwareId(hardware, m_hardware);
    m_info.hw_key =
        Sha256Hex(hardware.board_product + hardware.cpu_identifier + hardware.mac_address)
            .substr(0, kHashDigits);

    m_account.ID = input.id;
    EncryptText(m_account.ID);
    m_account.PW = input.password;
    EncryptText(m_account.PW);
    m_account.auto_login = input.auto_login;
    m_account.login_datetime = DateTimeText(now);
    // Saved before the platform server is asked, so Zentoba Plus finds the account even when
    // that server cannot be reached; the CERT_KEY it hands out below stays in memory.
    std::string err;
    SaveAccount(m_account, &err);

    if (SignInStopsBefore(stop, "the platform server's login")) return kSignInStopped;
    const std::string appKey = GetAppKey(AppKeyRow::PlatformServer);
    // Stamped with the second the login step began, like the row's login_datetime.
    const std::string traceNo = MakeTraceNo(DateTime14(now));
    HttpRequest req;
    SetPlatformServerEndpoint(
        req, "", LoginRequest(appKey, traceNo, input.id, m_info.pw_hash, m_info.hw_key));
    std::string reply, code, message, transport;
    // A platform server that cannot be reached does not stop the sign-in; it is only logged.
    const EndpointTarget target = PlatformServerTarget();
    if (int rc = req.SendHttpRequest(target.https, target.port, reply, code, message, &transport);
        rc != 0) {
        LogFailedExchange("[CheckLoginInfo]", req, target.https, target.port, rc, message,
                          transport);
        return unlessStopped(0);
    }

    LogPrint('i', "[CheckLoginInfo][SEND]%s",
             LoginRequest(kMasked, traceNo, input.id, kMasked, kMasked).c_str());
    LogPrint('i', "[CheckLoginInfo][RECV]%s", ReceivedForLog(reply, code, [](std::string text) {
                                                  return MaskMembers(std::move(text), {"CERT_KEY"});
                                              }).c_str());

    try {
        Json::Value root;
        ParseJson(reply, root);
        if (const int result = CheckServerReply(root, traceNo, m_info, true); result != 0)
            return result;
        std::string certKey = OptionalString(RequireObject(root, "body"), "CERT_KEY");
        m_account.cert_key = certKey;
        m_info.cert_key = certKey;
    } catch (const std::exception&) {
        LogPrint('e', "%s", kLoginParseFail);
        m_info.last_error = kLoginParseFail;
        return -1;
    }
    // A stop that came while the platform server answered: the caller's next step is not begun.
    if (SignInStopsBefore(stop, "the update check")) return kSignInStopped;
    return 0;
}

}  // namespace launcher
