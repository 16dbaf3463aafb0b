#pragma once
// A program folder for the whole run, and copies of its empty order database for the
// benchmarks that store orders anew in each run.
#include <filesystem>
#include <string>

#include "support/temp_program_folder.h"

inline TempProgramFolder& BenchFolder() {
    static TempProgramFolder folder;
    return folder;
}

// A copy of the empty order database, removed when it goes.
class FreshDatabase {
  public:
    FreshDatabase() {
        static int count = 0;
        m_path = BenchFolder().File("bench-" + std::to_string(++count) + ".mdb");
        std::filesystem::copy_file(BenchFolder().File("data/QV.mdb"), m_path);
    }
    ~FreshDatabase() { std::filesystem::remove(m_path); }
    FreshDatabase(const FreshDatabase&) = delete;
    FreshDatabase& operator=(const FreshDatabase&) = delete;
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};
