#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/session_records.h"
#include "db/dao.h"
#include "db_test_support.h"
#include "support/temp_program_folder.h"

// A settings database made from the built template, open through the ODBC driver and
// published as the settings connection, as the main window does at start-up. The sqlite3
// tool looks at the same file from outside the layer under test.
class SettingsDbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::copy_file(folder.File("data/QVST.mdb"), path);
        ASSERT_EQ(db.Open(path), 0);
        g_pSettingsDb = &db;
    }
    void TearDown() override { g_pSettingsDb = nullptr; }

    // Runs SQL with the sqlite3 tool; its output, rows one a line, columns split by "|".
    std::string Sql(const std::string& sql) const { return SqliteExec(path, sql); }

    TempProgramFolder folder;
    std::string path = folder.File("QVST.mdb");
    Database db;
    CZentoba session;
    std::string err;
};
