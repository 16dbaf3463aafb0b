#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// Starting and ending programs of the program folder, in place of the shell's "open" verb and
// of ending a process found by its window.

// Starts the program at `path` with the arguments and the working folder, detached: in a
// session of its own, with the default signal handling, no descriptor but the standard three,
// and nobody waiting for it (it never becomes this process's zombie). False when the file is
// no executable or the program could not be started; `error` then receives the errno of the
// cause (EACCES for a file that is no regular file).
bool StartProgramDetached(const std::string& path, const std::vector<std::string>& args,
                          const std::string& workDir, int* error = nullptr);

// The processes of this user, other than this one, whose executable is the file at `path`
// (the same file, found by device and inode, whatever path it was started by).
std::vector<pid_t> FindProcessesByExecutable(const std::string& path);

// Ends a process at once (SIGKILL), as ending a process by its handle does; true when the
// signal was delivered.
bool TerminateProcess(pid_t pid);

// Gives the heap pages the allocator holds free back to the system. A pass over a thousand
// orders (the start-up's read, a status pass, a report) leaves most of what it allocated free
// afterwards, kept by the allocator for the thread that freed it; a program that then idles
// all day should not keep it.
void ReleaseFreeMemory();

// One heap for every thread of the process, called first thing in main, before any thread
// starts. Otherwise each worker that allocates gets a heap of its own, whose free pages stay
// resident between its passes (about 5 MiB at 1,000 open orders); the workers spend their
// time waiting for peers, not allocating, so sharing one heap costs them nothing to speak of.
void UseOneHeapForAllThreads();
