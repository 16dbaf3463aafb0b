#pragma once
#include <string>
#include <vector>

#include "core/text.h"

// Texts from an order or a setting (memos, names, addresses, menu and option names, the
// receipt's head, tail and origin) as both printer paths take them: a customer's memo must
// never reach a printer as a command (ESC p opens the cash drawer, GS ( E rewrites the
// printer's own settings) nor break a line of its own accord.

// On ESC/POS: the CP949 bytes through BlankControlBytes (core/text.h). CP949's lead and trail
// bytes are all 0x41 or above, so only single-byte controls change, and one blank per byte
// keeps the columns.

// UTF-8 text with every control character (below 0x20, 0x7F and U+0080 to U+009F) a blank,
// for the system printers.
std::string BlankControlChars(const std::string& utf8);

// The lines of a text that prints line by line: each CR, LF or CR LF ends one. A text without
// a line break is one line, also when it is empty.
std::vector<std::string> SplitPrintLines(const std::string& text);
