// An order that changes at the platform while staff are on their way to accept it, in this
// process against the loopback world: accepted by another PC or cancelled while the accept-time
// picker of the delivery detail or the hall detail is up, or cancelled and gone while its popup
// rings. Staff read what became of the order
// once, are asked nothing about accepting it after that, no accept of it is sent, and a finished
// order's customer shows masked. Ordered by events: the test waits for what the program did (a
// request at the platform, a row in QV.mdb, a box on the screen), never for time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "core/order_record.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "printing/print_thread.h"
#include "road_fixtures.h"
#include "ui/accept_staff.h"
#include "ui/delivery_popup_dlg.h"
#include "ui/modal_script.h"
#include "ui/order_proc_dlg.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/order_proc_hall_dlg.h"
#include "ui/order_submit_dlg.h"
#include "ui/tessaro_dlg.h"

namespace {

std::string StateFollowed(const char* state) {
    return std::string("주문 상태가 바뀌었습니다.\n현재 상태: ") + state;
}

std::string LabelText(QWidget& dialog, const char* name) {
    auto* label = dialog.findChild<QLabel*>(name);
    return label ? label->text().toStdString() : "<no " + std::string(name) + ">";
}

bool IsOpen(CTessaroDlg& dlg, const char* odIdx) {
    std::lock_guard lock(g_csOrderMap);
    return dlg.OpenOrders().FindOrder("Zentoba", odIdx) != nullptr;
}

// How B7001 stops being new at the platform.
struct MovedOn {
    const char* name;
    const char* platformStatus;  // "3" accepted by another PC, "5" cancelled
    const char* state;           // as the box names it
    const char* stored;          // as QV.mdb holds it then
    const char* phone;           // the customer's phone as the detail shows it then
};

// What staff have open when it does: the time picker, or its question.
using Up = AcceptStaff::Up;

// Where staff accept B7001: in the detail its popup opens (a delivery order), or in the hall
// detail of the in-progress hall list (a take-out order as the platform sends one, its popup
// closed).
enum class Detail { Delivery, Hall };

struct PickerCase {
    MovedOn moved;
    Up up;
    Detail detail = Detail::Delivery;
};

void PrintTo(const PickerCase& c, std::ostream* out) {
    *out << c.moved.name << (c.up == Up::Picker ? " with the picker up" : " with its question")
         << (c.detail == Detail::Hall ? " in the hall detail" : "");
}

// Staff at the in-progress hall list: its tab, 검색 (every order of the day), and a double click
// on the state cell of B7001's row, which opens the hall detail (and returns once it is closed).
void OpenFromTheHallList(CTessaroDlg& dlg) {
    COrderProcDlg& proc = dlg.OrderViews().ProcContainer();
    proc.HallTab().click();
    COrderProcHallDlg& hall = proc.HallList();
    hall.SearchButton().click();
    CMyListCtrl& rows = hall.List();
    ASSERT_EQ(rows.GetItemCount(), 1);
    QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {},
                       rows.visualRect(rows.model()->index(0, kHallStateColumn)).center());
}

class ChangedOrderRoadTest : public OrderJournalRoadTest {};

class MovedOnPickerRoadTest : public ChangedOrderRoadTest,
                              public ::testing::WithParamInterface<PickerCase> {};

// Staff take up B7001's popup and press 주문접수 in its detail (or, for a take-out order, close
// its popup and press 주문접수 in its hall detail); while the time picker is up (or its question
// "40분으로 배달 주문 접수 하시겠습니까?", "40분으로 포장 주문 접수 하시겠습니까?" is open),
// another PC accepts the order or the customer cancels it, and the status pass brings that. The
// picker goes, its question closed unanswered: staff read the order's state in one box, the only
// one on the screen, once, and nothing asks them to accept the order after it; no accept of B7001
// reaches the platform, and a cancelled order's phone shows masked. Staff go on as they would
// with whatever is before them: 40 minutes in a picker, 확인 to a box, 닫기 in the detail once the
// state was told. (Earlier versions left the picker up under the box, and staff were asked to
// accept the order after reading that it had moved on; the hall detail did not follow its order
// at all, and asked that question after the order had moved on.)
TEST_P(MovedOnPickerRoadTest, TheStateIsToldOnceAndNothingAsksToAcceptAfterIt) {
    const PickerCase& c = GetParam();
    const bool hall = c.detail == Detail::Hall;
    if (hall) world.AddOrder("7001", "B7001", "1", "2");
    RealBoxes boxes;
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    std::size_t boxesBefore = 0;
    bool acceptOfferedAfter = false, detailClosed = false;
    std::string phoneAfter;
    AcceptStaff accepting(
        c.up, [&] { world.platform.SetStatus("7001", c.moved.platformStatus); },
        [&](OpenOrderDetailDlg& detail) {
            acceptOfferedAfter = detail.findChild<QWidget*>("accept")->isVisibleTo(&detail);
            phoneAfter = LabelText(detail, "phone");
            if (const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR"); shots && *shots && hall)
                detail.grab().save(QString::fromUtf8(shots) + "/hall_detail_" + c.moved.name +
                                   ".png");
            detailClosed = true;
        });
    // The hall's staff close the popup and open the order from the hall list once it is gone.
    bool popupClosed = false, hallOpened = false;
    QTimer hallList;
    QObject::connect(&hallList, &QTimer::timeout, [&] {
        if (!popupClosed || hallOpened || QApplication::activeModalWidget()) return;
        hallOpened = true;
        OpenFromTheHallList(dlg);
        if (HasFailure()) detailClosed = true;
    });
    hallList.start(5);
    TopWindowStaff staff([&](QWidget& top) {
        if (auto* popup = qobject_cast<CDeliveryPopupDlg*>(&top)) {
            popupClosed = hall;
            Click(*popup, hall ? "btnClose" : "btnAccept");
            return;
        }
        // The boxes before the picker (a silent alert's) are not this test's.
        if (qobject_cast<COrderSubmitDlg*>(&top) && !accepting.movedOn)
            boxesBefore = boxes.texts.size();
        accepting.Act(top);
    });
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] { return detailClosed && !QApplication::activeModalWidget(); }))
        << folder.ReadLog();
    hallList.stop();
    // What the pass brought is stored, and another PC's accept printed by its pass.
    ASSERT_TRUE(PumpUntil([&] {
        return Stored("7001", "order_status") == c.moved.stored && OrderWriterIdle() &&
               GetPrintThread().Idle();
    })) << folder.ReadLog();
    End(dlg);

    const std::vector<std::string> told(boxes.texts.begin() + boxesBefore, boxes.texts.end());
    std::vector<std::string> expected;
    if (c.up == Up::Question) expected.push_back(hall ? kTakeOutAcceptQuestion : kAcceptQuestion);
    expected.push_back(StateFollowed(c.moved.state));
    EXPECT_EQ(told, expected) << "told once, and asked nothing after it";
    EXPECT_FALSE(boxes.twoAtOnce) << "the state's box came over the question";
    EXPECT_FALSE(accepting.questionAnswered) << "asked to accept an order that moved on";
    EXPECT_FALSE(accepting.pickerAfter) << "the picker was still up after the state was told";
    EXPECT_FALSE(acceptOfferedAfter);
    EXPECT_EQ(phoneAfter, c.moved.phone);
    EXPECT_EQ(hallOpened, hall);
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001"), 0u)
        << "an accept sent for an order no longer new";
}

constexpr MovedOn kAcceptedElsewhere{"AcceptedElsewhere", "3", "접수", "M", "010-1234-5678"};
constexpr MovedOn kCancelled{"CancelledAtThePlatform", "5", "취소", "C", "***-****-****"};

INSTANTIATE_TEST_SUITE_P(
    EachWay, MovedOnPickerRoadTest,
    ::testing::Values(PickerCase{kAcceptedElsewhere, Up::Picker},
                      PickerCase{kAcceptedElsewhere, Up::Question},
                      PickerCase{kCancelled, Up::Picker}, PickerCase{kCancelled, Up::Question},
                      PickerCase{kAcceptedElsewhere, Up::Picker, Detail::Hall},
                      PickerCase{kAcceptedElsewhere, Up::Question, Detail::Hall},
                      PickerCase{kCancelled, Up::Picker, Detail::Hall},
                      PickerCase{kCancelled, Up::Question, Detail::Hall}),
    [](const ::testing::TestParamInfo<PickerCase>& info) {
        return std::string(info.param.moved.name) +
               (info.param.up == Up::Picker ? "WithThePickerUp" : "WithItsQuestionOpen") +
               (info.param.detail == Detail::Hall ? "InTheHallDetail" : "");
    });

// The detail's labels as it comes on the screen, before anything it tells.
class FirstSight : public QObject {
  public:
    FirstSight() { qApp->installEventFilter(this); }
    ~FirstSight() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* detail = qobject_cast<COrderProcDlvyDetailDlg*>(watched);
        if (detail && event->type() == QEvent::Show && !event->spontaneous() && !seen) {
            seen = true;
            phone = LabelText(*detail, "phone");
            address = LabelText(*detail, "address");
        }
        return false;
    }
    bool seen = false;
    std::string phone, address;
};

// B7001's popup rings (B7002, younger, keeps it up), and the customer cancels B7001 at the
// platform: the status pass takes it, its row is stored cancelled with the customer's data
// masked, and it leaves the open orders. Staff press 접수 in the popup: the detail opens on the
// popup's copy, taken while the order was new, and shows the customer's phone and address masked
// as for any finished order, from its first sight on; the box says "주문 상태가 바뀌었습니다.\n현재
// 상태: 취소" (staff only pressed 접수: nothing was being processed). What the detail gives back
// leaves the stored row masked. (Earlier versions showed the popup's copy in the clear.)
TEST_F(ChangedOrderRoadTest, ThePopupsDetailOfAnOrderCancelledAndGoneShowsItsCustomerMasked) {
    clock.Advance(std::chrono::seconds(5));
    world.AddOrder("7002", "B7002");
    RealBoxes boxes;
    FirstSight firstSight;
    CTessaroDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    int popups = 0;
    bool failed = false, detailClosed = false;
    std::string phoneAfter, addressAfter;
    std::size_t boxesBefore = 0;
    TopWindowStaff staff([&](QWidget& top) {
        if (auto* popup = qobject_cast<CDeliveryPopupDlg*>(&top)) {
            if (++popups > 1) {
                Click(*popup, "btnClose");  // B7002's: not this test's
                return;
            }
            [&] {
                ASSERT_TRUE(PumpUntil([&] {
                    return Stored("7001", "order_status") == "O" && OrderWriterIdle();
                })) << folder.ReadLog();
                world.platform.SetStatus("7001", "5");
                ASSERT_TRUE(PumpUntil([&] {
                    return !IsOpen(dlg, "7001") && Stored("7001", "order_status") == "C" &&
                           OrderWriterIdle();
                })) << folder.ReadLog();
                ASSERT_TRUE(popup->isVisible()) << "the popup stays up while B7002 is new";
                boxesBefore = boxes.texts.size();
                Click(*popup, "btnAccept");
            }();
            if (HasFatalFailure() && !failed) {
                failed = true;
                dlg.OnClose();
            }
        } else if (auto* detail = qobject_cast<COrderProcDlvyDetailDlg*>(&top)) {
            phoneAfter = LabelText(*detail, "phone");
            addressAfter = LabelText(*detail, "address");
            if (const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR"); shots && *shots)
                detail->grab().save(QString::fromUtf8(shots) + "/popup_detail_cancelled_order.png");
            detailClosed = true;
            Click(*detail, "close");
        } else if (auto* box = qobject_cast<QMessageBox*>(&top)) {
            AnswerYesOrOk(*box);
        }
    });
    dlg.show();
    ASSERT_TRUE(PumpUntil([&] {
        return failed || (detailClosed && popups >= 2 && !QApplication::activeModalWidget() &&
                          OrderWriterIdle());
    })) << folder.ReadLog();
    if (failed) {
        dlg.OnDestroy();
        return;
    }
    End(dlg);

    ASSERT_TRUE(firstSight.seen);
    for (const std::string* shown :
         {&firstSight.phone, &firstSight.address, &phoneAfter, &addressAfter})
        for (const char* clear : {"010-1234-5678", "823", "101동", "1203호", "테헤란로 152"})
            EXPECT_EQ(shown->find(clear), std::string::npos) << *shown;
    EXPECT_EQ(firstSight.phone, "***-****-****");
    EXPECT_EQ(phoneAfter, "***-****-****");
    EXPECT_NE(firstSight.address.find("***"), std::string::npos) << firstSight.address;
    const std::vector<std::string> told(boxes.texts.begin() + boxesBefore, boxes.texts.end());
    EXPECT_EQ(std::count(told.begin(), told.end(), StateFollowed("취소")), 1)
        << testing::PrintToString(told);
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7001"), 0u);
    // The row keeps the masks the pass stored.
    EXPECT_EQ(ClearDelivery("cust_phone"), "***-****-****");
    EXPECT_EQ(ClearDelivery("addr_detail"), "***");
}

}  // namespace
