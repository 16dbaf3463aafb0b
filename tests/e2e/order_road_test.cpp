// The road of one order through Zentoba Plus's main window, in this process, against the
// loopback world: the order arrives and is alerted, staff accept it with a time, it is printed,
// a rider is called at the store's relay agency, the order is completed and the finished order
// is reported to the maker's platform server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/alert_sound.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/order_dao.h"
#include "dispatch/geocoder.h"
#include "loopback_world.h"
#include "os/cp949.h"
#include "os/presence.h"
#include "platform/shared_state.h"
#include "support/test_prompter.h"
#include "ui/delivery_popup_dlg.h"
#include "ui/modal_script.h"
#include "ui/order_proc_dlvy_detail_dlg.h"
#include "ui/order_proc_dlvy_dlg.h"
#include "ui/order_submit_dlg.h"
#include "ui/tessaro_dlg.h"

namespace fs = std::filesystem;

namespace {

// What the in-progress list asked of the new-order sound.
class RecordingSound : public AlertSound {
  public:
    RecordingSound() { SetAlertSound(this); }
    ~RecordingSound() override { SetAlertSound(nullptr); }
    void PlayLoop(const std::string& path) override {
        std::lock_guard lock(m_mutex);
        plays.push_back(path);
    }
    void Stop() override {}
    std::vector<std::string> Plays() const {
        std::lock_guard lock(m_mutex);
        return plays;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::string> plays;
};

// ---- The texts the delivery-call dialog hands the main window ----

std::string Element(const char* name, const std::string& value) {
    return std::string("<") + name + ">" + value + "</" + name + ">";
}

// First part, then " " + each further part that is not empty.
std::string Composed(const std::string& first, const std::vector<std::string>& more) {
    std::string text = first;
    for (const auto& part : more)
        if (!part.empty()) text += " " + part;
    return text;
}

std::string ParcelAddress(const OrderDeliveryPart& d) {
    return Composed(d.jibun_addr1, {d.jibun_addr2, d.jibun_addr3, d.jibun_addr4, d.jibun_addr_num});
}

std::string RoadAddress(const OrderDeliveryPart& d) {
    return Composed(d.jibun_addr1, {d.jibun_addr2, d.road_addr,
                                    d.road_addr.empty() ? std::string() : d.road_addr_num});
}

std::string FeeCheckText(const OrderRecord& order) {
    const OrderDeliveryPart& d = order.delivery;
    return "REQDL0004 " + Element("AGENCY_CODE", d.agc_code) +
           Element("JIBUN_ADDR", ParcelAddress(d)) + Element("JIBUN_ADDR_DETAIL1", d.addr_detail) +
           Element("JIBUN_ADDR_DETAIL2", "") + Element("ROAD_ADDR", RoadAddress(d)) +
           Element("ROAD_ADDR_DETAIL1", d.addr_detail) + Element("ROAD_ADDR_DETAIL2", "") +
           Element("GPS_X", d.gps_lan) + Element("GPS_Y", d.gps_lat) +
           Element("ORDER_PRICE", d.order_total_price);
}

std::string SubmitText(OrderRecord& order) {
    OrderDeliveryPart& d = order.delivery;
    for (std::size_t at; (at = d.prepare_time.find("분")) != std::string::npos;)
        d.prepare_time.erase(at, std::string("분").size());
    return "REQDL0001 " + Element("AGENCY_CODE", d.agc_code) + Element("DLVY_CODE", d.dlvy_code) +
           Element("CUSTOMER_PHONE", order.cust_phone) + Element("RCVR_PHONE", order.cust_phone) +
           Element("JIBUN_ADDR", ParcelAddress(d)) + Element("JIBUN_ADDR_DETAIL1", d.addr_detail) +
           Element("JIBUN_ADDR_DETAIL2", "") + Element("ROAD_ADDR", RoadAddress(d)) +
           Element("ROAD_ADDR_DETAIL1", d.addr_detail) + Element("ROAD_ADDR_DETAIL2", "") +
           Element("GPS_X", d.gps_lan) + Element("GPS_Y", d.gps_lat) +
           Element("ORDER_PRICE", d.order_total_price) + Element("MEMO", order.dlvy_memo) +
           Element("PAY_TYPE", d.pay_class) + Element("DLVY_CHARGE", d.dlvy_base_charge) +
           Element("DLVY_SURCHARGE", d.dlvy_surcharge) + Element("DISTANCE", d.distance) +
           Element("PREPARE_TIME", d.prepare_time) + Element("DELAY", "") +
           Element("RESERVE_TIME", "") + Element("RIDER_NAME", d.rider_nm) +
           Element("RIDER_PHONE", d.rider_phone);
}

// A reply element as the dialog reads it: the text between the first "<NAME>" and the first
// "</NAME>" after it.
std::string Cut(const std::string& text, const std::string& name) {
    const std::size_t open = text.find("<" + name + ">");
    if (open == std::string::npos) return "";
    const std::size_t from = open + name.size() + 2;
    const std::size_t close = text.find("</" + name + ">", from);
    return close == std::string::npos ? "" : text.substr(from, close - from);
}

// "%02d%02d%02d%02d%02d%02d%03d": the time of the click and three random digits.
std::string NewDeliveryCode() {
    const LocalTime t = GetClock().Now();
    std::random_device random;
    char code[32];
    std::snprintf(code, sizeof code, "%02d%02d%02d%02d%02d%02d%03d", t.year % 100, t.month, t.day,
                  t.hour, t.minute, t.second, static_cast<int>(random() % 1000));
    return code;
}

class OrderRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zentoba-e2e-rt-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        runtimeDir = pattern;
        setenv("ZENTOBA_RUNTIME_DIR", (runtimeDir + "/rt").c_str(), 1);
        world.SaveAccount(1);
        world.SeedUserFolder();
        world.AddOrder("7001", "B7001");
    }
    void TearDown() override {
        // The next test's mouse starts from nowhere near a button.
        QCursor::setPos(QPoint(1900, 1000));
        SetLogLevel(0);
        unsetenv("ZENTOBA_RUNTIME_DIR");
        std::error_code ec;
        fs::remove_all(runtimeDir, ec);
    }

    // Runs the window's events until the condition holds (or about 60 s have passed).
    static bool PumpUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        return true;
    }

    // The open order of the platform index, as the screens copy it (under g_csOrderMap).
    bool CopyOpenOrder(CTessaroDlg& dlg, const std::string& odIdx, OrderRecord& copy) {
        std::lock_guard lock(g_csOrderMap);
        for (const auto& [key, order] : dlg.OpenOrders())
            if (order && order->app_order_id == odIdx) {
                copy = *order;
                return true;
            }
        return false;
    }
    // A screen's working copy back over the open-order map's record, as the detail does.
    void CopyIntoOpenOrders(CTessaroDlg& dlg, const OrderRecord& copy) {
        std::lock_guard lock(g_csOrderMap);
        for (auto& [key, order] : dlg.OpenOrders())
            if (order && order->app_order_id == copy.app_order_id) {
                *order = copy;
                return;
            }
    }

    std::string Stored(const char* table, const std::string& where, const DbParams& params,
                       const std::string& column) const {
        Database db;
        if (db.Open(world.UserFile("QV.mdb")) != 0) return "<no database>";
        std::string value = "<no row>";
        db.Query(std::string("SELECT * FROM ") + table + " WHERE " + where, params,
                 [&](const Row& row) { value = row[column]; });
        return value;
    }
    std::string StoredOrder(const std::string& column) const {
        return Stored("s_order", "app_order_id = ?", {"7001"}, column);
    }

    std::string runtimeDir;
    TempProgramFolder folder;
    LoopbackWorld world{folder};
    TestPrompter prompter;
    RecordingSound sound;
};

TEST_F(OrderRoadTest, NewOrderIsAlertedAcceptedPrintedDeliveredCompletedAndReported) {
    CTessaroDlg dlg;
    COrderProcDlvyDlg& list = dlg.OrderViews().ProcDlvyList();

    // ---- Start-up, as the window's modal run does it; this test plays the window's loop ----
    ASSERT_TRUE(dlg.OnInitDialog()) << folder.ReadLog();
    // The popup comes at the list's first tick after the order thread's first fetch.
    ModalScript alert;
    alert.Then<CDeliveryPopupDlg>([](CDeliveryPopupDlg& popup) { Click(popup, "btnClose"); });
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    // ---- The order arrives, is stored and alerted; staff close the popup ----
    ASSERT_TRUE(PumpUntil([&] { return alert.Finished() && list.IsTimerBusy() == 0; }))
        << folder.ReadLog();
    ASSERT_EQ(sound.Plays().size(), 1u);
    EXPECT_EQ(sound.Plays()[0], folder.Path() + "/res/sound/order_push_sound1.wav");
    EXPECT_EQ(StoredOrder("order_status"), "O");
    EXPECT_EQ(StoredOrder("app_order_code"), "B7001");
    ASSERT_EQ(list.List().GetItemCount(), 1);

    // ---- Double click: the detail; 주문접수, 40분, confirmed ----
    ModalScript accept;
    accept.Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "accept"); })
        .Then<COrderSubmitDlg>([](COrderSubmitDlg& d) { Click(d, "time40"); })
        .Then<COrderProcDlvyDetailDlg>([](COrderProcDlvyDetailDlg& d) { Click(d, "close"); });
    const QPoint row = list.List().visualRect(list.List().model()->index(0, 3)).center();
    QTest::mouseDClick(list.List().viewport(), Qt::LeftButton, {}, row);
    QTest::mouseRelease(list.List().viewport(), Qt::LeftButton, {}, row);
    ASSERT_TRUE(PumpUntil([&] { return accept.Finished(); }));

    const auto accepted = world.platform.Requests(FakePlatform::kOrderOkPath);
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].Query("od_idx"), "7001");
    EXPECT_EQ(accepted[0].Query("sp_idx"), LoopbackWorld::kStoreIndex);
    EXPECT_EQ(accepted[0].Query("od_delivery_time"), "40");
    EXPECT_EQ(world.platform.Status("7001"), "3");
    EXPECT_EQ(StoredOrder("order_status"), "M");
    const std::vector<std::string> boxes = prompter.Texts();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "40분으로 배달 주문 접수 하시겠습니까?"),
              boxes.end());
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "주문 접수되었습니다."), boxes.end());
    // The kitchen ticket and the receipt went to the store's printer on COM9.
    ASSERT_TRUE(world.printer.WaitFor(Utf8ToCp949("배달계산서"), std::chrono::seconds(20)));
    const std::string printed = world.printer.Received();
    EXPECT_EQ(printed.rfind("\x1b@", 0), 0u);
    EXPECT_NE(printed.find(Utf8ToCp949("배달전표")), std::string::npos);
    EXPECT_NE(printed.find("B7001"), std::string::npos);
    EXPECT_NE(printed.find(Utf8ToCp949("떡볶이")), std::string::npos);

    // ---- A rider from the store's relay agency, as the delivery-call dialog asks for one ----
    OrderRecord call;
    ASSERT_TRUE(CopyOpenOrder(dlg, "7001", call));
    ASSERT_EQ(call.order_status, "M");
    OrderDeliveryPart& d = call.delivery;
    // Opening: the address the platform sent is looked up and kept with the order.
    ASSERT_TRUE(d.jibun_addr1.empty());
    GeocodeAddress found;
    ASSERT_EQ(GetGeocode(found, d.get_zentoba_addr), 0);
    d.jibun_addr1 = found.region1;
    d.jibun_addr2 = found.region2;
    d.jibun_addr3 = found.region3;
    d.jibun_addr4 = found.region3_sub;
    d.jibun_addr_num = found.jibun_addr_num;
    d.road_addr = found.road_addr;
    d.road_addr_num = found.road_addr_num;
    d.gps_lan = found.gps_lan;
    d.gps_lat = found.gps_lat;
    COrderDao::UpdateDeliveryAddress(dlg.Session(), call, nullptr);
    // The fee check with the agency chosen in the picker.
    const std::string agencyCode =
        std::string(LoopbackWorld::kAgencyName) + LoopbackWorld::kAgencyNick;
    d.agc_code = agencyCode;
    std::string feeRequest = FeeCheckText(call);
    std::string fee;
    dlg.Send(WM_DELIVERY_FEE_CHECK, reinterpret_cast<std::uintptr_t>(&feeRequest),
             reinterpret_cast<std::intptr_t>(&fee));
    ASSERT_EQ(fee.rfind("<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE>", 0), 0u) << fee;
    EXPECT_EQ(Cut(fee, "DLVY_CHARGE"), "3000");
    EXPECT_EQ(Cut(fee, "DLVY_SURCHARGE"), "500");
    EXPECT_EQ(Cut(fee, "DISTANCE"), "1500");
    EXPECT_EQ(Cut(fee, "PICKUP_MIN_TIME"), "10,20,30");
    d.dlvy_base_charge = Cut(fee, "DLVY_CHARGE");
    d.dlvy_surcharge = Cut(fee, "DLVY_SURCHARGE");
    d.distance = Cut(fee, "DISTANCE");
    d.prepare_time = "10분";  // the first pickup time offered, preselected
    // 배달요청: the agency's fields and a new delivery code, then the submit.
    d.agc_nm = LoopbackWorld::kAgencyName;
    d.agc_nick = LoopbackWorld::kAgencyNick;
    d.agc_link_code = LoopbackWorld::kAgencyLinkCode;
    d.dlvy_code = NewDeliveryCode();
    std::string submit = SubmitText(call);
    EXPECT_NE(submit.find("<PREPARE_TIME>10</PREPARE_TIME>"), std::string::npos);
    ASSERT_EQ(dlg.Send(WM_DELIVERY_SUBMIT, reinterpret_cast<std::uintptr_t>(&call),
                       reinterpret_cast<std::intptr_t>(&submit)),
              0)
        << submit;
    EXPECT_EQ(submit.rfind("<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE>", 0), 0u)
        << submit;
    CopyIntoOpenOrders(dlg, call);

    // The relay took both at the store's server with the store's code there.
    const auto charges = world.relay.Envelopes("ORDER_CHARGE_INFO");
    ASSERT_EQ(charges.size(), 1u);
    EXPECT_EQ(charges[0].hostRole, "relay_1");
    EXPECT_EQ(charges[0].agencyKey, GetSetting("relay_keys", "main_key"));
    EXPECT_EQ(charges[0].Member("pos_store_code"), LoopbackWorld::kAgencyLinkCode);
    const auto submits = world.relay.Envelopes("ORDER_SUBMIT");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0].hostRole, "relay_1");
    EXPECT_EQ(submits[0].Member("pos_store_code"), LoopbackWorld::kAgencyLinkCode);
    const std::string relayCode = "RLY" + submits[0].traceNo;
    EXPECT_EQ(d.dlvy_code, relayCode);
    EXPECT_EQ(d.dlvy_status, "1");
    // The delivery row of the order.
    auto delivery = [&](const std::string& column) {
        return Stored("s_delivery", "order_id = ?", {call.order_id}, column);
    };
    EXPECT_EQ(delivery("agc_code"), agencyCode);
    EXPECT_EQ(delivery("agc_link_code"), LoopbackWorld::kAgencyLinkCode);
    EXPECT_EQ(delivery("dlvy_code"), relayCode);
    EXPECT_EQ(delivery("dlvy_status"), "1");
    EXPECT_EQ(delivery("jibun_addr3"), "역삼동");

    // ---- The order is completed ----
    std::string reply;
    ASSERT_EQ(dlg.Send(WM_ORDER_COMPLETE, reinterpret_cast<std::uintptr_t>(&call),
                       reinterpret_cast<std::intptr_t>(&reply)),
              0)
        << reply;
    CopyIntoOpenOrders(dlg, call);
    const auto completed = world.platform.Requests(FakePlatform::kOrderCompletePath);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].Query("od_idx"), "7001");
    EXPECT_EQ(world.platform.Status("7001"), "4");
    EXPECT_EQ(StoredOrder("order_status"), "E");

    // ---- The report pass: the finished order reaches the maker's platform server ----
    world.server.Peer().ClearRequests();
    dlg.Send(WM_SETTLED_ORDER_SYNC);
    const auto reports = world.server.Envelopes("ZENTOBA_ORDER_MOD");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Member("ORDER_NO"), "7001");
    EXPECT_EQ(reports[0].Member("ORDER_STATE"), "E");
    EXPECT_EQ(reports[0].Member("ORDER_PRICE"), "21000");
    EXPECT_EQ(reports[0].Member("CPLT_DATETIME"), call.order_cplt_datetime);
    EXPECT_EQ(StoredOrder("set_data"), "1");

    // ---- The close request ends the window ----
    dlg.Post(WM_CLOSE);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.OrderDb().IsOpen(); }));
    dlg.OnDestroy();
    EXPECT_NE(folder.ReadLog().find("Stop all process."), std::string::npos);
}

}  // namespace
