#include "controls/qt_prompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QStandardPaths>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "controls/pending_exchange.h"
#include "core/log.h"
#include "core/peer_text.h"

namespace {

// The most characters a box shows, about a screenful and far above the program's own texts:
// laying out a text of 1 MB held the window 21 s.
constexpr std::size_t kBoxTextChars = 3000;

QPointer<QWidget> g_boxOwner;
std::function<void(QWidget&)> g_nextBoxShown;

// The boxes and save dialogs staff are answering now, the latest last.
std::vector<QPointer<QWidget>>& OpenBoxes() {
    static std::vector<QPointer<QWidget>> boxes;
    return boxes;
}

class BoxRun;

// The runs of the boxes and save dialogs on the stack, the latest last: one that stepped aside
// for a new order's popup is among them, though no longer among the boxes staff are answering.
std::vector<BoxRun*>& Runs() {
    static std::vector<BoxRun*> runs;
    return runs;
}

// A box or save dialog from its run to its answer; the answers that waited for it are taken then.
// One closed unanswered (CloseBoxUnanswered) left the boxes staff are answering already, and took
// its waiting answers then: its run's end answers nothing. One that stepped aside for a new
// order's popup (StepAsideOpenBoxes) left them too until it is shown again.
class BoxRun {
  public:
    explicit BoxRun(QWidget& box) : m_box(&box) {
        OpenBoxes().push_back(m_box);
        Runs().push_back(this);
    }
    ~BoxRun() {
        std::erase(Runs(), this);
        QObject::disconnect(m_endedWatch);
        const bool stillOpen =
            !m_aside && (!m_box || std::find(OpenBoxes().begin(), OpenBoxes().end(), m_box) !=
                                       OpenBoxes().end());
        std::erase(OpenBoxes(), m_box);
        std::erase(OpenBoxes(), nullptr);
        if (stillOpen) BoxAnswered();
    }
    BoxRun(const BoxRun&) = delete;
    BoxRun& operator=(const BoxRun&) = delete;

    // The dialog's run until staff answer it. One that stepped aside is shown again, as it was,
    // once its loop has returned (the popup and what staff opened from it, which ran inside it,
    // are closed); staff's answer to it is its answer. Unless its own code ended it meanwhile (a
    // box that gives way to what it waited for), or the program ends: its run then answers as it
    // was ended.
    int Exec(QDialog& dialog) {
        const QPointer<QDialog> shown(&dialog);
        for (;;) {
            const int result = dialog.exec();
            if (!shown || !m_aside) return result;
            QObject::disconnect(m_endedWatch);
            if (m_endedAside) return shown->result();
            if (ProgramEnding()) return result;
            LogPrintW('i',
                      "[MessageBox] a box that stepped aside for a new order's popup is "
                      "shown again");
            m_aside = false;
            OpenBoxes().push_back(m_box);
            TakeInputOverHeldScreens(dialog);
        }
    }

    // Hidden for a new order's popup, its run still on the stack: from here on no box staff are
    // answering, until Exec shows it again. False for one that is not among them (a box in turn
    // closed unanswered, or one aside already).
    bool StepAside() {
        auto* dialog = qobject_cast<QDialog*>(m_box.data());
        const auto open = std::find(OpenBoxes().begin(), OpenBoxes().end(), m_box);
        if (!dialog || m_aside || open == OpenBoxes().end()) return false;
        OpenBoxes().erase(open);
        m_aside = true;
        m_endedAside = false;
        LogPrintW('i', "[MessageBox] a box steps aside for a new order's popup");
        dialog->reject();
        // Ended once more while aside: by its own code, which wants it gone.
        m_endedWatch =
            QObject::connect(dialog, &QDialog::finished, [this] { m_endedAside = true; });
        return true;
    }

    QWidget* Box() const { return m_box.data(); }

  private:
    QPointer<QWidget> m_box;
    bool m_aside = false;
    bool m_endedAside = false;
    QMetaObject::Connection m_endedWatch;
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

// A zero-width space after every 20 characters of a run without a blank: a place where Qt may
// end a line, which it finds nowhere in a code, a path or Hangul written without blanks.
QString BreakableRuns(const QString& text) {
    constexpr int kRun = 20;
    QString out;
    out.reserve(text.size() + text.size() / kRun);
    int run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        run = c.isSpace() || c == QChar(0x200B) ? 0 : run + (c.isLowSurrogate() ? 0 : 1);
        out += c;
        if (run == kRun && !(c.isHighSurrogate() && i + 1 < text.size())) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

// A box that fits the screen it opens on, its buttons on it. Qt sizes a box to its text: as wide
// as a screen of 1024 pixels or less without the window's frame, as tall as all its lines, and a
// word longer than a line (a code, a path, a peer's text without blanks) runs past the box's edge,
// cut off. Once Qt has sized and placed it, such a word gets places to end a line
// (BreakableRuns), a box wider than the screen's free area is made narrower (its text wraps
// again), and one taller loses the end of its text ("…") until it fits; such a box is placed
// again, over its window and on the screen.
class FittedMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        FitOnScreen();
    }

  private:
    QMargins FrameMargins() const {
        return windowHandle() ? windowHandle()->frameMargins() : QMargins();
    }

    // Narrower by what the screen lacks; the height the text takes at that width.
    bool FitWidth(const QRect& free) {
        const QMargins frame = FrameMargins();
        const int width = free.width() - frame.left() - frame.right();
        if (this->width() <= width || !layout()) return false;
        layout()->activate();
        setFixedSize(
            width, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : height());
        return true;
    }

    void FitOnScreen() {
        QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
        if (!screen) screen = this->screen();
        if (!screen) return;
        const QRect free = screen->availableGeometry();
        const QMargins frame = FrameMargins();
        const int height = free.height() - frame.top() - frame.bottom();
        bool fitted = false;
        if (auto* label = findChild<QLabel*>("qt_msgbox_label"); label && layout()) {
            layout()->activate();
            if (label->minimumSizeHint().width() > label->width()) {
                setText(BreakableRuns(text()));
                fitted = true;
            }
        }
        fitted = FitWidth(free) || fitted;
        if (this->height() > height) {
            const QString whole = text();
            qsizetype keep = whole.size();
            // Each round keeps the share of the text the screen holds, a little less after the
            // first; a handful of rounds at most, each one layout of the text.
            for (int round = 0; round < 16 && this->height() > height && keep > 1; ++round) {
                keep = std::max<qsizetype>(
                    1, static_cast<qsizetype>(static_cast<double>(keep) * height / this->height() *
                                              (round == 0 ? 1.0 : 0.9)));
                if (whole[keep - 1].isHighSurrogate()) --keep;
                setText(whole.left(keep) + QChar(0x2026));
                FitWidth(free);
            }
            fitted = true;
        }
        if (!fitted) return;
        QRect placed(QPoint(), frameGeometry().size());
        const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
        placed.moveCenter(over && over->isVisible() ? over->frameGeometry().center()
                                                    : free.center());
        if (placed.right() > free.right()) placed.moveRight(free.right());
        if (placed.bottom() > free.bottom()) placed.moveBottom(free.bottom());
        if (placed.left() < free.left()) placed.moveLeft(free.left());
        if (placed.top() < free.top()) placed.moveTop(free.top());
        move(placed.topLeft());
    }
};

int ShowBoxOn(QMessageBox& box, BoxRun& run, const std::string& text, const std::string& caption,
              unsigned type) {
    box.setWindowTitle(QString::fromStdString(caption));
    // A box says what an agency or the platform answered: their text is shown as it is. The
    // callers bound and clean what a peer wrote (core/peer_text.h); the whole text is bounded
    // here once more, far above any text of the program's own, so that a text nobody bounded
    // never holds the window while Qt lays it out.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(QuotedText(text, kBoxTextChars)));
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
            return run.Exec(box) == QMessageBox::Yes ? IDYES : IDNO;
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            return run.Exec(box) == QMessageBox::Ok ? IDOK : IDCANCEL;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            run.Exec(box);
            return IDOK;
    }
}

int ShowBox(const std::string& text, const std::string& caption, unsigned type) {
    // Owned by its window, the box goes with it should the window be destroyed meanwhile.
    QPointer<QMessageBox> box = new FittedMessageBox(Owner());
    // A box about a held screen's answer (an outcome not known yet) is read while the screen
    // waits on.
    TakeInputOverHeldScreens(*box);
    if (auto shown = std::exchange(g_nextBoxShown, {})) shown(*box);
    int answer = IDOK;
    {
        BoxRun run(*box);
        answer = ShowBoxOn(*box, run, text, caption, type);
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
    // Not shown, the box is logged with the program's own words and the peer's words it quotes
    // as WordsForLog has them; shown, without the marks of its quotes.
    if (!MayShow(shownCaption + ": " + PeerQuotesForLog(text))) return CautiousAnswer(type);
    return ShowBox(BoxTextShown(text), shownCaption, type);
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
    const bool accepted = run->Exec(dialog) == QDialog::Accepted;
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

void CloseBoxUnanswered(QWidget& box) {
    // Hidden from here on, while its run returns only once the loops that run over it (the
    // popup's, and what staff open from it) have returned: no answer may wait for it meanwhile.
    const auto open = std::find(OpenBoxes().begin(), OpenBoxes().end(), &box);
    const bool listed = open != OpenBoxes().end();
    if (listed) OpenBoxes().erase(open);
    if (auto* dialog = qobject_cast<QDialog*>(&box)) dialog->reject();
    if (listed) BoxClosedUnanswered();
}

void CloseBoxesOf(const QWidget& screen) {
    // By parent, across windows: the accept-time picker's own dialog is a window of its own.
    const auto belongs = [&screen](const QWidget* owner) {
        for (; owner; owner = owner->parentWidget())
            if (owner == &screen) return true;
        return false;
    };
    for (BoxRun* run : std::vector<BoxRun*>(Runs()))
        if (QWidget* box = run->Box(); box && belongs(box->parentWidget()))
            CloseBoxUnanswered(*box);
}

void StepAsideOpenBoxes() {
    bool any = false;
    for (BoxRun* run : std::vector<BoxRun*>(Runs())) any = run->StepAside() || any;
    // Nothing their answers resume runs: the answers that waited for them are taken next.
    if (any) BoxClosedUnanswered();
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
