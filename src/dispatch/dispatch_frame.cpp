/*
 * Helpers shared by the dispatchers: reading tags and numbers from a request text, converting an
 * agency's numbers and kilometre texts within the int range, formatting times from the program's
 * clock, copying shared agency and session state under their locks, and building replies and log
 * lines. A dispatcher typically reads its fields with CutTag or CutNumber, copies the linked
 * agency with FindLinkedAgency, and ends through FinishRecordCall, which logs the outcome before
 * writing either the success head with its tags or the failure reply. Conversions of peer numbers
 * throw PeerNumberError rather than clamp, while WholeMetres and KilometresToMetres clamp to the
 * nearest int end. Shared maps and the session are handed out only as copies, so no lock outlives
 * the helper that took it.
 */
#include "dispatch/dispatch_frame.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

#include "core/cipher.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/tagged_text.h"
#include "db/database.h"
#include "db/order_db.h"
#include "platform/delivery_report.h"
#include "platform/shared_state.h"

namespace dispatch {

bool CutTag(const std::string& request, const char* name, std::string& field) {
    // Presence is tested on the exact opening text "<name>", so an element written with attributes
    // or spaces inside its tag counts as missing and leaves field untouched.
    if (request.find(std::string("<") + name + ">") == std::string::npos) return false;
    field = TaggedValue(request, name);
    return true;
}

int CutNumber(const std::string& request, const char* name) {
    std::string text;
    return CutTag(request, name, text) ? ToInt(text) : -1;
}

int ToInt(std::string_view text) {
    return TextToInt(text);
}

double ToDouble(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0;
    auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    // Any text from_chars rejects, including an empty one, gives 0; a trailing unit or other text
    // after the number is ignored.
    return error == std::errc() ? value : 0;
}

int WholeMetres(double metres) {
    if (std::isnan(metres)) return 0;
    // Converting a double outside int's range to int is undefined behaviour, so the two ends are
    // caught first; both limits are exact in a double, and values in between are cut toward zero.
    if (metres <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (metres >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(metres);
}

int KilometresToMetres(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    // The sign is remembered separately because the digit loop below only adds positive place
    // values; "-0.5" builds 500 and returns -500.
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const auto isDigit = [&](std::size_t at) {
        return at < text.size() && text[at] >= '0' && text[at] <= '9';
    };
    std::size_t end = i;
    long long metres = 0;
    bool digits = false;
    for (; isDigit(end); ++end, digits = true) {
        metres = metres * 10 + (text[end] - '0');
        // An integer part beyond INT_MAX hands the whole text to the floating path, which clamps;
        // below that bound, times 1000 still fits a long long and WholeMetres clamps it later.
        if (metres > std::numeric_limits<int>::max()) return WholeMetres(ToDouble(text) * 1000.0);
    }
    metres *= 1000;
    if (end < text.size() && text[end] == '.') {
        ++end;
        // Places 100, 10 and 1 take the first three decimals as metres; after that place is 0, so
        // "12.3456" gives 12000+300+40+5+0 = 12345, cut rather than rounded.
        long long place = 100;
        for (; isDigit(end); ++end, digits = true, place /= 10) metres += place * (text[end] - '0');
    }
    // An exponent or anything else a decimal does not hold goes the general way.
    if (!digits || (end < text.size() && (text[end] == 'e' || text[end] == 'E')))
        return WholeMetres(ToDouble(text) * 1000.0);
    return WholeMetres(static_cast<double>(negative ? -metres : metres));
}

std::string Decimal(int value) {
    return std::to_string(value);
}

int PeerInt(CheckedAmount amount) {
    const std::optional<int> value = IntOf(amount);
    // PeerInt never clamps: an agency number that an int cannot hold must fail the read instead of
    // passing on a wrong value.
    if (!value) throw PeerNumberError("a number beyond int");
    return *value;
}

int PeerInt(const std::string& text) {
    return PeerInt(ReadLeadingAmount(text));
}

std::optional<int> PickupSeconds(CheckedAmount minutes) {
    return IntOf(minutes * 60);
}

std::string PickupChoices(CheckedAmount earliest) {
    std::string choices;
    // For earliest 30 the choices are 30, 35, …, 75; the comma goes before every choice but the
    // first.
    for (int k = 0; k < 10; ++k) {
        if (k) choices += ',';
        const CheckedAmount choice = earliest + CheckedAmount(5) * k;
        // The seconds test (choice times 60) is stricter than the minutes fitting an int, so a
        // choice too large for seconds fails here before PeerInt sees it.
        if (!PickupSeconds(choice))
            throw PeerNumberError("a pickup time whose seconds are beyond int");
        choices += Decimal(PeerInt(choice));
    }
    return choices;
}

std::string Code04(int value) {
    // Sixteen bytes hold any int under "%04d", INT_MIN included, with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%04d", value);
    return text;
}

std::string WithoutChar(std::string text, char removed) {
    std::erase(text, removed);
    return text;
}

std::string Trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string JoinBlank(const std::string& a, const std::string& b) {
    return a + " " + b;
}

bool EqualsNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    // The comparison folds only ASCII letters; b must be a non-null, terminated text. The loop
    // stops at the first end reached.
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    // Both ends must be reached together: "abc" against "ABCD" stops at i = 3 with b[3] = 'D' and
    // gives false.
    return i == a.size() && b[i] == '\0';
}

int ReceptionStatusOf(const std::string& text) {
    // Only exact matches count; the word surrounded by blanks gives -1, which FeeTags writes as an
    // empty RECEPTION_STATUS.
    if (text == "원활") return 0;
    if (text == "지체") return 1;
    if (text == "정체") return 2;
    return -1;
}

namespace {

std::string Digits14(const LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

}  // namespace

std::string NowDateTime() {
    return FormatDateTime(GetClock().Now());
}

std::string NowDigits14() {
    return Digits14(GetClock().Now());
}

std::string BarogoTraceNo() {
    // The last three digits have always been three times the second (000 to 177), not
    // milliseconds; Barogo knows its trace numbers in that form.
    const LocalTime now = GetClock().Now();
    char last[8];
    std::snprintf(last, sizeof last, "%03d", now.second * 3);
    return Digits14(now) + last;
}

std::string DateTimeSecondsAgo(int seconds) {
    using namespace std::chrono;
    const LocalTime now = GetClock().Now();
    // The clock's fields are rebuilt as a chrono local time so that the subtraction carries across
    // midnight, month and year ends: at 00:00:10, thirty seconds ago is 23:59:40 of the day
    // before.
    const local_seconds at = local_days{year{now.year} / now.month / now.day} + hours{now.hour} +
                             minutes{now.minute} + std::chrono::seconds{now.second} -
                             std::chrono::seconds{seconds};
    // floor, not truncation, keeps the time of day non-negative, so hh_mm_ss below splits a proper
    // hour, minute and second.
    const local_days day = floor<days>(at);
    const year_month_day ymd{day};
    const hh_mm_ss hms{at - day};
    LocalTime t;
    t.year = static_cast<int>(ymd.year());
    t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    t.hour = static_cast<int>(hms.hours().count());
    t.minute = static_cast<int>(hms.minutes().count());
    t.second = static_cast<int>(hms.seconds().count());
    return FormatDateTime(t);
}

std::optional<AgencyInfo> FindLinkedAgency(const std::string& agencyCode) {
    std::lock_guard lock(g_csAgencyMap);
    if (!g_pAgencyMap) return std::nullopt;
    auto it = FindAgency(*g_pAgencyMap, agencyCode);
    // An entry present with an empty pointer counts as no agency; the returned copy lets the
    // caller use it after the lock is released.
    if (it == g_pAgencyMap->end() || !it->second) return std::nullopt;
    return *it->second;
}

CZentoba SessionCopy() {
    // The window renews the account's key under the open orders' lock.
    std::lock_guard lock(g_csOrderMap);
    // Only the copy is made under the lock; the caller works on its own instance afterwards.
    return g_pZentoba ? *g_pZentoba : CZentoba();
}

const char* OperationName(DispatchOperation operation) {
    switch (operation) {
        case DispatchOperation::FeeCheck:
            return "DeliveryFeeCheck";
        case DispatchOperation::Submit:
            return "DeliverySubmit";
        case DispatchOperation::Modify:
            return "DeliveryModify";
        case DispatchOperation::Cancel:
            return "DeliveryCancel";
        case DispatchOperation::StatusSearch:
            return "DeliveryStatusSearch";
    }
    // Reached only for a value outside the five listed operations.
    return "Delivery";
}

ClientOutcome Outcome(int result, const AgencyResult& holder) {
    // Only this holder stores its code as an int, so it is turned into decimal text for the reply
    // and the log.
    return {result, Decimal(holder.code), holder.message, holder.messageIsAgencys};
}

ClientOutcome Outcome(int result, const AgencyResultText& holder) {
    return {result, holder.code, holder.message, holder.messageIsAgencys};
}

ClientOutcome Outcome(int result, const AgencyErrorRecord& holder) {
    return {result, holder.error_code, holder.error_message, holder.messageIsAgencys};
}

std::string FeeTags(const FeeRequest& f, bool namesManageFee) {
    std::string tags;
    AppendTag(tags, "DLVY_CHARGE", Decimal(f.dlvy_charge));
    AppendTag(tags, "DLVY_SURCHARGE", Decimal(f.dlvy_surcharge));
    AppendTag(tags, "MANAGE_FEE", namesManageFee ? Decimal(f.manage_fee) : "");
    AppendTag(tags, "PICKUP_MIN_TIME", f.pickup_times);
    AppendTag(tags, "RECEPTION_STATUS",
              f.reception_status == -1 ? "" : Decimal(f.reception_status));
    AppendTag(tags, "DISTANCE", Decimal(f.distance));
    return tags;
}

void WriteSuccessHead(std::string& reply, const std::string& agencyCode) {
    reply.clear();
    AppendTag(reply, "RESULT_CODE", "0000");
    AppendTag(reply, "MESSAGE", "SUCCESS");
    AppendTag(reply, "AGENCY_CODE", agencyCode);
}

void WriteFailureReply(std::string& reply, const std::string& code, const std::string& message,
                       const std::string& agencyCode) {
    reply.clear();
    AppendTag(reply, "RESULT_CODE", code);
    AppendTag(reply, "MESSAGE", message);
    AppendTag(reply, "AGENCY_CODE", agencyCode);
}

ClientOutcome UnreadableAnswer(const char* parseText) {
    LogPrintW('e', parseText);
    // The outcome mirrors a failed client read: result -1, code "-001", the parse text as message.
    return {-1, Code04(-1), parseText};
}

void LogAcceptedRequest(const char* tag, const std::string& requestText) {
    std::string cipherHex;
    // Masking runs before encryption and touches only the logged copy; the request text passed in
    // is not changed.
    Aes256CbcEncryptHex(
        cipherHex, GetAes256KeyHex(), GetAes256IvHex(),
        MaskPersonalData(MaskMembers(requestText, {"agency_key", "KEY", "auth_key", "api_key"})));
    LogPrint('i', "%s %s", tag, cipherHex.c_str());
}

std::string ResultForLog(int result, std::string_view code, int width) {
    // The result stands for the code only when a reader took it from there.
    const bool readFromCode = !code.empty() && ToInt(code) == result;
    // For code "0401" and result 401 the code is passed along; for -3 with an empty code, an empty
    // view is passed.
    return NumberForLog(result, readFromCode ? code : std::string_view(), width);
}

void LogFailureLine(std::string_view what, int result, std::string_view code,
                    std::string_view text) {
    // "%.*s" with an explicit length is used because a string_view need not end with a terminator.
    LogPrint('e', "%.*s fail.[%s]: %.*s", static_cast<int>(what.size()), what.data(),
             ResultForLog(result, code).c_str(), static_cast<int>(text.size()), text.data());
}

void LogOutcome(DispatchOperation operation, const ClientOutcome& outcome) {
    if (outcome.result == 0)
        LogPrint('d', "%s[%d]: %s", OperationName(operation), 0, "");
    else
        LogFailureLine(OperationName(operation), outcome.result, outcome.code,
                       TextForLog(outcome.message, outcome.messageIsAgencys));
}

void FinishRecordCall(DispatchOperation operation, const ClientOutcome& outcome,
                      const std::string& agencyCode, std::string& reply,
                      const std::string& successTags) {
    // The line is logged first, then the reply is rewritten from scratch by either writer.
    LogOutcome(operation, outcome);
    if (outcome.result == 0) {
        WriteSuccessHead(reply, agencyCode);
        reply += successTags;
    } else {
        WriteFailureReply(reply, outcome.code, outcome.message, agencyCode);
    }
}

int NotServed(DispatchOperation operation, const std::string& agencyCode) {
    // Only logs; the caller writes whatever reply it needs.
    LogFailureLine(OperationName(operation), -3, {}, "Invalid Agency Code.'" + agencyCode + '\'');
    return -3;
}

int MissingClient(DispatchOperation operation, AgencyFamily family, const std::string& agencyCode,
                  std::string& reply) {
    LogFailureLine(
        OperationName(operation), -3, {},
        std::string("No ") + AgencyFamilyName(family) + " client installed.'" + agencyCode + '\'');
    // The failure reply uses the fixed code "-003" and a fixed message; the family name appears
    // only in the log line.
    WriteFailureReply(reply, Code04(-3), "배달대행사 연동 모듈이 설치되지 않았습니다.", agencyCode);
    return -3;
}

int AcceptedButNotStored(std::string& reply, const char* message, const std::string& agencyCode,
                         const std::string& dlvyCode) {
    // The reply is cleared so that whatever the client already wrote is dropped, and DLVY_CODE is
    // added beyond the usual failure tags; nothing is logged here.
    reply.clear();
    AppendTag(reply, "RESULT_CODE", Code04(-3));
    AppendTag(reply, "MESSAGE", message);
    AppendTag(reply, "AGENCY_CODE", agencyCode);
    AppendTag(reply, "DLVY_CODE", dlvyCode);
    return -3;
}

int AcceptedButNotRegistered(std::string& reply, const std::string& agencyCode,
                             const std::string& dlvyCode, const std::string& cause) {
    LogFailureLine(OperationName(DispatchOperation::Submit), kNotRegistered, {},
                   cause.empty() ? std::string(kNotRegisteredMessage)
                                 : std::string(kNotRegisteredMessage) + " Status server: " + cause);
    // The reply is built by AcceptedButNotStored, whose -3 equals kNotRegistered; the value
    // returned is the named constant.
    AcceptedButNotStored(reply, kNotRegisteredMessage, agencyCode, dlvyCode);
    return kNotRegistered;
}

}  // namespace dispatch
