// The road tests run the real main window in this test program, and its print thread writes the
// printer line: every count of what a line received waits until that thread is idle, whichever
// fixture the test uses. A test whose program runs in a process of its own never starts it, so
// the thread is idle there and the count waits for the line alone.
#include "loopback_world.h"
#include "printing/print_thread.h"

namespace {

[[maybe_unused]] const bool kPrintThreadWritesTheLine = [] {
    PrinterLine::SetWriterInThisProcess([] { return GetPrintThread().Idle(); });
    return true;
}();

}  // namespace
