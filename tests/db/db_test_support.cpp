/*
 * Helpers for database tests. They run the sqlite3 command-line tool as a child process to build
 * databases from fixture or schema scripts and collect its output. They run one SQL statement
 * through an ODBC connection built by Database::ConnectionText and return its diagnostic. They
 * also end a forked process at the commit point of a transaction across two SQLite databases.
 * Failures go through gtest's non-fatal ADD_FAILURE and EXPECT_TRUE, so the test keeps running and
 * usually gets an empty string back.
 */
#include "db_test_support.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "db/database.h"

extern char** environ;

namespace {

// The build's program folder (templates, config.mdb, account.mdb) that TempProgramFolder copies:
// named by ZENTOBA_BUILD_PROGRAM_DIR under ctest, else found beside the test program's own
// folder (build/<x>/tests -> build/<x>/bin) when the program is started by hand.
const bool kBuildProgramDirKnown = [] {
    if (std::getenv("ZENTOBA_BUILD_PROGRAM_DIR")) return true;
    std::error_code ec;
    auto bin =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "bin";
    // The variable is only set when config.mdb is found there. The lambda returns true in every
    // case: its value only makes the check run during static initialization.
    if (!ec && std::filesystem::exists(bin / "config.mdb", ec))
        setenv("ZENTOBA_BUILD_PROGRAM_DIR", bin.c_str(), 0);
    return true;
}();

}  // namespace

std::string Sqlite(const std::string& database, const std::vector<std::string>& args) {
    // With -bail, sqlite3 stops at the first error and exits nonzero, which the check after
    // waitpid reports.
    std::vector<std::string> all = {"sqlite3", "-bail", database};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of all, so all must stay alive until the spawn.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) {
        ADD_FAILURE() << "pipe";
        return "";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, and the child closes its copy of
    // the read end.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end here. Otherwise the read loop below would never see end of
    // file.
    close(out[1]);
    std::string output;
    char buffer[4096];
    // Output is drained before waitpid, so a child writing more than the pipe holds cannot block
    // forever.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    close(out[0]);
    // The spawn result is checked only after both pipe ends are closed, so no descriptor is left
    // open.
    if (rc != 0) {
        ADD_FAILURE() << "sqlite3 not started";
        return "";
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A failed run is reported, but whatever it printed is still returned.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "sqlite3 failed on " << database;
    return output;
}

std::string SqliteExec(const std::string& database, const std::string& sql) {
    return Sqlite(database, {sql});
}

void BuildFromFixture(const std::string& database, const std::string& fixture) {
    // For example, fixture "a.sql" becomes ".read <ZENTOBA_SOURCE_DIR>/tests/db/fixtures/a.sql".
    Sqlite(database,
           {".read " + std::string(ZENTOBA_SOURCE_DIR) + "/tests/db/fixtures/" + fixture});
}

void BuildFromSchema(const std::string& database, const std::string& schemaFile) {
    Sqlite(database, {".read " + std::string(ZENTOBA_SOURCE_DIR) + "/schema/" + schemaFile});
}

// Returns an empty string on success. Otherwise it returns "[native code] message" from the first
// diagnostic record of the connect or execute call that failed.
std::string RunBehindTheLook(const std::string& database, const std::string& sql) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string connection = Database::ConnectionText(database);
    std::string failed;
    auto diagnose = [&](SQLSMALLINT type, SQLHANDLE handle) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
        failed = '[' + std::to_string(native) + "] " + reinterpret_cast<const char*>(message);
    };
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connection.data()),
                                        SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
        diagnose(SQL_HANDLE_DBC, dbc);
    } else {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        // The SQL is copied because SQLExecDirect takes a non-const pointer.
        std::string text = sql;
        if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)))
            diagnose(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return failed;
}

namespace {

// The system's own file layer, but for the deletion of a super-journal, where the process ends
// as a kill would end it: at the commit point of a transaction across databases.
sqlite3_vfs* g_systemVfs = nullptr;

int DeleteOrEndAtSuperJournal(sqlite3_vfs*, const char* name, int syncFolder) {
    // Any deleted name containing "-mj" counts as the super-journal. _exit skips all cleanup, so
    // the files stay as a kill would leave them.
    if (std::strstr(name, "-mj") != nullptr) ::_exit(0);
    return g_systemVfs->xDelete(g_systemVfs, name, syncFolder);
}

}  // namespace

bool CutCommitAcrossDatabases(const std::string& main, const std::string& aux) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        g_systemVfs = sqlite3_vfs_find(nullptr);
        // The copy is static because the registered file layer must outlive the open. Every other
        // method still calls the system's own.
        static sqlite3_vfs cut = *g_systemVfs;
        cut.zName = "cut-at-commit";
        cut.pNext = nullptr;
        cut.xDelete = DeleteOrEndAtSuperJournal;
        // The layer is registered with 0, so it is not the default and is used only where named in
        // sqlite3_open_v2.
        sqlite3_vfs_register(&cut, 0);
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(main.c_str(), &db, SQLITE_OPEN_READWRITE, "cut-at-commit") != SQLITE_OK)
            ::_exit(2);
        const std::string sql = "ATTACH DATABASE '" + aux +
                                "' AS aux; BEGIN; INSERT INTO main.t (txt) VALUES ('cut');"
                                " INSERT INTO aux.t (txt) VALUES ('cut'); COMMIT;";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        ::_exit(1);  // the commit went through: no cut
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // True only when the child ended with status 0, which only DeleteOrEndAtSuperJournal gives.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
