#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/cipher.h"
#include "core/tagged_text.h"
#include "db/delivery_dao.h"
#include "dispatch/delivery_dispatch.h"
#include "dispatch_fixture.h"

namespace {

using ::testing::_;
using ::testing::Return;

class Modify : public DispatchFixture {
  protected:
    // The stored open order's delivery called at `agency` under `code` ("1"), its row holding it.
    void CallAt(OrderRecord& open, const char* agency, const char* code) {
        open.db_insert_pending = 0;
        OrderDeliveryPart& a = open.delivery;
        a.agc_code = agency;
        a.dlvy_code = code;
        a.dlvy_status = "1";
        a.dlvy_submit_datetime = "2026-12-12 10:26:00";
        std::string err;
        EXPECT_EQ(ModifyDlvyDao(session, open, &err), DaoOk) << err;
    }
    // The address 주소확인 found in the call, whole: 삼성동 159 with the detail "2층 안쪽".
    static void CheckedAddress(OrderDeliveryPart& b) {
        b.jibun_addr3 = "삼성동";
        b.jibun_addr_num = "159";
        b.road_addr = "봉은사로";
        b.road_addr_num = "524";
        b.gps_lat = "37.5110";
        b.gps_lan = "127.0590";
        b.addr_detail = "2층 안쪽";
        b.get_zentoba_addr = "서울 강남구 삼성동 159";
        b.get_zentoba_road = "서울 강남구 봉은사로 524";
    }
    // The delivery part the order journal holds for the order, when it holds one.
    std::optional<OrderDeliveryPart> Journaled(const std::string& appOrderId) const {
        const std::string text =
            TempProgramFolder::ReadFile(folder.File("unstored_orders.journal"));
        for (const OrderRecord& order : ReadOrderJournal(text))
            if (order.app_order_id == appOrderId) return order.delivery;
        return std::nullopt;
    }
};

TEST_F(Modify, AChangedDeliveryStartsOverAtReceived) {
    Link("달리고강남", "D-77");
    OrderRecord& order = StoredOrder("601");
    OrderDeliveryPart& d = order.delivery;
    d.agc_code = "달리고강남";
    d.dlvy_code = "4021";
    d.dlvy_status = "3";  // picked up already
    d.dlvy_submit_datetime = "2026-12-12 09:00:00";
    d.rider_nm = "김기사";

    auto& daligo = Install<MockDaligo>(AgencyFamily::Daligo);
    DaligoModifyRequest sent;
    EXPECT_CALL(daligo, DeliveryModify(1, _, _, _))
        .WillOnce([&](int, DaligoModifyRequest& r, std::string& requestText, AgencyResult&) {
            sent = r;
            r.order_id = 4022;  // the agency renumbered it
            requestText = R"({"store_id":"D-77","cust_tel":"010-1234-5678"})";
            return 0;
        });
    std::string reply;
    ASSERT_EQ(DeliveryModify(order, reply, "REQDL0002 <AGENCY_CODE>달리고강남</AGENCY_CODE>"), 0);
    EXPECT_EQ(sent.order_id, 4021);
    EXPECT_EQ(sent.store_id, "D-77");
    EXPECT_EQ(sent.dest_info, "서울 강남구 역삼동 123-4 3층 301호");
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>달리고강남"
              "</AGENCY_CODE><DLVY_CODE>4022</DLVY_CODE>");
    EXPECT_EQ(d.dlvy_status, "1");
    EXPECT_EQ(d.dlvy_submit_datetime, kNow);
    EXPECT_EQ(d.dlvy_code, "4021");  // the order keeps the code it was called with
    EXPECT_EQ(d.rider_nm, "");
    EXPECT_EQ(DeliveryColumn(d.dlvy_id, "dlvy_status"), "1");
    EXPECT_EQ(DeliveryColumn(d.dlvy_id, "dlvy_submit_datetime"), kNow);
    EXPECT_EQ(DeliveryRows(order.order_id), 1);
    // The text the agency took, masked as the submit's is, under the request lines' key.
    std::string cipherHex;
    Aes256CbcEncryptHex(cipherHex, GetAes256KeyHex(), GetAes256IvHex(),
                        R"({"store_id":"D-77","cust_tel":"***"})");
    ASSERT_FALSE(cipherHex.empty());
    EXPECT_TRUE(Logged("INFO    2026-12-12 10:30:00 DLVY_MOD_MSG " + cipherHex + "\n")) << Log();
    EXPECT_TRUE(Logged("DEBUG   2026-12-12 10:30:00 DeliveryModify[0]: \n"));
}

// The agency has the change, the order database has not: the reply must not say "0000".
TEST_F(Modify, AChangeTheOrderCannotKeepSaysSoWithTheDeliverysCodes) {
    Link("달리고강남", "D-77");
    Link("배달요 역삼", "VL-100");
    auto& daligo = Install<MockDaligo>(AgencyFamily::Daligo);
    EXPECT_CALL(daligo, DeliveryModify(_, _, _, _)).WillOnce(Return(0));
    auto& relay = Install<MockTextAgency>(AgencyFamily::VorlanDlvy);
    EXPECT_CALL(relay, DeliveryModify(_, _)).WillOnce([](DeliveryRequest& r, std::string& reply) {
        reply = "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>" +
                r.agency_code + "</AGENCY_CODE><DLVY_CODE>RLY-9</DLVY_CODE>";
        return 0;
    });

    int appOrderId = 610;
    for (const char* agency : {"달리고강남", "배달요 역삼", "ZCALL0001"}) {
        SCOPED_TRACE(agency);
        OrderRecord& order = StoredOrder(std::to_string(appOrderId++));
        order.delivery.agc_code = agency;
        order.delivery.dlvy_code = "4021";
        order.delivery.dlvy_status = "2";
        g_pOrderDb = nullptr;  // the order database went away
        std::string reply;
        EXPECT_EQ(
            DeliveryModify(order, reply,
                           std::string("REQDL0002 <AGENCY_CODE>") + agency + "</AGENCY_CODE>"),
            -3);
        g_pOrderDb = &orderDb;
        EXPECT_EQ(reply, std::string("<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달 수정은 완료되었"
                                     "으나 주문 저장에 실패했습니다.</MESSAGE><AGENCY_CODE>") +
                             agency + "</AGENCY_CODE><DLVY_CODE>4021</DLVY_CODE>");
        EXPECT_EQ(order.delivery.dlvy_status, "1");
        EXPECT_EQ(DeliveryColumn(order.delivery.dlvy_id, "dlvy_status"), "0");
    }
    EXPECT_TRUE(Logged("ERROR   2026-12-12 10:30:00 Delivery modify update fail: "));
}

TEST_F(Modify, ModoocallOffersNoModify) {
    Link("모두의콜", "MD-1");
    OrderRecord& order = StoredOrder("602");
    order.delivery.agc_code = "모두의콜";
    order.delivery.dlvy_status = "2";
    std::string reply;
    EXPECT_EQ(DeliveryModify(order, reply, "REQDL0002 <AGENCY_CODE>모두의콜</AGENCY_CODE>"), -99);
    EXPECT_EQ(reply, "<RESULT_CODE>0099</RESULT_CODE><MESSAGE>지원하지 않는 기능입니다.</MESSAGE>");
    EXPECT_EQ(order.delivery.dlvy_status, "2");
    EXPECT_FALSE(Logged("DeliveryModify"));
}

// 주소확인 found another place, with another detail, and staff sent 배달수정 without 저장: before
// the modify goes out, the open order takes the address it carries whole (parts, GPS, detail and
// the texts composed from them), marked for the order store, and so do its row (which keeps its
// "1") and the journal. A modify the agency refused outright or never got gives the order back
// the address it had, whole, in the open order and the journal; one it took or may have taken
// (a time-out, a server failing) keeps the one it carried. A modify whose row could not be
// written goes nowhere and leaves the order's address; one carrying the order's own address
// writes nothing. (Earlier versions noted nothing before the modify went: a crash while it was
// out left the old address, which the next 배달수정 sent.)
TEST_F(Modify, AModifyNotesTheAddressItCarriesBeforeItGoes) {
    struct Case {
        const char* what;
        bool carries;  // another address than the order's
        int result;    // the relay's; none: the row cannot be written, nothing is sent
        std::optional<int> sentWith;
        bool keeps;  // the order holds the address carried afterwards
    };
    const Case cases[] = {
        {"taken", true, 0, 0, true},
        {"refused", true, 2001, 2001, false},
        {"never reached", true, 12029, 12029, false},
        {"timed out", true, 12002, 12002, true},
        {"server failed", true, 500, 500, true},
        {"not written down", true, -3, std::nullopt, false},
        {"the order's own address", false, 0, 0, false},
    };
    Link("배달요 역삼", "VL-100");
    auto& relay = Install<MockTextAgency>(AgencyFamily::VorlanDlvy);
    JournalWith("-");
    const auto clear = [this](int dlvyId, const char* column) {
        std::string text;
        return DecryptText(DeliveryColumn(dlvyId, column), text) == 0 ? text : "<undecrypted>";
    };
    int appOrderId = 630;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = std::to_string(appOrderId++);
        OrderRecord& open = StoredOrder(id);
        OrderDeliveryPart& a = open.delivery;
        a.get_zentoba_addr = "서울특별시 강남구 역삼동 123-4";
        CallAt(open, "배달요 역삼", "RLY-5");
        const OrderDeliveryPart had = a;
        // The call's copy, as it sends a checked address.
        OrderRecord copy = open;
        OrderDeliveryPart& b = copy.delivery;
        if (c.carries) CheckedAddress(b);
        const auto holds = [](const OrderDeliveryPart& d, const OrderDeliveryPart& address) {
            EXPECT_TRUE(SameAddress(d, address)) << d.jibun_addr3 << " " << d.addr_detail;
            EXPECT_EQ(d.get_zentoba_addr, address.get_zentoba_addr);
            EXPECT_EQ(d.get_zentoba_road, address.get_zentoba_road);
        };
        if (c.sentWith)
            EXPECT_CALL(relay, DeliveryModify(_, _))
                .WillOnce([&](DeliveryRequest& r, std::string& reply) {
                    EXPECT_EQ(r.jibun_addr_detail1, b.addr_detail);
                    {
                        std::lock_guard lock(g_csOrderMap);
                        holds(open.delivery, b);
                        EXPECT_EQ(open.address_pending, c.carries ? kAddressSaved : 0);
                    }
                    EXPECT_EQ(DeliveryColumn(a.dlvy_id, "jibun_addr3"), b.jibun_addr3);
                    EXPECT_EQ(clear(a.dlvy_id, "addr_detail"), b.addr_detail);
                    EXPECT_EQ(clear(a.dlvy_id, "gps_lat"), b.gps_lat);
                    EXPECT_EQ(DeliveryColumn(a.dlvy_id, "get_zentoba_addr"),
                              c.carries ? b.get_zentoba_addr.str() : "");
                    EXPECT_EQ(DeliveryColumn(a.dlvy_id, "dlvy_status"), "1");
                    if (c.carries) {
                        const auto entry = Journaled(id);
                        EXPECT_TRUE(entry);
                        if (entry) holds(*entry, b);
                    }
                    if (*c.sentWith != 0)
                        reply = "<RESULT_CODE>" + std::to_string(*c.sentWith) +
                                "</RESULT_CODE><MESSAGE>거절</MESSAGE>";
                    return *c.sentWith;
                });
        if (!c.sentWith) g_pOrderDb = nullptr;
        std::string reply;
        EXPECT_EQ(DeliveryModify(copy, reply, "REQDL0002 <AGENCY_CODE>배달요 역삼</AGENCY_CODE>"),
                  c.result);
        g_pOrderDb = &orderDb;
        ::testing::Mock::VerifyAndClearExpectations(&relay);
        const OrderDeliveryPart& address = c.keeps ? b : had;
        {
            std::lock_guard lock(g_csOrderMap);
            holds(open.delivery, address);
        }
        if (c.carries) {
            const auto entry = Journaled(id);
            ASSERT_TRUE(entry);
            holds(*entry, address);
        }
        if (!c.sentWith) {
            EXPECT_EQ(reply,
                      "<RESULT_CODE>-003</RESULT_CODE><MESSAGE>배달 수정을 기록하지 못해 "
                      "배달대행사에 보내지 않았습니다. 주문 데이터베이스를 확인해 주세요."
                      "</MESSAGE><AGENCY_CODE>배달요 역삼</AGENCY_CODE>");
        }
    }
}

class VroongModify : public Modify {
  protected:
    void SetUp() override {
        Modify::SetUp();
        Link("부릉1", "V-1");
    }
    // The mode of each call, in order: "address", "phone", "payment".
    std::vector<std::string> Run(const std::string& tags, int& result, std::string& reply,
                                 std::vector<int> answers = {}) {
        auto& vroong = Install<MockVroong>(AgencyFamily::Vroong);
        std::vector<std::string> modes;
        EXPECT_CALL(vroong, DeliveryModify(_, _, _))
            .WillRepeatedly([&](VroongModifyRequest& r, std::string& sent,
                                AgencyErrorRecord& error) {
                EXPECT_EQ(r.dest_address_flag + r.recipient_phone_flag + r.payment_flag, 1);
                EXPECT_EQ(r.delivery_id, "VD-1");
                modes.push_back(r.dest_address_flag      ? "address"
                                : r.recipient_phone_flag ? "phone"
                                                         : "payment");
                const int answer = modes.size() <= answers.size() ? answers[modes.size() - 1] : 0;
                if (answer == 0) sent = R"({"mode":")" + modes.back() + R"("})";
                if (answer != 0) {
                    error.error_code = "E" + std::to_string(answer);
                    error.error_message = "refused";
                }
                return answer;
            });
        record.delivery.agc_code = "부릉1";
        result = DeliveryModify(record, reply,
                                "REQDL0002 <AGENCY_CODE>부릉1</AGENCY_CODE><DLVY_CODE>VD-1"
                                "</DLVY_CODE>" +
                                    tags);
        return modes;
    }
    OrderRecord record;  // without row id: the request's tags are read
};

TEST_F(VroongModify, OnlyTheGivenChangesAreSent) {
    int result;
    std::string reply;
    EXPECT_EQ(
        Run("<CUSTOMER_PHONE>010-5</CUSTOMER_PHONE><ORDER_PRICE>0</ORDER_PRICE>", result, reply),
        (std::vector<std::string>{"phone"}));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(reply,
              "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE><AGENCY_CODE>부릉1"
              "</AGENCY_CODE><DLVY_CODE>VD-1</DLVY_CODE>");
}

// Each change taken is a text of its own: the line of the modify holds them all, one a line.
TEST_F(VroongModify, TheModifyLineHoldsEveryChangeTaken) {
    int result;
    std::string reply;
    EXPECT_EQ(Run("<JIBUN_ADDR>서울 역삼동 1</JIBUN_ADDR><CUSTOMER_PHONE>010-5</CUSTOMER_PHONE>"
                  "<PAY_TYPE>1</PAY_TYPE>",
                  result, reply),
              (std::vector<std::string>{"address", "phone", "payment"}));
    ASSERT_EQ(result, 0);
    std::string cipherHex;
    Aes256CbcEncryptHex(cipherHex, GetAes256KeyHex(), GetAes256IvHex(),
                        "{\"mode\":\"address\"}\n{\"mode\":\"phone\"}\n{\"mode\":\"payment\"}");
    ASSERT_FALSE(cipherHex.empty());
    EXPECT_TRUE(Logged("DLVY_MOD_MSG " + cipherHex + "\n")) << Log();
}

TEST_F(VroongModify, NothingToChangeIsASuccessWithoutCall) {
    int result;
    std::string reply;
    EXPECT_TRUE(Run("<ORDER_PRICE>0</ORDER_PRICE>", result, reply).empty());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(TaggedValue(reply, "RESULT_CODE"), "0000");
    EXPECT_EQ(record.delivery.dlvy_status, "1");
}

TEST_F(VroongModify, TheFirstRefusedChangeEndsTheModify) {
    int result;
    std::string reply;
    EXPECT_EQ(Run("<JIBUN_ADDR>서울 역삼동 1</JIBUN_ADDR><CUSTOMER_PHONE>010-5</CUSTOMER_PHONE>"
                  "<PAY_TYPE>1</PAY_TYPE>",
                  result, reply, {0, 7}),
              (std::vector<std::string>{"address", "phone"}));
    EXPECT_EQ(result, 7);
    // The address went through before the refusal: the message says so.
    const std::string message =
        "주소 변경은 완료되었으나 전화번호 변경은 거절되었습니다(refused). "
        "결제 정보 변경은 보내지 않았습니다.";
    EXPECT_EQ(reply, "<RESULT_CODE>E7</RESULT_CODE><MESSAGE>" + message +
                         "</MESSAGE><AGENCY_CODE>부릉1</AGENCY_CODE><ADDRESS_TAKEN>1</"
                         "ADDRESS_TAKEN><TAKEN_IN_PART>1</TAKEN_IN_PART>");
    EXPECT_EQ(record.delivery.dlvy_status, "");
    EXPECT_TRUE(Logged("DeliveryModify fail.[0007]: " + message));
}

// A later change that failed is told as refused only when the agency refused it. One whose
// answer was not read (the exchange cut off or never made, the server failing, a reply that
// could not be read) may have been taken: the message says it is not known and what to look at
// in the agency's program. (Earlier versions called each of them refused.)
TEST_F(VroongModify, ALaterChangeIsToldRefusedOnlyWhenTheAgencyRefusedIt) {
    struct Case {
        const char* what;
        int answer;
        const char* fate;
    };
    const std::string unknown =
        "확인하지 못했습니다(refused). 배달대행사 프로그램에서 전화번호 변경 여부를 확인해 "
        "주세요.";
    const Case cases[] = {
        {"refused", 7, "거절되었습니다(refused)."}, {"timed out", 12002, unknown.c_str()},
        {"never reached", 12029, unknown.c_str()},  {"server failed", 500, unknown.c_str()},
        {"unreadable", -1, unknown.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int result;
        std::string reply;
        EXPECT_EQ(Run("<JIBUN_ADDR>서울 역삼동 1</JIBUN_ADDR><CUSTOMER_PHONE>010-5</CUSTOMER_PHONE>"
                      "<PAY_TYPE>1</PAY_TYPE>",
                      result, reply, {0, c.answer}),
                  (std::vector<std::string>{"address", "phone"}));
        EXPECT_EQ(result, c.answer);
        EXPECT_EQ(TaggedValue(reply, "MESSAGE"),
                  std::string("주소 변경은 완료되었으나 전화번호 변경은 ") + c.fate +
                      " 결제 정보 변경은 보내지 않았습니다.");
        EXPECT_EQ(TaggedValue(reply, kModifyTakenInPartTag), "1");
        EXPECT_EQ(TaggedValue(reply, kModifyAddressTakenTag), "1");
    }
}

// A Vroong 배달수정 carrying a checked address goes out one change at a time. When the agency
// took the address before it refused a later change, it holds that address: the order keeps it
// (the open order, its row and the journal, noted before the modify went out), and the reply
// says so (ADDRESS_TAKEN), while the delivery keeps its state, code and charges. When it refused
// the address itself, nothing was taken and the order has its own address back. (Earlier
// versions put the old address back in both cases: the next 배달수정 sent it while the agency
// held the new one.)
TEST_F(Modify, AnAddressVroongTookBeforeARefusedChangeStaysTheOrders) {
    struct Case {
        const char* what;
        int addressAnswer;  // the agency's answer to the address change (0: taken)
        std::vector<std::string> asked;
        bool keeps;
    };
    const Case cases[] = {
        {"the phone refused after the address", 0, {"address", "phone"}, true},
        {"the address refused", 7, {"address"}, false},
    };
    Link("부릉1", "V-1");
    auto& vroong = Install<MockVroong>(AgencyFamily::Vroong);
    JournalWith("-");
    int appOrderId = 650;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = std::to_string(appOrderId++);
        OrderRecord& open = StoredOrder(id);
        CallAt(open, "부릉1", "VD-1");
        const OrderDeliveryPart had = open.delivery;
        OrderRecord copy = open;
        OrderDeliveryPart& b = copy.delivery;
        CheckedAddress(b);
        std::vector<std::string> asked;
        EXPECT_CALL(vroong, DeliveryModify(_, _, _))
            .WillRepeatedly(
                [&](VroongModifyRequest& r, std::string& sent, AgencyErrorRecord& error) {
                    asked.push_back(r.dest_address_flag      ? "address"
                                    : r.recipient_phone_flag ? "phone"
                                                             : "payment");
                    const int answer = r.dest_address_flag ? c.addressAnswer : 9;
                    if (answer == 0) {
                        EXPECT_EQ(r.dest_lat, "37.5110");
                        sent = R"({"mode":"address"})";
                        return 0;
                    }
                    error.error_code = "E" + std::to_string(answer);
                    error.error_message = "refused";
                    return answer;
                });
        std::string reply;
        EXPECT_NE(DeliveryModify(copy, reply,
                                 "REQDL0002 <AGENCY_CODE>부릉1</AGENCY_CODE><DLVY_CODE>VD-1"
                                 "</DLVY_CODE>"),
                  0);
        ::testing::Mock::VerifyAndClearExpectations(&vroong);
        EXPECT_EQ(asked, c.asked);
        std::string taken;
        EXPECT_EQ(FindTaggedValue(reply, kModifyAddressTakenTag, taken), c.keeps) << reply;
        const OrderDeliveryPart& address = c.keeps ? b : had;
        const auto holds = [&](const OrderDeliveryPart& d) {
            EXPECT_TRUE(SameAddress(d, address)) << d.jibun_addr3 << " " << d.addr_detail;
            EXPECT_EQ(d.get_zentoba_addr, address.get_zentoba_addr);
            // The delivery is as it was asked on.
            EXPECT_EQ(d.dlvy_status, "1");
            EXPECT_EQ(d.dlvy_code, "VD-1");
            EXPECT_EQ(d.dlvy_submit_datetime, "2026-12-12 10:26:00");
            EXPECT_EQ(d.dlvy_base_charge, "3000");
            EXPECT_EQ(d.dlvy_surcharge, "500");
        };
        {
            std::lock_guard lock(g_csOrderMap);
            holds(open.delivery);
            EXPECT_NE(open.address_pending & kAddressSaved, 0);
        }
        const auto entry = Journaled(id);
        ASSERT_TRUE(entry);
        holds(*entry);
        // The row took the address before the modify went out; the put-back is the store's.
        const int row = open.delivery.dlvy_id;
        EXPECT_EQ(DeliveryColumn(row, "jibun_addr3"), "삼성동");
        EXPECT_EQ(DeliveryColumn(row, "dlvy_status"), "1");
        EXPECT_EQ(DeliveryColumn(row, "dlvy_code"), "VD-1");
    }
}

TEST_F(Modify, CPlusNSoftModifyCountsPayMethodsFromOne) {
    Link("해드림A", "H-1");
    auto& cplus = Install<MockCPlusNSoft>(AgencyFamily::CPlusNSoft);
    std::string submitted, modified;
    EXPECT_CALL(cplus, DeliverySubmit(2, _, _, _))
        .WillOnce([&](int, CPlusNSoftSubmitRequest& r, std::string&, AgencyResultText&) {
            submitted = r.pay_method;
            r.order_no = "C-9";
            return 0;
        });
    EXPECT_CALL(cplus, DeliveryModify(2, _, _, _))
        .WillOnce([&](int, CPlusNSoftModifyRequest& r, std::string&, AgencyResultText&) {
            modified = r.pay_method;
            EXPECT_EQ(r.order_no, "C-9");
            return 0;
        });
    OrderRecord order;
    std::string reply;
    const std::string tags = "<AGENCY_CODE>해드림A</AGENCY_CODE><PAY_TYPE>1</PAY_TYPE>";
    ASSERT_EQ(DeliverySubmit(order, reply, "REQDL0001 " + tags), 0);
    ASSERT_EQ(DeliveryModify(order, reply, "REQDL0002 <DLVY_CODE>C-9</DLVY_CODE>" + tags), 0);
    EXPECT_EQ(submitted, "0");
    EXPECT_EQ(modified, "1");
}

}  // namespace
