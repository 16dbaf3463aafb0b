#pragma once
#include <curl/curl.h>

#include <string>

// libcurl, opened at the first exchange rather than with the program. It brings its whole
// chain (OpenSSL, GnuTLS, Kerberos, LDAP, SSH, RTMP, ...), a good part of what a start-up
// loads, and nothing before the window's first paint exchanges anything. The functions the
// exchanges call, found in the library once it is open.
struct CurlLibrary {
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

// The library, opened and initialised by the first call of any thread; the later ones wait
// for it. Null when it cannot be opened: the cause is logged once, as an ERROR, and given in
// *cause at every call, since no exchange can run without it.
const CurlLibrary* OpenCurlLibrary(std::string* cause);

// The file the first OpenCurlLibrary opens: "libcurl.so.4", the library the build links its
// header against, which every Debian and Ubuntu with the libcurl4 package has. A test names
// another one, before any exchange, to see what a machine without it does.
void SetCurlLibraryFile(const std::string& file);
