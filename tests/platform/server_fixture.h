#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "fakes/fake_platform_server.h"
#include "fakes/fake_report_server.h"
#include "support/fake_clock.h"
#include "support/temp_program_folder.h"
#include "support/test_prompter.h"

// A program folder of its own (config.mdb and account.mdb as the build lays them out), a
// clock that stands still at 2026-12-12 10:30:00, and the maker's platform and report
// servers on loopback under their real host names.
class ServerFixture : public ::testing::Test {
  protected:
    ServerFixture() {
        SetLogLevel('i');
        folder.SetSetting("network", "connect_to",
                          platform.ConnectTo() + "," + reports.ConnectTo());
    }

    ~ServerFixture() override { SetLogLevel(0); }

    std::string Log() const { return folder.ReadLog(); }

    TempProgramFolder folder;
    FakeClock clock;
    TestPrompter prompter;
    FakePlatformServer platform;
    FakeReportServer reports;
};
