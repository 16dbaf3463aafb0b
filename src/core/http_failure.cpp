// What a failed exchange's code reads as, apart from the runner (core/http.cpp): its symbolic
// name and the line of a box. The launcher's sign-in and the order screens word their failures
// with them, and the fuzz targets, which put a runner of their own in place of core/http.cpp,
// link those callers without drawing the runner in.
#include "core/http.h"

#include <charconv>

// Maps a network code to its symbolic name. kHttpReplyTooLarge has a name of its own, and any code
// not in the switch gives "".
std::string GetWinHttpErrorName(int code) {
    switch (code) {
        case 12001:
            return "ERROR_INTERNET_OUT_OF_HANDLES";
        case 12002:
            return "ERROR_INTERNET_TIMEOUT";
        case 12003:
            return "ERROR_INTERNET_EXTENDED_ERROR";
        case 12004:
            return "ERROR_INTERNET_INTERNAL_ERROR";
        case 12005:
            return "ERROR_INTERNET_INVALID_URL";
        case 12006:
            return "ERROR_INTERNET_UNRECOGNIZED_SCHEME";
        case 12007:
            return "ERROR_INTERNET_NAME_NOT_RESOLVED";
        case 12008:
            return "ERROR_INTERNET_PROTOCOL_NOT_FOUND";
        case 12009:
            return "ERROR_INTERNET_INVALID_OPTION";
        case 12010:
            return "ERROR_INTERNET_BAD_OPTION_LENGTH";
        case 12011:
            return "ERROR_INTERNET_OPTION_NOT_SETTABLE";
        case 12012:
            return "ERROR_INTERNET_SHUTDOWN";
        case 12013:
            return "ERROR_INTERNET_INCORRECT_USER_NAME";
        case 12014:
            return "ERROR_INTERNET_INCORRECT_PASSWORD";
        case 12015:
            return "ERROR_INTERNET_LOGIN_FAILURE";
        case 12016:
            return "ERROR_INTERNET_INVALID_OPERATION";
        case 12017:
            return "ERROR_INTERNET_OPERATION_CANCELLED";
        case 12018:
            return "ERROR_INTERNET_INCORRECT_HANDLE_TYPE";
        case 12019:
            return "ERROR_INTERNET_INCORRECT_HANDLE_STATE";
        case 12020:
            return "ERROR_INTERNET_NOT_PROXY_REQUEST";
        case 12021:
            return "ERROR_INTERNET_REGISTRY_VALUE_NOT_FOUND";
        case 12022:
            return "ERROR_INTERNET_BAD_REGISTRY_PARAMETER";
        case 12023:
            return "ERROR_INTERNET_NO_DIRECT_ACCESS";
        case 12024:
            return "ERROR_INTERNET_NO_CONTEXT";
        case 12025:
            return "ERROR_INTERNET_NO_CALLBACK";
        case 12026:
            return "ERROR_INTERNET_REQUEST_PENDING";
        case 12027:
            return "ERROR_INTERNET_INCORRECT_FORMAT";
        case 12028:
            return "ERROR_INTERNET_ITEM_NOT_FOUND";
        case 12029:
            return "ERROR_INTERNET_CANNOT_CONNECT";
        case 12030:
            return "ERROR_INTERNET_CONNECTION_ABORTED";
        case 12031:
            return "ERROR_INTERNET_CONNECTION_RESET";
        case 12032:
            return "ERROR_INTERNET_FORCE_RETRY";
        case 12033:
            return "ERROR_INTERNET_INVALID_PROXY_REQUEST";
        case 12036:
            return "ERROR_INTERNET_HANDLE_EXISTS";
        case 12037:
            return "ERROR_INTERNET_SEC_CERT_DATE_INVALID";
        case 12038:
            return "ERROR_INTERNET_SEC_CERT_CN_INVALID";
        case 12039:
            return "ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR";
        case 12040:
            return "ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR";
        case 12041:
            return "ERROR_INTERNET_MIXED_SECURITY";
        case 12042:
            return "ERROR_INTERNET_CHG_POST_IS_NON_SECURE";
        case 12043:
            return "ERROR_INTERNET_POST_IS_NON_SECURE";
        case 12110:
            return "ERROR_FTP_TRANSFER_IN_PROGRESS";
        case 12111:
            return "ERROR_FTP_DROPPED";
        case 12130:
            return "ERROR_GOPHER_PROTOCOL_ERROR";
        case 12131:
            return "ERROR_GOPHER_NOT_FILE";
        case 12132:
            return "ERROR_GOPHER_DATA_ERROR";
        case 12133:
            return "ERROR_GOPHER_END_OF_DATA";
        case 12134:
            return "ERROR_GOPHER_INVALID_LOCATOR";
        case 12135:
            return "ERROR_GOPHER_INCORRECT_LOCATOR_TYPE";
        case 12136:
            return "ERROR_GOPHER_NOT_GOPHER_PLUS";
        case 12137:
            return "ERROR_GOPHER_ATTRIBUTE_NOT_FOUND";
        case 12138:
            return "ERROR_GOPHER_UNKNOWN_LOCATOR";
        case 12150:
            return "ERROR_HTTP_HEADER_NOT_FOUND";
        case 12151:
            return "ERROR_HTTP_DOWNLEVEL_SERVER";
        case 12152:
            return "ERROR_HTTP_INVALID_SERVER_RESPONSE";
        case 12153:
            return "ERROR_HTTP_INVALID_HEADER";
        case 12154:
            return "ERROR_HTTP_INVALID_QUERY_REQUEST";
        case 12155:
            return "ERROR_HTTP_HEADER_ALREADY_EXISTS";
        case 12156:
            return "ERROR_HTTP_REDIRECT_FAILED";
        case kHttpReplyTooLarge:
            return "ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW";
        default:
            return "";
    }
}

// The listed codes all end before the request could have left. Every other code from 12000 to
// 12999, including 12002, 12017, 12030, 12031 and 12184, leaves the outcome unknown. Anything
// outside that range, such as 404, gives false.
bool IsUnknownOutcomeCode(int result) {
    switch (result) {
        case 12001:  // no network library: nothing was sent
        case 12007:  // the name was not resolved
        case 12029:  // the connection was refused
        case 12037:  // the certificate was refused during the handshake
        case 12038:
        case 12153:  // a header was refused before anything was sent
            return false;
        default:
            return IsNetworkErrorCode(result);
    }
}

// Network codes go through IsUnknownOutcomeCode. Otherwise 503 and -1 give true, while 0, 401 and
// 1 give false.
bool LeavesOutcomeUnknown(int result) {
    if (IsNetworkErrorCode(result)) return IsUnknownOutcomeCode(result);
    return (result >= 500 && result <= 599) || result == kUnreadableReply;
}

// For example, 0 and 12002 pass through unchanged. 1, the runner's result for a missing status
// line, and -1 give kUnreadableReply.
int ExchangeCodeOf(int result, const std::string& statusText) {
    if (result == 0 || IsNetworkErrorCode(result)) return result;
    if (result < 300 || result > 599) return kUnreadableReply;  // no status line
    // The status line's own number where it is of the kind the runner's result names.
    int status = 0;
    const char* end = statusText.data() + statusText.size();
    const auto [last, error] = std::from_chars(statusText.data(), end, status);
    // from_chars must use up the whole text, and its hundreds must match the result's. So result
    // 401 with "404" gives 404, and 500 with "502" gives 502, while "404x", or "503" against 401,
    // keeps the result.
    if (error == std::errc() && last == end && status / 100 == result / 100) return status;
    return result;
}

// Any code from 12000 to 12999 gets the network cause; 4xx codes and 0 give "". For example, 503
// with server "배달앱 서버" gives "[503] 배달앱 서버 오류 (HTTP 503)".
std::string UnknownOutcomeLine(int exchangeCode, const std::string& server, const char* between) {
    std::string cause;
    if (IsNetworkErrorCode(exchangeCode))
        cause = ServerFailureCause(exchangeCode);
    else if (exchangeCode >= 500 && exchangeCode <= 599)
        cause = server + " 오류 (HTTP " + std::to_string(exchangeCode) + ")";
    else if (exchangeCode == kUnreadableReply)
        cause = server + "의 응답을 읽지 못했습니다.";
    else
        return "";
    // kUnreadableReply is shown as "-001", so -1 reads as "[-001] <server>의 응답을 읽지 못했습니다.".
    const std::string code =
        exchangeCode == kUnreadableReply ? "-001" : std::to_string(exchangeCode);
    return "[" + code + "]" + between + cause;
}

std::string ServerFailureCause(int result) {
    // Only a name that is not found or a server that cannot be reached may be a wrong host: a
    // server that was reached and then went quiet, cut the reply or sent too much was the one
    // named.
    constexpr char kCheckHosts[] =
        " 네트워크 연결과 Zentoba_settings.ini의 [hosts] 설정을 확인해 주세요.";
    constexpr char kCheckNetwork[] = " 네트워크 연결을 확인해 주세요.";
    // The default splits the rest. Network codes, such as 12030, 12031, 12017 and 12153, read as a
    // cut connection that points at the network. Anything else reads as the HTTP status, so 503
    // gives "서버 오류 (HTTP 503). 잠시 후 다시 시도해 주세요.".
    switch (result) {
        case 12007:
            return std::string("서버 이름을 찾을 수 없음.") + kCheckHosts;
        case 12029:
            return std::string("연결 거부.") + kCheckHosts;
        case 12002:
            return std::string("응답 없음.") + kCheckNetwork;
        case kHttpReplyTooLarge:
            return "응답이 너무 큽니다. Zentoba_settings.ini의 [network] max_reply_bytes 설정을 "
                   "확인해 주세요.";
        case 12037:
        case 12038:
            return "서버 인증서를 확인하지 못함. Zentoba_settings.ini의 [network] ca_file과 "
                   "[pins] 설정을 확인해 주세요.";
        default:
            return IsNetworkErrorCode(result) ? "연결 끊김." + std::string(kCheckNetwork)
                                              : "서버 오류 (HTTP " + std::to_string(result) +
                                                    "). 잠시 후 다시 시도해 주세요.";
    }
}

std::string ExchangeFailureLine(int exchangeCode) {
    // Codes from 300 to 599 are HTTP statuses and get "[<status>] " plus the cause. Everything
    // else goes to ServerFailureLine, which gives "" for 0 and -1 and the bracketed network line
    // for 12000 to 12999.
    if (exchangeCode < 300 || exchangeCode > 599) return ServerFailureLine(exchangeCode);
    std::string line(1, '[');
    line += std::to_string(exchangeCode);
    line += "] ";
    line += ServerFailureCause(exchangeCode);
    return line;
}

std::string ServerFailureLine(int result) {
    // Only codes from 12000 to 12999 get a line; for example, 12007 gives "[12007] 서버 이름을 찾을 수
    // 없음." followed by the hosts advice.
    if (!IsNetworkErrorCode(result)) return "";
    std::string line = "[";
    line += std::to_string(result);
    line += "] ";
    line += ServerFailureCause(result);
    return line;
}
