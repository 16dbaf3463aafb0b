/*
 * Builds expected ESC/POS bytes from readable parts: fixed commands, alignment and mode commands
 * with a one-byte argument, space runs, 42-column rules ending in CR LF, and CP949 text through K.
 */
#pragma once
#include <string>

#include "core/order_record.h"
#include "core/printer_record.h"
#include "core/settings_records.h"
#include "os/cp949.h"
#include "support/printer_pty.h"

// Readable pieces of expected ESC/POS bytes: the commands spelled out, the texts in CP949.
namespace escpos {

inline std::string K(const std::string& utf8) {
    return Utf8ToCp949(utf8);
}
inline const std::string kInit = "\x1b@";
inline const std::string kCut = "\x1bi";
inline const std::string kCrLf = "\r\n";
// The literal is split so that the "a" is not read as a further hex digit of \x1b.
inline std::string Align(int n) {
    return std::string(
               "\x1b"
               "a") +
           char(n);
}
inline std::string Mode(int n) {
    return std::string("\x1b!") + char(n);
}
inline const std::string kNormal = Mode(0);
inline std::string Spaces(int n) {
    return std::string(n, ' ');
}
inline std::string Rule(char c) {
    return std::string(42, c) + kCrLf;
}

}  // namespace escpos
