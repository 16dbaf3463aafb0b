#include "controls/plain_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <string>

#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "support/shown_text.h"

namespace {

// Texts from outside that look like HTML, as customers and peers have sent them.
const std::string kBanner = "<b style=\"color:red;font-size:28px\">결제취소됨 - 조리 중지</b>";
const std::string kCash = "<font size=6 color=blue>현금 30,000원 받으세요</font>";
const std::string kAddress = "서울 강남구 <i>역삼동</i> 123-4<br>3층";

// Every label shows its characters as they are, whether its text was set before the label was
// first shown or after.
TEST(PlainTextLabels, EveryLabelShowsItsTextAsItIs) {
    PlainTextLabels plain;
    QDialog window;
    QLabel before(QString::fromStdString(kBanner), &window);
    QLabel after(&window);
    QLabel unparented(QString::fromStdString(kAddress));
    window.show();
    unparented.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    after.setText(QString::fromStdString(kCash));
    EXPECT_EQ(ShownText(before), kBanner);
    EXPECT_EQ(ShownText(after), kCash);
    EXPECT_EQ(ShownText(unparented), kAddress);
}

// Runs `look` on the box or dialog of type T that comes up, then closes it.
template <class T>
class Answerer {
  public:
    explicit Answerer(std::function<void(T&)> look) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, look] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* shown = qobject_cast<T*>(widget);
                if (!shown || !shown->isVisible()) continue;
                m_timer.stop();
                look(*shown);
                shown->reject();
                return;
            }
        });
        m_timer.start(5);
    }

  private:
    QTimer m_timer;
};

// A box shows an agency's or the platform's text as it is, and opens on top of the window that
// asked for it: the modal window whose code runs, else the active one. So does a save dialog.
TEST(QtPrompterBoxes, ShowTheirTextAsItIsOnTopOfTheWindowThatAsked) {
    ResetProgramPhase();
    QtPrompter prompter("Zentoba Plus");
    QDialog window;
    window.setModal(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(QApplication::activeModalWidget(), &window);

    std::string shown;
    QWidget* owner = nullptr;
    QWindow* transientFor = nullptr;
    {
        Answerer<QMessageBox> answerer([&](QMessageBox& box) {
            shown = ShownText(*box.findChild<QLabel*>("qt_msgbox_label"));
            owner = box.parentWidget();
            transientFor = box.windowHandle()->transientParent();
        });
        EXPECT_EQ(prompter.MessageBox("[9001]" + kCash, "", MB_OK), IDOK);
    }
    EXPECT_EQ(shown, "[9001]" + kCash);
    EXPECT_EQ(owner, &window);
    EXPECT_EQ(transientFor, window.windowHandle());

    owner = nullptr;
    {
        Answerer<QFileDialog> answerer([&](QFileDialog& dialog) { owner = dialog.parentWidget(); });
        EXPECT_EQ(prompter.SaveFileName({"매출내역.csv", "EXCEL Files(*.csv)|*.csv|", "*.csv"}),
                  "");
    }
    EXPECT_EQ(owner, &window);
}

// A box whose window goes while it is open goes with it, answered with its cautious choice.
TEST(QtPrompterBoxes, ABoxGoesWithItsWindow) {
    ResetProgramPhase();
    QtPrompter prompter("Zentoba Plus");
    QPointer<QDialog> window = new QDialog;
    window->setModal(true);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible()) continue;
            if (window) {
                window->deleteLater();
            } else {
                ADD_FAILURE() << "the box outlived its window";
                box->reject();
            }
        }
    });
    closer.start(5);
    EXPECT_EQ(prompter.MessageBox("주문을 취소하시겠습니까?", "", MB_YESNO), IDNO);
    EXPECT_TRUE(window.isNull());
}

}  // namespace
