#include "platform/zentoba_reply.h"

#include <strings.h>

#include <string_view>

#include "core/clock.h"
#include "core/endpoints.h"
#include "core/json.h"
#include "core/log_mask.h"
#include "core/settings.h"
#include "core/text.h"
#include "db/order_db.h"

int SendZentobaGet(ZentobaEndpoint endpoint, const std::string& suffix, std::string& response,
                   std::string& code, std::string& message) {
    HttpRequest req;
    // The endpoint fills the request from the path suffix; the third argument is the body, left
    // empty for a GET.
    endpoint(req, suffix, "");
    return req.SendHttpRequest(kPlatformWebTarget.https, kPlatformWebTarget.port, response, code,
                               message);
}

void RemoveWonSignEscapes(std::string& response) {
    static const std::string kWon = "\\u20a9";
    for (std::size_t pos = response.find(kWon); pos != std::string::npos;
         pos = response.find(kWon, pos))
        response.erase(pos, kWon.size());
}

void ParseZentobaReply(std::string& response, Json::Value& root) {
    std::string unescaped;
    // Decoding into a separate string and moving it back leaves the caller's response holding the
    // decoded text that is then parsed and may be logged.
    UnescapeJsonUnicode(response, unescaped);
    response = std::move(unescaped);
    ParseJson(response, root);
}

int JudgeZentobaReply(const Json::Value& root, std::string& resultText, bool missingResultRefuses) {
    int code = 0;
    // With missingResultRefuses an absent "result" is read through OptionalString, does not match
    // "ok", and counts as a refusal instead of throwing.
    if (missingResultRefuses) {
        std::string result = OptionalString(root, "result");
        if (strcasecmp(result.c_str(), "ok") != 0) code = kZentobaRefused;
    } else {
        std::string result = RequireString(root, "result");
        if (strcasecmp(result.c_str(), "ok") != 0) code = kZentobaRefused;
    }
    // "result_text" is read even after a refusal, so a reply without it throws whatever "result"
    // said.
    resultText = RequireString(root, "result_text");
    // The access check runs last, so it overrides a refusal: "result" "fail" with a non-null
    // "access_error" returns kZentobaAccessError.
    if (root.isObject()) {
        constexpr std::string_view kAccessError = "access_error";
        const Json::Value* accessError =
            root.find(kAccessError.data(), kAccessError.data() + kAccessError.size());
        // find gives null for an absent member, so a missing member and a JSON null both leave
        // code as it is.
        if (accessError && !accessError->isNull()) code = kZentobaAccessError;
    }
    return code;
}

std::string ZentobaQuery(const CZentoba& account,
                         std::initializer_list<std::pair<const char*, std::string>> more) {
    // The credentials always come first and return_type=json is always added; the extra names are
    // appended as given, without encoding.
    std::string query = "?AccessID=" + UrlEncode(account.AccessID) +
                        "&AccessToken=" + UrlEncode(account.AccessToken) + "&return_type=json";
    for (const auto& [name, value] : more) {
        query += '&';
        query += name;
        query += '=';
        query += UrlEncode(value);
    }
    return query;
}

std::string MaskForLog(const std::string& text, const CZentoba& account) {
    // The AccessID is a short number: masked where it is named, never wherever its digits
    // happen to stand.
    return MaskPersonalData(
        MaskMembers(MaskSecrets(text, {account.AccessToken, UrlEncode(account.AccessToken)}),
                    {"AccessID", "AccessToken"}));
}

std::string ReplyForLog(const std::string& response, const std::string& code,
                        const CZentoba& account) {
    // The lambda binds the account so that ReceivedForLog can apply MaskForLog to whatever part of
    // the reply it shows.
    return ReceivedForLog(response, code,
                          [&account](std::string text) { return MaskForLog(text, account); });
}

std::string OrderTimeNow() {
    return FormatDateTime(GetClock().Now());
}

bool NamesPlatformState(const std::string& status) {
    // Exactly one character from '1' to '5': "3" passes, while "03", "6" and "" do not.
    return status.size() == 1 && status[0] >= '1' && status[0] <= '5';
}
