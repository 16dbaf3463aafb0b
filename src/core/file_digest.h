#pragma once
#include <string>
#include <string_view>

// The size and SHA-256 of a file (64 lower-case hex digits, as sha256sum writes them), read as
// the file itself, never through a link in its place: what a log line records of a file that
// nothing else checks (the installer an update left). 0, or -1 with the system's reason.
int FileSha256(const std::string& path, long long& size, std::string& sha256Hex,
               std::string* reason = nullptr);

// The SHA-256 of bytes in memory, 64 lower-case hex digits.
std::string TextSha256(std::string_view bytes);
