#pragma once
#include <string>

#include "core/checked_amount.h"
#include "core/order_record.h"

// The ESC/POS vocabulary of the printed documents and their line operations. Texts are
// passed as UTF-8 and appended in code page 949; widths count CP949 bytes, so a Hangul
// syllable takes two columns, as it does on the printer. A line holds 42 columns in normal
// width, 21 in double width.

inline const std::string kEscPosInit = "\x1b@";  // printer reset, first bytes of a document
inline const std::string kEscPosCut = "\x1bi";   // cut, last bytes of a document
inline const std::string kEscPosCrLf = "\r\n";

// ESC ! n for a section's size (0 normal, 1 double width, 2 double height, 3 both; any other
// value normal) and bold flag (not 0: emphasised).
unsigned char EscPosModeByte(int size, int bold);

// ESC a n: 0 left, 1 centre.
void AppendEscPosAlign(int alignment, std::string& out);
void AppendEscPosTextStyle(int size, int bold, std::string& out);
// The UTF-8 text in CP949, every control byte a blank: a text never prints as a command.
std::string EscPosTextBytes(const std::string& text);
void AppendEscPosText(const std::string& text, std::string& out);
// ESC ! n, label and value, ESC ! 0, CR LF.
void AppendEscPosLabeledLine(int size, int bold, const std::string& label, const std::string& value,
                             std::string& out);
// ESC ! n, the lines of a text that prints line by line (the receipt's head, tail and origin:
// each CR, LF or CR LF of it is one line break, written as CR LF), ESC ! 0, CR LF.
void AppendEscPosTextLines(int size, int bold, const std::string& text, std::string& out);
// Name, count and price (the line's total) in 22 + 4 + 16 columns (9 + 4 + 8 in double
// width); a longer name gets a line of its own and the numbers follow in 26 + 16 (13 + 8).
// A price of 0 leaves its column out. A count or price that cannot be computed prints as
// "금액 오류", which is wider than the count column and the double-width price column: a
// count error moves the numbers below the name as a long name does, and a double-width price
// error takes a line of its own after them, right-aligned.
void AppendEscPosMenuLine(int size, int bold, const std::string& name, CheckedAmount count,
                          CheckedAmount price, std::string& out);
// Every menu, option, discount and tip line of the order.
void AppendEscPosMenuDetail(int mainSize, int mainBold, int optionSize, int optionBold,
                            const OrderRecord& order, std::string& out);
