// main() of the test programs that use widgets: one QApplication for the whole run, on the
// offscreen platform unless the environment chose another, with Qt's system locale in Korean
// as both programs set it.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "controls/pending_exchange.h"
#include "controls/qt_translation.h"

namespace {

// Every test starts with a program that is not ending and no exchange of an earlier test out:
// one test may close a window, which marks the whole program as ending.
class ProgramPhaseReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetProgramPhase(); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        JoinExchanges();
        ResetProgramPhase();
    }
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM",
           std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen", 0);
    UseKoreanSystemLocale();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramPhaseReset);
    return RUN_ALL_TESTS();
}
