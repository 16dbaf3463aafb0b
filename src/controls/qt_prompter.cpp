#include "controls/qt_prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

#include "controls/gui_thread_call.h"
#include "core/log.h"

namespace {

int ShowBox(const std::string& text, const std::string& caption, unsigned type) {
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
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
            box.setDefaultButton(QMessageBox::Yes);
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

int CautiousAnswer(unsigned type) {
    switch (type & 0xF) {
        case MB_YESNO:
            return IDNO;
        case MB_OKCANCEL:
            return IDCANCEL;
        default:
            return IDOK;
    }
}

}  // namespace

QtPrompter::QtPrompter(std::string appCaption) : m_appCaption(std::move(appCaption)) {}

int QtPrompter::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
    const std::string& shownCaption = caption.empty() ? m_appCaption : caption;
    auto* app = QCoreApplication::instance();
    if (!app) {
        LogPrintW('i', "[MessageBox] " + shownCaption + ": " + text);
        return CautiousAnswer(type);
    }
    return static_cast<int>(CallOnThreadOf(
        app, [&] { return static_cast<std::intptr_t>(ShowBox(text, shownCaption, type)); },
        CautiousAnswer(type)));
}
