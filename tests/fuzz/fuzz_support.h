#pragma once
// What every fuzz target of this folder shares. A target is one file:
//
//   #include "fuzz_support.h"
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//       FuzzInput input(data, size);  // the exchanges that follow answer with the input
//       ... call the reader, or the client function that runs the exchange and reads it ...
//       return 0;
//   }
//
// The process runs in a program folder of its own (ZENTOBA_HOME) with the shipped settings
// and writes no log. Every exchange of the request runner is answered from the input instead
// of the network (fuzz_exchange.cpp): the input is cut into parts at lines "===", the n-th
// exchange receives the n-th part with HTTP 200, and an exchange past the last part fails as
// refused (12029) with no reply. A target whose operation has several exchanges thus reads a
// seed such as
//
//   {"result":"ok", ...}
//   ===
//   {"header": {...}, "body": {...}}
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// A reader's or a client's result the target does not look at: a fuzz target looks for crashes,
// hangs and the sanitizers' findings on any input, and what a reader makes of an input is its
// unit tests' concern.
template <class Result>
void NotLookedAt(Result&&) {}

class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size);
    ~FuzzInput();
    FuzzInput(const FuzzInput&) = delete;
    FuzzInput& operator=(const FuzzInput&) = delete;

    // The whole input as bytes.
    const std::string& Text() const { return m_text; }

    // For targets with several operations: the first line of the input names one of `names`
    // (the index returned) and is taken off the replies (with its "===" when it stands alone).
    // A first line that names none picks one by its bytes, so every input reaches some
    // operation.
    std::size_t Pick(std::initializer_list<const char*> names);

    // The next part that no exchange has taken yet, taken now; "" when none is left.
    std::string TakePart();

    // Exchanges answered since the input was made or given again.
    int Exchanges() const;

    // The same input once more, from its first part: a second pass of a reader over a reply
    // it has seen (an order list fetched twice).
    void Again();

  private:
    std::string m_text;
};

// Wall time stands still at 2026-03-14 12:30:45 in the fuzzing process, so every request of
// the maker's platform server and of the agency relay carries this TRACE_NO (trace_no), and
// a seed that echoes it gets past the trace check.
inline constexpr char kFuzzTraceNo[] = "20260314123045587";
// The 18-digit form of the same second and draw (MannaPlanet's TRACE_NO).
inline constexpr char kFuzzLongTraceNo[] = "202603141230457587";

// The program folder of the fuzzing process (made at the first input, removed at exit unless
// ZENTOBA_FUZZ_KEEP is set: then it stays, with the log of every line, for looking into a
// finding replayed as `build/fuzz/fuzz/fuzz_<name> <input>`).
const std::string& FuzzProgramFolder();
