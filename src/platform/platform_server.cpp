/*
 * Builds the request text sent to the platform server and checks its replies. A trace number is
 * the clock's local second as fourteen digits followed by a number drawn from a generator seeded
 * with that same second. ComposeEnvelope writes the header members and then the body members by
 * plain string appends, so the spacing never varies. EnvelopeReply parses a reply once, and Check
 * runs its header, trace-number and body tests in that order, replacing RES_CODE and RES_MSG with
 * a local code at the first test that fails.
 */
#include "platform/platform_server.h"

#include <cstdio>
#include <ctime>
#include <random>

#include "core/clock.h"
#include "core/json.h"
#include "core/settings.h"
#include "core/text.h"

// Every row other than DeliveryReport reads the "platform_server" key.
std::string GetAppKey(AppKeyRow row) {
    return GetSetting("app_keys",
                      row == AppKeyRow::DeliveryReport ? "delivery_report" : "platform_server");
}

namespace {

// The draw that follows seeding the generator with the current second: the same second gives
// the same number on every thread.
int DrawForSecond(const LocalTime& t, int below = 1000) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // timegm reads the fields as UTC, so the seed depends only on the second shown and not on the
    // zone or daylight saving: every caller within one second gets the same seed and so the same
    // draw, which lies in 0 to below-1.
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(timegm(&tm)));
    return static_cast<int>(generator() % static_cast<std::minstd_rand::result_type>(below));
}

std::string DateTime14(const LocalTime& t) {
    char text[32];
    // Each field is zero-padded to its width, giving fourteen digits for four-digit years; the
    // buffer leaves room beyond them.
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

std::string Draw3(int number) {
    char text[8];
    // A draw of 7 gives "007"; draws of 0 to 999 always give three digits.
    std::snprintf(text, sizeof text, "%03d", number);
    return text;
}

// Name and value are both escaped, giving "NAME": "value" with one blank after the colon.
void AppendMember(std::string& out, const std::string& name, const std::string& value) {
    out += '"';
    out += JsonQuote(name);
    out += "\": \"";
    out += JsonQuote(value);
    out += '"';
}

std::string Head(const std::string& appKey, const std::string& traceNo,
                 const std::string& serviceCode) {
    // The body's brace is left open: callers append members and close both objects with "}}".
    std::string out = "{\"header\": {";
    AppendMember(out, "APP_KEY", appKey);
    out += ',';
    AppendMember(out, "TRACE_NO", traceNo);
    out += ',';
    AppendMember(out, "SERVICE_CODE", serviceCode);
    out += "},\"body\": {";
    return out;
}

void AppendMembers(std::string& out, const EnvelopeMembers& members) {
    // The comma goes before every member but the first, so no trailing comma is written.
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) out += ',';
        AppendMember(out, members[i].first, members[i].second);
    }
}

}  // namespace

std::string MakeTraceNo() {
    LocalTime now = GetClock().Now();
    return DateTime14(now) + Draw3(DrawForSecond(now));
}

std::string MakeTraceNo(const std::string& dateTime14) {
    // When the text does not yield six numbers, the seed comes from the clock's current second,
    // but the given text is still returned unchanged in front of the draw; an empty text gives
    // three digits alone.
    LocalTime t;
    if (std::sscanf(dateTime14.c_str(), "%4d%2d%2d%2d%2d%2d", &t.year, &t.month, &t.day, &t.hour,
                    &t.minute, &t.second) != 6)
        t = GetClock().Now();
    return dateTime14 + Draw3(DrawForSecond(t));
}

std::string MakeLongTraceNo() {
    LocalTime now = GetClock().Now();
    char draw[8];
    // A draw of 42 gives "0042", so the result is eighteen characters.
    std::snprintf(draw, sizeof draw, "%04d", DrawForSecond(now, 10000));
    return DateTime14(now) + draw;
}

std::string ComposeEnvelope(const std::string& appKey, const std::string& traceNo,
                            const std::string& serviceCode, const EnvelopeMembers& body) {
    std::string out = Head(appKey, traceNo, serviceCode);
    AppendMembers(out, body);
    out += "}}";
    return out;
}

std::string ComposeEnvelope(const std::string& appKey, const std::string& traceNo,
                            const std::string& serviceCode, const EnvelopeMembers& body,
                            const std::string& listName,
                            const std::vector<EnvelopeMembers>& listElements) {
    std::string out = Head(appKey, traceNo, serviceCode);
    AppendMembers(out, body);
    // The comma is written only when the body has members; an empty body and list give
    // {"FILE_LIST": []} inside "body".
    if (!body.empty()) out += ',';
    out += '"';
    out += JsonQuote(listName);
    out += "\": [";
    for (std::size_t i = 0; i < listElements.size(); ++i) {
        if (i > 0) out += ',';
        out += '{';
        AppendMembers(out, listElements[i]);
        out += '}';
    }
    out += "]}}";
    return out;
}

EnvelopeReply::EnvelopeReply(const std::string& text) {
    // The parse result is not kept: Header and Body only test whether root is an object holding
    // the member.
    ParseJson(text, root);
}

namespace {
const Json::Value& MemberOrNull(const Json::Value& root, const char* name) {
    // A static null is returned by reference, so callers never hold a reference to a temporary.
    static const Json::Value kNull;
    if (!root.isObject() || !root.isMember(name)) return kNull;
    return root[name];
}
}  // namespace

const Json::Value& EnvelopeReply::Header() const {
    return MemberOrNull(root, "header");
}
const Json::Value& EnvelopeReply::Body() const {
    return MemberOrNull(root, "body");
}
bool EnvelopeReply::HasHeader() const {
    return !Header().isNull();
}
bool EnvelopeReply::HasBody() const {
    return !Body().isNull();
}

void EnvelopeReply::ReadHeader(bool readResult) {
    const Json::Value& header = Header();
    // RequireString throws for a missing or non-string member, so Check can throw after its header
    // test passes.
    TRACE_NO = RequireString(header, "TRACE_NO");
    SERVICE_CODE = RequireString(header, "SERVICE_CODE");
    if (readResult) {
        RES_CODE = RequireString(header, "RES_CODE");
        RES_MSG = RequireString(header, "RES_MSG");
    }
}

int EnvelopeReply::Check(const std::string& traceNoSent, bool readResult) {
    if (!HasHeader()) {
        SetLocalResult(kResHeaderNull, kResHeaderNullMsg);
        return kEnvelopeHeaderNull;
    }
    ReadHeader(readResult);
    // On a mismatch the reply's TRACE_NO and SERVICE_CODE stay stored while RES_CODE and RES_MSG
    // are overwritten with the local code.
    if (TRACE_NO != traceNoSent) {
        SetLocalResult(kResDifferentTraceNo, kResDifferentTraceNoMsg);
        return kEnvelopeDifferentTraceNo;
    }
    if (!HasBody()) {
        SetLocalResult(kResBodyNull, kResBodyNullMsg);
        return kEnvelopeBodyNull;
    }
    return 0;
}

void EnvelopeReply::SetLocalResult(const char* code, const char* message) {
    RES_CODE = code;
    RES_MSG = message;
}
