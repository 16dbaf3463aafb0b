#pragma once
// The main window of Zentoba Plus in this process against the loopback world: a program folder
// of its own that leads to every peer, one new order at the platform, the new-order sound
// recorded, message boxes answered by the test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/alert_sound.h"
#include "core/log.h"
#include "db/database.h"
#include "loopback_world.h"
#include "runtime_dir.h"
#include "support/temp_program_folder.h"
#include "support/test_prompter.h"

// What the in-progress list asked of the new-order sound.
class RecordingSound : public AlertSound {
  public:
    RecordingSound() { SetAlertSound(this); }
    ~RecordingSound() override { SetAlertSound(nullptr); }
    void PlayLoop(const std::string& path) override {
        std::lock_guard lock(m_mutex);
        plays.push_back(path);
    }
    void Stop() override {}
    std::vector<std::string> Plays() const {
        std::lock_guard lock(m_mutex);
        return plays;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::string> plays;
};

class WindowWorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world.SaveAccount(1);
        world.SeedUserFolder();
        world.AddOrder("7001", "B7001");
    }
    void TearDown() override {
        // The next test's mouse starts from nowhere near a button.
        QCursor::setPos(QPoint(1900, 1000));
        SetLogLevel(0);
    }

    // Runs the window's events until the condition holds (or about 60 s have passed).
    static bool PumpUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        return true;
    }

    std::string Stored(const char* table, const std::string& where, const DbParams& params,
                       const std::string& column) const {
        Database db;
        if (db.Open(world.UserFile("QV.mdb")) != 0) return "<no database>";
        std::string value = "<no row>";
        try {
            db.Query(std::string("SELECT * FROM ") + table + " WHERE " + where, params,
                     [&](const Row& row) { value = row[column]; });
        } catch (const DbError& e) {
            // A write of the program held the file past the wait: no value, never an exception
            // through the window's events.
            return "<not read: " + e.Text() + ">";
        }
        return value;
    }
    // A statement of the test on a file the program may be writing: the connection's own wait
    // for a held file (5 s) is no bound on a busy machine, so a held file is waited for until the
    // guard against a hang runs out.
    void ExecuteBesideTheProgram(const char* file, const std::string& sql) const {
        Database db;
        ASSERT_EQ(db.Open(world.UserFile(file)), 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (;;) {
            try {
                db.Execute(sql);
                return;
            } catch (const DbError& e) {
                ASSERT_TRUE(e.Code() == 5 && std::chrono::steady_clock::now() < deadline)
                    << e.Text();
            }
        }
    }
    std::string StoredOrder(const std::string& column) const {
        return Stored("s_order", "app_order_id = ?", {"7001"}, column);
    }

    RuntimeDir runtime;
    TempProgramFolder folder;
    LoopbackWorld world{folder};
    TestPrompter prompter;
    RecordingSound sound;
};
