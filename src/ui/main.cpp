// Zentoba Plus: receives the stores' online orders, alerts, prints and dispatches them.
#include <QApplication>

#include "controls/display_check.h"
#include "controls/font.h"
#include "controls/qt_translation.h"
#include "core/log.h"
#include "os/process.h"
#include "ui/tessaro_app.h"

int main(int argc, char** argv) {
    UseOneHeapForAllThreads();
    // The run's lines from the first one on, so that a start without a display is logged.
    SetLogLevel('i');
    if (!ReportWhenNoDisplay()) return 1;
    UseKoreanSystemLocale();
    QApplication app(argc, argv);
    UseUtf8CharacterType();
    UseKoreanLocale();
    app.setApplicationName("Zentoba Plus");
    app.setFont(MakeFont("Noto Sans", 0, 400));
    CTessaroApp theApp;
    return theApp.InitInstance(app.arguments());
}
