// Zentoba Plus: receives the stores' online orders, alerts, prints and dispatches them.
#include <QApplication>

#include "controls/font.h"
#include "os/process.h"
#include "ui/tessaro_app.h"

int main(int argc, char** argv) {
    UseOneHeapForAllThreads();
    QApplication app(argc, argv);
    app.setApplicationName("Zentoba Plus");
    app.setFont(MakeFont("Noto Sans", 0, 400));
    CTessaroApp theApp;
    return theApp.InitInstance(app.arguments());
}
