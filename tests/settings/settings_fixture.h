#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls/pending_exchange.h"
#include "core/log.h"
#include "core/messages.h"
#include "db/dao.h"
#include "platform/shared_state.h"
#include "settings/manage_dlg.h"
#include "support/gui_pump.h"
#include "support/settings_lists.h"
#include "support/temp_program_folder.h"
#include "support/test_prompter.h"

// The settings container on a settings database made from the built template, with the main
// window's part played by the test: it owns the lists, loads them as the main window does and,
// when a page announces a change, reloads them and has the container reload its pages. Boxes
// are answered by the test; the log is at INFO.
class SettingsFixture : public ::testing::Test {
  protected:
    // The main window as the pages reach it.
    struct MainWindow : MessageTarget {
        SettingsFixture* fixture = nullptr;
        int announcements = 0;
        // Announcements made while the announcing thread held the store list or the printers:
        // the window's reload takes the agency links and the agency map, which come before both
        // in the lock order.
        int announcedHoldingStores = 0;
        int announcedHoldingPrinters = 0;
        void Post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                  std::any payload) override {
            Send(message, wParam, lParam, std::move(payload));
        }
        std::intptr_t Send(unsigned message, std::uintptr_t, std::intptr_t, std::any) override {
            if (message != WM_SETTINGS_CHANGED) return 0;
            ++announcements;
            if (HeldHere(g_csCompanyList)) ++announcedHoldingStores;
            if (HeldHere(g_csPrinterMap)) ++announcedHoldingPrinters;
            fixture->LoadLists();
            if (fixture->manage) fixture->manage->ReloadAll();
            return 0;
        }
        // Asked from another thread: the lock is recursive, so this thread's try_lock says
        // nothing of its own hold.
        static bool HeldHere(std::recursive_mutex& lock) {
            bool free = false;
            std::thread([&] {
                free = lock.try_lock();
                if (free) lock.unlock();
            }).join();
            return !free;
        }
    };

    void SetUp() override {
        std::filesystem::copy_file(folder.File("data/QVST.mdb"), dbPath);
        ASSERT_EQ(db.Open(dbPath), 0);
        g_pSettingsDb = &db;
        mainWindow.fixture = this;
        SetLogLevel('i');
        ResetProgramPhase();
    }
    void TearDown() override {
        EXPECT_EQ(prompter.shownHoldingLists, 0) << "a box was shown with a list held";
        manage.reset();
        SetLogLevel(0);
        g_pSettingsDb = nullptr;
    }

    // Runs SQL on the settings database with the sqlite3 tool; its output, rows one a line,
    // columns split by "|".
    std::string Sql(const std::string& sql) const { return SqliteRun(dbPath, sql); }
    static std::string SqliteRun(const std::string& database, const std::string& sql) {
        const std::string script = database + ".sql";
        TempProgramFolder::WriteFile(script, sql);
        const std::string command = "sqlite3 -bail '" + database + "' < '" + script + "'";
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
            EXPECT_EQ(pclose(pipe), 0) << sql;
        }
        std::filesystem::remove(script);
        return output;
    }

    // The main window's loading of its lists.
    void LoadLists() { LoadSettingsLists(session, companies, apps, deliveries, printers); }

    // The container as the main window makes it, loaded and shown in the content area's size.
    CManageDlg& OpenSettings() {
        manage = std::make_unique<CManageDlg>(nullptr, &mainWindow);
        manage->resize(795, 535);
        manage->OnInitDialog();
        manage->SetSession(&session);
        manage->SetLists(&companies, &apps, &deliveries, &printers);
        LoadLists();
        manage->ReloadAll();
        manage->show();
        QApplication::processEvents();
        return *manage;
    }

    // With ZENTOBA_SCREENSHOT_DIR set, writes the widget as "<name>.png" for a person to look at.
    static void Shot(QWidget& widget, const std::string& name) {
        const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR");
        if (!shots || !*shots) return;
        QApplication::processEvents();
        widget.grab().save(QString::fromUtf8(shots) + "/" + QString::fromStdString(name) + ".png");
    }

    // Runs the GUI thread's events until the condition holds (or the time has passed).
    static bool PumpUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds within = std::chrono::seconds(20)) {
        return PumpGuiUntil(condition, within);
    }

    // Every exchange a page started has its answer applied (the page is busy until then).
    static void Settle() {
        EXPECT_TRUE(PumpUntil([] { return PendingExchangeCount() == 0; }));
        QApplication::processEvents();
    }

    bool LogHas(const std::string& text) const {
        return folder.ReadLog().find(text) != std::string::npos;
    }

    TempProgramFolder folder;
    std::string dbPath = folder.File("QVST.mdb");
    Database db;
    CZentoba session;
    CompanyList companies;
    AppList apps;
    DeliveryAgencyList deliveries;
    PrinterMap printers;
    // Counts the boxes shown while the page held one of the lists: a box waits for staff, and
    // the workers that need the list (the print thread, the delivery status thread, the status
    // pass) would wait with it.
    struct ListWatchingPrompter : TestPrompter {
        int shownHoldingLists = 0;
        int MessageBox(const std::string& text, const std::string& caption,
                       unsigned type) override {
            for (std::recursive_mutex* list : {&g_csDeliveryList, &g_csAgencyMap, &g_csCompanyList,
                                               &g_csAppList, &g_csPrinterMap})
                if (MainWindow::HeldHere(*list)) {
                    ++shownHoldingLists;
                    break;
                }
            return TestPrompter::MessageBox(text, caption, type);
        }
    };

    MainWindow mainWindow;
    ListWatchingPrompter prompter;
    std::unique_ptr<CManageDlg> manage;
};
