/*
 * Tests DeliveryFeeCheck, which takes a tagged REQDL0004 request, finds the linked agency by its
 * AGENCY_CODE and asks that agency family's installed client for a fee. For the structured
 * families it then builds the tagged reply itself: charge, surcharge, pickup choices, reception
 * status and distance in metres. For the text families it passes on the reply the client wrote.
 * Strict mocks stand in for each family's client and catch any call a test did not expect.
 * Failures come back as the client's code, or as -1 for a failed read and -3 for an unknown
 * agency, and each is logged as one ERROR line.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/tagged_text.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch_fixture.h"

namespace {

using ::testing::_;
using ::testing::Return;

class FeeCheck : public DispatchFixture {
  protected:
    // One fee request for the given agency code: a parcel address with two detail fields, a road
    // address with an empty second detail, coordinates and a 21000 order price. The tests check
    // which of these pieces each family's request receives.
    static std::string Request(const std::string& agencyCode) {
        return "REQDL0004 <AGENCY_CODE>" + agencyCode +
               "</AGENCY_CODE><JIBUN_ADDR>서울 역삼동 1</JIBUN_ADDR><JIBUN_ADDR_DETAIL1>2층"
               "</JIBUN_ADDR_DETAIL1><JIBUN_ADDR_DETAIL2>201호</JIBUN_ADDR_DETAIL2><ROAD_ADDR>"
               "서울 테헤란로 1</ROAD_ADDR><ROAD_ADDR_DETAIL1>2층</ROAD_ADDR_DETAIL1>"
               "<ROAD_ADDR_DETAIL2></ROAD_ADDR_DETAIL2><GPS_X>127.03</GPS_X><GPS_Y>37.5</GPS_Y>"
               "<ORDER_PRICE>21000</ORDER_PRICE>";
    }
};

TEST_F(FeeCheck, MoacallFeeLessItsExtrasIsTheCharge) {
    Link("모아콜역삼", "M-1");
    auto& moacall = Install<MockMoacall>(AgencyFamily::Moacall);
    MoacallFeeRequest sent;
    EXPECT_CALL(moacall, DeliveryFeeCheck(_, _))
        .WillOnce([&](MoacallFeeRequest& r, AgencyResultText&) {
            sent = r;
            r.res_delivery_fee = "4500";
            r.res_extra_rain = "500";
            r.res_extra_night = "300";
            r.res_manage_fee = "200";
            r.res_delivery_distance = "1.2345";
            r.pickup_choices = "10,15,20";
            return 0;
        });
    std::string reply;
    ASSERT_EQ(DeliveryFeeCheck(reply, Request("모아콜역삼")), 0);
    // 4500 less rain 500 and night 300 gives DLVY_CHARGE 3700, and the two extras give
    // DLVY_SURCHARGE 800. A distance of 1.2345 km truncates to 1234 m, and the pickup choices pass
    // through as given. RECEPTION_STATUS stays empty for this family.
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>모아콜역삼"
              "</AGENCY_CODE><DLVY_CHARGE>3700</DLVY_CHARGE><DLVY_SURCHARGE>800</DLVY_SURCHARGE>"
              "<MANAGE_FEE>200</MANAGE_FEE><PICKUP_MIN_TIME>10,15,20</PICKUP_MIN_TIME>"
              "<RECEPTION_STATUS></RECEPTION_STATUS><DISTANCE>1234</DISTANCE>");
    EXPECT_EQ(sent.req_moacall_code, "M-1");
    EXPECT_EQ(sent.req_order_addr1, "서울 역삼동 1");
    EXPECT_EQ(sent.req_order_addr3, "201호");
    // The road address is joined to its first detail with a space. The empty second detail then
    // leaves a trailing space out, while the parcel address keeps its details in separate fields.
    EXPECT_EQ(sent.req_order_addr_convert, "서울 테헤란로 1 2층");
    EXPECT_EQ(sent.req_order_lat, "37.5");
    EXPECT_EQ(sent.req_order_lng, "127.03");
    EXPECT_EQ(sent.req_order_amount, "21000");
}

TEST_F(FeeCheck, VroongOffersTenPickupTimesFromItsEarliest) {
    Link("부릉", "V-1");
    auto& vroong = Install<MockVroong>(AgencyFamily::Vroong);
    EXPECT_CALL(vroong, DeliveryFeeCheck(_, _))
        .WillOnce([](VroongFeeRequest& r, AgencyErrorRecord&) {
            EXPECT_EQ(r.test_flag, 0);
            EXPECT_EQ(r.branch_code, "V-1");
            EXPECT_EQ(r.dest_address_detail, "2층 201호");
            // The road detail is the two details joined by a space, so the empty second one leaves
            // "2층 " with its trailing space.
            EXPECT_EQ(r.dest_address_detail_road, "2층 ");
            r.base_fee = 3000;
            r.extra_fee = 1000;
            r.distance = 2100;
            r.min_pickup_offset = 15;
            return 0;
        });
    std::string reply;
    ASSERT_EQ(DeliveryFeeCheck(reply, Request("부릉")), 0);
    // Ten choices, five minutes apart, starting at the agency's earliest: 15, 20, and so on up to
    // 15 + 45 = 60.
    EXPECT_EQ(TaggedValue(reply, "PICKUP_MIN_TIME"), "15,20,25,30,35,40,45,50,55,60");
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3000");
    EXPECT_EQ(TaggedValue(reply, "DLVY_SURCHARGE"), "1000");
    EXPECT_EQ(TaggedValue(reply, "DISTANCE"), "2100");
}

// The last pickup choices whose seconds an int holds (the submit sends Vroong seconds), and
// earliest times with a choice whose seconds it does not hold: a failed read of the agency's
// answer, never a wrapped time.
TEST_F(FeeCheck, VroongPickupTimesBeyondIntAreAFailedRead) {
    struct Case {
        int earliest;
        const char* pickup;  // "" for a failed read
    };
    // The last choice is earliest + 45 minutes. For 35791349 that is 35791394, and ×60 gives
    // 2147483640 seconds, which fits under 2147483647. For 35791350 it is 35791395, and ×60 gives
    // 2147483700, which does not fit.
    const Case cases[] = {
        {35791349,
         "35791349,35791354,35791359,35791364,35791369,35791374,35791379,35791384,35791389,"
         "35791394"},
        {35791350, ""},
        {40000000, ""},
        {2147483647, ""},
    };
    Link("부릉", "V-1");
    auto& vroong = Install<MockVroong>(AgencyFamily::Vroong);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.earliest);
        // Each case sets a fresh expectation on the same strict mock, and each one is used up by
        // exactly one call in its own iteration.
        EXPECT_CALL(vroong, DeliveryFeeCheck(_, _))
            .WillOnce([&](VroongFeeRequest& r, AgencyErrorRecord&) {
                r.base_fee = 3000;
                r.min_pickup_offset = c.earliest;
                return 0;
            });
        std::string reply;
        if (*c.pickup) {
            ASSERT_EQ(DeliveryFeeCheck(reply, Request("부릉")), 0);
            EXPECT_EQ(TaggedValue(reply, "PICKUP_MIN_TIME"), c.pickup);
            continue;
        }
        EXPECT_EQ(DeliveryFeeCheck(reply, Request("부릉")), -1);
        EXPECT_EQ(reply,
                  "<RESULT_CODE>-001</RESULT_CODE><MESSAGE>Parsing DeliveryFeeCheck fail.</MESSAGE>"
                  "<AGENCY_CODE>부릉</AGENCY_CODE>");
    }
    // The log checks run after the loop, so they only show that the failed reads left these two
    // lines somewhere in the log.
    EXPECT_TRUE(Logged("ERROR   2026-12-12 10:30:00 Parsing DeliveryFeeCheck fail."));
    EXPECT_TRUE(
        Logged("ERROR   2026-12-12 10:30:00 DeliveryFeeCheck fail.[-001]: Parsing "
               "DeliveryFeeCheck fail."));
}

// Moacall's fee less its extras, and Barogo's charges: sums and texts beyond int fail the read.
TEST_F(FeeCheck, FeesThatCannotBeComputedAreAFailedRead) {
    struct Case {
        const char* name;
        const char* fee;
        const char* rain;
        const char* night;
        const char* charge;  // "" for a failed read
    };
    // Each case is a failed read for a different reason. In the second, 2000000000 + 2000000000
    // overflows as a sum of extras. In the third, -2000000000 less 2000000000 is -4000000000,
    // which is below int. In the fourth, 2147483648 is one past int's largest value.
    const Case cases[] = {
        {"fee less extras", "4500", "500", "300", "3700"},
        {"extras beyond int", "4500", "2000000000", "2000000000", ""},
        {"fee less extras beyond int", "-2000000000", "2000000000", "0", ""},
        {"fee beyond int", "2147483648", "0", "0", ""},
    };
    Link("모아콜역삼", "M-1");
    auto& moacall = Install<MockMoacall>(AgencyFamily::Moacall);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_CALL(moacall, DeliveryFeeCheck(_, _))
            .WillOnce([&](MoacallFeeRequest& r, AgencyResultText&) {
                r.res_delivery_fee = c.fee;
                r.res_extra_rain = c.rain;
                r.res_extra_night = c.night;
                return 0;
            });
        std::string reply;
        if (*c.charge) {
            ASSERT_EQ(DeliveryFeeCheck(reply, Request("모아콜역삼")), 0);
            EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), c.charge);
            continue;
        }
        EXPECT_EQ(DeliveryFeeCheck(reply, Request("모아콜역삼")), -1);
        EXPECT_EQ(TaggedValue(reply, "MESSAGE"), "Parsing DeliveryFeeCheck fail.");
    }

    Link("바로고강남", "B-1");
    auto& barogo = Install<MockBarogo>(AgencyFamily::Barogo);
    // Barogo's charge text of 99999999999 cannot be read as an int. ShopInfo is still expected
    // once, so the shop query runs before this read fails.
    EXPECT_CALL(barogo, DeliveryFeeCheck(_, _))
        .WillOnce([](BarogoFeeRequest& r, AgencyResultText&) {
            r.org_charge = "0";
            r.dvry_charge = "99999999999";
            return 0;
        });
    EXPECT_CALL(barogo, ShopInfo(_, _)).WillOnce(Return(0));
    std::string reply;
    EXPECT_EQ(DeliveryFeeCheck(reply, Request("바로고강남")), -1);
    EXPECT_EQ(TaggedValue(reply, "MESSAGE"), "Parsing DeliveryFeeCheck fail.");
}

TEST_F(FeeCheck, ReceptionStatusOfDaligo) {
    struct Case {
        const char* isRun;
        const char* runStatus;
        const char* reception;
    };
    // Running ("Y") maps 원활, 지체 and 정체 to 0, 1 and 2. Any other is_run, even lowercase "n", maps
    // to 3. An unknown status with "Y" leaves the field empty.
    const Case cases[] = {
        {"Y", "원활", "0"}, {"Y", "지체", "1"},
        {"Y", "정체", "2"}, {"n", "원활", "3"},  // not running, whatever the status says
        {"Y", "혼잡", ""},
    };
    Link("달리고", "D-1");
    auto& daligo = Install<MockDaligo>(AgencyFamily::Daligo);
    for (const Case& c : cases) {
        EXPECT_CALL(daligo, DeliveryFeeCheck(1, _, _))
            .WillOnce([&](int, DaligoFeeRequest& r, AgencyResult&) {
                // Daligo gets a single destination text: the parcel address and its first detail,
                // joined by a space.
                EXPECT_EQ(r.dest_info, "서울 역삼동 1 2층");
                r.is_run = c.isRun;
                r.run_status = c.runStatus;
                r.pick_lst = "10/20/30";
                r.order_cost = 3500;
                return 0;
            });
        std::string reply;
        ASSERT_EQ(DeliveryFeeCheck(reply, Request("달리고")), 0);
        EXPECT_EQ(TaggedValue(reply, "RECEPTION_STATUS"), c.reception) << c.isRun << c.runStatus;
        // Daligo's slash-separated pickup list comes back comma-separated, and its order_cost
        // becomes the charge.
        EXPECT_EQ(TaggedValue(reply, "PICKUP_MIN_TIME"), "10,20,30");
        EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3500");
    }
}

TEST_F(FeeCheck, BarogoAsksTheShopOnlyAfterTheFee) {
    Link("바로고강남", "B-1");
    auto& barogo = Install<MockBarogo>(AgencyFamily::Barogo);
    ::testing::InSequence order;
    EXPECT_CALL(barogo, DeliveryFeeCheck(_, _))
        .WillOnce([](BarogoFeeRequest& r, AgencyResultText&) {
            // The trace number is the fake clock's time as bare digits with three digits of
            // milliseconds added.
            EXPECT_EQ(r.trace_no, "20261212103000000");
            EXPECT_EQ(r.in_target_addr1, "");
            // Barogo gets the whole parcel address with both details in the second address field
            // and an empty first field.
            EXPECT_EQ(r.in_target_addr2, "서울 역삼동 1 2층 201호");
            r.is_possible = "Y";
            r.org_charge = "0";
            r.dvry_charge = "3500";
            r.add_charge = "500";
            r.dvry_distance = "1.5";
            return 0;
        });
    EXPECT_CALL(barogo, ShopInfo(_, _)).WillOnce([](BarogoFeeResult& r, AgencyResultText&) {
        // The shop query carries no trace number, only the linked shop code.
        EXPECT_EQ(r.trace_no, "");
        EXPECT_EQ(r.in_shop_code, "B-1");
        r.pickup_choices = "10,20";
        r.dvry_status = "정체";
        return 0;
    });
    EXPECT_CALL(barogo, DeliveryFeeCheck(_, _))
        .WillOnce([](BarogoFeeRequest&, AgencyResultText& result) {
            result.code = "";
            result.message = "InternetConnect Fail(12029)";
            return 12029;
        });
    std::string reply;
    ASSERT_EQ(DeliveryFeeCheck(reply, Request("바로고강남")), 0);
    EXPECT_EQ(TaggedValue(reply, "DLVY_CHARGE"), "3500");
    EXPECT_EQ(TaggedValue(reply, "DLVY_SURCHARGE"), "500");
    EXPECT_EQ(TaggedValue(reply, "DISTANCE"), "1500");
    // A 1.5 km distance becomes 1500 m. The shop's 정체 maps to reception status 2, as it does for
    // Daligo.
    EXPECT_EQ(TaggedValue(reply, "RECEPTION_STATUS"), "2");
    EXPECT_EQ(TaggedValue(reply, "PICKUP_MIN_TIME"), "10,20");

    // A failure without a code of the agency's own still reads as one.
    EXPECT_EQ(DeliveryFeeCheck(reply, Request("바로고강남")), 12029);
    // With an empty agency code, the client's return value of 12029 stands as the result code,
    // written in full rather than cut to four characters.
    EXPECT_EQ(reply,
              "<RESULT_CODE>12029</RESULT_CODE><MESSAGE>InternetConnect Fail(12029)</MESSAGE>"
              "<AGENCY_CODE>바로고강남</AGENCY_CODE>");
}

// Kilometres of any size come back as metres an int holds: a distance beyond it is the
// largest, never an undefined conversion.
TEST_F(FeeCheck, AnyDistanceInKilometresBecomesWholeMetres) {
    Link("바로고강남", "B-1");
    auto& barogo = Install<MockBarogo>(AgencyFamily::Barogo);
    struct Case {
        const char* kilometres;
        const char* metres;
    };
    // A distance beyond int clamps to int's limit at either end, and text that is not a number
    // reads as 0. 2147483.6475 km is 2147483647.5 m, which truncates to int's largest value.
    // Leading space and trailing letters after the number are tolerated, as " 12.3456km" shows by
    // giving 12345.
    const Case cases[] = {
        {"1.2345", "1234"},
        {"1e300", "2147483647"},
        {"-1e300", "-2147483648"},
        {"nan", "0"},
        {"abc", "0"},
        {"2147483.6475", "2147483647"},
        // A decimal is read as written: binary floating point makes 0.57 km 569 m.
        {"0.57", "570"},
        {" 12.3456km", "12345"},
        {"-0.5", "-500"},
        {"3", "3000"},
        {".25", "250"},
        {"1e3", "1000000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kilometres);
        EXPECT_CALL(barogo, DeliveryFeeCheck(_, _))
            .WillOnce([&](BarogoFeeRequest& r, AgencyResultText&) {
                r.dvry_distance = c.kilometres;
                return 0;
            });
        // Each distance case also needs its shop query, because Barogo asks for one after every
        // successful fee call.
        EXPECT_CALL(barogo, ShopInfo(_, _)).WillOnce(Return(0));
        std::string reply;
        ASSERT_EQ(DeliveryFeeCheck(reply, Request("바로고강남")), 0);
        EXPECT_EQ(TaggedValue(reply, "DISTANCE"), c.metres);
    }
}

TEST_F(FeeCheck, FailureRepliesNeverReadAsSuccess) {
    Link("달리고", "D-1");
    Link("자바라", "J-1");
    auto& daligo = Install<MockDaligo>(AgencyFamily::Daligo);
    EXPECT_CALL(daligo, DeliveryFeeCheck(_, _, _))
        .WillOnce([](int, DaligoFeeRequest&, AgencyResult& result) {
            result.code = 7;
            result.message = "영업시간이 아닙니다";
            return 7;
        })
        .WillOnce([](int, DaligoFeeRequest&, AgencyResult& result) {
            result.message = "Parsing fail";
            return -1;
        });
    auto& combineNet = Install<MockTextAgency>(AgencyFamily::CombineNet);
    EXPECT_CALL(combineNet, DeliveryFeeCheck(_, _)).WillOnce([](FeeRequest& r, std::string& reply) {
        EXPECT_EQ(r.link_code, "J-1");
        reply = "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>점검중</MESSAGE>";
        return 5;
    });

    std::string reply;
    EXPECT_EQ(DeliveryFeeCheck(reply, Request("달리고")), 7);
    // The reply carries the code as the family returned it ("7"). The log line pads it to four
    // digits ("0007").
    EXPECT_EQ(reply,
              "<RESULT_CODE>7</RESULT_CODE><MESSAGE>영업시간이 아닙니다</MESSAGE><AGENCY_CODE>"
              "달리고</AGENCY_CODE>");
    EXPECT_TRUE(
        Logged("ERROR   2026-12-12 10:30:00 DeliveryFeeCheck fail.[0007]: 영업시간이 "
               "아닙니다\n"));

    // A client's -1 becomes the failed-read code, written as "-001".
    EXPECT_EQ(DeliveryFeeCheck(reply, Request("달리고")), -1);
    EXPECT_EQ(TaggedValue(reply, "RESULT_CODE"), "-001");

    EXPECT_EQ(DeliveryFeeCheck(reply, Request("자바라")), 5);
    // The text family's own reply claimed 0000. It is replaced by the client's return value 5,
    // padded to 0005, while its message is kept and the agency code is added.
    EXPECT_EQ(reply,
              "<RESULT_CODE>0005</RESULT_CODE><MESSAGE>점검중</MESSAGE><AGENCY_CODE>자바라"
              "</AGENCY_CODE>");

    // An agency code that is not linked gives -3 and no client call. The log line adds the code in
    // quotes.
    EXPECT_EQ(DeliveryFeeCheck(reply, Request("강남바로고")), -3);
    EXPECT_EQ(reply,
              "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>Invalid Agency Code.</MESSAGE>"
              "<AGENCY_CODE>강남바로고</AGENCY_CODE>");
    EXPECT_TRUE(Logged("DeliveryFeeCheck fail.[-003]: Invalid Agency Code.'강남바로고'"));
}

// A failure line's brackets hold the result, but "***" where a reader took it from the agency's
// code and that code reads as a phone: a mobile number in a code, read as a number, is its 10
// digits after the "0". The code as the family holds it: a text, or a number (Daligo).
TEST_F(FeeCheck, AFailureLinesNumberTakenFromAPhoneIsMasked) {
    Link("모아콜역삼", "M-1");
    Link("달리고", "D-1");
    struct Case {
        std::string code;
        int result;
        const char* bracket;
    };
    // Codes that read as numbers are padded to four digits with their sign ("E100" reads as
    // nothing, so -2 becomes "-002"). An empty code falls back to the client's own return value. A
    // code whose digits read as a phone number is masked. When the program's own negative result
    // stands beside a phone-like code, that result is shown instead.
    const Case textCodes[] = {
        {"0401", 401, "0401"},
        {"E100", -2, "-002"},
        {"", 12002, "12002"},  // the runner's code
        {"12002", 12002, "12002"},
        {"01055556666", 1055556666, "***"},
        {"1055556666", 1055556666, "***"},
        {"050455556666", std::numeric_limits<int>::max(), "***"},  // clamped as it is read
        {"0504-5555-6666", 504, "***"},
        {"010-5555-6666", 10, "***"},
        {"0082-10-5555-6666", 82, "***"},
        // A landline's number, a short one's: neither a phone by itself, but read from one.
        {"0255556666", 255556666, "***"},
        {"025556666", 25556666, "***"},
        {"8201055556666", std::numeric_limits<int>::max(), "***"},
        {"9999", 9999, "9999"},
        {"-1", -1, "-001"},
        {"01055556666", -3, "-003"},  // the program's own result beside the code
        {"T01055556666", -1, "-001"},
        // Read by no rule of the readers, but a phone as a number.
        {"T01055556666", 1055556666, "***"},
    };
    // Points at the case being run, so the single WillRepeatedly action can answer each loop
    // iteration differently.
    const Case* asked = nullptr;
    auto& moacall = Install<MockMoacall>(AgencyFamily::Moacall);
    EXPECT_CALL(moacall, DeliveryFeeCheck(_, _))
        .Times(static_cast<int>(std::size(textCodes)))
        .WillRepeatedly([&](MoacallFeeRequest&, AgencyResultText& result) {
            result.code = asked->code;
            result.message = "거절";
            return asked->result;
        });
    for (const Case& c : textCodes) {
        SCOPED_TRACE(c.code);
        asked = &c;
        // Only the text logged after this point is compared, so each case must add exactly one
        // failure line.
        const std::size_t from = Log().size();
        std::string reply;
        EXPECT_EQ(DeliveryFeeCheck(reply, Request("모아콜역삼")), c.result);
        EXPECT_EQ(Log().substr(from),
                  std::string("ERROR   2026-12-12 10:30:00 DeliveryFeeCheck fail.[") + c.bracket +
                      "]: 거절\n");
    }

    // Daligo holds its code as an int: 7 pads to 0007, and a number that reads as a mobile number
    // without its leading 0 is masked.
    const Case numberCodes[] = {{"7", 7, "0007"}, {"1055556666", 1055556666, "***"}};
    auto& daligo = Install<MockDaligo>(AgencyFamily::Daligo);
    EXPECT_CALL(daligo, DeliveryFeeCheck(_, _, _))
        .Times(static_cast<int>(std::size(numberCodes)))
        .WillRepeatedly([&](int, DaligoFeeRequest&, AgencyResult& result) {
            result.code = asked->result;
            result.message = "거절";
            return asked->result;
        });
    for (const Case& c : numberCodes) {
        SCOPED_TRACE(c.code);
        asked = &c;
        std::string reply;
        EXPECT_EQ(DeliveryFeeCheck(reply, Request("달리고")), c.result);
        EXPECT_TRUE(Logged(std::string("DeliveryFeeCheck fail.[") + c.bracket + "]: 거절\n"));
    }
    // No fragment of the masked numbers may appear anywhere in the log, including in the
    // reply-side lines.
    for (const char* run : {"55556666", "25556666", "02555666", "20105555"})
        EXPECT_FALSE(Logged(run)) << run;
}

TEST_F(FeeCheck, TextFamiliesWriteTheirOwnReply) {
    Link("생각대로", "P2P", "02-1");
    auto& saeng = Install<MockSaenggakdaero>(AgencyFamily::Saenggakdaero);
    EXPECT_CALL(saeng, DeliveryFeeCheck(_, _, _))
        .WillOnce([](FeeRequest& r, AgencyInfo agency, std::string& reply) {
            EXPECT_EQ(r.link_code, "P2P");
            EXPECT_EQ(agency.shop_phone, "02-1");
            EXPECT_EQ(r.order_price, 21000);
            reply = "<RESULT_CODE>0000</RESULT_CODE><DLVY_CHARGE>4000</DLVY_CHARGE>";
            return 0;
        });
    std::string reply = "before";
    ASSERT_EQ(DeliveryFeeCheck(reply, Request("생각대로")), 0);
    EXPECT_EQ(reply, "<RESULT_CODE>0000</RESULT_CODE><DLVY_CHARGE>4000</DLVY_CHARGE>");
    // When the text family succeeds, nothing is logged under DeliveryFeeCheck, and its reply
    // replaces the caller's string unchanged.
    EXPECT_FALSE(Logged("DeliveryFeeCheck"));

    reply = "before";
    // This code was never linked here, yet it returns 0 without calling any client and leaves the
    // caller's reply as it was.
    EXPECT_EQ(DeliveryFeeCheck(reply, Request("ZCALL9")), 0);
    EXPECT_EQ(reply, "before");
}

}  // namespace
