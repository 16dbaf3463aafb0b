#include "ui/order_proc_dlvy_detail_dlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QWindow>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "accept_staff.h"
#include "controls/my_list_ctrl.h"
#include "core/log.h"
#include "core/messages.h"
#include "db/dao.h"
#include "db/database.h"
#include "db/order_dao.h"
#include "delivery_call_answer.h"
#include "modal_script.h"
#include "order_change_answer.h"
#include "platform/delivery_row.h"
#include "platform/journal_recovery.h"
#include "platform/order_export.h"
#include "platform/order_journal.h"
#include "platform/order_store.h"
#include "platform/shared_state.h"
#include "support/fake_clock.h"
#include "support/gui_pump.h"
#include "support/temp_program_folder.h"
#include "support/test_prompter.h"
#include "ui/order_cancel_dlg.h"
#include "ui/order_change_text.h"
#include "ui/order_proc_dlvy_agc_list_dlg.h"
#include "ui/order_proc_dlvy_call_dlg.h"
#include "ui/order_proc_dlvy_dlg.h"
#include "ui/order_submit_dlg.h"
#include "ui/print_button_dlg.h"

namespace {

// The main window as the dialog sees it: records every request with a copy of the order as it
// arrived and the order change text the window would build from it, and answers like the
// window: a change that goes through sets the order's status letter, a failed one writes the
// platform client's reply.
class RecordingWindow : public MessageTarget {
  public:
    struct Sent {
        unsigned message;
        OrderRecord order;
        bool withReply;
        std::string changeText;
    };

    void Post(unsigned message, std::uintptr_t, std::intptr_t, std::any) override {
        posted.push_back(message);
    }
    std::intptr_t Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                       std::any payload) override {
        if (auto ask = TakeOrderChangeAsk(payload)) {
            const char* letter = OrderChangeLetter(message);
            sent.push_back({message, ask->order, true, OrderChangeText(ask->order, letter)});
            PostOrderChangeAnswer(ask, letter, static_cast<int>(result), failureReply, verdict,
                                  state);
            ++asked;
            return 0;
        }
        if (auto ask = TakeDeliveryCallAsk(payload)) {
            DeliveryCallOutcome outcome;
            outcome.order = ask->order;
            if (message == WM_DELIVERY_FEE_CHECK) {
                // The agency's fee, as the dispatcher writes it.
                sent.push_back({message, {}, true, ask->request});
                outcome.reply =
                    "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><DLVY_CHARGE>3000"
                    "</DLVY_CHARGE><DLVY_SURCHARGE>0</DLVY_SURCHARGE><PICKUP_MIN_TIME>10,20"
                    "</PICKUP_MIN_TIME><DISTANCE>900</DISTANCE>";
            } else if (deliveryRefusal.empty()) {
                // The agency took the rider's call.
                sent.push_back({message, ask->order, true, ask->request});
                outcome.order.delivery.dlvy_status = "1";
                outcome.reply = "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE>";
            } else {
                sent.push_back({message, ask->order, true, ask->request});
                outcome.result = -2;
                outcome.reply = deliveryRefusal;
            }
            PostDeliveryCallAnswer(ask, outcome);
            return 0;
        }
        auto* order = reinterpret_cast<OrderRecord*>(wParam);
        auto* reply = reinterpret_cast<std::string*>(lParam);
        Sent sent{message, order ? *order : OrderRecord{}, reply != nullptr, ""};
        const char* letter = message == WM_ORDER_ACCEPT ? "M" : "C";
        if (order && message != WM_PRINT_ORDER) sent.changeText = OrderChangeText(*order, letter);
        this->sent.push_back(sent);
        if (message == WM_PRINT_ORDER || !order) return 0;
        if (result != 0) {
            if (reply) *reply = failureReply;
            return result;
        }
        order->order_status = letter;
        return 0;
    }

    std::vector<unsigned> Messages() const {
        std::vector<unsigned> messages;
        for (const Sent& s : sent) messages.push_back(s.message);
        return messages;
    }

    std::vector<Sent> sent;
    std::vector<unsigned> posted;
    // The agency's refusal of a submit, modify or cancel; none: it takes them.
    std::string deliveryRefusal;
    std::intptr_t result = 0;
    std::string failureReply;
    // What a change the platform took comes to, as the window finds the open order.
    OrderChangeVerdict verdict = OrderChangeVerdict::Applied;
    std::string state;
    int asked = 0;
};

class RecordingExport : public OrderExport {
  public:
    void ExportOrderToPos(const OrderRecord& order) override { pos.push_back(order.order_status); }
    int IsDeliveryProgramConnected() override { return connected; }
    int InsertDeliveryProgramOrder(const OrderRecord& order) override {
        deliveryProgram.push_back(order.order_status);
        return 0;
    }
    std::vector<std::string> pos;
    std::vector<std::string> deliveryProgram;
    int connected = 1;
};

// A delivery order of 짜장면 and 탕수육 with a coupon and a delivery tip, already looked at.
OrderRecord FixedOrder(const std::string& status = "O", const std::string& kind = "1") {
    OrderRecord order;
    order.order_id = 7;
    order.app_nm = "Zentoba";
    order.app_order_id = "7001";
    order.app_order_code = "A7001";
    order.app_comp_nm = "홍콩반점 역삼점";
    order.app_link_code = "SP17";
    order.comp_nm = "홍콩반점";
    order.order_datetime = "2026-12-12 10:20:00";
    order.paytype = "3";
    order.order_check = 1;
    order.order_delivery_type = kind;
    order.order_status = status;
    order.order_price = "31000";
    order.store_memo = "단무지 많이 주세요";
    order.dlvy_memo = "문 앞에 두고 벨 눌러주세요";
    order.cust_phone = "050-1234-5678";
    order.menu_detail =
        "<orderlist>"
        "<tr><menu>짜장면</menu><menucount>2</menucount><menuprice>6000</menuprice>"
        "<package>0</package><option>추가</option><item>곱빼기</item>"
        "<itemamount>1</itemamount><itemprice>1000</itemprice></tr>"
        "<tr><menu>탕수육</menu><menucount>1</menucount><menuprice>15000</menuprice>"
        "<package>0</package></tr>"
        "</orderlist>";
    order.coupon_price = "1000";
    order.dlvy_price = "3000";
    order.print_state = 0;
    OrderDeliveryPart& d = order.delivery;
    d.dlvy_id = 40;
    d.dlvy_status = "0";
    d.get_zentoba_addr = "서울 강남구 역삼동 123-4";
    d.get_zentoba_road = "서울 강남구 테헤란로 12";
    d.jibun_addr1 = "서울";
    d.jibun_addr2 = "강남구";
    d.jibun_addr3 = "역삼동";
    d.jibun_addr_num = "123-4";
    d.road_addr = "테헤란로";
    d.road_addr_num = "12";
    d.addr_detail = "3층 301호";
    d.cust_phone = "050-1234-5678";
    return order;
}

std::string Text(QWidget& dialog, const char* name) {
    auto* label = dialog.findChild<QLabel*>(name);
    return label ? label->text().toStdString() : "<no " + std::string(name) + ">";
}

bool Shown(QWidget& dialog, const char* name) {
    auto* widget = dialog.findChild<QWidget*>(name);
    return widget && widget->isVisibleTo(&dialog);
}

// The buttons the dialog offers now, in screen order.
std::string Buttons(QWidget& dialog) {
    std::string shown;
    for (const char* name : {"accept", "deliver", "cancel", "reprint", "close"})
        if (Shown(dialog, name)) shown += shown.empty() ? name : std::string(" ") + name;
    return shown;
}

class DetailDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetLogLevel('i');
        SetClock(&clock);
        SetOrderExport(&exports);
        // The open-order map: another order, then this order with two delivery rows.
        map.emplace(5, std::make_unique<OrderRecord>(FixedOrder()));
        map.begin()->second->order_id = 5;
        map.begin()->second->app_order_id = "6999";
        for (int dlvyId : {41, 40}) {
            auto record = std::make_unique<OrderRecord>(FixedOrder());
            record->delivery.dlvy_id = dlvyId;
            map.emplace(7, std::move(record));
        }
    }
    void TearDown() override {
        SetOrderExport(nullptr);
        SetClock(nullptr);
        SetLogLevel(0);
    }

    // The dialog as the in-progress list opens it: on a working copy of the order.
    std::unique_ptr<COrderProcDlvyDetailDlg> Dialog() {
        auto dlg = std::make_unique<COrderProcDlvyDetailDlg>(&order, &window);
        dlg->m_pSession = &session;
        dlg->m_pOrderMap = &map;
        return dlg;
    }
    // The map's records of this order: (dlvy_id, status, print_state).
    std::vector<std::tuple<int, std::string, int>> MapRecords() const {
        std::vector<std::tuple<int, std::string, int>> records;
        for (const auto& [key, record] : map)
            if (record->app_order_id == "7001")
                records.emplace_back(record->delivery.dlvy_id, record->order_status,
                                     record->print_state);
        return records;
    }
    bool LogHas(const std::string& text) const {
        return folder.ReadLog().find(text) != std::string::npos;
    }
    // The open-order map's first record of this order, the one the detail copies into.
    const OrderRecord& FirstMapRecord() const {
        for (const auto& [key, record] : map)
            if (record->app_order_id == "7001") return *record;
        static const OrderRecord none;
        return none;
    }

    TempProgramFolder folder;
    FakeClock clock;
    TestPrompter prompter;
    RecordingWindow window;
    RecordingExport exports;
    CZentoba session;
    OrderMap map;
    OrderRecord order = FixedOrder();
};

// ---- Opening ----

TEST_F(DetailDlgTest, ButtonsFollowTheStateAndKind) {
    const struct {
        const char* status;
        const char* kind;
        int hideReprint;
        const char* buttons;
    } cases[] = {
        {"O", "1", 0, "accept cancel reprint close"},
        {"O", "2", 0, "accept cancel reprint close"},
        {"M", "1", 0, "deliver cancel reprint close"},
        {"M", "4", 0, "deliver cancel reprint close"},
        {"M", "2", 0, "cancel reprint close"},
        {"M", "5", 0, "cancel reprint close"},
        {"D", "1", 0, "cancel reprint close"},
        {"E", "1", 0, "reprint close"},
        {"C", "2", 0, "reprint close"},
        {"E", "1", 1, "close"},
        {"O", "1", 1, "accept cancel close"},
    };
    auto dlg = Dialog();  // one dialog object shows order after order
    for (const auto& c : cases) {
        order = FixedOrder(c.status, c.kind);
        dlg->m_bHideReprint = c.hideReprint;
        dlg->OnInitDialog();
        EXPECT_EQ(Buttons(*dlg), c.buttons) << c.status << c.kind << c.hideReprint;
    }
}

TEST_F(DetailDlgTest, ShowsTheOrdersTexts) {
    auto dlg = Dialog();
    dlg->OnInitDialog();
    EXPECT_EQ(Text(*dlg, "title"), "주문 정보 ┃ ");
    EXPECT_EQ(Text(*dlg, "kind"), "배달");
    EXPECT_EQ(Text(*dlg, "orderNumber"), "주문번호: A7001");
    EXPECT_EQ(Text(*dlg, "payment"), "결제정보 - 만나서결제/카드");
    EXPECT_EQ(Text(*dlg, "storeMemo"), "단무지 많이 주세요");
    EXPECT_EQ(Text(*dlg, "dlvyMemo"), "문 앞에 두고 벨 눌러주세요");
    EXPECT_EQ(Text(*dlg, "addressCaption"), "배달할 주소");
    EXPECT_EQ(Text(*dlg, "address"), "서울 강남구 역삼동 123-4 3층 301호\n(테헤란로 12)");
    EXPECT_EQ(Text(*dlg, "phone"), "050-1234-5678");
    EXPECT_TRUE(Shown(*dlg, "dlvyMemoCaption"));

    order = FixedOrder("O", "2");
    dlg->OnInitDialog();
    EXPECT_EQ(Text(*dlg, "kind"), "포장");
    EXPECT_EQ(Text(*dlg, "addressCaption"), "포장 주문");
    EXPECT_EQ(Text(*dlg, "address"), "");
    EXPECT_FALSE(Shown(*dlg, "dlvyMemoCaption"));
}

TEST_F(DetailDlgTest, OrderKindTexts) {
    OrderRecord o = FixedOrder();
    o.order_reservation_date = "2026-12-24 18:00";
    o.order_reservation_people = "4";
    const struct {
        const char* kind;
        const char* text;
    } cases[] = {{"1", "배달"},
                 {"2", "포장"},
                 {"5", "테이블오더"},
                 {"3", "방문예약 / 2026-12-24 18:00 / 4인"},
                 {"4", "배달예약 / 2026-12-24 18:00"},
                 {"9", ""},
                 {"", ""}};
    for (const auto& c : cases) {
        o.order_delivery_type = c.kind;
        EXPECT_EQ(DetailOrderKindText(o), c.text) << c.kind;
    }
}

TEST_F(DetailDlgTest, AddressFromItsPartsOrAsThePlatformSentIt) {
    OrderRecord o = FixedOrder("M", "4");
    o.delivery.jibun_addr4 = "1통";
    EXPECT_EQ(DetailAddressText(o), "서울 강남구 역삼동 1통 123-4 3층 301호\n(테헤란로 12)");
    o.delivery.jibun_addr1.clear();
    o.delivery.road_addr.clear();
    EXPECT_EQ(DetailAddressText(o),
              "서울 강남구 역삼동 123-4 3층 301호\n(서울 강남구 테헤란로 12)");
    o.delivery.addr_detail.clear();
    o.delivery.get_zentoba_road.clear();
    EXPECT_EQ(DetailAddressText(o), "서울 강남구 역삼동 123-4");
    o.order_delivery_type = "3";
    EXPECT_EQ(DetailAddressText(o), "");
}

TEST_F(DetailDlgTest, MenuListOfTheOrderWithOptionDiscountAndTipRows) {
    auto dlg = Dialog();
    dlg->OnInitDialog();
    auto* list = dlg->findChild<CMyListCtrl*>("menuList");
    ASSERT_NE(list, nullptr);
    const std::vector<std::vector<std::string>> expected = {
        {"짜장면", "2", "12,000원"},    {" + 곱빼기", "2", "2,000원"},  {"탕수육", "1", "15,000원"},
        {"쿠폰 할인", "1", "-1,000원"}, {"전체 할인", "1", "-1,000원"}, {"배달팁", "1", "3,000원"},
        {"합계", "1", "31,000원"}};
    ASSERT_EQ(list->GetItemCount(), static_cast<int>(expected.size()));
    for (int row = 0; row < list->GetItemCount(); ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(list->GetItemText(row, column).toStdString(), expected[row][column])
                << row << "," << column;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        const bool red = row == 4;
        EXPECT_EQ(list->GetCellColors(row, 2).text, red ? RGB(255, 0, 0) : RGB(0, 0, 0)) << row;
        EXPECT_EQ(list->GetCellColors(row, 2).bk, RGB(255, 255, 255)) << row;
        EXPECT_EQ(list->GetCellColors(row, 0).text, RGB(0, 0, 0)) << row;
    }
    EXPECT_EQ(dlg->m_nDlvyTip, 3000);
}

// An open detail follows its order: the state the status pass brings for it (accepted, and
// then completed or cancelled, when the order leaves the open orders) is shown and only what it
// allows is offered; nothing is followed while the detail waits for its own change's answer,
// whose answer says what became of the order.
TEST_F(DetailDlgTest, AnOpenDetailFollowsItsOrder) {
    auto dlg = Dialog();
    OrderRecord* open = nullptr;
    for (auto& [key, record] : map)
        if (record->app_order_id == "7001" && !open) open = record.get();
    order = *open;
    dlg->m_opened = OpenedFrom(*open);
    std::string atFirst, afterAccepted, afterLeft, whileBusy;
    ModalScript script;
    script.Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
        atFirst = Buttons(d);
        FollowOpenOrderDetails();  // nothing changed: nothing said
        open->order_status = 'M';  // the status pass took the platform's "accepted"
        FollowOpenOrderDetails();
        afterAccepted = Buttons(d);
        // Busy with a change of its own: the answer, not the pass, tells it.
        {
            BusyHold busy(&d);
            map.clear();
            FollowOpenOrderDetails();
            whileBusy = Buttons(d);
        }
        FollowOpenOrderDetails();  // the order left the open orders: completed or cancelled
        afterLeft = Buttons(d);
        FollowOpenOrderDetails();  // told once
        Click(d, "close");
    });
    EXPECT_EQ(dlg->DoModal(), IDOK);
    EXPECT_EQ(atFirst, "accept cancel reprint close");
    EXPECT_EQ(afterAccepted, "deliver cancel reprint close");
    EXPECT_EQ(whileBusy, afterAccepted);
    EXPECT_EQ(afterLeft, "reprint close");
    EXPECT_EQ(order.order_status, "M");
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{"주문 상태가 바뀌었습니다.\n현재 상태: 접수",
                                        "주문 상태가 바뀌었습니다.\n현재 상태: 완료 또는 취소"}));
}

// The detail the new-order popup opens shows the order as it is when it opens and, when the
// order is no longer new (accepted on another PC, cancelled at the platform and gone), says so
// at once as a detail that follows its order does (staff only pressed 접수: nothing was being
// processed) and offers what the order allows now: never 주문접수. An order gone shows its
// customer's data masked, as for any finished order.
TEST_F(DetailDlgTest, ThePopupsDetailSaysAnOrderNoLongerNewIsNotNew) {
    constexpr char kClearAddress[] = "서울 강남구 역삼동 123-4 3층 301호\n(테헤란로 12)";
    const struct {
        const char* name;
        const char* now;  // the open order's state when the detail opens, "" when it left
        std::vector<std::string> boxes;
        const char* buttons;
        const char* phone;
        const char* address;
    } cases[] = {
        {"still new", "O", {}, "accept cancel reprint close", "050-1234-5678", kClearAddress},
        {"accepted on another PC",
         "M",
         {"주문 상태가 바뀌었습니다.\n현재 상태: 접수"},
         "deliver cancel reprint close",
         "050-1234-5678",
         kClearAddress},
        {"cancelled at the platform and gone",
         "",
         {"주문 상태가 바뀌었습니다.\n현재 상태: 취소"},
         "reprint close",
         "***-****-****",
         "서울 강남구 역삼동 *** *** ***\n(*** ***)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrompter boxes;
        map.clear();
        auto record = std::make_unique<OrderRecord>(FixedOrder());
        record->order_status = "O";
        record->delivery.dlvy_id = 40;
        OrderRecord* open = map.emplace(7, std::move(record))->second.get();
        // What the popup rang with, and the detail's copy as the list gives it.
        order = *open;
        OpenedOrder opened = OpenedFrom(*open);
        if (std::string(c.now).empty()) {
            open->order_status = "C";
            map.NoteLeft(*open);
            map.clear();
        } else {
            open->order_status = c.now;
            order = *open;
            opened = OpenedFrom(*open);
        }
        auto dlg = Dialog();
        dlg->m_opened = opened;
        dlg->m_strRangAs = "O";
        std::string buttons, phone, address;
        ModalScript script;
        script.Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
            // Told once the detail is up, as its first turn.
            PumpGuiUntil([&] { return boxes.Texts().size() >= c.boxes.size(); });
            buttons = Buttons(d);
            phone = Text(d, "phone");
            address = Text(d, "address");
            Click(d, "close");
        });
        EXPECT_EQ(dlg->DoModal(), IDOK);
        EXPECT_EQ(boxes.Texts(), c.boxes);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(phone, c.phone);
        EXPECT_EQ(address, c.address);
        EXPECT_TRUE(window.sent.empty()) << "nothing asked of the platform";
    }
}

// An order that left the open orders as the order thread lets one go, noted with the state it
// left with: the detail says which, completed or cancelled, and shows its customer's data
// masked from then on.
TEST_F(DetailDlgTest, ADetailSaysWhetherItsOrderLeftCompletedOrCancelled) {
    for (const char* left : {"C", "E"}) {
        SCOPED_TRACE(left);
        TestPrompter boxes;
        if (MapRecords().empty()) {
            // Open again, as the first case left it.
            auto record = std::make_unique<OrderRecord>(FixedOrder());
            record->delivery.dlvy_id = 40;
            map.emplace(7, std::move(record));
        }
        auto dlg = Dialog();
        OrderRecord* open = nullptr;
        for (auto& [key, record] : map)
            if (record->app_order_id == "7001" && !open) open = record.get();
        ASSERT_NE(open, nullptr);
        order = *open;
        dlg->m_opened = OpenedFrom(*open);
        std::string afterLeft, phoneBefore, phoneAfter, addressAfter;
        ModalScript script;
        script.Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
            phoneBefore = Text(d, "phone");
            // The status pass brought the platform's state, and the order thread let it go.
            for (auto it = map.begin(); it != map.end();) {
                if (it->second && it->second->app_order_id == "7001") {
                    it->second->order_status = left;
                    map.NoteLeft(*it->second);
                    it = map.erase(it);
                } else {
                    ++it;
                }
            }
            FollowOpenOrderDetails();
            afterLeft = Buttons(d);
            phoneAfter = Text(d, "phone");
            addressAfter = Text(d, "address");
            Click(d, "close");
        });
        EXPECT_EQ(dlg->DoModal(), IDOK);
        EXPECT_EQ(afterLeft, "reprint close");
        EXPECT_EQ(phoneBefore, "050-1234-5678");
        EXPECT_EQ(phoneAfter, "***-****-****");
        EXPECT_EQ(addressAfter, "서울 강남구 역삼동 *** *** ***\n(*** ***)");
        EXPECT_EQ(order.delivery.cust_phone, "***-****-****") << "the copy holds it masked";
        EXPECT_EQ(boxes.Texts(),
                  std::vector<std::string>{std::string("주문 상태가 바뀌었습니다.\n현재 상태: ") +
                                           (left == std::string("C") ? "취소" : "완료")});
    }
}

// Staff pressed 주문접수 and the time picker is up, before a time is chosen or while its question
// ("40분으로 배달 주문 접수 하시겠습니까?") is open, when the status pass brings the order another
// state: accepted on another PC, or cancelled at the platform and gone. The picker goes, its
// question closed unanswered, never left open under another box: staff are told the order's
// state once and asked nothing after it, and no accept is asked of the window.
TEST_F(DetailDlgTest, ATimePickerForAnOrderThatMovedOnGoesAndAsksNothingAfterTheState) {
    using Up = AcceptStaff::Up;
    const struct {
        const char* name;
        Up up;
        const char* now;  // the open order's state, "" when it left the open orders cancelled
        std::vector<std::string> boxes;
    } cases[] = {
        {"accepted elsewhere, the picker up",
         Up::Picker,
         "M",
         {"주문 상태가 바뀌었습니다.\n현재 상태: 접수"}},
        {"accepted elsewhere, its question open",
         Up::Question,
         "M",
         {kAcceptQuestion, "주문 상태가 바뀌었습니다.\n현재 상태: 접수"}},
        {"cancelled and gone, the picker up",
         Up::Picker,
         "",
         {"주문 상태가 바뀌었습니다.\n현재 상태: 취소"}},
        {"cancelled and gone, its question open",
         Up::Question,
         "",
         {kAcceptQuestion, "주문 상태가 바뀌었습니다.\n현재 상태: 취소"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        map.clear();
        auto record = std::make_unique<OrderRecord>(FixedOrder());
        record->delivery.dlvy_id = 40;
        OrderRecord* open = map.emplace(7, std::move(record))->second.get();
        order = *open;
        window.sent.clear();
        RealBoxes boxes;
        auto dlg = Dialog();
        dlg->m_opened = OpenedFrom(*open);
        std::string buttonsAfter;
        // The status pass, and the open orders' redraw after it.
        AcceptStaff accepting(
            c.up,
            [&] {
                if (*c.now) {
                    open->order_status = c.now;
                } else {
                    open->order_status = "C";
                    map.NoteLeft(*open);
                    map.clear();
                }
                FollowOpenOrderDetails();
            },
            [&](OpenOrderDetailDlg& detail) { buttonsAfter = Buttons(detail); });
        TopWindowStaff staff([&](QWidget& top) { accepting.Act(top); });
        EXPECT_EQ(dlg->DoModal(), IDOK);
        EXPECT_TRUE(accepting.movedOn);
        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_FALSE(boxes.twoAtOnce) << "the state's box over the question";
        EXPECT_FALSE(accepting.questionAnswered) << "staff asked to accept an order that moved on";
        EXPECT_FALSE(accepting.pickerAfter) << "the picker still up after the state was told";
        EXPECT_EQ(buttonsAfter, *c.now ? "deliver cancel reprint close" : "reprint close");
        EXPECT_TRUE(window.sent.empty()) << "an accept asked of the window";
    }
}

// A detail opened on an order of its own list (the completed list, the sales history) follows
// nothing.
TEST_F(DetailDlgTest, ADetailNotOpenedOnAnOpenOrderFollowsNothing) {
    auto dlg = Dialog();
    ModalScript script;
    script.Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
        map.clear();
        FollowOpenOrderDetails();
        Click(d, "close");
    });
    EXPECT_EQ(dlg->DoModal(), IDOK);
    EXPECT_TRUE(prompter.Texts().empty());
}

TEST_F(DetailDlgTest, EnterAndEscapeDoNotCloseIt) {
    auto dlg = Dialog();
    ModalScript script;
    script.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) {
        QTest::keyClick(&d, Qt::Key_Escape);
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        Click(d, "close");
    });
    EXPECT_EQ(dlg->DoModal(), IDOK);
    EXPECT_TRUE(window.sent.empty());
}

// ---- First look ----

// The order database of a user, opened through the driver and published for the data-access
// functions, holding the order being looked at.
class FirstLookTest : public DetailDlgTest {
  protected:
    void SetUp() override {
        DetailDlgTest::SetUp();
        std::filesystem::copy_file(folder.File("data/QV.mdb"), folder.File("QV.mdb"));
        ASSERT_EQ(db.Open(folder.File("QV.mdb")), 0);
        g_pOrderDb = &db;
        // The map the detail marks is the one the writer beside the window writes.
        g_pOrderMap = &map;
        StartOrderWriter();
    }
    void TearDown() override {
        StopOrderWriter();
        JoinExchanges();
        g_pOrderMap = nullptr;
        g_pOrderDb = nullptr;
        DetailDlgTest::TearDown();
    }
    // Stores the order as the platform fetch does and gives the row's id; the open-order map's
    // records of it become the stored order.
    int Store(OrderRecord& o) {
        OrderMap stored;
        o.db_insert_pending = 1;
        stored.emplace(-1, std::make_unique<OrderRecord>(o));
        std::string err;
        EXPECT_EQ(COrderDao::InsertOrders(session, stored, nullptr, &err), 0) << err;
        o = *stored.begin()->second;
        // The order's records of the map (with their identity, app name and order id) become
        // the stored order, under the map's lock: the order store's workers may be in a pass.
        std::lock_guard lock(g_csOrderMap);
        for (auto it = map.begin(); it != map.end();)
            it = it->second->app_order_id == o.app_order_id ? map.erase(it) : std::next(it);
        map.emplace(o.order_id, std::make_unique<OrderRecord>(o));
        return o.order_id;
    }
    // The writer beside the window has written what it was asked to.
    static bool Written() {
        return PumpGuiUntil([] { return OrderWriterIdle(); });
    }
    // "order_check|print_state|print_type|order_check_datetime" of the stored row.
    std::string StoredRow(int orderId) const {
        // The order writer beside the window may be in a pass of its own: the read waits for it.
        const std::string command = "sqlite3 -cmd '.timeout 10000' '" + folder.File("QV.mdb") +
                                    "' \"SELECT order_check, print_state, print_type, "
                                    "order_check_datetime FROM s_order WHERE order_id=" +
                                    std::to_string(orderId) + "\"";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
            pclose(pipe);
        }
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    Database db;
};

TEST_F(FirstLookTest, AnotherAppsOrderIsMarkedSeenAndForItsFirstPrint) {
    order.app_nm = "배달의민족";
    order.order_check = 0;
    order.print_state = 0;
    order.print_type = 2;
    const int id = Store(order);
    ASSERT_GT(id, 0);
    ASSERT_EQ(StoredRow(id), "0|0|2|");

    Dialog()->OnInitDialog();
    EXPECT_EQ(order.order_check, 1);
    EXPECT_EQ(order.order_check_datetime, "2026-12-12 10:30:00");
    EXPECT_EQ(order.print_state, 1);
    EXPECT_EQ(order.print_type, 0);
    // Into the open order at once, written beside the window.
    EXPECT_EQ(FirstMapRecord().order_check, 1);
    ASSERT_TRUE(Written());
    EXPECT_EQ(FirstMapRecord().db_update_pending, 0);
    // A zero is never written over a stored value, so the stored print_type stays.
    EXPECT_EQ(StoredRow(id), "1|1|2|2026-12-12 10:30:00");
}

TEST_F(FirstLookTest, AnotherAppsOrderKeepsAPrintStateItHas) {
    order.app_nm = "요기요";
    order.order_check = 0;
    order.print_state = 3;
    order.print_type = 1;
    Store(order);
    Dialog()->OnInitDialog();
    EXPECT_EQ(order.print_state, 3);
    EXPECT_EQ(order.print_type, 0);
}

TEST_F(FirstLookTest, ZentobaOrderKeepsItsPrintFields) {
    order.order_check = 0;
    order.print_state = 0;
    order.print_type = 2;
    const int id = Store(order);

    Dialog()->OnInitDialog();
    EXPECT_EQ(order.order_check, 1);
    EXPECT_EQ(order.order_check_datetime, "2026-12-12 10:30:00");
    EXPECT_EQ(order.print_state, 0);
    EXPECT_EQ(order.print_type, 2);
    ASSERT_TRUE(Written());
    EXPECT_EQ(StoredRow(id), "1|0|2|2026-12-12 10:30:00");
}

TEST_F(FirstLookTest, FinishedZentobaOrderIsLeftAlone) {
    for (const char* status : {"E", "C"}) {
        order = FixedOrder(status);
        order.order_check = 0;
        const int id = Store(order);
        Dialog()->OnInitDialog();
        EXPECT_EQ(order.order_check, 0) << status;
        EXPECT_EQ(order.order_check_datetime, "") << status;
        EXPECT_EQ(StoredRow(id), "0|0|0|") << status;
    }
}

TEST_F(FirstLookTest, FailedWriteIsLoggedAndTheDialogOpens) {
    order.order_check = 0;
    for (auto& [key, record] : map) record->order_check = 0;
    g_pOrderDb = nullptr;
    auto dlg = Dialog();
    dlg->OnInitDialog();
    EXPECT_EQ(order.order_check, 1);
    ASSERT_TRUE(Written());
    EXPECT_TRUE(LogHas("[OrderWriter] UpdateOrders failed at order 7001"));
    // Left for the order thread's next pass.
    EXPECT_EQ(FirstMapRecord().db_update_pending, 1);
    EXPECT_TRUE(prompter.Texts().empty());
}

// ---- Accept ----

TEST_F(DetailDlgTest, AcceptedDeliveryOrderIsCopiedPrintedAndExported) {
    auto dlg = Dialog();
    ModalScript script;
    script.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
        .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) {
            EXPECT_EQ(d.m_strOrderKind, "1");
            Click(d, "time40");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) {
            EXPECT_EQ(Buttons(d), "deliver cancel reprint close");
            Click(d, "close");
        });
    EXPECT_EQ(dlg->DoModal(), IDOK);

    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"40분으로 배달 주문 접수 하시겠습니까?",
                                                          "주문 접수되었습니다."}));
    ASSERT_EQ(window.Messages(), (std::vector<unsigned>{WM_ORDER_ACCEPT, WM_PRINT_ORDER}));
    EXPECT_TRUE(window.sent[0].withReply);
    EXPECT_EQ(window.sent[0].changeText,
              "<APP_NAME>Zentoba</APP_NAME><APP_COMP_NAME>홍콩반점 역삼점</APP_COMP_NAME>"
              "<LINK_CODE>SP17</LINK_CODE><ORDER_CODE>7001</ORDER_CODE>"
              "<STATUS_CODE>M</STATUS_CODE><WAIT_TIME>40</WAIT_TIME><CANCEL_CODE></CANCEL_CODE>");
    const OrderRecord& printed = window.sent[1].order;
    EXPECT_EQ(printed.order_status, "M");
    EXPECT_EQ(printed.print_state, 1);
    EXPECT_EQ(printed.print_type, 0);
    // The accepted order replaced the first map record of its app order id only.
    EXPECT_EQ(MapRecords(),
              (std::vector<std::tuple<int, std::string, int>>{{40, "M", 1}, {40, "O", 0}}));
    EXPECT_EQ(map.begin()->second->order_status, "O");
    EXPECT_EQ(exports.pos, std::vector<std::string>{"M"});
    EXPECT_EQ(exports.deliveryProgram, std::vector<std::string>{"M"});
    EXPECT_TRUE(LogHas("[COrderProcDlvyDetailDlg::OnBnClickedBtnOrdersubmit] PRINT 7001"));
}

TEST_F(DetailDlgTest, AcceptedTakeOutOrderOffersNoDelivery) {
    order = FixedOrder("O", "2");
    exports.connected = 0;
    auto dlg = Dialog();
    ModalScript script;
    script.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
        .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time30"); })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) {
            EXPECT_EQ(Buttons(d), "cancel reprint close");
            Click(d, "close");
        });
    EXPECT_EQ(dlg->DoModal(), IDOK);
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"30분으로 포장 주문 접수 하시겠습니까?",
                                                          "주문 접수되었습니다."}));
    EXPECT_EQ(order.wait_time, "30");
    EXPECT_EQ(exports.pos, std::vector<std::string>{"M"});
    EXPECT_TRUE(exports.deliveryProgram.empty());
}

TEST_F(DetailDlgTest, FailedAcceptShowsThePlatformsMessageAndChangesNothing) {
    const struct {
        const char* reply;
        const char* box;
    } cases[] = {
        {"<RESULT_CODE>-1</RESULT_CODE><MESSAGE>거절</MESSAGE><ORDER_CODE>7001</ORDER_CODE>",
         "주문접수에 실패했습니다.\n[거절]"},
        {"<RESULT_CODE>9999</RESULT_CODE>", "주문접수에 실패했습니다.\n[]"}};
    for (const auto& c : cases) {
        TestPrompter boxes;
        window.result = 9999;
        window.failureReply = c.reply;
        window.sent.clear();
        auto dlg = Dialog();
        ModalScript script;
        script.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
            .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time60"); })
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) {
                EXPECT_EQ(Buttons(d), "accept cancel reprint close");
                Click(d, "close");
            });
        EXPECT_EQ(dlg->DoModal(), IDOK);
        EXPECT_EQ(boxes.Texts(),
                  (std::vector<std::string>{"60분으로 배달 주문 접수 하시겠습니까?", c.box}));
        EXPECT_EQ(window.Messages(), std::vector<unsigned>{WM_ORDER_ACCEPT});
        EXPECT_EQ(MapRecords(),
                  (std::vector<std::tuple<int, std::string, int>>{{41, "O", 0}, {40, "O", 0}}));
        EXPECT_TRUE(exports.pos.empty());
    }
}

TEST_F(DetailDlgTest, AcceptWithoutATimeAsksForOneAndSendsNothing) {
    auto dlg = Dialog();
    ModalScript script;
    script.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
        .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) {
            Click(d, "submit");
            Click(d, "close");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    EXPECT_EQ(dlg->DoModal(), IDOK);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"접수 시간을 선택해 주세요"});
    EXPECT_TRUE(window.sent.empty());
    EXPECT_EQ(order.wait_time, "");
}

// ---- Cancel ----

TEST_F(DetailDlgTest, ReasonCodeReachesTheOrderChangeText) {
    const char* codes[] = {"1", "2", "3", "5", "6", "4"};
    for (int reason = 0; reason < COrderCancelDlg::kReasonCount; ++reason) {
        TestPrompter boxes;
        order = FixedOrder("M");
        window.sent.clear();
        auto dlg = Dialog();
        const std::string button = "reason" + std::to_string(reason);
        ModalScript script;
        script.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "cancel"); })
            .Then<COrderCancelDlg>([&](COrderCancelDlg& d) {
                Click(d, button.c_str());
                Click(d, "confirm");
            });
        EXPECT_EQ(dlg->DoModal(), IDOK) << reason;
        ASSERT_EQ(window.Messages(), std::vector<unsigned>{WM_ORDER_CANCEL}) << reason;
        const std::string& text = window.sent[0].changeText;
        EXPECT_NE(text.find("<STATUS_CODE>C</STATUS_CODE><WAIT_TIME></WAIT_TIME><CANCEL_CODE>" +
                            std::string(codes[reason]) + "</CANCEL_CODE>"),
                  std::string::npos)
            << text;
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"주문취소가 완료되었습니다."});
        EXPECT_EQ(std::get<1>(MapRecords()[0]), "C");
    }
}

TEST_F(DetailDlgTest, FailedCancelStaysOpenAndTheNextAsksForAReasonAgain) {
    window.result = -1;
    window.failureReply = "<RESULT_CODE>-1</RESULT_CODE><MESSAGE>이미 배달중</MESSAGE>";
    auto dlg = Dialog();
    ModalScript script;
    script.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "cancel"); })
        .Then<COrderCancelDlg>([](COrderCancelDlg& d) {
            Click(d, "reason3");
            Click(d, "confirm");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "cancel"); })
        .Then<COrderCancelDlg>([](COrderCancelDlg& d) {
            EXPECT_EQ(d.m_strCancelCode, "");
            Click(d, "confirm");  // no reason chosen in this opening
            EXPECT_TRUE(d.isVisible());
            Click(d, "close");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    EXPECT_EQ(dlg->DoModal(), IDOK);
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"주문취소에 실패했습니다.\n[이미 배달중]",
                                                          "주문 취소 사유를 선택해주세요."}));
    ASSERT_EQ(window.Messages(), std::vector<unsigned>{WM_ORDER_CANCEL});
    EXPECT_EQ(window.sent[0].order.cancel_code, "5");
    EXPECT_EQ(std::get<1>(MapRecords()[0]), "O");
}

// Cancelling the order does not call off a rider who is booked: staff are asked first, and a
// No leaves the order and its delivery as they were.
TEST_F(DetailDlgTest, CancelOfAnOrderWithABookedRiderAsksFirst) {
    const std::string question =
        "배달대행이 접수된 주문입니다. 배달을 먼저 취소하지 않으면 기사가 출발할 수 있습니다. "
        "주문을 취소하시겠습니까?";
    const struct {
        const char* dlvyStatus;
        int answer;  // 0: not asked
    } cases[] = {{"0", 0},    {"5", 0},     {"4", 0},    {"1", IDNO},
                 {"2", IDNO}, {"1", IDYES}, {"2", IDYES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dlvyStatus) + " " + std::to_string(c.answer));
        TestPrompter boxes;
        if (c.answer) boxes.SetNextAnswer(c.answer);
        order = FixedOrder("M");
        order.delivery.dlvy_status = c.dlvyStatus;
        window.sent.clear();
        const bool cancelled = c.answer != IDNO;
        auto dlg = Dialog();
        dlg->OnInitDialog();
        if (cancelled) {
            ModalScript script;
            script.Then<COrderCancelDlg>([](COrderCancelDlg& d) {
                Click(d, "reason0");
                Click(d, "confirm");
            });
            dlg->OnBnClickedBtnOrdercancel();
            // The answer comes as the window's does, once the loop runs.
            ASSERT_TRUE(PumpGuiUntil([&] { return BusyCount(dlg.get()) == 0; }));
        } else {
            NoModalDialog noReason;
            dlg->OnBnClickedBtnOrdercancel();
        }
        std::vector<std::string> told;
        if (c.answer) told.push_back(question);
        if (cancelled) told.push_back("주문취소가 완료되었습니다.");
        EXPECT_EQ(boxes.Texts(), told);
        if (c.answer) {
            EXPECT_EQ(boxes.Boxes()[0].type & 0xF, MB_YESNO);
        }
        EXPECT_EQ(window.Messages(),
                  cancelled ? std::vector<unsigned>{WM_ORDER_CANCEL} : std::vector<unsigned>{});
        EXPECT_EQ(order.order_status, cancelled ? "C" : "M");
    }
}

// ---- Reprint ----

TEST_F(DetailDlgTest, ReprintChoiceMarksTheOrderAndAsksForThePrint) {
    const struct {
        const char* button;
        int printType;
    } cases[] = {{"ticket", 1}, {"bill", 2}, {"both", 3}};
    for (const auto& c : cases) {
        order = FixedOrder("M");
        order.print_state = 1;
        window.sent.clear();
        auto dlg = Dialog();
        ModalScript script;
        script
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "reprint"); })
            .Then<CPrintButtonDlg>([&](CPrintButtonDlg& d) { Click(d, c.button); });
        EXPECT_EQ(dlg->DoModal(), IDOK);
        ASSERT_EQ(window.Messages(), std::vector<unsigned>{WM_PRINT_ORDER}) << c.button;
        EXPECT_EQ(window.sent[0].order.print_state, 3) << c.button;
        EXPECT_EQ(window.sent[0].order.print_type, c.printType) << c.button;
    }
}

// The reprint choice belongs to the detail, and the detail to the main window the lists sit
// in: the window system keeps each above its owner, and only the main window has a place of its
// own in the task bar.
TEST_F(DetailDlgTest, ReprintChoiceIsOwnedThroughTheDetailByTheMainWindow) {
    QWidget mainWindow;
    QWidget listPage(&mainWindow);
    mainWindow.show();
    COrderProcDlvyDetailDlg dlg(&order, &window, &listPage);
    dlg.m_pSession = &session;
    dlg.m_pOrderMap = &map;
    const QWindow* choiceOwner = nullptr;
    const QWindow* detailOwner = nullptr;
    std::string title;
    Qt::WindowType type = Qt::Widget;
    ModalScript script;
    script.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "reprint"); })
        .Then<CPrintButtonDlg>([&](CPrintButtonDlg& d) {
            choiceOwner = d.windowHandle()->transientParent();
            detailOwner = dlg.windowHandle()->transientParent();
            title = d.windowHandle()->title().toStdString();
            type = d.windowType();
            Click(d, "cancel");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    dlg.DoModal();
    EXPECT_EQ(choiceOwner, dlg.windowHandle());
    EXPECT_EQ(detailOwner, mainWindow.windowHandle());
    EXPECT_EQ(type, Qt::Dialog);
    EXPECT_EQ(title, "전표/영수증 출력");
}

TEST_F(DetailDlgTest, CancelledReprintPrintsNothingAndStaysOpen) {
    auto dlg = Dialog();
    ModalScript script;
    script.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "reprint"); })
        .Then<CPrintButtonDlg>([](CPrintButtonDlg& d) { Click(d, "cancel"); })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    EXPECT_EQ(dlg->DoModal(), IDOK);
    EXPECT_TRUE(window.sent.empty());
    EXPECT_EQ(order.print_state, 0);
}

// ---- Deliver ----

// The picker's choice given in advance, in place of the agency picker.
class PickingDetailDlg : public COrderProcDlvyDetailDlg {
  public:
    using COrderProcDlvyDetailDlg::COrderProcDlvyDetailDlg;
    AgencyInfo choice;
    int pickerResult = IDOK;
    int callResult = IDCANCEL;
    int calls = 0;
    // What happens while staff choose (the status pass, the order thread).
    std::function<void()> whilePicking;

  protected:
    int RunAgencyPicker(AgencyInfo& chosen) override {
        if (whilePicking) whilePicking();
        chosen = choice;
        return pickerResult;
    }
    int RunDeliveryCall(const AgencyInfo&) override {
        ++calls;
        return callResult;
    }
};

TEST_F(DetailDlgTest, DeliverPicksAnAgencyAndCallsARiderThere) {
    AgencyMap agencies;
    for (const auto& [code, name, nick] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"배달요강남", "배달요", "강남"}, {"바로고역삼", "바로고", "역삼"}}) {
        auto agency = std::make_unique<AgencyInfo>();
        agency->agency_code = code;
        agency->agency_name = name;
        agency->agency_nick = nick;
        agency->link_code = "POS-" + nick;
        agencies.emplace(code, std::move(agency));
    }
    order = FixedOrder("M");
    auto dlg = Dialog();
    dlg->m_agcListDlg.m_pAgencyMap = &agencies;
    ModalScript script;
    script.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
        .Then<COrderProcDlvyAgcListDlg>([](COrderProcDlvyAgcListDlg& d) { Click(d, "agency1"); })
        .Then<COrderProcDlvyCallDlg>([](COrderProcDlvyCallDlg& d) {
            EXPECT_EQ(Text(d, "title"), "배달요(강남)배달요청");
            EXPECT_EQ(Text(d, "baseFee"), " 3,000원");
            Click(d, "submit");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    EXPECT_EQ(dlg->DoModal(), IDOK);

    EXPECT_EQ(window.Messages(),
              (std::vector<unsigned>{WM_DELIVERY_FEE_CHECK, WM_DELIVERY_SUBMIT}));
    EXPECT_EQ(window.sent[1].order.delivery.agc_code, "배달요강남");
    EXPECT_EQ(window.sent[1].order.delivery.agc_link_code, "POS-강남");
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"정상처리 되었습니다."});
    // The called delivery reached the open orders.
    EXPECT_EQ(FirstMapRecord().delivery.dlvy_status, "1");
    EXPECT_EQ(FirstMapRecord().delivery.agc_nm, "배달요");

    // Leaving the picker does nothing; leaving the call says the request was not made.
    TestPrompter boxes;
    ModalScript leaving;
    leaving.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
        .Then<COrderProcDlvyAgcListDlg>([](COrderProcDlvyAgcListDlg& d) { Click(d, "close"); })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
        .Then<COrderProcDlvyAgcListDlg>([](COrderProcDlvyAgcListDlg& d) { Click(d, "agency0"); })
        .Then<COrderProcDlvyCallDlg>([](COrderProcDlvyCallDlg& d) {
            EXPECT_EQ(Text(d, "title"), "바로고(역삼)배달요청");
            Click(d, "close");
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    order = FixedOrder("M");
    EXPECT_EQ(dlg->DoModal(), IDOK);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"배달대행 요청을 취소하였습니다."});
}

// The platform cancels the order while staff choose the agency (the status pass takes it and
// masks the open order, or the order thread lets it go): whatever staff then pick, nothing is
// handed over, no call opens and nothing is copied back; staff are told the order's state and
// offered what it allows. (Earlier versions went on from the copy: a "P2P" hand-over, or the
// relay's call, of a cancelled order, its customer's data in the clear.)
TEST_F(DetailDlgTest, NothingIsHandedOverCalledOrKeptForAnOrderFinishedWhileTheAgencyWasChosen) {
    std::vector<std::string> handedOff;
    SetSaenggakdaeroSerialHandOff([&](const CZentoba&, const OrderRecord& o,
                                      std::function<void(const HandOffOutcome&)> done) {
        handedOff.push_back(o.app_order_id);
        done({true, {}});
    });
    const struct {
        const char* agency;
        const char* link;
    } picks[] = {
        {"생각대로", "P2P"}, {"모아콜", "P2P"}, {"== 직접배달 ==", ""}, {"배달요", "POS-77"}};
    for (const auto& pick : picks) {
        for (const bool gone : {false, true}) {
            SCOPED_TRACE(std::string(pick.agency) + (gone ? ", gone" : ", cancelled"));
            TestPrompter boxes;
            map.clear();
            OrderRecord* open =
                map.emplace(7, std::make_unique<OrderRecord>(FixedOrder("M")))->second.get();
            order = *open;
            PickingDetailDlg dlg(&order, &window);
            dlg.m_pOrderMap = &map;
            dlg.m_opened = OpenedFrom(*open);
            dlg.choice.agency_name = pick.agency;
            dlg.choice.link_code = pick.link;
            dlg.whilePicking = [&] {
                open->order_status = "C";
                MaskFinishedOrder(*open);
                if (gone) {
                    map.NoteLeft(*open);
                    map.clear();
                }
            };
            dlg.OnInitDialog();
            dlg.OnBnClickedBtnOrderdlvy();
            QCoreApplication::processEvents();
            EXPECT_EQ(dlg.calls, 0);
            EXPECT_TRUE(window.sent.empty());
            EXPECT_EQ(boxes.Texts(),
                      std::vector<std::string>{"처리하는 동안 주문 상태가 바뀌었습니다.\n현재 "
                                               "상태: 취소\n주문을 다시 확인해 주세요."});
            EXPECT_EQ(Buttons(dlg), "reprint close");
            EXPECT_NE(order.delivery.dlvy_status, "9");
            if (!gone) {
                EXPECT_EQ(open->order_status, "C");
                EXPECT_EQ(open->delivery.dlvy_status, "0");
                EXPECT_EQ(open->handoff_pending, 0);
                EXPECT_EQ(open->delivery.addr_detail, "***");
                // The detail shows what the open order holds: masked.
                EXPECT_EQ(order.delivery.addr_detail, "***");
                EXPECT_EQ(order.cust_phone, "***-****-****");
            }
        }
    }
    SetSaenggakdaeroSerialHandOff(nullptr);
    EXPECT_TRUE(handedOff.empty());
    EXPECT_TRUE(
        LogHas("[COrderProcDlvyDetailDlg] order 7001: no hand-over, the order is C by now"));
    EXPECT_TRUE(
        LogHas("[COrderProcDlvyDetailDlg] order 7001: no delivery call, the order is no "
               "longer open by now"));
}

// An open detail follows what became of its order's delivery (the status pass's end of the
// rider's request), without a box: the call opened from it then starts from the request as it is
// now, offering 배달요청 after a cancelled request and only 닫기 after a completed one, never a
// change or cancel of the ended request. What staff changed on the screen stays.
TEST_F(DetailDlgTest, AnOpenDetailFollowsItsDeliveryAndTheCallStartsFromIt) {
    AgencyMap agencies;
    auto agency = std::make_unique<AgencyInfo>();
    agency->agency_code = "배달요강남";
    agency->agency_name = "배달요";
    agency->agency_nick = "강남";
    agency->link_code = "POS-77";
    agencies.emplace(agency->agency_code, std::move(agency));
    const struct {
        const char* ended;
        const char* actions;
    } cases[] = {{"5", "submit close"}, {"4", "close"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ended);
        TestPrompter boxes;
        map.clear();
        OrderRecord booked = FixedOrder("M");
        OrderDeliveryPart& d = booked.delivery;
        d.agc_code = "배달요강남";
        d.agc_nm = "배달요";
        d.agc_nick = "강남";
        d.agc_link_code = "POS-77";
        d.dlvy_code = "261212103000123";
        d.dlvy_status = "1";
        OrderRecord* open = map.emplace(7, std::make_unique<OrderRecord>(booked))->second.get();
        order = *open;
        auto dlg = Dialog();
        dlg->m_opened = OpenedFrom(*open);
        dlg->m_agcListDlg.m_pAgencyMap = &agencies;
        std::string actions;
        ModalScript script;
        script
            .Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& detail) {
                order.store_memo = "수저 2개";  // staff's own change, not yet sent
                // The status pass: the relay ended the request.
                open->delivery.dlvy_status = c.ended;
                open->delivery.rider_nm = "김배달";
                FollowOpenOrderDetails();
                EXPECT_EQ(order.delivery.dlvy_status, c.ended);
                EXPECT_EQ(order.delivery.rider_nm, "김배달");
                Click(detail, "deliver");
            })
            .Then<COrderProcDlvyAgcListDlg>(
                [](COrderProcDlvyAgcListDlg& d) { Click(d, "agency0"); })
            .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& call) {
                for (const char* name :
                     {"submit", "modify", "cancel", "complete", "keepPending", "clearPending"})
                    if (Shown(call, name)) actions += std::string(name) + " ";
                actions += "close";
                Click(call, "close");
            })
            .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
        EXPECT_EQ(dlg->DoModal(), IDOK);
        EXPECT_EQ(actions, c.actions);
        // No box for a delivery move; the call's own box of leaving after a cancel only.
        for (const std::string& box : boxes.Texts())
            EXPECT_EQ(box.find("상태가 바뀌었습니다"), std::string::npos) << box;
        EXPECT_EQ(order.store_memo, "수저 2개");
        // Nothing asked of the agency but its fee.
        for (const auto& sent : window.sent) EXPECT_EQ(sent.message, WM_DELIVERY_FEE_CHECK);
        window.sent.clear();
        // The detail's copy goes back without undoing the pass's end.
        EXPECT_EQ(open->delivery.dlvy_status, c.ended);
    }
}

TEST_F(DetailDlgTest, OwnRiderChangesNothingVisible) {
    for (const char* name : {"== 직접배달 ==", "직접배달"}) {
        order = FixedOrder("M");
        order.wait_time = "50";
        PickingDetailDlg dlg(&order, &window);
        dlg.m_pOrderMap = &map;
        dlg.choice.agency_name = name;
        dlg.OnInitDialog();
        dlg.OnBnClickedBtnOrderdlvy();
        EXPECT_TRUE(prompter.Texts().empty()) << name;
        EXPECT_EQ(dlg.calls, 0);
        EXPECT_EQ(std::get<1>(MapRecords()[0]), "M") << name;  // the order is copied back
        EXPECT_EQ(order.delivery.dlvy_status, "0");
    }
}

TEST_F(DetailDlgTest, DeliveryCallOutcomeIsReported) {
    order = FixedOrder("M");
    PickingDetailDlg dlg(&order, &window);
    dlg.m_pOrderMap = &map;
    dlg.choice.agency_name = "바로고";
    dlg.choice.link_code = "B-17";
    dlg.OnInitDialog();
    dlg.OnBnClickedBtnOrderdlvy();
    EXPECT_EQ(std::get<1>(MapRecords()[0]), "O");  // not sent: nothing copied
    dlg.callResult = IDOK;
    order.delivery.road_addr = "봉은사로";  // corrected on the call screen
    dlg.OnBnClickedBtnOrderdlvy();
    EXPECT_EQ(std::get<1>(MapRecords()[0]), "M");
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"배달대행 요청을 취소하였습니다.",
                                                          "정상처리 되었습니다."}));
    EXPECT_EQ(Text(dlg, "address"), "서울 강남구 역삼동 123-4 3층 301호\n(봉은사로 12)");

    // The agency holds a delivery that the order database did not keep: the open orders show
    // it, and nothing claims the request was withdrawn.
    TestPrompter boxes;
    order.delivery.dlvy_status = "1";
    dlg.callResult = kDeliveryCallChanged;
    dlg.OnBnClickedBtnOrderdlvy();
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(FirstMapRecord().delivery.dlvy_status, "1");
}

// Leaving the call without a request that went through says "cancelled" only when nothing was
// sent from it and the order's delivery has no request at an agency: never for one pending,
// taken, picked up, delivered or handed to the agency's own program, where staff told
// "cancelled" would call a second rider.
TEST_F(DetailDlgTest, LeavingTheCallSaysCancelledOnlyWhenNothingIsBooked) {
    struct Case {
        const char* dlvyStatus;
        bool told;
    } cases[] = {{"0", true},  {"5", true},  {"", true},   {"P", false}, {"1", false},
                 {"2", false}, {"3", false}, {"4", false}, {"9", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dlvyStatus);
        order = FixedOrder("M");
        order.delivery.dlvy_status = c.dlvyStatus;
        PickingDetailDlg dlg(&order, &window);
        dlg.m_pOrderMap = &map;
        dlg.choice.agency_name = "바로고";
        dlg.choice.link_code = "B-17";
        TestPrompter boxes;
        dlg.OnInitDialog();
        dlg.OnBnClickedBtnOrderdlvy();
        EXPECT_EQ(dlg.calls, 1);
        EXPECT_EQ(boxes.Texts(), c.told
                                     ? std::vector<std::string>{"배달대행 요청을 취소하였습니다."}
                                     : std::vector<std::string>{});
    }
}

// A request the agency refused was sent all the same: the call said why, and leaving it says
// nothing more.
TEST_F(DetailDlgTest, LeavingTheCallAfterARefusedRequestSaysNothingMore) {
    AgencyMap agencies;
    auto agency = std::make_unique<AgencyInfo>();
    agency->agency_code = "바로고역삼";
    agency->agency_name = "바로고";
    agency->agency_nick = "역삼";
    agency->link_code = "POS-역삼";
    agencies.emplace(agency->agency_code, std::move(agency));
    window.deliveryRefusal = "<RESULT_CODE>0009</RESULT_CODE><MESSAGE>배차 불가 지역</MESSAGE>";
    order = FixedOrder("M");
    auto dlg = Dialog();
    dlg->m_agcListDlg.m_pAgencyMap = &agencies;
    QTimer closer;
    ModalScript script;
    script.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "deliver"); })
        .Then<COrderProcDlvyAgcListDlg>([](COrderProcDlvyAgcListDlg& d) { Click(d, "agency0"); })
        .Then<COrderProcDlvyCallDlg>([&](COrderProcDlvyCallDlg& d) {
            Click(d, "submit");
            // 닫기 once the refusal is in and the call takes input again.
            QObject::connect(&closer, &QTimer::timeout, &d, [&] {
                if (!d.isEnabled() || prompter.Texts().empty()) return;
                closer.stop();
                Click(d, "close");
            });
            closer.start(5);
        })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    EXPECT_EQ(dlg->DoModal(), IDOK);
    EXPECT_EQ(window.Messages(),
              (std::vector<unsigned>{WM_DELIVERY_FEE_CHECK, WM_DELIVERY_SUBMIT}));
    EXPECT_EQ(prompter.Texts(),
              std::vector<std::string>{"배달 접수에 실패하였습니다.\n[0009] 배차 불가 지역"});
}

TEST_F(FirstLookTest, P2PHandOffMarksTheDeliveryAndOnlySaenggakdaeroGoesToTheSerialPort) {
    std::vector<std::string> handedOff;
    SetSaenggakdaeroSerialHandOff([&](const CZentoba&, const OrderRecord& o,
                                      std::function<void(const HandOffOutcome&)> done) {
        handedOff.push_back(o.app_order_id + ":" + o.delivery.dlvy_status);
        done({true, {}});
    });
    for (const char* agency : {"생각대로", "모아콜"}) {
        order = FixedOrder("M");
        order.delivery.dlvy_id = -1;
        Store(order);
        PickingDetailDlg dlg(&order, &window);
        dlg.m_pOrderMap = &map;
        dlg.choice.agency_name = agency;
        dlg.choice.link_code = "P2P";
        dlg.OnInitDialog();
        clock.Advance(std::chrono::minutes(1));
        dlg.OnBnClickedBtnOrderdlvy();
        // The row is written beside the window, the hand-off's outcome comes as an answer.
        ASSERT_TRUE(PumpGuiUntil([] { return PendingExchangeCount() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(order.delivery.dlvy_status, "9") << agency;
        EXPECT_EQ(order.delivery.dlvy_cplt_datetime, "2026-12-12 10:31:00") << agency;
        EXPECT_EQ(order.list_refresh_pending, 1);
        // The order writer beside the window may be in a pass of its own: the read waits for it.
        const std::string command = "sqlite3 -cmd '.timeout 10000' '" + folder.File("QV.mdb") +
                                    "' \"SELECT dlvy_status, dlvy_cplt_datetime FROM s_delivery "
                                    "WHERE dlvy_id=" +
                                    std::to_string(order.delivery.dlvy_id) + "\"";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
            pclose(pipe);
        }
        EXPECT_EQ(out, "9|2026-12-12 10:31:00\n") << agency;
        clock.Advance(-std::chrono::minutes(1));
    }
    SetSaenggakdaeroSerialHandOff(nullptr);
    EXPECT_EQ(handedOff, std::vector<std::string>{"7001:9"});
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{"P2P 요청을 보냈습니다.", "P2P 요청을 보냈습니다."}));
}

TEST_F(FirstLookTest, AHandOffThatFailedIsNotReportedAsSent) {
    // The hand-off told staff what failed; the dialog claims no request, and the delivery is
    // the agency program's all the same.
    SetSaenggakdaeroSerialHandOff(
        [](const CZentoba&, const OrderRecord&, std::function<void(const HandOffOutcome&)> done) {
            done({false, "생각대로 접수 프로그램으로 주문을 보내지 못했습니다."});
        });
    order = FixedOrder("M");
    order.delivery.dlvy_id = -1;
    Store(order);
    PickingDetailDlg dlg(&order, &window);
    dlg.m_pOrderMap = &map;
    dlg.choice.agency_name = "생각대로";
    dlg.choice.link_code = "P2P";
    dlg.OnInitDialog();
    dlg.OnBnClickedBtnOrderdlvy();
    ASSERT_TRUE(PumpGuiUntil([] { return PendingExchangeCount() == 0; }));
    QCoreApplication::processEvents();
    SetSaenggakdaeroSerialHandOff(nullptr);
    EXPECT_EQ(order.delivery.dlvy_status, "9");
    EXPECT_EQ(FirstMapRecord().delivery.dlvy_status, "9");
    EXPECT_EQ(prompter.Texts(),
              std::vector<std::string>{"생각대로 접수 프로그램으로 주문을 보내지 못했습니다."});
}

// ---- A hand-over is told once it is kept ----

// The hand-over with the order journal of the run beside QV.mdb, whose writes the test can hold
// at the file as a slow disk would, and the 생각대로 hand-off answered at once.
class HandOverTest : public FirstLookTest {
  protected:
    void SetUp() override {
        FirstLookTest::SetUp();
        ASSERT_EQ(TakeJournalOrders(journal, map), 0);
        SetSaenggakdaeroSerialHandOff([this](const CZentoba&, const OrderRecord& o,
                                             std::function<void(const HandOffOutcome&)> done) {
            tickets.push_back(o.app_order_id + (JournalHoldsTheHandOver() ? ":journaled" : ":-"));
            done(ticketOutcome);
        });
        order = FixedOrder("M");
        order.delivery.dlvy_id = -1;
        Store(order);
    }
    void TearDown() override {
        LetTheJournalGo();
        SetOrderJournalPassProbe(nullptr);
        SetSaenggakdaeroSerialHandOff(nullptr);
        StopOrderWriter();
        JoinExchanges();
        CloseOrderJournal();
        FirstLookTest::TearDown();
    }
    // From now on every pass of the journal waits before it writes, until LetTheJournalGo.
    void HoldTheJournal() {
        SetOrderJournalPassProbe([this](const char* who) {
            std::unique_lock lock(m_gate);
            m_handOverWaits = m_handOverWaits || std::string(who) == "HandOverP2P";
            m_open.wait(lock, [this] { return !m_holding; });
        });
    }
    void LetTheJournalGo() {
        std::lock_guard lock(m_gate);
        m_holding = false;
        m_open.notify_all();
    }
    // The hand-over's own write of the journal waits.
    bool HandOverWaits() {
        std::lock_guard lock(m_gate);
        return m_handOverWaits;
    }
    bool JournalHoldsTheHandOver() const {
        for (const OrderRecord& o : ReadOrderJournal(TempProgramFolder::ReadFile(journal)))
            if (o.app_order_id == "7001") return o.delivery.dlvy_status == "9";
        return false;
    }
    // The hand-off mark of the journal's entry of 7001; -1 without an entry.
    int JournalMark() const {
        for (const OrderRecord& o : ReadOrderJournal(TempProgramFolder::ReadFile(journal)))
            if (o.app_order_id == "7001") return o.handoff_pending;
        return -1;
    }
    // The delivery row `dlvyId` of QV.mdb holds the hand-over (read on a connection of its own,
    // which waits for a write under way).
    bool RowHoldsTheHandOver(int dlvyId) const {
        Database reader;
        if (reader.Open(folder.File("QV.mdb")) != 0) return false;
        std::string status;
        try {
            reader.Query("SELECT dlvy_status FROM s_delivery WHERE dlvy_id = ?", {dlvyId},
                         [&](const Row& row) { status = row["dlvy_status"]; });
        } catch (const DbError&) {
            return false;
        }
        return status == "9";
    }
    // QV.mdb refuses every write of the order connection (or takes them again), as a file
    // another program holds does.
    void RefuseRowWrites(bool refuse = true) {
        std::lock_guard lock(g_csOrderDb);
        db.Execute(refuse ? "PRAGMA query_only=1" : "PRAGMA query_only=0");
    }
    // The journal's file cannot be written: a folder stands where it is written first.
    void RefuseJournalWrites() { std::filesystem::create_directories(journal + ".new/in"); }
    // The detail with 주문배달 pressed and `agency` (linked "P2P") picked.
    std::unique_ptr<PickingDetailDlg> HandOver(const char* agency) {
        auto dlg = std::make_unique<PickingDetailDlg>(&order, &window);
        dlg->m_pOrderMap = &map;
        dlg->choice.agency_name = agency;
        dlg->choice.link_code = "P2P";
        dlg->OnInitDialog();
        dlg->OnBnClickedBtnOrderdlvy();
        return dlg;
    }

    const std::string journal = folder.File("unstored_orders.journal");
    HandOffOutcome ticketOutcome{true, {}};
    std::vector<std::string> tickets;

  private:
    std::mutex m_gate;
    std::condition_variable m_open;
    bool m_holding = true;
    bool m_handOverWaits = false;
};

// The agency picked, and the test's name for it.
struct PickedAgency {
    const char* agency;
    const char* name;
};

void PrintTo(const PickedAgency& picked, std::ostream* out) {
    *out << picked.name;
}

class HandOverAgencyTest : public HandOverTest,
                           public ::testing::WithParamInterface<PickedAgency> {};

// QV.mdb refuses the row, so the journal alone keeps the hand-over, and the journal's passes are
// held: while the hand-over's own write waits the detail is busy, shows no box and hands no
// ticket to the print thread, and the journal lacks "9"; let go, the box and the ticket come with
// the journal holding it, as they always said.
TEST_P(HandOverAgencyTest, NoBoxAndNoTicketWhileTheJournalDoesNotHoldTheHandOver) {
    const bool saenggakdaero = std::string(GetParam().agency) == "생각대로";
    RefuseRowWrites();
    HoldTheJournal();
    auto dlg = HandOver(GetParam().agency);
    EXPECT_GT(BusyCount(dlg.get()), 0);
    ASSERT_TRUE(PumpGuiUntil([this] { return HandOverWaits(); }));
    // Whatever the window had to take meanwhile is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.Texts().empty()) << testing::PrintToString(prompter.Texts());
    EXPECT_TRUE(tickets.empty());
    EXPECT_GT(BusyCount(dlg.get()), 0);
    EXPECT_FALSE(JournalHoldsTheHandOver());
    EXPECT_EQ(FirstMapRecord().delivery.dlvy_status, "9");

    LetTheJournalGo();
    ASSERT_TRUE(PumpGuiUntil([this] { return !prompter.Texts().empty(); }));
    EXPECT_TRUE(JournalHoldsTheHandOver());
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"P2P 요청을 보냈습니다."});
    EXPECT_EQ(tickets, saenggakdaero ? std::vector<std::string>{"7001:journaled"}
                                     : std::vector<std::string>{});
    ASSERT_TRUE(PumpGuiUntil([] { return PendingExchangeCount() == 0; }));
    EXPECT_EQ(BusyCount(dlg.get()), 0);
    EXPECT_TRUE(LogHas("[COrderProcDlvyDetailDlg] P2P delivery of 7001 not stored"));
}

// A plain hand-over, the journal and QV.mdb both writing: the box as ever, once the hand-over
// is kept, and so are the 생각대로 ticket and the row's write (QV.mdb is never ahead of the
// journal). Kept is the journal holding "9", or, where the order store's writer stored the
// order first and the journal had nothing left to keep, the row; nothing is logged as not kept.
TEST_P(HandOverAgencyTest, APlainHandOverIsToldAsEverOnceTheJournalHoldsIt) {
    const bool saenggakdaero = std::string(GetParam().agency) == "생각대로";
    const int dlvyId = order.delivery.dlvy_id;
    const auto kept = [this, dlvyId] {
        return JournalHoldsTheHandOver() || RowHoldsTheHandOver(dlvyId) ? ":kept" : ":-";
    };
    std::vector<std::string> rows;
    SetDeliveryRowProbe([&rows, &kept](const OrderRecord& written) {
        rows.push_back(written.delivery.dlvy_status + kept());
    });
    SetSaenggakdaeroSerialHandOff([this, &kept](const CZentoba&, const OrderRecord& o,
                                                std::function<void(const HandOffOutcome&)> done) {
        tickets.push_back(o.app_order_id + kept());
        done(ticketOutcome);
    });
    auto dlg = HandOver(GetParam().agency);
    ASSERT_TRUE(PumpGuiUntil([this] { return !prompter.Texts().empty(); }));
    ASSERT_TRUE(PumpGuiUntil([] { return PendingExchangeCount() == 0; }));
    SetDeliveryRowProbe(nullptr);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"P2P 요청을 보냈습니다."});
    EXPECT_EQ(tickets,
              saenggakdaero ? std::vector<std::string>{"7001:kept"} : std::vector<std::string>{});
    EXPECT_EQ(rows, std::vector<std::string>{"9:kept"});
    EXPECT_EQ(BusyCount(dlg.get()), 0);
    EXPECT_EQ(FirstMapRecord().delivery.dlvy_status, "9");
    EXPECT_TRUE(PumpGuiUntil([&] { return RowHoldsTheHandOver(dlvyId); }));
    EXPECT_FALSE(LogHas("not stored")) << folder.ReadLog();
    EXPECT_FALSE(LogHas("is not in the order journal")) << folder.ReadLog();
}

INSTANTIATE_TEST_SUITE_P(Agencies, HandOverAgencyTest,
                         ::testing::Values(PickedAgency{"생각대로", "Saenggakdaero"},
                                           PickedAgency{"모아콜", "Moacall"}),
                         [](const ::testing::TestParamInfo<PickedAgency>& info) {
                             return std::string(info.param.name);
                         });

// The program's close while the journal's write is held: the detail's wait is dropped, no box
// comes once the write answers, and the journal holds the hand-over.
TEST_F(HandOverTest, TheCloseDropsTheWaitForTheJournal) {
    RefuseRowWrites();
    HoldTheJournal();
    auto dlg = HandOver("생각대로");
    ASSERT_TRUE(PumpGuiUntil([this] { return HandOverWaits(); }));
    MarkProgramEnding();
    LetTheJournalGo();
    const bool settled = PumpGuiUntil([] { return PendingExchangeCount() == 0; });
    ResetProgramPhase();
    ASSERT_TRUE(settled);
    EXPECT_TRUE(prompter.Texts().empty()) << testing::PrintToString(prompter.Texts());
    EXPECT_TRUE(tickets.empty());
    EXPECT_TRUE(JournalHoldsTheHandOver());
    // The ticket never went: the journal's last pass keeps the hand-off marked still to go, for
    // the next start to ask staff about.
    EXPECT_EQ(FirstMapRecord().handoff_pending, kHandOffToGo);
    CloseOrderJournal();
    EXPECT_EQ(JournalMark(), kHandOffToGo);
}

// The 생각대로 hand-off's mark, set with the "9", goes with the frame's last byte, in the print
// job itself, whether or not the detail's answer is then applied (the close drops it), and with
// a failure staff were shown; a failure nobody was shown (the close dropped the answer, or the
// print thread stopped before the job) leaves it for the next start. A hand-over to another
// agency's program carries none.
TEST_F(HandOverTest, TheMarkGoesWithTheFramesLastByteOrAFailureStaffWereShown) {
    // The job's outcome as plain words, made a HandOffOutcome when the job ends: GCC 12 at -O3
    // takes the std::string of an outcome in this table for one that may be left uninitialised.
    const struct Case {
        const char* name;
        const char* agency;
        bool handedOver;
        const char* failureText;
        bool ending;  // the program's close comes before the job's outcome
        int markAfter;
        std::vector<std::string> told;
    } cases[] = {
        {"written", "생각대로", true, "", false, 0, {"P2P 요청을 보냈습니다."}},
        {"written, the answer dropped", "생각대로", true, "", true, 0, {}},
        {"failed and shown",
         "생각대로",
         false,
         "생각대로 접수 프로그램으로 주문을 보내지 못했습니다.",
         false,
         0,
         {"생각대로 접수 프로그램으로 주문을 보내지 못했습니다."}},
        {"failed, the answer dropped",
         "생각대로",
         false,
         "생각대로 접수 프로그램으로 주문을 보내지 못했습니다.",
         true,
         kHandOffToGo,
         {}},
        {"dropped from the print thread", "생각대로", false, "", true, kHandOffToGo, {}},
        {"another agency's program", "모아콜", true, "", false, 0, {"P2P 요청을 보냈습니다."}},
    };
    std::function<void(const HandOffOutcome&)> job;
    int markAtTheJob = -1;
    SetSaenggakdaeroSerialHandOff(
        [&](const CZentoba&, const OrderRecord&, std::function<void(const HandOffOutcome&)> done) {
            markAtTheJob = JournalMark();
            job = std::move(done);
        });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        order = FixedOrder("M");
        order.delivery.dlvy_id = -1;
        Store(order);
        const std::size_t before = prompter.Texts().size();
        job = nullptr;
        markAtTheJob = -1;
        auto dlg = HandOver(c.agency);
        const bool saenggakdaero = std::string(c.agency) == "생각대로";
        if (saenggakdaero) {
            ASSERT_TRUE(PumpGuiUntil([&] { return job != nullptr; }));
            // The frame is queued once the journal holds the "9" with its mark.
            EXPECT_EQ(markAtTheJob, kHandOffToGo);
            EXPECT_EQ(FirstMapRecord().handoff_pending, kHandOffToGo);
            if (c.ending) MarkProgramEnding();
            // As the print thread runs the job: on a thread of its own.
            std::thread([&] { job(HandOffOutcome{c.handedOver, c.failureText}); }).join();
        }
        const bool settled = PumpGuiUntil([] { return PendingExchangeCount() == 0; });
        QCoreApplication::processEvents();
        ResetProgramPhase();
        ASSERT_TRUE(settled);
        std::vector<std::string> told = prompter.Texts();
        told.erase(told.begin(), told.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(FirstMapRecord().handoff_pending, c.markAfter);
        EXPECT_EQ(FirstMapRecord().delivery.dlvy_status, "9");
        // The journal follows: the order leaves it once QV.mdb holds the "9" and nothing is to
        // go, and stays with the mark while it is.
        ASSERT_TRUE(WriteOrderJournalNow("test"));
        if (c.markAfter != 0)
            EXPECT_EQ(JournalMark(), c.markAfter);
        else
            EXPECT_TRUE(PumpGuiUntil([this] {
                WriteOrderJournalNow("test");
                return JournalMark() <= 0;
            }));
    }
}

// A journal that cannot be written leaves the box to the row's write: QV.mdb holding the row,
// the hand-over is kept and told as ever; holding neither, staff are told that it is not stored,
// what to check and what a restart may show, never "P2P 요청을 보냈습니다.". The 생각대로 ticket
// goes out all the same: the order shows "9" from the pick on.
TEST_F(HandOverTest, AJournalThatCannotBeWrittenLeavesTheBoxToTheRowsWrite) {
    const struct Case {
        const char* agency;
        bool rowRefused;
        bool ticketTaken;
        const char* told;  // the box, or how it begins
    } cases[] = {
        {"모아콜", false, true, "P2P 요청을 보냈습니다."},
        {"생각대로", false, true, "P2P 요청을 보냈습니다."},
        {"모아콜", true, true, "P2P 요청을 저장하지 못했습니다.\n"},
        {"생각대로", true, true,
         "생각대로 접수 프로그램으로 주문을 보냈지만, P2P 요청을 저장하지 못했습니다.\n"},
        {"생각대로", true, false,
         "생각대로 접수 프로그램으로 주문을 보내지 못했습니다.\nP2P 요청도 저장하지 못했습니다.\n"},
    };
    // The order store's writer, first to store a "9" it was woken for, would leave the journal
    // nothing to keep and the hand-over's pass nothing to refuse: stopped, the hand-over's own
    // row write is what keeps it.
    StopOrderWriter();
    RefuseJournalWrites();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.agency) + (c.rowRefused ? ", row refused" : ", row stored"));
        RefuseRowWrites(false);
        order = FixedOrder("M");
        order.delivery.dlvy_id = -1;
        Store(order);
        RefuseRowWrites(c.rowRefused);
        const std::size_t before = prompter.Texts().size();
        tickets.clear();
        ticketOutcome = {
            c.ticketTaken,
            c.ticketTaken ? "" : "생각대로 접수 프로그램으로 주문을 보내지 못했습니다."};
        const std::size_t logged = folder.ReadLog().size();
        auto dlg = HandOver(c.agency);
        ASSERT_TRUE(PumpGuiUntil([] { return PendingExchangeCount() == 0; }));
        std::vector<std::string> told = prompter.Texts();
        told.erase(told.begin(), told.begin() + static_cast<std::ptrdiff_t>(before));
        ASSERT_EQ(told.size(), 1u) << testing::PrintToString(told);
        if (!c.rowRefused) {
            EXPECT_EQ(told[0], c.told);
        } else {
            EXPECT_TRUE(told[0].starts_with(c.told)) << told[0];
            EXPECT_NE(told[0].find("디스크 공간과 데이터 폴더를 확인"), std::string::npos);
            EXPECT_NE(told[0].find("배달요청이 다시 표시될 수 있습니다"), std::string::npos);
        }
        EXPECT_EQ(tickets.size(), std::string(c.agency) == "생각대로" ? 1u : 0u);
        EXPECT_EQ(FirstMapRecord().delivery.dlvy_status, "9");
        const std::string log = folder.ReadLog().substr(logged);
        EXPECT_NE(log.find("the hand-over of 7001 is not in the order journal ("),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("kept in neither the order journal nor QV.mdb") != std::string::npos,
                  c.rowRefused)
            << log;
    }
}

// ---- Opened from the in-progress list ----

TEST_F(DetailDlgTest, InProgressListOpensItOnADoubleClickAndKeepsWhatItChanged) {
    g_hMainWnd = &window;
    COrderProcDlvyDlg view;
    view.NewOrderTimer().stop();
    view.SetOrderMap(&map);
    view.SetSession(&session);
    view.RedrawProcDlvyListCtl();
    ASSERT_EQ(view.List().GetItemCount(), 2);
    view.List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);

    ModalScript script;
    script
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) {
            EXPECT_EQ(Text(d, "orderNumber"), "주문번호: A7001");
            Click(d, "accept");
        })
        .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time50"); })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    view.OnDblclkList(0);
    g_hMainWnd = nullptr;

    EXPECT_EQ(window.Messages(), (std::vector<unsigned>{WM_ORDER_ACCEPT, WM_PRINT_ORDER}));
    EXPECT_EQ(std::get<1>(MapRecords()[0]), "M");
    EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"50분으로 배달 주문 접수 하시겠습니까?",
                                                          "주문 접수되었습니다."}));
}

// ---- Picture ----

// The dialog of the fixed order as staff see it, written to /tmp for a person to look at.
TEST_F(DetailDlgTest, Screenshot) {
    auto dlg = Dialog();
    bool saved = false;
    ModalScript script;
    script.Then<COrderProcDlvyDetailDlg>([&](COrderProcDlvyDetailDlg& d) {
        saved = d.grab().save("/tmp/zentoba-order-detail.png");
        Click(d, "close");
    });
    EXPECT_EQ(dlg->DoModal(), IDOK);
    EXPECT_TRUE(saved);
}

}  // namespace
