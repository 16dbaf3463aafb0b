// A rider called from the sandbox's store at its agency of each family besides the relay: the
// fee check and the submit go through the dispatchers and the registered clients, as the
// delivery-call dialog's messages take them, to the loopback world's agency, and the delivery
// is stored with the agency's code.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agencies/agency_registration.h"
#include "core/clock.h"
#include "core/endpoints.h"
#include "core/http.h"
#include "core/log.h"
#include "core/peer_text.h"
#include "core/settings.h"
#include "core/tagged_text.h"
#include "db/dao.h"
#include "db/database.h"
#include "db/delivery_dao.h"
#include "db/order_dao.h"
#include "dispatch/agency_clients.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/store_link_driver.h"
#include "fakes/fake_json.h"
#include "fakes/peer_words.h"
#include "loopback_world.h"
#include "platform/platform_server.h"
#include "platform/shared_state.h"
#include "secrets_scan.h"
#include "support/fake_clock.h"
#include "support/store_link_steps.h"
#include "support/test_prompter.h"
#include "ui/delivery_call_ask.h"

namespace {

// The real clock, its local time moved on by what the test adds: Roadvoy knows a delivery by
// the second it was asked in, so a test that calls a second rider from the same shop moves the
// time on past the first one's second instead of depending on which second the wall clock is in.
class MovedOnClock : public Clock {
  public:
    MovedOnClock() { SetClock(this); }
    ~MovedOnClock() override { SetClock(nullptr); }
    LocalTime Now() const override { return AddMilliseconds(Clock::Now(), m_aheadMs.load()); }
    void MoveOn(std::chrono::seconds by) { m_aheadMs += by.count() * 1000; }

  private:
    std::atomic<long long> m_aheadMs{0};
};

class FamilyAgenciesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetLogLevel('d');
        world.SeedUserFolder();
        world.LinkFamilyAgencies();
        std::string err;
        ASSERT_EQ(orderDb.Open(world.UserFile("QV.mdb"), &err), 0) << err;
        ASSERT_EQ(settingsDb.Open(world.UserFile("QVST.mdb"), &err), 0) << err;
        g_pOrderDb = &orderDb;
        g_pSettingsDb = &settingsDb;
        // The linked agencies as the main window loads them at start-up.
        ASSERT_EQ(SelectCompDlvyDao(session, agencies, &err), DaoOk) << err;
        g_pAgencyMap = &agencies;
        g_pOrderMap = &orders;
        g_pZentoba = &session;
        RegisterBuiltAgencyClients();
    }
    void TearDown() override {
        for (int f = 0; f <= static_cast<int>(AgencyFamily::MannaPlanet); ++f)
            RegisterAgencyClient(static_cast<AgencyFamily>(f), nullptr);
        g_pAgencyMap = nullptr;
        g_pOrderMap = nullptr;
        g_pZentoba = nullptr;
        g_pOrderDb = nullptr;
        g_pSettingsDb = nullptr;
        SetLogLevel(0);
    }

    static std::string Code(const LoopbackWorld::LinkedAgency& agency) {
        return std::string(agency.name) + agency.nick;
    }

    // An accepted delivery order of the store, stored, as the delivery-call dialog has it.
    OrderRecord& StoredOrder(const std::string& odIdx, const std::string& dlvyCode) {
        auto order = std::make_unique<OrderRecord>();
        order->app_nm = "Zentoba";
        order->app_order_id = odIdx;
        order->app_order_code = "B" + odIdx;
        order->order_datetime = "2026-12-12 10:00:00";
        order->comp_nm = LoopbackWorld::kStoreName;
        order->order_delivery_type = "1";
        order->order_status = "M";
        order->order_price = "18000";
        order->dlvy_memo = "문 앞에 두세요";
        order->cust_phone = "010-1234-5678";
        order->db_insert_pending = 1;
        OrderDeliveryPart& d = order->delivery;
        d.dlvy_status = "0";
        d.dlvy_code = dlvyCode;
        d.jibun_addr1 = "서울";
        d.jibun_addr2 = "강남구";
        d.jibun_addr3 = "역삼동";
        d.jibun_addr_num = "823";
        d.road_addr = "테헤란로";
        d.road_addr_num = "152";
        d.addr_detail = "101동 1203호";
        d.gps_lat = "37.5012";
        d.gps_lan = "127.0366";
        d.cust_phone = "010-1234-5678";
        d.order_total_price = "21000";
        d.pay_class = "1";
        d.prepare_time = "20";
        auto it = orders.emplace(-1, std::move(order));
        std::string err;
        EXPECT_EQ(COrderDao::InsertOrders(session, orders, nullptr, &err), DaoOk) << err;
        return *it->second;
    }

    // Every column of the order's delivery rows, as the database holds them.
    std::vector<std::string> StoredDeliveryRows(int orderId) {
        std::vector<std::string> cells;
        orderDb.Query("SELECT * FROM s_delivery WHERE order_id = ? ORDER BY dlvy_id", {orderId},
                      [&](const Row& row) {
                          for (std::size_t i = 0; i < row.Size(); ++i) cells.push_back(row.At(i));
                          cells.push_back("|");
                      });
        return cells;
    }

    std::string StoredDelivery(int orderId, const std::string& column) {
        std::string value;
        orderDb.Query("SELECT * FROM s_delivery WHERE order_id = ?", {orderId},
                      [&](const Row& row) { value = row[column]; });
        return value;
    }

    // The fee check's reply, as the delivery-call dialog asks at its opening.
    std::string FeeReply(const std::string& agencyCode) {
        std::string reply;
        EXPECT_EQ(DeliveryFeeCheck(
                      reply, "REQDL0004 <AGENCY_CODE>" + agencyCode +
                                 "</AGENCY_CODE><JIBUN_ADDR>서울 강남구 역삼동 823</JIBUN_ADDR>"
                                 "<JIBUN_ADDR_DETAIL1>101동 1203호</JIBUN_ADDR_DETAIL1>"
                                 "<ROAD_ADDR>서울 강남구 테헤란로 152</ROAD_ADDR>"
                                 "<ROAD_ADDR_DETAIL1>101동 1203호</ROAD_ADDR_DETAIL1>"
                                 "<GPS_X>127.0366</GPS_X><GPS_Y>37.5012</GPS_Y>"
                                 "<ORDER_PRICE>21000</ORDER_PRICE>"),
                  0)
            << reply;
        return reply;
    }

    // A stored order of the store whose rider is called at the agency, as the dialog's submit
    // sends it; its delivery code is "26121210000" followed by the platform index.
    OrderRecord& Called(const std::string& agencyCode, const std::string& odIdx,
                        std::string& reply) {
        const std::string dlvyCode = "26121210000" + odIdx;
        OrderRecord& order = StoredOrder(odIdx, dlvyCode);
        EXPECT_EQ(DeliverySubmit(order, reply,
                                 "REQDL0001 <AGENCY_CODE>" + agencyCode +
                                     "</AGENCY_CODE><DLVY_CODE>" + dlvyCode + "</DLVY_CODE>"),
                  0)
            << reply << folder.ReadLog();
        return order;
    }

    MovedOnClock clock;  // before everything that reads it, gone after it
    TempProgramFolder folder;
    LoopbackWorld world{folder};
    Database orderDb, settingsDb;
    AgencyMap agencies;
    OrderMap orders;
    CZentoba session;
};

// Every family's change is logged as its submit is: its request line (DLVY_MOD_MSG) holds,
// under the shipped key, the request the agency took, with no key and no customer's data in it.
// Modoocall offers no change.
TEST_F(FamilyAgenciesTest, EveryFamilysChangeLogsTheRequestTheAgencyTook) {
    std::vector<std::string> agencies = {std::string(LoopbackWorld::kAgencyName) +
                                         LoopbackWorld::kAgencyNick};
    for (const LoopbackWorld::LinkedAgency& agency :
         {LoopbackWorld::kBeyondAgency, LoopbackWorld::kDaligoAgency, LoopbackWorld::kRoadvoyAgency,
          LoopbackWorld::kVroongAgency, LoopbackWorld::kCPlusNSoftAgency,
          LoopbackWorld::kBarogoAgency, LoopbackWorld::kSaenggakdaeroAgency,
          LoopbackWorld::kDelionAgency, LoopbackWorld::kMoacallAgency,
          LoopbackWorld::kMannaPlanetAgency, LoopbackWorld::kCombineNetAgency})
        agencies.push_back(Code(agency));
    int n = 0;
    for (const std::string& agency : agencies) {
        SCOPED_TRACE(agency);
        std::string reply;
        OrderRecord& order = Called(agency, std::to_string(8300 + n++), reply);
        const std::size_t before = folder.ReadLog().size();
        ASSERT_EQ(DeliveryModify(order, reply,
                                 "REQDL0002 <AGENCY_CODE>" + agency + "</AGENCY_CODE><DLVY_CODE>" +
                                     order.delivery.dlvy_code + "</DLVY_CODE>"),
                  0)
            << reply << folder.ReadLog().substr(before);
        const std::string log = folder.ReadLog().substr(before);
        const std::size_t at = log.find(" DLVY_MOD_MSG ");
        ASSERT_NE(at, std::string::npos) << log;
        const std::size_t start = log.rfind('\n', at) + 1;
        std::size_t lines = 0;
        const std::string sent = secrets_scan::DecryptedLogLines(
            folder, log.substr(start, log.find('\n', at) + 1 - start), lines);
        EXPECT_EQ(lines, 1u);
        // Not the empty text every change used to log: the change as the agency got it.
        EXPECT_GT(sent.size(), std::string("\n").size()) << sent;
    }
    // Decrypted with the shipped keys, no line shows a key or a customer's data.
    EXPECT_GE(secrets_scan::ExpectNoSecretsInClear(folder), 2 * agencies.size());
}

TEST_F(FamilyAgenciesTest, ADeliveryFromTheSandboxReachesTheBeyondVendor) {
    const std::string agency = Code(LoopbackWorld::kBeyondAgency);
    std::string reply = FeeReply(agency);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3000");
    EXPECT_EQ(TaggedValue(reply, "DISTANCE"), "1250");

    const OrderRecord& order = Called(agency, "8101", reply);

    // 레몬콜 is the vendor's fooding service; the store's code there and the address in parts.
    const auto submits = world.beyond.Requests("API_DVRY_ORDER_ADD");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0].port, 17030);
    EXPECT_EQ(submits[0].serviceCode, "fooding");
    EXPECT_EQ(submits[0].Member("PosStoreCode"), LoopbackWorld::kBeyondAgency.linkCode);
    EXPECT_EQ(submits[0].Member("PosOrderCode"), "261212100008101");
    EXPECT_EQ(submits[0].Member("TgAddrUbMenDong"), "역삼동");
    EXPECT_EQ(submits[0].Member("TgAddrJiBun"), "823");
    EXPECT_EQ(submits[0].Member("Amount"), "21000");
    EXPECT_EQ(world.geocodePage.Asked().size(), 2u);  // one pass each for the fee and the submit

    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), "261212100008101");
    EXPECT_EQ(order.delivery.dlvy_status, "1");
    EXPECT_EQ(order.delivery.agc_code, agency);
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_code"), "261212100008101");
    EXPECT_EQ(StoredDelivery(order.order_id, "agc_link_code"),
              LoopbackWorld::kBeyondAgency.linkCode);
    // The request lines among them, decrypted with the shipped keys, are scanned too.
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 0u);
}

TEST_F(FamilyAgenciesTest, ADeliveryFromTheSandboxReachesTheDaligoBrand) {
    const std::string agency = Code(LoopbackWorld::kDaligoAgency);
    std::string reply = FeeReply(agency);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3500");
    EXPECT_EQ(TaggedValue(reply, "PICKUP_MIN_TIME"), "10,20,30");
    EXPECT_EQ(TaggedValue(reply, "RECEPTION_STATUS"), "0");

    const OrderRecord& order = Called(agency, "8102", reply);

    // 달리고 is brand 1: its host, path and key; the store's code there.
    const auto submits = world.daligo.Requests("ordernew");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0].brand, 1);
    EXPECT_EQ(submits[0].hostRole, "daligo_1");
    EXPECT_EQ(submits[0].request.path, "/v1/ordernew/");
    EXPECT_EQ(submits[0].Member("store_id"), LoopbackWorld::kDaligoAgency.linkCode);
    EXPECT_EQ(submits[0].Member("pay_amt"), "21000");

    // The platform's order id is the delivery's code from now on.
    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), "5001");
    EXPECT_EQ(order.delivery.dlvy_code, "5001");
    EXPECT_EQ(order.delivery.dlvy_status, "1");
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_code"), "5001");
    // The request lines among them, decrypted with the shipped keys, are scanned too.
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 0u);
}

TEST_F(FamilyAgenciesTest, ADeliveryFromTheSandboxReachesRoadvoy) {
    const std::string agency = Code(LoopbackWorld::kRoadvoyAgency);
    std::string reply = FeeReply(agency);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3500");
    EXPECT_EQ(TaggedValue(reply, "PICKUP_MIN_TIME"), "10,15,20,25,30,35,40,45,50,55");

    const OrderRecord& order = Called(agency, "8103", reply);

    // The store's shop, under the order code of the second the program chose.
    const auto submits = world.roadvoy.Requests("submit");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0].shopId, LoopbackWorld::kRoadvoyAgency.linkCode);
    const std::string code = submits[0].orderCode;
    EXPECT_EQ(code.size(), 14u);
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
    EXPECT_EQ(submits[0].Member("TARGET_GPS_X"), "37.5012");
    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), code);
    EXPECT_EQ(order.delivery.dlvy_status, "1");
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_code"), code);
    // The request lines among them, decrypted with the shipped keys, are scanned too.
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 0u);
}

TEST_F(FamilyAgenciesTest, ADeliveryFromTheSandboxReachesVroongSigned) {
    const std::string agency = Code(LoopbackWorld::kVroongAgency);
    std::string reply = FeeReply(agency);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3000");
    EXPECT_EQ(TaggedValue(reply, "PICKUP_MIN_TIME"), "10,15,20,25,30,35,40,45,50,55");

    const OrderRecord& order = Called(agency, "8104", reply);

    const auto submits = world.vroong.Requests("submit");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_TRUE(submits[0].signatureValid);
    EXPECT_EQ(submits[0].environment, "production");
    EXPECT_EQ(submits[0].Member("branch_code"), LoopbackWorld::kVroongAgency.linkCode);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), "VR-1");
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_code"), "VR-1");
    // The request lines among them, decrypted with the shipped keys, are scanned too.
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 0u);
}

TEST_F(FamilyAgenciesTest, ADeliveryFromTheSandboxReachesModoocall) {
    const std::string agency = Code(LoopbackWorld::kModoocallAgency);
    std::string reply = FeeReply(agency);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3000");

    const OrderRecord& order = Called(agency, "8105", reply);

    // The store's code is the key the agency knows it by.
    const auto submits = world.modoocall.Requests("order");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0].authKey, LoopbackWorld::kModoocallAgency.linkCode);
    EXPECT_EQ(submits[0].Form("price"), "21000");
    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), "123456");
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_code"), "123456");
    // The request lines among them, decrypted with the shipped keys, are scanned too.
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 0u);
}

TEST_F(FamilyAgenciesTest, ADeliveryFromTheSandboxReachesCPlusNSoftAndItsStatusServer) {
    const std::string agency = Code(LoopbackWorld::kCPlusNSoftAgency);
    std::string reply = FeeReply(agency);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3500");
    EXPECT_EQ(TaggedValue(reply, "DISTANCE"), "2350");

    const OrderRecord& order = Called(agency, "8106", reply);

    const auto submits = world.cplusnsoft.Requests("API_DVRY_ORDER_ADD");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0].Param("APP_TYPE"), "DPlus");
    EXPECT_EQ(submits[0].Param("USER_ID"), LoopbackWorld::kCPlusNSoftAgency.linkCode);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), "CP900001");
    EXPECT_TRUE(world.statusServer.FindRegistration("DPlus", "CP900001"));
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_code"), "CP900001");
    // The request lines among them, decrypted with the shipped keys, are scanned too.
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 0u);
}

TEST_F(FamilyAgenciesTest, ADeliveryFromTheSandboxReachesBarogoAndTheStatusServer) {
    const std::string agency = Code(LoopbackWorld::kBarogoAgency);
    std::string reply = FeeReply(agency);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3000");
    EXPECT_EQ(TaggedValue(reply, "PICKUP_MIN_TIME"), "15,20,25,30,35,40,45,50,55,60");
    EXPECT_EQ(TaggedValue(reply, "DISTANCE"), "1250");

    OrderRecord& order = Called(agency, "8107", reply);
    const auto submits = world.barogo.Requests("API_DVRY_INPUT_ORDER");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0].Member("in_ACTION_KIND"), "1");
    EXPECT_EQ(submits[0].Member("in_SHOP_CODE"), LoopbackWorld::kBarogoAgency.linkCode);
    EXPECT_EQ(submits[0].Member("in_ORDER_CU_TEL"), "01012345678");
    EXPECT_EQ(submits[0].Member("in_PAY_CASH"), "21000");

    // Barogo's order code is the delivery's, registered at the status server, which the status
    // search then asks.
    const std::string code = submits[0].Member("in_ORDER_CODE");
    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), code);
    EXPECT_EQ(order.delivery.dlvy_code, code);
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_code"), code);
    const auto registered =
        world.statusServer.FindBarogoOrder(LoopbackWorld::kBarogoAgency.linkCode, code);
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->payCash, "21000");
    std::string status;
    ASSERT_EQ(DeliveryStatusSearch(order, status, ""), 0) << status;
    EXPECT_EQ(world.statusServer.Requests("/order_status").size(), 1u);
    EXPECT_EQ(order.delivery.dlvy_status, "1");
    // The request lines among them, decrypted with the shipped keys, are scanned too.
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 0u);
}

// The order is Barogo's, but the status server never got it: the delivery is left pending for
// staff, and the reply says so with the delivery code, so that the call dialog offers no
// second submit.
TEST_F(FamilyAgenciesTest, ABarogoOrderTheStatusServerDidNotTakeIsLeftPending) {
    world.statusServer.Peer().Enqueue(FakeReply::Json("{}", 500));
    const std::string agency = Code(LoopbackWorld::kBarogoAgency);
    OrderRecord& order = StoredOrder("8109", "261212100008109");
    std::string reply;
    EXPECT_EQ(DeliverySubmit(order, reply, "REQDL0001 <AGENCY_CODE>" + agency + "</AGENCY_CODE>"),
              -3);
    const std::string code =
        world.barogo.Requests("API_DVRY_INPUT_ORDER").back().Member("in_ORDER_CODE");
    EXPECT_EQ(reply,
              "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달 접수는 완료되었으나 배달 상태 등록에 "
              "실패했습니다.</MESSAGE><AGENCY_CODE>" +
                  agency + "</AGENCY_CODE><DLVY_CODE>" + code + "</DLVY_CODE>");
    EXPECT_EQ(order.delivery.dlvy_status, "P");
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_status"), "P");
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_code"), code);
}

TEST_F(FamilyAgenciesTest, ADeliveryFromTheSandboxReachesSaenggakdaero) {
    const std::string agency = Code(LoopbackWorld::kSaenggakdaeroAgency);
    std::string reply = FeeReply(agency);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3000");
    EXPECT_EQ(TaggedValue(reply, "PICKUP_MIN_TIME"), "15,25,35");
    EXPECT_EQ(TaggedValue(reply, "DISTANCE"), "1500");

    OrderRecord& order = Called(agency, "8108", reply);
    const auto submits = world.saenggakdaero.Requests("API_DVRY_INPUT_ORDER");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0].Member("in_SHOP_CODE"), LoopbackWorld::kSaenggakdaeroAgency.linkCode);
    EXPECT_EQ(submits[0].Member("in_ORDER_CODE"), "261212100008108");
    EXPECT_EQ(submits[0].Member("in_TARGET_ADDR1"), "서울 강남구 역삼동 823");
    EXPECT_EQ(submits[0].Member("in_PAY_GBN"), "1");
    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), "261212100008108");
    EXPECT_EQ(order.delivery.dlvy_status, "1");
    std::string status;
    ASSERT_EQ(DeliveryStatusSearch(order, status, ""), 0) << status;
    EXPECT_EQ(TaggedValue(status, "CASH_TOTAL_PRICE"), "21000");
    // The request lines among them, decrypted with the shipped keys, are scanned too.
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 0u);
}

TEST_F(FamilyAgenciesTest, ADeliveryFromTheSandboxReachesTheDelionShareCallServer) {
    const std::string agency = Code(LoopbackWorld::kDelionAgency);
    std::string reply = FeeReply(agency);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3000");
    EXPECT_EQ(TaggedValue(reply, "RECEPTION_STATUS"), "0");
    EXPECT_EQ(world.shareCall.Requests("getCallInfoBeforeRegister.do").back().Member("storeCode"),
              "10234");

    const OrderRecord& order = Called(agency, "8103", reply);

    // A GET with the call as its body; the link code whole and without its first character.
    const auto registered = world.shareCall.Requests("registerCall.do");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].request.method, "GET");
    EXPECT_EQ(registered[0].Member("storeCode"), "10234");
    EXPECT_EQ(registered[0].Member("shareStoreCode"), LoopbackWorld::kDelionAgency.linkCode);
    EXPECT_EQ(registered[0].Member("shareOrderCode"), "261212100008103");
    EXPECT_EQ(registered[0].Member("address"), "서울 강남구 역삼동 823");
    EXPECT_EQ(registered[0].Member("paymentType"), "0");  // cash at the door

    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), "261212100008103");
    EXPECT_EQ(order.delivery.dlvy_status, "1");
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_code"), "261212100008103");
    EXPECT_EQ(StoredDelivery(order.order_id, "agc_link_code"),
              LoopbackWorld::kDelionAgency.linkCode);
    // The request lines among them, decrypted with the shipped keys, are scanned too.
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 0u);
}

TEST_F(FamilyAgenciesTest, ADeliveryFromTheSandboxReachesTheMoacallRelayAndItsStatusStore) {
    const std::string agency = Code(LoopbackWorld::kMoacallAgency);
    std::string reply = FeeReply(agency);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3500");
    EXPECT_EQ(TaggedValue(reply, "DLVY_SURCHARGE"), "500");
    EXPECT_EQ(TaggedValue(reply, "PICKUP_MIN_TIME"), "10,15,20,25,30,35,40,45,50,55");

    const OrderRecord& order = Called(agency, "8104", reply);

    // The address in the parts the Kakao search of the world gives it.
    const auto submitted = world.moacall.Requests("ORDER_SUBMIT");
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0].Member("req_moacall_code"), LoopbackWorld::kMoacallAgency.linkCode);
    EXPECT_EQ(submitted[0].Member("req_order_code"), "261212100008104");
    EXPECT_EQ(submitted[0].Member("req_order_addr1"), "서울 강남구");
    EXPECT_EQ(submitted[0].Member("req_order_addr2"), "역삼동 823");
    EXPECT_EQ(submitted[0].Member("req_order_addr_convert"), "테헤란로 152 강남파이낸스센터");
    EXPECT_EQ(submitted[0].Member("req_pay_method"), "1");
    // Registered at the status store, which follows it from now on.
    EXPECT_TRUE(
        world.statusServer.FindDelivery(LoopbackWorld::kMoacallAgency.linkCode, "261212100008104"));

    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), "261212100008104");
    EXPECT_EQ(order.delivery.dlvy_status, "1");
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_code"), "261212100008104");
    // The request lines among them, decrypted with the shipped keys, are scanned too.
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 0u);
}

// The status store follows the delivery it registered: the status pass reads the rider the
// agency reported there, and a cancel withdraws the delivery at the relay and the status store.
TEST_F(FamilyAgenciesTest, AMoacallDeliveryIsFollowedAtTheStatusStoreUntilItIsCancelled) {
    const std::string agency = Code(LoopbackWorld::kMoacallAgency);
    std::string reply;
    OrderRecord& order = Called(agency, "8108", reply);
    const std::string linkCode = LoopbackWorld::kMoacallAgency.linkCode;
    world.statusServer.SetDelivery(linkCode, "261212100008108",
                                   {.stateCode = "2",
                                    .paymentType = "1",
                                    .amount = "21000",
                                    .riderName = "김기사",
                                    .riderTel = "010-9876-5432",
                                    .statusDate = "2026-12-12 10:05:00"});

    std::string status;
    ASSERT_EQ(DeliveryStatusSearch(order, status, ""), 0) << status;
    const auto asked = world.statusServer.Requests("/moacall_cb");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().Member("req_order_code"), "261212100008108");
    EXPECT_EQ(order.delivery.dlvy_status, "2");
    EXPECT_EQ(order.delivery.rider_nm, "김기사");
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_status"), "2");

    std::string cancelled;
    ASSERT_EQ(DeliveryCancel(order, cancelled, "REQDL0003 <DLVY_CODE>261212100008108</DLVY_CODE>"),
              0)
        << cancelled << folder.ReadLog();
    const auto cancels = world.moacall.Requests("ORDER_CANCEL");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].Member("req_moacall_code"), linkCode);
    EXPECT_EQ(cancels[0].Member("req_order_code"), "261212100008108");
    EXPECT_FALSE(world.statusServer.FindDelivery(linkCode, "261212100008108"));
    EXPECT_EQ(order.delivery.dlvy_status, "5");
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_status"), "5");
    // The request lines among them, decrypted with the shipped keys, are scanned too.
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 0u);
}

TEST_F(FamilyAgenciesTest, ADeliveryFromTheSandboxReachesMannaPlanetAndItsStatusStore) {
    const std::string agency = Code(LoopbackWorld::kMannaPlanetAgency);
    std::string reply = FeeReply(agency);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3000");
    EXPECT_EQ(TaggedValue(reply, "DELAY"), "20");
    EXPECT_EQ(TaggedValue(reply, "BASIC_SELECT_TIME"), "30");

    OrderRecord& order = Called(agency, "8106", reply);

    // The geocode page placed the address, so the order went with its parts (version 2).
    const auto submitted = world.mannaPlanet.Requests("CB02_01_V02");
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0].key, GetSetting("keys", "mannaplanet_key"));
    EXPECT_EQ(submitted[0].Member("in_ACT_TYPE"), "1");
    EXPECT_EQ(submitted[0].Member("in_POS_SHOP_CODE"), LoopbackWorld::kMannaPlanetAgency.linkCode);
    EXPECT_EQ(submitted[0].Member("in_POS_ORD_CODE"), "261212100008106");
    EXPECT_EQ(submitted[0].Member("in_EA_ADDR_1"), "서울");
    EXPECT_EQ(submitted[0].Member("in_EA_ADDR_3"), "역삼동");
    EXPECT_EQ(submitted[0].Member("in_PAY_TYPE"), "1");  // cash at the door
    // Registered at the status store, which the status search asks from now on.
    EXPECT_TRUE(world.statusServer.FindDelivery(LoopbackWorld::kMannaPlanetAgency.linkCode,
                                                "261212100008106"));

    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), "261212100008106");
    EXPECT_EQ(order.delivery.dlvy_status, "1");
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_code"), "261212100008106");

    // A change goes the same way, in version 2, and is logged as the submit is.
    ASSERT_EQ(DeliveryModify(order, reply,
                             "REQDL0002 <AGENCY_CODE>" + agency +
                                 "</AGENCY_CODE><DLVY_CODE>"
                                 "261212100008106</DLVY_CODE>"),
              0)
        << reply << folder.ReadLog();
    ASSERT_EQ(world.mannaPlanet.Requests("CB02_01_V02").size(), 2u);
    EXPECT_EQ(world.mannaPlanet.Requests("CB02_01_V02")[1].Member("in_ACT_TYPE"), "2");
    EXPECT_NE(folder.ReadLog().find(" DLVY_MOD_MSG "), std::string::npos);
    // The request lines among them, decrypted with the shipped keys, are scanned too.
    EXPECT_EQ(secrets_scan::ExpectNoSecretsInClear(folder), 2u);
}

// CombineNet's brand takes the order; the maker's status server, where the submit registered
// it, answers its state from then on, and a cancel goes to the brand.
TEST_F(FamilyAgenciesTest, ADeliveryFromTheSandboxReachesCombineNetAndItsStatusServer) {
    const std::string agency = Code(LoopbackWorld::kCombineNetAgency);
    const std::string linkCode = LoopbackWorld::kCombineNetAgency.linkCode;
    // The store's code is the one the store-link page proposes for the brand's store.
    EXPECT_EQ(ProposedLinkCode(LoopbackWorld::kStoreName, 20, "CN1001", 40), linkCode);
    std::string reply = FeeReply(agency);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3500");
    EXPECT_EQ(TaggedValue(reply, "DLVY_SURCHARGE"), "500");
    EXPECT_EQ(TaggedValue(reply, "PICKUP_MIN_TIME"), "10,20,30");
    EXPECT_EQ(TaggedValue(reply, "DISTANCE"), "1200");

    const OrderRecord& order = Called(agency, "8110", reply);

    // 행복배달 is brand 1; the order goes under the store's code there and the delivery's own.
    const auto submits = world.combineNet.Requests("order/add");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0].brand, 1);
    EXPECT_EQ(submits[0].request.path, "/g/vorlanpos/order/add");
    EXPECT_EQ(submits[0].Member("posStoreCode"), linkCode);
    EXPECT_EQ(submits[0].Member("posOrderCode"), "261212100008110");
    EXPECT_EQ(submits[0].Member("tel"), "010-1234-5678");
    EXPECT_EQ(submits[0].Body()["paymentPrice"], 21000);
    EXPECT_EQ(submits[0].Body()["paymentType"], 0);  // cash at the door

    // Registered at the status server's CombineNet port with the same request id.
    const auto registered = world.statusServer.Requests("/set_dvry_status");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].port, 48089);
    EXPECT_EQ(JsonStringOf(registered[0].root["header"], "request_id"), submits[0].requestId);
    const auto kept = world.statusServer.FindDelivery(linkCode, "261212100008110");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->stateCode, "1");
    EXPECT_EQ(kept->paymentType, "0");
    EXPECT_EQ(kept->amount, "21000");

    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), "261212100008110");
    EXPECT_EQ(order.delivery.dlvy_status, "1");
    EXPECT_EQ(order.delivery.agc_code, agency);
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_code"), "261212100008110");
    EXPECT_EQ(StoredDelivery(order.order_id, "agc_link_code"), linkCode);
    // The request lines among them, decrypted with the shipped keys, are scanned too.
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 0u);
}

TEST_F(FamilyAgenciesTest, ACombineNetDeliveryIsFollowedAtTheStatusServerUntilItIsCancelled) {
    const std::string agency = Code(LoopbackWorld::kCombineNetAgency);
    const std::string linkCode = LoopbackWorld::kCombineNetAgency.linkCode;
    std::string reply;
    OrderRecord& order = Called(agency, "8111", reply);
    // The agency reported its rider to the status server.
    world.statusServer.SetDelivery(linkCode, "261212100008111",
                                   {.stateCode = "2",
                                    .paymentType = "0",
                                    .amount = "21000",
                                    .riderName = "김기사",
                                    .riderTel = "010-9876-5432"});

    std::string status;
    ASSERT_EQ(DeliveryStatusSearch(order, status, ""), 0) << status;
    // The status server is asked, never the brand.
    const auto asked = world.statusServer.Requests("/get_dvry_status");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].port, 48089);
    EXPECT_EQ(asked[0].Member("posStoreCode"), linkCode);
    EXPECT_EQ(asked[0].Member("posOrderCode"), "261212100008111");
    EXPECT_EQ(world.combineNet.Requests().size(), 1u);
    EXPECT_EQ(order.delivery.dlvy_status, "2");
    EXPECT_EQ(order.delivery.rider_nm, "김기사");
    EXPECT_EQ(TaggedValue(status, "CASH_TOTAL_PRICE"), "21000");
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_status"), "2");

    std::string cancelled;
    ASSERT_EQ(DeliveryCancel(order, cancelled, "REQDL0003 <DLVY_CODE>261212100008111</DLVY_CODE>"),
              0)
        << cancelled << folder.ReadLog();
    const auto cancels = world.combineNet.Requests("order/cancel");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].brand, 1);
    EXPECT_EQ(cancels[0].Member("posStoreCode"), linkCode);
    EXPECT_EQ(cancels[0].Member("posOrderCode"), "261212100008111");
    EXPECT_EQ(TaggedValue(cancelled, "DLVY_CODE"), "261212100008111");
    EXPECT_EQ(order.delivery.dlvy_status, "5");
    EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_status"), "5");
    // The request lines among them, decrypted with the shipped keys, are scanned too.
    EXPECT_GT(secrets_scan::ExpectNoSecretsInClear(folder), 0u);
}

// The agency has the order, but the status store did not take it: the status search would
// never find it, so it stays pending under the agency's code for staff to confirm, and the
// reply says the agency has it, with the code.
TEST_F(FamilyAgenciesTest, AnOrderTheStatusStoreRefusedIsReportedAndLeftPending) {
    struct Case {
        LoopbackWorld::LinkedAgency agency;
        std::string odIdx;
        std::function<std::size_t()> submitsAtTheAgency;
    };
    const Case cases[] = {
        {LoopbackWorld::kMoacallAgency, "8105",
         [this] { return world.moacall.Requests("ORDER_SUBMIT").size(); }},
        {LoopbackWorld::kCombineNetAgency, "8112",
         [this] { return world.combineNet.Requests("order/add").size(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agency.name);
        world.statusServer.Peer().Enqueue(FakeReply::Json("", 500));
        const std::string agency = Code(c.agency);
        const std::string dlvyCode = "26121210000" + c.odIdx;
        OrderRecord& order = StoredOrder(c.odIdx, dlvyCode);
        std::string reply;
        EXPECT_EQ(DeliverySubmit(order, reply,
                                 "REQDL0001 <AGENCY_CODE>" + agency + "</AGENCY_CODE><DLVY_CODE>" +
                                     dlvyCode + "</DLVY_CODE>"),
                  -3);
        EXPECT_EQ(c.submitsAtTheAgency(), 1u);
        EXPECT_EQ(reply,
                  "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달 접수는 완료되었으나 배달 "
                  "상태 등록에 실패했습니다.</MESSAGE><AGENCY_CODE>" +
                      agency + "</AGENCY_CODE><DLVY_CODE>" + dlvyCode + "</DLVY_CODE>");
        EXPECT_EQ(order.delivery.dlvy_status, "P");
        EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_status"), "P");
        EXPECT_EQ(StoredDelivery(order.order_id, "dlvy_code"), dlvyCode);
        EXPECT_FALSE(world.statusServer.FindDelivery(c.agency.linkCode, dlvyCode));
    }
    secrets_scan::ExpectNoSecretsInClear(folder);
}

// A refusal whose words quote a customer's phone and address, with a line feed before a log line's
// start and a right-to-left override, as every family's reader finds it: each family's code and
// message members (the message members all hold the words), the header most families answer
// with, a body with an error text and Moacall's store code holding the phone, and an unknown
// member "msg". Beside them, the phone in a code member, as a number under a member of no list
// and as a member's name; and what stays readable: the codes, a state, the program's delivery
// code, a trace number, an order index, an agency's delivery code and codes no family reads.
// `code` gives each code, state and id member the families read its value, from the JSON of the
// value it has here ("\"0401\"", "3").
std::string RefusalOfEveryFamily(const std::function<std::string(const std::string&)>& code =
                                     [](const std::string& json) { return json; }) {
    const std::string words =
        "\"" + JsonQuote(peer_words::Words() + " \xe2\x80\xae" + peer_words::kPhone) + "\"";
    const std::string phone = "\"" + std::string(peer_words::kPhone) + "\"";
    const std::string header = R"({"TRACE_NO":"1","trace_no":"1","RES_CODE":)" + code(R"("0401")") +
                               R"(,"RES_MSG":)" + words + R"(,"res_code":)" + code(R"("0401")") +
                               R"(,"res_msg":)" + words + R"(,"result_code":)" + code(R"("0401")") +
                               R"(,"result_message":)" + words + "}";
    return R"({"header":)" + header + R"(,"body":{"res_store_code":)" + code(phone) +
           R"(,"ERROR_MSG":)" + words + R"(},"result":)" + code(R"("ERROR")") +
           R"(,"error_type":)" + code(R"("REFUSED")") + R"(,"error_code":)" + code(R"("REFUSED")") +
           R"(,"error_message":)" + words + R"(,"RET_CODE":)" + code("3") + R"(,"RET_MSG":)" +
           words + R"(,"ErrCode":)" + code("1001") + R"(,"ErrMsg":)" + words + R"(,"resultCode":)" +
           code("3") + R"(,"resultMessage":)" + words + R"(,"errorCode":)" + code(R"("REFUSED")") +
           R"(,"errorMessage":)" + words + R"(,"ret_code":)" + code(R"("FAIL")") +
           R"(,"ret_msg":)" + words + R"(,"ret_cd":)" + code("7") + R"(,"res_code":)" +
           code(R"("0009")") + R"(,"res_msg":)" + words + R"(,"status":)" + code(R"("REFUSED")") +
           R"(,"msg":)" + words + R"(,"code":)" + code(phone) +
           R"(,"phone_no":821055556666,"tel_01055556666":"1","dlvy_code":"261212100008400",)"
           R"("TRACE_NO":"20261212100000123","od_idx":"1234567","od_status":"3",)"
           R"("adminStatus":"원활","delivery_id":"RLY123","SERVICE_CODE":"E001",)"
           R"("access_error":"4001"})";
}

// A refusal in plain text that starts with "[" as an error text does, quoting the customer.
std::string PlainTextRefusal() {
    return std::string("[E001] 고객 010 5555 6666 ") + peer_words::kAddress +
           " 에서 주문을 처리할 수 없습니다.";
}

// What every family's refusal leaves readable in the [RECV] lines: the agencies' success code, a
// family's own codes, the program's delivery code, a trace number, an order index, an agency's
// delivery code and the states.
void ExpectReadable(const std::string& log, std::initializer_list<const char*> codes) {
    for (const char* shown : codes)
        EXPECT_NE(log.find(shown), std::string::npos) << shown << " not in\n" << log;
    for (const char* shown :
         {R"("0000")", R"("dlvy_code":"261212100008400")", R"("TRACE_NO":"20261212100000123")",
          R"("od_idx":"1234567")", R"("od_status":"3")", R"("adminStatus":"원활")",
          R"("delivery_id":"RLY123")", R"("SERVICE_CODE":"E001")", R"("access_error":"4001")"})
        EXPECT_NE(log.find(shown), std::string::npos) << shown << " not in\n" << log;
}

// Every family's refusal of a fee check, a submit, a cancel, a status search, a store search and
// a store link (or of the platform's mapping request, for a family without a store search),
// through the dispatchers, the registered clients and the store-link steps against the loopback
// peers.
class FamilyRefusalTest : public FamilyAgenciesTest {
  protected:
    // A family as the test refuses it: the linked agency and where its agency's and its status
    // search's answers are queued.
    struct Family {
        std::string agency;  // the linked agency's code
        std::function<void(FakeReply)> agency_, status;
        int refusalStatus = 200;  // Modoocall refuses with an error status and reads no body
        bool storeSearch = true;  // false: the platform's mapping request stands for it
        // false: a store search that reads rows alone (Daligo), so a refusal is unreadable; the
        // platform's mapping request is answered with the program's own box
        bool searchHoldsWords = true;
    };

    // The stores the searches find for the store's business number, and every family.
    void SetUp() override {
        FamilyAgenciesTest::SetUp();
        Json::Value franchise;
        franchise["TEAM_CODE"] = "T-1";
        franchise["TEAM_NAME"] = LoopbackWorld::kStoreName;
        franchise["REG_NO"] = "2208112345";
        franchise["TEL"] = LoopbackWorld::kStorePhone;
        franchise["MOBILE"] = "";
        franchise["OLD_ADDR"] = "서울 강남구 역삼동 823";
        franchise["NEW_ADDR"] = "";
        franchise["ADDR_DESC"] = "";
        world.roadvoy.AddFranchise("2208112345", franchise);
        Json::Value shop;
        shop["REG_NO"] = "2208112345";
        shop["SHOP_CD"] = "S01";
        shop["SHOP_NAME"] = LoopbackWorld::kStoreName;
        shop["TELNO"] = LoopbackWorld::kStorePhone;
        shop["MOBILE"] = Json::Value();
        shop["ADDR"] = "서울 강남구 역삼동 823";
        shop["CCCODE"] = "C01";
        shop["CCNAME"] = "강남센터";
        world.saenggakdaero.AddShop("2208112345", shop);

        const auto peer = [](FakePeer& p) {
            return [&p](FakeReply r) { p.Enqueue(std::move(r)); };
        };
        const auto relay = [this](FakeReply r) { world.relay.Enqueue(std::move(r)); };
        const auto statusServer = peer(world.statusServer.Peer());
        families = {
            {std::string(LoopbackWorld::kAgencyName) + LoopbackWorld::kAgencyNick, relay, relay},
            {Code(LoopbackWorld::kBeyondAgency), peer(world.beyond.Peer()),
             peer(world.beyond.Peer())},
            {Code(LoopbackWorld::kDaligoAgency), peer(world.daligo.Peer()),
             peer(world.daligo.Peer()), 200, true, false},
            {Code(LoopbackWorld::kRoadvoyAgency), peer(world.roadvoy.Peer()),
             peer(world.roadvoy.Peer())},
            {Code(LoopbackWorld::kVroongAgency), peer(world.vroong.Peer()),
             peer(world.vroong.Peer()), 400, false},
            {Code(LoopbackWorld::kModoocallAgency), peer(world.modoocall.Peer()),
             peer(world.modoocall.Peer()), 404, false},
            {Code(LoopbackWorld::kCPlusNSoftAgency), peer(world.cplusnsoft.Peer()), statusServer,
             200, false},
            {Code(LoopbackWorld::kBarogoAgency), peer(world.barogo.Peer()), statusServer, 200,
             false},
            {Code(LoopbackWorld::kSaenggakdaeroAgency), peer(world.saenggakdaero.Peer()),
             peer(world.saenggakdaero.Peer())},
            {Code(LoopbackWorld::kDelionAgency), peer(world.shareCall.Peer()),
             peer(world.shareCall.Peer())},
            {Code(LoopbackWorld::kMoacallAgency), peer(world.moacall.Peer()), statusServer},
            {Code(LoopbackWorld::kMannaPlanetAgency), peer(world.mannaPlanet.Peer()), statusServer},
            {Code(LoopbackWorld::kCombineNetAgency), peer(world.combineNet.Peer()), statusServer},
        };
    }

    // The platform answers the store mapping's request and record with `reply`, made for the
    // envelope's trace number.
    void PlatformRefusesTheMapping(
        const std::function<FakeReply(const FakePlatformServer::Envelope&)>& reply) {
        world.server.OnService(kServiceStoreMappingReq, reply);
        world.server.OnService(kServiceStoreMappingAdd, reply);
    }

    // The family's six operations, each answered with `refused`: the fee check, the submit of
    // one order, then the status search and the cancel of another one called, the store search
    // and, where the family has one, a second search that finds the store and its link. With
    // `refusalsRead` each must fail; `took` gets each reply or box that may quote the words.
    void RefuseSixOperations(const Family& f, const FakeReply& refused, bool refusalsRead,
                             const std::function<void(const std::string&, const char*)>& took) {
        f.agency_(refused);
        std::string reply;
        const int fee = DeliveryFeeCheck(reply, "REQDL0004 <AGENCY_CODE>" + f.agency +
                                                    "</AGENCY_CODE><JIBUN_ADDR>서울 강남구 역삼동 "
                                                    "823</JIBUN_ADDR><GPS_X>127.0366</GPS_X><GPS_Y>"
                                                    "37.5012</GPS_Y><ORDER_PRICE>21000</"
                                                    "ORDER_PRICE>");
        if (refusalsRead) {
            EXPECT_NE(fee, 0);
        }
        took(reply, "fee");

        const std::string refusedIdx = std::to_string(8400 + orders_),
                          calledIdx = std::to_string(8450 + orders_++);
        OrderRecord& refusedOrder = StoredOrder(refusedIdx, "26121210000" + refusedIdx);
        f.agency_(refused);
        const int submit =
            DeliverySubmit(refusedOrder, reply,
                           "REQDL0001 <AGENCY_CODE>" + f.agency + "</AGENCY_CODE><DLVY_CODE>" +
                               refusedOrder.delivery.dlvy_code + "</DLVY_CODE>");
        if (refusalsRead) {
            EXPECT_NE(submit, 0);
        }
        took(reply, "submit");

        OrderRecord& order = Called(f.agency, calledIdx, reply);
        f.status(refused);
        // The status search's reply names the operation, not the agency's words.
        std::string status;
        const int searched = DeliveryStatusSearch(order, status, "");
        if (refusalsRead) {
            EXPECT_NE(searched, 0);
        }
        f.agency_(refused);
        const int cancel = DeliveryCancel(
            order, reply, "REQDL0003 <DLVY_CODE>" + order.delivery.dlvy_code + "</DLVY_CODE>");
        if (refusalsRead) {
            EXPECT_NE(cancel, 0);
        }
        took(reply, "cancel");

        // The store's code issue at the agency: the search refused, then found and the link
        // refused; or the platform's mapping request refused.
        StoreLinkSteps steps;
        steps.AddStore(LoopbackWorld::kStoreName, "220-81-12345");
        if (f.storeSearch) f.agency_(refused);
        const std::size_t boxes = prompter.Texts().size();
        const int found = steps.Search(f.agency);
        ASSERT_GT(prompter.Texts().size(), boxes);
        if (refusalsRead) {
            EXPECT_EQ(found, 0);
        }
        if (f.storeSearch && f.searchHoldsWords) took(prompter.Texts().back(), "store search");
        if (f.storeSearch) {
            ASSERT_EQ(steps.Search(f.agency), 1) << folder.ReadLog();
            f.agency_(refused);
            const int linked = steps.Link();
            if (refusalsRead) {
                EXPECT_EQ(linked, 0);
            }
            took(prompter.Texts().back(), "store link");
        }
    }

    TestPrompter prompter;
    std::vector<Family> families;
    int orders_ = 0;  // the orders the operations stored
};

// Once refused in the refusal's JSON and once in plain text that starts with "[": the program
// takes the JSON's words (the box quotes them), the log holds none of the planted words or
// digits and no forged line, and the codes, the state, the ids and the unknown member's name
// stand in the [RECV] lines, the plain text as its length and status. The platform's mapping
// refusal and Moacall's link refusal name the store codes they got as the [RECV] lines show
// codes: a phone is masked.
TEST_F(FamilyRefusalTest, EveryFamilysRefusalKeepsItsWordsOutOfTheLog) {
    // The platform refuses the mapping with the phone for its code.
    PlatformRefusesTheMapping([](const FakePlatformServer::Envelope& e) {
        return FakeReply::Json(R"({"header":{"TRACE_NO":")" + e.traceNo + R"(","RES_CODE":")" +
                               peer_words::kPhone + R"(","RES_MSG":")" +
                               JsonQuote(peer_words::Words()) + R"("},"body":{}})");
    });
    const struct {
        const char* name;
        std::string text;
        bool json;  // the families read its words; else it is no reply of theirs
    } refusals[] = {{"JSON", RefusalOfEveryFamily(), true},
                    {"plain text", PlainTextRefusal(), false}};
    // The words as the program holds them, line breaks and the override out.
    const std::string held = PeerWords(peer_words::Words());
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        for (const Family& f : families) {
            SCOPED_TRACE(f.agency);
            const std::size_t from = folder.ReadLog().size();
            FakeReply refused = FakeReply::Json(refusal.text, f.refusalStatus);
            if (!refusal.json) refused.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
            // Where the family reads its refusal's words, the reply or the box quotes them.
            RefuseSixOperations(f, refused, true, [&](const std::string& reply, const char* op) {
                SCOPED_TRACE(op);
                if (refusal.json && f.refusalStatus == 200) {
                    EXPECT_NE(reply.find(held), std::string::npos) << reply;
                }
            });

            const std::string log = folder.ReadLog().substr(from);
            if (refusal.json) {
                // Codes, the state and the unknown member's name stand; the words do not.
                EXPECT_NE(log.find(R"("status":"REFUSED")"), std::string::npos) << log;
                EXPECT_NE(log.find(R"("msg":"***")"), std::string::npos) << log;
                EXPECT_NE(log.find(R"("code":"***","phone_no":***,"***":"***")"), std::string::npos)
                    << log;
            } else {
                EXPECT_NE(log.find("[RECV]" + std::to_string(refusal.text.size()) +
                                   " bytes, HTTP " + std::to_string(f.refusalStatus)),
                          std::string::npos)
                    << log;
            }
            // The platform's mapping refusal names its code as a code, and the number it read
            // from it neither: "010-5555-6666" leads with 10.
            if (!f.storeSearch) {
                EXPECT_NE(log.find("DlvyStoreMappingReq fail.[***]: *** ***"), std::string::npos)
                    << log;
            }
        }
        // Each pass calls a rider from the same Roadvoy shop, which refuses an order code it
        // has: the next pass asks in a later second than this one did.
        clock.MoveOn(std::chrono::seconds(1));
    }
    const std::string log = folder.ReadLog();
    for (const char* word : peer_words::kInClear)
        EXPECT_EQ(log.find(word), std::string::npos) << word << " in clear in\n" << log;
    // The phone in any writing, as a number and in a member's name, and the plain text's words.
    for (const char* word : {"55556666", "5555 6666", "5555-6666", "E001] 고객", "역삼동 777"})
        EXPECT_EQ(log.find(word), std::string::npos) << word << " in clear in\n" << log;
    EXPECT_EQ(log.find("\xe2\x80\xae"), std::string::npos) << "an override in the log";
    EXPECT_EQ(log.find(held), std::string::npos);
    // Moacall's link refusal answers its store code: the line names it as a code.
    EXPECT_NE(log.find("Moacall Link fail.[0401]: ***. StoreCode : ***, LinkCode : "),
              std::string::npos)
        << log;
    ExpectReadable(log, {R"("RES_CODE":"0401")", R"("error_code":"REFUSED")", R"("RET_CODE":3)"});
    secrets_scan::ExpectNoSecretsInClear(folder);
}

// A phone in each writing a peer may give it, in every code, state and id member the families
// read: as it is, the safe number the platforms hand the agencies (also with hyphens), joined by
// "_", after a letter, after "TEL:" or a code, before "#", after a letter and a hyphen, led by
// "0082", the mobile number without its "0" that a reader taking a code as a number leaves, and
// the country's code before a number that kept its "0" (a mobile, a landline, a safe number;
// with hyphens, after "+", after "00"), and before a safe number without its "0" (bare, with
// hyphens, after "+").
struct PlantedPhone {
    const char* name;
    const char* phone;
};
const PlantedPhone kPlantedPhones[] = {
    {"Mobile", "01055556666"},
    {"SafeNumber", "050455556666"},
    {"SafeNumberWithHyphens", "0504-5555-6666"},
    {"Underscores", "010_5555_6666"},
    {"AfterALetter", "T01055556666"},
    {"AfterTel", "TEL:010-5555-6666"},
    {"AfterACode", "E01:01055556666"},
    {"BeforeAHash", "010-5555-6666#"},
    {"AfterALetterAndAHyphen", "P-010-5555-6666"},
    {"CountryCodeLedBy00", "0082-10-5555-6666"},
    {"MobileWithoutItsZero", "1055556666"},
    {"CountryCodeBeforeItsZero", "8201055556666"},
    {"CountryCodeBeforeItsZeroWithHyphens", "82010-5555-6666"},
    {"PlusCountryCodeBeforeItsZero", "+8201055556666"},
    {"LandlineAfterCountryCode", "8203155556666"},
    {"SafeNumberAfterCountryCode", "82050455556666"},
    {"CountryCodeLedBy00BeforeItsZero", "008201055556666"},
    {"SafeNumberAfterCountryCodeWithoutItsZero", "8250455556666"},
    {"SafeNumberAfterCountryCodeWithHyphens", "82-504-5555-6666"},
    {"SafeNumberAfterPlusCountryCode", "+82-504-5555-6666"},
};

void PrintTo(const PlantedPhone& planted, std::ostream* out) {
    *out << planted.phone;
}

// The lines of the log that hold `word`.
std::string LinesHolding(const std::string& log, const std::string& word) {
    std::string lines;
    for (std::size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + 1)) {
        const std::size_t start = log.rfind('\n', at) + 1;
        const std::size_t end = std::min(log.find('\n', at), log.size());
        lines.append(log, start, end - start).append("\n");
        at = end;
    }
    return lines;
}

class FamilyPlantedPhoneTest : public FamilyRefusalTest,
                               public ::testing::WithParamInterface<PlantedPhone> {};

// Every family's six operations and the platform's mapping request and record refused with the
// phone for every code, state and id member the families read (a number where a family reads
// one and the phone is a JSON number): whether a family takes it for a refusal, for a success
// or for no reply of its own, no run of 8 of its digits and no writing of its last 8 stands in
// the log, the failure lines' brackets included; the codes no family reads stay readable.
TEST_P(FamilyPlantedPhoneTest, NoRunOfItsDigitsReachesTheLog) {
    const std::string phone = GetParam().phone;
    PlatformRefusesTheMapping([&](const FakePlatformServer::Envelope& e) {
        return FakeReply::Json(R"({"header":{"TRACE_NO":")" + e.traceNo + R"(","RES_CODE":")" +
                               phone + R"(","RES_MSG":"x"},"body":{}})");
    });
    const bool isNumber =
        phone.find_first_not_of("0123456789") == std::string::npos && phone.front() != '0';
    const std::string refusal = RefusalOfEveryFamily([&](const std::string& json) {
        return json.front() != '"' && isNumber ? phone : '"' + JsonQuote(phone) + '"';
    });
    for (const Family& f : families) {
        SCOPED_TRACE(f.agency);
        RefuseSixOperations(f, FakeReply::Json(refusal, f.refusalStatus), false,
                            [](const std::string&, const char*) {});
        // The link taken by the agency: the platform's record of it refused.
        if (f.storeSearch) {
            StoreLinkSteps steps;
            steps.AddStore(LoopbackWorld::kStoreName, "220-81-12345");
            ASSERT_EQ(steps.Search(f.agency), 1) << folder.ReadLog();
            EXPECT_EQ(steps.Link(), 1) << folder.ReadLog();
        }
    }

    const std::string log = folder.ReadLog();
    std::string digits;
    for (const char c : phone)
        if (c >= '0' && c <= '9') digits += c;
    std::vector<std::string> inClear = {"5555-6666", "5555_6666", "5555.6666", "5555 6666"};
    for (std::size_t i = 0; i + 8 <= digits.size(); ++i) inClear.push_back(digits.substr(i, 8));
    for (const std::string& word : inClear)
        EXPECT_EQ(log.find(word), std::string::npos) << word << " in\n" << LinesHolding(log, word);
    ExpectReadable(log, {});
    secrets_scan::ExpectNoSecretsInClear(folder);
}

INSTANTIATE_TEST_SUITE_P(Writings, FamilyPlantedPhoneTest, ::testing::ValuesIn(kPlantedPhones),
                         [](const ::testing::TestParamInfo<PlantedPhone>& info) {
                             return std::string(info.param.name);
                         });

// The connection refused at the agencies' hosts, and then at the address searches as well:
// nothing reached any agency, so whatever the family's way of reading its replies, the submit
// ends with a failure that says why, never a success word or an unreadable reply, the delivery
// row is as it was and staff may call again.
TEST_F(FamilyAgenciesTest, EveryFamilysSubmitThatReachedNobodyLeavesTheRowAsItWas) {
    constexpr char kFailed[] = "배달 접수에 실패하였습니다.";
    const std::string dead = "127.0.0.1:" + std::to_string(DeadPort());
    const std::vector<std::string> addressSearches = {
        world.geocodePage.ConnectTo(), world.kakao.ConnectTo(GetEndpointHost("kakao_local"), 443)};
    // The world's connect_to entries ("host:port:127.0.0.1:<the fake's port>") sent to the dead
    // port, but for the address searches while they are up.
    const auto down = [&](bool addressSearchUp) {
        const std::string redirects = GetSetting("network", "connect_to");
        std::string text;
        for (std::size_t start = 0; start < redirects.size();) {
            const std::size_t end = std::min(redirects.find(',', start), redirects.size());
            std::string entry = redirects.substr(start, end - start);
            start = end + 1;
            if (!addressSearchUp || std::find(addressSearches.begin(), addressSearches.end(),
                                              entry) == addressSearches.end())
                entry = entry.substr(0, entry.rfind(':', entry.rfind(':') - 1) + 1) + dead;
            text += (text.empty() ? "" : ",") + entry;
        }
        return text;
    };
    const std::string upAgain = GetSetting("network", "connect_to");
    const std::string agenciesDown = down(true), everythingDown = down(false);

    std::vector<std::string> agencies = {std::string(LoopbackWorld::kAgencyName) +
                                         LoopbackWorld::kAgencyNick};
    for (const LoopbackWorld::LinkedAgency& agency :
         {LoopbackWorld::kBeyondAgency, LoopbackWorld::kDaligoAgency, LoopbackWorld::kRoadvoyAgency,
          LoopbackWorld::kVroongAgency, LoopbackWorld::kModoocallAgency,
          LoopbackWorld::kCPlusNSoftAgency, LoopbackWorld::kBarogoAgency,
          LoopbackWorld::kSaenggakdaeroAgency, LoopbackWorld::kDelionAgency,
          LoopbackWorld::kMoacallAgency, LoopbackWorld::kMannaPlanetAgency,
          LoopbackWorld::kCombineNetAgency})
        agencies.push_back(Code(agency));
    int n = 0;
    for (const std::string* redirects : {&agenciesDown, &everythingDown}) {
        SCOPED_TRACE(redirects == &agenciesDown ? "the agencies down" : "everything down");
        for (const std::string& agency : agencies) {
            SCOPED_TRACE(agency);
            folder.SetSetting("network", "connect_to", upAgain);
            const std::string odIdx = std::to_string(8200 + n++);
            const std::string dlvyCode = "26121210000" + odIdx;
            OrderRecord& order = StoredOrder(odIdx, dlvyCode);
            const std::vector<std::string> stored = StoredDeliveryRows(order.order_id);
            folder.SetSetting("network", "connect_to", *redirects);
            const std::size_t logged = folder.ReadLog().size();
            std::string reply;
            const int result =
                DeliverySubmit(order, reply,
                               "REQDL0001 <AGENCY_CODE>" + agency + "</AGENCY_CODE><DLVY_CODE>" +
                                   dlvyCode + "</DLVY_CODE>");
            if (redirects == &agenciesDown) {
                EXPECT_EQ(result, 12029) << reply;
                // The call's box names the code and the cause whatever code text the family
                // kept (Delion keeps none).
                const std::string box = BoxTextShown(DeliveryFailureText(kFailed, reply, result));
                EXPECT_EQ(box.rfind(std::string(kFailed) + "\n[12029] ", 0), 0u) << box;
                EXPECT_EQ(box.substr(box.rfind('\n') + 1), ServerFailureCause(12029)) << box;
                if (agency == Code(LoopbackWorld::kDelionAgency)) {
                    EXPECT_EQ(box, std::string(kFailed) +
                                       "\n[12029] ERROR_INTERNET_CANNOT_CONNECT\n연결 거부. "
                                       "네트워크 연결과 Zentoba_settings.ini의 [hosts] 설정을 "
                                       "확인해 주세요.");
                }
            }
            EXPECT_NE(result, 0);
            const std::string code = TaggedValue(reply, "RESULT_CODE"),
                              message = TaggedValue(reply, "MESSAGE");
            EXPECT_NE(code, "0000") << reply;
            EXPECT_FALSE(message.empty()) << reply;
            EXPECT_EQ(message.find("OK"), std::string::npos) << reply;
            EXPECT_EQ(message.find("Parsing"), std::string::npos) << reply;
            // The families that look the address up first say that it went no further.
            if (redirects == &everythingDown && (agency == Code(LoopbackWorld::kBeyondAgency) ||
                                                 agency == Code(LoopbackWorld::kMoacallAgency))) {
                EXPECT_EQ(message, "주소 검색 서버에 연결하지 못해 배달 요청을 보내지 않았습니다.");
            }
            EXPECT_EQ(StoredDeliveryRows(order.order_id), stored);
            EXPECT_EQ(order.delivery.dlvy_status, "0");
            const std::string log = folder.ReadLog().substr(logged);
            EXPECT_EQ(log.find("DeliverySubmit pending."), std::string::npos) << log;
            EXPECT_EQ(log.find("restore fail"), std::string::npos) << log;
        }
    }
    secrets_scan::ExpectNoSecretsInClear(folder);
}

}  // namespace
