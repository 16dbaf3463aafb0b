// The log's masks build their text in one pass: the same text as the masks that replaced each
// value in place (tests/support/log_mask_before.h), over the replies and requests of every fuzz
// corpus, over replies as the peers shape them (JSON, tagged text, a form or a query, whole and
// cut off anywhere) and over texts of the marks the masks read and nothing else, made from one
// fixed seed; and a [RECV] line as the platform's and an agency's exchanges log it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/log_mask.h"
#include "core/settings.h"
#include "support/log_mask_before.h"

namespace {

constexpr char kToken[] = "tok-5C81E0B7";

// The [RECV] line's mask of the platform's exchanges (its token, then AccessID and AccessToken,
// then the customers' data), and of an agency's (its key, then the customers' data): the key
// here "_CODE", which stands inside the names of the tagged replies' codes.
std::string PlatformMask(std::string text) {
    return MaskPersonalData(
        MaskMembers(MaskSecrets(std::move(text), {kToken}), {"AccessID", "AccessToken"}));
}
std::string PlatformMaskBefore(std::string text) {
    namespace before = log_mask_before;
    return before::MaskPersonalData(before::MaskMembers(
        before::MaskSecrets(std::move(text), {kToken}), {"AccessID", "AccessToken"}));
}
std::string AgencyMask(std::string text) {
    return MaskPersonalData(MaskSecrets(std::move(text), {"_CODE"}));
}
std::string AgencyMaskBefore(std::string text) {
    namespace before = log_mask_before;
    return before::MaskPersonalData(before::MaskSecrets(std::move(text), {"_CODE"}));
}

// The first character of a text that is no blank, or 0.
char FirstMark(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first == std::string::npos ? 0 : text[first];
}

// Every mask and its earlier form over one text; a failure names the text.
void ExpectSameText(const std::string& text) {
    namespace before = log_mask_before;
    SCOPED_TRACE(testing::Message() << "text: " << text);
    EXPECT_EQ(
        MaskMembers(text, {"AccessToken", "AccessID", "od_hp", "CERT_KEY", "RESULT_CODE"}),
        before::MaskMembers(text, {"AccessToken", "AccessID", "od_hp", "CERT_KEY", "RESULT_CODE"}));
    EXPECT_EQ(MaskPersonalData(text), before::MaskPersonalData(text));
    EXPECT_EQ(MaskSecrets(text, {kToken, "5555", "**", "*"}),
              before::MaskSecrets(text, {kToken, "5555", "**", "*"}));

    const std::string plain = ReceivedForLog(text, "00");
    const std::string platform = ReceivedForLog(text, "00", PlatformMask);
    const std::string agency = ReceivedForLog(text, "00", AgencyMask);
    EXPECT_EQ(platform, ReceivedForLog(text, "00", PlatformMaskBefore));
    EXPECT_EQ(agency, ReceivedForLog(text, "00", AgencyMaskBefore));
    // A tagged reply: the line is its tagged mask over the exchange's mask.
    const std::string outline = std::to_string(text.size()) + " bytes, HTTP 200";
    if (FirstMark(text) == '<' && plain != outline) {
        EXPECT_EQ(plain, EscapeControls(before::MaskTaggedReply(text)));
        EXPECT_EQ(platform, EscapeControls(before::MaskTaggedReply(PlatformMaskBefore(text))));
        EXPECT_EQ(agency, EscapeControls(before::MaskTaggedReply(AgencyMaskBefore(text))));
    }
}

// The names the peers give their members: phones, addresses, memos and names the masks take,
// codes, states, ids and amounts a [RECV] line shows, the exchanges' keys, and names no line
// shows (led by a digit, holding a phone's digits, too long, not a plain name).
const std::vector<std::string> kNames = {"od_hp",
                                         "address",
                                         "memo",
                                         "MESSAGE",
                                         "RIDER_PHONE",
                                         "tel",
                                         "x",
                                         "result_text",
                                         "CUST_TEL",
                                         "RIDER_NAME",
                                         "ORDER_MEMO",
                                         "AccessToken",
                                         "AccessID",
                                         "CERT_KEY",
                                         "RESULT_CODE",
                                         "DLVY_CODE",
                                         "AGENCY_CODE",
                                         "DLVY_STATUS",
                                         "DLVY_CHARGE",
                                         "res_code",
                                         "RES_CODE",
                                         "status",
                                         "od_idx",
                                         "result",
                                         "NAME1",
                                         "TEL01055556666",
                                         "tel_01055556666",
                                         "1ABC",
                                         "a-b",
                                         "$ref",
                                         "",
                                         std::string(65, 'N')};

// Values as the peers write them: codes, states, amounts, phones in their writings, addresses,
// words short and long, escapes, the mask's own "***", and marks the walks read.
const std::vector<std::string> kValues = {
    "0000",
    "9999",
    "E001",
    "RLY123",
    "3",
    "원활",
    "261212100008400",
    "20260314123045587",
    "010-5555-6666",
    "01055556666",
    "050455556666",
    "8201055556666",
    "+82 10 5555 6666",
    "역삼동777",
    "고객 010 5555 6666 서울 강남구",
    "",
    "***",
    "a&amp;b&lt;c&gt;",
    "x=1&y=2",
    "?q=3",
    "\\\"quoted\\\"",
    "\\\\",
    "\\u00e9",
    "tok-5C81E0B7",
    "line\nfeed",
    "null",
    "37.5012",
    "배차가 지연되고 있습니다. 고객 010-5555-6666 서울 강남구 역삼동 777-7 101동 1001호 문 앞",
    "T0105555666601055556666010555566660105555666601055556666"};

class Writer {
  public:
    explicit Writer(unsigned seed) : m_rng(seed) {}

    std::size_t Below(std::size_t n) { return n == 0 ? 0 : m_rng() % n; }
    bool OneIn(std::size_t n) { return Below(n) == 0; }
    const std::string& Name() { return kNames[Below(kNames.size())]; }
    const std::string& Value() { return kValues[Below(kValues.size())]; }
    std::string Blanks() {
        static const char* const kBlanks[] = {"", "", "", " ", "\n", "\r\n  ", "\t"};
        return kBlanks[Below(std::size(kBlanks))];
    }

    // A JSON value: a string, a number, a word, or an object or array `depth` deep.
    std::string JsonValue(int depth) {
        switch (Below(depth > 0 ? 7 : 5)) {
            case 0:
            case 1:
                return '"' + Value() + '"';
            case 2:
                return std::to_string(m_rng() % 100000000000ULL);
            case 3: {
                static const char* const kWords[] = {"null", "true", "false", "-1.5e3", "0"};
                return kWords[Below(std::size(kWords))];
            }
            case 4:
                return "\"\"";
            case 5: {
                std::string array = "[";
                for (std::size_t n = Below(4), i = 0; i < n; ++i)
                    array += (i ? "," : "") + Blanks() + JsonValue(depth - 1);
                return array + Blanks() + "]";
            }
            default:
                return JsonObject(depth - 1);
        }
    }
    std::string JsonObject(int depth) {
        std::string object = "{";
        for (std::size_t n = Below(6), i = 0; i < n; ++i)
            object += (i ? "," : "") + Blanks() + '"' + Name() + '"' + Blanks() + ':' + Blanks() +
                      JsonValue(depth);
        return object + Blanks() + "}";
    }
    // <NAME>value</NAME> elements as the dispatchers write them (upper-case names), with
    // blanks between; now and then a lower-case name or a stray mark.
    std::string Tagged() {
        std::string text;
        for (std::size_t n = 1 + Below(8), i = 0; i < n; ++i) {
            std::string name = Name();
            if (!OneIn(4))
                for (char& c : name) c = static_cast<char>(std::toupper(c));
            std::string value = Value();
            if (!OneIn(6))
                for (char& c : value)
                    if (c == '<') c = '(';
            text += Blanks() + '<' + name + '>' + value + "</" + name + '>';
            if (OneIn(12)) text += OneIn(2) ? "<>" : "</>";
        }
        return text + Blanks();
    }
    // name=value pairs of a form body or a query.
    std::string Form() {
        std::string text = OneIn(3) ? "/v1/orders?" : "";
        for (std::size_t n = 1 + Below(6), i = 0; i < n; ++i) {
            if (i) text += OneIn(5) ? '?' : '&';
            text += Name();
            if (!OneIn(6)) text += '=' + Value();
        }
        return text;
    }
    // The marks the walks read, the names and some values, in any order.
    std::string Marks() {
        static const char* const kMarks[] = {"\"", ":",  "{", "}",  "[",    "]",      ",", "<",
                                             ">",  "</", "/", "=",  "&",    "?",      " ", "\\",
                                             "a",  "0",  "*", "\n", "\\\"", "<od_hp>"};
        std::string text;
        for (std::size_t n = Below(40), i = 0; i < n; ++i) {
            switch (Below(5)) {
                case 0:
                    text += Name();
                    break;
                case 1:
                    text += Value();
                    break;
                case 2:
                    text += '"' + Name() + "\":";
                    break;
                default:
                    text += kMarks[Below(std::size(kMarks))];
            }
        }
        return text;
    }
    // A text of any of the shapes, whole or cut off anywhere.
    std::string AnyText() {
        std::string text;
        switch (Below(4)) {
            case 0:
                text = OneIn(4) ? '[' + JsonObject(3) + ']' : JsonObject(3);
                break;
            case 1:
                text = Tagged();
                break;
            case 2:
                text = Form();
                break;
            default:
                text = Marks();
        }
        if (OneIn(3)) text.resize(Below(text.size() + 1));
        return text;
    }

  private:
    std::mt19937 m_rng;
};

TEST(LogMaskInOnePass, TheTextOfTheEarlierMasksOverEveryFuzzCorpus) {
    const std::filesystem::path corpus =
        std::filesystem::path(ZENTOBA_SOURCE_DIR) / "tests" / "fuzz" / "corpus";
    std::size_t texts = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        const std::string whole = bytes.str();
        SCOPED_TRACE(entry.path().string());
        ExpectSameText(whole);
        // Each exchange's part of a seed of several ("===" lines between them).
        for (std::size_t from = 0; from < whole.size();) {
            std::size_t end = whole.find("\n===\n", from);
            if (end == std::string::npos) end = whole.size();
            ExpectSameText(whole.substr(from, end - from));
            from = end + 5;
        }
        ++texts;
    }
    EXPECT_GT(texts, 100u);
}

TEST(LogMaskInOnePass, TheTextOfTheEarlierMasksOverRepliesOfEveryShape) {
    Writer writer(20260314);
    for (int i = 0; i < 6000; ++i) {
        ExpectSameText(writer.AnyText());
        if (HasFailure()) return;  // the first text that differs is the one to read
    }
}

TEST(LogMaskInOnePass, TheTextOfTheEarlierMasksOverLongReplies) {
    Writer writer(7);
    std::string tagged, json = "{\"list\":[", form;
    for (int i = 0; tagged.size() < 64 * 1024; ++i) tagged += writer.Tagged();
    for (int i = 0; json.size() < 64 * 1024; ++i) json += (i ? "," : "") + writer.JsonObject(2);
    for (int i = 0; form.size() < 64 * 1024; ++i) form += (i ? "&" : "") + writer.Form();
    for (const std::string& text : {tagged, json + "]}", json, form}) ExpectSameText(text);
}

}  // namespace
