#include "controls/qt_prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QStandardPaths>
#include <QTimer>
#include <filesystem>

#include "controls/pending_exchange.h"
#include "support/shown_box.h"
#include "support/temp_program_folder.h"

namespace {

// Answers the next save dialog with `file` (or cancels it when empty), noting the
// folder the dialog opened in.
QString AnswerNextSaveDialog(const QString& file) {
    auto opened = std::make_shared<QString>();
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, opened, file] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        *opened = dialog->directory().absolutePath();
        if (file.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(file);
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    poll->start();
    QtPrompter prompter("Zentoba Plus");
    prompter.SaveFileName({"202612_매출정보", "EXCEL Files(*.csv)|*.csv|", "*.csv", true});
    return *opened;
}

// The save dialog opens in the user's documents folder (the home folder without one), not
// where the program was started, and later in the folder the last save chose.
TEST(QtPrompterSaveDialog, OpensInTheDocumentsFolderThenInTheLastOneUsed) {
    ResetProgramPhase();
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(documents).exists()) documents = QDir::homePath();
    ASSERT_NE(QDir(documents).absolutePath(), QDir::currentPath());

    EXPECT_EQ(AnswerNextSaveDialog({}), QDir(documents).absolutePath());
    TempProgramFolder folder;
    const QString chosen = QString::fromStdString(folder.File("매출"));
    std::filesystem::create_directory(chosen.toStdString());
    EXPECT_EQ(AnswerNextSaveDialog(chosen + "/a.csv"), QDir(documents).absolutePath());
    EXPECT_EQ(AnswerNextSaveDialog({}), chosen);
    EXPECT_EQ(SaveDialogFolder(), chosen);
}

// Looks at the next message box that comes up and clicks one of its buttons with the mouse.
class BoxClicker {
  public:
    explicit BoxClicker(QMessageBox::StandardButton click) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, click] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            m_timer.stop();
            shown = LookAtBox(*box);
            picture = box->grab();
            ClickBoxButton(*box, click);
            answeredByTheClick = !box->isVisible();
            if (!answeredByTheClick) box->done(-1);
        });
        m_timer.start(5);
    }
    ShownBox shown;
    QPixmap picture;
    bool answeredByTheClick = false;

  private:
    QTimer m_timer;
};

// Whatever text a box is asked to show, it opens on the screen with its buttons, which answer
// a click: a text nobody bounded is cut to a screenful before Qt lays it out (1 MB held the
// window 21 s), a code without blanks as wide as the small screen wraps within it, and a text
// of more lines than the screen holds loses its end ("…").
TEST(QtPrompterBoxes, EveryBoxFitsTheScreenAndItsButtonsAnswerAClick) {
    ResetProgramPhase();
    QtPrompter prompter("Zentoba Plus");
    std::string lines;
    for (int n = 1; n <= 120; ++n) lines += std::to_string(n) + "번째 줄입니다.\n";
    lines += "계속하시겠습니까?";
    const struct Case {
        const char* name;
        std::string text;
        unsigned type;
        QMessageBox::StandardButton click;
        int answer;
        bool cut;
    } cases[] = {
        {"unbounded", "주문접수에 실패했습니다.\n[" + std::string(1 << 20, 'x') + "]", MB_OK,
         QMessageBox::Ok, IDOK, true},
        {"unbroken", std::string(300, '7'), MB_OK | MB_ICONWARNING, QMessageBox::Ok, IDOK, false},
        {"lines", lines, MB_YESNO | MB_ICONQUESTION, QMessageBox::No, IDNO, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxClicker clicker(c.click);
        EXPECT_EQ(prompter.MessageBox(c.text, "", c.type), c.answer);
        EXPECT_TRUE(clicker.answeredByTheClick);
        const ShownBox& shown = clicker.shown;
        EXPECT_TRUE(shown.OnScreen()) << shown.frame.x() << "," << shown.frame.y() << " "
                                      << shown.frame.width() << "x" << shown.frame.height();
        EXPECT_TRUE(shown.buttonsOnScreen);
        EXPECT_TRUE(shown.wordsInside);
        if (c.cut) {
            ASSERT_GT(shown.text.size(), 3u);
            EXPECT_EQ(shown.text.substr(shown.text.size() - 3), "…");
            EXPECT_EQ(c.text.rfind(shown.text.substr(0, shown.text.size() - 3), 0), 0u);
            EXPECT_LE(QString::fromStdString(shown.text).size(), 3001);
        } else {
            EXPECT_EQ(shown.text, c.text);
        }
        clicker.picture.save(QString("/tmp/zentoba-box-%1.png").arg(c.name));
    }
}

}  // namespace
