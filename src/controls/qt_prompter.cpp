#include "controls/qt_prompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <utility>

#include "controls/gui_thread_call.h"
#include "core/log.h"

namespace {

// The window a box or file dialog belongs to, so that it opens on top of it: the modal window
// whose code asked (every window of both programs runs modally), else the active one.
QWidget* Owner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

int ShowBoxOn(QMessageBox& box, const std::string& text, const std::string& caption,
              unsigned type) {
    box.setWindowTitle(QString::fromStdString(caption));
    // A box says what an agency or the platform answered: their text is shown as it is.
    box.setTextFormat(Qt::PlainText);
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

int ShowBox(const std::string& text, const std::string& caption, unsigned type) {
    // Owned by its window, the box goes with it should the window be destroyed meanwhile.
    QPointer<QMessageBox> box = new QMessageBox(Owner());
    const int answer = ShowBoxOn(*box, text, caption, type);
    delete box;
    return answer;
}

// The folder the last save dialog's file was chosen in, for the next one to open in.
QString g_lastSaveFolder;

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

std::string QtPrompter::SaveFileName(const SaveFileRequest& request) {
    auto* app = QCoreApplication::instance();
    if (!app) return Prompter::SaveFileName(request);
    std::string chosen;
    CallOnThreadOf(
        app,
        [&] {
            QPointer<QFileDialog> owned = new QFileDialog(Owner());
            QFileDialog& dialog = *owned;
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setDirectory(SaveDialogFolder());
            dialog.selectFile(QString::fromStdString(request.suggestedName));
            // "description|pattern|" pairs; the description names its pattern already.
            const QStringList parts =
                QString::fromStdString(request.filter).split('|', Qt::SkipEmptyParts);
            QStringList filters;
            for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
                filters << (parts[i].contains('(') ? parts[i]
                                                   : parts[i] + " (" + parts[i + 1] + ")");
            if (!filters.isEmpty()) dialog.setNameFilters(filters);
            QString extension = QString::fromStdString(request.defaultExtension);
            extension.remove(QRegularExpression("^\\*?\\."));
            dialog.setDefaultSuffix(extension);
            dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
            // Gone with its window meanwhile: nothing was chosen.
            if (dialog.exec() == QDialog::Accepted && owned && !owned->selectedFiles().isEmpty()) {
                const QString file = owned->selectedFiles().constFirst();
                g_lastSaveFolder = QFileInfo(file).absolutePath();
                chosen = file.toStdString();
            }
            delete owned;
            return std::intptr_t{0};
        },
        0);
    return chosen;
}

QString SaveDialogFolder() {
    if (!g_lastSaveFolder.isEmpty() && QFileInfo(g_lastSaveFolder).isDir()) return g_lastSaveFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}
