/*
 * Checks how an agency code routes to a kind and family for each dispatch operation, the Daligo
 * brand index and CPlusNSoft app type read from a code, and the registry's check of a client
 * against its family. The fixture tests then send tagged request text through DeliveryFeeCheck,
 * DeliveryModify and DeliverySubmit. Link publishes an agency link and Install puts a mock client
 * in the registry. Each test checks what reaches the mock, the reply text and the logged line.
 */
#include "dispatch/agency_routing.h"

#include <gtest/gtest.h>

#include "dispatch/delivery_dispatch.h"
#include "dispatch_fixture.h"

namespace {

using ::testing::_;
using ::testing::Return;
using Kind = AgencyRoute::Kind;

// One expected route; the family is compared only when the kind is Family, so the {} of the other
// cases is never checked.
struct RouteCase {
    const char* code;
    Kind kind;
    AgencyFamily family;
};

// The cases show the brand must begin the code, a bare brand such as "런" still routes, "ZCALL"
// matches by exact case, and an empty code is not served.
TEST(AgencyRouting, FirstFamilyWhoseNameBeginsTheCodeWins) {
    const RouteCase cases[] = {
        {"바로고강남", Kind::Family, AgencyFamily::Barogo},
        {"강남바로고", Kind::NotServed, {}},  // the brand must lead the code
        {"빠른배송v2A", Kind::Family, AgencyFamily::CombineNet},
        {"빠른배송A", Kind::Family, AgencyFamily::CombineNet},
        {"런A", Kind::Family, AgencyFamily::MannaPlanet},
        {"런", Kind::Family, AgencyFamily::MannaPlanet},
        {"로드파일럿1", Kind::Family, AgencyFamily::MannaPlanet},
        {"로드보이1", Kind::Family, AgencyFamily::Roadvoy},
        {"티앤비X", Kind::Family, AgencyFamily::Daligo},
        {"칸딜리버리", Kind::Family, AgencyFamily::Daligo},
        {"해드림", Kind::Family, AgencyFamily::CPlusNSoft},
        {"빨리와2", Kind::Family, AgencyFamily::CPlusNSoft},
        {"모아콜역삼", Kind::Family, AgencyFamily::Moacall},
        {"토마토딜리버리", Kind::Family, AgencyFamily::Moacall},
        {"부릉", Kind::Family, AgencyFamily::Vroong},
        {"생각대로1", Kind::Family, AgencyFamily::Saenggakdaero},
        {"ZCALL0001", Kind::Zcall, {}},
        {"zcall0001", Kind::NotServed, {}},  // exact bytes
        {"모두의콜", Kind::Family, AgencyFamily::Modoocall},
        {"자바라", Kind::Family, AgencyFamily::CombineNet},
        {"배달의전설2", Kind::Family, AgencyFamily::Beyond},
        {"인터딜리버리", Kind::Family, AgencyFamily::Delion},
        {"콜이오", Kind::Family, AgencyFamily::VorlanDlvy},
        {"만나제트콜", Kind::Family, AgencyFamily::MannaPlanet},
        {"BYROADPILOT1", Kind::NotServed, {}},
        {"", Kind::NotServed, {}},
    };
    for (const auto& c : cases) {
        // These four operations must route every code alike; Modify is checked on its own below
        // because it alone differs, for one code.
        for (auto op : {DispatchOperation::FeeCheck, DispatchOperation::Submit,
                        DispatchOperation::Cancel, DispatchOperation::StatusSearch}) {
            AgencyRoute route = RouteAgencyCode(c.code, op);
            EXPECT_EQ(route.kind, c.kind) << c.code;
            if (c.kind == Kind::Family) {
                EXPECT_EQ(route.family, c.family) << c.code;
            }
        }
    }
    // Only the modify serves "BYROADPILOT" (at Beyond); everything else routes the same.
    for (const auto& c : cases) {
        AgencyRoute route = RouteAgencyCode(c.code, DispatchOperation::Modify);
        // The std::string wrap makes this a text comparison; comparing the const char* with the
        // literal would compare pointers.
        if (std::string(c.code) == "BYROADPILOT1") {
            EXPECT_EQ(route.kind, Kind::Family);
            EXPECT_EQ(route.family, AgencyFamily::Beyond);
        } else {
            EXPECT_EQ(route.kind, c.kind) << c.code;
        }
    }
}

// Several brand prefixes share index 4 and others share 6; a code of no Daligo brand gives -1, and
// a code of no CPlusNSoft app gives app type 0.
TEST(AgencyRouting, DaligoBrandsAndCPlusNSoftAppTypes) {
    const std::pair<const char*, int> brands[] = {
        {"달리고", 1},        {"슈퍼히어로A", 2}, {"티앤비X", 3},      {"젠딜리", 4},
        {"칸A", 4},           {"배달청이", 4},    {"영웅배송(신)", 5}, {"국민라이더스", 6},
        {"국대라이더스B", 6}, {"푸드바이크", 7},  {"베스트웨이", 8},   {"바로고", -1},
    };
    for (const auto& [code, brand] : brands) EXPECT_EQ(DaligoBrandIndex(code), brand) << code;
    EXPECT_EQ(CPlusNSoftAppType("해드림A"), 2);
    EXPECT_EQ(CPlusNSoftAppType("디플러스"), 1);
    EXPECT_EQ(CPlusNSoftAppType("빨리와"), 2);
    EXPECT_EQ(CPlusNSoftAppType("바로고"), 0);
}

TEST(AgencyRegistry, RefusesAClientOfAnotherFamily) {
    // A Daligo mock offered for the Barogo family is refused, and the family's slot stays empty.
    EXPECT_FALSE(RegisterAgencyClient(AgencyFamily::Barogo, std::make_unique<MockDaligo>()));
    EXPECT_EQ(FindAgencyClient(AgencyFamily::Barogo), nullptr);
    // One text interface serves six families.
    EXPECT_TRUE(RegisterAgencyClient(AgencyFamily::Delion, std::make_unique<MockTextAgency>()));
    // A typed lookup finds the client only through the interface it implements: TextAgencyClient
    // finds it, MoacallClient gives null.
    EXPECT_NE(FindAgencyClient<TextAgencyClient>(AgencyFamily::Delion), nullptr);
    EXPECT_EQ(FindAgencyClient<MoacallClient>(AgencyFamily::Delion), nullptr);
    // Registering nullptr succeeds and empties the family's slot again.
    EXPECT_TRUE(RegisterAgencyClient(AgencyFamily::Delion, nullptr));
    EXPECT_EQ(FindAgencyClient(AgencyFamily::Delion), nullptr);
}

// Adds nothing to DispatchFixture; it only names the group of tests.
class DispatchRouting : public DispatchFixture {};

TEST_F(DispatchRouting, TheRoutedClientIsCalledWithTheBrandOfTheCode) {
    Link("티앤비X", "T-1");
    Link("국대라이더스B", "K-1");
    auto& daligo = Install<MockDaligo>(AgencyFamily::Daligo);
    // The brand passed to the client is the code's DaligoBrandIndex: 티앤비X gives 3 and 국대라이더스B
    // gives 6.
    EXPECT_CALL(daligo, DeliveryFeeCheck(3, _, _)).WillOnce(Return(0));
    EXPECT_CALL(daligo, DeliveryFeeCheck(6, _, _)).WillOnce(Return(0));
    std::string reply;
    EXPECT_EQ(DeliveryFeeCheck(reply, "REQDL0004 <AGENCY_CODE>티앤비X</AGENCY_CODE>"), 0);
    EXPECT_EQ(DeliveryFeeCheck(reply, "REQDL0004 <AGENCY_CODE>국대라이더스B</AGENCY_CODE>"), 0);
}

TEST_F(DispatchRouting, ByroadpilotReachesBeyondOnlyInAModify) {
    Link("BYROADPILOT1", "BP-9");
    auto& beyond = Install<MockTextAgency>(AgencyFamily::Beyond);
    DeliveryRequest seen;
    EXPECT_CALL(beyond, DeliveryModify(_, _)).WillOnce([&](DeliveryRequest& r, std::string& reply) {
        seen = r;
        reply = "<RESULT_CODE>0000</RESULT_CODE>";
        return 0;
    });
    OrderRecord order;  // no row id: the request's tags are read
    std::string reply;
    EXPECT_EQ(DeliveryModify(order, reply,
                             "REQDL0002 <AGENCY_CODE>BYROADPILOT1</AGENCY_CODE><DLVY_CODE>77"
                             "</DLVY_CODE><LINK_CODE>OLD</LINK_CODE><ORDER_PRICE>0</ORDER_PRICE>"),
              0);
    // The modify's link code is the linked agency's, in the field the clients read.
    EXPECT_EQ(seen.link_code, "BP-9");
    // The delivery code comes straight from the request's DLVY_CODE tag.
    EXPECT_EQ(seen.dlvy_code, "77");

    // Cleared so that the empty check below shows the submit itself wrote no reply.
    reply.clear();
    // In a submit the same code routes as not served, so it fails with -3 and only a log line.
    EXPECT_EQ(DeliverySubmit(order, reply, "REQDL0001 <AGENCY_CODE>BYROADPILOT1</AGENCY_CODE>"),
              -3);
    EXPECT_EQ(reply, "");
    EXPECT_TRUE(Logged("DeliverySubmit fail.[-003]: Invalid Agency Code.'BYROADPILOT1'"));
}

TEST_F(DispatchRouting, AnAgencyThatIsNotLinkedIsNotServed) {
    auto& barogo = Install<MockBarogo>(AgencyFamily::Barogo);
    (void)barogo;  // strict: any call fails the test
    // A stored order is used so that its delivery part can be compared before and after the failed
    // submit.
    OrderRecord& order = StoredOrder("501");
    order.delivery.agc_code = "바로고강남";
    const OrderDeliveryPart before = order.delivery;
    std::string reply;
    // The Barogo client is installed, but the code has no link, so the call fails with -3 before
    // any client method runs.
    EXPECT_EQ(DeliverySubmit(order, reply, "REQDL0001 <AGENCY_CODE>바로고강남</AGENCY_CODE>"), -3);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(order.delivery.dlvy_status, before.dlvy_status);
    EXPECT_TRUE(
        Logged("ERROR   2026-12-12 10:30:00 DeliverySubmit fail.[-003]: Invalid Agency "
               "Code.'바로고강남'"));
}

// A code that is linked but whose family has no client also fails with -3, but here a reply with
// the code, a message and the agency code is written.
TEST_F(DispatchRouting, AFamilyWithoutClientFailsWithAReply) {
    Link("로드보이1", "R-1");
    OrderRecord order;
    std::string reply;
    EXPECT_EQ(DeliverySubmit(order, reply, "REQDL0001 <AGENCY_CODE>로드보이1</AGENCY_CODE>"), -3);
    EXPECT_EQ(reply,
              "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달대행사 연동 모듈이 설치되지 "
              "않았습니다.</MESSAGE><AGENCY_CODE>로드보이1</AGENCY_CODE>");
    EXPECT_TRUE(Logged("DeliverySubmit fail.[-003]: No Roadvoy client installed.'로드보이1'"));
    // The failure leaves the order's delivery status untouched, still empty.
    EXPECT_EQ(order.delivery.dlvy_status, "");
}

}  // namespace
