// The dispatchers through the clients of Roadvoy, Vroong, Modoocall and CPlusNSoft, each
// against its loopback agency: what the dispatcher makes of an order reaches the agency as the
// family names it, and what the agency answers reaches the order and its row.
#include <gtest/gtest.h>

#include <string>

#include "agencies/agency_registration.h"
#include "core/peer_text.h"
#include "core/tagged_text.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch/dispatch_fixture.h"
#include "fakes/fake_cplusnsoft.h"
#include "fakes/fake_delivery_status_server.h"
#include "fakes/fake_modoocall.h"
#include "fakes/fake_roadvoy.h"
#include "fakes/fake_vroong.h"

namespace {

// Puts every fake agency, the reports peer and the status server behind one fixture, so the
// dispatcher can choose a client by the linked agency code.
class FamilyDispatch : public DispatchFixture {
  protected:
    // The base setup runs first. connect_to is then set to the reports peer plus each fake, and
    // the built clients are registered only after those routes are in place.
    void SetUp() override {
        DispatchFixture::SetUp();
        folder.SetSetting("network", "connect_to",
                          reports.ConnectTo() + "," + roadvoy.ConnectTo() + "," +
                              vroong.ConnectTo() + "," + modoocall.ConnectTo() + "," +
                              cplusnsoft.ConnectTo() + "," + statusServer.ConnectTo());
        RegisterBuiltAgencyClients();
    }

    // The order stored with its delivery at the agency, as the status pass finds it.
    static void Called(OrderRecord& order, const std::string& agency, const std::string& link,
                       const std::string& dlvyCode) {
        order.delivery.agc_code = agency;
        order.delivery.agc_link_code = link;
        order.delivery.dlvy_code = dlvyCode;
        // Status "1" marks a delivery already called, which the status pass looks for.
        order.delivery.dlvy_status = "1";
    }
    // Builds the dispatcher's request text. Submits leave dlvyCode empty; modify passes the
    // agency's code.
    static std::string Request(const char* head, const std::string& agency,
                               const std::string& dlvyCode = "") {
        return std::string(head) + " <AGENCY_CODE>" + agency + "</AGENCY_CODE><DLVY_CODE>" +
               dlvyCode + "</DLVY_CODE>";
    }

    FakeRoadvoy roadvoy;
    FakeVroong vroong;
    FakeModoocall modoocall;
    FakeCPlusNSoft cplusnsoft;
    FakeDeliveryStatusServer statusServer;
};

TEST_F(FamilyDispatch, RoadvoyOrdersUnderTheFourteenDigitsOfTheSecond) {
    Link("로드보이강남", "RV77");
    OrderRecord& order = StoredOrder("601");
    std::string reply;
    // The delivery code is the fixture clock's current second written as fourteen digits.
    ASSERT_EQ(DeliverySubmit(order, reply, Request("REQDL0001", "로드보이강남")), 0) << reply;
    EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), "20261212103000");

    const FakeRoadvoy::Request sent = roadvoy.Requests("submit").back();
    // The path names the linked shop and the code. The address and details go in one field, the
    // phone loses its dashes, pay method 0 means cash, and TARGET_GPS_X carries the latitude.
    EXPECT_EQ(sent.request.path, "/v1/vorlan/shop/RV77/order/20261212103000");
    EXPECT_EQ(sent.request.body,
              R"({"TARGET_ADDR_OLD":"서울 강남구 역삼동 123-4 3층 301호","TARGET_ADDR_NEW":"",)"
              R"("TARGET_ADDR_DESC":"","TARGET_GPS_X":"37.5006","TARGET_GPS_Y":"127.0364",)"
              R"("ORDER_AMT":"21000","PAY_METHOD":"0","PRE_ORDER_YN":"N","WAIT_TIME":"20",)"
              R"("ORDER_MEMO":"문 앞에 두세요","CUST_TEL":"01012345678","PRE_ORDER_DATE":null})");
    EXPECT_EQ(order.delivery.dlvy_code, "20261212103000");
    // The row's dlvy_code column holds the same code as the order.
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_code"), "20261212103000");

    // A second order in the same second carries the same code, which the shop refuses.
    OrderRecord& second = StoredOrder("602");
    // The same second yields the same code, which the shop refuses. The dispatcher returns -2 and
    // passes on the agency's code 1001 and its message.
    EXPECT_EQ(DeliverySubmit(second, reply, Request("REQDL0001", "로드보이강남")), -2);
    EXPECT_EQ(reply,
              "<RESULT_CODE>1001</RESULT_CODE><MESSAGE>이미 등록된 주문번호입니다.</"
              "MESSAGE><AGENCY_CODE>로드보이강남</AGENCY_CODE>");
    // The refused order's row keeps an empty delivery code.
    EXPECT_EQ(DeliveryColumn(second.delivery.dlvy_id, "dlvy_code"), "");

    // The status pass reads Roadvoy's answer into the order: 16 is picked up.
    FakeRoadvoy::Order kept = *roadvoy.FindOrder("RV77", "20261212103000");
    // The agency's status 16 is read as program state "3", and the rider name is copied into the
    // order.
    kept.status = 16;
    kept.riderName = "김기사";
    kept.riderPhone = "010-2222-3333";
    roadvoy.SetOrder("RV77", "20261212103000", kept);
    ASSERT_EQ(DeliveryStatusSearch(order, reply, ""), 0) << reply;
    EXPECT_EQ(order.delivery.dlvy_status, "3");
    EXPECT_EQ(order.delivery.rider_nm, "김기사");
}

TEST_F(FamilyDispatch, VroongChangesAddressThenPhoneThenPaymentAndStopsAtTheFirstRefusal) {
    Link("부릉강남", "VB-77");
    OrderRecord& order = StoredOrder("611");
    std::string reply;
    ASSERT_EQ(DeliverySubmit(order, reply, Request("REQDL0001", "부릉강남")), 0) << reply;
    ASSERT_EQ(order.delivery.dlvy_code, "VR-1");
    const auto submit = vroong.Requests("submit").back();
    // Each request's signature is checked by the fake.
    EXPECT_TRUE(submit.signatureValid);
    EXPECT_EQ(submit.Member("payment_method"), "CASH");
    EXPECT_EQ(submit.Member("pickup_in"), "1200");
    EXPECT_EQ(submit.Member("dest_lat"), "37.5006");

    // Clearing the log of requests leaves only the modify's calls to count.
    vroong.Peer().ClearRequests();
    ASSERT_EQ(DeliveryModify(order, reply, Request("REQDL0002", "부릉강남", "VR-1")), 0) << reply;
    std::vector<std::string> operations;
    for (const FakeVroong::Request& r : vroong.Requests()) {
        EXPECT_TRUE(r.signatureValid);
        EXPECT_EQ(r.Member("delivery_id"), "VR-1");
        operations.push_back(r.operation);
    }
    // One change becomes three signed requests in a fixed order, each naming the delivery.
    EXPECT_EQ(operations, (std::vector<std::string>{"submit_dest_address", "recipient_phone",
                                                    "cargo_payment"}));

    // The phone refused after the address went through: the payment is never asked, and the
    // reply says what the agency's order now holds, with the phone's refusal, and that the
    // address sent is the agency's.
    vroong.OnOperation("recipient_phone", [](const FakeVroong::Request&) {
        return FakeReply::Json(FakeVroong::ErrorText("VALIDATION", "INVALID_PHONE",
                                                     "전화번호 형식이 올바르지 않습니다."),
                               400);
    });
    vroong.Peer().ClearRequests();
    // A refusal part-way through returns -2.
    EXPECT_EQ(DeliveryModify(order, reply, Request("REQDL0002", "부릉강남", "VR-1")), -2);
    // The message is the program's own, the agency's words in it marked as the peer's: the log
    // keeps the first and masks the second.
    EXPECT_EQ(reply,
              "<RESULT_CODE>INVALID_PHONE</RESULT_CODE><MESSAGE>주소 변경은 완료되었으나 "
              "전화번호 변경은 거절되었습니다(" +
                  QuotedPeerText("전화번호 형식이 올바르지 않습니다.") +
                  "). 결제 정보 변경은 보내지 않았습니다.</MESSAGE><AGENCY_CODE>부릉강남</"
                  "AGENCY_CODE><ADDRESS_TAKEN>1</ADDRESS_TAKEN><TAKEN_IN_PART>1</"
                  "TAKEN_IN_PART>");
    // The log keeps the program's own sentence but masks the peer's quoted words as ***.
    EXPECT_TRUE(
        Logged("DeliveryModify fail.[-002]: 주소 변경은 완료되었으나 전화번호 변경은 "
               "거절되었습니다(***). 결제 정보 변경은 보내지 않았습니다.\n"));
    operations.clear();
    for (const FakeVroong::Request& r : vroong.Requests()) operations.push_back(r.operation);
    // The payment change was never sent.
    EXPECT_EQ(operations, (std::vector<std::string>{"submit_dest_address", "recipient_phone"}));

    // The first change refused: nothing went through, and the agency's words stand alone.
    vroong.OnOperation("submit_dest_address", [](const FakeVroong::Request&) {
        return FakeReply::Json(
            FakeVroong::ErrorText("VALIDATION", "INVALID_ADDRESS", "배달 불가 지역입니다."), 400);
    });
    EXPECT_EQ(DeliveryModify(order, reply, Request("REQDL0002", "부릉강남", "VR-1")), -2);
    EXPECT_EQ(reply,
              "<RESULT_CODE>INVALID_ADDRESS</RESULT_CODE><MESSAGE>배달 불가 지역입니다.</"
              "MESSAGE><AGENCY_CODE>부릉강남</AGENCY_CODE>");
}

TEST_F(FamilyDispatch, ModoocallKeepsItsOrderNumberAndChangesNothing) {
    Link("모두의콜강남", "MC-KEY-77");
    OrderRecord& order = StoredOrder("621");
    std::string reply;
    ASSERT_EQ(DeliverySubmit(order, reply, Request("REQDL0001", "모두의콜강남")), 0) << reply;
    EXPECT_EQ(order.delivery.dlvy_code, "123456");
    const FakeModoocall::Request sent = modoocall.Requests("order").back();
    EXPECT_EQ(sent.authKey, "MC-KEY-77");
    // Cash goes out as payType "0".
    EXPECT_EQ(sent.Form("payType"), "0");  // cash
    EXPECT_EQ(sent.Form("memo"), "문 앞에 두세요");

    // Modify is not supported for this family: it returns -99 and a reply with code 0099 and no
    // agency code.
    EXPECT_EQ(DeliveryModify(order, reply, Request("REQDL0002", "모두의콜강남", "123456")), -99);
    EXPECT_EQ(reply, "<RESULT_CODE>0099</RESULT_CODE><MESSAGE>지원하지 않는 기능입니다.</MESSAGE>");
    // Only the original order request reached the agency.
    EXPECT_EQ(modoocall.Requests().size(), 1u);

    // statCd 5 is picked up (3 for the program), 4 completed.
    FakeModoocall::Order kept = *modoocall.FindOrder("123456");
    // statCd 5 is read as program state "3".
    kept.statCd = 5;
    modoocall.SetOrder("123456", kept);
    ASSERT_EQ(DeliveryStatusSearch(order, reply, ""), 0) << reply;
    EXPECT_EQ(order.delivery.dlvy_status, "3");
}

TEST_F(FamilyDispatch, CPlusNSoftCountsPayMethodsAsEachServiceDoes) {
    Link("디플러스강남", "CP-USER");
    Link("빨리와역삼", "CP-USER-2");
    struct Case {
        const char* payClass;
        const char* submitted;
        const char* modified;
    };
    int n = 0;
    // Each case gives a pay_class, then the PAY_METHOD sent on add, then on edit. pay_class 0
    // gives 2 then 3; 1 gives 0 then 1; 2 gives 1 then 2. Add and edit encode pay methods
    // differently.
    for (const Case& c : {Case{"0", "2", "3"}, Case{"1", "0", "1"}, Case{"2", "1", "2"}}) {
        SCOPED_TRACE(c.payClass);
        // n gives each case its own order number, 631, 632 and 633.
        OrderRecord& order = StoredOrder(std::to_string(631 + n++));
        order.delivery.pay_class = c.payClass;
        std::string reply;
        ASSERT_EQ(DeliverySubmit(order, reply, Request("REQDL0001", "디플러스강남")), 0) << reply;
        const FakeCPlusNSoft::Request add = cplusnsoft.Requests("API_DVRY_ORDER_ADD").back();
        EXPECT_EQ(add.Param("PAY_METHOD"), c.submitted);
        EXPECT_EQ(add.Param("APP_TYPE"), "DPlus");
        EXPECT_EQ(add.Param("USER_ID"), "CP-USER");
        EXPECT_EQ(add.Param("GPS_X"), "37.5006");
        EXPECT_EQ(add.Param("ADDR_MEMO"), "3층 301호");
        EXPECT_EQ(TaggedValue(reply, "DLVY_CODE"), order.delivery.dlvy_code);
        // The status server registration is filed under the app type and holds the same pay method
        // that was added.
        ASSERT_TRUE(statusServer.FindRegistration("DPlus", order.delivery.dlvy_code));
        EXPECT_EQ(
            statusServer.FindRegistration("DPlus", order.delivery.dlvy_code)->at("pay_method"),
            c.submitted);

        ASSERT_EQ(DeliveryModify(order, reply,
                                 Request("REQDL0002", "디플러스강남", order.delivery.dlvy_code)),
                  0)
            << reply;
        EXPECT_EQ(cplusnsoft.Requests("API_DVRY_ORDER_EDIT").back().Param("PAY_METHOD"),
                  c.modified);
    }

    // 빨리와 sends HDR and asks the status server with it.
    OrderRecord& order = StoredOrder("641");
    std::string reply;
    ASSERT_EQ(DeliverySubmit(order, reply, Request("REQDL0001", "빨리와역삼")), 0) << reply;
    // The second linked agency sends HDR, and its status is registered under HDR.
    EXPECT_EQ(cplusnsoft.Requests("API_DVRY_ORDER_ADD").back().Param("APP_TYPE"), "HDR");
    FakeDeliveryStatusServer::Registration registration =
        *statusServer.FindRegistration("HDR", order.delivery.dlvy_code);
    // order_status 9 is read as program state "4".
    registration["order_status"] = "9";
    statusServer.SetRegistration("HDR", order.delivery.dlvy_code, registration);
    ASSERT_EQ(DeliveryStatusSearch(order, reply, ""), 0) << reply;
    EXPECT_EQ(order.delivery.dlvy_status, "4");
}

TEST_F(FamilyDispatch, ACPlusNSoftOrderTheStatusServerDidNotRegisterIsLeftPending) {
    Link("해드림강남", "CP-USER");
    OrderRecord& order = StoredOrder("651");
    // The status server answers the registration with a 500.
    statusServer.Peer().Enqueue(FakeReply::Json("", 500));
    std::string reply;
    // The agency took the order, so the dispatcher returns -3 and includes the agency's delivery
    // code in the reply.
    EXPECT_EQ(DeliverySubmit(order, reply, Request("REQDL0001", "해드림강남")), -3);
    EXPECT_EQ(reply,
              "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달 접수는 완료되었으나 배달 상태 등록에 "
              "실패했습니다.</MESSAGE><AGENCY_CODE>해드림강남</AGENCY_CODE><DLVY_CODE>CP900001</"
              "DLVY_CODE>");
    // The agency has the order, which nothing will answer for: pending under the agency's code.
    EXPECT_TRUE(cplusnsoft.FindOrder("CP900001"));
    // The order and its row both hold status P and the agency's code.
    EXPECT_EQ(order.delivery.dlvy_status, "P");
    EXPECT_EQ(order.delivery.dlvy_code, "CP900001");
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_code"), "CP900001");
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "P");
    EXPECT_TRUE(
        Logged("ERROR   2026-12-12 10:30:00 DeliverySubmit fail.[-003]: 배달 접수는 "
               "완료되었으나 배달 상태 등록에 실패했습니다.\n"));
    // The registration failure is logged with its HTTP status and status text.
    EXPECT_TRUE(Logged("CPlusNSoft status registration fail.[0500]: [500] Internal Server Error"));
}

}  // namespace
