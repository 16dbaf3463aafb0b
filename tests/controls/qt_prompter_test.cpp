#include "controls/qt_prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTimer>
#include <filesystem>

#include "controls/pending_exchange.h"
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

}  // namespace
