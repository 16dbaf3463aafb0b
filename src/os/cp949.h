#pragma once
#include <string>

// UTF-8 <-> code page 949, the "ANSI code page" of the Korean Windows programs, through
// glibc iconv "CP949". A character without a CP949 form becomes "?"; an invalid byte never
// aborts the conversion.
std::string Utf8ToCp949(const std::string& utf8);
std::string Cp949ToUtf8(const std::string& cp949);
