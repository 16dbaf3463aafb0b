/*
 * Tests for StoreLinkDriver, which links the store chosen on the page to a delivery agency's
 * store. The tests install mock clients per agency family and run a fake platform server on
 * loopback. A prompter answers message boxes in advance. StoreLinkSteps drives the two calls the
 * page makes in order: Search picks the family from the agency name and fills that family's
 * candidate list with proposed link codes (or asks the platform to arrange a mapping), then Link
 * asks the owner, links at the agency and records the link at the platform. Each test checks the
 * return values, the boxes shown, the log lines written and the envelopes the platform received.
 */
#include "dispatch/store_link_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/peer_text.h"
#include "dispatch/mock_store_clients.h"
#include "dispatch/store_mapping.h"
#include "dispatch_fixture.h"
#include "fakes/fake_platform_server.h"
#include "platform/platform_server.h"
#include "support/store_link_steps.h"
#include "support/test_prompter.h"

namespace {

using ::testing::_;
using ::testing::Eq;

// ---- Rows as the families' searches fill them -------------------------------------------------

StoreSearchRecord MoacallRow(const std::string& code, const std::string& name) {
    using namespace moacall_row;
    // Fills the Moacall columns through the moacall_row indices. Only the code and name vary, so
    // the tests can compare every other recorded member against these fixed values. The business
    // number is the bare digits that the search argument carries, while the page's store has it as
    // 123-45-67890.
    StoreSearchRecord row;
    row.field[arr_moacall_code] = code;
    row.field[arr_branch_name] = "강남 지사";
    row.field[arr_biz_num] = "1234567890";
    row.field[arr_owner_name] = "홍길동";
    row.field[arr_store_name] = name;
    row.field[arr_store_addr] = "서울 강남구 역삼동 1";
    row.field[arr_store_phone] = "02-555-0202";
    row.field[arr_store_mobile] = "010-5555-0202";
    return row;
}
// Daligo rows are keyed by store number. The tests insert them under an empty key, and the link
// takes the number from the row (see "123" in the refused-link test).
CombineNetStoreInfo DaligoRow(const std::string& number, const std::string& name) {
    CombineNetStoreInfo row;
    row.field[daligo_row::store_num] = number;
    row.field[daligo_row::store_nm] = name;
    row.field[daligo_row::store_tel] = "02-555-0202";
    row.field[daligo_row::store_addr] = "서울 강남구 역삼동 1";
    return row;
}
// The address detail begins with a blank, so joining it to new_addr gives "테헤란로 12 3층", which is
// the form the search test and the platform record expect.
RoadvoyStoreRecord RoadvoyRow(const std::string& code, const std::string& name) {
    RoadvoyStoreRecord row;
    row.reg_no = "1234567890";
    row.team_code = code;
    row.team_name = name;
    row.tel = "02-555-0202";
    row.mobile = "010-5555-0202";
    row.old_addr = "역삼동 1";
    row.new_addr = "테헤란로 12";
    row.addr_desc = " 3층";
    return row;
}
// CombineNet row with the code under storeCode. Its link code is written back into the same field
// array under combinenet_row::link_code.
CombineNetStoreInfo CombineNetRow(const std::string& code, const std::string& name) {
    CombineNetStoreInfo row;
    row.field[combinenet_row::storeCode] = code;
    row.field[combinenet_row::storeName] = name;
    row.field[combinenet_row::storeTel] = "02-555-0202";
    row.field[combinenet_row::storeMobile] = "010-5555-0202";
    row.field[combinenet_row::storeAddress] = "서울 강남구 역삼동 1";
    return row;
}
// Beyond row; the search fills link_code as a plain member rather than through a field index.
BeyondStoreInfo BeyondRow(const std::string& code, const std::string& name) {
    BeyondStoreInfo row;
    row.store_code = code;
    row.store_bus_num = "1234567890";
    row.store_name = name;
    row.store_jibun_addr = "서울 강남구 역삼동 1";
    row.store_phone = "02-555-0202";
    row.store_ceo_mobile = "010-5555-0202";
    return row;
}
// CCCODE "CC1" is what the Saenggakdaero link later sends as its first argument, ahead of the shop
// code and link code.
StoreSearchRecord SaenggakdaeroRow(const std::string& code, const std::string& name) {
    using namespace saenggakdaero_row;
    StoreSearchRecord row;
    row.field[REG_NO] = "1234567890";
    row.field[SHOP_CD] = code;
    row.field[SHOP_NAME] = name;
    row.field[TELNO] = "02-555-0202";
    row.field[MOBILE] = "010-5555-0202";
    row.field[ADDR] = "서울 강남구 역삼동 1";
    row.field[CCCODE] = "CC1";
    row.field[CCNAME] = "강남센터";
    return row;
}
// One row type serves Delion, VorlanDlvy and MannaPlanet. spare1 is what the VorlanDlvy link sends
// as its second argument. pos_store_code starts as "RELAY-OLD" so the tests can see the search
// overwrite it with the proposed code.
AgencyStoreInfo SharedRow(const std::string& code, const std::string& name) {
    AgencyStoreInfo row;
    row.biz_no = "1234567890";
    row.store_owner = "홍길동";
    row.store_code = code;
    row.store_name = name;
    row.store_phone = "02-555-0202";
    row.mobile = "010-5555-0202";
    row.store_addr = "서울 강남구 역삼동 1";
    row.spare1 = "spare";
    row.pos_store_code = "RELAY-OLD";
    return row;
}

// A search that adds these rows (key, row) and reports the agency's texts. The list and the
// result pair are a search's last two arguments in every family.
template <class Row>
auto Adds(std::vector<std::pair<std::string, Row>> rows, int result = 0,
          AgencyResultText texts = {"0000", "OK"}) {
    // The lambda keeps copies of rows and texts, so one action can be reused by WillRepeatedly. It
    // accepts any family's argument list, as long as there are at least two arguments, since it
    // indexes from the end.
    return [rows, result, texts](auto&&... args) {
        auto all = std::forward_as_tuple(args...);
        constexpr std::size_t n = sizeof...(args);
        // The candidate map is the second-last argument. emplace leaves an existing key untouched,
        // so a duplicate key in rows keeps its first row.
        auto& list = std::get<n - 2>(all);
        for (const auto& [key, row] : rows) list.emplace(key, row);
        // The agency's code and message go into the last argument, even when the result reports a
        // failure; that is how failing searches hand their texts back.
        std::get<n - 1>(all) = texts;
        return result;
    };
}

// A link that answers with the result and the agency's texts (the last argument).
auto Answers(int result, AgencyResultText texts = {"0000", "OK"}) {
    // Writes the texts into the last argument whatever the family's arity, and returns the result
    // as the link's own return value.
    return [result, texts](auto&&... args) {
        std::get<sizeof...(args) - 1>(std::forward_as_tuple(args...)) = texts;
        return result;
    };
}

// ---- The fixture
// ---------------------------------------------------------------------------------

// The page with the store 골목분식 (business number 123-45-67890) chosen, the platform
// server on loopback and boxes answered in advance.
class StoreLinkDriverTest : public DispatchFixture {
  protected:
    // The base fixture is set up first. connect_to then points the program at this fixture's fake
    // server, and the chosen store is added only after both are in place.
    void SetUp() override {
        DispatchFixture::SetUp();
        folder.SetSetting("network", "connect_to", platform.ConnectTo());
        steps.AddStore();
    }

    // Both wrappers return what the driver reports through the steps: 1 when the page should go on
    // (a search with candidates or a mapping request, or a saved link) and 0 otherwise.
    int Search(const std::string& agency) { return steps.Search(agency); }
    int Link() { return steps.Link(); }

    // Rebuilds a whole log line: the level word padded to eight characters (any other letter gives
    // DEBUG), the fixture's fixed clock time, the message and the newline. A message therefore
    // only matches when it ends the line.
    bool LoggedLine(char level, const std::string& message) const {
        const char* word = level == 'e'   ? "ERROR   "
                           : level == 'w' ? "WARNING "
                           : level == 'i' ? "INFO    "
                                          : "DEBUG   ";
        return Log().find(word + std::string("2026-12-12 10:30:00 ") + message + "\n") !=
               std::string::npos;
    }
    // Replaces any earlier handler for mapping requests. Every later request gets code "0000" and
    // this body, which is copied into the handler.
    void AcceptMappingRequests(Json::Value body) {
        platform.OnService(kServiceStoreMappingReq,
                           [body](const FakePlatformServer::Envelope& request) {
                               return FakePlatformServer::Reply(request, "0000", "SUCCESS", body);
                           });
    }
    // Only the envelopes sent to the mapping-add service, i.e. the platform records of links the
    // agencies took.
    std::vector<FakePlatformServer::Envelope> Additions() const {
        return platform.Envelopes(kServiceStoreMappingAdd);
    }
    // Texts only; prompter.Boxes() also gives caption and type for the tests that check them.
    std::vector<std::string> Boxes() const { return prompter.Texts(); }

    // platform, prompter and steps are declared in this order, so they are built in this order.
    // The references below are declared after steps, so they bind to members that already exist.
    FakePlatformServer platform;
    TestPrompter prompter;
    StoreLinkSteps steps;
    // Aliases into steps. Writing through them changes what the next Search sees, as the
    // page-check test does with page.stores and page.storeName.
    StoreLinkPageCopy& page = steps.page;
    StoreLinkDriver& driver = steps.driver;
    // What steps recorded from the last search: the agency name and the store's business number
    // exactly as the page holds it.
    std::string& searchedAgency = steps.agencyName;
    std::string& searchedBizNo = steps.bizNo;
};

// Warning for a search that succeeded but found nothing. The agency's code and message follow it
// in quotes, as "'[00] 검색 결과 없음'".
const char* const kMissingOther =
    "매장정보를 확인할 수 없습니다.\r\n다른 프로그램에 연동되어있거나 미가입 매장입니다.\r\n다른 "
    "프로그램에 연동중인경우 대행사에 타 프로그램연동을 해지하신후 재시도 해주시기 바랍니다."
    "\r\n";
// The Saenggakdaero variant of that warning: the page falls back to a simple P2P link instead of
// staying unlinked.
const char* const kMissingP2p =
    "매장정보를 확인할 수 없습니다.\r\n다른 프로그램에 연동되어있거나 미가입 매장입니다.\r\n단순"
    "연동(P2P)으로 연결합니다.";
// Shown after the platform accepted a mapping request for an agency without a store search of its
// own.
const char* const kMappingRequested =
    "맵핑 코드를 요청하였습니다. 맵핑 코드가 부여가 되면 자동으로 반영됩니다.";

// ---- Which family an agency name goes to
// ----------------------------------------------------------

TEST(StoreFamilyOfTest, TheNameBeginsOneOfTheFamilysNamesOrGoesToAMappingRequest) {
    // An empty family means the name goes to a platform mapping request. The index is what the
    // search passes on to the family (for example 4 for "칸 역삼" at Daligo); -1 appears for families
    // that the table gives no index.
    struct Case {
        const char* name;
        std::optional<AgencyFamily> family;
        int index;
    };
    using F = AgencyFamily;
    const Case cases[] = {
        {"모아콜", F::Moacall, -1},
        {"와따 강남", F::Moacall, -1},
        {"토마토딜리버리", F::Moacall, -1},
        {"달리고", F::Daligo, 1},
        {"슈퍼히어로", F::Daligo, 2},
        {"티앤비", F::Daligo, 3},
        {"칸", F::Daligo, 4},
        {"배달청이 선릉", F::Daligo, 4},
        {"영웅배송", F::Daligo, 5},
        {"국대라이더스", F::Daligo, 6},
        {"푸드바이크", F::Daligo, 7},
        {"베스트웨이", F::Daligo, 8},
        {"로드보이 역삼", F::Roadvoy, -1},
        {"행복배달", F::CombineNet, 1},
        {"스파이더", F::CombineNet, 2},
        {"배달로나라를구하신", F::CombineNet, 3},
        {"자바라", F::CombineNet, 4},
        {"빠른배송v2 강남", F::CombineNet, 7},
        {"빠른배송 강남", F::CombineNet, 4},
        {"스피드딜리버리", F::CombineNet, 5},
        {"비욘드딜리버리", F::Beyond, 0},
        {"최강배달", F::Beyond, 1},
        {"워밍업", F::Beyond, 4},
        {"레몬콜", F::Beyond, 5},
        {"배달의전설", F::Beyond, 9},
        {"생각대로", F::Saenggakdaero, -1},
        {"딜리온", F::Delion, -1},
        {"인터딜리버리", F::Delion, -1},
        {"배달요", F::VorlanDlvy, 1},
        {"배달히어로", F::VorlanDlvy, 2},
        {"배달고수", F::VorlanDlvy, 3},
        {"배달대학교", F::VorlanDlvy, 4},
        {"팩트원", F::VorlanDlvy, 5},
        {"딜버", F::VorlanDlvy, 6},
        {"해피콜", F::VorlanDlvy, 7},
        {"베스트서비스", F::VorlanDlvy, 7},
        {"콜이오", F::VorlanDlvy, 8},
        {"만나플래닛", F::MannaPlanet, -1},
        {"런", F::MannaPlanet, -1},
        {"만나제트콜", F::MannaPlanet, -1},
        // These have no store search here: the platform arranges the mapping.
        {"키친딜리버리", std::nullopt, 0},
        {"부릉", std::nullopt, 0},
        {"바로고", std::nullopt, 0},
        {"해드림", std::nullopt, 0},
        {"디플러스", std::nullopt, 0},
        {"빨리와", std::nullopt, 0},
        {"ZCALL", std::nullopt, 0},
        {"모두의콜", std::nullopt, 0},
        {"베테랑", std::nullopt, 0},
        {"Vorlan테스트", std::nullopt, 0},
        {"강남 배달요", std::nullopt, 0},
    };
    // A name matches when it begins with a family's name. "와따 강남" goes to Moacall, but "강남 배달요"
    // goes nowhere even though "배달요" is a VorlanDlvy name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<StoreFamily> family = StoreFamilyOf(c.name);
        // ASSERT rather than EXPECT, so that an absent family is never dereferenced below.
        ASSERT_EQ(family.has_value(), c.family.has_value());
        if (!family) continue;
        EXPECT_EQ(family->family, *c.family);
        EXPECT_EQ(family->index, c.index);
    }
}

TEST(ProposedLinkCodeTest, InitialsBeforeTheCodeWithinTheLimit) {
    // A name, how many of its leading syllables may turn into initials, the link code, and the
    // overall length limit.
    struct Case {
        const char* name;
        int syllables;
        const char* code;
        int limit;
        const char* expected;
    };
    // Worked case: eleven syllables and limit 10 with code "123" leave room for seven initials,
    // giving GNDRMBS + 123. With "1-23" (four characters, hyphen kept) only six fit: GNDRMB1-23.
    const Case cases[] = {
        // Eleven initials and a code of three, cut to ten.
        {"가나다라마바사아자차카", 20, "123", 10, "GNDRMBS123"},
        {"가나다라마바사아자차카", 20, "1-23", 10, "GNDRMB1-23"},  // the code as given
        {"골목분식", 20, "C-1", 40, "GMBSC-1"},
        // Only so many syllables turn into initials; characters below U+0100 stay, blanks and
        // hyphens go, other characters are dropped.
        {"가나다라마바사아자차카타", 10, "7", 15, "GNDRMBSOJC7"},
        {"Abc 치킨-2호점 (역삼)", 20, "9", 40, "AbcCK2HJ(OS)9"},
        {"피자☆집", 20, "9", 40, "PJJ9"},
        // The code alone when it fills the limit or more.
        {"김밥", 20, "1234567890", 10, "1234567890"},
        {"김밥", 20, "12345678901", 10, "12345678901"},
        {"김밥", 20, "123456789", 10, "G123456789"},
        // Limit 0: the first initial only.
        {"Abc치킨", 10, "771", 0, "A771"},
        {"치킨", 10, "771", 0, "C771"},
        {"", 10, "771", 0, "771"},
        {"☆", 10, "", 0, ""},
        // Lengths count UTF-16 units: a code character beyond U+FFFF counts twice.
        {"가나다", 20, "\xf0\x9f\x8d\x95", 4, "GN\xf0\x9f\x8d\x95"},
    };
    // The second Abc case traces as: A, b and c stay; the blank goes; 치킨 gives CK; the hyphen
    // goes; 2 stays; 호점 gives HJ; ( and ) stay around OS; 9 is the code. In "피자☆집" the star is
    // dropped, giving PJJ9.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProposedLinkCode(c.name, c.syllables, c.code, c.limit), c.expected);
    }
}

// ---- The search
// ----------------------------------------------------------------------------------

// Every family's candidates get the link code of its own rule, in its own field, and the search
// hands the family its brand or server.
TEST_F(StoreLinkDriverTest, EachFamilyProposesTheLinkCodeOfItsRule) {
    // Fourteen syllables, so a limit that allows every initial gives GNDRMBSOJCKTPH before the
    // code.
    const std::string name = "가나다라마바사아자차카타파하";  // GNDRMBSOJCKTPH
    struct Case {
        const char* agency;
        std::function<void()> install;
        std::function<std::string()> proposed;
        const char* expected;
    };
    // Each case installs its family's client, names the field where the proposed code lands, and
    // gives the expected code. Daligo: limit 10 and code A-12 with its hyphen leave six initials,
    // GNDRMBA-12. Saenggakdaero: 15 minus the six characters of A12345 leaves nine initials,
    // GNDRMBSOJA12345. Delion and MannaPlanet take one initial, giving GA12.
    const Case cases[] = {
        // Moacall's own code is the link code.
        {"모아콜",
         [&] {
             EXPECT_CALL(Install<MoacallStores>(AgencyFamily::Moacall),
                         StoreSearch("1234567890", _, _))
                 .WillOnce(Adds<StoreSearchRecord>({{"M-1", MoacallRow("M-1", name)}}));
         },
         [&] { return driver.MoacallStores().begin()->second.field[9]; }, ""},
        {"칸 역삼",
         [&] {
             EXPECT_CALL(Install<DaligoStores>(AgencyFamily::Daligo),
                         StoreSearch(4, "1234567890", _, _))
                 .WillOnce(Adds<CombineNetStoreInfo>({{"", DaligoRow("A-12", name)}}));
         },
         [&] { return driver.DaligoStores().begin()->second.field[daligo_row::link_code]; },
         "GNDRMBA-12"},
        {"로드보이",
         [&] {
             EXPECT_CALL(Install<RoadvoyStores>(AgencyFamily::Roadvoy), StoreSearch(_, _, _))
                 .WillOnce(Adds<RoadvoyStoreRecord>({{"A-12", RoadvoyRow("A-12", name)}}));
         },
         [&] {
             // The new address takes the address detail; the code keeps its hyphens.
             EXPECT_EQ(driver.RoadvoyStores().begin()->second.new_addr, "테헤란로 12 3층");
             EXPECT_EQ(driver.RoadvoyStores().begin()->second.team_code, "A-12");
             return driver.RoadvoyStores().begin()->second.link_code;
         },
         "GNDRMBSOJCKTPHA12"},
        {"빠른배송v2 강남",
         [&] {
             EXPECT_CALL(Install<CombineNetStores>(AgencyFamily::CombineNet),
                         StoreSearch(7, "1234567890", _, _))
                 .WillOnce(Adds<CombineNetStoreInfo>({{"A-12", CombineNetRow("A-12", name)}}));
         },
         [&] { return driver.CombineNetStores().begin()->second.field[combinenet_row::link_code]; },
         "GNDRMBSOJCKTPHA12"},
        {"배달의전설",
         [&] {
             EXPECT_CALL(Install<BeyondStores>(AgencyFamily::Beyond),
                         StoreSearch(9, "1234567890", _, _))
                 .WillOnce(Adds<BeyondStoreInfo>({{"A-12", BeyondRow("A-12", name)}}));
         },
         [&] { return driver.BeyondStores().begin()->second.link_code; }, "GNDRMBSOJCKTPHA12"},
        // Ten syllables and fifteen characters.
        {"생각대로",
         [&] {
             EXPECT_CALL(Install<SaenggakdaeroStores>(AgencyFamily::Saenggakdaero),
                         StoreSearch("1234567890", _, _))
                 .WillOnce(
                     Adds<StoreSearchRecord>({{"A-12345", SaenggakdaeroRow("A-12345", name)}}));
         },
         [&] {
             return driver.SaenggakdaeroStores()
                 .begin()
                 ->second.field[saenggakdaero_row::link_code];
         },
         "GNDRMBSOJA12345"},
        {"딜리온",
         [&] {
             EXPECT_CALL(Install<DelionStores>(AgencyFamily::Delion), StoreSearch(_, _, _))
                 .WillOnce(Adds<AgencyStoreInfo>({{"A-12", SharedRow("A-12", name)}}));
         },
         [&] { return driver.AgencyStores().begin()->second.pos_store_code; }, "GA12"},
        {"팩트원",
         [&] {
             EXPECT_CALL(Install<VorlanDlvyStores>(AgencyFamily::VorlanDlvy),
                         StoreSearch(5, "1234567890", _, _))
                 .WillOnce(Adds<AgencyStoreInfo>({{"77-1", SharedRow("77-1", "Abc치킨")}}));
         },
         [&] { return driver.AgencyStores().begin()->second.pos_store_code; }, "A771"},
        {"만나플래닛",
         [&] {
             EXPECT_CALL(Install<MannaPlanetStores>(AgencyFamily::MannaPlanet),
                         StoreSearch("1234567890", _, _))
                 .WillOnce(Adds<AgencyStoreInfo>({{"A-12", SharedRow("A-12", name)}}));
         },
         [&] { return driver.AgencyStores().begin()->second.pos_store_code; }, "GA12"},
    };
    // Every search here finds one row. So Search returns 1, the driver holds no choice for the
    // owner, no mapping is requested, and the business number recorded is the page's hyphenated
    // form.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agency);
        c.install();
        EXPECT_EQ(Search(c.agency), 1);
        EXPECT_EQ(searchedAgency, c.agency);
        EXPECT_EQ(searchedBizNo, "123-45-67890");
        EXPECT_EQ(c.proposed(), c.expected);
        EXPECT_FALSE(driver.MappingRequested());
        EXPECT_FALSE(driver.HoldsChoice());
    }
    // No box, and nothing sent to the platform: a search that finds candidates only fills the
    // driver's lists.
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(platform.Envelopes().empty());
    for (const char* line :
         {"Daligo store search.", "Roadvoy store search.", "CombineNet store search.",
          "Beyond store search.", "Sanggag store search.", "Delion store search.",
          "Moacall store search."})
        EXPECT_TRUE(LoggedLine('i', line)) << line;
    // The relay and MannaPlanet write none.
    const std::string log = Log();
    // Counts every "store search." occurrence by stepping one past each hit. Seven info lines and
    // nothing else proves VorlanDlvy and MannaPlanet log nothing here.
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = log.find("store search.", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 7u) << log;

    // A search leaves its own family's candidates only; MannaPlanet's code loses its hyphens
    // in the row itself.
    EXPECT_TRUE(driver.RoadvoyStores().empty());
    // The map key keeps "A-12" while the row's own store_code is stored as "A12", which is the
    // form the MannaPlanet link later sends.
    ASSERT_EQ(driver.AgencyStores().size(), 1u);
    EXPECT_EQ(driver.AgencyStores().begin()->first, "A-12");
    EXPECT_EQ(driver.AgencyStores().begin()->second.store_code, "A12");
}

// Two candidates: Search still returns 1, but HoldsChoice turns true.
TEST_F(StoreLinkDriverTest, SeveralCandidatesAreTheOwnersChoice) {
    EXPECT_CALL(Install<CombineNetStores>(AgencyFamily::CombineNet), StoreSearch(2, _, _, _))
        .WillOnce(Adds<CombineNetStoreInfo>(
            {{"B-2", CombineNetRow("B-2", "둘째")}, {"A-1", CombineNetRow("A-1", "첫째")}}));
    EXPECT_EQ(Search("스파이더"), 1);
    EXPECT_TRUE(driver.HoldsChoice());
    std::vector<std::string> proposed;
    // The map iterates in key order, A-1 before B-2. So 첫째 with code A-1 gives CJA1, then 둘째 with
    // B-2 gives DJB2, hyphens dropped.
    for (const auto& [key, row] : driver.CombineNetStores())
        proposed.push_back(row.field[combinenet_row::link_code]);
    EXPECT_EQ(proposed, (std::vector<std::string>{"CJA1", "DJB2"}));
}

// What the page holds is checked first, each with its box, before any agency is asked.
TEST_F(StoreLinkDriverTest, ThePageIsCheckedBeforeAnyAgencyIsAsked) {
    // The mock is strict, so any store search reaching it fails the test. Each case must stop at a
    // page check.
    Install<DaligoStores>(AgencyFamily::Daligo);  // strict: no call expected
    struct Case {
        const char* agency;
        const char* store;
        const char* bizNo;
        const char* box;
    };
    // Cases: an agency name of blanks only, a store name of a blank, a store name with no record
    // on the page, and the matching record with an empty business number.
    const Case cases[] = {
        {" \t", "골목분식", "1", "배달대행을 선택해주세요."},
        {"달리고", " ", "1", "가맹점상호를 선택해주세요."},
        {"달리고", "김밥", "1", "일치하는 사업자 정보가 없습니다."},
        {"달리고", "골목분식", "", "사업자 정보가 없습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // The page is rebuilt each round. The chosen store is added with the case's business
        // number, next to a second store whose number is 999.
        page.stores.clear();
        steps.AddStore("골목분식 2호점", "999");
        steps.AddStore("골목분식", c.bizNo);
        page.storeName = c.store;
        // Preset both to a marker, so the check below shows that a refused search recorded no
        // business number.
        searchedAgency = searchedBizNo = "before";
        // Counting before the call lets each case check for exactly one new box.
        const std::size_t shown = Boxes().size();
        EXPECT_EQ(Search(c.agency), 0);
        ASSERT_EQ(Boxes().size(), shown + 1);
        const TestPrompter::Shown box = prompter.Boxes().back();
        EXPECT_EQ(box.text, c.box);
        // An empty caption is expected here, where other boxes carry their own word.
        EXPECT_EQ(box.caption, "");  // the program's name
        EXPECT_EQ(box.type, MB_OK);
        EXPECT_EQ(searchedBizNo, "before");
    }
    EXPECT_TRUE(platform.Envelopes().empty());
}

// An agency without a store search of its own: the platform is asked to arrange the mapping,
// and the page saves the link as waiting.
TEST_F(StoreLinkDriverTest, AnAgencyWithoutStoreSearchGetsAMappingRequest) {
    // The platform answers every mapping request with this code and status. Each accepted request
    // hands P-77 to the page as its link code.
    Json::Value answer;
    answer["POS_LINK_CODE"] = "P-77";
    answer["LINK_STATUS"] = "R";
    AcceptMappingRequests(answer);
    // Blanks and hyphens in the number must vanish in the request ("123") while the recorded
    // searchedBizNo keeps them.
    page.stores.front().biz_no = " 1-2 3 ";
    page.stores.front().jibun_addr4 = "";
    for (const char* agency : {"바로고 강남", "키친딜리버리", "부릉", "해드림", "모두의콜"}) {
        SCOPED_TRACE(agency);
        EXPECT_EQ(Search(agency), 1);
        EXPECT_TRUE(driver.MappingRequested());
        EXPECT_EQ(searchedBizNo, " 1-2 3 ");
        const FakePlatformServer::Envelope sent = platform.Envelopes().back();
        EXPECT_EQ(sent.serviceCode, kServiceStoreMappingReq);
        // Compares from the "body" member onward, so the envelope's header fields do not matter.
        // Members appear in a fixed order, and STORE_PHONE appears only because the store has one.
        EXPECT_EQ(sent.request.body.substr(sent.request.body.find("\"body\"")),
                  std::string("\"body\": {\"AGENCY_NAME\": \"") + agency +
                      "\",\"STORE_ADDR\": \"서울 강남구 역삼동 123-4 3층\",\"STORE_NAME\": "
                      "\"골목분식\",\"STORE_PHONE\": \"02-555-0101\",\"STORE_BIZ_NO\": \"123\"}}");
        const TestPrompter::Shown box = prompter.Boxes().back();
        EXPECT_EQ(box.text, kMappingRequested);
        EXPECT_EQ(box.caption, "알림");
        EXPECT_EQ(box.type, MB_OK | MB_ICONINFORMATION);
    }
    // One P-77 per agency in the loop, five in all.
    EXPECT_EQ(steps.linkCodes, std::vector<std::string>(5, "P-77"));

    // Without a store phone, name parts or detail those stay out; a reply without a code
    // leaves the page's code box as it is.
    AcceptMappingRequests(Json::Value(Json::objectValue));
    // With these parts blank, the address shrinks to "역삼동 123-4 " with its trailing blank, and
    // STORE_PHONE leaves the body.
    CompanyRecord& bare = page.stores.front();
    bare.shop_phone = bare.jibun_addr1 = bare.jibun_addr2 = bare.addr_detail = "";
    EXPECT_EQ(Search("부릉"), 1);
    const FakePlatformServer::Envelope sent = platform.Envelopes().back();
    EXPECT_EQ(sent.request.body.substr(sent.request.body.find("\"body\"")),
              "\"body\": {\"AGENCY_NAME\": \"부릉\",\"STORE_ADDR\": \"역삼동 123-4 \","
              "\"STORE_NAME\": \"골목분식\",\"STORE_BIZ_NO\": \"123\"}}");
    // Still five: a reply without a code adds nothing to the page's saved codes.
    EXPECT_EQ(steps.linkCodes.size(), 5u);

    // A request the platform refuses: its box, and the page saves nothing.
    platform.OnService(kServiceStoreMappingReq, [](const FakePlatformServer::Envelope& request) {
        return FakePlatformServer::Reply(request, "9001", "거절", Json::Value(Json::objectValue));
    });
    EXPECT_EQ(Search("부릉"), 0);
    EXPECT_FALSE(driver.MappingRequested());
    EXPECT_EQ(prompter.Boxes().back().text,
              "맵핑 코드 요청이 실패했습니다. 재시도 해주시기 바랍니다.");
    EXPECT_EQ(prompter.Boxes().back().caption, "알림");
}

// A family of the store table whose client is missing is a fault of the program: it never
// turns into a mapping request at the platform.
TEST_F(StoreLinkDriverTest, AFamilyWithoutItsStoreClientFailsWithoutAMappingRequest) {
    // MockDaligo is installed under Daligo, but the search expects a store client there, so the
    // driver treats the family as having none.
    Install<MockDaligo>(AgencyFamily::Daligo);  // orders only
    EXPECT_EQ(Search("달리고"), 0);
    // Delion has nothing installed at all. Both searches must fail without falling back to a
    // mapping request.
    EXPECT_EQ(Search("딜리온"), 0);  // nothing installed at all
    EXPECT_TRUE(platform.Envelopes().empty());
    EXPECT_FALSE(driver.MappingRequested());
    EXPECT_TRUE(LoggedLine('e',
                           "Daligo store search fail: the family's store client is not "
                           "installed."));
    EXPECT_TRUE(LoggedLine('e',
                           "Delion store search fail: the family's store client is not "
                           "installed."));
    const auto boxes = prompter.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    // rfind with position 0 is a prefix test, so only the start of the warning text is fixed.
    EXPECT_EQ(boxes[0].text.rfind("달리고 매장 조회를 할 수 없습니다.", 0), 0u) << boxes[0].text;
    EXPECT_EQ(boxes[0].caption, "경고");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONWARNING);
}

// A failed search is one box at every family: what failed, never the warning about a store
// the agency does not know (which sends staff to unlink other programs for a time-out). What
// it found before it failed is dropped: the page never links a store without its code.
TEST_F(StoreLinkDriverTest, AFailedSearchIsOneBoxAtEveryFamily) {
    struct Case {
        const char* agency;
        std::function<void()> install;
        std::string failureLine;
        std::string box;
    };
    // The relay's message carries a real newline. In the log it appears escaped as "\n" (see its
    // failureLine).
    const std::string relayMessage =
        "조회된 정보가 없습니다.\n타 포스 연동중인 매장인지 확인해주세요.";
    // "점검중" is nine bytes in UTF-8, so the loop builds a message over 9000 bytes. The box quotes
    // its first 300 three-byte characters (900 bytes) followed by "…".
    std::string longWords;
    while (longWords.size() < 9000) longWords += "점검중";
    // Cut off before an answer: the code and, on the next line, the cause and what to check, as
    // the order boxes say it.
    const std::string timedOut =
        "배달대행사 매장 조회에 실패했습니다. [12002]\n응답 없음. 네트워크 연결을 확인해 주세요.";
    // A reply that could not be read names that cause and what to check the same way.
    const std::string unreadable =
        "배달대행사 매장 조회에 실패했습니다.\n응답을 읽을 수 없음. 배달대행사의 답이 매장 "
        "정보 형식에 맞지 않습니다. 잠시 후 다시 시도하고, 계속되면 배달대행사에 매장 조회 "
        "서비스 상태를 확인해 주세요.";
    // Each case names the family's log line and the one box expected. Codes appear padded to four
    // places in the log: 9 as [0009], -1 as [-001], while 12002 keeps all its digits.
    const Case cases[] = {
        {"모아콜",
         [&] {
             EXPECT_CALL(Install<MoacallStores>(AgencyFamily::Moacall), StoreSearch(_, _, _))
                 .WillOnce(Adds<StoreSearchRecord>({}, 12002, {}));
         },
         "Moacall store search fail.[12002]: ", timedOut},
        // Daligo says nothing: the box says what failed.
        {"달리고",
         [&] {
             EXPECT_CALL(Install<DaligoStores>(AgencyFamily::Daligo), StoreSearch(1, _, _, _))
                 .WillOnce(Adds<CombineNetStoreInfo>({}, 12029, {}));
         },
         "Daligo store search fail.[12029]: ",
         "배달대행사 매장 조회에 실패했습니다. [12029]\n연결 거부. 네트워크 연결과 "
         "Zentoba_settings.ini의 [hosts] 설정을 확인해 주세요."},
        {"로드보이",
         [&] {
             // The Roadvoy search adds a row before reporting -1. The row must be dropped, since
             // the failed search must leave nothing to link.
             EXPECT_CALL(Install<RoadvoyStores>(AgencyFamily::Roadvoy), StoreSearch(_, _, _))
                 .WillOnce(Adds<RoadvoyStoreRecord>({{"T-1", RoadvoyRow("T-1", "앞")}}, -1,
                                                    {"-001", "매장 검색 결과를 읽지 못했습니다."}));
         },
         "Roadvoy store search fail.[-001]: 매장 검색 결과를 읽지 못했습니다.", unreadable},
        {"행복배달",
         [&] {
             EXPECT_CALL(Install<CombineNetStores>(AgencyFamily::CombineNet),
                         StoreSearch(1, _, _, _))
                 .WillOnce(Adds<CombineNetStoreInfo>({}, 12002, {}));
         },
         "CombineNet store search fail.[12002]: ", timedOut},
        {"비욘드딜리버리",
         [&] {
             EXPECT_CALL(Install<BeyondStores>(AgencyFamily::Beyond), StoreSearch(0, _, _, _))
                 .WillOnce(Adds<BeyondStoreInfo>({}, 9, {"9", "점검중"}));
         },
         "Beyond store search fail.[0009]: 점검중", "점검중"},
        // A reply over the runner's bound: its cause, not the runner's words.
        {"최강배달",
         [&] {
             // 12184 is the runner's bound on reply size. The box names that cause and the
             // max_reply_bytes setting rather than quoting the runner's words.
             EXPECT_CALL(Install<BeyondStores>(AgencyFamily::Beyond), StoreSearch(1, _, _, _))
                 .WillOnce(Adds<BeyondStoreInfo>(
                     {}, 12184, {"12184", "ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW"}));
         },
         "Beyond store search fail.[12184]: ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW",
         "배달대행사 매장 조회에 실패했습니다. [12184]\n응답이 너무 큽니다. "
         "Zentoba_settings.ini의 [network] max_reply_bytes 설정을 확인해 주세요."},
        // The agency's words at length: cut as a box quotes a peer's.
        {"워밍업",
         [&] {
             EXPECT_CALL(Install<BeyondStores>(AgencyFamily::Beyond), StoreSearch(4, _, _, _))
                 .WillOnce(Adds<BeyondStoreInfo>({}, 9, {"9", longWords}));
         },
         "Beyond store search fail.[0009]: " + longWords, longWords.substr(0, 300 * 3) + "…"},
        // Saenggakdaero and Delion used to show no box of their own, only the warning.
        {"생각대로",
         [&] {
             // Saenggakdaero also fails with a row already added; the box is the agency's message
             // alone.
             EXPECT_CALL(Install<SaenggakdaeroStores>(AgencyFamily::Saenggakdaero),
                         StoreSearch(_, _, _))
                 .WillOnce(Adds<StoreSearchRecord>({{"S-1", SaenggakdaeroRow("S-1", "앞")}}, 7,
                                                   {"0007", "점검중"}));
         },
         "Sanggag store search fail.[0007]: 점검중", "점검중"},
        {"인터딜리버리",
         [&] {
             EXPECT_CALL(Install<DelionStores>(AgencyFamily::Delion), StoreSearch(_, _, _))
                 .WillOnce(Adds<AgencyStoreInfo>({}, 12002, {}));
         },
         "Delion store search fail.[12002]: ", timedOut},
        {"배달요",
         [&] {
             EXPECT_CALL(Install<VorlanDlvyStores>(AgencyFamily::VorlanDlvy),
                         StoreSearch(1, _, _, _))
                 .WillOnce(Adds<AgencyStoreInfo>({}, -3, {"0000", relayMessage}));
         },
         "배달요 store search fail.[-003]: 조회된 정보가 없습니다.\\n타 포스 연동중인 매장인지 "
         "확인해주세요.",
         relayMessage},
        {"만나플래닛",
         [&] {
             // MannaPlanet's log line uses the agency name given rather than a fixed family word,
             // like the VorlanDlvy relay above.
             EXPECT_CALL(Install<MannaPlanetStores>(AgencyFamily::MannaPlanet),
                         StoreSearch(_, _, _))
                 .WillOnce(Adds<AgencyStoreInfo>({{"M-1", SharedRow("M-1", "앞")}}, -1,
                                                 {"0000", "Parsing StoreSearch fail."}));
         },
         "만나플래닛 store search fail.[-001]: Parsing StoreSearch fail.",
         "Parsing StoreSearch fail."},
    };
    // Every failure must show exactly one box with caption "확인", must not fall back to P2P, and
    // must leave no choice.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agency);
        c.install();
        const std::size_t shown = Boxes().size();
        EXPECT_EQ(Search(c.agency), 0);
        EXPECT_FALSE(steps.p2p);
        EXPECT_TRUE(LoggedLine('e', c.failureLine)) << Log();
        const auto boxes = prompter.Boxes();
        ASSERT_EQ(boxes.size(), shown + 1);
        EXPECT_EQ(boxes.back().text, c.box);
        EXPECT_EQ(boxes.back().caption, "확인");
        EXPECT_EQ(boxes.back().type, MB_OK);
        EXPECT_FALSE(driver.HoldsChoice());
        // Nothing is left to link: the link asks nothing.
        EXPECT_EQ(Link(), 0);
        EXPECT_EQ(prompter.Boxes().size(), boxes.size());
    }
    EXPECT_TRUE(platform.Envelopes().empty());
}

// A search that went through and found nothing warns, with the agency's texts; at
// Saenggakdaero the store is linked simply (P2P) instead.
TEST_F(StoreLinkDriverTest, ASearchThatFindsNothingWarnsWithTheAgencysTexts) {
    // A search result of 0 with no rows, but with the agency's texts "00" and a message: the
    // warning quotes both.
    EXPECT_CALL(Install<BeyondStores>(AgencyFamily::Beyond), StoreSearch(1, _, _, _))
        .WillOnce(Adds<BeyondStoreInfo>({}, 0, {"00", "검색 결과 없음"}));
    EXPECT_EQ(Search("최강배달"), 0);
    EXPECT_FALSE(steps.p2p);
    // Saenggakdaero with no rows switches the steps to P2P. Search still returns 0.
    EXPECT_CALL(Install<SaenggakdaeroStores>(AgencyFamily::Saenggakdaero), StoreSearch(_, _, _))
        .WillOnce(Adds<StoreSearchRecord>({}, 0, {"0000", "OK"}));
    EXPECT_EQ(Search("생각대로"), 0);
    EXPECT_TRUE(steps.p2p);
    const auto boxes = prompter.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, kMissingOther + std::string("'[00] 검색 결과 없음'"));
    EXPECT_EQ(boxes[1].text, kMissingP2p);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.caption, "경고");
        EXPECT_EQ(box.type, MB_OK | MB_ICONWARNING);
    }
    // An empty result is a warning, not a failure, so no log line contains "fail".
    EXPECT_EQ(Log().find("fail"), std::string::npos);
}

// ---- The link
// ------------------------------------------------------------------------------------

TEST_F(StoreLinkDriverTest, OneCandidateIsLinkedOnYesAndRecordedAtThePlatform) {
    // 콜이오 maps to VorlanDlvy index 8, passed to both the search and the link, with the row's
    // spare1 and code. The link code A771 comes from Abc치킨 at limit 0: the first initial A plus
    // 77-1 without its hyphen.
    auto& relay = Install<VorlanDlvyStores>(AgencyFamily::VorlanDlvy);
    EXPECT_CALL(relay, StoreSearch(8, "1234567890", _, _))
        .WillOnce(Adds<AgencyStoreInfo>({{"77-1", SharedRow("77-1", "Abc치킨")}}));
    EXPECT_CALL(relay, StoreLink(8, "spare", "77-1", "A771", _)).WillOnce(Answers(0));
    ASSERT_EQ(Search("콜이오 선릉"), 1);
    // IDYES answers the yes/no question; without it the link would not go ahead.
    prompter.SetNextAnswer(IDYES);
    EXPECT_EQ(Link(), 1);

    const auto boxes = prompter.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    // The question quotes the proposed code, and the success box repeats it.
    EXPECT_EQ(boxes[0].text, "해당 매장을 연동하시겠습니까?\n연동코드 : A771");
    EXPECT_EQ(boxes[0].caption, "연동");
    EXPECT_EQ(boxes[0].type, MB_YESNO);
    EXPECT_EQ(boxes[1].text, "API 연동 되었습니다.\n연동코드 : A771");
    EXPECT_EQ(boxes[1].caption, "확인");
    EXPECT_EQ(steps.linkCodes, std::vector<std::string>{"A771"});
    // A completed link empties the candidate list.
    EXPECT_TRUE(driver.AgencyStores().empty());

    const auto added = Additions();
    ASSERT_EQ(added.size(), 1u);
    const std::string body = added[0].request.body;
    // The record carries the agency name as typed and the agency's own row values, including its
    // business number digits rather than the page's form.
    EXPECT_EQ(body.substr(body.find("\"body\"")),
              "\"body\": {\"AGENCY_NAME\": \"콜이오 선릉\",\"STORE_NAME\": \"Abc치킨\","
              "\"STORE_CODE\": \"77-1\",\"LINK_CODE\": \"A771\",\"STORE_PHONE\": "
              "\"02-555-0202\",\"STORE_MOBILE\": \"010-5555-0202\",\"STORE_ADDR\": \"서울 "
              "강남구 역삼동 1\",\"STORE_BIZ_NO\": \"1234567890\"}}");
}

// Prefix of the box when the platform refuses the record or the exchange never reached it.
const char* const kRecordRefused =
    "배달대행사 매장 연동은 되었으나, Zentoba 서버에 연동 정보를 기록하지 못했습니다.\n";
// Prefix when a reply came but did not decide whether the record was kept.
const char* const kRecordUnknown =
    "배달대행사 매장 연동은 되었으나, Zentoba 서버에 연동 정보가 기록되었는지 확인하지 "
    "못했습니다.\n";
// Tail of every non-success record box, ending with the saved code.
const char* const kRecordAgain =
    "\n연동코드는 저장되었습니다. 코드발행을 다시 누르면 매장 조회, 배달대행사 매장 연동, Zentoba "
    "서버 기록을 모두 다시 합니다.\n연동코드 : ";

// A link the agency took is saved whatever the platform answers to its record, and the box says
// what that answer was: "API 연동 되었습니다." only for a record the platform took; a refusal with
// the platform's code and words (quoted as a peer's), a record that never reached it with its
// cause, and one whose reply decided nothing (LeavesOutcomeUnknown on the exchange's own code) as
// not known with its cause line. Earlier versions said "API 연동 되었습니다." whatever came back.
TEST_F(StoreLinkDriverTest, TheBoxSaysWhatThePlatformAnsweredToTheLinksRecord) {
    // Each case sets the platform's answer to the mapping-add request. In every case the agency
    // has already taken the link, so Link returns 1 and saves HBC9.
    const std::string checkHosts =
        " 네트워크 연결과 Zentoba_settings.ini의 [hosts] 설정을 확인해 주세요.";
    struct Case {
        const char* name;
        std::function<FakeReply(const FakePlatformServer::Envelope&)> answer;
        std::string box;
        bool down = false;  // nothing listens on the platform's mapping port
    };
    // HBC9 is 행복 at CombineNet index 1: the initials HB plus C-9 without its hyphen.
    const std::string again = kRecordAgain + std::string("HBC9");
    const Case cases[] = {
        {"taken",
         [](const FakePlatformServer::Envelope& e) {
             return FakePlatformServer::Reply(e, "0000", "SUCCESS", Json::Value(Json::objectValue));
         },
         "API 연동 되었습니다.\n연동코드 : HBC9"},
        {"refused",
         [](const FakePlatformServer::Envelope& e) {
             return FakePlatformServer::Reply(e, "9001", "가맹점 정보가 없습니다.",
                                              Json::Value(Json::objectValue));
         },
         kRecordRefused + std::string("[9001] 가맹점 정보가 없습니다.") + again},
        // The platform's words at length, with a made-up line: quoted as a peer's.
        {"refused at length",
         [](const FakePlatformServer::Envelope& e) {
             // The newline becomes a blank. "점검 중 [안내] 설치" counts twelve characters, so 288 x's
             // fill the 300-character quote before "…".
             return FakePlatformServer::Reply(e, "9002",
                                              "점검 중\n[안내] 설치" + std::string(500, 'x'),
                                              Json::Value(Json::objectValue));
         },
         kRecordRefused + std::string("[9002] 점검 중 [안내] 설치") + std::string(300 - 12, 'x') +
             "…" + again},
        {"not found",
         [](const FakePlatformServer::Envelope&) {
             return FakeReply::Json("<html>Not Found</html>", 404);
         },
         kRecordRefused + std::string("[404] 서버 오류 (HTTP 404). 잠시 후 다시 시도해 주세요.") +
             again},
        {"down", nullptr, kRecordRefused + std::string("[12029] 연결 거부.") + checkHosts + again,
         true},
        {"the server failing",
         [](const FakePlatformServer::Envelope&) { return FakeReply::Json("{}", 500); },
         kRecordUnknown + std::string("[500] Zentoba 서버 오류 (HTTP 500)") + again},
        {"a gateway's page",
         [](const FakePlatformServer::Envelope&) {
             return FakeReply::Json("<html>Bad Gateway</html>", 502);
         },
         kRecordUnknown + std::string("[502] Zentoba 서버 오류 (HTTP 502)") + again},
        {"cut",
         [](const FakePlatformServer::Envelope&) {
             FakeReply reply;
             reply.closeWithoutReply = true;
             return reply;
         },
         kRecordUnknown + std::string("[12030] 연결 끊김. 네트워크 연결을 확인해 주세요.") + again},
        {"a page with 200",
         [](const FakePlatformServer::Envelope&) { return FakeReply::Json("<html>OK</html>"); },
         kRecordUnknown + std::string("[-001] Zentoba 서버의 응답을 읽지 못했습니다.") + again},
    };
    // Kept so the "down" case can point at the same host on port 1 and the next case can point
    // back.
    const std::string reachable = platform.ConnectTo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Installed again every round, since each round uses up its search and link expectations.
        auto& combineNet = Install<CombineNetStores>(AgencyFamily::CombineNet);
        EXPECT_CALL(combineNet, StoreSearch(1, _, _, _))
            .WillOnce(Adds<CombineNetStoreInfo>({{"C-9", CombineNetRow("C-9", "행복")}}));
        EXPECT_CALL(combineNet, StoreLink(1, "C-9", "HBC9", _)).WillOnce(Answers(0));
        ASSERT_EQ(Search("행복배달"), 1);
        // The "down" case installs no handler, because nothing is listening there anyway.
        if (c.answer) platform.OnService(kServiceStoreMappingAdd, c.answer);
        // rfind(':') keeps the host and colon and swaps the port for 1, where the connection is
        // refused (12029).
        folder.SetSetting("network", "connect_to",
                          c.down ? reachable.substr(0, reachable.rfind(':') + 1) + "1" : reachable);
        const std::size_t added = Additions().size();
        EXPECT_EQ(Link(), 1) << "the agency has the link: the page saves it";
        EXPECT_EQ(steps.linkCodes.back(), "HBC9");
        const TestPrompter::Shown box = prompter.Boxes().back();
        EXPECT_EQ(box.text, c.box);
        // Only the first case is a record the platform took. It alone gets caption "확인" and a
        // plain MB_OK.
        const bool taken = &c == &cases[0];
        EXPECT_EQ(box.caption, taken ? "확인" : "경고");
        EXPECT_EQ(box.type, taken ? static_cast<unsigned>(MB_OK) : MB_OK | MB_ICONWARNING);
        // Each case sends at most one record, with no retry; the refused connection sends none.
        EXPECT_EQ(Additions().size(), added + (c.down ? 0 : 1)) << "one record, never a second";
    }
    // Every case saved its code, whatever the record's fate.
    EXPECT_EQ(steps.linkCodes.size(), std::size(cases));
    // The refused record logs at error level; the 500 case logs at warning level that the outcome
    // is unknown while the code is saved.
    EXPECT_TRUE(LoggedLine('e', "DlvyStoreMappingAdd fail.[9001]: 9001 ***"));
    EXPECT_TRUE(LoggedLine('w',
                           "DlvyStoreMappingAdd unknown: no reply read [500]; LinkCode HBC9 "
                           "is saved"));
}

// Every family of the store table records the link it made at the platform the same way, so a
// record the platform refuses is told whichever agency took the link. (The agencies without a
// store search of their own make no link here: the platform arranges their mapping.)
TEST_F(StoreLinkDriverTest, EveryFamilysLinkIsToldByItsRecord) {
    // Every record is refused, so every family's box must end in the refusal text and its own link
    // code.
    platform.OnService(kServiceStoreMappingAdd, [](const FakePlatformServer::Envelope& e) {
        return FakePlatformServer::Reply(e, "9001", "거절", Json::Value(Json::objectValue));
    });
    struct Case {
        const char* agency;
        std::function<void()> install;
        const char* code;
    };
    // Expected link codes: the first initial of the row name plus the code without hyphens, except
    // Moacall's own M-1. CombineNet keeps more initials (HB).
    const Case cases[] = {
        {"모아콜",
         [&] {
             auto& client = Install<MoacallStores>(AgencyFamily::Moacall);
             EXPECT_CALL(client, StoreSearch(_, _, _))
                 .WillOnce(Adds<StoreSearchRecord>({{"M-1", MoacallRow("M-1", "가")}}));
             EXPECT_CALL(client, StoreLink(_, _, _)).WillOnce(Answers(0));
         },
         "M-1"},
        {"달리고",
         [&] {
             auto& client = Install<DaligoStores>(AgencyFamily::Daligo);
             EXPECT_CALL(client, StoreSearch(_, _, _, _))
                 .WillOnce(Adds<CombineNetStoreInfo>({{"", DaligoRow("123", "가나")}}));
             EXPECT_CALL(client, StoreLink(_, _, _, _, _)).WillOnce(Answers(0));
         },
         "GN123"},
        {"로드보이",
         [&] {
             auto& client = Install<RoadvoyStores>(AgencyFamily::Roadvoy);
             EXPECT_CALL(client, StoreSearch(_, _, _))
                 .WillOnce(Adds<RoadvoyStoreRecord>({{"T-1", RoadvoyRow("T-1", "가")}}));
             EXPECT_CALL(client, StoreLink(_, _, _)).WillOnce(Answers(0));
         },
         "GT1"},
        {"행복배달",
         [&] {
             auto& client = Install<CombineNetStores>(AgencyFamily::CombineNet);
             EXPECT_CALL(client, StoreSearch(_, _, _, _))
                 .WillOnce(Adds<CombineNetStoreInfo>({{"C-9", CombineNetRow("C-9", "행복")}}));
             EXPECT_CALL(client, StoreLink(_, _, _, _)).WillOnce(Answers(0));
         },
         "HBC9"},
        {"워밍업",
         [&] {
             auto& client = Install<BeyondStores>(AgencyFamily::Beyond);
             EXPECT_CALL(client, StoreSearch(_, _, _, _))
                 .WillOnce(Adds<BeyondStoreInfo>({{"B-1", BeyondRow("B-1", "나")}}));
             EXPECT_CALL(client, StoreLink(_, _, _, _, _)).WillOnce(Answers(0));
         },
         "NB1"},
        {"생각대로",
         [&] {
             auto& client = Install<SaenggakdaeroStores>(AgencyFamily::Saenggakdaero);
             EXPECT_CALL(client, StoreSearch(_, _, _))
                 .WillOnce(Adds<StoreSearchRecord>({{"S-1", SaenggakdaeroRow("S-1", "다")}}));
             EXPECT_CALL(client, StoreLink(_, _, _, _)).WillOnce(Answers(0));
         },
         "DS1"},
        {"딜리온",
         [&] {
             auto& client = Install<DelionStores>(AgencyFamily::Delion);
             EXPECT_CALL(client, StoreSearch(_, _, _))
                 .WillOnce(Adds<AgencyStoreInfo>({{"D-1", SharedRow("D-1", "라")}}));
             EXPECT_CALL(client, StoreLink(_, _, _)).WillOnce(Answers(0));
         },
         "RD1"},
        {"배달고수",
         [&] {
             auto& client = Install<VorlanDlvyStores>(AgencyFamily::VorlanDlvy);
             EXPECT_CALL(client, StoreSearch(_, _, _, _))
                 .WillOnce(Adds<AgencyStoreInfo>({{"V-1", SharedRow("V-1", "마")}}));
             EXPECT_CALL(client, StoreLink(_, _, _, _, _)).WillOnce(Answers(0));
         },
         "MV1"},
        {"런",
         [&] {
             auto& client = Install<MannaPlanetStores>(AgencyFamily::MannaPlanet);
             EXPECT_CALL(client, StoreSearch(_, _, _))
                 .WillOnce(Adds<AgencyStoreInfo>({{"R-1", SharedRow("R-1", "바")}}));
             EXPECT_CALL(client, StoreLink(_, _, _, _)).WillOnce(Answers(0));
         },
         "BR1"},
    };
    // Collected in case order to compare with the codes the page saved.
    std::vector<std::string> codes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agency);
        c.install();
        ASSERT_EQ(Search(c.agency), 1);
        EXPECT_EQ(Link(), 1);
        EXPECT_EQ(Boxes().back(),
                  kRecordRefused + std::string("[9001] 거절") + kRecordAgain + c.code);
        codes.push_back(c.code);
    }
    EXPECT_EQ(steps.linkCodes, codes);
    const auto added = Additions();
    ASSERT_EQ(added.size(), std::size(cases));
    // Records arrive in case order, one per family, each with its link code.
    for (std::size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(added[i].Member("LINK_CODE"), cases[i].code);
}

// IDNO: the link returns 0, the candidates are dropped, nothing is saved, and nothing is recorded.
TEST_F(StoreLinkDriverTest, NoToTheQuestionEmptiesTheListAndLinksNothing) {
    EXPECT_CALL(Install<CombineNetStores>(AgencyFamily::CombineNet), StoreSearch(1, _, _, _))
        .WillOnce(Adds<CombineNetStoreInfo>({{"C-9", CombineNetRow("C-9", "행복")}}));
    ASSERT_EQ(Search("행복배달"), 1);
    prompter.SetNextAnswer(IDNO);
    EXPECT_EQ(Link(), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "해당 매장을 연동하시겠습니까?\n연동코드 : HBC9");
    EXPECT_TRUE(driver.CombineNetStores().empty());
    EXPECT_TRUE(steps.linkCodes.empty());
    EXPECT_TRUE(Additions().empty());
}

// A link the agency refuses returns 0: the page must not save the code as linked.
TEST_F(StoreLinkDriverTest, ARefusedLinkReturnsZeroAndLeavesTheCodeBox) {
    // Each family's link is refused. The log line pads the code to four places, and the box quotes
    // the agency's message when there is one.
    struct Case {
        const char* agency;
        std::function<void()> install;
        const char* line;
        const char* box;
    };
    const Case cases[] = {
        {"달리고",
         [&] {
             auto& daligo = Install<DaligoStores>(AgencyFamily::Daligo);
             EXPECT_CALL(daligo, StoreSearch(1, _, _, _))
                 .WillOnce(Adds<CombineNetStoreInfo>({{"", DaligoRow("123", "가나")}}));
             EXPECT_CALL(daligo, StoreLink(1, _, "123", "GN123", _))
                 .WillOnce(Answers(7, {"0007", "이미 연동된 매장입니다."}));
         },
         "Daligo Link fail.[0007]: 이미 연동된 매장입니다.. StoreCode : 123",
         "이미 연동된 매장입니다."},
        {"로드보이",
         [&] {
             auto& roadvoy = Install<RoadvoyStores>(AgencyFamily::Roadvoy);
             EXPECT_CALL(roadvoy, StoreSearch(_, _, _))
                 .WillOnce(Adds<RoadvoyStoreRecord>({{"T-1", RoadvoyRow("T-1", "가")}}));
             // Roadvoy answers -1 with empty texts, so the box falls back to the generic failure
             // text with [-1].
             EXPECT_CALL(roadvoy, StoreLink("T-1", "GT1", _)).WillOnce(Answers(-1, {"", ""}));
         },
         "Roadvoy Link fail.[-001]: . StoreCode : T-1",
         "배달대행사 매장 연동에 실패했습니다. [-1]\n네트워크 연결과 배달대행 설정을 "
         "확인해 주세요."},
        {"워밍업",
         [&] {
             auto& beyond = Install<BeyondStores>(AgencyFamily::Beyond);
             EXPECT_CALL(beyond, StoreSearch(4, _, _, _))
                 .WillOnce(Adds<BeyondStoreInfo>({{"B-1", BeyondRow("B-1", "나")}}));
             EXPECT_CALL(beyond, StoreLink(4, "B-1", "NB1", true, _))
                 .WillOnce(Answers(3, {"3", "거절"}));
         },
         "Beyond Link fail.[0003]: 거절. StoreCode : B-1", "거절"},
        {"생각대로",
         [&] {
             auto& sg = Install<SaenggakdaeroStores>(AgencyFamily::Saenggakdaero);
             EXPECT_CALL(sg, StoreSearch(_, _, _))
                 .WillOnce(Adds<StoreSearchRecord>({{"S-1", SaenggakdaeroRow("S-1", "다")}}));
             EXPECT_CALL(sg, StoreLink("CC1", "S-1", "DS1", _)).WillOnce(Answers(9, {"9", "거절"}));
         },
         "Sanggag Link fail.[0009]: 거절. StoreCode : S-1", "거절"},
        {"딜리온",
         [&] {
             auto& delion = Install<DelionStores>(AgencyFamily::Delion);
             EXPECT_CALL(delion, StoreSearch(_, _, _))
                 .WillOnce(Adds<AgencyStoreInfo>({{"D-1", SharedRow("D-1", "라")}}));
             EXPECT_CALL(delion, StoreLink("D-1", "RD1", _)).WillOnce(Answers(9, {"9", "거절"}));
         },
         "DelionDlvy Link fail.[0009]: 거절. StoreCode : D-1", "거절"},
        {"배달고수",
         [&] {
             auto& relay = Install<VorlanDlvyStores>(AgencyFamily::VorlanDlvy);
             EXPECT_CALL(relay, StoreSearch(3, _, _, _))
                 .WillOnce(Adds<AgencyStoreInfo>({{"V-1", SharedRow("V-1", "마")}}));
             // A result of -1 fails the link even though the texts say "0000"/"SUCCESS"; the box
             // quotes that message.
             EXPECT_CALL(relay, StoreLink(3, "spare", "V-1", "MV1", _))
                 .WillOnce(Answers(-1, {"0000", "SUCCESS"}));
         },
         "VorlanDlvy Link fail.[-001]: SUCCESS. StoreCode : V-1", "SUCCESS"},
        {"런",
         [&] {
             auto& manna = Install<MannaPlanetStores>(AgencyFamily::MannaPlanet);
             EXPECT_CALL(manna, StoreSearch(_, _, _))
                 .WillOnce(Adds<AgencyStoreInfo>({{"R-1", SharedRow("R-1", "바")}}));
             // MannaPlanet links with the hyphen-free store code R1 stored by the search, and an
             // empty second argument.
             EXPECT_CALL(manna, StoreLink("R1", "", "BR1", _)).WillOnce(Answers(9, {"9", "거절"}));
         },
         "MannaPlanet Link fail.[0009]: 거절. StoreCode : R1", "거절"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agency);
        c.install();
        ASSERT_EQ(Search(c.agency), 1);
        const std::size_t shown = Boxes().size();
        EXPECT_EQ(Link(), 0);
        EXPECT_TRUE(LoggedLine('e', c.line)) << Log();
        const auto boxes = prompter.Boxes();
        // Two new boxes: the yes/no question, which the prompter answers with its default, then
        // the refusal.
        ASSERT_EQ(boxes.size(), shown + 2);  // the question, then the agency's refusal
        EXPECT_EQ(boxes.back().text, c.box);
        EXPECT_EQ(boxes.back().caption, "경고");
        EXPECT_EQ(boxes.back().type, MB_OK | MB_ICONWARNING);
        EXPECT_FALSE(driver.HoldsChoice());
        // The refusal empties the candidates, so a second link has nothing to do.
        EXPECT_EQ(Link(), 0);  // the candidates are gone
    }
    // No refused link reaches the page or the platform.
    EXPECT_TRUE(steps.linkCodes.empty());
    EXPECT_TRUE(Additions().empty());
}

// A link that went out and whose reply decided nothing (none was read, the agency's server
// failed, the reply could not be read) may have been taken by the agency: its box says the
// outcome is not known, never that it failed, with the exchange's cause, what to do next and the
// code the link asked for; nothing is handed to the page to save and nothing is recorded at the
// platform. A link that never went out stays a failure with its cause. Which is which is read
// from the exchange's own code the client hands back beside the agency's texts, never from the
// result, whose numbers an agency's own codes share: an agency that refuses with "12002" or
// "500" refused.
TEST_F(StoreLinkDriverTest, ALinkWithoutItsReplyIsNotKnownNotFailed) {
    const std::string checkHosts =
        " 네트워크 연결과 Zentoba_settings.ini의 [hosts] 설정을 확인해 주세요.";
    const std::string checkNetwork = " 네트워크 연결을 확인해 주세요.";
    const std::string unknown = "배달대행사 매장 연동 결과를 확인하지 못했습니다. ";
    const std::string next =
        "\n배달대행사 프로그램에서 연동 여부를 확인하거나, 코드발행을 다시 눌러 매장을 다시 "
        "조회해 주세요.\n연동코드 : HBC9";
    // result is what StoreLink returns. exchangeCode is the third member of the texts, which says
    // what the exchange itself brought and defaults to the result. message is the agency's own
    // text.
    struct Case {
        int result;
        std::string box;
        bool unknown;
        // What the exchange brought, as the client hands it back; the result's own by default.
        std::optional<int> exchangeCode = std::nullopt;
        std::string message = "";
    };
    // An exchange code of 0 with a message marks a reply the agency sent, so 12002 and 500 are
    // then refusals. 12029 means the link never went out, so it counts as a failure rather than
    // unknown.
    const Case cases[] = {
        {12002, unknown + "[12002]\n응답 없음." + checkNetwork + next, true},
        {12030, unknown + "[12030]\n연결 끊김." + checkNetwork + next, true},
        {12184,
         unknown +
             "[12184]\n응답이 너무 큽니다. Zentoba_settings.ini의 [network] max_reply_bytes 설정을 "
             "확인해 주세요." +
             next,
         true},
        {12017, unknown + "[12017]\n연결 끊김." + checkNetwork + next, true},
        {12029, "배달대행사 매장 연동에 실패했습니다. [12029]\n연결 거부." + checkHosts, false},
        {500, unknown + "[500]\n배달대행사 서버 오류 (HTTP 500)" + next, true},
        // A gateway's page: the runner's 500, the status the gateway sent.
        {500, unknown + "[502]\n배달대행사 서버 오류 (HTTP 502)" + next, true, 502},
        {-1, unknown + "[-001]\n배달대행사 서버의 응답을 읽지 못했습니다." + next, true},
        // The agency's own codes of those numbers, read out of a reply: its refusal.
        {12002, "이미 연동된 매장입니다.", false, 0, "이미 연동된 매장입니다."},
        {500, "연동 불가", false, 0, "연동 불가"},
        {-1,
         "배달대행사 매장 연동에 실패했습니다. [-1]\n네트워크 연결과 배달대행 설정을 확인해 "
         "주세요.",
         false, 0},
    };
    for (const Case& c : cases) {
        // Case 502: the result is 500 but the exchange brought 502, and the box and warning show
        // 502.
        const int exchangeCode = c.exchangeCode.value_or(c.result);
        SCOPED_TRACE(std::to_string(c.result) + " " + std::to_string(exchangeCode));
        auto& combineNet = Install<CombineNetStores>(AgencyFamily::CombineNet);
        EXPECT_CALL(combineNet, StoreSearch(1, _, _, _))
            .WillOnce(Adds<CombineNetStoreInfo>({{"C-9", CombineNetRow("C-9", "행복")}}));
        EXPECT_CALL(combineNet, StoreLink(1, "C-9", "HBC9", _))
            .WillOnce(Answers(c.result, {"", c.message, exchangeCode}));
        ASSERT_EQ(Search("행복배달"), 1);
        // Drives the driver in steps rather than through Link, to inspect the answer before the
        // page acts on it.
        StoreLinkStart start = driver.PrepareLink(searchedAgency, searchedBizNo);
        ASSERT_TRUE(start.request);
        const StoreLinkAnswer answer = RunStoreLink(*start.request);
        EXPECT_FALSE(answer.linked);
        EXPECT_EQ(answer.unknown, c.unknown);
        // An unknown outcome must not hand a code to the page. An empty linkCode leaves the code
        // box as it was.
        EXPECT_TRUE(answer.linkCode.empty()) << "the page's code box is left alone";
        ASSERT_EQ(answer.boxes.size(), 1u);
        EXPECT_EQ(BoxTextShown(answer.boxes[0].text), c.box);
        EXPECT_EQ(answer.boxes[0].caption, "경고");
        EXPECT_EQ(answer.boxes[0].type, MB_OK | MB_ICONWARNING);
        // The error line pads the result with %04d: 500 becomes 0500, -1 becomes -001, and 12002
        // stays 12002.
        char code04[16];
        std::snprintf(code04, sizeof code04, "%04d", c.result);
        EXPECT_TRUE(LoggedLine('e', "CombineNet Link fail.[" + std::string(code04) +
                                        "]: " + c.message + ". StoreCode : C-9"))
            << Log();
        // The warning is written only for unknown outcomes, and it names the exchange code, not
        // the result.
        EXPECT_EQ(
            LoggedLine('w', "CombineNet Link unknown: no reply read [" +
                                std::to_string(exchangeCode) + "]; LinkCode HBC9 is not saved"),
            c.unknown);
    }
    // No case records anything at the platform, whether the outcome is unknown or refused.
    EXPECT_TRUE(Additions().empty());
    // A link whose exchange ended with an exception: not known either, without a cause.
    EXPECT_EQ(BoxTextShown(StoreLinkUnknownBox(0, "HBC9").text),
              "배달대행사 매장 연동 결과를 확인하지 못했습니다." + next);
}

// The business number is searched without its blanks and hyphens, and Daligo links and the
// platform records it as the store has it.
TEST_F(StoreLinkDriverTest, TheBusinessNumberIsSearchedCleanAndLinkedAsStored) {
    // 베스트웨이 is Daligo index 8. The search sends the digits "123", while the link and the record
    // send " 1-2 3 " as the page holds it.
    page.stores.front().biz_no = " 1-2 3 ";
    auto& daligo = Install<DaligoStores>(AgencyFamily::Daligo);
    // 가나다라마바사아자차카 with code 12-3 (hyphen kept, four characters) at limit 10 leaves six initials:
    // GNDRMB12-3.
    EXPECT_CALL(daligo, StoreSearch(8, "123", _, _))
        .WillOnce(Adds<CombineNetStoreInfo>({{"", DaligoRow("12-3", "가나다라마바사아자차카")}}));
    EXPECT_CALL(daligo, StoreLink(8, " 1-2 3 ", "12-3", "GNDRMB12-3", _)).WillOnce(Answers(0));
    ASSERT_EQ(Search("베스트웨이"), 1);
    EXPECT_EQ(searchedBizNo, " 1-2 3 ");
    EXPECT_EQ(Link(), 1);
    const auto added = Additions();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].Member("STORE_BIZ_NO"), " 1-2 3 ");
    EXPECT_EQ(added[0].Member("STORE_NUM"), "12-3");
    EXPECT_EQ(added[0].Member("STORE_NAME"), "가나다라마바사아자차카");
    // Daligo rows have no store code, so STORE_CODE is empty and the number goes in STORE_NUM.
    EXPECT_EQ(added[0].Member("STORE_CODE"), "");
    EXPECT_EQ(steps.linkCodes, std::vector<std::string>{"GNDRMB12-3"});
}

// Moacall links under its own code and a store code of this program's side made of the time
// and the branch's initials, which the agency may answer with another.
TEST_F(StoreLinkDriverTest, MoacallLinksItsOwnCodeUnderAStoreCodeOfTheTime) {
    // Two searches, one per link below. The same action serves both because Adds copies its rows.
    auto& moacall = Install<MoacallStores>(AgencyFamily::Moacall);
    EXPECT_CALL(moacall, StoreSearch(_, _, _))
        .Times(2)
        .WillRepeatedly(Adds<StoreSearchRecord>({{"M-7", MoacallRow("M-7", "모아 김밥")}}));
    // The first argument is a store code from the fixed clock's digits followed by GNJS, the
    // initials of the branch 강남 지사. The client may rewrite that argument, and the driver records
    // what comes back.
    EXPECT_CALL(moacall, StoreLink(Eq(std::string("20261212103000GNJS")), "M-7", _))
        .WillOnce([](std::string& storeCode, const std::string&, AgencyResultText&) {
            // The agency answers with its own store code, which the record's STORE_CODE must
            // carry.
            storeCode = "MC-STORE-1";
            return 0;
        })
        .WillOnce([](std::string& storeCode, const std::string&, AgencyResultText& r) {
            // The second link returns 1 with the agency's texts: a refusal, logged with the
            // rewritten code and padded result [0001].
            storeCode = "MC-STORE-2";
            r = {"E1", "가맹점 없음"};
            return 1;
        });
    ASSERT_EQ(Search("토마토딜리버리"), 1);
    EXPECT_EQ(Link(), 1);
    // Moacall's question quotes the agency's own code M-7 as the link code.
    EXPECT_EQ(Boxes()[0], "해당 매장을 연동하시겠습니까?\n연동코드 : M-7");
    EXPECT_EQ(steps.linkCodes, std::vector<std::string>{"M-7"});
    const auto added = Additions();
    ASSERT_EQ(added.size(), 1u);
    const std::string body = added[0].request.body;
    // The Moacall record carries the owner and branch names and the page's hyphenated business
    // number.
    EXPECT_EQ(body.substr(body.find("\"body\"")),
              "\"body\": {\"AGENCY_NAME\": \"토마토딜리버리\",\"STORE_NAME\": \"모아 김밥\","
              "\"STORE_CODE\": \"MC-STORE-1\",\"OWNER_NAME\": \"홍길동\",\"LINK_CODE\": \"M-7\","
              "\"BRANCH_NAME\": \"강남 지사\",\"STORE_PHONE\": \"02-555-0202\","
              "\"STORE_MOBILE\": \"010-5555-0202\",\"STORE_ADDR\": \"서울 강남구 역삼동 1\","
              "\"STORE_BIZ_NO\": \"123-45-67890\"}}");

    ASSERT_EQ(Search("모아콜"), 1);
    EXPECT_EQ(Link(), 0);
    EXPECT_TRUE(LoggedLine(
        'e', "Moacall Link fail.[0001]: 가맹점 없음. StoreCode : MC-STORE-2, LinkCode : M-7"));
    // The refused second link saves nothing new.
    EXPECT_EQ(steps.linkCodes.size(), 1u);
}

// 윈윈파트너 is expected to reach the MannaPlanet client installed here.
TEST_F(StoreLinkDriverTest, RoadvoyAndMannaPlanetRecordWhatTheSearchMadeOfTheRow) {
    auto& roadvoy = Install<RoadvoyStores>(AgencyFamily::Roadvoy);
    EXPECT_CALL(roadvoy, StoreSearch(_, _, _))
        .WillOnce(Adds<RoadvoyStoreRecord>({{"T-1", RoadvoyRow("T-1", "가")}}));
    EXPECT_CALL(roadvoy, StoreLink("T-1", "GT1", _)).WillOnce(Answers(0));
    auto& manna = Install<MannaPlanetStores>(AgencyFamily::MannaPlanet);
    EXPECT_CALL(manna, StoreSearch(_, _, _))
        .WillOnce(Adds<AgencyStoreInfo>({{"R-1", SharedRow("R-1", "바")}}));
    EXPECT_CALL(manna, StoreLink("R1", "", "BR1", _)).WillOnce(Answers(0));

    ASSERT_EQ(Search("로드보이"), 1);
    EXPECT_EQ(Link(), 1);
    ASSERT_EQ(Search("윈윈파트너"), 1);
    EXPECT_EQ(Link(), 1);
    const auto added = Additions();
    ASSERT_EQ(added.size(), 2u);
    // Roadvoy records the new address joined with its detail and the code with its hyphen. The
    // business number is the page's.
    EXPECT_EQ(added[0].Member("STORE_ADDR"), "테헤란로 12 3층");
    EXPECT_EQ(added[0].Member("STORE_CODE"), "T-1");
    EXPECT_EQ(added[0].Member("STORE_BIZ_NO"), "123-45-67890");
    // MannaPlanet records the hyphen-free code, the row's owner, and the agency's business number.
    EXPECT_EQ(added[1].Member("STORE_CODE"), "R1");
    EXPECT_EQ(added[1].Member("OWNER_NAME"), "홍길동");
    EXPECT_EQ(added[1].Member("STORE_BIZ_NO"), "1234567890");  // the agency's
    EXPECT_EQ(steps.linkCodes, (std::vector<std::string>{"GT1", "BR1"}));
}

// The client is replaced with null between search and link. The link must fail with a warning and
// never show the question.
TEST_F(StoreLinkDriverTest, ALinkWhoseClientIsGoneFailsWithoutAsking) {
    EXPECT_CALL(Install<DelionStores>(AgencyFamily::Delion), StoreSearch(_, _, _))
        .WillOnce(Adds<AgencyStoreInfo>({{"D-1", SharedRow("D-1", "라")}}));
    ASSERT_EQ(Search("딜리온"), 1);
    // Unregisters Delion's client after the candidates are already held.
    RegisterAgencyClient(AgencyFamily::Delion, nullptr);
    EXPECT_EQ(Link(), 0);
    EXPECT_TRUE(LoggedLine('e', "Delion Link fail: the family's store client is not installed."));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind("딜리온 매장 연동을 할 수 없습니다.", 0), 0u) << Boxes()[0];
    // Even this failure empties the candidate list.
    EXPECT_TRUE(driver.AgencyStores().empty());
}

}  // namespace
