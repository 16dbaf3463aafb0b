#pragma once
#include <cstdio>
#include <mutex>
#include <string>

#include "core/log.h"
#include "db/dao.h"

// A settings list (or map) read afresh from QVST.mdb, for the main window's start and the
// delivery status thread's reload of the linked agencies alike. `read(fresh, &err)` fills a new
// container without any of the application locks (it waits for a held file, the connection's
// wait); only when it went through (DaoOk, or DaoEmpty: no rows is a read too) does the new
// container take the place of the one in use, under `lock`, for the swap alone. A read that
// failed (also one whose rows were read only in part) leaves the container in use as it was
// (at start-up, empty), is logged with the reader's name `who` and its cause, and its
// data-access text is returned ("[rc]" when it gave none); empty: read and swapped in.
template <class List, class Read>
[[nodiscard]] std::string ReadSettingsList(const char* who, List& inUse, std::recursive_mutex& lock,
                                           Read read) {
    List fresh;
    std::string err;
    const int rc = read(fresh, &err);
    if (rc != DaoOk && rc != DaoEmpty) {
        LogPrint('e', "%s LoadDatabase fail.[%d] :%s", who, rc, err.c_str());
        if (!err.empty()) return err;
        char code[16];
        std::snprintf(code, sizeof code, "[%d]", rc);
        return code;
    }
    std::lock_guard held(lock);
    inUse.swap(fresh);
    fresh.clear();  // the records let go under the lock, as a clear in place would
    return {};
}
