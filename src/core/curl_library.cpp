/*
 * Loads libcurl at run time rather than at start-up and fills a CurlLibrary table with the
 * functions the exchanges call. The first OpenCurlLibrary call runs Open once for the whole
 * process, and later calls reuse the stored result. Open opens the file named by
 * SetCurlLibraryFile, looks up each function, ignores SIGPIPE and runs curl_global_init. Any
 * failure is logged once, and its cause is handed back at every call.
 */
#include "core/curl_library.h"

#include <dlfcn.h>

#include <csignal>
#include <mutex>

#include "core/log.h"

namespace {

std::mutex g_fileLock;
std::string g_file = "libcurl.so.4";

struct Opened {
    CurlLibrary library;
    bool open = false;
    std::string cause;
};

template <typename Function>
bool Find(void* handle, const char* name, Function& into, std::string& cause) {
    // dlsym gives null for a missing symbol; the dlerror text becomes the cause, or "no <name>"
    // when it has none.
    into = reinterpret_cast<Function>(::dlsym(handle, name));
    if (into) return true;
    const char* error = ::dlerror();
    cause = error ? error : std::string("no ") + name;
    return false;
}

Opened Open() {
    std::string file;
    {
        std::lock_guard lock(g_fileLock);
        file = g_file;
    }
    Opened opened;
    // Kept open for the rest of the process: its handles and global state live as long.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        opened.cause = error ? error : file + ": cannot be opened";
    } else {
        CurlLibrary& c = opened.library;
        auto global_init = decltype(&::curl_global_init){};
        // The && chain stops at the first symbol that is missing, so the cause names that one.
        // global_init stays local because only this open calls it.
        opened.open = Find(handle, "curl_global_init", global_init, opened.cause) &&
                      Find(handle, "curl_easy_init", c.easy_init, opened.cause) &&
                      Find(handle, "curl_easy_cleanup", c.easy_cleanup, opened.cause) &&
                      Find(handle, "curl_easy_setopt", c.easy_setopt, opened.cause) &&
                      Find(handle, "curl_easy_perform", c.easy_perform, opened.cause) &&
                      Find(handle, "curl_easy_getinfo", c.easy_getinfo, opened.cause) &&
                      Find(handle, "curl_easy_strerror", c.easy_strerror, opened.cause) &&
                      Find(handle, "curl_slist_append", c.slist_append, opened.cause) &&
                      Find(handle, "curl_slist_free_all", c.slist_free_all, opened.cause);
        if (opened.open) {
            // A peer that closes while TLS writes would otherwise end the process.
            std::signal(SIGPIPE, SIG_IGN);
            if (const CURLcode rc = global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
                opened.open = false;
                opened.cause = file + ": curl_global_init failed (" + std::to_string(rc) + ")";
            }
        }
    }
    if (!opened.open)
        LogPrintW('e', "[SendHttpRequest] the network library cannot be used, no exchange runs: " +
                           opened.cause);
    return opened;
}

}  // namespace

const CurlLibrary* OpenCurlLibrary(std::string* cause) {
    // A function-local static is initialised once, and concurrent first callers wait for it, so
    // the file name is read only here. Renaming the file after this point has no effect.
    static const Opened opened = Open();
    if (opened.open) return &opened.library;
    // The stored cause is copied out on every failing call, not only on the first.
    if (cause) *cause = opened.cause;
    return nullptr;
}

void SetCurlLibraryFile(const std::string& file) {
    std::lock_guard lock(g_fileLock);
    g_file = file;
}
