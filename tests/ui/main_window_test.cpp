#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/messages.h"
#include "db/dao.h"
#include "db/database.h"
#include "db/order_db.h"
#include "dispatch/open_delivery.h"
#include "platform/shared_state.h"
#include "printing/print_thread.h"
#include "support/fake_clock.h"
#include "ui/delivery_call_ask.h"
#include "ui/main_window_services.h"
#include "ui/order_change_ask.h"
#include "ui/order_detail_dlg.h"
#include "ui/tessaro_dlg.h"
#include "ui_fixture.h"

namespace {

// Printing and dispatch as the tests want them: every call recorded, results given.
class StubServices : public MainWindowServices {
  public:
    struct Print {
        std::string com_no, store_phone;
        int print_state;
    };
    // Called on the print thread.
    int PrintOrderSerial(OrderRecord& order, CompanyRecord store, const PrinterRecord& printer,
                         std::string*) override {
        std::lock_guard lock(printsMutex);
        prints.push_back({printer.com_no, store.shop_phone, order.print_state});
        return printer.com_no == "NoSuchPrinter" ? 3 : 0;
    }
    std::vector<Print> Prints() {
        std::lock_guard lock(printsMutex);
        return prints;
    }
    // The dispatchers run on the window's workers, one request at a time here.
    int DeliverySubmit(OrderRecord& order, std::string& reply, std::string request,
                       dispatch::OpenDelivery* into) override {
        if (whileSubmitting) whileSubmitting();
        Note(request);
        if (requestsThrow) throw std::runtime_error("the agency's reply broke the dispatcher");
        order.delivery.dlvy_status = "1";
        order.delivery.dlvy_code = "D1";
        reply =
            "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><DLVY_CODE>D1</DLVY_CODE>";
        dispatch::TakeIntoOpenOrder(into, order);
        return 0;
    }
    int DeliveryModify(OrderRecord& order, std::string& reply, std::string request,
                       dispatch::OpenDelivery* into) override {
        if (whileModifying) whileModifying();
        Note(request);
        if (requestsThrow) throw std::runtime_error("the agency's reply broke the dispatcher");
        order.delivery.dlvy_status = "1";
        reply = "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE>";
        dispatch::TakeIntoOpenOrder(into, order);
        return 0;
    }
    int DeliveryCancel(OrderRecord& order, std::string& reply, std::string request,
                       dispatch::OpenDelivery*) override {
        {
            std::lock_guard lock(printsMutex);
            cancelledOn = order;
        }
        Note(request);
        reply = "<RESULT_CODE>AGENCY|-2</RESULT_CODE><MESSAGE>refused</MESSAGE>";
        return -2;
    }
    int DeliveryFeeCheck(std::string& reply, std::string request) override {
        Note(request);
        if (feeCheckThrows) throw std::runtime_error("the fee reply broke the dispatcher");
        reply += "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><FEE>3500</FEE>";
        return 0;
    }
    void Note(const std::string& request) {
        std::lock_guard lock(printsMutex);
        requests.push_back(request);
    }
    std::vector<std::string> Requests() {
        std::lock_guard lock(printsMutex);
        return requests;
    }
    std::mutex printsMutex;
    std::vector<Print> prints;
    std::vector<std::string> requests;
    // The update check, on the window's worker: counted, and failing with an exception at
    // first when asked to.
    int CheckUpdate(UpdateInfo&) override {
        if (updateChecks++ == 0 && firstUpdateCheckThrows)
            throw std::runtime_error("the update server's reply broke the check");
        return 0;
    }
    OrderRecord cancelledOn;  // the copy the last cancel ran on
    std::function<void()> whileSubmitting;
    std::function<void()> whileModifying;
    bool feeCheckThrows = false;
    bool requestsThrow = false;  // submit and modify
    bool firstUpdateCheckThrows = false;
    std::atomic<int> updateChecks{0};
};

class MainWindowTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        SetMainWindowServices(&services);
    }
    void TearDown() override {
        SetMainWindowServices(nullptr);
        UiFixture::TearDown();
    }
    void AddPrinter(int compId, const std::string& compNm, const std::string& comNo) {
        auto printer = std::make_unique<PrinterRecord>();
        printer->comp_id = compId;
        printer->comp_nm = compNm;
        printer->com_no = comNo;
        dlg.Printers().emplace(compId, std::move(printer));
    }
    void AddCompany(const std::string& compNm, const std::string& phone) {
        auto company = std::make_unique<CompanyRecord>();
        company->comp_nm = compNm;
        company->shop_phone = phone;
        dlg.Companies().push_back(std::move(company));
    }

    StubServices services;
    FakeClock clock;
    CTessaroDlg dlg;
};

TEST_F(MainWindowTest, ClockLabelReadsDateWeekdayAndTime) {
    EXPECT_EQ(FormatClockLabel({2025, 1, 5, 9, 7, 59, 0, 0}), "2025년 01월 05일 (일) 09:07");
    EXPECT_EQ(FormatClockLabel({2026, 12, 12, 23, 0, 0, 0, 6}), "2026년 12월 12일 (토) 23:00");

    clock.SetNow({2025, 3, 3, 18, 45, 1, 0, 1});
    dlg.Post(WM_CLOCK_TICK);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.ClockLabelText().isEmpty(); }));
    EXPECT_EQ(dlg.ClockLabelText().toStdString(), "2025년 03월 03일 (월) 18:45");
}

TEST_F(MainWindowTest, SectionTitleAndViewFollowTheNavigationCode) {
    struct Case {
        int code;
        const char* title;
        QWidget* shown;
    } cases[] = {
        {10, "  진행 중", &dlg.OrderViews()},
        {11, "  진행 중", &dlg.OrderViews()},
        {12, "  완료       총 완료건수 : 0건       총 금액 : 0원", &dlg.OrderViews()},
        {20, "  지난 주문", &dlg.SalesHistory()},
        {30, "  가맹점 정보", nullptr},
        {31, "  가맹점 정보", nullptr},
        {32, "  배달앱 설정", nullptr},
        {33, "  배달 대행", nullptr},
        {34, "  출력물 설정", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        dlg.NavigationCode() = static_cast<unsigned char>(c.code);
        EXPECT_EQ(dlg.Send(WM_TAB_CHANGE, reinterpret_cast<std::uintptr_t>(&dlg.NavigationCode())),
                  0);
        EXPECT_EQ(dlg.SectionTitleText().toStdString(), c.title);
        EXPECT_EQ(!dlg.OrderViews().isHidden(), c.shown == &dlg.OrderViews());
        EXPECT_EQ(!dlg.SalesHistory().isHidden(), c.shown == &dlg.SalesHistory());
    }
    // Code 20 showed the sales history of the three days before today.
    EXPECT_EQ(FormatDateTime(dlg.SalesHistory().RangeStart()), "2026-12-09 00:00:00");
    EXPECT_EQ(FormatDateTime(dlg.SalesHistory().RangeEnd()), "2026-12-11 23:59:59");
    // The completed view comes in front of the in-progress one.
    EXPECT_FALSE(dlg.OrderViews().CpltContainer().isHidden());
    EXPECT_TRUE(dlg.OrderViews().ProcContainer().isHidden());

    // A code without a title leaves the title as it is.
    dlg.NavigationCode() = 40;
    dlg.Send(WM_TAB_CHANGE, reinterpret_cast<std::uintptr_t>(&dlg.NavigationCode()));
    EXPECT_EQ(dlg.SectionTitleText().toStdString(), "  출력물 설정");

    // Queued tab changes read the code when they run: all apply the one stored last.
    dlg.NavigationCode() = 11;
    dlg.Post(WM_TAB_CHANGE, reinterpret_cast<std::uintptr_t>(&dlg.NavigationCode()));
    dlg.Post(WM_TAB_CHANGE, reinterpret_cast<std::uintptr_t>(&dlg.NavigationCode()));
    dlg.NavigationCode() = 20;
    ASSERT_TRUE(PumpUntil([&] { return dlg.SectionTitleText() == "  지난 주문"; }));
}

// The sales history is built when it is first shown, not with the window: the other views come
// and go without it, and code 20 builds it, shows it and runs its search of the recent days.
TEST_F(MainWindowTest, TheSalesHistoryIsBuiltWhenFirstShown) {
    auto built = [&] { return dlg.findChild<COrderDetailDlg*>(); };
    EXPECT_EQ(built(), nullptr) << "built with the window";
    for (int code : {11, 12, 31, 10}) {
        SCOPED_TRACE(code);
        dlg.NavigationCode() = static_cast<unsigned char>(code);
        dlg.Send(WM_TAB_CHANGE, reinterpret_cast<std::uintptr_t>(&dlg.NavigationCode()));
        EXPECT_EQ(built(), nullptr);
    }
    dlg.NavigationCode() = 20;
    dlg.Send(WM_TAB_CHANGE, reinterpret_cast<std::uintptr_t>(&dlg.NavigationCode()));
    ASSERT_NE(built(), nullptr);
    EXPECT_EQ(built(), &dlg.SalesHistory());
    EXPECT_FALSE(built()->isHidden());
    EXPECT_TRUE(dlg.OrderViews().isHidden());
    EXPECT_EQ(FormatDateTime(built()->RangeStart()), "2026-12-09 00:00:00");
    // Once built, it is hidden like the others.
    dlg.NavigationCode() = 11;
    dlg.Send(WM_TAB_CHANGE, reinterpret_cast<std::uintptr_t>(&dlg.NavigationCode()));
    EXPECT_TRUE(built()->isHidden());
    EXPECT_FALSE(dlg.OrderViews().isHidden());
}

// A delivery request asked as the delivery call asks it, and the outcome the window hands back.
struct AskedDelivery {
    std::intptr_t started = -9;
    std::optional<DeliveryCallOutcome> outcome;
};
std::shared_ptr<AskedDelivery> AskDelivery(CTessaroDlg& dlg, unsigned message,
                                           const OrderRecord& order, const std::string& request,
                                           QWidget* screen, OpenedOrder opened = {}) {
    auto asked = std::make_shared<AskedDelivery>();
    auto ask = std::make_shared<DeliveryCallAsk>();
    ask->order = order;
    ask->request = request;
    ask->opened = opened;
    ask->target = AnswerTarget(screen);
    ask->answer = [asked](const DeliveryCallOutcome& outcome) { asked->outcome = outcome; };
    asked->started = dlg.Send(message, 0, 0, ask);
    return asked;
}

TEST_F(MainWindowTest, DeliveryRequestsReachTheDispatcherAndRepliesComeBack) {
    QWidget call;
    OrderRecord order;
    order.app_nm = "Zentoba";
    order.app_order_id = "7001";
    auto submit =
        AskDelivery(dlg, WM_DELIVERY_SUBMIT, order,
                    "<AGENCY_CODE>바로고강남</AGENCY_CODE><DLVY_CODE>1</DLVY_CODE>", &call);
    ASSERT_EQ(submit->started, 0);
    ASSERT_TRUE(PumpUntil([&] { return submit->outcome.has_value(); }));
    auto cancel =
        AskDelivery(dlg, WM_DELIVERY_CANCEL, order, "<AGENCY_CODE>바로고강남</AGENCY_CODE>", &call);
    ASSERT_TRUE(PumpUntil([&] { return cancel->outcome.has_value(); }));
    auto fee = AskDelivery(dlg, WM_DELIVERY_FEE_CHECK, order,
                           "<AGENCY_CODE>바로고강남</AGENCY_CODE>", &call);
    ASSERT_TRUE(PumpUntil([&] { return fee->outcome.has_value(); }));

    EXPECT_EQ(submit->outcome->result, 0);
    EXPECT_EQ(submit->outcome->reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><DLVY_CODE>D1</DLVY_CODE>");
    EXPECT_EQ(submit->outcome->verdict, DeliveryCallVerdict::Answered);
    // The dispatcher ran on a copy: the screen's order is the screen's to change.
    EXPECT_EQ(submit->outcome->order.delivery.dlvy_status, "1");
    EXPECT_EQ(order.delivery.dlvy_status, "");
    // A failing dispatcher's result and reply come back unchanged.
    EXPECT_EQ(cancel->outcome->result, -2);
    EXPECT_EQ(cancel->outcome->reply,
              "<RESULT_CODE>AGENCY|-2</RESULT_CODE><MESSAGE>refused</MESSAGE>");
    EXPECT_EQ(fee->outcome->result, 0);
    EXPECT_EQ(fee->outcome->reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><FEE>3500</FEE>");
    const std::vector<std::string> requests = services.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], "<AGENCY_CODE>바로고강남</AGENCY_CODE><DLVY_CODE>1</DLVY_CODE>");
    EXPECT_EQ(requests[2], "<AGENCY_CODE>바로고강남</AGENCY_CODE>");
    // Without an ask there is nothing to run.
    EXPECT_NE(dlg.Send(WM_DELIVERY_SUBMIT), 0);
}

// A request whose dispatcher ends with an exception still answers the call that asked, on the
// window's thread: nobody answered, and the call takes input again.
TEST_F(MainWindowTest, ADispatcherThatThrowsStillAnswersTheCall) {
    services.feeCheckThrows = true;
    QWidget call;
    OrderRecord order;
    order.app_nm = "Zentoba";
    order.app_order_id = "7001";
    auto fee = AskDelivery(dlg, WM_DELIVERY_FEE_CHECK, order,
                           "<AGENCY_CODE>바로고강남</AGENCY_CODE>", &call);
    ASSERT_EQ(fee->started, 0);
    EXPECT_FALSE(call.isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return fee->outcome.has_value(); }));
    EXPECT_EQ(fee->outcome->result, -1);
    EXPECT_TRUE(call.isEnabled());
    EXPECT_TRUE(
        LogHas("ERROR   [PendingExchange] delivery fee check of 7001: the exchange ended "
               "with an exception: the fee reply broke the dispatcher"));
}

// A submit or modify whose dispatcher ends with an exception may have reached the agency: the
// call hears that its outcome is not known, never a refusal. The submit is pending in the open
// order, so nobody calls a second rider; the modify leaves the delivery as it was asked on.
TEST_F(MainWindowTest, ASubmitOrModifyWhoseDispatcherThrowsIsNotKnownAndTheSubmitPending) {
    services.requestsThrow = true;
    QWidget call;
    OrderRecord order;
    order.app_nm = "Zentoba";
    order.app_order_id = "7001";
    order.delivery.dlvy_status = "0";
    order.delivery.agc_code = "바로고강남";
    order.delivery.dlvy_code = "B-7";
    OrderRecord* open =
        dlg.OpenOrders().emplace(7, std::make_unique<OrderRecord>(order))->second.get();
    auto submit =
        AskDelivery(dlg, WM_DELIVERY_SUBMIT, order,
                    "REQDL0001 <AGENCY_CODE>바로고강남</AGENCY_CODE>", &call, OpenedFrom(*open));
    ASSERT_TRUE(PumpUntil([&] { return submit->outcome.has_value(); }));
    EXPECT_EQ(submit->outcome->verdict, DeliveryCallVerdict::Interrupted);
    EXPECT_EQ(submit->outcome->result, -1);
    EXPECT_EQ(submit->outcome->order.delivery.dlvy_status, "P");
    EXPECT_EQ(open->delivery.dlvy_status, "P");
    EXPECT_EQ(open->delivery.dlvy_code, "B-7");
    EXPECT_TRUE(call.isEnabled());

    order = *open;
    order.delivery.dlvy_status = "2";
    open->delivery.dlvy_status = "2";
    auto modify =
        AskDelivery(dlg, WM_DELIVERY_MODIFY, order,
                    "REQDL0002 <AGENCY_CODE>바로고강남</AGENCY_CODE>", &call, OpenedFrom(*open));
    ASSERT_TRUE(PumpUntil([&] { return modify->outcome.has_value(); }));
    EXPECT_EQ(modify->outcome->verdict, DeliveryCallVerdict::Interrupted);
    EXPECT_EQ(modify->outcome->order.delivery.dlvy_status, "2");
    EXPECT_EQ(open->delivery.dlvy_status, "2");
    EXPECT_TRUE(
        LogHas("ERROR   [CTessaroDlg] delivery submit of 7001 ended with an exception: the "
               "agency's reply broke the dispatcher; its outcome is not known"));
    dlg.OpenOrders().clear();
}

// An update check whose work ends with an exception clears its running flag: the next one
// (every 30 minutes) goes out again.
TEST_F(MainWindowTest, AnUpdateCheckThatThrowsRunsAgainAtItsNextTime) {
    services.firstUpdateCheckThrows = true;
    dlg.Send(WM_UPDATE_CHECK);
    ASSERT_TRUE(PumpUntil([&] { return PendingExchangeCount() == 0; }));
    EXPECT_EQ(services.updateChecks.load(), 1);
    dlg.Send(WM_UPDATE_CHECK);
    ASSERT_TRUE(PumpUntil([&] { return PendingExchangeCount() == 0; }));
    EXPECT_EQ(services.updateChecks.load(), 2);
    EXPECT_TRUE(
        LogHas("ERROR   [PendingExchange] update check: the exchange ended with an "
               "exception: the update server's reply broke the check"));
}

// The installation's rows of config.mdb that cannot be read check nothing: the check would ask
// about no file and take what the server lists for an installation of the programs alone. The
// read's box is shown, the log says so, and the next check (every 30 minutes) reads again.
TEST_F(MainWindowTest, AnUpdateCheckWithoutTheVersionRowsIsNotMade) {
    const auto config = [&](const char* sql) {
        Database db;
        ASSERT_EQ(db.Open(folder.File("config.mdb")), 0);
        db.Execute(sql, {});
    };
    config("alter table versions rename to versions_aside");
    dlg.Send(WM_UPDATE_CHECK);
    ASSERT_TRUE(PumpUntil([&] { return PendingExchangeCount() == 0; }));
    EXPECT_EQ(services.updateChecks.load(), 0);
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"쿼리전송 실패!"});
    EXPECT_TRUE(
        LogHas("ERROR   [CTessaroDlg] no update check this time: the versions were not read [-2]"));

    config("alter table versions_aside rename to versions");
    dlg.Send(WM_UPDATE_CHECK);
    ASSERT_TRUE(PumpUntil([&] { return PendingExchangeCount() == 0; }));
    EXPECT_EQ(services.updateChecks.load(), 1);
    EXPECT_EQ(prompter.Texts().size(), 1u);
}

// The agency holds the submit: the window goes on meanwhile behind the call that asked, which
// takes no input until the answer is in; the answer then reaches the open order and the call.
TEST_F(MainWindowTest, ADeliveryRequestDoesNotHoldUpTheWindow) {
    QWidget call;
    call.show();
    std::atomic<bool> windowRan{false};
    std::atomic<bool> callBusy{false};
    services.whileSubmitting = [&] {
        windowRan = WindowRunsWhileHeld(dlg, [&] { callBusy = !call.isEnabled(); });
    };
    OrderRecord order;
    order.app_nm = "Zentoba";
    order.app_order_id = "7001";
    order.delivery.dlvy_id = 40;
    order.delivery.dlvy_status = "0";
    OrderRecord* open =
        dlg.OpenOrders().emplace(7, std::make_unique<OrderRecord>(order))->second.get();
    auto asked =
        AskDelivery(dlg, WM_DELIVERY_SUBMIT, order,
                    "REQDL0001 <AGENCY_CODE>바로고강남</AGENCY_CODE>", &call, OpenedFrom(*open));
    EXPECT_EQ(asked->started, 0);
    EXPECT_FALSE(call.isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return asked->outcome.has_value(); }));
    EXPECT_TRUE(windowRan.load()) << "the window waited for the agency";
    EXPECT_TRUE(callBusy.load());
    EXPECT_TRUE(call.isEnabled());
    EXPECT_EQ(asked->outcome->result, 0);
    EXPECT_EQ(asked->outcome->order.delivery.dlvy_status, "1");
    EXPECT_EQ(open->delivery.dlvy_status, "1");
    EXPECT_EQ(open->delivery.dlvy_code, "D1");
    dlg.OpenOrders().clear();
}

// The status thread moved the delivery on while the agency had the change: the open order keeps
// the newer state, and the call is told which, in the list's words.
TEST_F(MainWindowTest, ADeliveryAnswerNeverUndoesANewerDeliveryState) {
    clock.SetNow({2026, 12, 12, 10, 31, 0, 0, 6});
    QWidget call;
    OrderRecord order;
    order.app_nm = "Zentoba";
    order.app_order_id = "7001";
    order.order_delivery_type = "1";
    order.delivery.dlvy_id = 40;
    order.delivery.dlvy_status = "2";
    order.delivery.agc_code = "바로고강남";
    order.delivery.dlvy_code = "B-1";
    order.delivery.dlvy_submit_datetime = "2026-12-12 10:26:00";
    OrderRecord* open =
        dlg.OpenOrders().emplace(7, std::make_unique<OrderRecord>(order))->second.get();
    services.whileModifying = [&] {
        std::lock_guard lock(g_csOrderMap);
        open->delivery.dlvy_status = "3";  // the rider picked it up
    };
    auto asked =
        AskDelivery(dlg, WM_DELIVERY_MODIFY, order,
                    "REQDL0002 <AGENCY_CODE>바로고강남</AGENCY_CODE>", &call, OpenedFrom(*open));
    ASSERT_TRUE(PumpUntil([&] { return asked->outcome.has_value(); }));
    EXPECT_EQ(asked->outcome->verdict, DeliveryCallVerdict::StateChanged);
    EXPECT_EQ(asked->outcome->state, "픽업 (00:05)");
    ASSERT_TRUE(asked->outcome->now.has_value());
    EXPECT_EQ(asked->outcome->now->delivery.dlvy_status, "3");
    EXPECT_EQ(open->delivery.dlvy_status, "3");
    dlg.OpenOrders().clear();
}

// Every submit, modify and cancel passes one gate at its send, against the open order as it is
// then, whatever the call's copy says: an order cancelled, completed or gone gets no submit or
// modify; a modify or cancel goes out only for the order's live request. Refused, nothing goes
// out, and the call hears the state that refused it as an answer, busy until then. A cancel of
// a live request still goes out for an order that finished (a rider for an order the customer
// cancelled), on a copy with the customer's data masked.
TEST_F(MainWindowTest, ADeliveryRequestGoesOutOnlyForTheOrderAndItsRequestAsTheyAreNow) {
    const struct {
        const char* name;
        unsigned message;
        const char* orderNow;     // "" when the order left the open orders
        const char* deliveryNow;  // the open order's delivery state
        bool sent;
        const char* state;  // the words of the changed-state box when not sent
        const char* logged;
    } cases[] = {
        {"submit for an order cancelled at the platform", WM_DELIVERY_SUBMIT, "C", "0", false,
         "취소", "no delivery submit sent, the order is C by now"},
        {"submit for an order gone", WM_DELIVERY_SUBMIT, "", "0", false, "완료",
         "no delivery submit sent, the order is no longer open by now"},
        {"modify for an order completed", WM_DELIVERY_MODIFY, "E", "1", false, "완료",
         "no delivery modify sent, the order is E by now"},
        {"modify of a request the relay cancelled", WM_DELIVERY_MODIFY, "M", "5", false, "취소",
         "no delivery modify sent for delivery B-1, the order's delivery is B-1 5 by now"},
        {"cancel of a request the relay completed", WM_DELIVERY_CANCEL, "M", "4", false, "완료",
         "no delivery cancel sent for delivery B-1, the order's delivery is B-1 4 by now"},
        {"modify of the live request", WM_DELIVERY_MODIFY, "M", "1", true, "", ""},
        {"cancel of the live request of an order cancelled", WM_DELIVERY_CANCEL, "C", "1", true, "",
         ""},
        {"cancel of the live request of an order gone", WM_DELIVERY_CANCEL, "", "1", true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = services.Requests().size();
        OrderRecord order;
        order.app_nm = "Zentoba";
        order.app_order_id = "7001";
        order.order_status = "M";
        order.order_delivery_type = "1";
        order.cust_phone = "050712345678";
        OrderDeliveryPart& d = order.delivery;
        d.dlvy_id = 40;
        d.agc_code = "바로고강남";
        d.dlvy_code = "B-1";
        d.dlvy_status = c.message == WM_DELIVERY_SUBMIT ? "0" : "1";
        d.cust_phone = "050712345678";
        d.addr_detail = "B동 1503호";
        OrderRecord now = order;
        now.order_status = std::string(c.orderNow).empty() ? "E" : c.orderNow;
        now.delivery.dlvy_status = c.deliveryNow;
        if (now.order_status != "M") MaskFinishedOrder(now);
        dlg.OpenOrders().clear();
        OrderRecord* open =
            dlg.OpenOrders().emplace(7, std::make_unique<OrderRecord>(now))->second.get();
        const OpenedOrder opened = OpenedFrom(*open);
        if (std::string(c.orderNow).empty()) {
            dlg.OpenOrders().NoteLeft(now);
            dlg.OpenOrders().clear();
        }
        QWidget call;
        call.show();
        auto asked = AskDelivery(dlg, c.message, order,
                                 "REQDL <AGENCY_CODE>바로고강남</AGENCY_CODE>", &call, opened);
        EXPECT_EQ(asked->started, 0);
        EXPECT_FALSE(call.isEnabled());
        ASSERT_TRUE(PumpUntil([&] { return asked->outcome.has_value(); }));
        EXPECT_TRUE(call.isEnabled());
        EXPECT_EQ(services.Requests().size(), before + (c.sent ? 1 : 0));
        if (!c.sent) {
            EXPECT_EQ(asked->outcome->verdict, DeliveryCallVerdict::StateChanged);
            EXPECT_EQ(asked->outcome->state, c.state);
            EXPECT_EQ(asked->outcome->now.has_value(), std::string(c.orderNow) != "");
            EXPECT_TRUE(LogHas(std::string("WARNING [CTessaroDlg] order 7001: ") + c.logged));
            if (!dlg.OpenOrders().empty()) {
                EXPECT_EQ(dlg.OpenOrders().begin()->second->delivery.dlvy_status, c.deliveryNow);
            }
        } else if (c.message == WM_DELIVERY_CANCEL) {
            std::lock_guard lock(services.printsMutex);
            EXPECT_EQ(services.cancelledOn.delivery.cust_phone, "***-****-****");
            EXPECT_EQ(services.cancelledOn.delivery.addr_detail, "***");
        }
    }
    dlg.OpenOrders().clear();
}

// Without an installed part the requests reach the dispatch library itself: an agency that is
// not linked is refused, and the request text does not come back as the reply.
TEST_F(MainWindowTest, DefaultDispatchAnswersAnUnlinkedAgencyWithAReply) {
    SetMainWindowServices(nullptr);
    QWidget call;
    auto asked =
        AskDelivery(dlg, WM_DELIVERY_CANCEL, OrderRecord(),
                    "REQDL0003 <AGENCY_CODE>x</AGENCY_CODE><DLVY_CODE>1</DLVY_CODE>", &call);
    ASSERT_TRUE(PumpUntil([&] { return asked->outcome.has_value(); }));
    EXPECT_NE(asked->outcome->result, 0);
    EXPECT_EQ(asked->outcome->reply.find("REQDL0003"), std::string::npos) << asked->outcome->reply;
}

TEST_F(MainWindowTest, OrderPrintsOncePerMatchingPrinterInStoreOrder) {
    AddCompany("본점", "02-111");
    AddCompany("본점", "02-222");  // the first store of the name is the one printed for
    AddCompany("지점", "02-333");
    AddPrinter(2, "본점", "COM4");
    AddPrinter(1, "본점", "COM3");
    AddPrinter(1, "본점", "");  // no port: skipped
    AddPrinter(3, "지점", "COM5");
    AddPrinter(4, "없는점", "COM6");  // no such store: nothing

    OrderRecord order;
    order.comp_nm = "본점";
    order.app_order_id = "9001";
    order.app_order_code = "A-17";
    for (int state : {0, 2, -1}) {
        order.print_state = state;
        dlg.Send(WM_PRINT_ORDER, reinterpret_cast<std::uintptr_t>(&order));
    }

    order.print_state = 1;
    order.print_type = 0;
    EXPECT_EQ(dlg.Send(WM_PRINT_ORDER, reinterpret_cast<std::uintptr_t>(&order)), 0);
    // The jobs go out in the order they were asked for: once this one is done, so are any the
    // three before it gave.
    ASSERT_TRUE(PumpUntil([] { return GetPrintThread().Idle(); }));
    std::vector<StubServices::Print> prints = services.Prints();
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[0].com_no, "COM3");
    EXPECT_EQ(prints[1].com_no, "COM4");
    EXPECT_EQ(prints[0].store_phone, "02-111");
    EXPECT_TRUE(LogHas("INFO    Print [COM3][9001/A-17] ret[0], print_state[1], print_type[0]"));
    EXPECT_TRUE(LogHas("INFO    Print [COM4][9001/A-17] ret[0], print_state[1], print_type[0]"));

    // The platform client posts a copy of the order.
    order.comp_nm = "지점";
    order.print_state = 3;
    order.print_type = 2;
    dlg.Post(WM_PRINT_ORDER, 0, 0, OrderRecord(order));
    ASSERT_TRUE(PumpUntil([&] { return services.Prints().size() == 3; }));
    EXPECT_EQ(services.Prints()[2].com_no, "COM5");
    EXPECT_EQ(services.Prints()[2].print_state, 3);
}

TEST_F(MainWindowTest, MissingSystemPrinterShowsTheDeviceBoxAfterThePrint) {
    AddCompany("본점", "02-111");
    AddPrinter(1, "본점", "NoSuchPrinter");
    OrderRecord order;
    order.comp_nm = "본점";
    order.print_state = 1;
    dlg.Send(WM_PRINT_ORDER, reinterpret_cast<std::uintptr_t>(&order));
    EXPECT_TRUE(prompter.Texts().empty()) << "the box waits until the print handler returned";
    ASSERT_TRUE(PumpUntil([&] { return !prompter.Texts().empty(); }));
    EXPECT_EQ(prompter.Texts()[0], "장치를 연결할 수 없습니다.\n");
    EXPECT_TRUE(dlg.ClockLabelText().isEmpty());
}

TEST_F(MainWindowTest, DeviceBoxShowsTheTextThePrintGave) {
    dlg.Post(WM_DEVICE_ERROR, 0, 0,
             std::string("장치를 찾을수 없습니다.\n[본점] 프린터(COM9 → 장치 없음)"));
    dlg.Post(WM_DEVICE_ERROR);
    ASSERT_TRUE(PumpUntil([&] { return prompter.Texts().size() == 2; }));
    EXPECT_EQ(prompter.Texts()[0], "장치를 찾을수 없습니다.\n[본점] 프린터(COM9 → 장치 없음)");
    EXPECT_EQ(prompter.Texts()[1], "장치를 연결할 수 없습니다.\n");
    EXPECT_EQ(prompter.Boxes()[0].caption, "Zentoba Plus");
}

// The real printing behind the window: a store whose printers cannot be reached gets one box
// per printer after the print, each naming the store, the port and the device.
class PrintFailureTest : public UiFixture {
  protected:
    void AddPrinter(int compId, const std::string& comNo) {
        auto printer = std::make_unique<PrinterRecord>();
        printer->comp_id = compId;
        printer->comp_nm = "분식나라";
        printer->com_no = comNo;
        printer->baudrate = "9600";
        printer->default_ch_cnt = 2;
        printer->default_rc_cnt = 1;
        dlg.Printers().emplace(compId, std::move(printer));
    }
    CTessaroDlg dlg;
};

TEST_F(PrintFailureTest, UnmappedAndMissingDevicesGiveTheirBoxes) {
    folder.SetSetting("serial", "COM9", "/dev/ttyUSB7");
    auto store = std::make_unique<CompanyRecord>();
    store->comp_nm = "분식나라";
    dlg.Companies().push_back(std::move(store));
    AddPrinter(1, "COM9");    // mapped to a device that is not plugged in
    AddPrinter(2, "COM200");  // not mapped: its own serial port, which this machine lacks

    OrderRecord order;
    order.comp_nm = "분식나라";
    order.app_order_id = "5001";
    order.app_order_code = "B5001";
    order.order_status = "M";
    order.print_state = 1;
    dlg.Send(WM_PRINT_ORDER, reinterpret_cast<std::uintptr_t>(&order));
    EXPECT_TRUE(prompter.Texts().empty()) << "the boxes wait until the print handler returned";
    ASSERT_TRUE(PumpUntil([&] { return prompter.Texts().size() == 2; }));
    const std::string check = "\n프린터의 전원과 케이블, 출력물 설정의 포트를 확인해 주세요.";
    EXPECT_EQ(prompter.Texts()[0],
              "장치를 찾을수 없습니다.\n[분식나라] 프린터(COM9 → /dev/ttyUSB7)" + check);
    EXPECT_EQ(prompter.Texts()[1],
              "장치를 찾을수 없습니다.\n[분식나라] 프린터(COM200 → /dev/ttyS199)" + check);
    EXPECT_TRUE(
        LogHas("ERROR   [CSerialPrinter::Open] COM9 (/dev/ttyUSB7): No such file or directory"));
    EXPECT_TRUE(LogHas("INFO    Print [COM9][5001/B5001] ret[2], print_state[1], print_type[0]"));
    EXPECT_TRUE(LogHas("INFO    Print [COM200][5001/B5001] ret[2], print_state[1], print_type[0]"));
    // Nothing of the order changed: a reprint from its detail stays possible.
    EXPECT_EQ(order.print_state, 1);
    EXPECT_EQ(order.db_update_pending, 0);
}

// An order change asked as a detail asks it, and the outcome the window hands back to it.
struct AskedChange {
    std::intptr_t started = -9;
    std::optional<OrderChangeOutcome> outcome;
};
std::shared_ptr<AskedChange> AskChange(CTessaroDlg& dlg, unsigned message, const OrderRecord& order,
                                       QWidget* screen) {
    auto asked = std::make_shared<AskedChange>();
    auto ask = std::make_shared<OrderChangeAsk>();
    ask->order = order;
    ask->target = AnswerTarget(screen);
    ask->answer = [asked](const OrderChangeOutcome& outcome) { asked->outcome = outcome; };
    asked->started = dlg.Send(message, 0, 0, ask);
    return asked;
}

TEST_F(MainWindowTest, OrderAcceptReportsTheChangeTextToThePlatform) {
    dlg.Session().AccessID = "acc-id";
    dlg.Session().AccessToken = "acc-token";
    g_pZentoba = &dlg.Session();
    OrderRecord order;
    order.app_nm = "Zentoba";
    order.app_comp_nm = "A&B";
    order.app_link_code = "L1";
    order.app_order_id = "123";
    order.order_status = "O";
    order.wait_time = "40";
    dlg.OpenOrders().emplace(-1, std::make_unique<OrderRecord>(order));
    QWidget detail;
    auto asked = AskChange(dlg, WM_ORDER_ACCEPT, order, &detail);
    EXPECT_EQ(asked->started, 0);
    ASSERT_TRUE(PumpUntil([&] { return asked->outcome.has_value(); }));
    g_pZentoba = nullptr;
    dlg.OpenOrders().clear();
    ASSERT_EQ(platform.RequestCount(), 1u);
    RecordedRequest request = platform.LastRequest();
    EXPECT_EQ(request.Query("sp_idx"), "L1");
    EXPECT_EQ(request.Query("od_idx"), "123");
    EXPECT_EQ(request.Query("od_delivery_time"), "40");
    // The platform refused: its code and reply come back to the detail.
    EXPECT_EQ(asked->outcome->verdict, OrderChangeVerdict::Refused);
    EXPECT_NE(asked->outcome->result, 0);
    EXPECT_NE(asked->outcome->reply.find("<MESSAGE>test platform</MESSAGE>"), std::string::npos)
        << asked->outcome->reply;
}

// An accept goes out only for an order that is new when it is to be sent, whatever the copy
// that asked says: one another PC accepted, or the platform cancelled (it left the open orders),
// while its popup rang or its detail was open gets none; the detail hears the state it is in,
// as an answer, and nothing of the order changes.
TEST_F(MainWindowTest, AnAcceptForAnOrderNoLongerNewIsNotSent) {
    dlg.Session().AccessID = "acc-id";
    dlg.Session().AccessToken = "acc-token";
    g_pZentoba = &dlg.Session();
    const struct {
        const char* name;
        const char* now;  // the open order's state, "" when it left the open orders
        const char* left;
        const char* state;
    } cases[] = {
        {"accepted on another PC", "M", "", "접수"},
        {"out for delivery already", "D", "", "배달"},
        {"cancelled at the platform and gone", "", "C", "취소"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderRecord order;
        order.app_nm = "Zentoba";
        order.app_link_code = "L1";
        order.app_order_id = "7001";
        order.order_status = "O";
        order.wait_time = "30";
        OrderRecord now = order;
        now.order_status = std::string(c.now).empty() ? c.left : c.now;
        now.wait_time = "40";
        dlg.OpenOrders().clear();
        if (std::string(c.now).empty())
            dlg.OpenOrders().NoteLeft(now);
        else
            dlg.OpenOrders().emplace(41, std::make_unique<OrderRecord>(now));
        QWidget detail;
        detail.show();
        auto asked = AskChange(dlg, WM_ORDER_ACCEPT, order, &detail);
        EXPECT_EQ(asked->started, 0);
        // Told as an answer, the detail busy until then.
        EXPECT_FALSE(detail.isEnabled());
        ASSERT_TRUE(PumpUntil([&] { return asked->outcome.has_value(); }));
        EXPECT_TRUE(detail.isEnabled());
        EXPECT_EQ(platform.RequestCount(), 0u);
        EXPECT_EQ(asked->outcome->verdict, OrderChangeVerdict::StateChanged);
        EXPECT_EQ(asked->outcome->orderLeft, std::string(c.now).empty());
        EXPECT_EQ(asked->outcome->state, c.state);
        if (!std::string(c.now).empty()) {
            const OrderRecord& open = *dlg.OpenOrders().begin()->second;
            EXPECT_EQ(open.order_status, c.now);
            EXPECT_EQ(open.wait_time, "40");
            EXPECT_EQ(open.accept_sent, 0);
        }
        EXPECT_TRUE(
            LogHas(std::string("WARNING [CTessaroDlg] order 7001: no accept sent, the order is ") +
                   (std::string(c.now).empty() ? "no longer open" : c.now) + " by now"));
    }
    dlg.OpenOrders().clear();
    g_pZentoba = nullptr;
}

// The platform holds each change it is told of: the window goes on meanwhile behind the screen
// that asked (the order's detail), which takes no input until the answer is in; the answer
// then comes back and the open order changes as before.
TEST_F(MainWindowTest, AnOrderChangeWaitsForThePlatformBesideTheWindow) {
    // The platform holds each reply until the window has run: only the peer ends the exchange,
    // never the runner's bounds, which a stalled machine may pass meanwhile.
    folder.SetSetting("network", "timeout_ms", "86400000");
    folder.SetSetting("network", "max_exchange_ms", "86400000");
    dlg.Session().AccessID = "acc-id";
    dlg.Session().AccessToken = "acc-token";
    g_pZentoba = &dlg.Session();
    struct Case {
        unsigned message;
        const char* path;
        const char* status;
    } cases[] = {
        {WM_ORDER_ACCEPT, "/app/czt043_order_ok.php", "M"},
        {WM_ORDER_COMPLETE, "/app/czt044_order_delevery_complete.php", "E"},
        {WM_ORDER_CANCEL, "/app/czt045_order_cancel.php", "C"},
    };
    QWidget detail;
    detail.show();
    std::atomic<bool> windowRan{false};
    std::atomic<bool> detailBusy{false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        windowRan = false;
        detailBusy = false;
        platform.Route("GET", c.path, [&](const RecordedRequest&) {
            windowRan = WindowRunsWhileHeld(dlg, [&] { detailBusy = !detail.isEnabled(); });
            return FakeReply::Json(R"({"result":"ok","result_text":"SUCCESS"})");
        });
        OrderRecord order;
        order.app_nm = "Zentoba";
        order.app_link_code = "L1";
        order.app_order_id = "123";
        order.order_status = "O";
        dlg.OpenOrders().clear();
        dlg.OpenOrders().emplace(-1, std::make_unique<OrderRecord>(order));
        auto asked = AskChange(dlg, c.message, order, &detail);
        EXPECT_EQ(asked->started, 0);
        ASSERT_TRUE(PumpUntil([&] { return asked->outcome.has_value(); }));
        EXPECT_TRUE(windowRan.load()) << "the window waited for the platform";
        EXPECT_TRUE(detailBusy.load());
        EXPECT_TRUE(detail.isEnabled());
        EXPECT_EQ(asked->outcome->verdict, OrderChangeVerdict::Applied);
        EXPECT_EQ(asked->outcome->order.order_status, c.status);
        EXPECT_EQ(dlg.OpenOrders().begin()->second->order_status, c.status);
        EXPECT_EQ(dlg.OpenOrders().begin()->second->db_update_pending, 1);
        EXPECT_EQ(asked->outcome->reply,
                  "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE>"
                  "<ORDER_CODE>123</ORDER_CODE>");
    }
    dlg.OpenOrders().clear();
    g_pZentoba = nullptr;
}

TEST_F(MainWindowTest, TheLauncherIsSwappedInOnlyWhenItsReplacementRunsHere) {
    // Where the launcher's download of "Zentoba Launcher.exe" waits.
    const std::string launcher = folder.File("zentoba-launcher");
    const std::string replacement = folder.File("zentoba-launcher_");
    TempProgramFolder::WriteFile(launcher, "installed launcher");
    const std::string script = "#!/bin/sh\necho started > \"$0-ran\"\n";
    TempProgramFolder::WriteFile(replacement, script);

    dlg.ReplaceLauncher();
    EXPECT_EQ(TempProgramFolder::ReadFile(launcher), "installed launcher");
    EXPECT_EQ(TempProgramFolder::ReadFile(replacement), script);
    EXPECT_TRUE(
        LogHas("ERROR   [CTessaroDlg] launcher swap refused: zentoba-launcher_ is not an "
               "ELF file"));
    ASSERT_EQ(prompter.Boxes().size(), 1u);
    EXPECT_EQ(prompter.Boxes()[0].text,
              "업데이트 받은 Zentoba Launcher.exe 파일은 이 컴퓨터에서 실행할 수 없는 "
              "프로그램이어서 설치하지 않았습니다.\n설치되어 있던 프로그램으로 계속합니다. "
              "업데이트 서버의 파일을 확인해 주세요.");

    const std::string program = TempProgramFolder::ReadFile(ZENTOBA_TEST_PROGRAM);
    TempProgramFolder::WriteFile(replacement, program);
    dlg.ReplaceLauncher();
    // The swap is made beside the window, once the launcher had its time to end.
    EXPECT_TRUE(PumpUntil([&] {
        return !std::filesystem::exists(replacement) &&
               (std::filesystem::status(launcher).permissions() &
                std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
    }));
    EXPECT_TRUE(TempProgramFolder::ReadFile(launcher) == program);
    EXPECT_EQ(std::filesystem::status(launcher).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::owner_exec);
    EXPECT_EQ(prompter.Boxes().size(), 1u);
}

TEST_F(MainWindowTest, ARenewedCertKeyBecomesTheAccounts) {
    dlg.Session().cert_key = "CERT-OLD";
    dlg.Send(WM_CERT_KEY_RENEWED, 0, 0, std::string("CERT-NEW"));
    EXPECT_EQ(dlg.Session().cert_key, "CERT-NEW");
    EXPECT_EQ(platform.RequestCount(), 0u);
}

TEST_F(MainWindowTest, StoreStateMessageSetsTheButtonWithoutAPlatformCall) {
    dlg.Send(WM_SHOP_STATUS, 1);
    EXPECT_TRUE(dlg.ShopButtonOpen());
    dlg.Send(WM_SHOP_STATUS, 0);
    EXPECT_FALSE(dlg.ShopButtonOpen());
    EXPECT_EQ(platform.RequestCount(), 0u);
}

// The order thread's troubles as staff see them: a red line in the strip above the order views
// while no orders arrive, gone with the next poll that came through; a box when orders cannot
// be stored and one when they are again.
TEST_F(MainWindowTest, FailingPollsShowTheirLineUntilAPollComesThrough) {
    const std::string line = "주문 서버에 연결할 수 없습니다. 새 주문을 받지 못하고 있습니다.";
    struct Case {
        bool failing;
        const char* lastReceived;
        std::string shown;
    } cases[] = {
        {true, "10:41", line + " (마지막 수신 10:41)"},
        {false, "10:47", ""},
        {true, "", line},  // nothing came through since the start
        {false, "11:02", ""},
    };
    const SubTitleDlg& strip = dlg.SubTitle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        dlg.Send(WM_ORDER_POLL_STATE, 0, 0, OrderPollState{c.failing, c.lastReceived});
        EXPECT_EQ(strip.Notice().toStdString(), c.shown);
        EXPECT_EQ(strip.NoticeLabel().isVisibleTo(&strip), !c.shown.empty());
    }
    EXPECT_TRUE(prompter.Texts().empty()) << "a line, never a box";
    const QLabel& label = strip.NoticeLabel();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 90, 90));
    EXPECT_EQ(label.alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

TEST_F(MainWindowTest, OrdersThatCannotBeStoredAreToldOnceAndAgainWhenTheyAre) {
    dlg.Post(WM_ORDER_STORE_STATE, 0, 0,
             OrderStoreState{true, "[1] [SQLite]SQL logic error (1)", OrderStoreCause::Other, ""});
    dlg.Post(WM_ORDER_STORE_STATE, 0, 0, OrderStoreState{});
    ASSERT_TRUE(PumpUntil([&] { return prompter.Texts().size() == 2; }));
    EXPECT_EQ(prompter.Texts(),
              (std::vector<std::string>{
                  "주문을 저장하지 못했습니다. 디스크 공간과 데이터 폴더를 확인해 주세요.\n"
                  "([1] [SQLite]SQL logic error (1))",
                  "주문 저장이 다시 정상적으로 이루어지고 있습니다."}));
    EXPECT_EQ(prompter.Boxes()[0].caption, "Zentoba Plus");
    EXPECT_EQ(prompter.Boxes()[0].type, MB_OK | MB_ICONWARNING);
}

// The order store's box waits its turn: while a window is open over the main window it waits, a
// newer state replaces it meanwhile (failing, then stored again: one box, the newer), and it opens
// once that window is closed.
TEST_F(MainWindowTest, TheOrderStoreBoxWaitsItsTurnAndANewerStateReplacesIt) {
    QDialog open(&dlg);
    open.setModal(true);
    open.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &open);
    dlg.Send(WM_ORDER_STORE_STATE, 0, 0,
             OrderStoreState{true, "[5] [SQLite]database is locked (5)", OrderStoreCause::HeldFile,
                             "/srv/zentoba/user/7/QV.mdb"});
    dlg.Send(WM_ORDER_STORE_STATE, 0, 0, OrderStoreState{});
    EXPECT_TRUE(prompter.Texts().empty()) << testing::PrintToString(prompter.Texts());
    EXPECT_TRUE(LogHas("INFO    [CTessaroDlg] the order store's box waits for the open window"));
    open.close();
    ASSERT_TRUE(PumpUntil(
        [&] { return LogHas("INFO    [CTessaroDlg] the order store's box is answered"); }));
    EXPECT_EQ(prompter.Texts(),
              std::vector<std::string>{"주문 저장이 다시 정상적으로 이루어지고 있습니다."});
    EXPECT_EQ(prompter.Boxes()[0].type, MB_OK | MB_ICONINFORMATION);
}

// The box names the cause staff can act on: the program holding the order database and that
// the orders wait for it, a full disk, the folder refusing the journal, the journal's bound (which
// no free disk space changes: earlier versions told it as a full disk).
TEST_F(MainWindowTest, TheOrderStoreBoxNamesItsCause) {
    const struct {
        OrderStoreState state;
        std::vector<std::string> said;
        std::vector<std::string> unsaid = {};
    } cases[] = {
        {{true, "[5] [SQLite]database is locked (5)", OrderStoreCause::HeldFile,
          "/srv/zentoba/user/7/QV.mdb"},
         {"다른 프로그램이 데이터베이스 파일을 사용하고 있어", "\n/srv/zentoba/user/7/QV.mdb\n",
          "그 프로그램을 닫아 주세요", "그 프로그램이 파일을 놓으면 저장됩니다",
          "다시 시작하지 않아도 됩니다", "database is locked (5))"}},
        {{true, "[13] [SQLite]database or disk is full (13)", OrderStoreCause::DiskFull, ""},
         {"디스크 공간이 부족하여", "database or disk is full (13))"}},
        {{true, "/srv/zentoba/user/7/unstored_orders.journal.new: Is a directory",
          OrderStoreCause::FolderRefuses, "/srv/zentoba/user/7/unstored_orders.journal"},
         {"주문 기록 파일을 쓸 수 없어", "\n/srv/zentoba/user/7/unstored_orders.journal\n",
          "권한을 확인해 주세요", "Is a directory)"}},
        {{true,
          "/srv/zentoba/user/7/unstored_orders.journal: the orders to keep take more than the "
          "journal's bound of 67108864 bytes",
          OrderStoreCause::JournalBound, "/srv/zentoba/user/7/unstored_orders.journal"},
         {"보관할 주문이 주문 기록 파일의 한도(64 MiB)를 넘어",
          "\n/srv/zentoba/user/7/unstored_orders.journal\n", "마지막으로 쓴 그대로",
          "그 전에 프로그램을 끄면 기록 파일에 없는 주문을 잃을 수 있습니다.",
          "journal's bound of 67108864 bytes)"},
         {"디스크"}},
    };
    for (const auto& c : cases) {
        dlg.Post(WM_ORDER_STORE_STATE, 0, 0, c.state);
        const std::size_t n = prompter.Texts().size() + 1;
        ASSERT_TRUE(PumpUntil([&] { return prompter.Texts().size() == n; }));
        const std::string text = prompter.Texts().back();
        for (const std::string& part : c.said)
            EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
        for (const std::string& part : c.unsaid)
            EXPECT_EQ(text.find(part), std::string::npos) << part << "\n" << text;
        if (c.state.kind == OrderStoreCause::JournalBound)
            SaveBoxPicture("order_journal_bound", text, MB_OK | MB_ICONWARNING);
        EXPECT_EQ(text.find("디스크 공간과 데이터 폴더를 확인해 주세요"), std::string::npos)
            << text;
    }
}

}  // namespace
