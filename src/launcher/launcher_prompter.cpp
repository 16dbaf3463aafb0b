/*
 * Shows Qt message boxes for the launcher's Prompter, mapping Windows-style type flags to icons
 * and buttons, and answers back to ID codes. Without a Qt application it logs the text and returns
 * the refusing answer; off the GUI thread it runs the box there and blocks for the result.
 */
#include "launcher/launcher_prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "core/log.h"

namespace launcher {

namespace {

int ShowBox(const QString& text, const QString& caption, unsigned type) {
    QMessageBox box;
    box.setWindowTitle(caption);
    box.setText(text);
    // The next nibble holds the icon and the low nibble the buttons. For example, MB_YESNO |
    // MB_ICONQUESTION shows Yes and No with a question icon; any other button kind falls to a lone
    // OK.
    switch (type & 0xF0) {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    switch (type & 0xF) {
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            box.exec();
            return IDOK;
    }
}

}  // namespace

int LauncherPrompter::MessageBox(const std::string& text, const std::string& caption,
                                 unsigned type) {
    const std::string shownCaption = caption.empty() ? kAppCaption : caption;
    auto* app = QCoreApplication::instance();
    if (!app) {
        LogPrintW('i', "[MessageBox] " + shownCaption + ": " + text);
        // With no window to ask, Yes/No yields IDNO, OK/Cancel yields IDCANCEL, and anything else
        // yields IDOK.
        return (type & 0xF) == MB_YESNO ? IDNO : (type & 0xF) == MB_OKCANCEL ? IDCANCEL : IDOK;
    }
    const QString qText = QString::fromStdString(text);
    const QString qCaption = QString::fromStdString(shownCaption);
    if (QThread::currentThread() == app->thread()) return ShowBox(qText, qCaption, type);
    int answer = IDOK;
    QMetaObject::invokeMethod(
        app, [&] { return ShowBox(qText, qCaption, type); }, Qt::BlockingQueuedConnection, &answer);
    return answer;
}

}  // namespace launcher
