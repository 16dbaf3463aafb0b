#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "agency_fixture.h"
#include "fakes/fake_json.h"
#include "fakes/fake_manna_planet.h"
#include "fakes/fake_moacall.h"
#include "fakes/fake_platform_server.h"
#include "fakes/fake_share_call.h"
#include "support/store_link_steps.h"
#include "support/test_prompter.h"

namespace {

// What the owner's store is at the agencies: its business number as the page holds it and as
// the search sends it, the owner's name, mobile, phone and address. None of it may reach the
// log in clear, whatever the agency answers.
constexpr char kBizNo[] = "214-82-13579";
constexpr char kNumber[] = "2148213579";
constexpr char kOwner[] = "최봉구";
constexpr char kMobile[] = "010-7391-2846";
constexpr char kPhone[] = "02-6274-9153";
constexpr char kAddress[] = "서울 마포구 연남동 239-18";

// JSON in one line with every character beyond ASCII as \uXXXX, as some agencies write it.
std::string EscapedJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = false;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// A value as such a text carries it.
std::string UnicodeEscaped(const std::string& text) {
    // Writing a lone string gives it between double quotes, and substr drops the first and last
    // character, leaving only the escaped body. A value of pure ASCII, such as the undashed
    // number, comes back unchanged, so planted holds it twice, which only repeats a check.
    const std::string quoted = EscapedJson(Json::Value(text));
    return quoted.substr(1, quoted.size() - 2);
}

// An empty initializer list still yields an array, so an empty reply carries [] rather than null.
Json::Value ListOf(std::initializer_list<Json::Value> rows) {
    Json::Value list(Json::arrayValue);
    for (const Json::Value& row : rows) list.append(row);
    return list;
}

// The row without one member: a store the client cannot read, the planted data still in it.
Json::Value Without(Json::Value row, const char* member) {
    // The row is taken by value, so the shared row that the other replies use stays whole.
    row.removeMember(member);
    return row;
}

// Used to put a number where the client expects text, for instance the phone as 262749153, so one
// row cannot be read while the reply stays valid JSON.
Json::Value With(Json::Value row, const char* member, Json::Value value) {
    row[member] = std::move(value);
    return row;
}

// A reply's body that holds only `member`.
Json::Value Holding(const char* member, Json::Value value) {
    return With(Json::Value(Json::objectValue), member, std::move(value));
}

// Every reply defaults to status 200; a refusal that the agency signals only by HTTP status passes
// its own status here.
FakeReply Text(const std::string& text, int status = 200) {
    return FakeReply::Json(text, status);
}

FakeReply Cut() {
    // closeWithoutReply makes the peer drop the connection with nothing sent, so there is no body
    // to read.
    FakeReply cut;
    cut.closeWithoutReply = true;
    return cut;
}

// One family's answers, shaped as the agency sends them: a search that finds the store, one the
// agency refuses (its rows still in the reply where the agency sends them so), one that finds
// nothing, one with a row that cannot be read; and the link's answers.
struct Family {
    // The name passed to steps.Search; SCOPED_TRACE also prints it when a check fails.
    const char* agency;
    // Queues one reply at this family's fake peer. The reply is taken by value, so one Family
    // member can be queued again in a later run.
    std::function<void(FakeReply)> enqueue;
    // Each member holds a finished reply; the tests choose one through a pointer to member rather
    // than building it per run.
    FakeReply found, refused, empty, unreadable;
    FakeReply linked, linkRefused;
    // What any agency may send: a page that is no JSON, a connection closed without a reply.
    FakeReply html = Text("<html>busy</html>");
    FakeReply cut = Cut();
};

class StoreLinkMasksTest : public AgencyFixture {
  protected:
    StoreLinkMasksTest() {
        // Every fake's ConnectTo() is joined by commas into one setting, so each family's host,
        // and the platform server's, reaches its loopback peer.
        folder.SetSetting("network", "connect_to",
                          ConnectTo() + "," + shareCall.ConnectTo() + "," + moacall.ConnectTo() +
                              "," + manna.ConnectTo() + "," + platform.ConnectTo());
        // The page's one store carries the planted business number, so each search sends it to the
        // agency.
        steps.AddStore("연남분식", kBizNo);
    }

    // Builds the nine families afresh on each call. Each family's rows carry the planted values
    // under that agency's own member names, and every reply is complete before the tests use it.
    std::vector<Family> Families() {
        const Json::Value delionRow = Row({{"storeBusiNo", kNumber},
                                           {"storeAddress", kAddress},
                                           {"storeName", "연남분식"},
                                           {"storeCode", "10501"},
                                           {"storeTel", kPhone},
                                           {"storeMobile", kMobile}});
        // Builds a reply from its result code, message and list. Code 0 is success; the refused
        // form keeps the row in its list, so the masking must also hold for the rows of a refusal.
        const auto delionReply = [](int code, const char* message, const Json::Value& list) {
            Json::Value root(Json::objectValue);
            root["resultCode"] = code;
            root["resultMessage"] = message;
            root["list"] = list;
            return Text(WriteJsonLine(root));
        };

        const Json::Value beyondRow = Row({{"StoreCode", "BY-501"},
                                           {"StoreBusNum", kNumber},
                                           {"StoreCeoName", kOwner},
                                           {"StoreName", "연남분식"},
                                           {"StoreJiBunAddr", kAddress},
                                           {"StorePhone", kPhone},
                                           {"StoreCeoMobile", kMobile}});
        const auto beyondReply = [](int code, const char* message, const Json::Value& data) {
            return Text(FakeBeyond::ReplyText(code, message, data));
        };

        // This row has no business number, owner or mobile member; its planted values are the
        // phone and the address.
        const Json::Value daligoRow = Row({{"store_num", "D-501"},
                                           {"store_nm", "연남분식"},
                                           {"store_tel", kPhone},
                                           {"store_addr", kAddress}});

        const Json::Value roadvoyRow = Row({{"TEAM_CODE", "T-501"},
                                            {"TEAM_NAME", "연남분식"},
                                            {"REG_NO", kNumber},
                                            {"TEL", kPhone},
                                            {"MOBILE", kMobile},
                                            {"OLD_ADDR", kAddress},
                                            {"NEW_ADDR", kAddress},
                                            {"ADDR_DESC", "1층"}});
        // The list sits under one member inside the body that the fake's ReplyText wraps.
        const auto roadvoyReply = [](int code, const char* message, const Json::Value& list) {
            return Text(FakeRoadvoy::ReplyText(code, message, Holding("RET_FRANCHISES", list)));
        };

        const Json::Value saenggakdaeroRow = Row({{"REG_NO", kNumber},
                                                  {"SHOP_CD", "S-501"},
                                                  {"SHOP_NAME", "연남분식"},
                                                  {"TELNO", kPhone},
                                                  {"MOBILE", kMobile},
                                                  {"ADDR", kAddress},
                                                  {"CCCODE", "C01"},
                                                  {"CCNAME", "마포센터"}});
        // This family's result codes are text, such as "0000" for success, not numbers.
        const auto saenggakdaeroReply = [](const char* code, const char* message,
                                           const Json::Value& list) {
            return Text(
                FakeSaenggakdaero::ReplyText(code, message, FakeSaenggakdaero::QuotedList(list)));
        };

        const Json::Value combineNetRow = Row({{"storeCode", "CN-501"},
                                               {"storeName", "연남분식"},
                                               {"storeTel", kPhone},
                                               {"storeMobile", kMobile},
                                               {"storeAddress", kAddress}});
        const auto combineNetReply = [](const char* code, const Json::Value& list) {
            return Text(FakeCombineNet::ReplyText(code, "SUCCESS", Holding("ShopList", list)));
        };

        const Json::Value mannaRow = Row({{"SHOP_ADDR", kAddress},
                                          {"SHOP_NAME", "연남분식"},
                                          {"SHOP_CODE", "MP-501"},
                                          {"SHOP_TEL", kPhone},
                                          {"BIZ_NUM", kNumber},
                                          {"SHOP_OWNER", kOwner}});
        const auto mannaReply = [](const char* code, const Json::Value& list) {
            return Text(FakeMannaPlanet::ReplyText("202612121030000001", code, "OK",
                                                   Holding("SHOP_LIST", list)));
        };

        const Json::Value relayRow = Row({{"biz_no", kNumber},
                                          {"store_owner", kOwner},
                                          {"store_code", "RLY-S5"},
                                          {"store_name", "연남분식"},
                                          {"store_phone", kPhone},
                                          {"mobile", kMobile},
                                          {"store_addr", kAddress},
                                          {"pos_store_code", ""},
                                          {"link_state", "N"}});
        // The relay quotes its list and writes every character beyond ASCII as \uXXXX.
        const auto relayReply = [](const char* code, const Json::Value& list) {
            Json::Value root(Json::objectValue);
            root["header"]["trace_no"] = "20261212103000123";
            root["header"]["res_code"] = code;
            root["header"]["res_msg"] = "SUCCESS";
            // The list goes in as a string holding one-line JSON, so the client must parse that
            // member's text a second time to reach the rows.
            root["body"]["store_list"] = WriteJsonLine(list);
            return Text(EscapedJson(root));
        };

        const Json::Value moacallRow = Row({{"arr_moacall_code", "MC-501"},
                                            {"arr_branch_name", "마포지사"},
                                            {"arr_biz_num", kNumber},
                                            {"arr_owner_name", kOwner},
                                            {"arr_store_name", "연남분식"},
                                            {"arr_store_addr", kAddress},
                                            {"arr_store_phone", kPhone},
                                            {"arr_store_mobile", kMobile}});
        const auto moacallReply = [](const char* code, const Json::Value& list) {
            return Text(
                FakeMoacall::ReplyText(code, "SUCCESS", Holding("res_moacall_store", list)));
        };
        // The bodies of the link replies: one carries the code the agency assigns, the other an
        // empty error message.
        const Json::Value moacallLinked = Holding("res_store_code", "B7701");
        const Json::Value mannaLinked = Holding("ERROR_MSG", "");

        // Each entry fills Family in declaration order: agency, enqueue, found, refused, empty,
        // unreadable, linked, linkRefused; html and cut keep their defaults. Each unreadable reply
        // adds a second row with one member removed or set to a number.
        return {
            {"딜리온", [this](FakeReply r) { shareCall.Peer().Enqueue(std::move(r)); },
             delionReply(0, "성공", ListOf({delionRow})),
             delionReply(2, "없음", ListOf({delionRow})), delionReply(0, "성공", ListOf({})),
             delionReply(0, "성공", ListOf({delionRow, Without(delionRow, "storeMobile")})),
             Text(R"({"resultCode":0,"resultMessage":""})"),
             Text(R"({"resultCode":4,"resultMessage":"이미 연동됨"})")},
            {"비욘드딜리버리", [this](FakeReply r) { beyond.Peer().Enqueue(std::move(r)); },
             beyondReply(0, "정상", ListOf({beyondRow})),
             beyondReply(2001, "없음", ListOf({beyondRow})), beyondReply(0, "정상", ListOf({})),
             beyondReply(0, "정상", ListOf({beyondRow, Without(beyondRow, "StoreCeoMobile")})),
             Text(R"({"ErrCode":0,"ErrMsg":"정상"})"), Text(R"({"ErrCode":3001,"ErrMsg":"거절"})")},
            // Daligo's search has no refusal of its own: an HTTP error with its rows.
            {"달리고", [this](FakeReply r) { daligo.Peer().Enqueue(std::move(r)); },
             Text(WriteJsonLine(ListOf({daligoRow}))),
             Text(WriteJsonLine(ListOf({daligoRow})), 500), Text("[]"),
             Text(WriteJsonLine(ListOf({daligoRow, Without(daligoRow, "store_tel")}))),
             Text(R"([{"ret_cd":0,"ret_msg":"정상"}])"),
             Text(R"([{"ret_cd":3,"ret_msg":"거절"}])")},
            {"로드보이", [this](FakeReply r) { roadvoy.Peer().Enqueue(std::move(r)); },
             roadvoyReply(0, "성공", ListOf({roadvoyRow})),
             roadvoyReply(3, "없음", ListOf({roadvoyRow})), roadvoyReply(0, "성공", ListOf({})),
             roadvoyReply(0, "성공", ListOf({roadvoyRow, Without(roadvoyRow, "ADDR_DESC")})),
             Text(R"({"RET_CODE":0,"RET_MSG":"성공"})"),
             Text(R"({"RET_CODE":5,"RET_MSG":"거절"})")},
            {"생각대로", [this](FakeReply r) { saenggakdaero.Peer().Enqueue(std::move(r)); },
             saenggakdaeroReply("0000", "정상처리", ListOf({saenggakdaeroRow})),
             saenggakdaeroReply("1001", "사업자 없음", ListOf({saenggakdaeroRow})),
             saenggakdaeroReply("0000", "정상처리", ListOf({})),
             saenggakdaeroReply(
                 "0000", "정상처리",
                 ListOf({saenggakdaeroRow, With(saenggakdaeroRow, "TELNO", 262749153)})),
             Text(FakeSaenggakdaero::ReplyText("0000", "정상처리")),
             Text(FakeSaenggakdaero::ReplyText("1001", "이미 연동된 매장"))},
            {"행복배달", [this](FakeReply r) { combineNet.Peer().Enqueue(std::move(r)); },
             combineNetReply("0000", ListOf({combineNetRow})),
             combineNetReply("0031", ListOf({combineNetRow})), combineNetReply("0000", ListOf({})),
             combineNetReply("0000",
                             ListOf({combineNetRow, Without(combineNetRow, "storeMobile")})),
             Text(FakeCombineNet::ReplyText("0000", "SUCCESS")),
             Text(FakeCombineNet::ReplyText("0031", "거절"))},
            {"만나플래닛", [this](FakeReply r) { manna.Peer().Enqueue(std::move(r)); },
             mannaReply("0000", ListOf({mannaRow})), mannaReply("0012", ListOf({mannaRow})),
             mannaReply("0000", ListOf({})),
             mannaReply("0000", ListOf({mannaRow, With(mannaRow, "SHOP_TEL", 262749153)})),
             Text(FakeMannaPlanet::ReplyText("202612121030000001", "0000", "OK", mannaLinked)),
             Text(FakeMannaPlanet::ReplyText("202612121030000001", "0012", "거절", mannaLinked))},
            {"배달요", [this](FakeReply r) { relay.Enqueue(std::move(r)); },
             relayReply("0000", ListOf({relayRow})), relayReply("1001", ListOf({relayRow})),
             relayReply("0000", ListOf({})),
             relayReply("0000", ListOf({relayRow, With(relayRow, "store_phone", 262749153)})),
             Text(R"({"header": {"trace_no": "1","res_code": "0000","res_msg": "SUCCESS"},)"
                  R"("body": {"store_code": "RLY-S5","pos_store_code": "YRLYS5",)"
                  R"("link_state": "L"}})"),
             Text(R"({"header": {"trace_no": "1","res_code": "1001","res_msg": "거절"}})")},
            {"모아콜", [this](FakeReply r) { moacall.Peer().Enqueue(std::move(r)); },
             moacallReply("0000", ListOf({moacallRow})), moacallReply("9002", ListOf({moacallRow})),
             moacallReply("0000", ListOf({})),
             moacallReply("0000", ListOf({moacallRow, Without(moacallRow, "arr_store_mobile")})),
             Text(FakeMoacall::ReplyText("0000", "SUCCESS", moacallLinked)),
             Text(FakeMoacall::ReplyText("9002", "거절"))},
        };
    }

    // Every value is stored as a JSON string, so rows that need a number in a member go through
    // With instead.
    static Json::Value Row(std::initializer_list<std::pair<const char*, const char*>> members) {
        Json::Value row(Json::objectValue);
        for (const auto& [name, value] : members) row[name] = value;
        return row;
    }

    // shareCall's peer takes the first family's replies; moacall and manna take their own
    // families' replies.
    FakeShareCall shareCall;
    FakeMoacall moacall;
    FakeMannaPlanet manna;
    FakePlatformServer platform;
    BuiltAgencyClients clients;
    // Records every box and text the page shows; failed checks print its last text.
    TestPrompter prompter;
    StoreLinkSteps steps;
};

// Every store search and link of every family, in every outcome, against the agency's loopback
// peer: the pairs, the failure lines and the runner's lines show the business number (also
// where it is the request's path), the owner's name, mobile, phone and address as "***" only.
TEST_F(StoreLinkMasksTest, NoFamilyLogsTheStoresDataInAnyOutcome) {
    // Pointers to members let one table of runs pick the same outcome from every family.
    struct Run {
        FakeReply Family::*search;
        FakeReply Family::*link;  // null: nothing to link
        // The reply is cut at the runner's bound, whose own line names the host and the path.
        bool overTheBound = false;
    };
    // Nine runs: four links after a found store (linked, refused, a page that is no JSON, a cut
    // connection), four searches with nothing to link, and one found reply cut by a 64-byte bound.
    const Run runs[] = {
        {&Family::found, &Family::linked}, {&Family::found, &Family::linkRefused},
        {&Family::found, &Family::html},   {&Family::found, &Family::cut},
        {&Family::refused, nullptr},       {&Family::empty, nullptr},
        {&Family::unreadable, nullptr},    {&Family::cut, nullptr},
        {&Family::found, nullptr, true},
    };
    std::vector<std::string> planted;
    for (const char* value : {kBizNo, kNumber, kOwner, kMobile, kPhone, kAddress}) {
        planted.emplace_back(value);
        planted.push_back(UnicodeEscaped(value));
    }
    for (Family& family : Families()) {
        SCOPED_TRACE(family.agency);
        // The log's size before this family, so only this family's own lines are checked below.
        const std::size_t before = Log().size();
        for (std::size_t i = 0; i < std::size(runs); ++i) {
            SCOPED_TRACE(i);
            const Run& run = runs[i];
            // A 64-byte bound is smaller than the found reply, so the reply is cut and the search
            // must find nothing.
            if (run.overTheBound) folder.SetSetting("network", "max_reply_bytes", "64");
            family.enqueue(family.*run.search);
            // Only a found reply within the bound yields one store; refused, empty, unreadable and
            // cut replies yield none.
            const bool found = run.search == &Family::found && !run.overTheBound;
            ASSERT_EQ(steps.Search(family.agency), found ? 1 : 0) << prompter.Texts().back();
            // The bound goes back to 16777216 bytes (16 MiB) after every search, so a link reply
            // is never cut.
            folder.SetSetting("network", "max_reply_bytes", "16777216");
            // Runs with a null link stop after the search, since there is no store to link.
            if (!run.link) continue;
            family.enqueue(family.*run.link);
            // Link reports 1 only for the linked reply; a refusal, a page that is no JSON or a cut
            // connection gives 0.
            EXPECT_EQ(steps.Link(), run.link == &Family::linked ? 1 : 0) << prompter.Texts().back();
        }
        const std::string logged = Log().substr(before);
        // At least one failure must have been logged; otherwise finding no planted value would
        // prove nothing.
        ASSERT_NE(logged.find("ERROR   "), std::string::npos) << "the failures were logged";
        // Every form of every value is searched for across all of this family's lines.
        for (const std::string& value : planted)
            EXPECT_EQ(logged.find(value), std::string::npos) << value << " in\n" << logged;
    }
}

// A search whose reply cannot be read, a row of the agency's list or a page that is no JSON,
// tells staff so at every family, with its cause and what to check, as a search cut off does.
TEST_F(StoreLinkMasksTest, AnUnreadableSearchNamesItsCauseAtEveryFamily) {
    // The single text every family must show for an unreadable search, with its cause and what to
    // check.
    const std::string unreadable =
        "배달대행사 매장 조회에 실패했습니다.\n응답을 읽을 수 없음. 배달대행사의 답이 매장 "
        "정보 형식에 맞지 않습니다. 잠시 후 다시 시도하고, 계속되면 배달대행사에 매장 조회 "
        "서비스 상태를 확인해 주세요.";
    for (Family& family : Families()) {
        SCOPED_TRACE(family.agency);
        // Both an unreadable row and an HTML page must end in the same box.
        for (const FakeReply& reply : {family.unreadable, family.html}) {
            family.enqueue(reply);
            EXPECT_EQ(steps.Search(family.agency), 0);
            // Boxes from earlier iterations stay in the prompter, so only the latest box is
            // compared.
            const auto boxes = prompter.Boxes();
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back().text, unreadable);
            // The caption is the plain confirmation one, not a warning.
            EXPECT_EQ(boxes.back().caption, "확인");
        }
    }
}

}  // namespace
