#include <gtest/gtest.h>

#include "core/cipher.h"
#include "core/tagged_text.h"
#include "db/delivery_dao.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/dispatch_frame.h"
#include "dispatch_fixture.h"

namespace {

using dispatch::Code04;
using dispatch::kNotRegistered;
using ::testing::_;
using ::testing::Return;

class Submit : public DispatchFixture {
  protected:
    // What the delivery-call dialog sends; the stored order's own values win over it.
    static constexpr const char* kRequest =
        "REQDL0001 <AGENCY_CODE>달리고강남</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE>"
        "<CUSTOMER_PHONE>010-9999-0000</CUSTOMER_PHONE><JIBUN_ADDR>부산 어딘가</JIBUN_ADDR>"
        "<PAY_TYPE>2</PAY_TYPE><ORDER_PRICE>1</ORDER_PRICE>";
};

TEST_F(Submit, StoredOrderGoesOutFromTheOrderAndTheAgencysCodeIsKept) {
    Link("달리고강남", "D-77");
    OrderRecord& order = StoredOrder("501");
    order.delivery.agc_code = "달리고강남";
    order.delivery.agc_link_code = "D-77";
    order.delivery.dlvy_code = "261212103000123";
    order.delivery.rider_nm = "이전 기사";

    auto& daligo = Install<MockDaligo>(AgencyFamily::Daligo);
    DaligoSubmitRequest sent;
    EXPECT_CALL(daligo, DeliverySubmit(1, _, _, _))
        .WillOnce([&](int, DaligoSubmitRequest& r, std::string& text, AgencyResult&) {
            sent = r;
            r.order_id = 4021;
            text = "{\"store_id\":\"D-77\"}";
            return 0;
        });

    std::string reply;
    ASSERT_EQ(DeliverySubmit(order, reply, kRequest), 0);
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>달리고강남"
              "</AGENCY_CODE><DLVY_CODE>4021</DLVY_CODE>");

    EXPECT_EQ(sent.store_id, "D-77");
    EXPECT_EQ(sent.dest_info, "서울 강남구 역삼동 123-4 3층 301호");
    EXPECT_EQ(sent.dest_info_2, "");
    EXPECT_EQ(sent.pay_type, 0);  // the order's cash, not the request's card
    EXPECT_EQ(sent.pay_amt, 21000);
    EXPECT_EQ(sent.cust_tel, "010-1234-5678");
    EXPECT_EQ(sent.pick_min, 20);
    EXPECT_EQ(sent.order_memo, "문 앞에 두세요");

    const OrderDeliveryPart& d = order.delivery;
    EXPECT_EQ(d.dlvy_code, "4021");
    EXPECT_EQ(d.dlvy_status, "1");
    EXPECT_EQ(d.dlvy_submit_datetime, kNow);
    EXPECT_EQ(d.dlvy_base_charge, "3000");
    EXPECT_EQ(d.dlvy_surcharge, "500");
    EXPECT_EQ(d.rider_nm, "");
    EXPECT_EQ(d.pay_class, "1");
    EXPECT_EQ(d.cash_total_price, "21000");
    EXPECT_EQ(d.card_total_price, "0");
    EXPECT_EQ(d.prepaid_total_price, "0");
    EXPECT_EQ(d.dlvy_resubmit, 0);

    // The order's row was updated, not doubled.
    EXPECT_EQ(DeliveryRows(order.order_id), 1);
    EXPECT_EQ(DeliveryColumn(d.dlvy_id, "dlvy_code"), "4021");
    EXPECT_EQ(DeliveryColumn(d.dlvy_id, "dlvy_status"), "1");
    EXPECT_EQ(DeliveryColumn(d.dlvy_id, "agc_code"), "달리고강남");
    EXPECT_EQ(DeliveryColumn(d.dlvy_id, "cash_total_price"), "21000");
    EXPECT_EQ(DeliveryColumn(d.dlvy_id, "dlvy_submit_datetime"), kNow);

    std::string cipherHex;
    Aes256CbcEncryptHex(cipherHex, GetAes256KeyHex(), GetAes256IvHex(), "{\"store_id\":\"D-77\"}");
    ASSERT_FALSE(cipherHex.empty());
    EXPECT_TRUE(Logged("INFO    2026-12-12 10:30:00 DLVY_REQ_MSG " + cipherHex + "\n")) << Log();
    EXPECT_TRUE(Logged("DEBUG   2026-12-12 10:30:00 DeliverySubmit[0]: \n"));
}

// The request lines are encrypted with a key every installation ships: what they carry of the
// customer and of the agencies' keys is masked before, whatever form the family's request has.
TEST_F(Submit, TheLoggedRequestsHoldNoCustomersDataAndNoKey) {
    struct Case {
        std::string sent, logged;
    };
    const Case cases[] = {
        {R"({"agency_key":"AK-77","pos_store_code":"POS-77","tel":"010-1234-5678",)"
         R"("address":"서울 역삼동 823","addr_detail":"101동 1203호","memo":"벨 누르지 마세요",)"
         R"("gps_lat":"37.5012345","gps_lon":"127.0366123","order_price":21000})",
         R"({"agency_key":"***","pos_store_code":"POS-77","tel":"***","address":"***",)"
         R"("addr_detail":"***","memo":"***","gps_lat":"***","gps_lon":"***",)"
         R"("order_price":21000})"},
        {"KEY=mp-key-1&in_SHOP_CODE=S-1&in_ORD_CU_TEL=01012345678&in_EA_LAT_Y=37.5012&"
         "in_DVRY_MSPC=%eb%b2%a8",
         "KEY=***&in_SHOP_CODE=S-1&in_ORD_CU_TEL=***&in_EA_LAT_Y=***&in_DVRY_MSPC=***"},
        {R"({"auth_key":"dk-1","api_key":"ck-1","recipient_name":"홍길동","rider_name":"김기사"})",
         R"({"auth_key":"***","api_key":"***","recipient_name":"***","rider_name":"***"})"},
    };
    Link("배달요강남", "POS-77");
    auto& relay = Install<MockTextAgency>(AgencyFamily::VorlanDlvy);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        const auto answer = [&](DeliveryRequest& r, std::string& reply) {
            r.request_text = c.sent;
            reply = "<RESULT_CODE>0000</RESULT_CODE>";
            return 0;
        };
        EXPECT_CALL(relay, DeliverySubmit(_, _)).WillOnce(answer);
        EXPECT_CALL(relay, DeliveryModify(_, _)).WillOnce(answer);
        OrderRecord& order = StoredOrder("59" + std::to_string(n++));
        order.delivery.agc_code = "배달요강남";
        std::string reply;
        ASSERT_EQ(DeliverySubmit(order, reply, "REQDL0001 <AGENCY_CODE>배달요강남</AGENCY_CODE>"),
                  0);
        ASSERT_EQ(DeliveryModify(order, reply, "REQDL0002 <AGENCY_CODE>배달요강남</AGENCY_CODE>"),
                  0);
        std::string cipherHex;
        Aes256CbcEncryptHex(cipherHex, GetAes256KeyHex(), GetAes256IvHex(), c.logged);
        ASSERT_FALSE(cipherHex.empty());
        EXPECT_TRUE(Logged("INFO    2026-12-12 10:30:00 DLVY_REQ_MSG " + cipherHex + "\n"));
        EXPECT_TRUE(Logged("INFO    2026-12-12 10:30:00 DLVY_MOD_MSG " + cipherHex + "\n"));
    }
}

TEST_F(Submit, AddressesOfAStoredOrder) {
    struct Case {
        const char* jibun2;
        const char* jibun4;
        const char* road;
        const char* roadNum;
        const char* detail;
        const char* jibunAddr;
        const char* roadAddr;
    };
    const Case cases[] = {
        {"강남구", "", "테헤란로", "12", "3층", "서울 강남구 역삼동 123-4",
         "서울 강남구 테헤란로 12"},
        {"", "1리", "테헤란로", "12", "", "서울 역삼동 1리 123-4", "서울 테헤란로 12"},
        // Without a road name the building number means nothing and is left out.
        {"강남구", "", "", "12", "3층", "서울 강남구 역삼동 123-4", "서울 강남구"},
    };
    Link("자바라", "J-1");
    auto& combineNet = Install<MockTextAgency>(AgencyFamily::CombineNet);
    for (const Case& c : cases) {
        auto order = NewOrder("x");
        order->order_id = 9;  // a row id: the order's values are used
        order->delivery.jibun_addr2 = c.jibun2;
        order->delivery.jibun_addr4 = c.jibun4;
        order->delivery.road_addr = c.road;
        order->delivery.road_addr_num = c.roadNum;
        order->delivery.addr_detail = c.detail;
        DeliveryRequest seen;
        EXPECT_CALL(combineNet, DeliverySubmit(_, _))
            .WillOnce([&](DeliveryRequest& r, std::string&) {
                seen = r;
                return 0;
            });
        std::string reply;
        EXPECT_EQ(DeliverySubmit(*order, reply, "REQDL0001 <AGENCY_CODE>자바라</AGENCY_CODE>"), 0)
            << reply;
        EXPECT_EQ(seen.jibun_addr, c.jibunAddr);
        EXPECT_EQ(seen.road_addr, c.roadAddr);
        EXPECT_EQ(seen.jibun_addr_detail1, c.detail);
        EXPECT_EQ(seen.road_addr_detail1, c.detail);
        EXPECT_EQ(seen.jibun_addr_detail2, "");
        EXPECT_EQ(seen.gps_x, "127.0364");
        EXPECT_EQ(seen.gps_y, "37.5006");
        EXPECT_EQ(seen.link_code, "J-1");
    }
}

TEST_F(Submit, AnOrderWithoutRowIdIsReadFromTheTags) {
    Link("생각대로1", "S-1", "02-111-2222");
    auto& saeng = Install<MockSaenggakdaero>(AgencyFamily::Saenggakdaero);
    DeliveryRequest seen;
    AgencyInfo agency;
    EXPECT_CALL(saeng, DeliverySubmit(_, _, _))
        .WillOnce([&](DeliveryRequest& r, AgencyInfo a, std::string& reply) {
            seen = r;
            agency = a;
            r.answered_dlvy_code = "SG-1";
            r.request_text = "in_SHOP_CODE=S-1";
            reply = "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE>";
            return 0;
        });
    OrderRecord order;
    std::string reply;
    ASSERT_EQ(DeliverySubmit(
                  order, reply,
                  "REQDL0001 <AGENCY_CODE>생각대로1</AGENCY_CODE><DLVY_CODE>D1</DLVY_CODE>"
                  "<CUSTOMER_PHONE>010-1</CUSTOMER_PHONE><JIBUN_ADDR>서울 역삼동 1</JIBUN_ADDR>"
                  "<MEMO>\"벨\" 누르지 [마세요] \\ 'ok'</MEMO><ORDER_PRICE>15000"
                  "</ORDER_PRICE><DLVY_CHARGE>3500</DLVY_CHARGE>"),
              0);
    EXPECT_EQ(seen.memo, "벨 누르지 마세요  ok");
    EXPECT_EQ(seen.cust_phone, "010-1");
    EXPECT_EQ(seen.jibun_addr, "서울 역삼동 1");
    EXPECT_EQ(seen.order_price, 15000);
    EXPECT_EQ(seen.pay_type, -1);
    EXPECT_EQ(seen.prepare_time, -1);
    EXPECT_EQ(seen.link_code, "S-1");
    EXPECT_EQ(seen.shop_phone, "02-111-2222");
    EXPECT_EQ(agency.link_code, "S-1");
    EXPECT_EQ(reply, "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE>");

    // Without a pay type the amounts stay as they were; missing numbers are stored as -1.
    EXPECT_EQ(order.delivery.dlvy_code, "SG-1");
    EXPECT_EQ(order.delivery.pay_class, "");
    EXPECT_EQ(order.delivery.cash_total_price, "");
    EXPECT_EQ(order.delivery.dlvy_base_charge, "3500");
    EXPECT_EQ(order.delivery.dlvy_surcharge, "-1");
    // No row id: a row of its own (order_id -1).
    EXPECT_EQ(DeliveryRows(-1), 1);
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_code"), "SG-1");
}

TEST_F(Submit, PayAmountsFollowThePayType) {
    struct Case {
        const char* payType;
        const char *payClass, *prepaid, *cash, *card;
    };
    const Case cases[] = {
        {"<PAY_TYPE>0</PAY_TYPE>", "0", "15000", "0", "0"},
        {"<PAY_TYPE>1</PAY_TYPE>", "1", "0", "15000", "0"},
        {"<PAY_TYPE>2</PAY_TYPE>", "2", "0", "0", "15000"},
        {"", "9", "p", "c", "k"},  // no pay type: as they were
    };
    for (const Case& c : cases) {
        OrderRecord order;
        order.delivery.pay_class = "9";
        order.delivery.prepaid_total_price = "p";
        order.delivery.cash_total_price = "c";
        order.delivery.card_total_price = "k";
        std::string reply;
        // A "ZCALL" code asks no agency and stores the request as it came.
        ASSERT_EQ(DeliverySubmit(order, reply,
                                 std::string("REQDL0001 <AGENCY_CODE>ZCALL01</AGENCY_CODE>"
                                             "<ORDER_PRICE>15000</ORDER_PRICE>") +
                                     c.payType),
                  0);
        EXPECT_EQ(reply, "");
        EXPECT_EQ(order.delivery.pay_class, c.payClass) << c.payType;
        EXPECT_EQ(order.delivery.prepaid_total_price, c.prepaid) << c.payType;
        EXPECT_EQ(order.delivery.cash_total_price, c.cash) << c.payType;
        EXPECT_EQ(order.delivery.card_total_price, c.card) << c.payType;
    }
}

// The families that count cash 0, card 1 and paid online 2 get the pay type minus one, read as
// far as an int holds it: the least int has no predecessor and goes out as it is.
TEST_F(Submit, ThePayTypeGoesOutCountedFromCash) {
    Link("달리고강남", "D-77");
    auto& daligo = Install<MockDaligo>(AgencyFamily::Daligo);
    struct Case {
        const char* payType;
        int sent;
    };
    const Case cases[] = {{"0", 2},
                          {"1", 0},
                          {"2", 1},
                          {"-1", -2},
                          {"2147483647", 2147483646},
                          {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payType);
        int sent = 0;
        EXPECT_CALL(daligo, DeliverySubmit(1, _, _, _))
            .WillOnce([&](int, DaligoSubmitRequest& r, std::string&, AgencyResult&) {
                sent = r.pay_type;
                r.order_id = 1;
                return 0;
            });
        OrderRecord order;
        std::string reply;
        ASSERT_EQ(DeliverySubmit(order, reply,
                                 std::string("REQDL0001 <AGENCY_CODE>달리고강남</AGENCY_CODE>"
                                             "<PAY_TYPE>") +
                                     c.payType + "</PAY_TYPE>"),
                  0)
            << reply;
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(Submit, ZcallStoresTheRequestAsReceived) {
    OrderRecord& order = StoredOrder("502");
    order.delivery.agc_code = "ZCALL0001";
    order.delivery.dlvy_code = "Z-1";
    std::string reply;
    ASSERT_EQ(DeliverySubmit(order, reply, "REQDL0001 <AGENCY_CODE>ZCALL0001</AGENCY_CODE>"), 0);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(order.delivery.dlvy_status, "1");
    EXPECT_EQ(order.delivery.dlvy_code, "Z-1");
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "1");
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "agc_code"), "ZCALL0001");
}

// The new delivery starts clean: the cancelled one's rider and times stay with its own row, so
// that the history shows no live delivery with a cancel time and the call dialog, reopened on
// the order as the database gives it back, shows the fees the new delivery was called with.
TEST_F(Submit, ACancelledDeliveryGetsASecondRow) {
    OrderRecord& order = StoredOrder("503");
    const int firstRow = order.delivery.dlvy_id;
    // Cancelled after a rider had picked it up, as the status pass and the cancel leave it.
    OrderDeliveryPart& d = order.delivery;
    d.get_zentoba_addr = "서울특별시 강남구 역삼동 123-4";
    d.get_zentoba_road = "서울특별시 강남구 테헤란로 12";
    d.agc_code = "ZCALL1";
    d.dlvy_code = "Z-2";
    d.dlvy_status = "5";
    d.rider_nm = "김기사";
    d.rider_phone = "010-9876-5432";
    d.dlvy_submit_datetime = "2026-12-12 10:01:00";
    d.dlvy_dispatch_datetime = "2026-12-12 10:02:00";
    d.dlvy_pickup_datetime = "2026-12-12 10:12:00";
    d.dlvy_cplt_datetime = "2026-12-12 10:14:00";
    d.dlvy_cancel_datetime = "2026-12-12 10:15:00";
    std::string err;
    ASSERT_EQ(ModifyDlvyDao(session, order, &err), DaoOk) << err;
    const char* const oldDelivery[] = {"rider_nm",
                                       "rider_phone",
                                       "dlvy_dispatch_datetime",
                                       "dlvy_pickup_datetime",
                                       "dlvy_cplt_datetime",
                                       "dlvy_cancel_datetime"};

    std::string reply;
    ASSERT_EQ(DeliverySubmit(order, reply, "REQDL0001 <AGENCY_CODE>ZCALL1</AGENCY_CODE>"), 0);
    EXPECT_EQ(DeliveryRows(order.order_id), 2);
    EXPECT_NE(order.delivery.dlvy_id, firstRow);
    EXPECT_EQ(order.delivery.dlvy_resubmit, 0);
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "1");
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "order_id"), std::to_string(order.order_id));
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_submit_datetime"), kNow);
    for (const char* column : oldDelivery) {
        EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, column), "") << column;
        EXPECT_NE(DeliveryColumn(firstRow, column), "") << column;
    }
    EXPECT_EQ(order.delivery.rider_nm, "");
    EXPECT_EQ(order.delivery.dlvy_cancel_datetime, "");

    OrderDeliveryPart live;
    ASSERT_EQ(COrderDao::SelectDeliveryPart(order.delivery.dlvy_id, live, &err), DaoOk) << err;
    EXPECT_EQ(live.dlvy_submit_datetime, kNow);
    EXPECT_EQ(live.dlvy_cancel_datetime, "");
    EXPECT_EQ(live.rider_nm, "");
    EXPECT_EQ(live.dlvy_base_charge, order.delivery.dlvy_base_charge);
    EXPECT_FALSE(live.dlvy_base_charge.empty());
    // The order's address texts go with the new row: the order read back with it shows them.
    EXPECT_EQ(live.get_zentoba_addr, "서울특별시 강남구 역삼동 123-4");
    EXPECT_EQ(live.get_zentoba_road, "서울특별시 강남구 테헤란로 12");
}

TEST_F(Submit, ARefusalAnswersWithTheAgencysCodeAndStoresNothing) {
    Link("바로고강남", "B-1");
    OrderRecord& order = StoredOrder("504");
    order.delivery.agc_code = "바로고강남";
    const OrderDeliveryPart before = order.delivery;
    auto& barogo = Install<MockBarogo>(AgencyFamily::Barogo);
    EXPECT_CALL(barogo, DeliverySubmit(_, _, _))
        .WillOnce([](BarogoDeliveryRequest&, std::string&, AgencyResultText& result) {
            result.code = "E100";
            result.message = "가맹점 코드 <오류>";
            return -2;
        });
    std::string reply;
    EXPECT_EQ(DeliverySubmit(order, reply, "REQDL0001 <AGENCY_CODE>바로고강남</AGENCY_CODE>"), -2);
    EXPECT_EQ(reply,
              "<RESULT_CODE>E100</RESULT_CODE><MESSAGE>가맹점 코드 &lt;오류&gt;</MESSAGE>"
              "<AGENCY_CODE>바로고강남</AGENCY_CODE>");
    EXPECT_TRUE(
        Logged("ERROR   2026-12-12 10:30:00 DeliverySubmit fail.[-002]: 가맹점 코드 <오류>\n"));
    EXPECT_FALSE(Logged("DLVY_REQ_MSG"));
    EXPECT_EQ(order.delivery.dlvy_status, before.dlvy_status);
    EXPECT_EQ(order.delivery.dlvy_submit_datetime, before.dlvy_submit_datetime);
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "0");
}

TEST_F(Submit, BarogoRecordCarriesTheWholeAddressWithGps) {
    Link("바로고강남", "B-1", "02-555-0101");
    auto& barogo = Install<MockBarogo>(AgencyFamily::Barogo);
    BarogoDeliveryRequest sent;
    EXPECT_CALL(barogo, DeliverySubmit(_, _, _))
        .WillOnce([&](BarogoDeliveryRequest& r, std::string&, AgencyResultText&) {
            sent = r;
            return 0;
        });
    OrderRecord order;
    std::string reply;
    ASSERT_EQ(DeliverySubmit(order, reply,
                             "REQDL0001 <AGENCY_CODE>바로고강남</AGENCY_CODE><CUSTOMER_PHONE>010-12"
                             "-34</CUSTOMER_PHONE><JIBUN_ADDR>서울 역삼동 1</JIBUN_ADDR>"
                             "<JIBUN_ADDR_DETAIL1>2층</JIBUN_ADDR_DETAIL1><JIBUN_ADDR_DETAIL2>"
                             "</JIBUN_ADDR_DETAIL2><GPS_X>127.03</GPS_X><GPS_Y>37.5</GPS_Y>"
                             "<ORDER_PRICE>15000</ORDER_PRICE><PAY_TYPE>1</PAY_TYPE>"
                             "<PREPARE_TIME>15</PREPARE_TIME><MEMO>빨리</MEMO>"),
              0);
    EXPECT_EQ(sent.trace_no, "20261212103000000");
    ASSERT_EQ(sent.in_order_code.size(), 17u);
    EXPECT_EQ(sent.in_order_code.substr(0, 14), "20261212103000");
    EXPECT_EQ(sent.in_shop_code, "B-1");
    EXPECT_EQ(sent.in_shop_tel, "025550101");
    EXPECT_EQ(sent.in_order_cu_tel, "0101234");
    EXPECT_EQ(sent.in_order_rcv_tel, "0101234");
    EXPECT_EQ(sent.in_target_addr1, "");
    EXPECT_EQ(sent.in_target_addr2, "서울 역삼동 1 2층 ");
    EXPECT_EQ(sent.in_target_gps_x, "127.03");
    EXPECT_EQ(sent.in_pay_bank, "0");
    EXPECT_EQ(sent.in_pay_cash, "15000");
    EXPECT_EQ(sent.in_pay_card, "0");
    EXPECT_EQ(sent.in_cook_time, "15");
    EXPECT_EQ(sent.in_dvry_mkfc, "빨리");
    EXPECT_EQ(sent.in_dvry_req_time, "20261212103000");
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>바로고강남"
              "</AGENCY_CODE><DLVY_CODE>" +
                  sent.in_order_code + "</DLVY_CODE>");
    EXPECT_EQ(order.delivery.dlvy_code, sent.in_order_code);
}

TEST_F(Submit, MoacallRegistersTheDeliveryAtTheStatusStore) {
    Link("모아콜역삼", "M-1");
    auto& moacall = Install<MockMoacall>(AgencyFamily::Moacall);
    ::testing::InSequence order;
    EXPECT_CALL(moacall, DeliverySubmit(_, _, _)).WillOnce(Return(0));
    EXPECT_CALL(moacall, StatusSubmit(_, _))
        .WillOnce([](MoacallDeliveryRequest& r, AgencyResultText&) {
            EXPECT_EQ(r.link_code, "M-1");
            EXPECT_EQ(r.dlvy_code, "MC-1");
            EXPECT_EQ(r.pay_method, "3");  // paid online
            return 0;
        });
    OrderRecord record;
    std::string reply;
    EXPECT_EQ(DeliverySubmit(record, reply,
                             "REQDL0001 <AGENCY_CODE>모아콜역삼</AGENCY_CODE><DLVY_CODE>MC-1"
                             "</DLVY_CODE><PAY_TYPE>0</PAY_TYPE>"),
              0);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), "MC-1");
    EXPECT_EQ(record.delivery.dlvy_status, "1");
}

TEST_F(Submit, AMoacallDeliveryTheStatusStoreDidNotTakeIsReportedAndLeftPending) {
    Link("모아콜역삼", "M-1");
    auto& moacall = Install<MockMoacall>(AgencyFamily::Moacall);
    ::testing::InSequence order;
    EXPECT_CALL(moacall, DeliverySubmit(_, _, _)).WillOnce(Return(0));
    EXPECT_CALL(moacall, StatusSubmit(_, _))
        .WillOnce([](MoacallDeliveryRequest&, AgencyResultText& result) {
            result.code = "9";
            result.message = "DB_ERROR";
            return 9;
        });
    OrderRecord record;
    record.delivery.dlvy_status = "0";
    std::string reply;
    EXPECT_EQ(DeliverySubmit(record, reply,
                             "REQDL0001 <AGENCY_CODE>모아콜역삼</AGENCY_CODE><DLVY_CODE>MC-1"
                             "</DLVY_CODE><PAY_TYPE>0</PAY_TYPE>"),
              -3);
    // The agency has the delivery: staff must know, and call no second rider.
    EXPECT_EQ(reply,
              "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달 접수는 완료되었으나 배달 상태 등록에 "
              "실패했습니다.</MESSAGE><AGENCY_CODE>모아콜역삼</AGENCY_CODE><DLVY_CODE>MC-1"
              "</DLVY_CODE>");
    // Nothing will answer for it: staff confirm it in the call dialog.
    EXPECT_EQ(record.delivery.dlvy_status, "P");
    EXPECT_EQ(record.delivery.dlvy_code, "MC-1");
    EXPECT_EQ(DeliveryColumn(record.delivery.dlvy_id, "dlvy_status"), "P");
    const std::string log = folder.ReadLog();
    EXPECT_NE(log.find("ERROR   2026-12-12 10:30:00 DeliverySubmit fail.[-003]: 배달 접수는 "
                       "완료되었으나 배달 상태 등록에 실패했습니다. Status server: [9] DB_ERROR"),
              std::string::npos)
        << log;
}

TEST_F(Submit, AcceptedButNotStoredSaysSoWithTheAgencysCodes) {
    Link("부릉강남", "V-1");
    OrderRecord& order = StoredOrder("505");
    order.delivery.agc_code = "부릉강남";
    auto& vroong = Install<MockVroong>(AgencyFamily::Vroong);
    EXPECT_CALL(vroong, DeliverySubmit(_, _, _))
        .WillOnce([](VroongSubmitRequest& r, std::string&, AgencyErrorRecord&) {
            r.delivery_id = "VR-88";
            g_pOrderDb = nullptr;  // the order database went away while the agency answered
            return 0;
        });
    std::string reply;
    EXPECT_EQ(DeliverySubmit(order, reply, "REQDL0001 <AGENCY_CODE>부릉강남</AGENCY_CODE>"), -3);
    EXPECT_EQ(reply,
              "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달 접수는 완료되었으나 주문 저장에 "
              "실패했습니다.</MESSAGE><AGENCY_CODE>부릉강남</AGENCY_CODE><DLVY_CODE>VR-88"
              "</DLVY_CODE>");
    EXPECT_TRUE(Logged("ERROR   2026-12-12 10:30:00 Delivery submit update fail: "));
    EXPECT_EQ(order.delivery.dlvy_code, "VR-88");
    EXPECT_EQ(order.delivery.dlvy_status, "1");
    // What was written down before the request went out stays: the delivery is not lost.
    g_pOrderDb = &orderDb;
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "P");
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "agc_code"), "부릉강남");
}

// ---- Written down before it is sent ----------------------------------------------------------

// While the agency has the request, the order's row already says which agency, which code and
// that the outcome is not known yet; the answer then updates that row, never a second one.
TEST_F(Submit, TheRequestIsWrittenDownBeforeItGoesOut) {
    Link("레몬콜역삼", "BY-1");
    OrderRecord& order = StoredOrder("510");
    const int row = order.delivery.dlvy_id;
    auto& beyond = Install<MockTextAgency>(AgencyFamily::Beyond);
    EXPECT_CALL(beyond, DeliverySubmit(_, _)).WillOnce([&](DeliveryRequest& r, std::string& reply) {
        EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), "P");
        EXPECT_EQ(DeliveryColumn(row, "agc_code"), "레몬콜역삼");
        EXPECT_EQ(DeliveryColumn(row, "dlvy_code"), "D-510");
        EXPECT_EQ(DeliveryColumn(row, "dlvy_submit_datetime"), kNow);
        EXPECT_EQ(order.delivery.dlvy_status, "P");
        r.answered_dlvy_code = r.dlvy_code;
        r.request_text = "{}";
        reply = "<RESULT_CODE>0000</RESULT_CODE>";
        return 0;
    });
    order.delivery.dlvy_code = "D-510";
    std::string reply;
    ASSERT_EQ(DeliverySubmit(order, reply, "REQDL0001 <AGENCY_CODE>레몬콜역삼</AGENCY_CODE>"), 0);
    EXPECT_EQ(order.delivery.dlvy_id, row);
    EXPECT_EQ(DeliveryRows(order.order_id), 1);
    EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), "1");
    EXPECT_EQ(DeliveryColumn(row, "dlvy_code"), "D-510");
    EXPECT_EQ(DeliveryColumn(row, "agc_link_code"), "BY-1");
}

// What the row and the order hold before a submit, to compare after one that did not happen.
struct RowPicture {
    std::string status, agency, code, submitted, charge, cash, jibun4, road, detail, phone;
    bool operator==(const RowPicture&) const = default;
};

class SubmitOutcome : public Submit {
  protected:
    RowPicture Picture(int row) {
        return {
            DeliveryColumn(row, "dlvy_status"),      DeliveryColumn(row, "agc_code"),
            DeliveryColumn(row, "dlvy_code"),        DeliveryColumn(row, "dlvy_submit_datetime"),
            DeliveryColumn(row, "dlvy_base_charge"), DeliveryColumn(row, "cash_total_price"),
            DeliveryColumn(row, "jibun_addr4"),      DeliveryColumn(row, "road_addr"),
            DeliveryColumn(row, "addr_detail"),      DeliveryColumn(row, "cust_phone")};
    }
    // A submit of a stored order at the relay ("배달요강남") that the client ends with result.
    int SubmitEndingWith(OrderRecord& order, int result, const std::string& requestText = "") {
        Link("배달요강남", "POS-77");
        auto& relay = Install<MockTextAgency>(AgencyFamily::VorlanDlvy);
        EXPECT_CALL(relay, DeliverySubmit(_, _))
            .WillOnce([=](DeliveryRequest& r, std::string& reply) {
                r.request_text = requestText;
                reply = "<RESULT_CODE>" + std::to_string(result) + "</RESULT_CODE>";
                return result;
            });
        // As the delivery-call dialog leaves the working copy before it sends.
        order.delivery.agc_code = "배달요강남";
        order.delivery.agc_nm = "배달요";
        order.delivery.dlvy_code = "261212103000123";
        std::string reply;
        return DeliverySubmit(order, reply, "REQDL0001 <AGENCY_CODE>배달요강남</AGENCY_CODE>");
    }
};

// A failure that shows nothing reached the agency, or the agency's own no: the row and the
// order are as they were, the row's address included, and staff may call again.
TEST_F(SubmitOutcome, NothingArrivedOrTheAgencySaidNoPutsTheRowBack) {
    for (int result : {12007, 12029, 12037, 12038, 12153, 12001, 2001, 1000, 400, 404, -2}) {
        SCOPED_TRACE(result);
        OrderRecord& order = StoredOrder("52" + std::to_string(result));
        const int row = order.delivery.dlvy_id;
        const RowPicture stored = Picture(row);
        EXPECT_EQ(stored.status, "0");
        EXPECT_EQ(SubmitEndingWith(order, result), result);
        EXPECT_EQ(Picture(row), stored);
        EXPECT_EQ(DeliveryRows(order.order_id), 1);
        EXPECT_EQ(order.delivery.dlvy_status, "0");
        EXPECT_EQ(order.delivery.dlvy_id, row);
        EXPECT_EQ(order.delivery.dlvy_submit_datetime, "");
        // The working copy keeps what the dialog put in, as after any failed submit.
        EXPECT_EQ(order.delivery.dlvy_code, "261212103000123");
        EXPECT_EQ(order.delivery.dlvy_base_charge, "3000");
    }
    EXPECT_FALSE(Logged("DeliverySubmit pending."));
}

// A failure after the request may have reached the agency, and one the agency took before a
// later step failed: the delivery stays written down as pending, in the row and in the order.
TEST_F(SubmitOutcome, AFailureAfterTheRequestMayHaveArrivedLeavesItPending) {
    struct Case {
        int result;
        const char* requestText;
    };
    const Case cases[] = {{12002, ""},
                          {12030, ""},
                          {12031, ""},
                          {12017, ""},
                          {500, ""},
                          {503, ""},
                          {-1, ""},
                          {4, ""},
                          {5, ""},
                          {6, ""},
                          {2001, "{\"pos_store_code\":\"POS-77\"}"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        OrderRecord& order = StoredOrder("53" + std::to_string(c.result));
        const int row = order.delivery.dlvy_id;
        EXPECT_EQ(SubmitEndingWith(order, c.result, c.requestText), c.result);
        EXPECT_EQ(order.delivery.dlvy_status, "P");
        EXPECT_EQ(order.delivery.dlvy_id, row);
        EXPECT_EQ(DeliveryRows(order.order_id), 1);
        EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), "P");
        EXPECT_EQ(DeliveryColumn(row, "agc_code"), "배달요강남");
        EXPECT_EQ(DeliveryColumn(row, "dlvy_code"), "261212103000123");
        EXPECT_EQ(DeliveryColumn(row, "dlvy_submit_datetime"), kNow);
        EXPECT_TRUE(Logged("WARNING 2026-12-12 10:30:00 DeliverySubmit pending.[" +
                           Code04(c.result) + "]: 배달요강남 may hold delivery 261212103000123\n"));
    }
}

// One rule for the three: what leaves a submit pending (the agency's server failing, a reply
// that could not be read, a time-out) leaves a modify or cancel not confirmed, never refused,
// the delivery as it was; what puts a submit back (nothing went out, the agency's own no) is a
// failure of the modify and the cancel too.
TEST_F(SubmitOutcome, SubmitModifyAndCancelDecideAlike) {
    struct Case {
        int result;
        bool unknown;
    };
    const Case cases[] = {{500, true},    {503, true},   {-1, true}, {12002, true},
                          {12029, false}, {2001, false}, {-2, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        OrderRecord& order = StoredOrder("57" + std::to_string(n++));
        EXPECT_EQ(SubmitEndingWith(order, c.result), c.result);
        EXPECT_EQ(order.delivery.dlvy_status, c.unknown ? "P" : "0");

        // The same agency answers the change and the withdrawal of a called delivery alike.
        order.delivery.dlvy_status = "2";
        const OrderDeliveryPart called = order.delivery;
        auto& relay = Install<MockTextAgency>(AgencyFamily::VorlanDlvy);
        const std::string failed = "<RESULT_CODE>" + Code04(c.result) + "</RESULT_CODE>";
        EXPECT_CALL(relay, DeliveryModify(_, _))
            .WillOnce([&](DeliveryRequest&, std::string& reply) {
                reply = failed;
                return c.result;
            });
        EXPECT_CALL(relay, DeliveryCancel(_, _))
            .WillOnce([&](DeliveryCancelRequest&, std::string& reply) {
                reply = failed;
                return c.result;
            });
        std::string reply;
        const int modified = DeliveryModify(
            order, reply,
            "REQDL0002 "
            "<AGENCY_CODE>배달요강남</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE>");
        const int cancelled =
            DeliveryCancel(order, reply, "REQDL0003 <DLVY_CODE>261212103000123</DLVY_CODE>");
        EXPECT_EQ(modified, c.result);
        EXPECT_EQ(cancelled, c.result);
        for (const int result : {c.result, modified, cancelled})
            EXPECT_EQ(dispatch::AgencyMayHaveIt("배달요강남", result), c.unknown);
        EXPECT_EQ(order.delivery.dlvy_status, "2");
        EXPECT_EQ(order.delivery.dlvy_code, called.dlvy_code);
        EXPECT_EQ(order.delivery.dlvy_cancel_datetime, "");
        for (const char* operation : {"DeliveryModify", "DeliveryCancel"})
            EXPECT_EQ(Logged(std::string("WARNING 2026-12-12 10:30:00 ") + operation +
                             " not confirmed.[" + Code04(c.result) +
                             "]: 배달요강남 may have taken it for delivery 261212103000123\n"),
                      c.unknown)
                << operation;
    }
    // A code no agency serves went nowhere.
    EXPECT_FALSE(dispatch::AgencyMayHaveIt("없는대행", 500));
}

// A dispatcher that ended with an exception may have sent the request first: the submit is
// settled as pending, whether the row was written down before the exception or not, and the
// reply says the outcome is not known.
TEST_F(SubmitOutcome, ASubmitWhoseDispatcherEndedIsPendingWrittenDownOrNot) {
    Link("배달요강남", "POS-77");
    for (const bool writtenDown : {true, false}) {
        SCOPED_TRACE(writtenDown);
        OrderRecord& order = StoredOrder(writtenDown ? "561" : "562");
        const int row = order.delivery.dlvy_id;
        order.delivery.agc_code = "배달요강남";
        order.delivery.dlvy_code = "261212103000124";
        if (writtenDown) order.delivery.dlvy_status = "P";
        std::string reply;
        EXPECT_EQ(dispatch::SettleInterruptedSubmit(
                      order, reply, "REQDL0001 <AGENCY_CODE>배달요강남</AGENCY_CODE>", nullptr),
                  dispatch::kInterruptedSubmit);
        EXPECT_EQ(order.delivery.dlvy_status, "P");
        EXPECT_EQ(order.delivery.dlvy_id, row);
        EXPECT_EQ(TaggedValue(reply, "MESSAGE"), dispatch::kInterruptedSubmitText);
        // Written down here only when the dispatcher had not.
        EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), writtenDown ? "0" : "P");
        if (!writtenDown) {
            EXPECT_EQ(DeliveryColumn(row, "agc_code"), "배달요강남");
            EXPECT_EQ(DeliveryColumn(row, "dlvy_code"), "261212103000124");
        }
    }
    EXPECT_TRUE(
        Logged("DeliverySubmit interrupted: 배달요강남 may hold delivery "
               "261212103000124; kept pending"));
}

// A request after a cancelled delivery has a row of its own: refused, only that row goes; not
// known, it stays beside the cancelled one.
TEST_F(SubmitOutcome, ARequestAfterACancelledDeliveryWritesItsOwnRow) {
    for (int result : {2001, 12002}) {
        SCOPED_TRACE(result);
        OrderRecord& order = StoredOrder("54" + std::to_string(result));
        const int cancelled = order.delivery.dlvy_id;
        orderDb.Execute(
            "UPDATE s_delivery SET dlvy_status = '5', agc_code = '배달요강남', dlvy_code = 'OLD' "
            "WHERE dlvy_id = ?",
            {cancelled});
        order.delivery.dlvy_status = "5";
        const RowPicture stored = Picture(cancelled);
        EXPECT_EQ(SubmitEndingWith(order, result), result);
        EXPECT_EQ(Picture(cancelled), stored);
        if (result == 2001) {
            EXPECT_EQ(DeliveryRows(order.order_id), 1);
            EXPECT_EQ(order.delivery.dlvy_id, cancelled);
            EXPECT_EQ(order.delivery.dlvy_status, "5");
        } else {
            EXPECT_EQ(DeliveryRows(order.order_id), 2);
            EXPECT_NE(order.delivery.dlvy_id, cancelled);
            EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "P");
        }
    }
}

// Roadvoy and Barogo are sent a code the program makes: it is made before the request is
// written down, so the pending row holds the code the agency knows the delivery by.
TEST_F(Submit, TheCodeMadeForTheAgencyIsTheOneWrittenDown) {
    Link("로드보이1", "R-1");
    Link("바로고강남", "B-1");
    OrderRecord& roadvoyOrder = StoredOrder("560");
    OrderRecord& barogoOrder = StoredOrder("561");
    auto& roadvoy = Install<MockRoadvoy>(AgencyFamily::Roadvoy);
    auto& barogo = Install<MockBarogo>(AgencyFamily::Barogo);
    EXPECT_CALL(roadvoy, DeliverySubmit(_, _, _))
        .WillOnce([&](RoadvoyDeliveryRequest& v, std::string&, AgencyResult&) {
            EXPECT_EQ(v.order_code, "20261212103000");
            EXPECT_EQ(DeliveryColumn(roadvoyOrder.delivery.dlvy_id, "dlvy_code"), v.order_code);
            return 12002;
        });
    EXPECT_CALL(barogo, DeliverySubmit(_, _, _))
        .WillOnce([&](BarogoDeliveryRequest& b, std::string&, AgencyResultText&) {
            EXPECT_EQ(DeliveryColumn(barogoOrder.delivery.dlvy_id, "dlvy_code"), b.in_order_code);
            return 12031;
        });
    std::string reply;
    EXPECT_EQ(DeliverySubmit(roadvoyOrder, reply, "REQDL0001 <AGENCY_CODE>로드보이1</AGENCY_CODE>"),
              12002);
    EXPECT_EQ(DeliverySubmit(barogoOrder, reply, "REQDL0001 <AGENCY_CODE>바로고강남</AGENCY_CODE>"),
              12031);
    EXPECT_EQ(roadvoyOrder.delivery.dlvy_code, "20261212103000");
    EXPECT_EQ(barogoOrder.delivery.dlvy_code.size(), 17u);
    EXPECT_EQ(DeliveryColumn(barogoOrder.delivery.dlvy_id, "dlvy_status"), "P");
}

// Nothing is written down for a request that cannot go out, and nothing goes out that could
// not be written down.
TEST_F(Submit, ARequestIsSentOnlyWhenItWasWrittenDown) {
    Link("배달요강남", "POS-77");
    OrderRecord& order = StoredOrder("570");
    const int row = order.delivery.dlvy_id;
    std::string reply;
    // No client installed: the row is untouched.
    EXPECT_EQ(DeliverySubmit(order, reply, "REQDL0001 <AGENCY_CODE>배달요강남</AGENCY_CODE>"), -3);
    EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), "0");
    EXPECT_EQ(order.delivery.dlvy_status, "0");

    // No database to write into: the agency is never asked.
    Install<MockTextAgency>(AgencyFamily::VorlanDlvy);  // strict: any call fails the test
    g_pOrderDb = nullptr;
    EXPECT_EQ(DeliverySubmit(order, reply, "REQDL0001 <AGENCY_CODE>배달요강남</AGENCY_CODE>"), -3);
    EXPECT_EQ(reply,
              "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달 요청을 기록하지 못해 배달대행사에 "
              "보내지 않았습니다. 주문 데이터베이스를 확인해 주세요.</MESSAGE><AGENCY_CODE>배달요"
              "강남</AGENCY_CODE>");
    EXPECT_EQ(order.delivery.dlvy_status, "0");
    EXPECT_TRUE(Logged("ERROR   2026-12-12 10:30:00 Delivery submit not written down, not sent: "));
    g_pOrderDb = &orderDb;
    EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), "0");
}

// Vroong is sent the pickup time in seconds. The time comes from the stored order or the
// request's text, so one whose seconds an int does not hold is refused before anything is
// written down or sent, whichever way it came; the largest that fits goes out exactly.
TEST_F(Submit, APickupTimeWhoseSecondsDoNotFitIsNeverSent) {
    Link("부릉강남", "V-1");
    auto& vroong = Install<MockVroong>(AgencyFamily::Vroong);  // strict: a call fails the test
    struct Case {
        const char* stored;  // the order's prepare_time; null: an order known by its tags only
        const char* tags;
    };
    const Case refused[] = {{"40000000", ""},
                            {"-40000000", ""},
                            {"35791395", ""},
                            {nullptr, "<PREPARE_TIME>40000000</PREPARE_TIME>"}};
    int n = 0;
    for (const Case& c : refused) {
        SCOPED_TRACE(c.stored ? c.stored : c.tags);
        OrderRecord tagsOnly;
        OrderRecord& order = c.stored ? StoredOrder("58" + std::to_string(n++)) : tagsOnly;
        if (c.stored) order.delivery.prepare_time = c.stored;
        const int row = order.delivery.dlvy_id;
        std::string reply;
        EXPECT_EQ(
            DeliverySubmit(order, reply,
                           std::string("REQDL0001 <AGENCY_CODE>부릉강남</AGENCY_CODE>") + c.tags),
            -3);
        EXPECT_EQ(reply,
                  "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>픽업 시간이 올바르지 않아 "
                  "배달대행사에 보내지 않았습니다. 픽업 시간을 확인해 주세요.</MESSAGE>"
                  "<AGENCY_CODE>부릉강남</AGENCY_CODE>");
        EXPECT_EQ(order.delivery.dlvy_status, c.stored ? "0" : "");
        if (c.stored) {
            EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), "0");
        }
    }
    EXPECT_EQ(DeliveryRows(-1), 0);
    EXPECT_TRUE(
        Logged("ERROR   2026-12-12 10:30:00 Delivery submit not sent: pickup time of "
               "40000000 minutes beyond what is sent\n"));

    VroongSubmitRequest sent;
    EXPECT_CALL(vroong, DeliverySubmit(_, _, _))
        .WillOnce([&](VroongSubmitRequest& v, std::string&, AgencyErrorRecord&) {
            sent = v;
            v.delivery_id = "VR-1";
            return 0;
        });
    OrderRecord& order = StoredOrder("589");
    order.delivery.prepare_time = "35791394";
    std::string reply;
    ASSERT_EQ(DeliverySubmit(order, reply, "REQDL0001 <AGENCY_CODE>부릉강남</AGENCY_CODE>"), 0)
        << reply;
    EXPECT_EQ(sent.pickup_in, 2147483640);
}

// An agency that took the order whose registration at the maker's status server failed: a
// rider is coming, but nothing will ever answer for the delivery, so it stays pending under the
// agency's code (in the row written down before the request, no second one) for staff to
// confirm, and the reply says the agency has it, with that code, so that the call dialog
// offers no second submit.
TEST_F(Submit, ARegistrationThatFailedLeavesThePendingDeliveryAndSaysTheAgencyHasTheOrder) {
    Link("바로고강남", "B-1");
    Link("디플러스역삼", "DP-1");
    auto& barogo = Install<MockBarogo>(AgencyFamily::Barogo);
    auto& cplus = Install<MockCPlusNSoft>(AgencyFamily::CPlusNSoft);
    std::string barogoCode;
    EXPECT_CALL(barogo, DeliverySubmit(_, _, _))
        .WillOnce([&](BarogoDeliveryRequest& r, std::string&, AgencyResultText& result) {
            barogoCode = r.in_order_code;
            result.code = "500";
            result.message = "Internal Server Error";
            return kNotRegistered;
        });
    EXPECT_CALL(cplus, DeliverySubmit(1, _, _, _))
        .WillOnce([](int, CPlusNSoftSubmitRequest& r, std::string&, AgencyResultText& result) {
            r.order_no = "CP-4471";
            result.code = "FAIL";
            result.message = "DB busy";
            return kNotRegistered;
        });
    struct Case {
        const char* agency;
        const std::string* code;
        const char* cause;
    };
    const std::string cplusCode = "CP-4471";
    // Barogo's line names what the status server said; CPlusNSoft's client logs its own.
    for (const Case& c :
         {Case{"바로고강남", &barogoCode, " Status server: [500] Internal Server Error"},
          Case{"디플러스역삼", &cplusCode, ""}}) {
        SCOPED_TRACE(c.agency);
        OrderRecord& order = StoredOrder(c.agency == std::string("바로고강남") ? "506" : "507");
        order.delivery.agc_code = c.agency;
        const OrderDeliveryPart before = order.delivery;
        std::string reply;
        EXPECT_EQ(
            DeliverySubmit(order, reply,
                           std::string("REQDL0001 <AGENCY_CODE>") + c.agency + "</AGENCY_CODE>"),
            -3);
        ASSERT_FALSE(c.code->empty());
        EXPECT_EQ(reply,
                  "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달 접수는 완료되었으나 배달 "
                  "상태 등록에 실패했습니다.</MESSAGE><AGENCY_CODE>" +
                      std::string(c.agency) + "</AGENCY_CODE><DLVY_CODE>" + *c.code +
                      "</DLVY_CODE>");
        EXPECT_TRUE(
            Logged("ERROR   2026-12-12 10:30:00 DeliverySubmit fail.[-003]: 배달 접수는 "
                   "완료되었으나 배달 상태 등록에 실패했습니다." +
                   std::string(c.cause) + "\n"));
        EXPECT_EQ(order.delivery.dlvy_id, before.dlvy_id);
        EXPECT_EQ(order.delivery.dlvy_status, "P");
        EXPECT_EQ(order.delivery.dlvy_code, *c.code);
        EXPECT_EQ(order.delivery.agc_code, c.agency);
        EXPECT_EQ(DeliveryRows(order.order_id), 1);
        EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "P");
        EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_code"), *c.code);
        EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "agc_code"), c.agency);
        EXPECT_TRUE(Logged("WARNING 2026-12-12 10:30:00 DeliverySubmit pending.[-003]: " +
                           std::string(c.agency) + " holds delivery " + *c.code + "\n"));
    }
    EXPECT_FALSE(Logged("DLVY_REQ_MSG"));
}

}  // namespace
