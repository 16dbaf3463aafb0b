#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// What a box quotes of a text from outside: a peer's refusal, an agency's message, a code a
// peer named. A refusal of 1 MB quoted whole held the window 21 s while Qt laid it out, and the
// box came up taller than any screen with its button off it; a right-to-left override or a line
// feed in a peer's words made them pass for the program's own lines.

// How many characters of a text from outside a box quotes: a few lines of a box.
inline constexpr std::size_t kQuotedTextChars = 300;

// A peer's words as the program shows them: every control character (U+0000-U+001F, U+007F,
// U+0080-U+009F) and every character that turns the direction of the text around it (U+061C,
// U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) taken out, and the line and paragraph
// separators U+2028 and U+2029 with them. Where a tab or a line break (TAB, LF, VT, FF, CR,
// NEL, U+2028, U+2029) stood between words, one blank keeps them apart; at the start and the
// end nothing stands for it. A byte that is no part of a UTF-8 character becomes U+FFFD, as
// Qt would show it. Only for words that are the peer's alone: the program's own texts keep
// their line breaks.
std::string PeerWords(std::string_view text);

// A text as a box quotes it: its first `chars` characters and "…" when there were more. A
// character is never cut in two (a byte that is no part of one counts as one and shows as
// U+FFFD); line breaks stay, so this serves a text in which the program's own lines ride.
std::string QuotedText(std::string_view text, std::size_t chars = kQuotedTextChars);

// PeerWords cut as QuotedText cuts: what a box shows of a text that is the peer's alone,
// marked as the peer's (MarkedAsPeers). Reads no further into the text than the bound needs.
std::string QuotedPeerText(std::string_view text, std::size_t chars = kQuotedTextChars);

// A box's text carries the peer's words it quotes between two marks, U+FDD0 before them and
// U+FDD1 after them: characters Unicode keeps for a program's own use, which no text from
// outside keeps (PeerWords takes them out, MarkedAsPeers too). A box shows its text without
// them (BoxTextShown); a log line holds each marked part as WordsForLog has it (PeerQuotesForLog;
// the log does so for every line), so a box that is logged because it could not be shown (no
// application, a worker, the close) keeps the program's own words and none of the peer's.
inline constexpr char kPeerQuoteOpen[] = "\xef\xb7\x90";
inline constexpr char kPeerQuoteClose[] = "\xef\xb7\x91";

// A text of a peer's, already bounded and cleaned for a box (QuotedText of words the peer
// alone wrote, held as PeerWords cleaned them), between the marks; the marks within it are taken
// out. An empty text stays empty.
std::string MarkedAsPeers(std::string_view text);

// A box's text as the box shows it: the marks taken out.
std::string BoxTextShown(std::string_view text);

// A box's text as a log line quotes it: each marked part as WordsForLog has it ("***"), a part
// whose closing mark is missing to the end of the text, and a stray closing mark taken out.
std::string PeerQuotesForLog(std::string_view text);

// Whether a text holds either mark.
bool HoldsPeerQuoteMark(std::string_view text);
