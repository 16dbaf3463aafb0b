#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "os/folder_file.h"

// The size and SHA-256 of a file (64 lower-case hex digits, as sha256sum writes them), read as
// the file itself, never through a link in its place: what a log line records of a file that
// nothing else checks (the installer an update left). 0, or -1 with the system's reason.
//
// A file larger than `bound` is not read at all, and one that grows past it while it is read is
// given up there: kDigestTooLarge, `size` the size found, the reason "<n> bytes, over the bound
// of <b>". `stop` is asked before each step of 64 KiB: once it says so the read ends there,
// kDigestStopped (the reason "stopped"), however much of the file is left.
inline constexpr int kDigestStopped = -2;
inline constexpr int kDigestTooLarge = -3;
int FileSha256(const std::string& path, long long& size, std::string& sha256Hex,
               std::string* reason = nullptr, std::uint64_t bound = kNoFileBound,
               const std::function<bool()>& stop = {});

// The SHA-256 of bytes in memory, 64 lower-case hex digits.
std::string TextSha256(std::string_view bytes);
