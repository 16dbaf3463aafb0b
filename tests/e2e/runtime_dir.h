#pragma once
// A runtime folder of the test's own (the programs' presence and locks), named to the programs
// through ZENTOBA_RUNTIME_DIR while the test lives, and removed after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class RuntimeDir {
  public:
    RuntimeDir() {
        char pattern[] = "/tmp/zentoba-e2e-rt-XXXXXX";
        if (!mkdtemp(pattern)) {
            ADD_FAILURE() << "no runtime folder";
            return;
        }
        m_path = pattern;
        setenv("ZENTOBA_RUNTIME_DIR", (m_path + "/rt").c_str(), 1);
    }
    ~RuntimeDir() {
        unsetenv("ZENTOBA_RUNTIME_DIR");
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    RuntimeDir(const RuntimeDir&) = delete;
    RuntimeDir& operator=(const RuntimeDir&) = delete;

    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};
