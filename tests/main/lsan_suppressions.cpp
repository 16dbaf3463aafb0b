// Allocations that Qt, fontconfig, D-Bus (Qt's X11 platform) and the ODBC driver manager keep
// for the life of the process; LeakSanitizer asks for this list itself when the tests run under
// ASan.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libQt6\n"
           "leak:libdbus-1\n"
           "leak:libodbc\n"
           "leak:libsqlite3odbc\n";
}

// LeakSanitizer's own thread sometimes crashed at exit ("Tracer caught signal 11") while
// walking the dynamic TLS of a library that Qt's image plugins load after the threads began;
// without ASan's __tls_get_addr interception it takes each thread's static TLS only, and the
// leak check itself is unchanged.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
