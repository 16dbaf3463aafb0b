/*
 * Exercises DeliveryCancel for each kind of agency, using a fixture that stores orders, links
 * agency codes to store or link codes, installs mock agency clients by family, and captures status
 * reports and log lines. Each test first builds a dispatched order with CalledOrder and sets the
 * mock expectations. It then calls DeliveryCancel with a request text. Finally it checks the
 * return code, the reply text, the order in memory, the stored delivery row and the reports sent.
 */
#include <gtest/gtest.h>

#include "core/tagged_text.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch_fixture.h"

namespace {

using ::testing::_;
using ::testing::Return;

class Cancel : public DispatchFixture {
  protected:
    // Gives the stored order an agency code, a link code, delivery code "4000" and status "2", so
    // every test starts from the same dispatched state. It returns a reference, so the test sees
    // the changes DeliveryCancel makes to the same record.
    OrderRecord& CalledOrder(const std::string& appOrderId, const std::string& agencyCode) {
        OrderRecord& order = StoredOrder(appOrderId);
        order.delivery.agc_code = agencyCode;
        order.delivery.agc_link_code = "ORDER-LINK";
        order.delivery.dlvy_code = "4000";
        order.delivery.dlvy_status = "2";
        return order;
    }
};

TEST_F(Cancel, TheRequestsDeliveryIsCancelledStoredAndReported) {
    Link("달리고강남", "D-77");
    OrderRecord& order = CalledOrder("701", "달리고강남");
    auto& daligo = Install<MockDaligo>(AgencyFamily::Daligo);
    // The order id the agency receives is 4021, taken from the request's DLVY_CODE, while the
    // order keeps its own "4000" (see the check on dlvy_code below). Only the first argument, 1,
    // is matched exactly.
    EXPECT_CALL(daligo, DeliveryCancel(1, _, _))
        .WillOnce([](int, DaligoCancelRequest& r, AgencyResult&) {
            EXPECT_EQ(r.store_id, "D-77");
            EXPECT_EQ(r.order_id, 4021);
            return 0;
        });
    std::string reply;
    // The request's agency code means nothing: the order's is used.
    ASSERT_EQ(DeliveryCancel(order, reply,
                             "REQDL0003 <AGENCY_CODE>바로고</AGENCY_CODE><DLVY_CODE>4021"
                             "</DLVY_CODE>"),
              0);
    // The reply combines the order's agency code with the request's DLVY_CODE.
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>달리고강남"
              "</AGENCY_CODE><DLVY_CODE>4021</DLVY_CODE>");
    // A success writes status "5" and the kNow timestamp both to the order in memory and to the
    // stored delivery row.
    EXPECT_EQ(order.delivery.dlvy_status, "5");
    EXPECT_EQ(order.delivery.dlvy_cancel_datetime, kNow);
    EXPECT_EQ(order.delivery.dlvy_code, "4000");
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "5");
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_cancel_datetime"), kNow);

    // Exactly one report is sent, with status "0" and price "0". Its NAME is "달리고", not the
    // order's full agency code.
    auto sent = reports.Reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Body("STATUS"), "0");
    EXPECT_EQ(sent[0].Body("NAME"), "달리고");
    EXPECT_EQ(sent[0].Body("PRICE"), "0");
    EXPECT_TRUE(Logged("DEBUG   2026-12-12 10:30:00 DeliveryCancel[0]: \n"));
}

TEST_F(Cancel, ARefusalChangesNothing) {
    Link("달리고강남", "D-77");
    OrderRecord& order = CalledOrder("702", "달리고강남");
    auto& daligo = Install<MockDaligo>(AgencyFamily::Daligo);
    // The mock both fills the result and returns 12. The reply then carries code 12 and the mock's
    // message but no DLVY_CODE, and the log pads the code to four digits as "[0012]".
    EXPECT_CALL(daligo, DeliveryCancel(_, _, _))
        .WillOnce([](int, DaligoCancelRequest&, AgencyResult& result) {
            result.code = 12;
            result.message = "이미 배차되었습니다";
            return 12;
        });
    std::string reply;
    EXPECT_EQ(DeliveryCancel(order, reply, "REQDL0003 <DLVY_CODE>4000</DLVY_CODE>"), 12);
    EXPECT_EQ(reply,
              "<RESULT_CODE>12</RESULT_CODE><MESSAGE>이미 배차되었습니다</MESSAGE><AGENCY_CODE>"
              "달리고강남</AGENCY_CODE>");
    EXPECT_TRUE(Logged("DeliveryCancel fail.[0012]: 이미 배차되었습니다"));
    // A refusal leaves the status, the cancel time and the report list untouched.
    EXPECT_EQ(order.delivery.dlvy_status, "2");
    EXPECT_EQ(order.delivery.dlvy_cancel_datetime, "");
    EXPECT_TRUE(reports.Reports().empty());
}

TEST_F(Cancel, ZcallCancelsWithoutAgency) {
    // Neither Link nor a mock is set up, so a ZCALL code is cancelled with no agency client. The
    // reply stays empty, yet the status and the report still change, and NAME is the whole code.
    OrderRecord& order = CalledOrder("703", "ZCALL0001");
    std::string reply;
    ASSERT_EQ(DeliveryCancel(order, reply, "REQDL0003 <DLVY_CODE>4000</DLVY_CODE>"), 0);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(order.delivery.dlvy_status, "5");
    EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "5");
    auto sent = reports.Reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Body("NAME"), "ZCALL0001");
    EXPECT_EQ(sent[0].Body("STATUS"), "0");
}

TEST_F(Cancel, MoacallWithdrawsTheDeliveryFromTheStatusStore) {
    Link("와따1", "W-1");
    OrderRecord& order = CalledOrder("704", "와따1");
    auto& moacall = Install<MockMoacall>(AgencyFamily::Moacall);
    ::testing::InSequence sequence;
    EXPECT_CALL(moacall, DeliveryCancel(_, _)).WillOnce([](MoacallCancelRequest& r, auto&) {
        EXPECT_EQ(r.link_code, "W-1");
        EXPECT_EQ(r.dlvy_code, "4000");
        return 0;
    });
    EXPECT_CALL(moacall, StatusCancel(_, _)).WillOnce(Return(-2));
    std::string reply;
    EXPECT_EQ(DeliveryCancel(order, reply, "REQDL0003 <DLVY_CODE>4000</DLVY_CODE>"), 0);
    EXPECT_EQ(TaggedValue(reply, "RESULT_CODE"), "0000");
    EXPECT_EQ(order.delivery.dlvy_status, "5");
}

TEST_F(Cancel, TextFamiliesGetTheLinkedCodeAndTheirCancelIsReportedWithIt) {
    Link("생각대로", "S-MAP");
    OrderRecord& order = CalledOrder("705", "생각대로");
    auto& saeng = Install<MockSaenggakdaero>(AgencyFamily::Saenggakdaero);
    // This family receives a copy of the order and the linked code "S-MAP", and its reply text is
    // passed on unchanged.
    EXPECT_CALL(saeng, DeliveryCancel(_, _, _, _))
        .WillOnce([](DeliveryCancelRequest& r, AgencyInfo, OrderRecord copy, std::string& reply) {
            EXPECT_EQ(r.link_code, "S-MAP");
            EXPECT_EQ(copy.app_order_id, "705");
            reply = "<RESULT_CODE>0000</RESULT_CODE>";
            return 0;
        });
    std::string reply;
    ASSERT_EQ(DeliveryCancel(order, reply, "REQDL0003 <DLVY_CODE>4000</DLVY_CODE>"), 0);
    EXPECT_EQ(reply, "<RESULT_CODE>0000</RESULT_CODE>");
    ASSERT_EQ(reports.Reports().size(), 1u);
    EXPECT_EQ(reports.Reports()[0].Body("NAME"), "생각대로");
}

// The agency has cancelled, the order database has not: the reply must not say "0000".
TEST_F(Cancel, ACancelTheOrderCannotKeepSaysSoWithTheDeliverysCodes) {
    Link("달리고강남", "D-77");
    Link("스파이더 역삼", "CN-7");
    auto& daligo = Install<MockDaligo>(AgencyFamily::Daligo);
    EXPECT_CALL(daligo, DeliveryCancel(_, _, _)).WillOnce(Return(0));
    auto& combineNet = Install<MockTextAgency>(AgencyFamily::CombineNet);
    EXPECT_CALL(combineNet, DeliveryCancel(_, _))
        .WillOnce([](DeliveryCancelRequest& r, std::string& reply) {
            reply = "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>" +
                    r.agency_code + "</AGENCY_CODE><DLVY_CODE>" + r.dlvy_code + "</DLVY_CODE>";
            return 0;
        });

    // Each iteration uses a fresh order id (710, 711, 712), so the three orders are stored
    // separately.
    int appOrderId = 710;
    for (const char* agency : {"달리고강남", "스파이더 역삼", "ZCALL0001"}) {
        SCOPED_TRACE(agency);
        OrderRecord& order = CalledOrder(std::to_string(appOrderId++), agency);
        // The pointer is restored right after the call, before DeliveryColumn reads the stored row
        // and before later iterations use it.
        g_pOrderDb = nullptr;  // the order database went away
        std::string reply;
        EXPECT_EQ(DeliveryCancel(order, reply, "REQDL0003 <DLVY_CODE>4021</DLVY_CODE>"), -3);
        g_pOrderDb = &orderDb;
        // The code is -003, with the order's agency code and the request's DLVY_CODE 4021. It
        // applies to all three kinds, ZCALL included.
        EXPECT_EQ(reply, std::string("<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달 취소는 완료되었"
                                     "으나 주문 저장에 실패했습니다.</MESSAGE><AGENCY_CODE>") +
                             agency + "</AGENCY_CODE><DLVY_CODE>4021</DLVY_CODE>");
        // The order in memory says "5", but the stored row does not.
        EXPECT_EQ(order.delivery.dlvy_status, "5");
        EXPECT_NE(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "5");
    }
    EXPECT_TRUE(Logged("ERROR   2026-12-12 10:30:00 Delivery cancel update fail: "));
    // The agency no longer carries it, whatever the order shows.
    EXPECT_EQ(reports.Reports().size(), 3u);
}

// The code is neither linked nor a ZCALL code, so the call returns -3 with an empty reply and the
// order is left unchanged.
TEST_F(Cancel, AnUnknownAgencyIsRefused) {
    OrderRecord& order = CalledOrder("706", "강남바로고");
    std::string reply;
    EXPECT_EQ(DeliveryCancel(order, reply, "REQDL0003 <DLVY_CODE>4000</DLVY_CODE>"), -3);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(order.delivery.dlvy_status, "2");
    EXPECT_TRUE(Logged("DeliveryCancel fail.[-003]: Invalid Agency Code.'강남바로고'"));
}

}  // namespace
