#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "controls/qt_translation.h"
#include "core/cipher.h"
#include "core/log.h"
#include "fakes/fake_peer.h"
#include "support/gui_pump.h"
#include "support/temp_program_folder.h"
#include "support/test_prompter.h"

// What every test of the main window needs: a program folder of its own whose platform,
// platform-server, report and address-search hosts lead to a loopback peer that refuses every
// call (the address search fails there: it is spoken over TLS), a presence folder of
// its own (so no running program is ever touched), message boxes answered by the test, and the
// log at INFO.
class UiFixture : public ::testing::Test {
  protected:
    static constexpr char kMemberId[] = "zentoba01";

    void SetUp() override {
        char pattern[] = "/tmp/zentoba-ui-rt-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        runtimeDir = pattern;
        setenv("ZENTOBA_RUNTIME_DIR", (runtimeDir + "/rt").c_str(), 1);
        platform.SetDefault([](const RecordedRequest&) {
            return FakeReply::Json(R"({"result":"fail","result_text":"test platform"})");
        });
        std::string routes;
        for (const auto& [host, port] :
             std::vector<std::pair<std::string, int>>{{"web.zentoba.example", 80},
                                                      {"platform.maker.example", 48031},
                                                      {"platform.maker.example", 48041},
                                                      {"report.maker.example", 80},
                                                      // the store sync's address search
                                                      {"dapi.kakao.com", 443}}) {
            if (!routes.empty()) routes += ",";
            routes += platform.ConnectTo(host, port);
        }
        folder.SetSetting("network", "connect_to", routes);
        SetLogLevel('i');
        // A window of an earlier test may have ended the GUI's answering of other threads.
        ResetProgramPhase();
    }
    void TearDown() override {
        SetLogLevel(0);
        unsetenv("ZENTOBA_RUNTIME_DIR");
        std::error_code ec;
        std::filesystem::remove_all(runtimeDir, ec);
    }

    // The user key of the signed-in account: its member id as account.mdb stores it.
    static std::string UserKey() {
        std::string id = kMemberId;
        EncryptText(id);
        return id;
    }
    std::string UserFile(const std::string& name) const {
        return folder.File("user/{" + UserKey() + "}/" + name);
    }
    // The launcher's sign-in: one account row.
    void SignIn() const {
        std::string pw = "pw";
        EncryptText(pw);
        Sqlite(folder.File("account.mdb"),
               "INSERT INTO account VALUES ('" + UserKey() + "', '" + pw +
                   "', 'acc-id', 'acc-token', 77, 'cert', 1, '2026-12-11 18:30:05');");
    }

    static int Sqlite(const std::string& database, const std::string& sql) {
        std::string command = "sqlite3 -bail '" + database + "' \"" + sql + "\"";
        return std::system(command.c_str());
    }
    static int SqliteScript(const std::string& database, const std::string& file) {
        std::string command = "sqlite3 -bail '" + database + "' < '" + file + "'";
        return std::system(command.c_str());
    }

    // The log's lines without their time stamps: "INFO    message"; a message of several lines
    // stays one entry.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::string log = folder.ReadLog();
        size_t pos = 0;
        while (pos < log.size()) {
            // A line starts with the eight-column level word and the 20-column time.
            size_t next = log.find('\n', pos);
            while (next != std::string::npos && next + 1 < log.size() &&
                   !IsLineStart(log, next + 1))
                next = log.find('\n', next + 1);
            if (next == std::string::npos) next = log.size();
            lines.push_back(log.substr(pos, 8) + log.substr(pos + 28, next - pos - 28));
            pos = next + 1;
        }
        return lines;
    }
    bool LogHas(const std::string& line) const {
        for (const auto& l : LogLines())
            if (l == line) return true;
        return false;
    }

    // Runs the GUI thread's events until the condition holds (or the time has passed).
    static bool PumpUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds within = kHangGuard) {
        return PumpGuiUntil(condition, within);
    }

    // For a peer that holds a request: posts a call to the window's thread and waits until it
    // ran, which it does only while that thread is not waiting for the peer itself. Bounded,
    // so that a window that waits fails the test instead of hanging it. `during` runs in the
    // call, on the window's thread.
    static bool WindowRunsWhileHeld(QObject& window, std::function<void()> during = {}) {
        auto ran = std::make_shared<std::atomic<bool>>(false);
        QMetaObject::invokeMethod(
            &window,
            [ran, during] {
                if (during) during();
                *ran = true;
            },
            Qt::QueuedConnection);
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        while (!*ran && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return *ran;
    }

    // With ZENTOBA_SCREENSHOT_DIR set, shows the text as the program shows its boxes (Qt's
    // Korean buttons and all) and writes the box as "<name>.png" for a person to look at.
    static void SaveBoxPicture(const std::string& name, const std::string& text,
                               unsigned type = MB_OK) {
        const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR");
        if (!shots || !*shots) return;
        QTranslator korean;
        InstallQtKoreanTranslation(korean);
        ResetProgramPhase();
        QtPrompter boxes("Zentoba Plus");
        QTimer taker;
        QObject::connect(&taker, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            taker.stop();
            box->grab().save(QString::fromUtf8(shots) + "/" + QString::fromStdString(name) +
                             ".png");
            box->buttons().front()->click();
        });
        taker.start(10);
        boxes.MessageBox(text, "", type);
    }

    std::string runtimeDir;
    TempProgramFolder folder;
    FakePeer platform;
    TestPrompter prompter;

  private:
    static bool IsLineStart(const std::string& log, size_t pos) {
        for (const char* level : {"ERROR   ", "WARNING ", "INFO    ", "DEBUG   "})
            if (log.compare(pos, 8, level) == 0) return true;
        return false;
    }
};
