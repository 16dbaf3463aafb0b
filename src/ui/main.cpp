// Zentoba Plus: receives the stores' online orders, alerts, prints and dispatches them.
#include <QApplication>

#include "controls/font.h"
#include "controls/qt_translation.h"
#include "ui/tessaro_app.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    UseKoreanLocale();
    app.setApplicationName("Zentoba Plus");
    app.setFont(MakeFont("Noto Sans", 0, 400));
    CTessaroApp theApp;
    return theApp.InitInstance(app.arguments());
}
