#pragma once
// The log's lines as a reader of the file sees them, and what no text passed to the log may
// make of them.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/log.h"

// The log's lines, each as it stands between two line feeds.
inline std::vector<std::string> LogFileLines(const std::string& log) {
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < log.size();) {
        std::size_t end = log.find('\n', from);
        if (end == std::string::npos) end = log.size();
        lines.push_back(log.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

// Whether every line of the log starts with a level word, none starts as `forged` (a log
// line's start a peer wrote after a line feed; the tests' clock may stand at its very time)
// and none is past the log's bound. Counts the faults rather than failing each: without the
// log's care 1 MB of words makes thousands of lines.
inline testing::AssertionResult LinesAreTheLogsOwn(const std::string& log,
                                                   const std::string& forged) {
    std::size_t unlevelled = 0, forgedLines = 0, overTheBound = 0;
    std::string first;
    for (const std::string& line : LogFileLines(log)) {
        bool levelled = false;
        for (const char* level : {"ERROR   ", "WARNING ", "INFO    ", "DEBUG   "})
            levelled |= line.rfind(level, 0) == 0;
        const bool fault = !levelled || line.rfind(forged, 0) == 0 || line.size() >= kLogLineBound;
        unlevelled += !levelled;
        forgedLines += line.rfind(forged, 0) == 0;
        overTheBound += line.size() >= kLogLineBound;
        if (fault && first.empty()) first = line.substr(0, 200);
    }
    if (first.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << unlevelled << " line(s) without a level, " << forgedLines << " forged, "
           << overTheBound << " past the bound; the first: " << first;
}
