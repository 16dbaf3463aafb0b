#pragma once

// The desktop's requests to end the program as signals: SIGTERM at log-out and shutdown,
// SIGINT from Ctrl+C, SIGHUP when the terminal or session goes. Their handler does nothing but
// count the signal and write its number into a pipe of its own, so the program ends where it reads
// that pipe, on its window's thread, as it ends on a close request, instead of being killed in the
// middle of a write.

// Installs the handler for the three signals (once per process) and returns the pipe's reading
// end, non-blocking and closed on exec; -1 when the pipe cannot be made (the signals then keep
// their default action).
int WatchShutdownSignals();

// The number of one signal that arrived since the last call, or 0 when none is pending.
int TakeShutdownSignal(int fd);

// How many of the three signals the handler has taken since the process began, counted in the
// handler itself: a step that must not run once the program was asked to end (the launcher's
// start of Zentoba Plus) compares it with the count it noted earlier, and so learns of a signal
// at once, before whoever reads the pipe has woken.
unsigned ShutdownSignalsArrived();

// "SIGTERM", "SIGINT" or "SIGHUP" (any other number: "another signal"), for log lines.
const char* ShutdownSignalName(int signal);
