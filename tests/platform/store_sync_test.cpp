#include "platform/store_sync.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "core/tagged_text.h"
#include "platform/zentoba_reply.h"
#include "platform_fixture.h"

namespace {

// The address search: answers the addresses it knows, fails the others, records every query.
class FakeGeocoder : public Geocoder {
  public:
    int GetGeocode(const std::string& address, GeocodeAddress& out) override {
        queries.push_back(address);
        auto it = known.find(address);
        if (it == known.end()) return -2;
        out = it->second;
        return 0;
    }
    std::map<std::string, GeocodeAddress> known;
    std::vector<std::string> queries;
};

class StoreSyncTest : public PlatformFixture {
  protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        ASSERT_EQ(settingsDb.Open(folder.File("data/QVST.mdb")), 0);
        g_pSettingsDb = &settingsDb;
        g_pCompanyList = &stores;
        SetGeocoder(&geocoder);
    }
    void TearDown() override {
        SetGeocoder(nullptr);
        g_pCompanyList = nullptr;
        g_pSettingsDb = nullptr;
        PlatformFixture::TearDown();
    }

    // One column of every row of a settings table, in row order.
    std::vector<std::string> Column(const std::string& table, const std::string& column) {
        std::vector<std::string> values;
        settingsDb.Query("SELECT " + column + " FROM " + table + " ORDER BY rowid", {},
                         [&](const Row& row) { values.push_back(row[column]); });
        return values;
    }
    const AppRecord& App(std::size_t index) { return **std::next(apps.begin(), index); }
    const CompanyRecord& Store(std::size_t index) { return **std::next(stores.begin(), index); }

    // The stores of the sync test: a geocoded one whose name has an apostrophe, and a disabled
    // one that the geocoder cannot find and that has only an ordinary phone number.
    void AddTwoShops() {
        platform.SetMember("123-45-67890", "김사장");
        platform.AddShop("77", "엄마's 김밥",
                         R"("sp_safe_tel":"0507-111-2222","sp_tel":"02-111-2222",)"
                         R"("sp_order_status":"1","sp_addr1":"서울 중구 태평로1가 31",)"
                         R"("sp_addr2":"1층","sp_origin":"쌀: 국내산 \u20a91000",)"
                         R"("sp_delivery_type":"11000","sp_packing_discount":"1000",)"
                         R"("sp_reservation_people_cnt":"4","sp_y_pos":"37.1","sp_x_pos":"127.1")");
        platform.AddShop("9", "닫은점",
                         R"("sp_safe_tel":"","sp_tel":"031-222-3333","sp_order_status":"9",)"
                         R"("sp_addr1":"경기 어딘가 123","sp_addr2":"2층","sp_y_pos":"35.5",)"
                         R"("sp_x_pos":"129.3")");
        GeocodeAddress& g = geocoder.known["서울 중구 태평로1가 31"];
        g.region1 = "서울";
        g.region2 = "중구";
        g.region3 = "태평로1가";
        g.region3_sub = "동";
        g.jibun_addr_num = "31";
        g.road_addr = "세종대로";
        g.road_addr_num = "110";
        g.gps_lat = "37.5663";
        g.gps_lan = "126.9779";
    }

    Database settingsDb;
    CompanyList stores;
    FakeGeocoder geocoder;
};

TEST_F(StoreSyncTest, RebuildsStoresAndAppLinksFromThePlatformAndStoresThem) {
    AddTwoShops();
    stores.push_back(std::make_unique<CompanyRecord>());  // replaced, not kept

    EXPECT_EQ(account.GetZentobaStores(), 0);

    auto requests = platform.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target,
              "/app/czt008_get_member_info.php?AccessID=acc01&AccessToken=tok%2ben%2fSecret%3d1"
              "&return_type=json");
    EXPECT_EQ(requests[1].target,
              "/app/czt023_shop_list.php?AccessID=acc01&AccessToken=tok%2ben%2fSecret%3d1"
              "&return_type=json");
    EXPECT_EQ(geocoder.queries,
              (std::vector<std::string>{"서울 중구 태평로1가 31", "경기 어딘가 123"}));

    ASSERT_EQ(stores.size(), 2u);
    const CompanyRecord& open = Store(0);
    EXPECT_EQ(open.comp_nm, "엄마's 김밥");
    EXPECT_EQ(open.biz_no, "123-45-67890");
    EXPECT_EQ(open.owner_nm, "김사장");
    EXPECT_EQ(open.shop_phone, "0507-111-2222");
    EXPECT_EQ(open.comp_enable, 1);
    EXPECT_EQ(open.jibun_addr1, "서울");
    EXPECT_EQ(open.jibun_addr2, "중구");
    EXPECT_EQ(open.jibun_addr3, "태평로1가");
    EXPECT_EQ(open.jibun_addr4, "동");
    EXPECT_EQ(open.jibun_addr_num, "31");
    EXPECT_EQ(open.road_addr, "세종대로");
    EXPECT_EQ(open.road_addr_num, "110");
    EXPECT_EQ(open.gps_lat, "37.5663");
    EXPECT_EQ(open.gps_lan, "126.9779");
    EXPECT_EQ(open.addr_detail, "1층");
    EXPECT_EQ(open.mb_link_code, "77");
    EXPECT_EQ(open.origin_text, "쌀: 국내산 1000");
    EXPECT_EQ(open.delivery_type, "11000");
    EXPECT_EQ(open.packing_discount, "1000");
    EXPECT_EQ(open.reservation_people_cnt, "4");
    EXPECT_GT(open.comp_id, 0);

    const CompanyRecord& closed = Store(1);
    EXPECT_EQ(closed.shop_phone, "031-222-3333");
    EXPECT_EQ(closed.comp_enable, 0);
    // Not geocoded: the platform's whole address and position.
    EXPECT_EQ(closed.jibun_addr1, "경기 어딘가 123");
    EXPECT_EQ(closed.jibun_addr2, "");
    EXPECT_EQ(closed.road_addr, "");
    EXPECT_EQ(closed.gps_lat, "35.5");
    EXPECT_EQ(closed.gps_lan, "129.3");
    EXPECT_GT(closed.comp_id, open.comp_id);

    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(App(0).app_name, "Zentoba");
    EXPECT_EQ(App(0).app_code, "Zentoba엄마's 김밥");
    EXPECT_EQ(App(0).app_comp_nm, "엄마's 김밥");
    EXPECT_EQ(App(0).comp_nm, "엄마's 김밥");
    EXPECT_EQ(App(0).link_code, "77");
    EXPECT_EQ(App(0).comp_id, open.comp_id);
    EXPECT_EQ(App(0).comp_enable, 1);
    EXPECT_EQ(App(0).is_open, 0);
    EXPECT_GT(App(0).app_id, 0);
    EXPECT_EQ(App(1).app_code, "Zentoba닫은점");
    EXPECT_EQ(App(1).comp_id, closed.comp_id);
    EXPECT_EQ(App(1).comp_enable, 0);

    EXPECT_EQ(Column("s_comp", "comp_nm"), (std::vector<std::string>{"엄마's 김밥", "닫은점"}));
    EXPECT_EQ(Column("s_comp", "comp_enable"), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(Column("s_comp", "gps_lat"), (std::vector<std::string>{"37.5663", "35.5"}));
    EXPECT_EQ(Column("s_app", "app_code"),
              (std::vector<std::string>{"Zentoba엄마's 김밥", "Zentoba닫은점"}));
    EXPECT_EQ(Column("s_app", "comp_enable"), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(
        Column("s_app", "comp_id"),
        (std::vector<std::string>{std::to_string(open.comp_id), std::to_string(closed.comp_id)}));

    std::string log = Log();
    EXPECT_NE(log.find("[GetZentobaStores][SEND]?AccessID=***&AccessToken=***&return_type=json"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[GetZentobaStores][RECV]{\"result\":\"ok\""), std::string::npos);
    EXPECT_EQ(log.find("tok%2ben"), std::string::npos);

    // A second sync finds the rows by their store index instead of adding them again.
    EXPECT_EQ(account.GetZentobaStores(), 0);
    EXPECT_EQ(Column("s_comp", "mb_link_code"), (std::vector<std::string>{"77", "9"}));
    EXPECT_EQ(Column("s_app", "link_code"), (std::vector<std::string>{"77", "9"}));
}

// The member record names the owner and the business number at every start: the log shows
// that they came, never what they are; the stores still get both.
TEST_F(StoreSyncTest, TheOwnersNameAndBusinessNumberStayOutOfTheLog) {
    AddTwoShops();
    platform.SetMember("220-81-12345", "김분식");
    EXPECT_EQ(account.GetZentobaStores(), 0);
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(Store(0).biz_no, "220-81-12345");
    EXPECT_EQ(Store(0).owner_nm, "김분식");

    const std::string log = Log();
    EXPECT_NE(log.find(R"([GetZentobaStores][RECV]{"result":"ok","result_text":"",)"
                       R"("mb_saupja":"***","mb_name":"***"})"),
              std::string::npos)
        << log;
    for (const char* clear : {"220-81-12345", "2208112345", "김분식"})
        EXPECT_EQ(log.find(clear), std::string::npos) << clear << "\n" << log;
}

TEST_F(StoreSyncTest, WithoutAGeocoderOrAMemberRecordTheStoresStillCome) {
    AddTwoShops();
    SetGeocoder(nullptr);
    platform.Refuse(FakePlatform::kMemberInfoPath, "회원 정보가 없습니다.");
    EXPECT_EQ(account.GetZentobaStores(), 0);
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(Store(0).jibun_addr1, "서울 중구 태평로1가 31");
    EXPECT_EQ(Store(0).gps_lat, "37.1");
    EXPECT_EQ(Store(0).gps_lan, "127.1");
    EXPECT_EQ(Store(0).biz_no, "");
    EXPECT_EQ(Store(0).owner_nm, "");

    // A member record that cannot be read: both values stay empty, the sync goes on.
    platform.SetReply(FakePlatform::kMemberInfoPath,
                      FakeReply::Json(R"({"result":"ok","result_text":"","mb_saupja":"1",)"
                                      R"("mb_name":7})"));
    EXPECT_EQ(account.GetZentobaStores(), 0);
    EXPECT_EQ(Store(0).biz_no, "");
    EXPECT_NE(Log().find("Parsing GetZentobaStores Result fail."), std::string::npos);
}

TEST_F(StoreSyncTest, AFailedStoreListLeavesBothListsAsTheyWere) {
    AddTwoShops();
    stores.push_back(std::make_unique<CompanyRecord>());
    stores.back()->comp_nm = "그대로";
    struct Case {
        const char* name;
        FakeReply reply;
        int result;
    } cases[] = {
        {"refused", FakeReply::Json(R"({"result":"fail","result_text":"no"})"), kZentobaRefused},
        {"access error",
         FakeReply::Json(R"({"result":"ok","result_text":"","access_error":"Y","list":[]})"),
         kZentobaAccessError},
        {"not JSON", FakeReply::Json("<html>busy</html>"), kZentobaUnreadable},
        {"store of the wrong type",
         FakeReply::Json(R"({"result":"ok","result_text":"","list":[{"sp_idx":"1"},)"
                         R"({"sp_idx":2}]})"),
         kZentobaUnreadable},
        {"no list", FakeReply::Json(R"({"result":"ok","result_text":""})"), 0},
        {"no list, unavailable", FakeReply::Json(R"({"result":"ok","result_text":""})", 503), 503},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.SetReply(FakePlatform::kShopListPath, c.reply);
        EXPECT_EQ(account.GetZentobaStores(), c.result);
        ASSERT_EQ(stores.size(), 1u);
        EXPECT_EQ(Store(0).comp_nm, "그대로");
        ASSERT_EQ(apps.size(), 1u);
        EXPECT_EQ(App(0).link_code, "77");
    }
    EXPECT_TRUE(Column("s_comp", "comp_id").empty());

    // An empty list empties both lists and writes nothing: the stored stores remain.
    platform.ClearReply(FakePlatform::kShopListPath);
    EXPECT_EQ(account.GetZentobaStores(), 0);
    platform.SetReply(FakePlatform::kShopListPath,
                      FakeReply::Json(R"({"result":"ok","result_text":"","list":[]})"));
    EXPECT_EQ(account.GetZentobaStores(), 0);
    EXPECT_TRUE(stores.empty());
    EXPECT_TRUE(apps.empty());
    EXPECT_EQ(Column("s_comp", "comp_id").size(), 2u);
}

TEST_F(StoreSyncTest, AFailedStoreWriteKeepsTheAppListAndIsReturned) {
    AddTwoShops();
    settingsDb.Execute("DROP TABLE s_comp");
    EXPECT_EQ(account.GetZentobaStores(), DaoFailed);
    EXPECT_EQ(stores.size(), 2u);  // the platform's stores, in memory only
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(App(0).link_code, "77");
}

// ---- Store state ----

using StoreStateTest = StoreSyncTest;

TEST_F(StoreStateTest, TheFirstStoreThatMatchesALinkDecides) {
    // The fixture's link is "77" (본점); "55" matches nothing yet.
    platform.AddShop("55", "분점");
    platform.AddShop("77", "본점");
    platform.SetShopState("55", "SALE");
    EXPECT_EQ(account.GetZentobaStoreState(), 0);
    EXPECT_EQ(App(0).is_open, 0);
    EXPECT_EQ(platform.Requests()[0].target,
              "/app/czt056_sale_status.php?AccessID=acc01&AccessToken=tok%2ben%2fSecret%3d1"
              "&return_type=json");
    EXPECT_NE(Log().find("[GetZentobaStoreState][SEND]?AccessID=***&AccessToken=***"),
              std::string::npos);

    platform.SetShopState("77", "sale");
    EXPECT_EQ(account.GetZentobaStoreState(), 1);
    EXPECT_EQ(App(0).is_open, 1);

    // A link without a store index is found by its name once and keeps the index; it comes
    // first in the reply now, so it decides alone.
    AddApp("", "");
    apps.back()->app_comp_nm = "분점";
    platform.SetShopState("77", "PAUSE");
    EXPECT_EQ(account.GetZentobaStoreState(), 1);
    EXPECT_EQ(App(1).link_code, "55");
    EXPECT_EQ(App(1).is_open, 1);
    EXPECT_EQ(App(0).is_open, 1);  // untouched by this call

    apps.back()->app_comp_nm = "새 이름";  // matched by its index from now on
    platform.SetShopState("55", "PAUSE");
    EXPECT_EQ(account.GetZentobaStoreState(), 0);
    EXPECT_EQ(App(1).is_open, 0);
}

TEST_F(StoreStateTest, NoMatchIsPausedAndEveryFailureIsTellable) {
    platform.AddShop("12", "남의 가게");
    platform.SetShopState("12", "SALE");
    EXPECT_EQ(account.GetZentobaStoreState(), 0);

    struct Case {
        const char* name;
        FakeReply reply;
        int result;
    } cases[] = {
        {"refused", FakeReply::Json(R"({"result":"fail","result_text":"no"})"), kZentobaRefused},
        {"access error", FakeReply::Json(R"({"result":"ok","result_text":"","access_error":"Y"})"),
         kZentobaAccessError},
        {"not JSON", FakeReply::Json("busy"), kZentobaUnreadable},
        {"matched store without status",
         FakeReply::Json(R"({"result":"ok","result_text":"","list":[{"sp_idx":"77"}]})"),
         kZentobaUnreadable},
        {"no list, server error", FakeReply::Json(R"({"result":"ok","result_text":""})", 503), 503},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.SetReply(FakePlatform::kSaleStatusPath, c.reply);
        EXPECT_EQ(account.GetZentobaStoreState(), c.result);
    }
    EXPECT_NE(Log().find("Parsing GetZentobaStoreState fail."), std::string::npos);
    // The list lock was given up on the failed read: another thread can take it.
    std::thread other([] { std::lock_guard lock(g_csAppList); });
    other.join();

    platform.Peer().Stop();
    EXPECT_EQ(account.GetZentobaStoreState(), kZentobaUnreadable);
}

// ---- State change ----

using StoreStateChangeTest = StoreSyncTest;

TEST_F(StoreStateChangeTest, SetsEveryLinkedStoreWithOneRequest) {
    platform.AddShop("77", "본점");
    platform.AddShop("55", "분점");
    AddApp("55", "분점");
    std::string reply;
    EXPECT_EQ(account.ChangeZentobaStoreState(1, reply), 0);
    EXPECT_EQ(reply, "<RESULT_CODE>0000</RESULT_CODE><MESSAGE>SUCCESS</MESSAGE>");
    EXPECT_EQ(platform.Requests().back().target,
              "/app/czt056_sale_status_change.php?AccessID=acc01&AccessToken=tok%2ben%2fSecret%3d1"
              "&return_type=json&status=SALE&sp_idx=77,55");
    EXPECT_EQ(platform.ShopState("77"), "SALE");
    EXPECT_EQ(platform.ShopState("55"), "SALE");

    EXPECT_EQ(account.ChangeZentobaStoreState(0, reply), 0);
    EXPECT_EQ(platform.ShopState("55"), "PAUSE");

    apps.clear();
    EXPECT_EQ(account.ChangeZentobaStoreState(0, reply), 0);
    std::string target = platform.Requests().back().target;
    EXPECT_EQ(target.substr(target.size() - 21), "&status=PAUSE&sp_idx=");
}

TEST_F(StoreStateChangeTest, AFailureCarriesItsCodeAndThePlatformsText) {
    platform.Refuse(FakePlatform::kSaleStatusChangePath, "영업시간이 아닙니다.");
    std::string reply;
    EXPECT_EQ(account.ChangeZentobaStoreState(1, reply), kZentobaRefused);
    EXPECT_EQ(reply, "<RESULT_CODE>9999</RESULT_CODE><MESSAGE>영업시간이 아닙니다.</MESSAGE>");
    std::string log = Log();
    // The box quotes the platform's words; the log keeps the code and masks them.
    EXPECT_NE(log.find("[ChangeZentobaStoreState][9999] ***"), std::string::npos) << log;
    EXPECT_EQ(log.find("영업시간"), std::string::npos) << log;
    EXPECT_NE(log.find("[SEND]?AccessID=***&AccessToken=***&return_type=json&status=SALE"),
              std::string::npos);
    EXPECT_NE(log.find("[RECV]{\"result\":\"fail\""), std::string::npos);

    platform.SetReply(FakePlatform::kSaleStatusChangePath,
                      FakeReply::Json(R"({"result":"ok","result_text":"","access_error":"Y"})"));
    EXPECT_EQ(account.ChangeZentobaStoreState(1, reply), kZentobaAccessError);
    EXPECT_EQ(reply, "<RESULT_CODE>-99</RESULT_CODE><MESSAGE></MESSAGE>");

    // Nothing readable came back: the result and the code are -1, never success.
    platform.SetReply(FakePlatform::kSaleStatusChangePath, FakeReply::Json("", 500));
    EXPECT_EQ(account.ChangeZentobaStoreState(1, reply), kZentobaUnreadable);
    EXPECT_EQ(reply.substr(0, 30), "<RESULT_CODE>-1</RESULT_CODE><");
    EXPECT_NE(Log().find("Parsing ChangeZentobaStoreState fail."), std::string::npos);

    // A readable "ok" over a failed exchange is no success either.
    platform.SetReply(FakePlatform::kSaleStatusChangePath,
                      FakeReply::Json(R"({"result":"ok","result_text":""})", 503));
    EXPECT_EQ(account.ChangeZentobaStoreState(1, reply), 503);
    EXPECT_EQ(reply, "<RESULT_CODE>503</RESULT_CODE><MESSAGE></MESSAGE>");
}

// An exchange cut off before its reply was read says so: the read's answer and the change give
// the runner's network code beside their reply (the results stay -1, never success, and the
// reply text is the failure text of -1), so that the store button can tell a change the
// platform may have taken from one it refused.
TEST_F(StoreStateChangeTest, AnExchangeWithoutItsReplyCarriesTheRunnersCode) {
    FakeReply cut;
    cut.closeWithoutReply = true;
    platform.SetReply(FakePlatform::kSaleStatusChangePath, cut);
    std::string reply;
    int exchangeCode = 0;
    EXPECT_EQ(account.ChangeZentobaStoreState(0, reply, exchangeCode), kZentobaUnreadable);
    EXPECT_EQ(exchangeCode, 12030);
    EXPECT_EQ(reply,
              "<RESULT_CODE>-1</RESULT_CODE><MESSAGE>InternetReadFile Fail(12030)</MESSAGE>");

    platform.SetReply(FakePlatform::kSaleStatusPath, cut);
    const ZentobaStoreStates fetched = FetchZentobaStoreState(account);
    EXPECT_EQ(fetched.result, kZentobaUnreadable);
    EXPECT_EQ(fetched.exchangeCode, 12030);
    EXPECT_EQ(ApplyZentobaStoreState(fetched), kZentobaUnreadable);

    // A whole reply, however unreadable, names no network code to the read; the change names it
    // unreadable (-1), for its outcome is not known either.
    platform.SetReply(FakePlatform::kSaleStatusPath, FakeReply::Json("busy"));
    EXPECT_EQ(FetchZentobaStoreState(account).exchangeCode, 0);
    platform.SetReply(FakePlatform::kSaleStatusChangePath, FakeReply::Json("busy"));
    EXPECT_EQ(account.ChangeZentobaStoreState(0, reply, exchangeCode), kZentobaUnreadable);
    EXPECT_EQ(exchangeCode, kZentobaUnreadable);
}

// What each answer to the change leaves beside the reply: nothing for a reply that decides (taken,
// or refused in the platform's words, also with an HTTP status of the 4xx kind); the status the
// server sent for one failing, whatever its body says (an "ok" included: the change's outcome is
// then not known, and the result is never success); -1 for a reply with HTTP 200 that names no
// verdict. The result and the reply text stay as the change gives them.
TEST_F(StoreStateChangeTest, WhatTheExchangeBroughtComesBesideTheReply) {
    const std::string ok = R"({"result":"ok","result_text":""})";
    const std::string refused = R"({"result":"fail","result_text":"영업시간이 아닙니다."})";
    struct Case {
        const char* name;
        FakeReply answer;
        int result;
        int exchangeCode;
    };
    const Case cases[] = {
        {"taken", FakeReply::Json(ok), 0, 0},
        {"refused", FakeReply::Json(refused), kZentobaRefused, 0},
        {"refused with a 404", FakeReply::Json(refused, 404), kZentobaRefused, 404},
        {"a server failing", FakeReply::Json("<html>Internal Server Error</html>", 500),
         kZentobaUnreadable, 500},
        {"a server failing with a refusal", FakeReply::Json(refused, 500), kZentobaRefused, 500},
        {"a server failing with an ok", FakeReply::Json(ok, 503), 503, 503},
        {"a gateway's page", FakeReply::Json("<html>Bad Gateway</html>", 502), kZentobaUnreadable,
         502},
        {"a 200 that is no JSON", FakeReply::Json("<html>점검 중</html>"), kZentobaUnreadable,
         kZentobaUnreadable},
        {"an empty 200", FakeReply::Json(""), kZentobaUnreadable, kZentobaUnreadable},
        {"no result", FakeReply::Json(R"({"result_text":""})"), kZentobaUnreadable,
         kZentobaUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.SetReply(FakePlatform::kSaleStatusChangePath, c.answer);
        std::string reply;
        int exchangeCode = 77;
        EXPECT_EQ(account.ChangeZentobaStoreState(1, reply, exchangeCode), c.result);
        EXPECT_EQ(exchangeCode, c.exchangeCode);
        EXPECT_EQ(LeavesOutcomeUnknown(exchangeCode), c.exchangeCode != 0 && c.exchangeCode != 404);
    }
}

}  // namespace
