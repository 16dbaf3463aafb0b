#pragma once
#include <json/value.h>

#include <string>
#include <utility>
#include <vector>

// The one JSON form in which both programs talk to the maker's platform server:
//
//   {"header": {"APP_KEY": "…","TRACE_NO": "…","SERVICE_CODE": "…"},"body": {"NAME": "…"}}
//
// one blank after every colon, none after a comma or before a brace, no line break. The
// server compares the text as it stands, so the spacing is part of the format. Every value is
// a JSON string and goes through JsonQuote.

// The rows of the application-key table ([app_keys] of Zentoba_settings.ini).
enum class AppKeyRow {
    DeliveryReport = 0,  // the report server's delivery report
    PlatformServer = 1,  // every platform-server request of Zentoba Plus and Zentoba Launcher
};
// The key of a row; "" when the settings lack it (the server then refuses the request).
std::string GetAppKey(AppKeyRow row);

// The service codes the two programs send.
inline constexpr char kServiceLoginV2[] = "ZENTOBA_LOGIN_V2";
inline constexpr char kServiceUpdateCheckV2[] = "ZENTOBA_UPDATE_CHECK_V2";
inline constexpr char kServiceUpdateDownV2[] = "ZENTOBA_UPDATE_DOWN_V2";
inline constexpr char kServiceOrderMod[] = "ZENTOBA_ORDER_MOD";
inline constexpr char kServiceStoreMappingReq[] = "DLVY_STORE_MAPPING_REQ";
inline constexpr char kServiceStoreMappingSearch[] = "DLVY_STORE_MAPPING_SEARCH";
inline constexpr char kServiceStoreMappingAdd[] = "DLVY_STORE_MAPPING_ADD";

// The local result codes a checking sender keeps in place of an unusable reply's RES_CODE and
// RES_MSG, and the sender's result for each.
inline constexpr char kResHeaderNull[] = "0014";
inline constexpr char kResHeaderNullMsg[] = "RES_HEADER_NULL";
inline constexpr char kResDifferentTraceNo[] = "0015";
inline constexpr char kResDifferentTraceNoMsg[] = "DIFFERENT_TRACE_NO";
inline constexpr char kResBodyNull[] = "0016";
inline constexpr char kResBodyNullMsg[] = "RES_BODY_NULL";
constexpr int kEnvelopeHeaderNull = 4;
constexpr int kEnvelopeDifferentTraceNo = 5;
constexpr int kEnvelopeBodyNull = 6;

// The 17 digits of an exchange's TRACE_NO: the clock's local time "yyyymmddhhmmss" and a
// three-digit number drawn from a generator seeded with that second, so two requests of the
// same second carry the same trace number, as the server has always seen them.
std::string MakeTraceNo();
// The same from a given second's 14 digits (the report of completed orders makes the
// date-time first and appends the number).
std::string MakeTraceNo(const std::string& dateTime14);
// The 18-digit form: the same second and draw, the number below 10000 as four digits.
std::string MakeLongTraceNo();

using EnvelopeMembers = std::vector<std::pair<std::string, std::string>>;

// The request text with a body of plain members, in the order given.
std::string ComposeEnvelope(const std::string& appKey, const std::string& traceNo,
                            const std::string& serviceCode, const EnvelopeMembers& body);
// The same with a list of objects as the body's last member (FILE_LIST of the update check);
// an empty list gives "[]".
std::string ComposeEnvelope(const std::string& appKey, const std::string& traceNo,
                            const std::string& serviceCode, const EnvelopeMembers& body,
                            const std::string& listName,
                            const std::vector<EnvelopeMembers>& listElements);

// A reply read as far as its checks need.
struct EnvelopeReply {
    Json::Value root;
    std::string TRACE_NO;
    std::string SERVICE_CODE;
    std::string RES_CODE;  // the header's, or the local code of a failed check
    std::string RES_MSG;

    // Parses the reply text; a text that is not JSON reads as a reply without header.
    explicit EnvelopeReply(const std::string& text);
    bool HasHeader() const;
    bool HasBody() const;
    const Json::Value& Header() const;  // null when there is none
    const Json::Value& Body() const;

    // Reads TRACE_NO and SERVICE_CODE (and RES_CODE and RES_MSG with readResult) of the
    // header as strings; throws JsonDecodeError for a missing or non-string member.
    void ReadHeader(bool readResult);
    // The three checks of a checking sender in their order: no header (4), a TRACE_NO other
    // than the one sent (5), no body (6), each setting RES_CODE and RES_MSG to its local code;
    // 0 when the body can be read. Throws JsonDecodeError from ReadHeader.
    int Check(const std::string& traceNoSent, bool readResult);

    void SetLocalResult(const char* code, const char* message);
};
