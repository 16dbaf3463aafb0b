// Allocations that Qt, fontconfig and the ODBC driver manager keep for the life of the
// process; LeakSanitizer asks for this list itself when the tests run under ASan.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libQt6\n"
           "leak:libodbc\n"
           "leak:libsqlite3odbc\n";
}
