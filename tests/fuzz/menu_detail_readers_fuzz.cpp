// A stored menu-detail text (from the order database, or written by the maker's programs) as
// the order screens (both variants), the print lines and both printed documents read it.
#include "fuzz_support.h"
#include "menu_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    ReadMenuDetailEverywhere(input.Text());
    return 0;
}
