#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "controls/pending_exchange.h"
#include "core/cipher.h"
#include "core/log.h"
#include "db/database.h"
#include "fakes/fake_platform_login.h"
#include "fakes/fake_platform_server.h"
#include "support/fake_clock.h"
#include "support/gui_pump.h"
#include "support/temp_program_folder.h"
#include "support/test_prompter.h"

namespace launcher {

// What the launcher's update and sign-in tests share: a program folder of their own whose
// ordering platform and platform server are loopback fakes, a presence folder of their own (no
// running program is ever touched), the fake clock (waits pass at once), boxes answered by the
// test, and the launcher's log at INFO.
class LauncherFixture : public ::testing::Test {
  protected:
    static constexpr char kMemberId[] = "owner01";
    static constexpr char kPassword[] = "secret-pw";
    static constexpr char kAppKey[] = "0123456789ABCDEF0123456789ABCDEF";

    void SetUp() override {
        char pattern[] = "/tmp/zentoba-launcher-rt-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        runtimeDir = pattern;
        setenv("ZENTOBA_RUNTIME_DIR", (runtimeDir + "/rt").c_str(), 1);
        SetLogFilePrefix("Launcher_");
        SetLogLevel('i');
        folder.SetSetting("app_keys", "platform_server", kAppKey);
        folder.SetSetting("network", "connect_to", platform.ConnectTo() + "," + server.ConnectTo());
        platform.SetMember(kMemberId, kPassword, 12345, "tok", "77");
        server.SetCertKey("CERT-1");
        // The platform server's sign-in, as it answers when all is well.
        server.OnService("ZENTOBA_LOGIN_V2", [](const FakePlatformServer::Envelope& e) {
            Json::Value body(Json::objectValue);
            body["CERT_KEY"] = "CERT-1";
            return FakePlatformServer::Reply(e, "0000", "SUCCESS", body);
        });
    }
    void TearDown() override {
        // A test that ended the program (a signal) leaves the next one a program that runs.
        ResetProgramPhase();
        ResumeDatabaseWaits();
        SetLogFilePrefix("ZENTOBA_");
        SetLogLevel(0);
        unsetenv("ZENTOBA_RUNTIME_DIR");
        std::error_code ec;
        std::filesystem::remove_all(runtimeDir, ec);
    }

    void Exec(const char* file, const std::string& sql, const DbParams& params = {}) const {
        Database db;
        ASSERT_EQ(db.Open(folder.File(file)), 0);
        db.Execute(sql, params);
    }
    std::vector<std::string> Rows(const char* file, const std::string& sql) const {
        Database db;
        EXPECT_EQ(db.Open(folder.File(file)), 0);
        std::vector<std::string> rows;
        db.Query(sql, {}, [&](const Row& row) {
            std::string line;
            for (size_t i = 0; i < row.Size(); ++i) line += (i ? "|" : "") + row.At(i);
            rows.push_back(line);
        });
        return rows;
    }
    // The account a former sign-in saved, encrypted as account.mdb keeps it.
    void SaveAccountRow(const std::string& id, const std::string& pw, int autoLogin) const {
        std::string storedId = id, storedPw = pw;
        EncryptText(storedId);
        EncryptText(storedPw);
        Exec("account.mdb",
             "INSERT INTO account (ID, PW, AccessID, AccessToken, mb_idx, cert_key, auto_login) "
             "VALUES (?, ?, '12345', 'tok', 77, 'CERT-SAVED', ?)",
             {storedId, storedPw, autoLogin});
    }
    void SetUpdateCheckState(int state) const {
        Exec("config.mdb", "UPDATE update_check SET state = ?", {state});
    }
    void AddVersionRow(const std::string& file, const std::string& curVer,
                       const std::string& downVer) const {
        Exec("config.mdb",
             "INSERT INTO versions (file_nm, cur_ver, down_ver, runnable) VALUES (?, ?, ?, 0)",
             {file, curVer, downVer});
    }

    // Bytes that tell their own position: a shifted or foreign page shows.
    static std::string Content(std::size_t size, char seed) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i / 4096 * 31 + i * 7 + seed) & 0xFF);
        return bytes;
    }
    static mode_t Mode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }

    // The log's messages (without level and time) in order.
    std::vector<std::string> LogMessages() const {
        std::vector<std::string> lines;
        std::string log = folder.ReadLog("Launcher_");
        std::size_t pos = 0;
        while (pos < log.size()) {
            std::size_t next = log.find('\n', pos);
            while (next != std::string::npos && next + 1 < log.size() &&
                   !IsLineStart(log, next + 1))
                next = log.find('\n', next + 1);
            if (next == std::string::npos) next = log.size();
            if (next > pos + 28) lines.push_back(log.substr(pos + 28, next - pos - 28));
            pos = next + 1;
        }
        return lines;
    }
    bool Logged(const std::string& message) const {
        for (const auto& line : LogMessages())
            if (line == message) return true;
        return false;
    }

    // Runs the GUI thread's events until the condition holds (or the guard against a hang
    // has passed).
    static bool PumpUntil(const std::function<bool()>& condition) {
        return PumpGuiUntil(condition);
    }

    std::string runtimeDir;
    TempProgramFolder folder;
    FakeClock clock;
    TestPrompter prompter;
    FakePlatformLogin platform;
    FakePlatformServer server;

  private:
    static bool IsLineStart(const std::string& log, std::size_t pos) {
        for (const char* level : {"ERROR   ", "WARNING ", "INFO    ", "DEBUG   "})
            if (log.compare(pos, 8, level) == 0) return true;
        return false;
    }
};

}  // namespace launcher
