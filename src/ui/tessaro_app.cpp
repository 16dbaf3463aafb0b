#include "ui/tessaro_app.h"

#include "controls/qt_translation.h"
#include "core/log.h"
#include "os/shutdown_signals.h"
#include "ui/tessaro_dlg.h"

bool CTessaroApp::IsRegistrationRun(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString word = arguments[i];
        if (!word.startsWith('/') && !word.startsWith('-')) continue;
        word = word.mid(1);
        if (word.compare("Regserver", Qt::CaseInsensitive) == 0 ||
            word.compare("Unregserver", Qt::CaseInsensitive) == 0 ||
            word.compare("Unregister", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

int CTessaroApp::InitInstance(const QStringList& arguments) {
    if (IsRegistrationRun(arguments)) return 0;
    // Every line of the run from here on is written at INFO and above.
    SetLogLevel('i');
    // From here on log-out, shutdown and Ctrl+C wait for the window, which ends in order.
    WatchShutdownSignals();
    InstallQtKoreanTranslation(m_qtKorean);
    SetPrompter(&m_prompter);
    SetAlertSound(&m_sound);
    int exitCode;
    {
        CTessaroDlg dlg;
        exitCode = dlg.DoModal();
    }
    SetAlertSound(nullptr);
    SetPrompter(nullptr);
    return exitCode;
}
