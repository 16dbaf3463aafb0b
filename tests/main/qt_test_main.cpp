// main() of the test programs that use widgets: one QApplication for the whole run, on the
// offscreen platform unless the environment chose another, with Qt's system locale in Korean
// as both programs set it.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "controls/qt_translation.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM",
           std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen", 0);
    UseKoreanSystemLocale();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
