#include "controls/qt_translation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "support/gui_pump.h"
#include "support/temp_program_folder.h"

namespace {

// The message boxes of both programs speak Korean down to Qt's own buttons. With
// ZENTOBA_SCREENSHOT_DIR set, each box is also written as a picture for a person to look at.
TEST(QtKoreanTranslation, MessageBoxButtonsReadKorean) {
    QTranslator translator;
    ASSERT_TRUE(InstallQtKoreanTranslation(translator))
        << "qtbase_ko.qm of the package qt6-translations-l10n";
    const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR");
    ResetProgramPhase();

    struct Case {
        const char* name;
        std::string text;
        unsigned type;
        std::vector<std::string> buttons;  // in the box's order
        int answer;
    } cases[] = {
        {"print_failed",
         "장치를 찾을수 없습니다.\n[분식나라] 프린터(COM9 → /dev/ttyUSB7)\n프린터의 전원과 "
         "케이블, 출력물 설정의 포트를 확인해 주세요.",
         MB_OK,
         {"확인"},
         IDOK},
        {"ok_cancel", "계속하시겠습니까?", MB_OKCANCEL, {"확인", "취소"}, IDCANCEL},
        {"yes_no",
         "로그아웃 하시겠습니까?",
         MB_YESNO | MB_ICONWARNING,
         {"예(&Y)", "아니요(&N)"},
         IDNO},
    };
    QtPrompter prompter("Zentoba Plus");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> seen;
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            answerer.stop();
            for (QAbstractButton* button : box->buttons()) {
                seen.push_back(button->text().toStdString());
            }
            if (shots && *shots)
                box->grab().save(QString::fromUtf8(shots) + "/box_" + c.name + ".png");
            QMessageBox::StandardButton pick = c.answer == IDOK       ? QMessageBox::Ok
                                               : c.answer == IDCANCEL ? QMessageBox::Cancel
                                                                      : QMessageBox::No;
            box->button(pick)->click();
        });
        answerer.start(10);
        EXPECT_EQ(prompter.MessageBox(c.text, "", c.type), c.answer);
        std::sort(seen.begin(), seen.end());
        std::vector<std::string> expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected);
    }
}

// Qt's own widgets (the pickers' calendars) show Korean dates in both programs.
TEST(QtKoreanTranslation, KoreanIsTheDefaultLocale) {
    const QLocale before;
    UseKoreanLocale();
    QCalendarWidget calendar;
    EXPECT_EQ(calendar.locale().language(), QLocale::Korean);
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 12), "MMM d"), QString::fromUtf8("12월 12"));
    QLocale::setDefault(before);
}

// Qt's file dialog (where the sales CSV is saved) lists its files' sizes and dates in Korean,
// whatever language the session runs in; the environment that the programs started later see
// is the session's. With ZENTOBA_SCREENSHOT_DIR set, the dialog is written as a picture.
TEST(QtKoreanTranslation, TheFileDialogListsSizesAndDatesInKorean) {
    TempProgramFolder folder;
    const QString file = QString::fromStdString(folder.File("202611_매출정보.csv"));
    TempProgramFolder::WriteFile(file.toStdString(), "a,b\n");
    {
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadWrite));
        ASSERT_TRUE(written.setFileTime(QDateTime(QDate(2026, 11, 2), QTime(10, 0)),
                                        QFileDevice::FileModificationTime));
    }
    QFileDialog dialog;
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setDirectory(QString::fromStdString(folder.Path()));
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>("treeView");
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel& model = *view->model();
    int row = -1;
    // The dialog's model reads the folder on a thread of its own.
    ASSERT_TRUE(PumpGuiUntil([&] {
        for (int r = 0; r < model.rowCount(view->rootIndex()); ++r)
            if (model.index(r, 0, view->rootIndex()).data().toString().endsWith("매출정보.csv"))
                row = r;
        return row >= 0;
    }));
    auto cell = [&](int column) {
        return model.index(row, column, view->rootIndex()).data().toString().toStdString();
    };
    EXPECT_EQ(cell(1), "4 바이트");
    EXPECT_EQ(cell(3), "26. 11. 2. 오전 10:00");
    if (const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR"); shots && *shots)
        dialog.grab().save(QString::fromUtf8(shots) + "/file_dialog.png");

    const char* session = std::getenv("LC_ALL");
    const std::string kept = session ? session : "";
    for (const char* language : {"en_US.UTF-8", ""}) {
        SCOPED_TRACE(language);
        if (*language)
            setenv("LC_ALL", language, 1);
        else
            unsetenv("LC_ALL");
        UseKoreanSystemLocale();
        EXPECT_EQ(std::string(std::getenv("LC_ALL") ? std::getenv("LC_ALL") : ""), language);
    }
    if (session)
        setenv("LC_ALL", kept.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

}  // namespace
