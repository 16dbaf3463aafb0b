/*
 * Cuts each fuzz input into replies and hands them out in order. The constructor splits the bytes
 * at kSeparator into g_parts, and Pick may take the first line. The runner's NextReply and
 * TakePart each take the next part through g_next. Parts and counters are process globals, so only
 * one FuzzInput may be live at a time, and it must be built before any exchange. The first input
 * also makes the program folder and stills the clock.
 */
#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "core/clock.h"
#include "core/log.h"
#include "fuzz_internal.h"

namespace fs = std::filesystem;

namespace {

// A separator needs a line feed on both sides: "a\n===\nb" gives parts "a" and "b", but a leading
// "===\n" stays inside the first part.
constexpr std::string_view kSeparator = "\n===\n";

std::vector<std::string> g_parts;
std::size_t g_next = 0;
// Counts every NextReply call, including those past the last part that answer as refused.
int g_exchanges = 0;

// Wall time stands still at the moment of kTraceNo, so that seeds can echo the trace number
// of a request and the fuzzer gets past that check.
class StillClock : public Clock {
  public:
    LocalTime Now() const override { return LocalTime{2026, 3, 14, 12, 30, 45, 0, 6}; }
};
const StillClock g_stillClock;

void RemoveFolder() {
    std::error_code ec;
    fs::remove_all(FuzzProgramFolder(), ec);
}

std::string MakeFolder() {
    char pattern[] = "/tmp/zentoba-fuzz-XXXXXX";
    // mkdtemp fills the Xs in place. Without a folder no input can run, so the process aborts.
    if (!::mkdtemp(pattern)) {
        std::perror("zentoba fuzz: mkdtemp");
        std::abort();
    }
    const std::string folder = pattern;
    const fs::path settings = fs::path(folder) / "Zentoba_settings.ini";
    std::error_code ec;
    fs::copy_file(fs::path(ZENTOBA_SOURCE_DIR) / "schema" / "Zentoba_settings.ini", settings, ec);
    if (ec) {
        std::fprintf(stderr, "zentoba fuzz: no settings to copy: %s\n", ec.message().c_str());
        std::abort();
    }
    ::chmod(settings.c_str(), 0600);
    ::setenv("ZENTOBA_HOME", folder.c_str(), 1);
    return folder;
}

}  // namespace

const std::string& FuzzProgramFolder() {
    static const std::string folder = MakeFolder();
    // Registered once the name exists, so the folder goes before its name does.
    static const bool prepared = [] {
        // Replaying one input with ZENTOBA_FUZZ_KEEP set keeps the folder and its log.
        if (const char* keep = std::getenv("ZENTOBA_FUZZ_KEEP"); keep && *keep) {
            SetLogLevel('d');
            std::fprintf(stderr, "zentoba fuzz: program folder %s kept\n", folder.c_str());
        } else {
            std::atexit(RemoveFolder);
        }
        SetClock(&g_stillClock);
        return true;
    }();
    (void)prepared;
    return folder;
}

FuzzInput::FuzzInput(const std::uint8_t* data, std::size_t size)
    : m_text(reinterpret_cast<const char*>(data), size) {
    FuzzProgramFolder();
    Again();
}

void FuzzInput::Again() {
    const std::string_view text(m_text);
    g_parts.clear();
    g_next = 0;
    g_exchanges = 0;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(kSeparator, from)) != std::string_view::npos;
         from = at + kSeparator.size())
        g_parts.emplace_back(text.substr(from, at - from));
    // The last stretch is always added, so g_parts holds at least one part even for an empty
    // input, and Pick relies on that.
    g_parts.emplace_back(text.substr(from));
}

FuzzInput::~FuzzInput() {
    g_parts.clear();
    g_next = 0;
}

std::size_t FuzzInput::Pick(std::initializer_list<const char*> names) {
    std::string& first = g_parts[g_next];
    const std::size_t lineEnd = first.find('\n');
    const std::string line = first.substr(0, lineEnd);
    first.erase(0, lineEnd == std::string::npos ? first.size() : lineEnd + 1);
    // "name\n===\n..." as well as "name\n...": the line alone is no reply.
    if (first.empty() && g_next + 1 < g_parts.size()) ++g_next;
    std::size_t index = 0;
    for (const char* name : names) {
        if (line == name) return index;
        ++index;
    }
    unsigned sum = 0;
    for (unsigned char c : line) sum += c;
    // The line "ab" sums 97+98=195, and 195 % 5 = 0 picks the first name; an empty line picks the
    // first name too.
    return sum % names.size();
}

std::string FuzzInput::TakePart() {
    return g_next < g_parts.size() ? std::move(g_parts[g_next++]) : std::string();
}

int FuzzInput::Exchanges() const {
    return g_exchanges;
}

bool fuzz_internal::NextReply(std::string& reply) {
    ++g_exchanges;
    if (g_next >= g_parts.size()) return false;
    reply = std::move(g_parts[g_next++]);
    return true;
}
