/*
 * Exercises the agency's order, status and store functions against a fake peer that records every
 * request and answers with canned replies. The fixture supplies one shop and one order whose link
 * code, shop phone and delivery code agree, so a submit, a later change and a status search all
 * address the same order. Each test queues its reply with Peer().Enqueue before the call it should
 * answer. It then compares the exact JSON body the fake received, the tagged reply text, the
 * fields written back into the request or record, and the log lines with their levels and masking.
 */
#include "agencies/saenggakdaero.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "agency_fixture.h"
#include "core/tagged_text.h"
#include "support/page_outline.h"
#include "support/yeoksam_delivery.h"

namespace {

// A JSON array of the rows.
Json::Value ListOf(std::initializer_list<Json::Value> rows) {
    // Rows keep the order given here, so the first argument is the row a status search reads.
    Json::Value list(Json::arrayValue);
    for (const Json::Value& row : rows) list.append(row);
    return list;
}

// Fixed request data shared by every test; Agency and Order carry the same link code and shop
// phone, so calls built from either reach the same shop at the fake.
class SaenggakdaeroTest : public AgencyFixture {
  protected:
    // Tests compare this with the key the fake recorded, and check that the log never contains it.
    static std::string Key() { return GetSetting("keys", "saenggakdaero_key"); }
    // The exact prefix of every request body, including the spacing after each colon, since tests
    // compare whole bodies byte for byte; callers append the body object and the final closing
    // brace.
    static std::string Envelope(const char* service) {
        return R"({"header": {"FORMAT": "JSON","KEY": ")" + Key() + R"(","TRACE_NO": ")" + Stamp() +
               R"(","SERVICE_CODE": ")" + service + R"("},"body": )";
    }
    static AgencyInfo Agency() {
        AgencyInfo a;
        // Code and name are the same text, which is also what the replies carry in AGENCY_CODE.
        a.agency_code = a.agency_name = "생각대로";
        a.link_code = "SG-1";
        a.shop_phone = "02-555-0101";
        return a;
    }
    // Detail1 and detail2 are sent joined by one space, the customer phone fills both phone
    // members, and pay_type 1 is sent as pay code "1".
    static DeliveryRequest Order() {
        DeliveryRequest r;
        r.link_code = "SG-1";
        r.shop_phone = "02-555-0101";
        r.agency_code = "생각대로";
        r.dlvy_code = "261212103000123";
        r.cust_phone = "010-1234-5678";
        r.jibun_addr = "서울 강남구 역삼동 823";
        r.jibun_addr_detail1 = "101동";
        r.jibun_addr_detail2 = "1203호";
        r.road_addr = "서울 강남구 테헤란로 152";
        r.gps_x = "127.0366";
        r.gps_y = "37.5012";
        r.order_price = 21000;
        r.dlvy_charge = 3000;
        r.dlvy_surcharge = 500;
        r.prepare_time = 20;
        r.memo = "문 앞에 두세요";
        r.pay_type = 1;
        return r;
    }
    // Failure texts carry no DLVY_CODE tag, unlike Accepted, so a test that compares the whole
    // reply also proves no code was taken.
    static std::string Failure(const std::string& code, const std::string& message) {
        return "<RESULT_CODE>" + code + "</RESULT_CODE><MESSAGE>" + message +
               "</MESSAGE><AGENCY_CODE>생각대로</AGENCY_CODE>";
    }
    // The default equals Order's dlvy_code, which is the code a successful submit reports.
    static std::string Accepted(const std::string& dlvyCode = "261212103000123") {
        return "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>생각대로"
               "</AGENCY_CODE><DLVY_CODE>" +
               dlvyCode + "</DLVY_CODE>";
    }
    // The row of the agency's order detail.
    static Json::Value Row(const std::string& state) {
        // Only the state code is set; a row with no amounts reads as total 0 and pay class -1 in
        // the status cases.
        Json::Value row(Json::objectValue);
        row["DVRY_STATUS_CODE"] = state;
        return row;
    }
    // The list is serialized into a quoted string inside DATA_LIST, the form the status search is
    // expected to read.
    FakeReply Detail(const Json::Value& list) {
        return FakeReply::Json(
            FakeSaenggakdaero::ReplyText("0000", "정상처리", FakeSaenggakdaero::QuotedList(list)));
    }
    // Fills the keys from Order, so the search asks for the order a submit left at the fake.
    int Status(DeliveryStatusRecord& s, std::string& reply) {
        s.link_code = "SG-1";
        s.agency_code = "생각대로";
        s.dlvy_code = "261212103000123";
        return SaenggakdaeroDeliveryStatusSearch(s, Agency(), reply);
    }
};

TEST_F(SaenggakdaeroTest, SubmitSendsEveryMemberAsTextInTheEnvelope) {
    DeliveryRequest r = Order();
    std::string reply;
    // Zero means success; on failure the reply and the whole log are printed to help find the
    // cause.
    ASSERT_EQ(SaenggakdaeroDeliverySubmit(r, Agency(), reply), 0) << reply << Log();

    const auto sent = saenggakdaero.Requests();
    // One submit makes exactly one exchange.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request.method, "POST");
    EXPECT_EQ(sent[0].request.target, "/BrundellApi/orders");
    EXPECT_EQ(sent[0].request.Header("Content-Type"), "application/json");
    // Every value, numbers included, is sent as a JSON string; the two detail lines become "101동
    // 1203호", and in_DVRY_REQ_TIME is the first 14 characters of the stamp.
    const std::string body =
        Envelope("API_DVRY_INPUT_ORDER") +
        R"({"in_ACTION_KIND": "1","in_ORDER_CODE": "261212103000123","in_SHOP_CODE": "SG-1",)"
        R"("in_SHOP_TEL": "02-555-0101","in_ORDER_CU_TEL": "010-1234-5678","in_ORDER_RCV_TEL": )"
        R"("010-1234-5678","in_TARGET_ADDR1": "서울 강남구 역삼동 823","in_TARGET_ADDR2": )"
        R"("101동 1203호","in_TARGET_ADDR_NEW": "서울 강남구 테헤란로 152","in_TARGET_GPS_X": )"
        R"("127.0366","in_TARGET_GPS_Y": "37.5012","in_PAY_BANK": "0","in_ORDER_AMT": "21000",)"
        R"("in_DELIVERY_AMT": "3000","in_EXTRA_AMT": "500","in_PRE_ORDER_YN": "N",)"
        R"("in_PRE_ORDER_DATE": "","in_COOK_TIME": "20","in_ORDER_DATA": "","in_DVRY_MSPC": )"
        R"("문 앞에 두세요","in_DVRY_REQ_TIME": ")" +
        Stamp().substr(0, 14) +
        R"(","in_ORDER_RCV_NAME": "","in_PAY_CASH": "0","in_PAY_CARD": "0","in_PAY_GBN": "1"}})";
    EXPECT_EQ(sent[0].request.body, body);
    EXPECT_EQ(sent[0].key, Key());
    EXPECT_EQ(reply, Accepted());
    // request_text keeps the exact body that was sent, envelope included.
    EXPECT_EQ(r.request_text, body);
    EXPECT_EQ(r.answered_dlvy_code, "261212103000123");
    // A successful submit logs one debug line with its message masked as "***", and no [SEND] text
    // at any level.
    EXPECT_TRUE(LoggedLine('d', "DeliverySubmit[0]: ***"));
    EXPECT_FALSE(Logged("[SEND]"));
}

TEST_F(SaenggakdaeroTest, SejongAddressesNameTheirCityTwice) {
    struct Case {
        const char* jibun;
        const char* road;
        const char* sentJibun;
        const char* sentRoad;
    };
    // A parcel address starting with the city name, after any leading spaces, gets that name and a
    // space put in front of both addresses, e.g. "세종시 보람동 1" becomes "세종시 세종시 보람동 1". An empty
    // road becomes the prefix plus a space. Leading spaces stay inside, after the added prefix.
    // The name inside a street leaves the address unchanged, and only the parcel address decides,
    // so an empty parcel address with a city road is left alone.
    const Case cases[] = {
        {"세종시 보람동 1", "세종시 한누리대로 2", "세종시 세종시 보람동 1",
         "세종시 세종시 한누리대로 2"},
        {"세종특별자치시 한솔동 123", "", "세종특별자치시 세종특별자치시 한솔동 123",
         "세종특별자치시 "},
        {"  세종시 보람동 1", "세종시 한누리대로 2", "세종시   세종시 보람동 1",
         "세종시 세종시 한누리대로 2"},
        {"서울 강남구 역삼동 1", "서울 강남구 테헤란로 2", "서울 강남구 역삼동 1",
         "서울 강남구 테헤란로 2"},
        {"서울 세종로 1", "서울 세종대로 2", "서울 세종로 1", "서울 세종대로 2"},
        {"", "세종시 한누리대로 2", "", "세종시 한누리대로 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jibun);
        std::string jibun = c.jibun, road = c.road;
        ApplySejongRule(jibun, road);
        EXPECT_EQ(jibun, c.sentJibun);
        EXPECT_EQ(road, c.sentRoad);
    }

    // Submit and modify send them so, and change the request's fields in place.
    for (const bool modify : {false, true}) {
        DeliveryRequest r = Order();
        r.jibun_addr = "세종시 보람동 1";
        r.road_addr = "세종시 한누리대로 2";
        std::string reply;
        ASSERT_EQ(modify ? SaenggakdaeroDeliveryModify(r, Agency(), reply)
                         : SaenggakdaeroDeliverySubmit(r, Agency(), reply),
                  0);
        const auto sent = saenggakdaero.Requests().back();
        EXPECT_EQ(sent.Member("in_TARGET_ADDR1"), "세종시 세종시 보람동 1");
        EXPECT_EQ(sent.Member("in_TARGET_ADDR_NEW"), "세종시 세종시 한누리대로 2");
        EXPECT_EQ(r.jibun_addr, "세종시 세종시 보람동 1");
        EXPECT_EQ(r.road_addr, "세종시 세종시 한누리대로 2");
    }
}

TEST_F(SaenggakdaeroTest, DetailsAndPayCodesAsTheAgencyReadsThem) {
    struct Case {
        const char* detail1;
        const char* detail2;
        int payType;
        const char* addr2;
        const char* payCode;
    };
    // The second detail line is always appended after one space, even when either part is empty,
    // e.g. "101동" and "" give "101동 ". Pay types 0, 1 and 2 are sent as codes "9", "1" and "7",
    // and -1 is sent as an empty code.
    const Case cases[] = {
        {"101동", "", 0, "101동 ", "9"},
        {"", "", 1, " ", "1"},
        {"101동", "1203호", 2, "101동 1203호", "7"},
        {"", "1203호", -1, " 1203호", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addr2);
        DeliveryRequest r = Order();
        r.jibun_addr_detail1 = c.detail1;
        r.jibun_addr_detail2 = c.detail2;
        r.pay_type = c.payType;
        std::string reply;
        ASSERT_EQ(SaenggakdaeroDeliverySubmit(r, Agency(), reply), 0);
        const auto sent = saenggakdaero.Requests().back();
        EXPECT_EQ(sent.Member("in_TARGET_ADDR2"), c.addr2);
        EXPECT_EQ(sent.Member("in_PAY_GBN"), c.payCode);
        // Whatever the pay type, the amounts by kind are the agency's to fill.
        EXPECT_EQ(sent.Member("in_PAY_BANK"), "0");
        EXPECT_EQ(sent.Member("in_PAY_CASH"), "0");
        EXPECT_EQ(sent.Member("in_PAY_CARD"), "0");
    }
}

TEST_F(SaenggakdaeroTest, ModifySendsNoShopPhoneAndLogsItsTextsAtDebug) {
    DeliveryRequest r = Order();
    // Set explicitly, so the empty in_SHOP_TEL below proves modify leaves the shop phone out.
    r.shop_phone = "02-555-0101";
    std::string reply;
    ASSERT_EQ(SaenggakdaeroDeliveryModify(r, Agency(), reply), 0);
    const auto sent = saenggakdaero.Requests().back();
    // Action kind 2 marks a change, where the submit sends 1.
    EXPECT_EQ(sent.Member("in_ACTION_KIND"), "2");
    EXPECT_EQ(sent.Member("in_SHOP_TEL"), "");
    // The member is still present with an empty value, not dropped from the body.
    EXPECT_NE(sent.request.body.find(R"("in_SHOP_TEL": "",)"), std::string::npos);
    EXPECT_EQ(reply, Accepted());
    // The change keeps the envelope it sent, as the submit does, for its request line.
    EXPECT_EQ(r.request_text, sent.request.body);
    // Modify records the body it sent but takes no delivery code from the reply.
    EXPECT_TRUE(r.answered_dlvy_code.empty());
    // The pair before the success line, key and customer's data masked.
    const std::string log = Log();
    // Unlike a submit, a modify logs its sent and received texts at DEBUG, before its result line.
    const std::size_t pair = log.find("DEBUG   2026-12-12 10:30:00 [SEND]");
    const std::size_t line = log.find("DeliveryModify[0]: 정상처리");
    ASSERT_NE(pair, std::string::npos);
    EXPECT_LT(pair, line);
    // The key shows as "***", and the customer's phone, address and memo never reach the log.
    EXPECT_NE(log.find(R"("KEY": "***")"), std::string::npos);
    EXPECT_EQ(log.find(Key()), std::string::npos);
    EXPECT_EQ(log.find("010-1234-5678"), std::string::npos);
    EXPECT_EQ(log.find("역삼동"), std::string::npos);
    EXPECT_EQ(log.find("문 앞에"), std::string::npos);
}

// Cancel builds its body from the stored OrderRecord rather than the request, with action kind 3
// and the order's memo.
TEST_F(SaenggakdaeroTest, CancelSendsTheOrderAsTheProgramHoldsIt) {
    OrderRecord order;
    order.dlvy_memo = "벨 누르지 마세요";
    OrderDeliveryPart& d = order.delivery;
    SetYeoksamDelivery(d);
    // Both sent addresses start with this part, so emptying it leaves a leading space in each, as
    // " 강남구 역삼동 823" below shows.
    d.jibun_addr1 = "";
    d.order_total_price = "21000";
    d.dlvy_base_charge = "3000";
    // The stored texts are sent as they are, so an empty surcharge goes out as "" where a submit
    // would send a number.
    d.dlvy_surcharge = "";
    // Only the leading digits are sent: "20분" gives "20", and an empty time gives "0" below.
    d.prepare_time = "20분";
    // Pay classes "0", "1" and "2" are sent as "9", "1" and "7", and an empty class as an empty
    // code, the same codes a submit uses for pay types.
    d.pay_class = "0";
    DeliveryCancelRequest r;
    r.link_code = "SG-1";
    r.agency_code = "생각대로";
    r.dlvy_code = "261212103000123";
    std::string reply;
    ASSERT_EQ(SaenggakdaeroDeliveryCancel(r, Agency(), order, reply), 0) << Log();
    EXPECT_EQ(
        saenggakdaero.Requests().back().request.body,
        Envelope("API_DVRY_INPUT_ORDER") +
            R"({"in_ACTION_KIND": "3","in_ORDER_CODE": "261212103000123","in_SHOP_CODE": "SG-1",)"
            R"("in_SHOP_TEL": "02-555-0101","in_ORDER_CU_TEL": "010-1234-5678",)"
            R"("in_ORDER_RCV_TEL": "010-1234-5678","in_TARGET_ADDR1": " 강남구 역삼동 823",)"
            R"("in_TARGET_ADDR2": "101동 1203호","in_TARGET_ADDR_NEW": " 강남구 테헤란로 152",)"
            R"("in_TARGET_GPS_X": "127.0366","in_TARGET_GPS_Y": "37.5012","in_PAY_BANK": "0",)"
            R"("in_ORDER_AMT": "21000","in_DELIVERY_AMT": "3000","in_EXTRA_AMT": "",)"
            R"("in_PRE_ORDER_YN": "N","in_PRE_ORDER_DATE": "","in_COOK_TIME": "20",)"
            R"("in_ORDER_DATA": "","in_DVRY_MSPC": "벨 누르지 마세요","in_DVRY_REQ_TIME": ")" +
            Stamp().substr(0, 14) +
            R"(","in_ORDER_RCV_NAME": "","in_PAY_CASH": "0","in_PAY_CARD": "0",)"
            R"("in_PAY_GBN": "9"}})");
    EXPECT_EQ(reply, Accepted());

    // A whole parcel address, and the pay codes of cash and card; no Sejong rule here.
    d.jibun_addr1 = "세종시";
    d.jibun_addr4 = "";
    d.prepare_time = "";
    for (const auto& [payClass, code] : std::initializer_list<std::pair<const char*, const char*>>{
             {"1", "1"}, {"2", "7"}, {"", ""}}) {
        d.pay_class = payClass;
        ASSERT_EQ(SaenggakdaeroDeliveryCancel(r, Agency(), order, reply), 0);
        const auto sent = saenggakdaero.Requests().back();
        EXPECT_EQ(sent.Member("in_TARGET_ADDR1"), "세종시 강남구 역삼동 823");
        EXPECT_EQ(sent.Member("in_TARGET_ADDR_NEW"), "세종시 강남구 테헤란로 152");
        EXPECT_EQ(sent.Member("in_COOK_TIME"), "0");
        EXPECT_EQ(sent.Member("in_PAY_GBN"), code);
    }
}

TEST_F(SaenggakdaeroTest, AnswersAndFailuresOfTheOrderOperations) {
    struct Case {
        const char* name;
        FakeReply answer;
        int result;
        std::string reply;
        const char* parseLine;  // "" none
    };
    // Code 0000, a reply with no header and code E01 all count as success. Code 0100 returns 100
    // with the agency's code and message. A body that is not valid JSON, or a message that is not
    // a text, returns -1 with code "00" and a parse text. HTTP 500 returns 500 with the status
    // text.
    const Case cases[] = {
        {"code 0000 without body", FakeReply::Json(FakeSaenggakdaero::ReplyText("0000", "OK")), 0,
         Accepted(), ""},
        {"no header at all", FakeReply::Json(R"({"body":{}})"), 0, Accepted(), ""},
        {"E01 reads as 0", FakeReply::Json(FakeSaenggakdaero::ReplyText("E01", "주의")), 0,
         Accepted(), ""},
        {"0100 refuses", FakeReply::Json(FakeSaenggakdaero::ReplyText("0100", "가맹점 아님")), 100,
         Failure("0100", "가맹점 아님"), ""},
        {"message as a number", FakeReply::Json(R"({"header":{"RES_CODE":"0","RES_MSG":1}})"), -1,
         Failure("00", "Parsing DeliverySubmit fail."), "Parsing DeliverySubmit fail."},
        {"html", FakeReply::Json("<html><body>점검 중</body></html>"), -1,
         Failure("00", "Parsing DeliverySubmit fail."), "Parsing DeliverySubmit fail."},
        {"empty", FakeReply::Json(""), -1, Failure("00", "Parsing DeliverySubmit fail."),
         "Parsing DeliverySubmit fail."},
        {"cut off", FakeReply::Json(R"({"header":{"RES_CODE":"0000","RES_MSG":"OK"},"bo)"), -1,
         Failure("00", "Parsing DeliverySubmit fail."), "Parsing DeliverySubmit fail."},
        {"http 500", FakeReply::Json("{}", 500), 500, Failure("500", "Internal Server Error"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saenggakdaero.Peer().Enqueue(c.answer);
        DeliveryRequest r = Order();
        std::string reply;
        EXPECT_EQ(SaenggakdaeroDeliverySubmit(r, Agency(), reply), c.result);
        EXPECT_EQ(reply, c.reply);
        // A failed exchange keeps no request text and logs the received page at ERROR, in the form
        // ShownReply gives it.
        if (c.result != 0) {
            EXPECT_TRUE(r.request_text.empty());
            // A page shows as its length and status.
            EXPECT_TRUE(LoggedLine('e', "[RECV]" + ShownReply(c.answer.body, c.answer.status)));
        }
        // An empty parseLine means no parse-failure line is expected.
        if (*c.parseLine) {
            EXPECT_TRUE(LoggedLine('e', c.parseLine));
        }
    }
    // The refused submit's failure line shows its code padded to four digits and its message
    // masked.
    EXPECT_TRUE(LoggedLine('e', "DeliverySubmit fail.[0100]: ***"));
    // Only an exchange that failed names the text it tried, masked.
    const std::string log = Log();
    // Exactly one INFO line names a tried text, and it comes before the HTTP 500 failure line. No
    // key or customer phone appears anywhere in the log.
    const std::size_t tried = log.find("INFO    2026-12-12 10:30:00 [DeliverySubmit] 1. {");
    ASSERT_NE(tried, std::string::npos);
    EXPECT_EQ(log.find("[DeliverySubmit] 1. ", log.find('\n', tried)), std::string::npos);
    EXPECT_LT(tried, log.find("DeliverySubmit fail.[0500]: Internal Server Error"));
    EXPECT_EQ(log.find(Key()), std::string::npos);
    EXPECT_EQ(log.find("010-1234-5678"), std::string::npos);

    // Modify and cancel have their own parse texts.
    saenggakdaero.Peer().Enqueue(FakeReply::Json("[1]"));
    DeliveryRequest r = Order();
    std::string reply;
    EXPECT_EQ(SaenggakdaeroDeliveryModify(r, Agency(), reply), -1);
    EXPECT_EQ(reply, Failure("00", "Parsing DeliveryModify fail."));
    saenggakdaero.Peer().Enqueue(FakeReply::Json(R"({"header":[]})"));
    DeliveryCancelRequest cancel;
    cancel.agency_code = "생각대로";
    // An empty OrderRecord is enough to reach the parse step, and cancel also writes the text into
    // result_message.
    EXPECT_EQ(SaenggakdaeroDeliveryCancel(cancel, Agency(), OrderRecord(), reply), -1);
    EXPECT_EQ(reply, Failure("00", "Parsing DeliveryCancel fail."));
    EXPECT_EQ(cancel.result_message, "Parsing DeliveryCancel fail.");
}

TEST_F(SaenggakdaeroTest, StatusReadsTheFirstRowOfTheQuotedList) {
    // What a submit left at the agency: received, paid in cash.
    DeliveryRequest order = Order();
    std::string reply;
    ASSERT_EQ(SaenggakdaeroDeliverySubmit(order, Agency(), reply), 0);
    DeliveryStatusRecord s;
    ASSERT_EQ(Status(s, reply), 0) << reply << Log();
    // The status request names only the order code and the shop code, under its own service code.
    EXPECT_EQ(saenggakdaero.Requests().back().request.body,
              Envelope("API_DVRY_ORDER_DETAIL") +
                  R"({"in_ORDER_CODE": "261212103000123","in_SHOP_CODE": "SG-1"}})");
    EXPECT_EQ(s.state, 1);
    EXPECT_EQ(s.base_fee, 3000);
    EXPECT_EQ(s.pay_class, 1);
    EXPECT_EQ(s.cash_amount, 21000);
    EXPECT_EQ(s.order_total, 21000);
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>생각대로"
              "</AGENCY_CODE><DLVY_CODE>261212103000123</DLVY_CODE><DLVY_STATUS>1</DLVY_STATUS>"
              "<DLVY_CHARGE>3000</DLVY_CHARGE><DLVY_SURCHARGE>0</DLVY_SURCHARGE><RIDER_NAME>"
              "</RIDER_NAME><RIDER_PHONE></RIDER_PHONE><PAY_TYPE>1</PAY_TYPE><ORDER_TOTAL_PRICE>"
              "21000</ORDER_TOTAL_PRICE><CASH_TOTAL_PRICE>21000</CASH_TOTAL_PRICE>"
              "<CARD_TOTAL_PRICE>0</CARD_TOTAL_PRICE>");
    // Both texts at DEBUG before the result line, the reply as it was read: unquoted.
    const std::string log = Log();
    // The received text is logged with DATA_LIST as a parsed array, not the quoted string the fake
    // sent.
    const std::size_t received =
        log.find(R"(DEBUG   2026-12-12 10:30:00 [RECV]{"body":{"DATA_LIST":[{)");
    ASSERT_NE(received, std::string::npos) << log;
    EXPECT_LT(received, log.find("DeliveryStatusSearch[0]: 정상처리"));

    // The rider and the amounts of a row as the agency writes it.
    Json::Value row = Row("6");
    row["RIDER_NAME"] = "김기사";
    row["CTH_WK_TEL"] = "010-9999-0000";
    row["DVRY_AMT"] = 3500;
    row["PAY_CASH"] = 10000;
    row["PAY_CARD"] = 5000;
    row["PAY_BANK"] = 0;
    saenggakdaero.Peer().Enqueue(Detail(ListOf({row})));
    DeliveryStatusRecord paid;
    ASSERT_EQ(Status(paid, reply), 0);
    EXPECT_EQ(paid.state, 1);  // 6 is received
    EXPECT_EQ(paid.rider_name, "김기사");
    EXPECT_EQ(paid.rider_phone, "010-9999-0000");
    EXPECT_EQ(paid.base_fee, 3500);
    // The total is the sum of the three amounts: 10000 + 5000 + 0 = 15000.
    EXPECT_EQ(paid.order_total, 15000);
    EXPECT_EQ(paid.cash_amount, 10000);
    EXPECT_EQ(paid.card_amount, 5000);
    // With cash and card both paid the class is 2. Cash alone gives 1, bank alone 0, and none
    // gives -1.
    EXPECT_EQ(paid.pay_class, 2);  // the last amount paid
    // The rider's phone is read but never logged.
    EXPECT_FALSE(Logged("010-9999-0000"));
}

TEST_F(SaenggakdaeroTest, StatusRowsListsAndFailures) {
    Json::Value allZero = Row("3");
    allZero["PAY_CASH"] = 0;
    allZero["PAY_CARD"] = 0;
    allZero["PAY_BANK"] = 0;
    Json::Value bankOnly = Row("4");
    bankOnly["PAY_BANK"] = 21000;
    bankOnly["RIDER_NAME"] = Json::Value();
    Json::Value stringAmount = Row("2");
    stringAmount["DVRY_AMT"] = "3000";
    Json::Value numberState(Json::objectValue);
    numberState["DVRY_STATUS_CODE"] = 3;
    // Cash and card that add up to the largest int, and to one beyond it.
    Json::Value largestTotal = Row("4");
    largestTotal["PAY_CASH"] = 2000000000;
    largestTotal["PAY_CARD"] = 147483647;
    Json::Value totalBeyondInt = Row("4");
    totalBeyondInt["PAY_CASH"] = 2000000000;
    totalBeyondInt["PAY_CARD"] = 2000000000;
    const std::string header = R"({"header":{"RES_CODE":"0000","RES_MSG":"OK"})";
    struct Case {
        const char* name;
        std::string reply;
        int result;
        int state, payClass, total;
        const char* message;  // "" for success
    };
    // Only the first row is read, so a first element that is not an object leaves state 0 even
    // when an object follows. An empty list, no body or no header still succeed. An unquoted list
    // is also read. A body without DATA_LIST returns -2, while an empty list text, an amount given
    // as text or a state given as a number fails to parse with -1; fields read before the bad one
    // stay set. Code 0201 returns 201.
    const Case cases[] = {
        {"all amounts 0",
         FakeSaenggakdaero::ReplyText("0", "OK", FakeSaenggakdaero::QuotedList(ListOf({allZero}))),
         0, 3, -1, 0, ""},
        {"bank only",
         FakeSaenggakdaero::ReplyText("0", "OK", FakeSaenggakdaero::QuotedList(ListOf({bankOnly}))),
         0, 4, 0, 21000, ""},
        {"empty list", header + R"(,"body":{"DATA_LIST":"[]"}})", 0, 0, -1, 0, ""},
        {"first element no object",
         header + R"(,"body":{"DATA_LIST":"[\"x\",{\"DVRY_STATUS_CODE\":\"3\"}]"}})", 0, 0, -1, 0,
         ""},
        {"a real list", header + R"(,"body":{"DATA_LIST":[{"DVRY_STATUS_CODE":"2"}]}})", 0, 2, -1,
         0, ""},
        {"no body", header + "}", 0, 0, -1, 0, ""},
        {"no header", R"({"body":{"DATA_LIST":"[{\"DVRY_STATUS_CODE\":\"5\"}]"}})", 0, 5, -1, 0,
         ""},
        {"no list", header + R"(,"body":{}})", -2, 0, -1, 0, "조회된 데이터가 없습니다."},
        {"list an empty text", header + R"(,"body":{"DATA_LIST":""}})", -1, 0, -1, 0,
         "Parsing DeliveryStatusSearch fail."},
        {"amount a text",
         FakeSaenggakdaero::ReplyText("0", "OK",
                                      FakeSaenggakdaero::QuotedList(ListOf({stringAmount}))),
         -1, 2, -1, 0, "Parsing DeliveryStatusSearch fail."},
        {"state a number",
         FakeSaenggakdaero::ReplyText("0", "OK",
                                      FakeSaenggakdaero::QuotedList(ListOf({numberState}))),
         -1, 0, -1, 0, "Parsing DeliveryStatusSearch fail."},
        {"largest total",
         FakeSaenggakdaero::ReplyText("0", "OK",
                                      FakeSaenggakdaero::QuotedList(ListOf({largestTotal}))),
         0, 4, 2, 2147483647, ""},
        {"total beyond int",
         FakeSaenggakdaero::ReplyText("0", "OK",
                                      FakeSaenggakdaero::QuotedList(ListOf({totalBeyondInt}))),
         -1, 4, 2, 0, "Parsing DeliveryStatusSearch fail."},
        {"refused", FakeSaenggakdaero::ReplyText("0201", "주문 없음"), 201, 0, -1, 0, "주문 없음"},
        {"html", "<html>busy</html>", -1, 0, -1, 0, "Parsing DeliveryStatusSearch fail."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saenggakdaero.Peer().Enqueue(FakeReply::Json(c.reply));
        DeliveryStatusRecord s;
        std::string reply;
        EXPECT_EQ(Status(s, reply), c.result);
        EXPECT_EQ(s.state, c.state);
        EXPECT_EQ(s.pay_class, c.payClass);
        EXPECT_EQ(s.order_total, c.total);
        if (c.result != 0) {
            EXPECT_EQ(TaggedValue(reply, "MESSAGE"), c.message);
            EXPECT_EQ(s.result_message, c.message);
        } else {
            // On success the reply's DLVY_STATUS carries the state read, "0" when no row was
            // found.
            EXPECT_EQ(TaggedValue(reply, "DLVY_STATUS"), std::to_string(c.state));
        }
    }
    // Every pair at DEBUG before its result line, none at ERROR.
    EXPECT_TRUE(LoggedLine('e', "DeliveryStatusSearch fail.[-002]: 조회된 데이터가 없습니다."));
    // An HTML reply is logged as its PageOutline, and a status search never logs its exchange at
    // ERROR.
    EXPECT_TRUE(LoggedLine('d', "[RECV]" + PageOutline("<html>busy</html>")));
    EXPECT_FALSE(Logged("ERROR   2026-12-12 10:30:00 [SEND]"));
    EXPECT_FALSE(Logged("ERROR   2026-12-12 10:30:00 [RECV]"));
}

TEST_F(SaenggakdaeroTest, StoreSearchFindsTheStoresOfTheBusinessNumber) {
    // TELNO is set for any non-null phone and, as an explicit null, for S02 alone, so S03 has no
    // TELNO member at all.
    auto shop = [](const char* code, const char* name, const Json::Value& tel) {
        Json::Value row(Json::objectValue);
        row["REG_NO"] = "2208112345";
        row["SHOP_CD"] = code;
        row["SHOP_NAME"] = name;
        if (!tel.isNull() || std::string(code) == "S02") row["TELNO"] = tel;
        row["MOBILE"] = "010-2222-3333";
        row["ADDR"] = "서울 강남구 역삼동 823";
        row["CCCODE"] = "C01";
        row["CCNAME"] = "강남센터";
        return row;
    };
    saenggakdaero.AddShop("2208112345", shop("S01", "분식나라", "02-555-0101"));
    saenggakdaero.AddShop("2208112345", shop("S02", "분식나라 2호점", Json::Value()));
    // A second row with code S01; only the first row of a code is kept, so three rows result.
    saenggakdaero.AddShop("2208112345", shop("S01", "분식나라 중복", "02-000-0000"));
    saenggakdaero.AddShop("2208112345", shop("S03", "분식나라 3호점", Json::Value()));

    CandidateList<StoreSearchRecord> rows;
    AgencyResultText result;
    ASSERT_EQ(SaenggakdaeroStoreSearch("2208112345", rows, result), 0) << Log();
    // The business number travels in in_SHOP_NAME, with action kind 3.
    EXPECT_EQ(saenggakdaero.Requests().back().request.body,
              Envelope("API_DVRY_API_SHOP_INFO") +
                  R"({"in_ACTION_KIND": "3","in_APP_COM_GBN": "VP01","in_SHOP_NAME": )"
                  R"("2208112345"}})");
    ASSERT_EQ(rows.size(), 3u);
    const StoreSearchRecord& first = rows.find("S01")->second;
    namespace f = saenggakdaero_row;
    EXPECT_EQ(first.field[f::REG_NO], "2208112345");
    EXPECT_EQ(first.field[f::SHOP_CD], "S01");
    EXPECT_EQ(first.field[f::SHOP_NAME], "분식나라");  // the first of a code stays
    EXPECT_EQ(first.field[f::TELNO], "02-555-0101");
    EXPECT_EQ(first.field[f::MOBILE], "010-2222-3333");
    EXPECT_EQ(first.field[f::ADDR], "서울 강남구 역삼동 823");
    EXPECT_EQ(first.field[f::CCCODE], "C01");
    EXPECT_EQ(first.field[f::CCNAME], "강남센터");
    // Fields not filled from the reply, such as index 1 and link_code, stay empty.
    EXPECT_EQ(first.field[1], "");
    EXPECT_EQ(first.field[f::link_code], "");
    EXPECT_EQ(rows.find("S02")->second.field[f::TELNO], "");  // null
    EXPECT_EQ(rows.find("S03")->second.field[f::TELNO], "");  // absent
    // The result carries the reply's header code and message.
    EXPECT_EQ(result.code, "0000");
    EXPECT_EQ(result.message, "정상처리");
    EXPECT_FALSE(Logged("[SEND]"));

    // Linking one row: its centre and shop code and the code this program will send.
    ASSERT_EQ(SaenggakdaeroStoreLink("C01", "S01", "BSNR2208112345", result), 0);
    EXPECT_EQ(saenggakdaero.Requests().back().request.body,
              Envelope("API_DVRY_SHOP_CODE_LINK") +
                  R"({"in_CCCODE": "C01","in_SHOP_CODE": "S01","in_APP_COM_GBN": "VP01",)"
                  R"("in_LINK_SHOP_CODE": "BSNR2208112345"}})");
}

// The store linking falls back to the simple (P2P) link whenever the search finds no store:
// an empty list and a reply without body alike leave no row.
TEST_F(SaenggakdaeroTest, StoreSearchFailures) {
    const std::string header = R"({"header":{"RES_CODE":"0000","RES_MSG":"정상처리"})";
    Json::Value numberTel(Json::objectValue);
    numberTel["SHOP_CD"] = "S09";
    numberTel["TELNO"] = 25550101;
    Json::Value good(Json::objectValue);
    good["SHOP_CD"] = "S08";
    // What every family's search holds of a reply it cannot read.
    const char* const unreadable = "매장 검색 결과를 읽지 못했습니다.";
    const std::string twoRows = FakeSaenggakdaero::ReplyText(
        "0000", "정상처리", FakeSaenggakdaero::QuotedList(ListOf({good, numberTel})));
    struct Case {
        const char* name;
        FakeReply answer;
        int result;
        const char* code;
        const char* message;
        bool paired;
        std::size_t rows;
    };
    // No body succeeds with no rows. No DATA_LIST returns -3 with the short message, and an empty
    // or non-JSON list returns -3 with the longer message. An unquoted list, which a status search
    // would accept, cannot be read here and returns -1. A phone given as a number also returns -1,
    // but keeps the row read before it. Code 1001 returns 1001, and HTTP 502 returns 500 with the
    // status code as the result code.
    const Case cases[] = {
        {"no body", FakeReply::Json(header + "}"), 0, "0000", "정상처리", false, 0},
        {"no list", FakeReply::Json(header + R"(,"body":{}})"), -3, "0000",
         "조회된 정보가 없습니다.", false, 0},
        {"empty list", FakeReply::Json(header + R"(,"body":{"DATA_LIST":"[]"}})"), -3, "0000",
         "조회된 정보가 없습니다.\n타 포스 연동중인 매장인지 확인해주세요.", true, 0},
        {"list no json", FakeReply::Json(header + R"(,"body":{"DATA_LIST":"abc"}})"), -3, "0000",
         "조회된 정보가 없습니다.\n타 포스 연동중인 매장인지 확인해주세요.", true, 0},
        {"a real list", FakeReply::Json(header + R"(,"body":{"DATA_LIST":[{"SHOP_CD":"S1"}]}})"),
         -1, "-001", unreadable, true, 0},
        {"phone a number", FakeReply::Json(twoRows), -1, "-001", unreadable, true, 1},
        {"refused", FakeReply::Json(FakeSaenggakdaero::ReplyText("1001", "사업자 없음")), 1001,
         "1001", "사업자 없음", true, 0},
        {"html", FakeReply::Json("<html>busy</html>"), -1, "-001", unreadable, true, 0},
        {"http 502", FakeReply::Json("<html>Bad Gateway</html>", 502), 500, "502", "Bad Gateway",
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saenggakdaero.Peer().Enqueue(c.answer);
        const std::string before = Log();
        CandidateList<StoreSearchRecord> rows;
        // Both fields start as "before", so each case proves the search overwrites code and
        // message.
        AgencyResultText result{"before", "before"};
        EXPECT_EQ(SaenggakdaeroStoreSearch("2208112345", rows, result), c.result);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(rows.size(), c.rows);
        // Only the text logged during this call is checked.
        const std::string logged = Log().substr(before.size());
        // The exchange is logged at ERROR exactly in the cases marked as paired.
        EXPECT_EQ(logged.find("ERROR   2026-12-12 10:30:00 [SEND]") != std::string::npos, c.paired)
            << logged;
    }
    EXPECT_TRUE(LoggedLine('e', "Parsing StoreSearch fail."));

    // The link's failures.
    AgencyResultText result;
    saenggakdaero.Peer().Enqueue(
        FakeReply::Json(FakeSaenggakdaero::ReplyText("1001", "이미 연동된 매장")));
    EXPECT_EQ(SaenggakdaeroStoreLink("C01", "S01", "BSNR1", result), 1001);
    EXPECT_EQ(result.code, "1001");
    EXPECT_EQ(result.message, "이미 연동된 매장");
    // A refused link logs the received text at ERROR with its message masked.
    EXPECT_TRUE(LoggedLine('e', "[RECV]" + FakeSaenggakdaero::ReplyText("1001", "***")));
    // A numeric RES_CODE cannot be read, so the link fails with -1 and the parse text.
    saenggakdaero.Peer().Enqueue(FakeReply::Json(R"({"header":{"RES_CODE":1}})"));
    EXPECT_EQ(SaenggakdaeroStoreLink("C01", "S01", "BSNR1", result), -1);
    EXPECT_EQ(result.message, "Parsing StoreLink fail.");
    EXPECT_TRUE(LoggedLine('e', "Parsing StoreLink fail."));
}

}  // namespace
