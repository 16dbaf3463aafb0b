#pragma once
#include <string>

// Between the input (fuzz_support.cpp) and the runner (fuzz_exchange.cpp).
namespace fuzz_internal {
// The next part of the current input into reply; false when none is left.
bool NextReply(std::string& reply);
}  // namespace fuzz_internal
