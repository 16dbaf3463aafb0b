// Zentoba Launcher: signs the owner in, brings the program folder up to date and starts
// Zentoba Plus.
#include <QApplication>
#include <QTranslator>

#include "controls/display_check.h"
#include "controls/font.h"
#include "controls/plain_text.h"
#include "controls/qt_prompter.h"
#include "controls/qt_translation.h"
#include "core/log.h"
#include "core/prompter.h"
#include "launcher/tessaro_launcher_dlg.h"

int main(int argc, char** argv) {
    SetLogFilePrefix("Launcher_");
    SetLogLevel('i');
    if (!ReportWhenNoDisplay()) return 1;
    UseKoreanSystemLocale();
    QApplication app(argc, argv);
    UseUtf8CharacterType();
    UseKoreanLocale();
    app.setApplicationName(QString::fromUtf8(launcher::kLauncherWindowTitle));
    app.setFont(MakeFont("Noto Sans", 0, 400));
    PlainTextLabels plainLabels;
    QTranslator qtKorean;
    InstallQtKoreanTranslation(qtKorean);
    QtPrompter prompter(launcher::kLauncherWindowTitle);
    SetPrompter(&prompter);
    {
        // Zentoba Plus ends the launcher through the window's presence (WM_LAUNCHER_EXIT);
        // closing the window ends it too.
        launcher::CTessaroLauncherDlg dlg;
        dlg.DoModal();
    }
    SetPrompter(nullptr);
    return 0;
}
