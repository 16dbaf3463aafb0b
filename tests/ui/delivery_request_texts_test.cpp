/*
 * Checks the request texts sent to the delivery agency (cancel, submit, modify, fee check) and the
 * delivery codes made from the clock. Each request is a head such as "REQDL0001 " followed by
 * <NAME>value</NAME> elements. CalledOrder gives the order as the call dialog holds it, and kBoxes
 * gives the three address texts staff see. Elements splits a request after its head and fails the
 * test on any gap or unread tail. The tests pin the names and order of the elements, how pickup
 * minutes become a bare number, that typed text cannot add elements, and how the fee check builds
 * addresses from the order's parts.
 */
#include "ui/delivery_request_texts.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/tagged_text.h"
#include "delivery_order.h"
#include "support/fake_clock.h"

namespace {

// The delivery order as the call dialog holds it before 배달요청: agency fields taken over, the
// fee check answered, a pickup time chosen.
OrderRecord CalledOrder() {
    OrderRecord order = DeliveryOrder();
    OrderDeliveryPart& d = order.delivery;
    d.agc_code = "배달요강남";
    d.dlvy_code = "261212103000042";
    d.order_total_price = "21000";
    d.dlvy_base_charge = "3000";
    d.dlvy_surcharge = "500";
    d.distance = "1200";
    d.prepare_time = "20분";
    return order;
}

const DeliveryAddressBoxes kBoxes{"서울 강남구 역삼동 123-4", "서울 강남구 테헤란로 12",
                                  "3층 301호"};

// The elements of a request after its head, in order: (name, value as written).
std::vector<std::pair<std::string, std::string>> Elements(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> elements;
    // The backreference makes each element close with its own name. Values cannot hold '<', so an
    // escaped value matches, while a raw tag inside a value would break the count.
    static const std::regex element("<([A-Z_0-9]+)>([^<]*)</\\1>");
    // The heads used here, "REQDL0001 " and its siblings, are ten characters long, so the body
    // starts at the first element.
    const std::string body = text.substr(10);
    auto begin = std::sregex_iterator(body.begin(), body.end(), element);
    std::size_t covered = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        // Each match must start where the previous one ended: the first at 0, the next right after
        // </AGENCY_CODE>. Any stray text between elements is reported.
        EXPECT_EQ(static_cast<std::size_t>(it->position()), covered) << "gap before " << (*it)[1];
        covered = it->position() + it->length();
        elements.emplace_back((*it)[1], (*it)[2]);
    }
    EXPECT_EQ(covered, body.size()) << "unread tail: " << body.substr(covered);
    return elements;
}

const std::vector<std::string> kDeliveryElementNames = {
    "AGENCY_CODE",        "DLVY_CODE",      "CUSTOMER_PHONE",
    "RCVR_PHONE",         "JIBUN_ADDR",     "JIBUN_ADDR_DETAIL1",
    "JIBUN_ADDR_DETAIL2", "ROAD_ADDR",      "ROAD_ADDR_DETAIL1",
    "ROAD_ADDR_DETAIL2",  "GPS_X",          "GPS_Y",
    "ORDER_PRICE",        "MEMO",           "PAY_TYPE",
    "DLVY_CHARGE",        "DLVY_SURCHARGE", "DISTANCE",
    "PREPARE_TIME",       "DELAY",          "RESERVE_TIME",
    "RIDER_NAME",         "RIDER_PHONE"};

TEST(DeliveryRequestTextsTest, CancelTextIsTheHeadAndTwoElements) {
    const OrderRecord order = CalledOrder();
    EXPECT_EQ(DeliveryCancelText(order),
              "REQDL0003 <AGENCY_CODE>배달요강남</AGENCY_CODE>"
              "<DLVY_CODE>261212103000042</DLVY_CODE>");
}

TEST(DeliveryRequestTextsTest, SubmitSendsTwentyThreeElementsInOrderAndTheMinutesAsANumber) {
    OrderRecord order = CalledOrder();
    const std::string text = DeliverySubmitText(order, kBoxes);
    ASSERT_EQ(text.rfind("REQDL0001 <AGENCY_CODE>", 0), 0u) << text;
    const auto elements = Elements(text);
    // Submit carries all 23 elements even when values are empty: the second detail fields, DELAY,
    // RESERVE_TIME and the rider's two.
    ASSERT_EQ(elements.size(), 23u);
    std::vector<std::string> names;
    for (const auto& [name, value] : elements) names.push_back(name);
    EXPECT_EQ(names, kDeliveryElementNames);
    // Both address details get the detail box. ORDER_PRICE is the delivery part's 21000, not the
    // order's 31000. MEMO is the delivery memo, and "20분" goes out as 20.
    const std::vector<std::string> values = {"배달요강남",
                                             "261212103000042",
                                             "050-1234-5678",
                                             "050-1234-5678",
                                             "서울 강남구 역삼동 123-4",
                                             "3층 301호",
                                             "",
                                             "서울 강남구 테헤란로 12",
                                             "3층 301호",
                                             "",
                                             "127.0365",
                                             "37.5006",
                                             "21000",
                                             "문 앞에 두고 벨 눌러주세요",
                                             "2",
                                             "3000",
                                             "500",
                                             "1200",
                                             "20",
                                             "",
                                             "",
                                             "",
                                             ""};
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(elements[i].second, values[i]) << elements[i].first;
    // The order keeps the minutes without their unit.
    EXPECT_EQ(order.delivery.prepare_time, "20");
}

TEST(DeliveryRequestTextsTest, ModifySendsTheChosenPickupTimesNumberAndTheStoredCode) {
    OrderRecord order = CalledOrder();
    // Each pair is the picker's text and what is sent: the unit is dropped, and an empty or
    // unit-only choice sends 0.
    for (const auto& [chosen, sent] : std::vector<std::pair<std::string, std::string>>{
             {"15분", "15"}, {"30", "30"}, {"", "0"}, {"분", "0"}}) {
        const std::string text = DeliveryModifyText(order, kBoxes, chosen);
        ASSERT_EQ(text.rfind("REQDL0002 ", 0), 0u);
        const auto elements = Elements(text);
        ASSERT_EQ(elements.size(), 23u);
        // The code sent is the one already stored in the order.
        EXPECT_EQ(elements[1].second, "261212103000042");
        EXPECT_EQ(elements[18], (std::pair<std::string, std::string>{"PREPARE_TIME", sent}))
            << chosen;
    }
    EXPECT_EQ(order.delivery.prepare_time, "20분");  // a modify leaves the order's own
}

TEST(DeliveryRequestTextsTest, WhatStaffTypeCannotBreakTheText) {
    OrderRecord order = CalledOrder();
    order.dlvy_memo = "<MEMO>벨</MEMO> & 문앞";
    DeliveryAddressBoxes boxes = kBoxes;
    // The detail tries to close its own element and open a second DLVY_CODE; the memo carries its
    // own tags and an ampersand.
    boxes.detail = "3층</JIBUN_ADDR_DETAIL1><DLVY_CODE>X";
    const std::string text = DeliverySubmitText(order, boxes);
    // There are still 23 elements, and TaggedValue reads back exactly what was typed, while the
    // raw text holds the brackets as &lt; and &gt;.
    EXPECT_EQ(Elements(text).size(), 23u);
    EXPECT_EQ(TaggedValue(text, "MEMO"), "<MEMO>벨</MEMO> & 문앞");
    EXPECT_EQ(TaggedValue(text, "JIBUN_ADDR_DETAIL1"), boxes.detail);
    EXPECT_EQ(TaggedValue(text, "ROAD_ADDR_DETAIL1"), boxes.detail);
    EXPECT_EQ(TaggedValue(text, "DLVY_CODE"), "261212103000042");
    EXPECT_NE(text.find("3층&lt;/JIBUN_ADDR_DETAIL1&gt;&lt;DLVY_CODE&gt;X"), std::string::npos);
}

TEST(DeliveryRequestTextsTest, FeeCheckComposesTheAddressFromTheOrdersParts) {
    OrderRecord order = CalledOrder();
    AgencyInfo chosen;
    // This agency differs from the order's agc_code, to show the given one wins.
    chosen.agency_code = "바로고강남";
    // The agency asked is the one given, whatever agency the order was called at before.
    EXPECT_EQ(
        DeliveryFeeCheckText(order, chosen),
        "REQDL0004 <AGENCY_CODE>바로고강남</AGENCY_CODE>"
        "<JIBUN_ADDR>서울 강남구 역삼동 123-4</JIBUN_ADDR>"
        "<JIBUN_ADDR_DETAIL1>3층 "
        "301호</JIBUN_ADDR_DETAIL1><JIBUN_ADDR_DETAIL2></JIBUN_ADDR_DETAIL2>"
        "<ROAD_ADDR>서울 강남구 테헤란로 12</ROAD_ADDR>"
        "<ROAD_ADDR_DETAIL1>3층 301호</ROAD_ADDR_DETAIL1><ROAD_ADDR_DETAIL2></ROAD_ADDR_DETAIL2>"
        "<GPS_X>127.0365</GPS_X><GPS_Y>37.5006</GPS_Y><ORDER_PRICE>21000</ORDER_PRICE>");

    // Without its first part, the composed address begins with a blank.
    order.delivery.jibun_addr1.clear();
    order.delivery.road_addr.clear();
    const std::string text = DeliveryFeeCheckText(order, chosen);
    EXPECT_EQ(TaggedValue(text, "AGENCY_CODE"), "바로고강남");
    EXPECT_EQ(TaggedValue(text, "JIBUN_ADDR"), " 강남구 역삼동 123-4");
    EXPECT_EQ(TaggedValue(text, "ROAD_ADDR"), " 강남구 12");
    // The fee check always has 10 elements, even for a default order and agency.
    EXPECT_EQ(Elements(text).size(), 10u);

    OrderRecord empty;
    EXPECT_EQ(Elements(DeliveryFeeCheckText(empty, AgencyInfo{})).size(), 10u);
}

TEST(DeliveryRequestTextsTest, DeliveryCodeIsTheClicksTimeAndThreeRandomDigits) {
    FakeClock clock;
    SetClock(&clock);
    // The first six fields are what the code must start with as yymmddhhmmss: 240305070809.
    clock.SetNow({2024, 3, 5, 7, 8, 9, 0, 2});
    std::set<std::string> tails;
    for (int i = 0; i < 50; ++i) {
        const std::string code = NewDeliveryCode();
        ASSERT_TRUE(std::regex_match(code, std::regex("240305070809[0-9]{3}"))) << code;
        tails.insert(code.substr(12));
    }
    // With the clock fixed, only the three-digit tail can vary, so more than one distinct tail
    // across 50 calls shows it changes.
    EXPECT_GT(tails.size(), 1u);
    // Clearing the clock keeps the fake from reaching later tests.
    SetClock(nullptr);
}

}  // namespace
