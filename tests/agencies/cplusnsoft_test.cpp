/*
 * Tests the CPlusNSoft class against a fake agency server (cplusnsoft) and the fake status server.
 * Every agency call is a POST to /dvryLink.php with an empty body; the API key, a service code and
 * a URL-encoded JSON param travel in the query. A submit first adds the order at the agency, then
 * registers it at the status server on port 48086, and a status search asks only the status
 * server. The number given to the constructor selects the APP_TYPE text. Each method returns an
 * int and fills an AgencyResultText code and message, which several tests pre-fill to see which
 * parts are left untouched.
 */
#include "agencies/cplusnsoft.h"

#include <gtest/gtest.h>

#include <string>

#include "agencies/agency_text.h"
#include "agency_fixture.h"
#include "core/settings.h"
#include "dispatch/dispatch_frame.h"

namespace {

class CPlusNSoftTest : public AgencyFixture {
  protected:
    // gps_x and gps_y differ so the param shows which one goes where: GPS_X carries gps_y's value
    // and GPS_Y carries gps_x's.
    static CPlusNSoftFeeRequest Fee() {
        CPlusNSoftFeeRequest f;
        f.user_id = "CP-USER";
        f.cust_addr = "서울 강남구 역삼동 123-4";
        f.addr_road = "서울 강남구 테헤란로 12";
        f.addr_memo = "101동202호";
        f.gps_x = "127.1";
        f.gps_y = "37.5";
        return f;
    }
    // The memo holds "&" and double quotes, exercising both the URL encoding of the query and the
    // JSON escaping of the param.
    static CPlusNSoftSubmitRequest Submit() {
        CPlusNSoftSubmitRequest s;
        s.user_id = "CP-USER";
        s.cust_tel = "010-1234-5678";
        s.cust_addr = "서울 강남구 역삼동 123-4";
        s.addr_road = "서울 강남구 테헤란로 12";
        s.addr_memo = "101동202호";
        s.gps_x = "127.1";
        s.gps_y = "37.5";
        s.order_price = "21000";
        s.pay_method = "2";
        s.wait_time = "20";
        s.order_memo = "벨 누르지 마세요 & \"조용히\"";
        return s;
    }
    // The key is read from settings so the tests can check it reaches the query but never the log.
    static std::string Key() { return GetSetting("keys", "cplusnsoft_api_key"); }
    // Installs a handler for every later call of that service, not a one-off reply.
    void Answer(const std::string& service, const std::string& body, int status = 200) {
        cplusnsoft.OnService(
            service, [=](const FakeCPlusNSoft::Request&) { return FakeReply::Json(body, status); });
    }
    // The order as a submit leaves it at the agency and at the status server.
    std::string Submitted() {
        CPlusNSoftSubmitRequest s = Submit();
        std::string requestText;
        AgencyResultText result;
        // Uses app type 1, so the registration is stored under "DPlus", and returns the order
        // number the fake assigned.
        EXPECT_EQ(CPlusNSoft(1).DeliverySubmit(s, requestText, result), 0) << result.message;
        return s.order_no;
    }
};

TEST_F(CPlusNSoftTest, TheAppTypeByItsNumber) {
    // 1 gives "DPlus", 2 gives "HDR", and any other number gives an empty text.
    EXPECT_EQ(CPlusNSoft(1).AppTypeText(), "DPlus");
    EXPECT_EQ(CPlusNSoft(2).AppTypeText(), "HDR");
    EXPECT_EQ(CPlusNSoft(0).AppTypeText(), "");
    EXPECT_EQ(CPlusNSoft(3).AppTypeText(), "");
}

TEST_F(CPlusNSoftTest, FeeCheckSendsEverythingInTheQuery) {
    CPlusNSoftFeeRequest f = Fee();
    AgencyResultText result;
    ASSERT_EQ(CPlusNSoft(1).DeliveryFeeCheck(f, result), 0) << result.message;

    const FakeCPlusNSoft::Request r = cplusnsoft.Requests().back();
    EXPECT_EQ(r.request.method, "POST");
    EXPECT_EQ(r.request.path, "/dvryLink.php");
    // Nothing goes in the body; all data is in the query.
    EXPECT_EQ(r.request.body, "");
    // The fee param sends an empty CUST_TEL and no ADDR_ROAD, although addr_road is set on the
    // request.
    const std::string param =
        R"({"APP_TYPE":"DPlus","USER_ID":"CP-USER","CUST_TEL":"",)"
        R"("CUST_ADDR":"서울 강남구 역삼동 123-4","ADDR_MEMO":"101동202호","GPS_X":"37.5",)"
        R"("GPS_Y":"127.1"})";
    // The query order is fixed: api_key, service_code, then param URL-encoded.
    EXPECT_EQ(r.request.query, "api_key=" + Key() + "&service_code=API_DVRY_ORDER_INFO&param=" +
                                   agencies::UrlEncoded(param));
    EXPECT_EQ(r.apiKey, Key());
    EXPECT_EQ(r.paramText, param);
    // The output fields are filled from the reply as text.
    EXPECT_EQ(f.ret_dist, "2.35");
    EXPECT_EQ(f.rider_fee, "3500");
    EXPECT_EQ(f.wait_time, "20");
    EXPECT_EQ(result.code, "OK");

    // Both texts at INFO after the exchange, the key and the customer's data masked.
    EXPECT_TRUE(LoggedLine(
        'i', R"([CPlusNSoft::DeliveryFeeCheck][SEND]?api_key=***&service_code=API_DVRY_ORDER_INFO)"
             R"(&param={"APP_TYPE":"DPlus","USER_ID":"CP-USER","CUST_TEL":"","CUST_ADDR":"***",)"
             R"("ADDR_MEMO":"***","GPS_X":"***","GPS_Y":"***"})"));
    EXPECT_TRUE(Logged("[CPlusNSoft::DeliveryFeeCheck][RECV]{"));
    // The key appears in neither its plain nor its URL-encoded form.
    EXPECT_FALSE(Logged(Key()));
    EXPECT_FALSE(Logged(agencies::UrlEncoded(Key())));

    // 해드림 and 빨리와 send HDR; an app type of no agency sends none.
    ASSERT_EQ(CPlusNSoft(2).DeliveryFeeCheck(f, result), 0);
    EXPECT_EQ(cplusnsoft.Requests().back().Param("APP_TYPE"), "HDR");
    ASSERT_EQ(CPlusNSoft(0).DeliveryFeeCheck(f, result), 0);
    // With app type 0 the APP_TYPE member is left out, so the param begins with USER_ID.
    EXPECT_EQ(cplusnsoft.Requests().back().paramText.substr(0, 12), R"({"USER_ID":")");
}

// The API's success rule: "OK" in any case; its replies unescaped before they are read.
TEST_F(CPlusNSoftTest, TheApisReplies) {
    struct Case {
        std::string body;
        int status;
        int result;
        const char* code;
        const char* message;
        const char* riderFee;
    };
    // A rider fee with a thousands separator is expected back as "3500".
    const std::string fee = R"("ret_dist":"1.9999","rider_fee":"3,500","wait_time":"15")";
    // The cases cover several outcomes. "ok" in any case succeeds. "FAIL" with a message gives -2
    // and the unescaped message; without one it gives -1. A numeric ret_code or a non-JSON body
    // gives -1 and leaves the code as passed. "OK" with a missing or unit-suffixed rider_fee gives
    // -1 and keeps the code. A 404 gives 401 despite a valid body.
    const Case cases[] = {
        {R"({"ret_code":"ok","ret_msg":"",)" + fee + "}", 200, 0, "ok", "as passed", "3500"},
        {R"({"ret_code":"Ok",)" + fee + "}", 200, 0, "Ok", "as passed", "3500"},
        {R"({"ret_code":"FAIL","ret_msg":"\ubc30\ub2ec\ubd88\uac00 \uc9c0\uc5ed"})", 200, -2,
         "FAIL", "배달불가 지역", ""},
        {R"({"ret_code":"FAIL"})", 200, -1, "FAIL", "Parsing DeliveryFeeCheck fail.", ""},
        {R"({"ret_code":0,"ret_msg":"OK"})", 200, -1, "as passed", "Parsing DeliveryFeeCheck fail.",
         ""},
        {R"({"ret_code":"OK","ret_dist":"1","wait_time":"1"})", 200, -1, "OK",
         "Parsing DeliveryFeeCheck fail.", ""},
        {R"({"ret_code":"OK","ret_dist":"1","rider_fee":"3,500원","wait_time":"1"})", 200, -1, "OK",
         "Parsing DeliveryFeeCheck fail.", ""},
        // Unescaped first; an escaped quote stays one character of its text.
        {R"({"ret_code":"FAIL","ret_msg":"\u0022\uc624\ub958\u0022"})", 200, -2, "FAIL", "\"오류\"",
         ""},
        {"<html><body>Fatal error</body></html>", 200, -1, "as passed",
         "Parsing DeliveryFeeCheck fail.", ""},
        {"", 200, -1, "as passed", "Parsing DeliveryFeeCheck fail.", ""},
        {R"({"ret_code":"OK","ret_dist":"1","rider_fee":"3500","wait_time":"1"})", 404, 401, "404",
         "Not Found", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Answer("API_DVRY_ORDER_INFO", c.body, c.status);
        CPlusNSoftFeeRequest f = Fee();
        // Pre-filled so a case can show which part of the result is left as it was.
        AgencyResultText result{"as passed", "as passed"};
        EXPECT_EQ(CPlusNSoft(1).DeliveryFeeCheck(f, result), c.result);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        // On every failure rider_fee stays empty, its value in Fee().
        EXPECT_EQ(f.rider_fee, c.riderFee);
        if (c.result == 0) {
            // The distance is kept as the reply's text, not rounded.
            EXPECT_EQ(f.ret_dist, "1.9999");
        }
    }
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryFeeCheck fail."));
    EXPECT_TRUE(LoggedLine('e', R"([RECV]{"ret_code":"FAIL"})"));
}

TEST_F(CPlusNSoftTest, SubmitAddsTheOrderAndRegistersItAtTheStatusServer) {
    CPlusNSoftSubmitRequest s = Submit();
    std::string requestText;
    AgencyResultText result;
    ASSERT_EQ(CPlusNSoft(1).DeliverySubmit(s, requestText, result), 0) << result.message;

    const FakeCPlusNSoft::Request add = cplusnsoft.Requests("API_DVRY_ORDER_ADD").back();
    // The submit param adds ADDR_ROAD, the price, the payment, the wait time and the memo; the
    // memo's quotes are JSON-escaped.
    EXPECT_EQ(add.paramText,
              R"({"APP_TYPE":"DPlus","USER_ID":"CP-USER","CUST_TEL":"010-1234-5678",)"
              R"("CUST_ADDR":"서울 강남구 역삼동 123-4","ADDR_ROAD":"서울 강남구 테헤란로 12",)"
              R"("ADDR_MEMO":"101동202호","GPS_X":"37.5","GPS_Y":"127.1","ORDER_PRICE":"21000",)"
              R"("PAY_METHOD":"2","WAIT_TIME":"20","ORDER_MEMO":"벨 누르지 마세요 & \"조용히\""})");
    EXPECT_EQ(add.Param("ORDER_MEMO"), "벨 누르지 마세요 & \"조용히\"");
    // The order number and rider fee come from the agency's reply.
    EXPECT_EQ(s.order_no, "CP900001");
    EXPECT_EQ(s.rider_fee, "3500");

    const auto registrations = statusServer.Requests("/dvry_status_usrid");
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].port, 48086);
    EXPECT_EQ(registrations[0].request.Header("Content-Type"), "application/json");
    // The registration starts at order_status "0" with empty rider fields and date; fee_rider is
    // the agency's answered fee.
    const std::string body =
        R"({"app_type": "DPlus","user_id": "CP-USER","order_no": "CP900001",)"
        R"("order_status": "0","rider_name": "","rider_tel": "","pay_method": "2",)"
        R"("price": "21000","fee_rider": "3500","dlv_date": ""})";
    EXPECT_EQ(registrations[0].request.body, body);
    // requestText receives the registration body, not the agency param.
    EXPECT_EQ(requestText, body);
    EXPECT_TRUE(statusServer.FindRegistration("DPlus", "CP900001"));
    // The agency send is logged at INFO with the key masked.
    EXPECT_TRUE(
        Logged("INFO    2026-12-12 10:30:00 [CPlusNSoft::DeliverySubmit][SEND]?api_key=***"));
    EXPECT_FALSE(Logged("[CPlusNSoft::DeliverySubmit][SEND]{"));  // the registration: no INFO
    // A full success logs nothing at ERROR.
    EXPECT_FALSE(Logged("ERROR"));
}

TEST_F(CPlusNSoftTest, ASubmitTheAgencyRefusedRegistersNothing) {
    // A refusal, an "OK" without order_no, and a non-JSON page all fail the submit.
    for (
        const char* body :
        {R"({"ret_code":"FAIL","ret_msg":"\ud5c8\uc6a9\ub418\uc9c0 \uc54a\uc740 \uac00\ub9f9\uc810"})",
         R"({"ret_code":"OK","rider_fee":"3500"})", "<html></html>"}) {
        SCOPED_TRACE(body);
        Answer("API_DVRY_ORDER_ADD", body);
        CPlusNSoftSubmitRequest s = Submit();
        std::string requestText;
        AgencyResultText result;
        EXPECT_NE(CPlusNSoft(1).DeliverySubmit(s, requestText, result), 0);
        // requestText stays empty when the agency step fails.
        EXPECT_EQ(requestText, "");
    }
    // None of the three failures reached the status server.
    EXPECT_TRUE(statusServer.Requests().empty());
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliverySubmit Result fail."));

    // A reply the agency sent with an HTTP error still speaks for it.
    Answer("API_DVRY_ORDER_ADD", R"({"ret_code":"OK","order_no":"CP1","rider_fee":"0"})", 500);
    CPlusNSoftSubmitRequest s = Submit();
    std::string requestText;
    AgencyResultText result;
    EXPECT_EQ(CPlusNSoft(1).DeliverySubmit(s, requestText, result), 0);
    EXPECT_EQ(s.order_no, "CP1");
}

TEST_F(CPlusNSoftTest, AnOrderTheStatusServerDidNotRegisterAnswersNotRegistered) {
    struct Case {
        const char* body;
        int status;
        const char* cause;
    };
    // Logged causes: HTTP 500 gives [0500]; a rejection gives [-002] with ret_code in brackets and
    // its message masked when one is present ("DUP" has none, so the line ends after "] "); an
    // unreadable body gives [-001].
    const Case cases[] = {
        {"", 500, "CPlusNSoft status registration fail.[0500]: [500] Internal Server Error"},
        // Exactly "OK": the status server's "ok" is no success. Its words are masked.
        {R"({"ret_code":"ok","res_msg":"SUCCESS"})", 200,
         "CPlusNSoft status registration fail.[-002]: [ok] ***"},
        {R"({"ret_code":"DUP"})", 200, "CPlusNSoft status registration fail.[-002]: [DUP] "},
        {"<html></html>", 200,
         "CPlusNSoft status registration fail.[-001]: [] Parsing DeliverySubmit Result fail."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        statusServer.Peer().Enqueue(FakeReply::Json(c.body, c.status));
        CPlusNSoftSubmitRequest s = Submit();
        std::string requestText;
        AgencyResultText result;
        // Every registration failure returns kNotRegistered with the fixed -003 code and message.
        EXPECT_EQ(CPlusNSoft(1).DeliverySubmit(s, requestText, result), dispatch::kNotRegistered);
        EXPECT_EQ(result.code, "-003");
        EXPECT_EQ(result.message, "배달 접수는 완료되었으나 배달 상태 등록에 실패했습니다.");
        EXPECT_FALSE(s.order_no.empty());  // the agency's order, for the reply
        // requestText stays empty even though a registration was sent.
        EXPECT_EQ(requestText, "");
        EXPECT_TRUE(LoggedLine('e', c.cause)) << Log();
    }
    // The registration's send text is logged at ERROR when it fails.
    EXPECT_TRUE(
        Logged(R"(ERROR   2026-12-12 10:30:00 [SEND]{"app_type": "DPlus","user_id": "CP-USER")"));
}

TEST_F(CPlusNSoftTest, ModifyAndCancelNameTheOrder) {
    const std::string orderNo = Submitted();
    CPlusNSoftModifyRequest m;
    m.user_id = "CP-USER";
    m.order_no = orderNo;
    m.cust_tel = "010-1234-5678";
    m.cust_addr = "서울 서초구 서초동 1";
    m.addr_memo = "2층";
    m.gps_x = "127.02";
    m.gps_y = "37.49";
    m.order_price = "25000";
    m.pay_method = "3";
    m.wait_time = "30";
    AgencyResultText result;
    std::string modifyText;
    // App type 2 sends APP_TYPE "HDR".
    ASSERT_EQ(CPlusNSoft(2).DeliveryModify(m, modifyText, result), 0) << result.message;
    const FakeCPlusNSoft::Request edit = cplusnsoft.Requests("API_DVRY_ORDER_EDIT").back();
    // ORDER_NO follows USER_ID; the unset road address and memo go as empty strings.
    EXPECT_EQ(edit.paramText,
              R"({"APP_TYPE":"HDR","USER_ID":"CP-USER","ORDER_NO":")" + orderNo +
                  R"(","CUST_TEL":"010-1234-5678","CUST_ADDR":"서울 서초구 서초동 1",)"
                  R"("ADDR_ROAD":"","ADDR_MEMO":"2층","GPS_X":"37.49","GPS_Y":"127.02",)"
                  R"("ORDER_PRICE":"25000","PAY_METHOD":"3","WAIT_TIME":"30","ORDER_MEMO":""})");
    EXPECT_FALSE(Logged("[CPlusNSoft::DeliveryModify]"));  // no INFO pair for the change
    // The change keeps its query as the [SEND] line would show it: the parameters readable, the
    // key and the customer's data masked.
    EXPECT_EQ(modifyText,
              "?api_key=***&service_code=API_DVRY_ORDER_EDIT&param="
              R"({"APP_TYPE":"HDR","USER_ID":"CP-USER","ORDER_NO":")" +
                  orderNo +
                  R"(","CUST_TEL":"***","CUST_ADDR":"***","ADDR_ROAD":"","ADDR_MEMO":"***",)"
                  R"("GPS_X":"***","GPS_Y":"***","ORDER_PRICE":"25000","PAY_METHOD":"3",)"
                  R"("WAIT_TIME":"30","ORDER_MEMO":""})");

    // "OK" with an HTTP error: the error's result stands.
    Answer("API_DVRY_ORDER_EDIT", R"({"ret_code":"OK","ret_msg":""})", 502);
    // Cleared so the following failures can show whether modifyText is written.
    modifyText.clear();
    // An "OK" body with HTTP 502 returns 500, with the HTTP code and reason in the result.
    EXPECT_EQ(CPlusNSoft(2).DeliveryModify(m, modifyText, result), 500);
    EXPECT_EQ(result.code, "502");
    EXPECT_EQ(result.message, "Bad Gateway");
    // A non-OK body with HTTP 502 returns -2 with the agency's own code, and modifyText stays
    // empty.
    Answer("API_DVRY_ORDER_EDIT", R"({"ret_code":"E1","ret_msg":"x"})", 502);
    EXPECT_EQ(CPlusNSoft(2).DeliveryModify(m, modifyText, result), -2);
    EXPECT_EQ(result.code, "E1");
    EXPECT_EQ(modifyText, "");

    // Aggregate order: user id, then order number.
    CPlusNSoftCancelRequest c{"CP-USER", orderNo};
    ASSERT_EQ(CPlusNSoft(2).DeliveryCancel(c, result), 0) << result.message;
    EXPECT_EQ(cplusnsoft.Requests("API_DVRY_ORDER_DEL").back().paramText,
              R"({"APP_TYPE":"HDR","USER_ID":"CP-USER","ORDER_NO":")" + orderNo + R"("})");
    // The fake marks the order deleted rather than removing it.
    EXPECT_TRUE(cplusnsoft.FindOrder(orderNo)->deleted);
    // Twice: the agency has no such order any more.
    EXPECT_EQ(CPlusNSoft(2).DeliveryCancel(c, result), -2);
    EXPECT_EQ(result.code, "FAIL");
    EXPECT_EQ(result.message, "주문정보가 없습니다.");
    // A failed cancel logs its masked query at ERROR.
    EXPECT_TRUE(LoggedLine('e',
                           "[SEND]?api_key=***&service_code=API_DVRY_ORDER_DEL&param="
                           R"({"APP_TYPE":"HDR","USER_ID":"CP-USER","ORDER_NO":")" +
                               orderNo + R"("})"));
}

TEST_F(CPlusNSoftTest, StatusAsksTheStatusServer) {
    const std::string orderNo = Submitted();
    // Sets the status server's record directly, replacing what the submit registered.
    statusServer.SetRegistration("DPlus", orderNo,
                                 {{"order_status", "5"},
                                  {"rider_name", "정기사"},
                                  {"rider_tel", "010-3333-4444"},
                                  {"pay_method", "0"},
                                  {"price", "21000"},
                                  {"fee_rider", "3500"},
                                  {"dlv_date", "2026-12-12 10:40:00"}});
    CPlusNSoftStatusRequest s;
    s.user_id = "CP-USER";
    s.order_no = orderNo;
    AgencyResultText result;
    ASSERT_EQ(CPlusNSoft(1).DeliveryStatusSearch(s, result), 0) << result.message;
    // The status request goes to the same port as the registration, with a body naming only app
    // type and order number.
    const FakeDeliveryStatusServer::Request sent = statusServer.Requests("/order_status").back();
    EXPECT_EQ(sent.port, 48086);
    EXPECT_EQ(sent.request.body, R"({"app_type":"DPlus","order_no": ")" + orderNo + R"("})");
    EXPECT_EQ(s.order_status, "5");
    EXPECT_EQ(s.rider_name, "정기사");
    EXPECT_EQ(s.rider_tel, "010-3333-4444");
    EXPECT_EQ(s.pay_method, "0");
    EXPECT_EQ(s.price, "21000");
    EXPECT_EQ(s.fee_rider, "3500");
    EXPECT_EQ(s.dlv_date, "2026-12-12 10:40:00");

    // res_code: its leading number decides; the reply is read as it comes, not unescaped.
    const std::string rest =
        R"(,"order_no":"N1","order_status":"9","rider_name":"\u0022\uc774","rider_tel":"",)"
        R"("pay_method":"1","price":"1","fee_rider":"1","dlv_date":""})";
    struct Case {
        std::string body;
        int result;
        const char* code;
        const char* message;
    };
    // res_code "0", "" and "ok" all succeed. "1" with a message gives -2, and without one gives -1
    // with the code kept. A numeric res_code or an empty body gives -1 with the code as passed.
    // "0" with members missing gives -1.
    const Case cases[] = {
        {R"({"res_code":"0","res_msg":"x")" + rest, 0, "0", "as passed"},
        {R"({"res_code":"","res_msg":"x")" + rest, 0, "", "as passed"},
        {R"({"res_code":"ok")" + rest, 0, "ok", "as passed"},
        {R"({"res_code":"1","res_msg":"NOT_FOUND"})", -2, "1", "NOT_FOUND"},
        {R"({"res_code":"1"})", -1, "1", "Parsing DeliveryStatusSearch Result fail."},
        {R"({"res_code":0})", -1, "as passed", "Parsing DeliveryStatusSearch Result fail."},
        {R"({"res_code":"0","order_no":"N1"})", -1, "0",
         "Parsing DeliveryStatusSearch Result fail."},
        {"", -1, "as passed", "Parsing DeliveryStatusSearch Result fail."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        statusServer.Peer().Enqueue(FakeReply::Json(c.body));
        CPlusNSoftStatusRequest t;
        t.order_no = orderNo;
        // Pre-filled so unread parts of the result stay visible.
        AgencyResultText r{"as passed", "as passed"};
        EXPECT_EQ(CPlusNSoft(2).DeliveryStatusSearch(t, r), c.result);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.message, c.message);
        if (c.result == 0) {
            EXPECT_EQ(t.rider_name, "\"이");
            // order_no is overwritten from the reply's "N1".
            EXPECT_EQ(t.order_no, "N1");
        }
    }
}

}  // namespace
