#include "controls/qt_translation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"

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

}  // namespace
