/*
 * Tests the accept-time picker with its custom-time picker, the cancel-reason choice and the
 * reprint choice. Most tests run a dialog with DoModal while a ModalScript or TopWindowStaff acts
 * from inside its loop, clicking buttons found by object name. A TestPrompter collects the boxes
 * asked and takes answers through SetNextAnswer, while RealBoxes lets real message boxes come up.
 * The checks cover the result code, the field the dialog leaves and the texts asked, in order. One
 * test reruns itself in a child process on its own X server to read the window title.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <cstdlib>

#include "controls/my_mfc_button.h"
#include "controls/qt_translation.h"
#include "core/log.h"
#include "modal_script.h"
#include "real_boxes.h"
#include "support/test_prompter.h"
#include "support/x_server_child.h"
#include "ui/delivery_time_select_dlg.h"
#include "ui/order_cancel_dlg.h"
#include "ui/order_submit_dlg.h"
#include "ui/print_button_dlg.h"
#include "x_window_title.h"

namespace {

// A missing label yields "<no name>" rather than a null dereference, so the failing EXPECT shows
// which label was absent.
std::string LabelText(QWidget& dialog, const char* name) {
    auto* label = dialog.findChild<QLabel*>(name);
    return label ? label->text().toStdString() : "<no " + std::string(name) + ">";
}

// A missing button counts as not selected, so a check with EXPECT_FALSE cannot tell it apart from
// an unselected one.
bool Selected(QWidget& dialog, const char* name) {
    auto* button = dialog.findChild<CMyMfcButton*>(name);
    return button && button->IsSelected();
}

// ---- Accept time ----

TEST(OrderSubmitDlg, WordingFollowsTheOrderKind) {
    // The dialog is never shown here: OnInitDialog and the time click are called directly, once
    // per kind.
    TestPrompter prompter;
    const struct {
        const char* kind;
        bool delivery;
    } cases[] = {{"1", true}, {"4", true}, {"2", false}, {"3", false}, {"5", false}, {"", false}};
    for (const auto& c : cases) {
        COrderSubmitDlg dlg;
        dlg.m_strOrderKind = c.kind;
        dlg.OnInitDialog();
        EXPECT_EQ(LabelText(dlg, "title"),
                  c.delivery ? "     배 달 주 문     " : "     포 장 주 문     ")
            << c.kind;
        EXPECT_EQ(LabelText(dlg, "subtitle"), c.delivery ? " ┃ 배달 예상 시간을 설정해 주세요."
                                                         : " ┃ 포장 예상 시간을 설정해 주세요.")
            << c.kind;
        // Each case's "50" click asks one box, and Cancel leaves no time chosen, so six cases give
        // six boxes in case order.
        prompter.SetNextAnswer(IDCANCEL);
        dlg.OnBnClickedTime("50");
    }
    const auto boxes = prompter.Boxes();
    ASSERT_EQ(boxes.size(), 6u);
    // boxes[1] comes from kind "4" (delivery) and boxes[2] from kind "2" (take-out).
    EXPECT_EQ(boxes[1].text, "50분으로 배달 주문 접수 하시겠습니까?");
    EXPECT_EQ(boxes[1].caption, "배달주문");
    // The low four bits of the box type hold its button set, as with the Win32 MB_ flags.
    EXPECT_EQ(boxes[1].type & 0xF, MB_OKCANCEL);
    EXPECT_EQ(boxes[2].text, "50분으로 포장 주문 접수 하시겠습니까?");
    EXPECT_EQ(boxes[2].caption, "포장주문");
}

TEST(OrderSubmitDlg, ConfirmedFixedTimeEndsWithIt) {
    TestPrompter prompter;
    COrderSubmitDlg dlg;
    dlg.m_strOrderKind = "1";
    ModalScript script;
    script.Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time90"); });
    // No answer is set, so the confirmation gets the prompter's default; the IDOK result and the
    // "90" show that it confirms.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strWaitTime, "90");
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"90분으로 배달 주문 접수 하시겠습니까?"});
    // Once the dialog has ended with a time, the time button is not left selected.
    EXPECT_FALSE(Selected(dlg, "time90"));
}

TEST(OrderSubmitDlg, UnconfirmedTimeLeavesNoneAndSubmitAsksForOne) {
    TestPrompter prompter;
    COrderSubmitDlg dlg;
    dlg.m_strOrderKind = "2";
    ModalScript script;
    script.Then<COrderSubmitDlg>([&](COrderSubmitDlg& d) {
        // Cancelling the confirmation leaves both the time and the button selection empty, so the
        // following submit asks for a time and keeps the dialog open.
        prompter.SetNextAnswer(IDCANCEL);
        Click(d, "time40");
        EXPECT_EQ(d.m_strWaitTime, "");
        EXPECT_FALSE(Selected(d, "time40"));
        Click(d, "submit");
        EXPECT_TRUE(d.isVisible());  // still waiting for a time
        Click(d, "close");
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"40분으로 포장 주문 접수 하시겠습니까?",
                                                          "접수 시간을 선택해 주세요"}));
}

// Return and Escape neither end the loop nor ask anything; only the close button ends it, with
// IDCANCEL.
TEST(OrderSubmitDlg, EnterAndEscapeDoNotCloseIt) {
    TestPrompter prompter;
    COrderSubmitDlg dlg;
    ModalScript script;
    script.Then<COrderSubmitDlg>([](COrderSubmitDlg& d) {
        QTest::keyClick(&d, Qt::Key_Return);
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        Click(d, "close");
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(prompter.Texts().empty());
}

TEST(OrderSubmitDlg, CustomTimeStepsAndConfirmation) {
    TestPrompter prompter;
    COrderSubmitDlg dlg;
    dlg.m_strOrderKind = "4";
    ModalScript script;
    script.Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "custom"); })
        .Then<CDeliveryTimeSelectDlg>([](CDeliveryTimeSelectDlg& picker) {
            EXPECT_EQ(LabelText(picker, "minutes"), "0");
            Click(picker, "down");
            EXPECT_EQ(LabelText(picker, "minutes"), "0");  // never below 0
            // The picker steps by 5 minutes: 26 ups reach 130 and one down gives 125, which
            // becomes the wait time after the default confirmation.
            for (int i = 0; i < 26; ++i) Click(picker, "up");
            Click(picker, "down");
            EXPECT_EQ(LabelText(picker, "minutes"), "125");
            Click(picker, "ok");
        });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strWaitTime, "125");
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"125분으로 배달 주문 접수 하시겠습니까?"});
}

TEST(OrderSubmitDlg, CustomPickerCancelledOrLeftAtZeroChoosesNothing) {
    TestPrompter prompter;
    COrderSubmitDlg dlg;
    // The earlier "60" must not survive: a cancelled custom picker clears the wait time to "".
    dlg.m_strWaitTime = "60";  // what an earlier opening left
    ModalScript script;
    script.Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "custom"); })
        .Then<CDeliveryTimeSelectDlg>([](CDeliveryTimeSelectDlg& picker) {
            // The 5 minutes from the up click are dropped on cancel, and the notice "시간 설정을
            // 취소했습니다." is told.
            Click(picker, "up");
            Click(picker, "cancel");
        })
        .Then<COrderSubmitDlg>([&](COrderSubmitDlg& d) {
            EXPECT_EQ(d.m_strWaitTime, "");
            EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"시간 설정을 취소했습니다."});
            Click(d, "custom");
        })
        .Then<CDeliveryTimeSelectDlg>([&](CDeliveryTimeSelectDlg& picker) {
            // OK at 0 asks whether to leave; the No answer keeps the picker open.
            prompter.SetNextAnswer(IDNO);
            Click(picker, "ok");  // at 0: asks, and No stays
            EXPECT_TRUE(picker.isVisible());
            Click(picker, "up");
            Click(picker, "down");
            // The second question gets the default answer and the picker closes. The time stays
            // empty while the custom button stays selected.
            Click(picker, "ok");  // at 0 again: Yes leaves
        })
        .Then<COrderSubmitDlg>([&](COrderSubmitDlg& d) {
            EXPECT_EQ(d.m_strWaitTime, "");
            EXPECT_TRUE(Selected(d, "custom"));
            Click(d, "close");
        });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{"시간 설정을 취소했습니다.",
                                        "시간 설정을 하지 않았습니다. 화면에서 나가시겠습니까?",
                                        "시간 설정을 하지 않았습니다. 화면에서 나가시겠습니까?"}));
    // Boxes()[1] is the first leave question, asked with Yes and No buttons.
    EXPECT_EQ(prompter.Boxes()[1].type & 0xF, MB_YESNO);
}

// The order stops taking an accept while the picker is up (the detail followed another state).
// Whatever staff have open over the picker, its question, the custom time or the custom time's
// own question, closes unanswered, a question that stepped aside for a new order's popup too:
// the picker ends with no time, and nothing more is asked, nor shown again after the popup.
TEST(OrderSubmitDlg, AnOrderThatMovedOnEndsItWithWhatIsOpenOverIt) {
    // Each value names what is on top at the moment the order moves on.
    enum class Open { Picker, Question, CustomTime, CustomTimesQuestion, QuestionUnderAPopup };
    const struct {
        const char* name;
        Open open;
        std::vector<std::string> boxes;  // asked before the order moved on
    } cases[] = {
        {"the picker alone", Open::Picker, {}},
        {"its question", Open::Question, {"40분으로 배달 주문 접수 하시겠습니까?"}},
        {"the custom time", Open::CustomTime, {}},
        {"the custom time's question",
         Open::CustomTimesQuestion,
         {"시간 설정을 하지 않았습니다. 화면에서 나가시겠습니까?"}},
        {"its question, stepped aside for a popup",
         Open::QuestionUnderAPopup,
         {"40분으로 배달 주문 접수 하시겠습니까?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Real message boxes are used here, and they record the texts asked and how many times a
        // box was shown.
        RealBoxes boxes;
        COrderSubmitDlg dlg;
        dlg.m_strOrderKind = "1";
        bool movedOn = false;
        // moveOn calls OrderMovedOn from inside whatever loop is running, as the detail would when
        // it follows another state.
        const auto moveOn = [&] {
            movedOn = true;
            dlg.OrderMovedOn();
        };
        // Staff run once for each window that comes on top and takes input, from that window's own
        // loop.
        TopWindowStaff staff([&](QWidget& top) {
            auto* box = qobject_cast<QMessageBox*>(&top);
            auto* picker = qobject_cast<COrderSubmitDlg*>(&top);
            auto* custom = qobject_cast<CDeliveryTimeSelectDlg*>(&top);
            // Inside the popup's loop the order moves on, and the popup then closes so control
            // returns to the question under it.
            if (top.objectName() == "popup") {
                moveOn();
                static_cast<QDialog&>(top).accept();
            } else if (movedOn || !(box || picker || custom)) {
                // Whatever is still up afterwards: staff go on as they would.
                if (box) AnswerYesOrOk(*box);
                // After the move, staff keep acting as usual; the checks below show that none of
                // these actions asks again.
                if (picker) Click(*picker, "time40");
                if (custom) Click(*custom, "ok");
            } else if (picker) {
                if (c.open == Open::Picker) moveOn();
                if (c.open == Open::Question || c.open == Open::QuestionUnderAPopup)
                    Click(*picker, "time40");
                if (c.open == Open::CustomTime || c.open == Open::CustomTimesQuestion)
                    Click(*picker, "custom");
            } else if (custom) {
                if (c.open == Open::CustomTime) moveOn();
                // The custom picker is still at 0, so OK asks its leave question, which the next
                // branch then meets.
                if (c.open == Open::CustomTimesQuestion) Click(*custom, "ok");  // at 0: asks
            } else if (c.open == Open::QuestionUnderAPopup) {
                // A new order's popup rings inside the question's loop.
                StepAsideOpenBoxes();
                // The popup's exec runs a nested loop over the question that stepped aside, so the
                // move happens two loops deep.
                QDialog popup;
                popup.setObjectName("popup");
                popup.resize(300, 200);
                popup.exec();
            } else {
                moveOn();
            }
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(movedOn);
        EXPECT_EQ(dlg.m_strWaitTime, "");
        // Only the boxes asked before the move may appear, and each must be shown once, so nothing
        // is re-shown after the popup.
        EXPECT_EQ(boxes.texts, c.boxes) << "asked nothing more";
        EXPECT_EQ(boxes.shown, static_cast<int>(c.boxes.size())) << "a box shown again";
        // Every window opened over the picker has closed by the time DoModal returns.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// Each step writes the caller's string directly, with no dialog shown.
TEST(DeliveryTimeSelectDlg, StepsWriteTheCallersTextEachTime) {
    TestPrompter prompter;
    std::string result;
    CDeliveryTimeSelectDlg picker(&result);
    picker.OnInitDialog();
    picker.OnBnClickedUp();
    picker.OnBnClickedUp();
    picker.OnBnClickedUp();
    EXPECT_EQ(result, "15");
    // From -3 the next up starts over at 0 and gives 5; two downs then reach 0 and stay there.
    picker.m_nMinutes = -3;  // a value below 0 starts again from 0
    picker.OnBnClickedUp();
    EXPECT_EQ(result, "5");
    picker.OnBnClickedDown();
    picker.OnBnClickedDown();
    EXPECT_EQ(result, "0");
    // A new opening resets both the value and the label to 0.
    picker.OnInitDialog();  // every opening starts at 0
    EXPECT_EQ(picker.m_nMinutes, 0);
    EXPECT_EQ(LabelText(picker, "minutes"), "0");
}

// ---- Cancel reason ----

TEST(OrderCancelDlg, EachReasonGivesItsCode) {
    TestPrompter prompter;
    // Reason buttons reason0..reason5 give these codes in button order, so the codes are not
    // sequential.
    const char* codes[] = {"1", "2", "3", "5", "6", "4"};
    // One dialog is reused, so every opening has to reset its own choice.
    COrderCancelDlg dlg;
    for (int i = 0; i < COrderCancelDlg::kReasonCount; ++i) {
        const std::string name = "reason" + std::to_string(i);
        // A fresh script per opening: the previous script's step has been used up, and its
        // destructor checks that no step was left.
        ModalScript script;
        script.Then<COrderCancelDlg>([&](COrderCancelDlg& d) {
            Click(d, name.c_str());
            EXPECT_TRUE(Selected(d, name.c_str()));
            Click(d, "confirm");
        });
        EXPECT_EQ(dlg.DoModal(), IDOK) << i;
        EXPECT_EQ(dlg.m_strCancelCode, codes[i]) << i;
    }
    EXPECT_TRUE(prompter.Texts().empty());
}

TEST(OrderCancelDlg, EveryOpeningStartsWithoutAReasonAndConfirmNeedsOne) {
    TestPrompter prompter;
    COrderCancelDlg dlg;
    {
        ModalScript script;
        script.Then<COrderCancelDlg>([](COrderCancelDlg& d) {
            Click(d, "reason0");
            // Reasons are exclusive, and by the table above reason4 gives code "6".
            Click(d, "reason4");  // 조기마감 replaces the first choice
            EXPECT_FALSE(Selected(d, "reason0"));
            Click(d, "confirm");
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_strCancelCode, "6");
    }
    {
        ModalScript script;
        script.Then<COrderCancelDlg>([](COrderCancelDlg& d) {
            // The reason4 choice from the last opening is gone.
            EXPECT_FALSE(Selected(d, "reason4"));
            Click(d, "confirm");
            // Confirm with no reason asks the prompt once and keeps the dialog open.
            EXPECT_TRUE(d.isVisible());
            Click(d, "close");
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.m_strCancelCode, "");
    }
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"주문 취소 사유를 선택해주세요."});
    // After that prompt, the subtitle label holds the same text.
    EXPECT_EQ(LabelText(dlg, "subtitle"), "주문 취소 사유를 선택해주세요.");
}

// ---- Reprint choice ----

TEST(PrintButtonDlg, ChoicesMarkAReprintOfTheirDocuments) {
    const struct {
        const char* button;
        int printType;
    } cases[] = {{"ticket", 1}, {"bill", 2}, {"both", 3}};
    for (const auto& c : cases) {
        OrderRecord order;
        order.print_state = 1;
        order.print_type = 0;
        CPrintButtonDlg dlg(&order);
        ModalScript script;
        script.Then<CPrintButtonDlg>([&](CPrintButtonDlg& d) { Click(d, c.button); });
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.button;
        EXPECT_EQ(order.print_state, 3) << c.button;
        EXPECT_EQ(order.print_type, c.printType) << c.button;
    }
}

TEST(PrintButtonDlg, EnterAsksToPrintAsMarkedCancelAndEscapeDoNot) {
    const struct {
        int key;  // 0: the 취소 button
        int result;
    } cases[] = {{Qt::Key_Return, IDOK}, {Qt::Key_Escape, IDCANCEL}, {0, IDCANCEL}};
    for (const auto& c : cases) {
        OrderRecord order;
        order.print_state = -1;
        order.print_type = 2;
        CPrintButtonDlg dlg(&order);
        EXPECT_EQ(dlg.windowTitle().toStdString(), "전표/영수증 출력");
        ModalScript script;
        script.Then<CPrintButtonDlg>([&](CPrintButtonDlg& d) {
            if (c.key)
                QTest::keyClick(&d, static_cast<Qt::Key>(c.key));
            else
                Click(d, "cancel");
        });
        EXPECT_EQ(dlg.DoModal(), c.result) << c.key;
        EXPECT_EQ(order.print_state, -1);
        EXPECT_EQ(order.print_type, 2);
    }
}

// The title the window system gets, in both its forms: the old one (WM_NAME), which some window
// managers show, and the UTF-8 one. Qt writes the old form through the C library's character
// type, and a session started without LANG runs in "C", where the title went there as its UTF-8
// bytes labelled Latin-1 (shown as "/" among stray signs). The choice runs, owned by a main
// window as the detail's is, in a child of this program on an X server of its own, in "C".
TEST(PrintButtonDlg, TitleReachesTheWindowSystemInKorean) {
    constexpr char kTitle[] = "전표/영수증 출력";
    // With the flag set, this is the child run on its own X server and in the "C" locale, and it
    // does the checking.
    if (std::getenv("ZENTOBA_TITLE_ON_X")) {
        // As both programs' main does once the application is made.
        UseUtf8CharacterType();
        QWidget mainWindow;
        mainWindow.setWindowTitle("Zentoba Plus");
        mainWindow.show();
        OrderRecord order;
        CPrintButtonDlg dlg(&order, &mainWindow);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        std::string oldForm;
        std::string utf8Form;
        // Both the old and the UTF-8 title properties are read from the shown window's id.
        ASSERT_TRUE(ReadXWindowTitles(dlg.winId(), oldForm, utf8Form));
        EXPECT_EQ(oldForm, kTitle);
        EXPECT_EQ(utf8Form, kTitle);
        return;
    }
    // The parent reruns this same test in a child with the locale variables unset, LC_ALL=C and
    // the flag set.
    const XServerChild child =
        RunTestOnXServer("PrintButtonDlg.TitleReachesTheWindowSystemInKorean",
                         "-u LANG -u LANGUAGE -u LC_CTYPE LC_ALL=C ZENTOBA_TITLE_ON_X=1");
    // When no child could run (there is no xvfb-run), the test is skipped rather than failed.
    if (!child.ran) GTEST_SKIP() << "no xvfb-run";
    EXPECT_TRUE(child.Passed()) << child.status << "\n" << child.output;
}

}  // namespace
