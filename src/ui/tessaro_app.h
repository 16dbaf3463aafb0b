#pragma once
#include <QStringList>
#include <QTranslator>

#include "controls/plain_text.h"
#include "controls/qt_prompter.h"
#include "ui/qt_alert_sound.h"

// The application object of Zentoba Plus: installs the message boxes (with Qt's Korean button
// texts), the plain labels and the new-order sound, reads the command line and runs the main window.
//
// The command line carries only the desktop's automation switches. Zentoba Plus offers no
// automation object here, so /Regserver and /Unregserver (there is nothing to register) end at
// once, and /Embedding and /Automation start the program as usual.
class CTessaroApp {
  public:
    // The program's exit code.
    int InitInstance(const QStringList& arguments);

    // Whether the command line asks only to register or unregister.
    static bool IsRegistrationRun(const QStringList& arguments);

  private:
    PlainTextLabels m_plainLabels;
    QTranslator m_qtKorean;
    QtPrompter m_prompter{"Zentoba Plus"};
    QtAlertSound m_sound;
};
