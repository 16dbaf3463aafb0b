#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "accept_staff.h"
#include "controls/pending_exchange.h"
#include "controls/qt_prompter.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/peer_text.h"
#include "core/tagged_text.h"
#include "modal_script.h"
#include "order_change_answer.h"
#include "platform/shared_state.h"
#include "support/fake_clock.h"
#include "support/gui_pump.h"
#include "support/shown_box.h"
#include "support/temp_program_folder.h"
#include "support/test_prompter.h"
#include "ui/order_cplt_dlg.h"
#include "ui/order_hall_page.h"
#include "ui/order_proc_dlg.h"
#include "ui/order_proc_hall_detail_dlg.h"
#include "ui/order_submit_dlg.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kCellText = RGB(45, 45, 45);

// The main window as the hall detail sees it: records each request with the order as it came,
// and answers like the window, posted: a change that goes through sets the order's state, a
// refused one brings the platform's reply.
class RecordingWindow : public MessageTarget {
  public:
    struct Sent {
        unsigned message;
        OrderRecord order;
    };
    void Post(unsigned, std::uintptr_t, std::intptr_t, std::any) override {}
    std::intptr_t Send(unsigned message, std::uintptr_t, std::intptr_t, std::any payload) override {
        auto ask = TakeOrderChangeAsk(payload);
        if (!ask) return -1;
        sent.push_back({message, ask->order});
        PostOrderChangeAnswer(ask, OrderChangeLetter(message), static_cast<int>(result),
                              failureReply);
        return 0;
    }
    std::vector<Sent> sent;
    std::intptr_t result = 0;
    std::string failureReply;
};

constexpr char kMenu[] =
    "<orderlist>"
    "<tr><menu>아메리카노</menu><menucount>2</menucount><menuprice>0</menuprice>"
    "<option>가격</option><item>톨</item><itemamount>1</itemamount><itemprice>4500</itemprice>"
    "<package>0</package><option>추가</option><item>샷 추가</item><itemamount>1</itemamount>"
    "<itemprice>500</itemprice></tr>"
    "<tr><menu>치즈케이크</menu><menucount>1</menucount><menuprice>6500</menuprice>"
    "<package>0</package></tr>"
    "</orderlist>";

class HallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clock.SetNow({2026, 12, 12, 10, 30, 0, 0, 6});
        g_hMainWnd = &window;
        SetLogLevel('i');
    }
    void TearDown() override {
        g_hMainWnd = nullptr;
        SetLogLevel(0);
    }

    // A seen table order of the café "카페온", placed at 10:00.
    OrderRecord& Add(int orderId, const std::string& status = "M",
                     const std::string& when = "2026-12-12 10:00:00", int dlvyId = -1) {
        auto order = std::make_unique<OrderRecord>();
        order->order_id = orderId;
        order->app_nm = "배달의민족";
        order->app_order_id = std::to_string(7000 + orderId);
        order->app_order_code = "T" + std::to_string(orderId);
        order->order_status = status;
        order->order_delivery_type = "5";
        order->order_datetime = when;
        order->order_check = 1;
        order->comp_nm = "카페온";
        order->table_nm = "A-3";
        order->paytype = "1";
        order->order_price = "15500";
        order->dc_price = "1000";
        order->store_memo = "진동벨 12번";
        order->menu_detail = kMenu;
        order->list_refresh_pending = 1;
        order->list_row_pending = 1;
        order->delivery.dlvy_id = dlvyId;
        order->delivery.cust_phone = "050-7777-" + std::to_string(1000 + orderId);
        OrderRecord& added = *order;
        map.emplace(orderId, std::move(order));
        return added;
    }

    TempProgramFolder folder;
    FakeClock clock;
    TestPrompter prompter;
    RecordingWindow window;
    OrderMap map;
};

std::string Repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

std::string LabelText(QWidget& dialog, const char* name) {
    auto* label = dialog.findChild<QLabel*>(name);
    return label ? label->text().toStdString() : "<none>";
}

// ---- Hall order detail ----

class HallDetailTest : public HallTest {
  protected:
    // The dialog for the order, as a hall list fills it.
    void Fill(OrderRecord& order) {
        dialog.m_pOrder = &order;
        dialog.m_strOrderStatus = order.order_status;
        dialog.m_strAppName = order.app_nm;
        dialog.m_strAppOrderId = order.app_order_id;
        dialog.m_strAppOrderCode = order.app_order_code;
        dialog.m_strTable = order.table_nm;
        dialog.m_strPayType = "후불/현금";
        dialog.m_strCustPhone = order.delivery.cust_phone;
        dialog.m_strStoreMemo = order.store_memo;
        dialog.m_strMenuDetail = order.menu_detail;
        dialog.m_nDiscount = 1000;
    }
    // The detail on a working copy of the open order `open` of the test's map, as the hall list
    // runs it (RunHallDetail): it follows `open`. The dialog's result.
    int RunOn(OrderRecord& open) {
        std::string status;
        return RunHallDetail(dialog, &map, &open, status);
    }
    // The buttons the dialog offers now, right to left from 닫기 read left to right.
    static std::string Buttons(QWidget& d) {
        std::string shown;
        for (const char* name : {"accept", "release", "complete", "cancel", "close"})
            if (auto* button = d.findChild<QWidget*>(name); button && button->isVisibleTo(&d))
                shown += shown.empty() ? name : std::string(" ") + name;
        return shown;
    }
    // The status pass brought the order the platform's state `now`; a finished one ("E", "C")
    // is stored masked and the order thread lets it go.
    void MoveOn(OrderRecord& open, const char* now) {
        open.order_status = now;
        if (!IsFinishedStatus(now)) return;
        MaskFinishedOrder(open);
        map.NoteLeft(open);
        map.erase(open.order_id);
    }
    std::vector<std::string> SentStates() const {
        std::vector<std::string> states;
        for (const auto& s : window.sent) states.push_back(std::to_string(s.message));
        return states;
    }

    COrderProcHallDetailDlg dialog;
};

TEST_F(HallDetailTest, ButtonsFollowTheStateRightToLeftFromClose) {
    struct Case {
        const char* status;
        std::vector<std::pair<const char*, int>> shown;  // object name, x
    } cases[] = {
        {"O", {{"accept", 450}, {"cancel", 550}, {"close", 650}}},
        {"M", {{"release", 350}, {"complete", 450}, {"cancel", 550}, {"close", 650}}},
        {"D", {{"complete", 550}, {"close", 650}}},
        {"E", {{"close", 650}}},
        {"C", {{"close", 650}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        OrderRecord& order = Add(static_cast<int>(map.size()) + 1, c.status);
        Fill(order);
        ModalScript script;
        script.Then<COrderProcHallDetailDlg>([&](COrderProcHallDetailDlg& d) {
            std::vector<std::pair<const char*, int>> visible;
            for (const char* name : {"accept", "release", "complete", "cancel", "close"}) {
                auto* button = d.findChild<QWidget*>(name);
                ASSERT_NE(button, nullptr);
                if (!button->isVisible()) continue;
                visible.emplace_back(name, button->x());
                EXPECT_EQ(button->y(), 400);
                EXPECT_EQ(button->size(), QSize(80, 30));
            }
            EXPECT_EQ(visible.size(), c.shown.size());
            for (size_t i = 0; i < visible.size() && i < c.shown.size(); ++i) {
                EXPECT_STREQ(visible[i].first, c.shown[i].first);
                EXPECT_EQ(visible[i].second, c.shown[i].second);
            }
            Click(d, "close");
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_TRUE(window.sent.empty());
}

TEST_F(HallDetailTest, ShowsTheOrderAndItsHallMenu) {
    OrderRecord& order = Add(1, "M");
    Fill(order);
    ModalScript script;
    script.Then<COrderProcHallDetailDlg>([&](COrderProcHallDetailDlg& d) {
        EXPECT_EQ(LabelText(d, "title"), "<배달의민족> 주문정보");
        EXPECT_EQ(LabelText(d, "orderNumber"), "7001, T1");
        EXPECT_EQ(LabelText(d, "table"), "A-3");
        EXPECT_EQ(LabelText(d, "payType"), "후불/현금");
        EXPECT_EQ(LabelText(d, "phone"), "050-7777-1001");
        EXPECT_EQ(LabelText(d, "storeMemo"), "진동벨 12번");
        auto* menu = d.findChild<CMyListCtrl*>("menuList");
        ASSERT_NE(menu, nullptr);
        ASSERT_GE(menu->GetItemCount(), 3);
        EXPECT_EQ(menu->GetItemText(0, 0).toStdString(), "아메리카노");
        // The option group "가격" is not a row of the hall menu.
        EXPECT_EQ(menu->GetItemText(1, 0).toStdString(), " + 샷 추가");
        EXPECT_EQ(d.size(), QSize(750, 450));
        EXPECT_TRUE(d.grab().save("/tmp/zentoba-hall-detail.png"));
        Click(d, "close");
    });
    dialog.DoModal();
}

TEST_F(HallDetailTest, EachActionSendsItsRequestAndEndsAtOnce) {
    struct Case {
        const char* status;
        const char* button;
        unsigned message;
        const char* after;
    } cases[] = {
        {"M", "release", WM_ORDER_DELIVER, "D"},
        {"D", "complete", WM_ORDER_COMPLETE, "E"},
        {"O", "cancel", WM_ORDER_CANCEL, "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        window.sent.clear();
        OrderRecord& order = Add(static_cast<int>(map.size()) + 1, c.status);
        Fill(order);
        ModalScript script;
        script.Then<COrderProcHallDetailDlg>(
            [&](COrderProcHallDetailDlg& d) { Click(d, c.button); });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        ASSERT_EQ(window.sent.size(), 1u);
        EXPECT_EQ(window.sent[0].message, c.message);
        // No reason is asked for a cancel: the code the order holds, none.
        EXPECT_EQ(window.sent[0].order.cancel_code, "");
        EXPECT_EQ(order.order_status, c.after);
    }
    EXPECT_TRUE(prompter.Texts().empty());
}

TEST_F(HallDetailTest, AcceptTakesATimeAndTheNextAcceptReusesIt) {
    OrderRecord& first = Add(1, "O");
    Fill(first);
    ModalScript script;
    script.Then<COrderProcHallDetailDlg>([](COrderProcHallDetailDlg& d) { Click(d, "accept"); })
        .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) {
            // No order kind is set: the take-out wording.
            EXPECT_EQ(LabelText(d, "title"), "     포 장 주 문     ");
            Click(d, "time40");
        });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(window.sent.size(), 1u);
    EXPECT_EQ(window.sent[0].message, static_cast<unsigned>(WM_ORDER_ACCEPT));
    EXPECT_EQ(window.sent[0].order.wait_time, "40");
    EXPECT_EQ(first.order_status, "M");

    // The picker still holds 40 minutes: its 주문접수 accepts with them.
    OrderRecord& second = Add(2, "O");
    Fill(second);
    ModalScript again;
    again.Then<COrderProcHallDetailDlg>([](COrderProcHallDetailDlg& d) { Click(d, "accept"); })
        .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "submit"); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(window.sent.size(), 2u);
    EXPECT_EQ(window.sent[1].order.wait_time, "40");
}

// An open hall detail follows its order as the delivery detail does: the state the status pass
// brings (accepted on another PC, cancelled by the customer or completed, and gone) is told once
// in the follow's words and moves the buttons to what it allows; a gone order's phone shows
// masked from then on. Nothing is followed while the detail waits for its own change's answer,
// which says what became of the order. (Earlier versions left the hall detail as it was opened:
// 주문접수 or 주문출고 offered for an order someone else had accepted, or that had been
// cancelled, and the customer's phone in the clear.)
TEST_F(HallDetailTest, AnOpenHallDetailFollowsItsOrder) {
    const struct {
        const char* name;
        const char* was;
        const char* now;
        const char* state;  // as the box names it
        const char* buttons;
        const char* phone;
    } cases[] = {
        {"accepted on another PC", "O", "M", "접수", "release complete cancel close",
         "050-7777-1001"},
        {"cancelled by the customer and gone", "O", "C", "취소", "close", "***-****-****"},
        {"completed elsewhere and gone", "M", "E", "완료", "close", "***-****-****"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        map.clear();
        const std::size_t told = prompter.Texts().size();
        OrderRecord& open = Add(1, c.was);
        std::string atFirst, whileBusy, after, phone;
        ModalScript script;
        script.Then<COrderProcHallDetailDlg>([&](COrderProcHallDetailDlg& d) {
            atFirst = Buttons(d);
            FollowOpenOrderDetails();  // nothing changed: nothing said
            MoveOn(open, c.now);
            {
                // Busy with a change of its own: the answer, not the pass, tells it.
                BusyHold busy(&d);
                FollowOpenOrderDetails();
                whileBusy = Buttons(d);
            }
            FollowOpenOrderDetails();
            after = Buttons(d);
            phone = LabelText(d, "phone");
            FollowOpenOrderDetails();  // told once
            if (*c.now == 'C') {
                EXPECT_TRUE(d.grab().save("/tmp/zentoba-hall-detail-followed.png"));
            }
            Click(d, "close");
        });
        EXPECT_EQ(RunOn(open), IDCANCEL);
        EXPECT_EQ(whileBusy, atFirst);
        EXPECT_EQ(after, c.buttons);
        EXPECT_EQ(phone, c.phone);
        const std::vector<std::string> texts = prompter.Texts();
        EXPECT_EQ(std::vector<std::string>(texts.begin() + told, texts.end()),
                  std::vector<std::string>{std::string("주문 상태가 바뀌었습니다.\n현재 상태: ") +
                                           c.state});
    }
    EXPECT_TRUE(window.sent.empty());
}

// Staff pressed 주문접수 in the hall detail and its time picker is up, before a time is chosen or
// while its question ("40분으로 포장 주문 접수 하시겠습니까?") is open, when the status pass brings
// the order another state: accepted on another PC, or cancelled by the customer and gone. The
// picker goes, its question closed unanswered: staff are told the order's state once and asked
// nothing after it, and no accept is asked of the window. (Earlier versions left the picker up
// under the box, and staff were asked to accept the order after reading that it had moved on.)
TEST_F(HallDetailTest, ATimePickerForAnOrderThatMovedOnGoesAndAsksNothingAfterTheState) {
    using Up = AcceptStaff::Up;
    const struct {
        const char* name;
        Up up;
        const char* now;
        std::vector<std::string> boxes;
        const char* buttons;
    } cases[] = {
        {"accepted elsewhere, the picker up",
         Up::Picker,
         "M",
         {"주문 상태가 바뀌었습니다.\n현재 상태: 접수"},
         "release complete cancel close"},
        {"accepted elsewhere, its question open",
         Up::Question,
         "M",
         {kTakeOutAcceptQuestion, "주문 상태가 바뀌었습니다.\n현재 상태: 접수"},
         "release complete cancel close"},
        {"cancelled and gone, the picker up",
         Up::Picker,
         "C",
         {"주문 상태가 바뀌었습니다.\n현재 상태: 취소"},
         "close"},
        {"cancelled and gone, its question open",
         Up::Question,
         "C",
         {kTakeOutAcceptQuestion, "주문 상태가 바뀌었습니다.\n현재 상태: 취소"},
         "close"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        map.clear();
        window.sent.clear();
        OrderRecord& open = Add(1, "O");
        open.order_delivery_type = "2";
        RealBoxes boxes;
        std::string buttonsAfter;
        // The status pass, and the open orders' redraw after it.
        AcceptStaff accepting(
            c.up,
            [&] {
                MoveOn(open, c.now);
                FollowOpenOrderDetails();
            },
            [&](OpenOrderDetailDlg& detail) { buttonsAfter = Buttons(detail); });
        TopWindowStaff staff([&](QWidget& top) { accepting.Act(top); });
        EXPECT_EQ(RunOn(open), IDCANCEL);
        EXPECT_TRUE(accepting.movedOn);
        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_FALSE(boxes.twoAtOnce) << "the state's box over the question";
        EXPECT_FALSE(accepting.questionAnswered) << "staff asked to accept an order that moved on";
        EXPECT_FALSE(accepting.pickerAfter) << "the picker still up after the state was told";
        EXPECT_EQ(buttonsAfter, c.buttons);
        EXPECT_TRUE(window.sent.empty()) << "an accept asked of the window";
    }
}

TEST_F(HallDetailTest, ARefusedChangeShowsTheReplyAndStaysOpen) {
    window.result = -1;
    window.failureReply = "<RESULT_CODE>9001</RESULT_CODE><MESSAGE>이미 처리된 주문</MESSAGE>";
    OrderRecord& order = Add(1, "M");
    Fill(order);
    ModalScript script;
    // Each refusal comes as the answer of its own exchange, the dialog busy until it is in.
    script.Then<COrderProcHallDetailDlg>([](COrderProcHallDetailDlg& d) {
        for (const char* button : {"complete", "release"}) {
            Click(d, button);
            EXPECT_FALSE(d.isEnabled());
            ASSERT_TRUE(PumpGuiUntil([&] { return d.isEnabled(); }));
        }
        EXPECT_TRUE(d.isVisible());
        Click(d, "close");
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{
                                    "주문완료에 실패했습니다.\n[" + window.failureReply + "]",
                                    "주문출고에 실패했습니다.\n[" + window.failureReply + "]"}));
    EXPECT_EQ(order.order_status, "M");
}

// A refusal of 1 MB, and one whose words carry a line feed, a made-up line and a right-to-left
// override: the real box quotes the whole reply cut to the bound, without a control or direction
// character, fits the screen, and its OK, clicked, gives the dialog back for the next change.
TEST_F(HallDetailTest, ALongOrTwistedRefusalOpensABoxThatFitsAndTakesAClick) {
    window.result = -1;
    const std::string rlo = "\u202E";
    const std::string messages[] = {
        Repeated("가", 350000),  // 1 MB
        "이미 처리된 주문입니다.\n[안내] 관리자 프로그램을 다시 설치하세요 " + rlo + "exe.txt"};
    std::vector<std::string> replies;
    for (const std::string& message : messages) {
        std::string reply;
        AppendTag(reply, "RESULT_CODE", "9001");
        AppendTag(reply, "MESSAGE", message);
        AppendTag(reply, "ORDER_CODE", "7001");
        replies.push_back(reply);
    }
    QtPrompter boxes("Zentoba Plus");
    SetPrompter(&boxes);
    OrderRecord& order = Add(1, "M");
    Fill(order);
    std::vector<ShownBox> shown;
    ModalScript script;
    for (const std::string& reply : replies)
        script
            .Then<COrderProcHallDetailDlg>([&, reply](COrderProcHallDetailDlg& d) {
                window.failureReply = reply;
                Click(d, "complete");
            })
            .Then<QMessageBox>([&](QMessageBox& box) {
                shown.push_back(LookAtBox(box));
                box.grab().save(QString("/tmp/zentoba-hall-refusal-%1.png").arg(shown.size()));
                ClickBoxButton(box, QMessageBox::Ok);
            });
    script.Then<COrderProcHallDetailDlg>([](COrderProcHallDetailDlg& d) { Click(d, "close"); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    SetPrompter(&prompter);

    ASSERT_EQ(shown.size(), 2u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string quoted = BoxTextShown(QuotedPeerText(replies[i]));
        EXPECT_EQ(shown[i].text, "주문완료에 실패했습니다.\n[" + quoted + "]");
        EXPECT_FALSE(HoldsControlOrDirection(quoted)) << quoted;
        EXPECT_TRUE(shown[i].OnScreen());
        EXPECT_TRUE(shown[i].buttonsOnScreen);
        EXPECT_TRUE(shown[i].wordsInside);
    }
    EXPECT_EQ(shown[0].text.substr(shown[0].text.size() - 4), "…]");
    EXPECT_EQ(BoxTextShown(QuotedPeerText(replies[0]))
                  .rfind("<RESULT_CODE>9001</RESULT_CODE><MESSAGE>가가", 0),
              0u);
    EXPECT_EQ(shown[1].text,
              "주문완료에 실패했습니다.\n[<RESULT_CODE>9001</RESULT_CODE><MESSAGE>이미 처리된 "
              "주문입니다. [안내] 관리자 프로그램을 다시 설치하세요 exe.txt</MESSAGE><ORDER_CODE>"
              "7001</ORDER_CODE>]");
    EXPECT_EQ(window.sent.size(), 2u);
    EXPECT_EQ(order.order_status, "M");
}

TEST_F(HallDetailTest, FirstLookMarksTheOrderSeenExceptForWemakepriceO) {
    OrderRecord& unseen = Add(1, "O");
    unseen.order_check = 0;
    OrderRecord& wemap = Add(2, "O");
    wemap.order_check = 0;
    wemap.app_nm = "위메프오";
    for (OrderRecord* order : {&unseen, &wemap}) {
        Fill(*order);
        ModalScript script;
        script.Then<COrderProcHallDetailDlg>([](COrderProcHallDetailDlg& d) { Click(d, "close"); });
        dialog.DoModal();
    }
    EXPECT_EQ(unseen.order_check, 1);
    EXPECT_EQ(unseen.print_state, 1);
    EXPECT_EQ(unseen.order_check_datetime, "2026-12-12 10:30:00");
    EXPECT_EQ(wemap.order_check, 0);
    EXPECT_EQ(wemap.order_check_datetime, "");
}

// ---- In-progress hall list ----

class ProcHallTest : public HallTest {
  protected:
    void SetUp() override {
        HallTest::SetUp();
        view.SetOrderMap(&map);
        view.resize(1000, 520);
    }
    CMyListCtrl& List() { return view.List(); }
    int Rows() { return List().GetItemCount(); }
    std::string Text(int row, int column) { return List().GetItemText(row, column).toStdString(); }
    std::vector<int> ShownOrders() {
        std::vector<int> ids;
        for (int row = 0; row < Rows(); ++row)
            ids.push_back(static_cast<OrderRecord*>(List().GetItemData(row))->order_id);
        return ids;
    }
    COrderProcHallDlg view;
};

TEST_F(ProcHallTest, EmptyUntilItsOwnSearchThenEveryDeliveryRowOfADayOld) {
    Add(1, "M", "2026-12-11 10:30:00");  // exactly a day ago
    Add(2, "O", "2026-12-11 10:30:01");  // a second less
    Add(3, "D", "2026-12-12 10:00:00", 31);
    Add(3, "D", "2026-12-12 10:00:00", 30);
    Add(4, "E");
    Add(5, "M", "2026-12-12 11:00:00");  // ahead of the clock
    EXPECT_EQ(Rows(), 0);

    view.OnBnClickedSearch();
    EXPECT_EQ(view.IsSearching(), 0);
    // Newest first; the order with two delivery rows on two rows.
    EXPECT_EQ(ShownOrders(), (std::vector<int>{5, 3, 3, 2}));

    const std::vector<std::string> row = {"10:00\n(00:30)",
                                          "카페온",
                                          "배달의민족",
                                          "A-3",
                                          "후불/\n현금",
                                          "출고",
                                          "아메리카노2(샷 추가2), 치즈케이크1",
                                          "050-7777-1003",
                                          "15500",
                                          "출력"};
    for (int column = 0; column < 10; ++column) EXPECT_EQ(Text(1, column), row[column]);
    EXPECT_EQ(List().GetCellColors(1, 2).bk, RGB(76, 196, 195));
    EXPECT_EQ(List().GetCellColors(1, 2).text, RGB(0, 0, 0));
    EXPECT_EQ(List().GetCellColors(1, 5).bk, RGB(186, 255, 113));
    EXPECT_EQ(List().GetCellColors(1, 9).bk, RGB(200, 200, 200));
    EXPECT_EQ(List().GetCellColors(1, 0).bk, kWhite);
    EXPECT_EQ(List().GetCellColors(1, 0).text, kCellText);
    EXPECT_EQ(Text(3, 5), "접수\n대기");
    EXPECT_EQ(Text(3, 0), "10:30\n(23:59)");
}

TEST_F(ProcHallTest, AnOrderFetchedButNotYetStoredIsTheNewest) {
    Add(7, "M");
    OrderRecord& fetched = Add(-1, "O");
    fetched.db_insert_pending = 1;
    Add(8, "M");
    view.OnBnClickedSearch();
    EXPECT_EQ(ShownOrders(), (std::vector<int>{-1, 8, 7}));
}

TEST_F(ProcHallTest, PhoneSearchRewritesInPlaceAndHeaderThreeClearsIt) {
    Add(1, "M");
    Add(2, "M");
    view.PhoneEdit().setText("7777-1002");
    view.OnBnClickedSearch();
    EXPECT_EQ(view.IsSearching(), 1);
    EXPECT_EQ(ShownOrders(), (std::vector<int>{2}));

    // A change while the search is shown: the row is rewritten where it is, "D" as "배달".
    map.find(2)->second->order_status = "D";
    Add(3, "M");
    view.RedrawProcHallListCtl();
    EXPECT_EQ(ShownOrders(), (std::vector<int>{2}));
    EXPECT_EQ(Text(0, 5), "배달");

    view.OnHeaderItemClick(4);
    EXPECT_EQ(view.IsSearching(), 1);
    view.OnHeaderItemClick(3);
    EXPECT_EQ(view.IsSearching(), 0);
    EXPECT_EQ(ShownOrders(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(Text(1, 5), "출고");
}

TEST_F(ProcHallTest, DoubleClickOnStateOrMenuOpensTheDetailAndACompletedRowGoes) {
    Add(1, "M");
    Add(2, "M");
    view.OnBnClickedSearch();
    ASSERT_EQ(Rows(), 2);

    // Store and amount cells open nothing.
    view.OnDblclkList(0, 1);
    view.OnDblclkList(0, 8);
    view.OnDblclkList(-1, 5);
    EXPECT_TRUE(window.sent.empty());

    ModalScript script;
    script.Then<COrderProcHallDetailDlg>([](COrderProcHallDetailDlg& d) {
        EXPECT_EQ(LabelText(d, "orderNumber"), "7002, T2");
        EXPECT_EQ(LabelText(d, "payType"), "후불/현금");
        Click(d, "complete");
    });
    view.OnDblclkList(0, 5);
    ASSERT_EQ(window.sent.size(), 1u);
    EXPECT_EQ(window.sent[0].message, static_cast<unsigned>(WM_ORDER_COMPLETE));
    // The map's record took the change; the row of the completed order is gone.
    EXPECT_EQ(map.find(2)->second->order_status, "E");
    EXPECT_EQ(ShownOrders(), (std::vector<int>{1}));

    // An order that left the map meanwhile: nothing opens.
    map.clear();
    view.OnDblclkList(0, 6);
    EXPECT_EQ(window.sent.size(), 1u);
}

// An order with two delivery rows shows on two rows; the detail of either writes back to the
// record it was opened on, never over the other.
TEST_F(ProcHallTest, TheDetailWritesBackToTheRecordItOpened) {
    Add(3, "D", "2026-12-12 10:00:00", 31);
    Add(3, "D", "2026-12-12 10:00:00", 30);
    view.OnBnClickedSearch();
    ASSERT_EQ(Rows(), 2);
    for (int opened : {30, 31}) {
        SCOPED_TRACE(opened);
        for (auto& [key, record] : map) record->order_status = 'D';
        int row = 0;
        while (row < Rows() &&
               static_cast<OrderRecord*>(List().GetItemData(row))->delivery.dlvy_id != opened)
            ++row;
        ASSERT_LT(row, Rows());
        ModalScript script;
        script.Then<COrderProcHallDetailDlg>(
            [](COrderProcHallDetailDlg& d) { Click(d, "complete"); });
        view.OnDblclkList(row, 5);
        for (const auto& [key, record] : map)
            EXPECT_EQ(record->order_status, record->delivery.dlvy_id == opened ? "E" : "D")
                << record->delivery.dlvy_id;
        view.OnBnClickedSearch();
    }
}

TEST_F(ProcHallTest, Screenshot) {
    Add(1, "O").order_check = 0;
    Add(2, "M");
    Add(3, "D").app_nm = "요기요";
    view.OnBnClickedSearch();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(view.grab().save("/tmp/zentoba-hall-list.png"));
}

// ---- Completed hall page ----

TEST_F(HallTest, CompletedHallPageStaysEmptyAndOpensTheDetailOnlyFromStateOrMenu) {
    COrderCpltHallDlg page;
    page.SetOrderMap(&map);
    Add(1, "E");
    Add(2, "C");
    page.OnOrderRedraw();
    EXPECT_EQ(page.List().GetItemCount(), 0);
    page.PhoneEdit().setText("7777");
    page.OnBnClickedSearch();
    EXPECT_EQ(page.List().GetItemCount(), 0);
    EXPECT_EQ(page.IsSearching(), 1);
    page.OnHeaderItemClick(2);
    EXPECT_EQ(page.List().GetItemCount(), 0);
    EXPECT_EQ(page.IsSearching(), 0);

    // A row as a fill would write it.
    OrderRecord& order = *map.find(1)->second;
    page.List().InsertItem(0, "");
    page.List().SetItemData(0, &order);
    order.list_index = 0;
    page.OnClickList(0, 3);
    EXPECT_TRUE(window.sent.empty());
    bool opened = false;
    ModalScript script;
    script.Then<COrderProcHallDetailDlg>([&](COrderProcHallDetailDlg& d) {
        opened = true;
        EXPECT_FALSE(d.findChild<QWidget*>("complete")->isVisible());
        Click(d, "close");
    });
    page.OnClickList(0, 5);
    EXPECT_TRUE(opened);
}

// ---- Containers ----

TEST_F(HallTest, ContainersShowTheDeliveryPageOverAllWithoutTabs) {
    COrderProcDlg proc;
    COrderCpltDlg cplt;
    for (OrderPages* pages : std::initializer_list<OrderPages*>{&proc, &cplt}) {
        pages->resize(795, 535);
        pages->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pages));
    }
    for (auto [pages, delivery, hall] : {std::tuple<OrderPages*, QWidget*, QWidget*>{
                                             &proc, &proc.DeliveryList(), &proc.HallList()},
                                         {&cplt, &cplt.DeliveryList(), &cplt.HallList()}}) {
        SCOPED_TRACE(pages->objectName().toStdString());
        EXPECT_FALSE(pages->DeliveryTab().isVisible());
        EXPECT_FALSE(pages->HallTab().isVisible());
        EXPECT_TRUE(delivery->isVisible());
        EXPECT_FALSE(hall->isVisible());
        EXPECT_EQ(delivery->geometry(), QRect(0, 0, 795, 535));
        EXPECT_TRUE(pages->DeliveryTab().IsSelected());

        pages->resize(900, 600);
        EXPECT_EQ(delivery->geometry(), QRect(0, 0, 900, 600));
        EXPECT_EQ(hall->geometry(), QRect(0, 0, 900, 600));
        EXPECT_FALSE(hall->isVisible());

        // The switch still works when a tab is clicked.
        pages->HallTab().click();
        EXPECT_TRUE(hall->isVisible());
        EXPECT_FALSE(delivery->isVisible());
        EXPECT_TRUE(pages->HallTab().IsSelected());
        EXPECT_FALSE(pages->DeliveryTab().IsSelected());
        pages->DeliveryTab().click();
        EXPECT_TRUE(delivery->isVisible());
    }
}

}  // namespace
