/*
 * Covers agency-name rules and the delivery report that the server fixture captures. Free-form
 * agency names reduce to a brand through an ordered table. A test store needs its brand and its
 * code together. FindAgency returns the first entry added under a code. ReportDeliveryInfo posts
 * one JSON body per call and logs success or failure with the agency, status and charge.
 */
#include "platform/delivery_report.h"

#include <gtest/gtest.h>

#include "platform/platform_server.h"
#include "server_fixture.h"

namespace {

// The cases fix the matching order: the longer "v2" brand is tried before its shorter prefix, and
// a suffixed brand is kept whole. A name that matches no brand comes back unchanged, including one
// whose brand appears only after its first characters. An empty name maps to an empty name.
TEST(AgencyNames, NormalizeToTheFirstMatchingBrand) {
    const std::pair<const char*, const char*> cases[] = {
        {"바로고(강남지사)", "바로고"},
        {"바로고", "바로고"},
        {"행복콜", "빠른배송"},
        {"행복콜(역삼)", "빠른배송"},
        {"빠른배송v2(분당)", "빠른배송v2"},
        {"빠른배송(분당)", "빠른배송"},
        {"영웅배송(신)_01", "영웅배송(신)"},
        {"영웅배송", "영웅배송"},  // the old brand is no prefix of the new one
        {"TNB서울", "TNB"},
        {"런앤런", "런"},
        {"부릉1", "부릉"},
        {"토마토딜리버리", "토마토딜리버리"},
        {"자바라", "자바라"},
        {"강남바로고", "강남바로고"},
        {"", ""},
    };
    // Streaming the input name labels each failing case.
    for (const auto& [name, brand] : cases) EXPECT_EQ(NormalizeAgencyName(name), brand) << name;
}

// Only the exact brand paired with one of its own codes counts. The same code under another brand,
// or the brand with a suffix, is an ordinary store.
TEST(AgencyNames, TestStoresNeedBrandAndCodeTogether) {
    EXPECT_TRUE(IsTestStore("부릉", "12345"));
    EXPECT_FALSE(IsTestStore("부릉", "12346"));
    EXPECT_TRUE(IsTestStore("딜버", "6"));
    EXPECT_TRUE(IsTestStore("토마토딜리버리", "375-14535"));
    EXPECT_TRUE(IsTestStore("날라가", "BS000125"));
    EXPECT_FALSE(IsTestStore("바로고", "12345"));  // a test code under another brand
    EXPECT_FALSE(IsTestStore("부릉(강남)", "12345"));
}

// The second emplace under the repeated code must not change which entry is found: the one added
// first ("newest") wins. A prefix of a code finds nothing.
TEST(AgencyNames, FindAgencyGivesTheFirstEntryOfTheCode) {
    AgencyMap map;
    auto add = [&](const char* code, const char* link) {
        auto info = std::make_unique<AgencyInfo>();
        info->agency_code = code;
        info->link_code = link;
        map.emplace(code, std::move(info));
    };
    add("부릉1", "newest");
    add("부릉1", "older");
    add("바로고2", "b");
    auto found = FindAgency(map, "부릉1");
    ASSERT_NE(found, map.end());
    EXPECT_EQ(found->second->link_code, "newest");
    EXPECT_EQ(FindAgency(map, "부릉"), map.end());
    // std::as_const makes this call go through the const overload.
    EXPECT_EQ(FindAgency(std::as_const(map), "바로고2")->second->link_code, "b");
}

class DeliveryReport : public ServerFixture {};

// Status 4 becomes STATUS "1" and a test-store pair becomes TYPE TEST_ZENTOBA. Inside the body,
// the trace number is MakeTraceNo() followed by a comma.
TEST_F(DeliveryReport, CompletedDeliveryOfATestStore) {
    ReportDeliveryInfo(4, 3500, "부릉", "12345");
    auto sent = reports.Reports();
    ASSERT_EQ(sent.size(), 1u);
    const std::string trace = MakeTraceNo() + ",";
    EXPECT_EQ(sent[0].request.body,
              "{ \"header\": {\"TRACE_NO\" : \"" + trace +
                  "\",\"APP_KEY\" : \"0B391D89349AE2895A0715D9DE6B38D9\",\"SERVICE_CODE\" : "
                  "\"DELIVERY\"},\"body\" : {\"TYPE\" : \"TEST_ZENTOBA\",\"NAME\" : \"부릉\","
                  "\"PRICE\" : \"3500\",\"STATUS\" : \"1\"}}");
    EXPECT_EQ(sent[0].Header("TRACE_NO").size(), 18u);
    EXPECT_EQ(sent[0].request.method, "POST");
    EXPECT_EQ(sent[0].request.Header("Content-Type"), "application/json");
    EXPECT_NE(
        Log().find("INFO    2026-12-12 10:30:00 [CDeliveryDlg][ReportDeliveryInfo] Report "
                   "Success - AgencyName : 부릉 Delivery Status : 4 Delivery Charge : 3500\n"),
        std::string::npos)
        << Log();
}

// Status 5 becomes STATUS "0" and a normal store gets TYPE ZENTOBA. A zero charge is still sent,
// as the text "0".
TEST_F(DeliveryReport, CancelledDeliveryOfAStoreAndAFailedReport) {
    ReportDeliveryInfo(5, 0, "바로고", "B-77\"x");
    auto sent = reports.Reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Body("TYPE"), "ZENTOBA");
    EXPECT_EQ(sent[0].Body("NAME"), "바로고");
    EXPECT_EQ(sent[0].Body("PRICE"), "0");
    EXPECT_EQ(sent[0].Body("STATUS"), "0");

    // With the peer stopped the second report cannot be delivered. It must leave a FAIL line
    // carrying the same name, status and charge.
    reports.Peer().Stop();
    ReportDeliveryInfo(4, 4000, "생각대로", "X");
    EXPECT_NE(Log().find("[CDeliveryDlg][ReportDeliveryInfo] Report FAIL - AgencyName : 생각대로 "
                         "Delivery Status : 4 Delivery Charge : 4000"),
              std::string::npos);
}

// The quote and backslash must be escaped in the JSON so that Body reads back the exact name.
TEST_F(DeliveryReport, NamesAreEscapedInTheReport) {
    ReportDeliveryInfo(4, 100, "달\"리\\고", "x");
    auto sent = reports.Reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Body("NAME"), "달\"리\\고");
}

}  // namespace
