// A plain box of the main window's, one that does not wait its turn (the first-run notice, the
// printer page's question about a second printer), open when a new order comes, in this process
// against the loopback world: it steps aside for the popup and comes back after its detail.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "controls/pending_exchange.h"
#include "db/database.h"
#include "road_fixtures.h"
#include "settings/manage_dlg.h"
#include "settings/manage_printer_dlg.h"
#include "ui/delivery_popup_dlg.h"
#include "ui/modal_script.h"
#include "ui/order_proc_dlvy_agc_list_dlg.h"
#include "ui/order_proc_dlvy_call_dlg.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/tessaro_dlg.h"

namespace {

// A plain box of the window's, one that does not wait its turn, open when a new order comes.
enum class PlainBox { None, FirstRunNotice, SecondPrinterQuestion };

struct PlainBoxCase {
    const char* name;
    PlainBox box;
    bool handOver;  // 주문배달 → 생각대로 in the popup's detail; else the relay agency's fee
};

void PrintTo(const PlainBoxCase& c, std::ostream* out) {
    *out << c.name;
}

class PlainBoxAsideRoadTest : public OrderJournalRoadTest,
                              public ::testing::WithParamInterface<PlainBoxCase> {
  protected:
    // The printer rows QVST.mdb holds (-1: not read).
    int PrinterRows() const {
        Database db;
        if (db.Open(world.UserFile("QVST.mdb")) != 0) return -1;
        int rows = 0;
        try {
            db.Query("SELECT com_no FROM s_prt", {}, [&](const Row&) { ++rows; });
        } catch (const DbError&) {
            return -1;
        }
        return rows;
    }
    // Staff on the printer page, in one turn of the window's loop (a reload of the page between
    // two steps would take the new row's selection): 추가, the store on the port its printer
    // has, 저장. The question about a second printer on that port comes.
    static void AddASecondPrinterOnThePort(CManagePrinterDlg& page) {
        QTimer::singleShot(0, &page, [&page] {
            Click(page, "add");
            for (const auto& [name, text] : {std::pair{"store", LoopbackWorld::kStoreName},
                                             {"ticketCount", "1장"},
                                             {"receiptCount", "1장"},
                                             {"port", LoopbackWorld::kPrinterPort},
                                             {"speed", "9600"}}) {
                auto* combo = page.findChild<QComboBox*>(name);
                ASSERT_NE(combo, nullptr) << name;
                ASSERT_GE(combo->findText(text, Qt::MatchExactly), 0) << name << " " << text;
                combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
            }
            Click(page, "save");
        });
    }
};

constexpr char kFirstRunNoticeText[] =
    "프로그램 초기설정이 완료되었습니다.\n프린터 포트를 시험출력하여 확인해주세요.";
constexpr char kSecondPrinterQuestionText[] =
    "같은 가맹점에 같은 프린터 포트로 등록된 프린터가 이미 있습니다.\n저장하면 출력물이 두 번씩 "
    "인쇄됩니다. 저장하시겠습니까?";
constexpr char kNoPrinterRowHandOffText[] =
    "생각대로 접수 프로그램으로 주문을 보내지 못했습니다.\n매장의 프린터 포트가 설정되어 있지 "
    "않습니다.\n출력물 설정에서 프린터 포트를 확인해 주세요.\n포트를 설정한 뒤 주문배달에서 "
    "생각대로를 골라 다시 보내거나, 생각대로 접수 프로그램에 주문을 직접 입력해 주세요.";

// A plain box of the window's stands open (the first-run notice of a start with no printer row;
// the printer page's question about a second printer on the same port, after staff's 저장) when a
// new order comes, and its popup rings inside the box's loop. The box steps aside: it is not on
// the screen under the popup, nor while the accept's confirmation and the detail's other boxes
// are. Staff accept from the popup, and in that detail 주문배달 → the relay agency shows the fee,
// or 주문배달 → 생각대로 shows its outcome (one frame and "P2P 요청을 보냈습니다.", or with no
// printer row the box saying the order did not go); the detail closes. Then the box is back with
// its words, over no other window, is answered, and its answer acted on (예 to the question
// stores the second printer and says so). Without a box the same steps give the same outcome.
// Earlier versions counted the box under the popup as open: the detail's answers waited for it
// while staff could not reach it, the detail greyed for good, and the box stayed on the screen
// under the popup.
TEST_P(PlainBoxAsideRoadTest, APlainBoxStepsAsideForThePopupAndComesBackAfterItsDetail) {
    const PlainBoxCase c = GetParam();
    if (c.handOver) world.LinkAgency(LoopbackWorld::kSaenggakdaeroAgency, "P2P");
    // Only the order that comes while the box is open rings.
    world.platform.Unlist("7001");
    if (c.box == PlainBox::FirstRunNotice) ExecuteBesideTheProgram("QVST.mdb", "DELETE FROM s_prt");
    const char* boxText = c.box == PlainBox::FirstRunNotice          ? kFirstRunNoticeText
                          : c.box == PlainBox::SecondPrinterQuestion ? kSecondPrinterQuestionText
                                                                     : nullptr;
    const std::size_t run = folder.ReadLog().size();
    using Steady = std::chrono::steady_clock;
    Steady::time_point picked, outcome, closed, back;
    ShownBoxes boxes;
    QPointer<QMessageBox> plain;
    std::vector<std::string> plainShown;  // the box's words each time it showed
    std::vector<std::string> told;        // every other box
    bool twoBoxesAtOnce = false, plainUnderPopup = false, plainBackOverAWindow = false;
    bool detailClosed = false, plainBackEarly = false;
    QPointer<QWidget> shownWindow;  // the main window, for the box's picture
    BoxStaff boxStaff([&](QMessageBox& box, bool shown) {
        if (!shown) return;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != &box && window->isVisible() && qobject_cast<QMessageBox*>(window))
                twoBoxesAtOnce = true;
        if (!boxText || box.text().toStdString() != boxText) {
            told.push_back(box.text().toStdString());
            QTimer::singleShot(0, &box, [guard = QPointer<QMessageBox>(&box)] {
                if (guard && guard->isVisible()) PressYesOrOk(*guard);
            });
            return;
        }
        plain = &box;
        plainShown.push_back(box.text().toStdString());
        if (plainShown.size() == 1) {
            // Staff have not answered it when a new order comes.
            world.AddOrder("7003", "B7003");
            return;
        }
        back = Steady::now();
        plainBackEarly = plainBackEarly || !detailClosed;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != &box && window->isVisible() && qobject_cast<QDialog*>(window))
                plainBackOverAWindow = true;
        QTimer::singleShot(0, &box, [&, guard = QPointer<QMessageBox>(&box)] {
            if (!guard || !guard->isVisible()) return;
            if (const char* shots = std::getenv("ZENTOBA_SCREENSHOT_DIR")) {
                // The window as staff see it, the box over it where it stands.
                if (!shownWindow) return;
                QPixmap picture = shownWindow->grab();
                QPainter painter(&picture);
                painter.drawPixmap(guard->geometry().topLeft() - shownWindow->geometry().topLeft(),
                                   guard->grab());
                painter.end();
                picture.save(QString::fromUtf8(shots) + "/plain_box_back_" + c.name + ".png");
            }
            PressYesOrOk(*guard);
        });
    });
    PopupStaff popups([&](CDeliveryPopupDlg& popup, int) {
        if (plain && plain->isVisible()) plainUnderPopup = true;
        Click(popup, "btnAccept");
    });

    CTessaroDlg dlg;
    shownWindow = &dlg;
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog().substr(run);
    std::string fee;
    ModalScript detail;
    AcceptAndDeliver(detail, [&](COrderProcDlvyAgcListDlg& d) {
        picked = Steady::now();
        Pick(d, c.handOver ? LoopbackWorld::kSaenggakdaeroAgency.name : LoopbackWorld::kAgencyName);
    });
    if (c.handOver) {
        const std::string shows =
            c.box == PlainBox::FirstRunNotice ? kNoPrinterRowHandOffText : "P2P 요청을 보냈습니다.";
        detail.Then<COrderProcDlvyDetailDlg>([&, shows](COrderProcDlvyDetailDlg& d) {
            ASSERT_TRUE(PumpUntil([&] {
                return std::count(told.begin(), told.end(), shows) == 1 && BusyCount(&d) == 0;
            })) << "no outcome of the hand-off in the detail\n"
                << folder.ReadLog().substr(run);
            outcome = Steady::now();
            detailClosed = true;
            closed = Steady::now();
            Click(d, "close");
        });
    } else {
        detail
            .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
                ReadTheFeeAndClose(d, fee, run);
                outcome = Steady::now();
            })
            .Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
                detailClosed = true;
                closed = Steady::now();
                Click(d, "close");
            });
    }
    dlg.show();
    if (c.box == PlainBox::SecondPrinterQuestion) {
        // 설정 → 프린트출력 in the navigation panel.
        dlg.TabDlg().Navigate(34);
        ASSERT_TRUE(PumpUntil([&] { return dlg.Settings().Container() != nullptr; }));
        auto* manage = dynamic_cast<CManageDlg*>(dlg.Settings().Container());
        ASSERT_NE(manage, nullptr);
        CManagePrinterDlg& page = manage->PrinterPage();
        ASSERT_TRUE(PumpUntil([&] { return page.isVisible(); }));
        ASSERT_TRUE(PumpUntil([&] { return page.List().GetItemCount() == 1; }))
            << folder.ReadLog().substr(run);
        AddASecondPrinterOnThePort(page);
    } else if (c.box == PlainBox::None) {
        world.AddOrder("7003", "B7003");
    }
    const auto answered = [&] {
        switch (c.box) {
            case PlainBox::None:
                return true;
            case PlainBox::FirstRunNotice:
                // Its run has returned: the box is gone.
                return plainShown.size() >= 2 && !plain;
            case PlainBox::SecondPrinterQuestion:
                return plainShown.size() >= 2 && !plain &&
                       std::count(told.begin(), told.end(), "프린터 설정이 저장되었습니다.") == 1 &&
                       PrinterRows() == 2;
        }
        return false;
    };
    ASSERT_TRUE(PumpUntil([&] { return detail.Finished() && answered(); }))
        << "the box showed " << plainShown.size() << " time(s); the other boxes "
        << testing::PrintToString(told) << "\n"
        << folder.ReadLog().substr(run);
    End(dlg);

    EXPECT_EQ(popups.opened, 1);
    EXPECT_TRUE(RangSince(run, "7003"));
    EXPECT_EQ(world.platform.RequestsAbout(FakePlatform::kOrderOkPath, "7003"), 1u);
    if (!c.handOver) {
        EXPECT_FALSE(fee.empty());
    }
    EXPECT_EQ(world.printer.Times("[생각대로 배달대행 접수]"),
              c.handOver && c.box != PlainBox::FirstRunNotice ? 1u : 0u);
    EXPECT_FALSE(twoBoxesAtOnce);
    // The popup's detail and its call dialog asked about 7003: none of their answers waited.
    ExpectNoAnswerWaitedForABox(run, "7003");
    if (c.box == PlainBox::None) {
        EXPECT_FALSE(LogSinceHas(run, "a box steps aside for a new order's popup"));
        return;
    }
    EXPECT_FALSE(plainUnderPopup) << "the box stayed on the screen under the popup";
    EXPECT_FALSE(plainBackEarly) << "the box came back before the detail closed";
    EXPECT_FALSE(plainBackOverAWindow) << "the box came back over another window";
    ASSERT_EQ(plainShown.size(), 2u);
    EXPECT_EQ(plainShown[1], plainShown[0]) << "the box came back with other words";
    EXPECT_TRUE(LogSinceHas(run, "a box steps aside for a new order's popup"))
        << folder.ReadLog().substr(run);
    std::printf(
        "[ TIMES    ] %s: outcome %.2f s after the pick; box back %.2f s after the detail "
        "closed\n",
        c.name, std::chrono::duration<double>(outcome - picked).count(),
        std::chrono::duration<double>(back - closed).count());
}

INSTANTIATE_TEST_SUITE_P(
    , PlainBoxAsideRoadTest,
    ::testing::Values(
        PlainBoxCase{"NoBoxFee", PlainBox::None, false},
        PlainBoxCase{"NoBoxHandOver", PlainBox::None, true},
        PlainBoxCase{"FirstRunNoticeFee", PlainBox::FirstRunNotice, false},
        PlainBoxCase{"FirstRunNoticeHandOver", PlainBox::FirstRunNotice, true},
        PlainBoxCase{"SecondPrinterQuestionFee", PlainBox::SecondPrinterQuestion, false},
        PlainBoxCase{"SecondPrinterQuestionHandOver", PlainBox::SecondPrinterQuestion, true}),
    [](const ::testing::TestParamInfo<PlainBoxCase>& info) { return info.param.name; });

}  // namespace
