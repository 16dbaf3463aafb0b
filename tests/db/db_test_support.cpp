#include "db_test_support.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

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
    if (!ec && std::filesystem::exists(bin / "config.mdb", ec))
        setenv("ZENTOBA_BUILD_PROGRAM_DIR", bin.c_str(), 0);
    return true;
}();

}  // namespace

std::string Sqlite(const std::string& database, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"sqlite3", "-bail", database};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) {
        ADD_FAILURE() << "pipe";
        return "";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    close(out[0]);
    if (rc != 0) {
        ADD_FAILURE() << "sqlite3 not started";
        return "";
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "sqlite3 failed on " << database;
    return output;
}

std::string SqliteExec(const std::string& database, const std::string& sql) {
    return Sqlite(database, {sql});
}

void BuildFromFixture(const std::string& database, const std::string& fixture) {
    Sqlite(database,
           {".read " + std::string(ZENTOBA_SOURCE_DIR) + "/tests/db/fixtures/" + fixture});
}

void BuildFromSchema(const std::string& database, const std::string& schemaFile) {
    Sqlite(database, {".read " + std::string(ZENTOBA_SOURCE_DIR) + "/schema/" + schemaFile});
}
