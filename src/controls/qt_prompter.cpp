#include "controls/qt_prompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <optional>
#include <utility>
#include <vector>

#include <QThread>

#include "controls/pending_exchange.h"
#include "core/log.h"

namespace {

QPointer<QWidget> g_boxOwner;
std::function<void(QWidget&)> g_nextBoxShown;

// The boxes and save dialogs staff are answering now, the latest last.
std::vector<QPointer<QWidget>>& OpenBoxes() {
    static std::vector<QPointer<QWidget>> boxes;
    return boxes;
}

// A box or save dialog from its run to its answer; the answers that waited for it are taken then.
class BoxRun {
  public:
    explicit BoxRun(QWidget& box) : m_box(&box) { OpenBoxes().push_back(m_box); }
    ~BoxRun() {
        std::erase(OpenBoxes(), m_box);
        std::erase(OpenBoxes(), nullptr);
        BoxAnswered();
    }
    BoxRun(const BoxRun&) = delete;
    BoxRun& operator=(const BoxRun&) = delete;

  private:
    QPointer<QWidget> m_box;
};

QWidget* Owner() {
    return BoxOwner();
}

// Boxes are shown on the GUI thread only, and not while the close unwinds the dialogs.
bool MayShow(const std::string& what) {
    auto* app = QCoreApplication::instance();
    if (!app) {
        LogPrintW('i', "[MessageBox] " + what);
        return false;
    }
    if (QThread::currentThread() != app->thread()) {
        LogPrintW('e', "[MessageBox] asked for on a worker, not shown: " + what);
        return false;
    }
    if (DialogsRefused()) {
        LogPrintW('i', "[MessageBox] not shown, the program ends: " + what);
        return false;
    }
    return true;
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
    // A box about a held screen's answer (an outcome not known yet) is read while the screen
    // waits on.
    TakeInputOverHeldScreens(*box);
    if (auto shown = std::exchange(g_nextBoxShown, {})) shown(*box);
    int answer = IDOK;
    {
        BoxRun run(*box);
        answer = ShowBoxOn(*box, text, caption, type);
    }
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
    if (!MayShow(shownCaption + ": " + text)) return CautiousAnswer(type);
    return ShowBox(text, shownCaption, type);
}

std::string QtPrompter::SaveFileName(const SaveFileRequest& request) {
    if (!MayShow("save dialog for " + request.suggestedName)) return {};
    std::string chosen;
    QPointer<QFileDialog> owned = new QFileDialog(Owner());
    QFileDialog& dialog = *owned;
    TakeInputOverHeldScreens(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(SaveDialogFolder());
    dialog.selectFile(QString::fromStdString(request.suggestedName));
    // "description|pattern|" pairs; the description names its pattern already.
    const QStringList parts = QString::fromStdString(request.filter).split('|', Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + parts[i + 1] + ")");
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    QString extension = QString::fromStdString(request.defaultExtension);
    extension.remove(QRegularExpression("^\\*?\\."));
    dialog.setDefaultSuffix(extension);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    std::optional<BoxRun> run(std::in_place, dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    run.reset();
    // Gone with its window meanwhile: nothing was chosen.
    if (accepted && owned && !owned->selectedFiles().isEmpty()) {
        const QString file = owned->selectedFiles().constFirst();
        g_lastSaveFolder = QFileInfo(file).absolutePath();
        chosen = file.toStdString();
    }
    delete owned;
    return chosen;
}

BoxOwnerScope::BoxOwnerScope(QWidget* owner) : m_previous(g_boxOwner) {
    g_boxOwner = owner;
}

BoxOwnerScope::~BoxOwnerScope() {
    g_boxOwner = m_previous;
}

bool BoxOpenBeyond(const QWidget& screen) {
    for (const QPointer<QWidget>& box : OpenBoxes()) {
        if (!box) continue;
        const QWidget* owner = box->parentWidget();
        if (!owner || (owner != &screen && !screen.isAncestorOf(owner))) return true;
    }
    return false;
}

void OnNextBoxShown(std::function<void(QWidget& box)> shown) {
    g_nextBoxShown = std::move(shown);
}

QWidget* BoxOwner() {
    // The screen whose answer is being applied; else the modal window whose code asked (every
    // window of both programs runs modally), else the active one.
    if (g_boxOwner) return g_boxOwner;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

QString SaveDialogFolder() {
    if (!g_lastSaveFolder.isEmpty() && QFileInfo(g_lastSaveFolder).isDir()) return g_lastSaveFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}
