#include "ui/tessaro_app.h"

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
