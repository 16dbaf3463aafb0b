#pragma once
#include <json/value.h>

#include <cstdint>
#include <locale>
#include <string>
#include <string_view>
#include <utility>

// Parses a whole reply into root: 0, or -1 when the reader refuses the text (empty, no JSON,
// cut off), which leaves root null, never partly filled. A reader that fails on a missing
// member fails on the null root as well; one that lets a missing member pass must look at
// the result.
// The text is read where it lies, never copied: a reply may be megabytes.
int ParseJson(const std::string& text, Json::Value& root);

// The Korean locale when the system has one, else the classic one. Nothing here depends on
// the global locale (code page work goes through os/cp949.h), so callers need not install it.
std::locale MakeKoreanLocale();

// Two hex digits per byte, either case, no validation (the rule the stored hex texts are read
// by: a character with bits 0x60 counts from 'a', one with 0x40 from 'A', any other from '0');
// a trailing odd digit is ignored.
std::string HexToBytes(const std::string& hex);
// Lower-case hex of bytes, high nibble first.
std::string BytesToHex(const std::string& bytes);

// Form-URL encoding of bytes: alphanumerics and - _ . ! ~ * ' ( ) unchanged, space "+",
// every other byte "%xx" in lower case.
std::string UrlEncode(std::string bytes);
// The same for a part of a URL's path, where "+" is a plus: space "%20"; a value that is "."
// or ".." goes out as "%2E" or "%2E%2E", so that it stays a segment of its own.
std::string UrlPathEncode(std::string bytes);

// Replaces every \uXXXX of a raw JSON reply by its UTF-8 character (a surrogate pair by one
// character, a lone surrogate by U+FFFD) and appends the result to out; always 0. Escapes of
// a quote, a backslash or a control character stay for the JSON reader (written out they
// would break the reply), and so does a "\u" not followed by four ASCII characters. An
// escaped backslash stays as it is, so the "u" of a text such as C:\users is no escape.
int UnescapeJsonUnicode(const std::string& text, std::string& out);

// The initial consonants of Hangul syllables as Latin letters ("김밥" -> "GB"), other
// characters below U+0100 unchanged, at most maxSyllables syllables; returns out's length
// in characters.
int GetHangulInitials(const std::string& text, std::string& out, int maxSyllables);

// Whole won with "," between groups of three digits and a leading "-" when negative
// (14000 -> "14,000", -1500 -> "-1,500"), as tickets and lists show amounts.
std::string FormatAmount(long long amount);

// The system's text of an error number (errno), "" when the system has none.
std::string GetSystemErrorText(int code);

// A file's size as staff are told it: "3.0GB", "64.0MB", "1000바이트".
std::string FileSizeText(std::uint64_t size);

// One character of UTF-8 text at `pos`: its code point, with the bytes it spans in `length`. A
// byte that starts no well-formed character (a stray continuation byte, an overlong form, a
// surrogate, a sequence cut short, a value past U+10FFFF) is one byte of kInvalidUtf8.
inline constexpr char32_t kInvalidUtf8 = 0xFFFFFFFF;
char32_t DecodeUtf8(std::string_view text, std::size_t pos, std::size_t& length);
// A code point appended as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
// Whether the character sets the direction of the text around it (Unicode's Bidi_Control:
// U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069): a right-to-left override makes a
// text read as another.
bool IsDirectionControl(char32_t code);

// The bytes with every control byte (below 0x20, and 0x7F) a blank, one for one: a text from
// outside that goes where such a byte is a command (a printer) or ends a line (a log line).
// UTF-8 and CP949 keep their other characters, as neither uses those bytes inside one.
std::string BlankControlBytes(std::string bytes);
// Whether the bytes hold a control byte (below 0x20, or 0x7F).
bool HasControlByte(const std::string& bytes);

// The first two words of a text whose words are separated by runs of blanks ("" for a word
// that is not there): an address search's town and village of its region 3 name.
std::pair<std::string, std::string> FirstTwoWords(std::string_view text);
// Distance in whole metres between two points given in decimal degrees; 0 when a coordinate is
// no number (NaN) or infinite.
int GetDistanceMeters(double lat1, double lon1, double lat2, double lon2);
