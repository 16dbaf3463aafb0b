/*
 * Tests the Vroong agency calls (fee check, submit, modify, status search and cancel) against the
 * fixture's fake agency server, `vroong`. The fake records each request with its operation,
 * environment, body and whether its signature checks out. It answers from deliveries it stores, or
 * with a canned reply that Answer installs. Each test calls one Vroong function, then checks the
 * recorded request, the fields written back into the request struct, and the AgencyErrorRecord.
 * Return values seen here are 0 on success, -1 for an unreadable reply and -2 for a refusal in the
 * reply body; a failed exchange gives another code.
 */
#include "agencies/vroong.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "agency_fixture.h"
#include "core/agency_endpoints.h"
#include "core/log_mask.h"
#include "core/settings.h"

namespace {

class VroongTest : public AgencyFixture {
  protected:
    // Fee builds the baseline fee request, and its send form must equal kFeeBody byte for byte.
    // Change a field here and kFeeBody and both signature checks must change with it.
    static VroongFeeRequest Fee() {
        VroongFeeRequest f;
        f.branch_code = "VB-77";
        f.dest_address = "서울 강남구 역삼동 123-4";
        f.dest_address_detail = "3층 301호";
        f.dest_address_road = "서울 강남구 테헤란로 12";
        f.dest_address_detail_road = "3층 301호";
        f.dest_lat = "37.5006";
        f.dest_lng = "127.0364";
        return f;
    }
    // Submit gives detail fields with trailing spaces or only a space, and notes with embedded
    // quotes. The submit test then shows the spaces kept and the quotes escaped in the body as
    // sent.
    static VroongSubmitRequest Submit() {
        VroongSubmitRequest s;
        s.request_id = "20261212103000";
        s.branch_code = "VB-77";
        s.dest_address = "서울 강남구 역삼동 123-4";
        s.dest_address_detail = "3층 ";
        s.dest_address_road = "서울 강남구 테헤란로 12";
        s.dest_address_detail_road = " ";
        s.dest_lat = "37.5006";
        s.dest_lng = "127.0364";
        s.payment_method = "CASH";
        s.delivery_value = 15000;
        s.pickup_in = 1200;
        s.recipient_phone = "010-1234-5678";
        s.order_notes = "문 앞에 \"두고\" 가세요";
        return s;
    }
    // The expected body for Fee(): members in send order, no whitespace. The signature checks feed
    // it to the fake as the signed text.
    static constexpr char kFeeBody[] =
        R"({"branch_code":"VB-77","dest_address":"서울 강남구 역삼동 123-4",)"
        R"("dest_address_detail":"3층 301호","dest_address_road":"서울 강남구 테헤란로 12",)"
        R"("dest_address_detail_road":"3층 301호","dest_lat":"37.5006","dest_lng":"127.0364"})";

    // Answer replaces the fake's handler for one operation with a fixed reply. The lambda captures
    // body and status by value, so the reply outlives this call. It stays in force for every later
    // call of that operation in the test, until it is replaced again.
    void Answer(const std::string& operation, const std::string& body, int status = 200) {
        vroong.OnOperation(
            operation, [=](const FakeVroong::Request&) { return FakeReply::Json(body, status); });
    }
    // A delivery the fake keeps, as a submit leaves it.
    std::string Submitted() {
        VroongSubmitRequest s = Submit();
        std::string requestText;
        AgencyErrorRecord error;
        // EXPECT rather than ASSERT lets the helper return even on failure, with whatever
        // delivery_id s then holds.
        EXPECT_EQ(VroongDeliverySubmit(s, requestText, error), 0) << error.error_message;
        return s.delivery_id;
    }
};

// Checks the request a fee check puts on the wire: endpoint, exact body, header order, signature
// format and value. Also checks the fee numbers read back into the request.
TEST_F(VroongTest, FeeCheckIsSignedOverTheBodyExactlyAsSent) {
    VroongFeeRequest f = Fee();
    AgencyErrorRecord error;
    ASSERT_EQ(VroongDeliveryFeeCheck(f, error), 0) << error.error_message;

    // Requests filters the fake's log by operation, so a size of one shows the fee check sent a
    // single request.
    const auto requests = vroong.Requests("submit_fee");
    ASSERT_EQ(requests.size(), 1u);
    const FakeVroong::Request& r = requests[0];
    EXPECT_EQ(r.environment, "production");
    EXPECT_EQ(r.request.method, "POST");
    EXPECT_EQ(r.request.path, "/api/delivery/submit_fee");
    EXPECT_EQ(r.request.body, kFeeBody);
    EXPECT_TRUE(r.signatureValid);
    // The two lines in order: the JSON line, then "Hmac: <key id>:<64 upper-case hex>".
    ASSERT_GE(r.request.headers.size(), 2u);
    // The scan keeps the last index of each header name. The order check below then compares where
    // Content-Type and Hmac actually stand.
    std::size_t json = 0, hmac = 0;
    for (std::size_t i = 0; i < r.request.headers.size(); ++i) {
        if (r.request.headers[i].first == "Content-Type") json = i;
        if (r.request.headers[i].first == "Hmac") hmac = i;
    }
    EXPECT_LT(json, hmac);
    EXPECT_EQ(r.request.Header("Content-Type"), "application/json");
    const std::string line = r.request.Header("Hmac");
    const std::string keyId = GetSetting("keys", "vroong_key_id");
    // The header must begin with the configured key id and a colon. Everything after that is the
    // signature.
    ASSERT_EQ(line.substr(0, keyId.size() + 1), keyId + ":");
    const std::string signature = line.substr(keyId.size() + 1);
    // 64 hex characters encode 32 bytes. The loop below allows only digits and upper-case A to F.
    ASSERT_EQ(signature.size(), 64u);
    for (char c : signature) EXPECT_TRUE(std::isdigit(c) || (c >= 'A' && c <= 'F')) << c;
    // The fake computes the expected signature from environment, path and body. Matching it shows
    // the signed text is the path plus the exact bytes sent.
    EXPECT_EQ(signature, vroong.Signature("production", "/api/delivery/submit_fee", kFeeBody));

    // These come from the fake's default fee reply: sum_total 3500 is base_fee 3000 plus extra_fee
    // 500.
    EXPECT_EQ(f.base_fee, 3000);
    EXPECT_EQ(f.extra_fee, 500);
    EXPECT_EQ(f.sum_total, 3500);
    EXPECT_EQ(f.min_pickup_offset, 10);
    EXPECT_EQ(f.distance, 1200);
    EXPECT_EQ(f.branch_code, "VB-77");
    // On success the record still gets the reply's result, and an empty error code.
    EXPECT_EQ(error.result, "SUCCESS");
    EXPECT_EQ(error.error_code, "");

    // One character of the address changed: another signature, still the one Vroong expects.
    f = Fee();
    f.dest_address_detail = "3층 302호";
    ASSERT_EQ(VroongDeliveryFeeCheck(f, error), 0);
    const FakeVroong::Request second = vroong.Requests("submit_fee").back();
    EXPECT_TRUE(second.signatureValid);
    EXPECT_NE(second.request.Header("Hmac"), line);
}

// A set test_flag sends the fee check to the test environment. There it must carry the test key id
// and be signed with the test secret.
TEST_F(VroongTest, TheTestEnvironmentHasItsOwnHostKeyAndSecret) {
    VroongFeeRequest f = Fee();
    f.test_flag = 1;
    AgencyErrorRecord error;
    ASSERT_EQ(VroongDeliveryFeeCheck(f, error), 0) << error.error_message;
    const FakeVroong::Request r = vroong.Requests().back();
    EXPECT_EQ(r.environment, "test");
    EXPECT_TRUE(r.signatureValid);
    EXPECT_EQ(r.request.Header("Hmac"),
              GetSetting("keys", "vroong_test_key_id") + ":" +
                  vroong.Signature("test", "/api/delivery/submit_fee", kFeeBody));

    // Signed with the other environment's secret, the request is refused.
    folder.SetSetting("keys", "vroong_test_secret", GetSetting("keys", "vroong_secret"));
    // An HTTP 401 from the fake becomes the return value, with the status as text and its reason
    // phrase in the record.
    EXPECT_EQ(VroongDeliveryFeeCheck(f, error), 401);
    EXPECT_EQ(error.error_code, "401");
    EXPECT_EQ(error.error_message, "Unauthorized");
}

TEST_F(VroongTest, TheSuffixIsNotSigned) {
    HttpRequest plain, suffixed;
    // A query suffix goes into pathSuffix, but the headers, signature included, are the same as
    // without it.
    SetVroongCancelEndpoint(plain, 0, "", R"({"delivery_id":"VR-1"})");
    SetVroongCancelEndpoint(suffixed, 0, "?trace=1", R"({"delivery_id":"VR-1"})");
    EXPECT_EQ(plain.headers, suffixed.headers);
    EXPECT_EQ(suffixed.pathSuffix, "?trace=1");
}

TEST_F(VroongTest, ErrorInAnyCaseIsARefusal) {
    // Each spelling of ERROR must be taken as a refusal, so the result is compared without regard
    // to case.
    for (const char* result : {"ERROR", "error", "Error"}) {
        SCOPED_TRACE(result);
        Answer("submit_fee", std::string(R"({"result":")") + result +
                                 R"(","error_type":"VALIDATION","error_code":"OUT_OF_AREA",)"
                                 R"("error_message":"배달 가능 지역이 아닙니다."})");
        VroongFeeRequest f = Fee();
        AgencyErrorRecord error;
        // -2 marks a refusal read from the reply. All four record fields are copied from the body,
        // result in its original case.
        EXPECT_EQ(VroongDeliveryFeeCheck(f, error), -2);
        EXPECT_EQ(error.result, result);
        EXPECT_EQ(error.error_type, "VALIDATION");
        EXPECT_EQ(error.error_code, "OUT_OF_AREA");
        EXPECT_EQ(error.error_message, "배달 가능 지역이 아닙니다.");
    }
    // The refusal's pair shows the body, the customer's address and coordinates masked.
    EXPECT_TRUE(LoggedLine('e', R"([SEND]{"branch_code":"VB-77","dest_address":"***",)"
                                R"("dest_address_detail":"***","dest_address_road":"***",)"
                                R"("dest_address_detail_road":"***","dest_lat":"***",)"
                                R"("dest_lng":"***"})"));
}

// Each case gives a reply body and HTTP status, then the expected return, base_fee, error code and
// message.
TEST_F(VroongTest, FeeCheckReadsItsNumbersAndFailsOnWhatItCannotRead) {
    struct Case {
        const char* body;
        int status;
        int result;
        int baseFee;
        const char* code;
        const char* message;
    };
    // The first case passes with result "OK", so only an ERROR result refuses. The second shows
    // base_fee is written before the missing branch_code fails the read. A base_fee sent as text,
    // a missing or non-text result, HTML and an empty body all give -1. The last case returns the
    // HTTP status without reading its body.
    const Case cases[] = {
        // base_fee missing reads 0.
        {R"({"result":"OK","extra_fee":500,"branch_code":"VB-77"})", 200, 0, 0, "", ""},
        // The six numbers are read before branch_code is missed.
        {R"({"result":"SUCCESS","base_fee":3300,"extra_fee":1,"sum_total":1,)"
         R"("pick_up_delay":1,"min_pickup_offset":1,"distance":1})",
         200, -1, 3300, "", "Parsing DeliveryFeeCheck fail."},
        {R"({"result":"SUCCESS","base_fee":"3000","branch_code":"VB-77"})", 200, -1, 0, "",
         "Parsing DeliveryFeeCheck fail."},
        {R"({"base_fee":3000,"branch_code":"VB-77"})", 200, -1, 0, "",
         "Parsing DeliveryFeeCheck fail."},
        {R"({"result":0})", 200, -1, 0, "", "Parsing DeliveryFeeCheck fail."},
        {"<html><body>nginx</body></html>", 200, -1, 0, "", "Parsing DeliveryFeeCheck fail."},
        {"", 200, -1, 0, "", "Parsing DeliveryFeeCheck fail."},
        // A failed exchange ends the fee check whatever its body held.
        {R"({"result":"ERROR","error_type":"t","error_code":"c","error_message":"m"})", 400, 400, 0,
         "400", "Bad Request"},
    };
    // f and error are made fresh in each case, so each case's written fields are checked from
    // their defaults.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Answer("submit_fee", c.body, c.status);
        VroongFeeRequest f = Fee();
        AgencyErrorRecord error;
        EXPECT_EQ(VroongDeliveryFeeCheck(f, error), c.result);
        EXPECT_EQ(f.base_fee, c.baseFee);
        EXPECT_EQ(error.error_code, c.code);
        EXPECT_EQ(error.error_message, c.message);
    }
    // A parse failure is also written to the error log with the same message.
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryFeeCheck fail."));
}

TEST_F(VroongTest, SubmitSendsEveryMemberAsTextAndKeepsTheBody) {
    VroongSubmitRequest s = Submit();
    std::string requestText;
    AgencyErrorRecord error;
    ASSERT_EQ(VroongDeliverySubmit(s, requestText, error), 0) << error.error_message;
    const FakeVroong::Request r = vroong.Requests("submit").back();
    // Every member goes as a JSON string: the integers delivery_value 15000 and pickup_in 1200
    // become "15000" and "1200". Members Submit leaves unset are sent as empty strings.
    const std::string body =
        R"({"request_id":"20261212103000","branch_code":"VB-77","sender_phone":"",)"
        R"("dest_address":"서울 강남구 역삼동 123-4","dest_address_detail":"3층 ",)"
        R"("dest_address_road":"서울 강남구 테헤란로 12","dest_address_detail_road":" ",)"
        R"("dest_lat":"37.5006","dest_lng":"127.0364","payment_method":"CASH",)"
        R"("delivery_value":"15000","pickup_in":"1200","recipient_phone":"010-1234-5678",)"
        R"("recipient_name":"","order_notes":"문 앞에 \"두고\" 가세요","client_delivery_no":"",)"
        R"("client_order_no":""})";
    EXPECT_EQ(r.request.body, body);
    EXPECT_TRUE(r.signatureValid);  // Hangul signed over its UTF-8 bytes as sent
    EXPECT_EQ(r.request.path, "/api/delivery/submit");
    // requestText receives the body unmasked, where modify hands back a masked copy.
    EXPECT_EQ(requestText, body);
    // delivery_id is read from the fake's reply. The first delivery in a fresh fake is "VR-1", and
    // request_id is left as sent.
    EXPECT_EQ(s.delivery_id, "VR-1");
    EXPECT_EQ(s.request_id, "20261212103000");

    // No payment method for a pay type Vroong has none for: an empty text.
    s = Submit();
    s.payment_method = "";
    ASSERT_EQ(VroongDeliverySubmit(s, requestText, error), 0);
    // Member reads one member of the recorded body, showing an empty payment method is sent as "".
    EXPECT_EQ(vroong.Requests("submit").back().Member("payment_method"), "");
}

TEST_F(VroongTest, TheOtherOperationsReadTheBodyOfAFailedExchange) {
    // An "ERROR" sent with HTTP 400 is Vroong's answer.
    Answer("submit",
           FakeVroong::ErrorText("VALIDATION", "INVALID_BRANCH", "지점코드가 올바르지 않습니다."),
           400);
    VroongSubmitRequest s = Submit();
    std::string requestText;
    AgencyErrorRecord error;
    // Unlike the fee check, submit reads the body of an HTTP 400 reply and returns -2 with its
    // error fields. requestText is empty after this refusal.
    EXPECT_EQ(VroongDeliverySubmit(s, requestText, error), -2);
    EXPECT_EQ(error.error_type, "VALIDATION");
    EXPECT_EQ(error.error_code, "INVALID_BRANCH");
    EXPECT_EQ(error.error_message, "지점코드가 올바르지 않습니다.");
    EXPECT_EQ(requestText, "");

    // Nothing to read: the runner's result and texts.
    Answer("submit", "", 502);
    // error is cleared before each step so no field from the previous step passes the check.
    error = {};
    // With nothing to read, the return is 500. The record still carries the real status 502 and
    // its reason phrase.
    EXPECT_EQ(VroongDeliverySubmit(s, requestText, error), 500);
    EXPECT_EQ(error.error_code, "502");
    EXPECT_EQ(error.error_message, "Bad Gateway");

    // A reply that is no JSON after HTTP 200 never passes.
    Answer("submit", "<html>ok</html>");
    error = {};
    // A 200 reply that is not JSON gives -1 with an empty code and the submit parse message.
    EXPECT_EQ(VroongDeliverySubmit(s, requestText, error), -1);
    EXPECT_EQ(error.error_code, "");
    EXPECT_EQ(error.error_message, "Parsing DeliverySubmit Result fail.");
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliverySubmit Result fail."));

    // A delivery the agency does not know.
    VroongCancelRequest c;
    c.delivery_id = "VR-404";
    error = {};
    // The fake holds no delivery "VR-404", so cancel is refused with -2. The logged send line
    // shows delivery_id is not masked.
    EXPECT_EQ(VroongDeliveryCancel(c, error), -2);
    EXPECT_EQ(error.error_code, "DELIVERY_NOT_FOUND");
    EXPECT_TRUE(LoggedLine('e', R"([SEND]{"delivery_id":"VR-404"})"));
}

// Each modify sends one request, chosen by the first set flag in the order phone, address,
// payment.
TEST_F(VroongTest, ModifyTakesTheFirstFlaggedChange) {
    const std::string id = Submitted();
    struct Case {
        int phone, address, payment;
        const char* operation;
        std::string body;
    };
    // Each case gives the three flags, the operation expected on the wire and its exact body; an
    // empty body is not compared. In the address body dest_address_road goes as "" because m
    // leaves it unset, and delivery_value is sent as text.
    const Case cases[] = {
        {1, 0, 0, "recipient_phone",
         R"({"delivery_id":")" + id + R"(","recipient_phone":"010-9999-0000"})"},
        {0, 1, 0, "submit_dest_address",
         R"({"delivery_id":")" + id +
             R"(","dest_address":"서울 서초구 서초동 1","dest_address_detail":"2층 ",)"
             R"("dest_address_road":"","dest_address_detail_road":" ","dest_lat":"37.49",)"
             R"("dest_lng":"127.02"})"},
        {0, 0, 1, "cargo_payment",
         R"({"delivery_id":")" + id +
             R"(","payment_method":"CREDIT_CARD","delivery_value":"21000"})"},
        // Several flags: the phone first, then the address.
        {1, 1, 1, "recipient_phone",
         R"({"delivery_id":")" + id + R"(","recipient_phone":"010-9999-0000"})"},
        {0, 1, 1, "submit_dest_address", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        VroongModifyRequest m;
        m.recipient_phone_flag = c.phone;
        m.dest_address_flag = c.address;
        m.payment_flag = c.payment;
        m.delivery_id = id;
        m.branch_code = "VB-77";
        m.recipient_phone = "010-9999-0000";
        m.dest_address = "서울 서초구 서초동 1";
        m.dest_address_detail = "2층 ";
        m.dest_address_detail_road = " ";
        m.dest_lat = "37.49";
        m.dest_lng = "127.02";
        m.payment_method = "CREDIT_CARD";
        m.delivery_value = 21000;
        // The request count before the call lets the next check prove exactly one request per
        // modify.
        const std::size_t before = vroong.Requests().size();
        AgencyErrorRecord error;
        std::string sent;
        ASSERT_EQ(VroongDeliveryModify(m, sent, error), 0) << error.error_message;
        ASSERT_EQ(vroong.Requests().size(), before + 1);
        const FakeVroong::Request r = vroong.Requests().back();
        EXPECT_EQ(r.operation, c.operation);
        EXPECT_TRUE(r.signatureValid);
        // What the change keeps is the body sent, the customer's data masked.
        EXPECT_EQ(sent, MaskPersonalData(r.request.body));
        EXPECT_EQ(sent.find("010-9999-0000"), std::string::npos) << sent;
        if (!c.body.empty()) {
            EXPECT_EQ(r.request.body, c.body);
        }
        // After an address change the fake's reply fills the fees: extra_fee 1000 plus base_fee
        // 3000 gives sum_total 4000. dest_lat keeps its sent value.
        if (std::string(c.operation) == "submit_dest_address") {
            EXPECT_EQ(m.base_fee, 3000);
            EXPECT_EQ(m.extra_fee, 1000);
            EXPECT_EQ(m.sum_total, 4000);
            EXPECT_EQ(m.extra_fee_details, "거리할증");
            EXPECT_EQ(m.distance, 2100);
            EXPECT_EQ(m.dest_lat, "37.49");
        }
    }
    // The fake's stored delivery took the phone and payment changes made by the cases above.
    const FakeVroong::Delivery kept = *vroong.FindDelivery(id);
    EXPECT_EQ(kept.members["recipient_phone"].asString(), "010-9999-0000");
    EXPECT_EQ(kept.members["payment_method"].asString(), "CREDIT_CARD");

    // The address changed, but the reply's extra_fee_details is a number: unreadable.
    Answer("submit_dest_address",
           R"({"result":"SUCCESS","dest_address":"a","dest_address_detail":"",)"
           R"("dest_address_road":"","dest_address_detail_road":"","dest_lat":"1","dest_lng":"2",)"
           R"("base_fee":1,"extra_fee":2,"sum_total":3,"extra_fee_details":500,"distance":4})");
    VroongModifyRequest m;
    m.dest_address_flag = 1;
    m.delivery_id = id;
    AgencyErrorRecord error;
    std::string sent;
    // The read fails with -1 and the returned text stays empty, though fields read earlier keep
    // their values.
    EXPECT_EQ(VroongDeliveryModify(m, sent, error), -1);
    EXPECT_EQ(sent, "");
    EXPECT_EQ(m.sum_total, 3);  // read before the failure
    EXPECT_EQ(error.error_message, "Parsing DeliveryModify Result fail.");

    // No flag: nothing is sent.
    const std::size_t before = vroong.Requests().size();
    VroongModifyRequest none;
    none.delivery_id = id;
    // With no flag set, modify returns -1 before anything is sent.
    EXPECT_EQ(VroongDeliveryModify(none, sent, error), -1);
    EXPECT_EQ(vroong.Requests().size(), before);
}

// Status search and cancel both act on a delivery the fake stores after Submitted.
TEST_F(VroongTest, CancelAndStatusReadTheDelivery) {
    const std::string id = Submitted();
    VroongStatusRequest s;
    s.delivery_id = id;
    AgencyErrorRecord error;
    ASSERT_EQ(VroongDeliveryStatusSearch(s, error), 0) << error.error_message;
    // The info request carries only delivery_id.
    const FakeVroong::Request r = vroong.Requests("info").back();
    EXPECT_EQ(r.request.body, R"({"delivery_id":")" + id + R"("})");
    EXPECT_TRUE(r.signatureValid);
    // The fields come from the stored delivery as the submit left it: payment and value from
    // Submit, and fees from the fake.
    EXPECT_EQ(s.status, "ASSIGNING_AGENT");
    EXPECT_EQ(s.agent_name, "");  // null: kept as it was
    EXPECT_EQ(s.payment_method, "CASH");
    EXPECT_EQ(s.delivery_value, 15000);
    EXPECT_EQ(s.base_fee, 3000);
    EXPECT_EQ(s.extra_fee, 500);

    // The stored delivery is copied, edited and written back, so the next status search reads the
    // new status, agent and assignment time.
    FakeVroong::Delivery d = *vroong.FindDelivery(id);
    d.members["status"] = "PICKING_UP";
    d.members["agent_name"] = "박기사";
    d.members["agent_phone"] = "010-4444-5555";
    d.members["agent_assigned_at"] = 1797042600;
    vroong.SetDelivery(id, d);
    ASSERT_EQ(VroongDeliveryStatusSearch(s, error), 0);
    EXPECT_EQ(s.status, "PICKING_UP");
    EXPECT_EQ(s.agent_name, "박기사");
    EXPECT_EQ(s.agent_phone, "010-4444-5555");
    EXPECT_EQ(s.agent_assigned_at, 1797042600);

    // Without payment_method the status cannot be read; fees sent as text neither.
    Answer("info", R"({"result":"SUCCESS","delivery_id":"VR-1","status":"DELIVERING"})");
    // A reply without payment_method fails the read with -1.
    EXPECT_EQ(VroongDeliveryStatusSearch(s, error), -1);
    Answer("info", R"({"result":"SUCCESS","delivery_id":"VR-1","status":"DELIVERING",)"
                   R"("base_fee":"3000","payment_method":"CASH"})");
    EXPECT_EQ(VroongDeliveryStatusSearch(s, error), -1);
    EXPECT_TRUE(LoggedLine('e', "Parsing DeliveryStatusSearch Result fail."));

    VroongCancelRequest c;
    c.delivery_id = id;
    // Cancel writes the new status into c, and the fake's stored delivery shows it too.
    ASSERT_EQ(VroongDeliveryCancel(c, error), 0);
    EXPECT_EQ(c.status, "CANCELED");
    EXPECT_EQ(vroong.FindDelivery(id)->members["status"].asString(), "CANCELED");
}

}  // namespace
