/*
 * Checks the functions that fill an HttpRequest for each server the programs talk to: host, verb,
 * path and headers are compared against tables, and the caller's path suffix and body must pass
 * through unchanged. Hosts and keys are read from the settings file of a temporary program folder,
 * which SetUp fills with test keys. Setters that take a brand or server number choose host, path
 * and port from it. Vroong requests carry an HMAC header checked against OpenSSL. Two tests send
 * to a loopback FakePeer to check the bytes on the wire, and that a header value holding a control
 * character stops the request before anything is sent.
 */
#include "core/endpoints.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "core/agency_endpoints.h"
#include "core/settings.h"
#include "fakes/fake_peer.h"
#include "support/scoped_log_level.h"
#include "support/temp_program_folder.h"

namespace {

// Each header line ends in CRLF, so the expected header strings below are built by plain
// concatenation.
const std::string kJson = "Content-Type: application/json\r\n";
const std::string kForm = "Content-Type: application/x-www-form-urlencoded\r\n";

// What a caller hands over; every function must pass both through untouched.
const std::string kSuffix = "?a=1&b=%ED%95%9C";
const std::string kBody = "{\"NAME\":\"김밥\"}";

struct Expected {
    std::string host, verb, path, headers;
    EndpointTarget target;
};

// One table row: a label, a lambda that calls one setter with kSuffix and kBody, and what the
// filled request must hold.
struct Row {
    const char* name;
    std::function<int(HttpRequest&)> fill;
    Expected want;
};

// Runs one row on a fresh request. A setter returns 0 on success, and the suffix and body are
// compared against the shared constants rather than against values kept per row.
void ExpectFilled(const Row& row) {
    SCOPED_TRACE(row.name);
    HttpRequest req;
    EXPECT_EQ(row.fill(req), 0);
    EXPECT_EQ(req.host, row.want.host);
    EXPECT_EQ(req.verb, row.want.verb);
    EXPECT_EQ(req.path, row.want.path);
    EXPECT_EQ(req.pathSuffix, kSuffix);
    EXPECT_EQ(req.headers, row.want.headers);
    EXPECT_EQ(req.body, kBody);
}

// Compares the scheme flag and the port of two targets, naming the case on failure.
void ExpectTarget(const char* name, EndpointTarget got, EndpointTarget want) {
    EXPECT_EQ(got.https, want.https) << name;
    EXPECT_EQ(got.port, want.port) << name;
}

// HMAC-SHA256 computed by OpenSSL, upper-case hex: the reference for the signed requests.
std::string ReferenceHmac(const std::string& key, const std::string& message) {
    // EVP_MAX_MD_SIZE fits any digest; for SHA-256, HMAC sets length to 32, which gives 64 hex
    // digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    static const char* kHex = "0123456789ABCDEF";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // Each byte becomes two upper-case digits, high nibble first: 0xB0 gives "B0".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

class EndpointTest : public ::testing::Test {
  protected:
    // Every key differs from the shipped one, so a setter that used a built-in value instead of
    // the settings file would fail the header comparisons.
    void SetUp() override {
        // Keys of our own, so the tests show they come from the settings file.
        folder.SetSetting("keys", "kakao_rest_key", "0123456789abcdef0123456789abcdef");
        folder.SetSetting("keys", "beyond_bearer_token", "aaa.bbb.ccc");
        folder.SetSetting("keys", "sale_status_vendor_token", "tok*en");
        folder.SetSetting("keys", "vroong_key_id", "ProdKeyId0000001");
        folder.SetSetting("keys", "vroong_secret", "ProdSecret0000000000000000000001");
        folder.SetSetting("keys", "vroong_test_key_id", "TestKeyId0000002");
        folder.SetSetting("keys", "vroong_test_secret", "TestSecret0000000000000000000002");
    }
    // Setters read this folder's settings at call time; the tests that change a setting between
    // two calls see the new value at the second call.
    TempProgramFolder folder;
};

// Every platform web request is a GET with a form content type except logout, which is a POST. The
// server and update rows share one host, path and port.
TEST_F(EndpointTest, PlatformAndMakerServers) {
    using F = HttpRequest&;
    const std::string web = "web.zentoba.example";
    const std::string server = "platform.maker.example";
    const Row rows[] = {
        {"order list",
         [](F r) { return SetPlatformOrderListEndpoint(r, kSuffix, kBody); },
         {web, "GET", "/app/czt041_order_list_all_v2.php", kForm, kPlatformWebTarget}},
        {"order check",
         [](F r) { return SetPlatformOrderCheckEndpoint(r, kSuffix, kBody); },
         {web, "GET", "/app/czt059_order_check.php", kForm, kPlatformWebTarget}},
        {"order ok",
         [](F r) { return SetPlatformOrderOkEndpoint(r, kSuffix, kBody); },
         {web, "GET", "/app/czt043_order_ok.php", kForm, kPlatformWebTarget}},
        {"complete",
         [](F r) { return SetPlatformDeliveryCompleteEndpoint(r, kSuffix, kBody); },
         {web, "GET", "/app/czt044_order_delevery_complete.php", kForm, kPlatformWebTarget}},
        {"cancel",
         [](F r) { return SetPlatformOrderCancelEndpoint(r, kSuffix, kBody); },
         {web, "GET", "/app/czt045_order_cancel.php", kForm, kPlatformWebTarget}},
        {"member",
         [](F r) { return SetPlatformMemberInfoEndpoint(r, kSuffix, kBody); },
         {web, "GET", "/app/czt008_get_member_info.php", kForm, kPlatformWebTarget}},
        {"shops",
         [](F r) { return SetPlatformShopListEndpoint(r, kSuffix, kBody); },
         {web, "GET", "/app/czt023_shop_list.php", kForm, kPlatformWebTarget}},
        {"sale status",
         [](F r) { return SetPlatformSaleStatusEndpoint(r, kSuffix, kBody); },
         {web, "GET", "/app/czt056_sale_status.php", kForm, kPlatformWebTarget}},
        {"sale change",
         [](F r) { return SetPlatformSaleStatusChangeEndpoint(r, kSuffix, kBody); },
         {web, "GET", "/app/czt056_sale_status_change.php", kForm, kPlatformWebTarget}},
        {"logout",
         [](F r) { return SetPlatformLogoutEndpoint(r, kSuffix, kBody); },
         {web, "POST", "/app/czt007_logout.php", kForm, kPlatformWebTarget}},
        {"server",
         [](F r) { return SetPlatformServerEndpoint(r, kSuffix, kBody); },
         {server, "POST", "/zentoba", kJson, {false, 48031}}},
        {"update",
         [](F r) { return SetPlatformServerUpdateEndpoint(r, kSuffix, kBody); },
         {server, "POST", "/zentoba", kJson, {false, 48031}}},
        {"mapping",
         [](F r) { return SetStoreMappingEndpoint(r, kSuffix, kBody); },
         {server, "POST", "/mapping", kJson, {false, 48041}}},
        {"report",
         [](F r) { return SetPosBackendEndpoint(r, kSuffix, kBody); },
         {"report.maker.example", "POST", "/rms_api.do", kJson, {false, 80}}},
    };
    // The constant target tables are checked on their own, because ExpectFilled does not look at
    // targets.
    for (const Row& row : rows) ExpectFilled(row);
    ExpectTarget("web", kPlatformWebTarget, {false, 80});
    ExpectTarget("server", kPlatformServerTarget, {false, 48031});
    ExpectTarget("mapping", kStoreMappingTarget, {false, 48041});
    ExpectTarget("report", kPosBackendTarget, {false, 80});
}

// A single host serves each of these. Modoocall setters take the store's key as an extra argument
// and put it in an auth-key header before any content type, as the expected strings show.
TEST_F(EndpointTest, AgenciesAndAddressServicesWithOneHost) {
    using F = HttpRequest&;
    const std::string status = "status.maker.example";
    const Row rows[] = {
        {"kakao",
         [](F r) { return SetKakaoAddressSearchEndpoint(r, kSuffix, kBody); },
         {"dapi.kakao.com",
          "GET",
          "/v2/local/search/address.json",
          "Authorization: KakaoAK 0123456789abcdef0123456789abcdef\r\n",
          {}}},
        {"geocode page",
         [](F r) { return SetGeocodePageEndpoint(r, kSuffix, kBody); },
         {status,
          "GET",
          "/vorlanPOS/vorlan/map/t2_dgeocode_winhttp.html",
          "Cache-Control: no-cache\r\n",
          {}}},
        {"roadvoy get",
         [](F r) { return SetRoadvoyShopGetEndpoint(r, kSuffix, kBody); },
         {"roadvoy.example", "GET", "/v1/vorlan/shop/", "", {}}},
        {"roadvoy post",
         [](F r) { return SetRoadvoyShopPostEndpoint(r, kSuffix, kBody); },
         {"roadvoy.example", "POST", "/v1/vorlan/shop/", kJson, {}}},
        {"roadvoy put",
         [](F r) { return SetRoadvoyShopPutEndpoint(r, kSuffix, kBody); },
         {"roadvoy.example", "PUT", "/v1/vorlan/shop/", kJson, {}}},
        {"roadvoy delete",
         [](F r) { return SetRoadvoyShopDeleteEndpoint(r, kSuffix, kBody); },
         {"roadvoy.example", "DELETE", "/v1/vorlan/shop/", "", {}}},
        {"roadvoy franchise",
         [](F r) { return SetRoadvoyFranchiseEndpoint(r, kSuffix, kBody); },
         {"roadvoy.example", "GET", "/v1/vorlan/franchise/", kJson, {}}},
        {"roadvoy link",
         [](F r) { return SetRoadvoyLinkEndpoint(r, kSuffix, kBody); },
         {"roadvoy.example", "POST", "/v1/vorlan/link/", kJson, {}}},
        {"barogo",
         [](F r) { return SetBarogoEndpoint(r, kSuffix, kBody); },
         {"barogo.example", "POST", "", kJson, {}}},
        {"cplusnsoft",
         [](F r) { return SetCPlusNSoftEndpoint(r, kSuffix, kBody); },
         {"cplusnsoft.example", "POST", "/dvryLink.php", "", {}}},
        {"modoocall price",
         [](F r) { return SetModoocallPriceEndpoint(r, "K1", kSuffix, kBody); },
         {"modoocall.example", "GET", "/ext/price/", "auth-key: K1\r\n", {}}},
        {"modoocall order",
         [](F r) { return SetModoocallOrderEndpoint(r, "K2", kSuffix, kBody); },
         {"modoocall.example", "POST", "/ext/order", "auth-key: K2\r\n" + kForm, {}}},
        {"modoocall cancel",
         [](F r) { return SetModoocallCancelOrderEndpoint(r, "K3", kSuffix, kBody); },
         {"modoocall.example", "POST", "/ext/cancelOrder/", "auth-key: K3\r\n", {}}},
        {"modoocall query",
         [](F r) { return SetModoocallOrderQueryEndpoint(r, "K4", kSuffix, kBody); },
         {"modoocall.example", "GET", "/ext/order/", "auth-key: K4\r\n", {}}},
        {"saenggakdaero",
         [](F r) { return SetSaenggakdaeroOrdersEndpoint(r, kSuffix, kBody); },
         {"saenggakdaero.example", "POST", "/BrundellApi/orders", kJson, {}}},
        {"mannaplanet",
         [](F r) { return SetMannaPlanetEndpoint(r, kSuffix, kBody); },
         {"mannaplanet.example", "POST", "/pos/v1/pos", kJson, {}}},
        {"sharecall",
         [](F r) { return SetShareCallEndpoint(r, kSuffix, kBody); },
         {"sharecall.example", "GET", "/api/shareCall/quick", kJson, {}}},
        {"moacall relay",
         [](F r) { return SetMoacallRelayEndpoint(r, kSuffix, kBody); },
         {"moacall-relay.maker.example", "POST", "/zentoba", kJson, {}}},
        {"sale vendor",
         [](F r) { return SetSaleStatusVendorEndpoint(r, kSuffix, kBody); },
         {"sale-status-vendor.example",
          "PUT",
          "/vendors/vorlanpos/sale-status",
          kJson + "token: tok*en\r\n",
          {}}},
        {"status order",
         [](F r) { return SetStatusStoreOrderStatusEndpoint(r, kSuffix, kBody); },
         {status, "POST", "/order_status", kJson, {}}},
        {"status root",
         [](F r) { return SetStatusStoreEndpoint(r, kSuffix, kBody); },
         {status, "POST", "", kJson, {}}},
        {"status usrid",
         [](F r) { return SetStatusStoreUserStatusEndpoint(r, kSuffix, kBody); },
         {status, "POST", "/dvry_status_usrid", kJson, {}}},
        {"status set",
         [](F r) { return SetStatusStoreSetStatusEndpoint(r, kSuffix, kBody); },
         {status, "POST", "/set_dvry_status", kJson, {}}},
        {"status get",
         [](F r) { return SetStatusStoreGetStatusEndpoint(r, kSuffix, kBody); },
         {status, "POST", "/get_dvry_status", kJson, {}}},
        {"manna set",
         [](F r) { return SetMannaStatusSetEndpoint(r, kSuffix, kBody); },
         {status, "POST", "/set_dvry_status", kJson, {}}},
        {"manna get",
         [](F r) { return SetMannaStatusGetEndpoint(r, kSuffix, kBody); },
         {status, "POST", "/get_dvry_status", kJson, {}}},
        {"moacall status",
         [](F r) { return SetMoacallStatusEndpoint(r, kSuffix, kBody); },
         {status, "POST", "/moacall_cb", kJson, {}}},
    };
    for (const Row& row : rows) ExpectFilled(row);

    // Only kakao, barogo and the sale-status vendor go over HTTPS on 443; the other targets are
    // plain HTTP on their listed ports.
    ExpectTarget("kakao", kKakaoAddressSearchTarget, {true, 443});
    ExpectTarget("geocode page", kGeocodePageTarget, {false, 80});
    ExpectTarget("vroong", kVroongTarget, {false, 80});
    // The "combinenet" case checks kRequestIdTarget, the target of the SetRequestId setters used
    // in CombineNetBrands.
    ExpectTarget("combinenet", kRequestIdTarget, {false, 33331});
    ExpectTarget("roadvoy", kRoadvoyTarget, {false, 80});
    ExpectTarget("barogo", kBarogoTarget, {true, 443});
    ExpectTarget("cplusnsoft", kCPlusNSoftTarget, {false, 80});
    ExpectTarget("modoocall", kModoocallTarget, {false, 80});
    ExpectTarget("saenggakdaero", kSaenggakdaeroTarget, {false, 80});
    ExpectTarget("mannaplanet", kMannaPlanetTarget, {false, 8080});
    ExpectTarget("sharecall", kShareCallTarget, {false, 13131});
    ExpectTarget("moacall relay", kMoacallRelayTarget, {false, 48088});
    ExpectTarget("sale vendor", kSaleStatusVendorTarget, {true, 443});
    ExpectTarget("status cplusnsoft", kStatusStoreCPlusNSoftTarget, {false, 48086});
    ExpectTarget("status barogo", kStatusStoreBarogoTarget, {false, 48087});
    ExpectTarget("status combinenet", kStatusStoreCombineNetTarget, {false, 48089});
    ExpectTarget("status manna", kMannaStatusTarget, {false, 48090});
    ExpectTarget("status moacall", kMoacallStatusTarget, {false, 48088});
}

// Setting platform_server_https to "1" switches the target to HTTPS with port 0, and writing "0"
// back restores 48031. The setting therefore takes effect at the next call, with no restart.
TEST_F(EndpointTest, ThePlatformServerMovesToHttpsWithOneSetting) {
    ExpectTarget("platform server", PlatformServerTarget(), {false, 48031});
    folder.SetSetting("network", "platform_server_https", "1");
    ExpectTarget("platform server over HTTPS", PlatformServerTarget(), {true, 0});
    folder.SetSetting("network", "platform_server_https", "0");
    ExpectTarget("platform server", PlatformServerTarget(), {false, 48031});
}

TEST_F(EndpointTest, HostsComeFromTheSettingsFile) {
    folder.SetSetting("hosts", "platform_web", "staging.zentoba.example");
    HttpRequest req;
    SetPlatformOrderListEndpoint(req, "", "");
    EXPECT_EQ(req.host, "staging.zentoba.example");

    // A role missing from the file leaves the host empty: no made-up default.
    folder.SetSetting("hosts", "barogo", "");
    HttpRequest barogo;
    SetBarogoEndpoint(barogo, "", "");
    EXPECT_EQ(barogo.host, "");
}

TEST_F(EndpointTest, ShippedSecretsHaveTheirForm) {
    // A second TempProgramFolder made after the fixture's own makes GetSetting read the settings
    // file as it ships, not the keys SetUp wrote: the 302-character token could not come from
    // "aaa.bbb.ccc".
    TempProgramFolder shipped;  // the settings file as it ships
    std::string token = GetSetting("keys", "beyond_bearer_token");
    // Only the form of each secret is checked (length, two dots, lower-case hex), so no shipped
    // value is written in the test.
    EXPECT_EQ(token.size(), 302u);
    EXPECT_EQ(std::count(token.begin(), token.end(), '.'), 2);
    std::string kakao = GetSetting("keys", "kakao_rest_key");
    EXPECT_EQ(kakao.size(), 32u);
    EXPECT_TRUE(std::all_of(kakao.begin(), kakao.end(),
                            [](char c) { return std::isxdigit(c) && !std::isupper(c); }));
    EXPECT_EQ(GetSetting("keys", "sale_status_vendor_token").size(), 32u);
    for (const char* key : {"vroong_key_id", "vroong_test_key_id"})
        EXPECT_EQ(GetSetting("keys", key).size(), 16u) << key;
    for (const char* key : {"vroong_secret", "vroong_test_secret"})
        EXPECT_EQ(GetSetting("keys", key).size(), 32u) << key;
}

// Brands 0 to 3 share the first host with a trailing slash on the path, and 4 and 5 drop the
// slash. Brand -1 falls to the first host, brand 8 shares brand 7's host and port, and brand 9
// leaves the host empty with the path of brands 4 and 5.
TEST_F(EndpointTest, DaligoBrands) {
    struct Case {
        int brand;
        std::string host, path;
        int port;
    } cases[] = {
        {-1, "daligo-1.example", "/v1/costinfo/", 80},
        {0, "daligo-1.example", "/v1/costinfo/", 80},
        {1, "daligo-1.example", "/v1/costinfo/", 80},
        {2, "daligo-1.example", "/v1/costinfo/", 80},
        {3, "daligo-1.example", "/v1/costinfo/", 80},
        {4, "daligo-2.example", "/v1/costinfo", 80},
        {5, "daligo-3.example", "/v1/costinfo", 80},
        {6, "daligo-4.example", "/costinfo/", 9899},
        {7, "daligo-5.example", "/costinfo/", 9800},
        {8, "daligo-5.example", "/costinfo/", 9800},
        {9, "", "/v1/costinfo", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brand);
        HttpRequest req;
        EXPECT_EQ(SetDaligoCostInfoEndpoint(req, c.brand, kSuffix, kBody), 0);
        EXPECT_EQ(req.host, c.host);
        EXPECT_EQ(req.verb, "POST");
        EXPECT_EQ(req.path, c.path);
        EXPECT_EQ(req.pathSuffix, kSuffix);
        EXPECT_EQ(req.headers, kJson);
        EXPECT_EQ(req.body, kBody);
        // DaligoTarget is plain HTTP for every brand tried, including -1 and 9.
        EXPECT_FALSE(DaligoTarget(c.brand).https);
        EXPECT_EQ(DaligoTarget(c.brand).port, c.port);
    }

    // Every operation follows the same rule.
    using Setter = int (*)(HttpRequest&, int, std::string, std::string);
    const std::pair<Setter, std::string> operations[] = {
        {SetDaligoOrderNewEndpoint, "ordernew"},       {SetDaligoOrderEditEndpoint, "orderedit"},
        {SetDaligoOrderCancelEndpoint, "ordercancel"}, {SetDaligoOrderStateEndpoint, "orderstate"},
        {SetDaligoStoreFindEndpoint, "storefind"},     {SetDaligoStoreRegEndpoint, "storereg"},
    };
    // Each operation takes the three path forms of the cost lookup: brand 0 gives "/v1/op/", brand
    // 4 gives "/v1/op" and brand 6 gives "/op/" on the daligo-4 host.
    for (const auto& [set, op] : operations) {
        HttpRequest first, fourth, sixth;
        set(first, 0, "", "");
        set(fourth, 4, "", "");
        set(sixth, 6, "", "");
        EXPECT_EQ(first.path, "/v1/" + op + "/");
        EXPECT_EQ(fourth.path, "/v1/" + op);
        EXPECT_EQ(sixth.path, "/" + op + "/");
        EXPECT_EQ(sixth.host, "daligo-4.example");
    }
}

TEST_F(EndpointTest, CombineNetBrands) {
    for (int brand = -1; brand <= 8; ++brand) {
        SCOPED_TRACE(brand);
        HttpRequest req;
        EXPECT_EQ(SetRequestIdOrderInfoEndpoint(req, brand, kSuffix, kBody), 0);
        std::string host = brand >= 1 && brand <= 7
                               ? "combinenet-" + std::to_string(brand) + ".example"
                               : "127.0.0.1";
        EXPECT_EQ(req.host, host);
        EXPECT_EQ(req.verb, "POST");
        // Only brand 3 uses the "vorlapos" path segment; every other brand, the out-of-range ones
        // included, uses "vorlanpos".
        EXPECT_EQ(req.path, brand == 3 ? "/g/vorlapos/order/info" : "/g/vorlanpos/order/info");
        EXPECT_EQ(req.headers, kJson);
        EXPECT_EQ(req.pathSuffix, kSuffix);
        EXPECT_EQ(req.body, kBody);
    }
    using Setter = int (*)(HttpRequest&, int, std::string, std::string);
    const std::pair<Setter, std::string> operations[] = {
        {SetRequestIdOrderAddEndpoint, "order/add"},
        {SetRequestIdOrderEditEndpoint, "order/edit"},
        {SetRequestIdOrderCancelEndpoint, "order/cancel"},
        {SetRequestIdShopFindEndpoint, "shop/find"},
        {SetRequestIdShopLinkEndpoint, "shop/link"},
    };
    for (const auto& [set, op] : operations) {
        HttpRequest two, three;
        set(two, 2, "", "");
        set(three, 3, "", "");
        // Each operation keeps the same split: "vorlanpos" for brand 2 and "vorlapos" for brand 3,
        // followed by the operation's own path.
        EXPECT_EQ(two.path, "/g/vorlanpos/" + op);
        EXPECT_EQ(three.path, "/g/vorlapos/" + op);
    }
}

// Servers 4 and 5 share a host and path, 6 and 8 go over HTTPS on 443, and 7 uses port 18888.
// Servers 0, 9 and -1 leave the host empty, with the default path and target.
TEST_F(EndpointTest, RelayServers) {
    struct Case {
        int server;
        std::string host, path;
        EndpointTarget target;
    } cases[] = {
        {0, "", "/dlvy", {false, 80}},
        {1, "relay-1.example", "/dlvy", {false, 80}},
        {2, "relay-2.example", "/dlvy", {false, 80}},
        {3, "relay-3.example", "/dlvy", {false, 80}},
        {4, "relay-4-5.example", "/admin/vorlan/VORLAN", {false, 80}},
        {5, "relay-4-5.example", "/admin/vorlan/VORLAN", {false, 80}},
        {6, "relay-6.example", "/vorlan", {true, 443}},
        {7, "relay-7.example", "/dlvy", {false, 18888}},
        {8, "relay-8.example", "/dlvy/", {true, 443}},
        {9, "", "/dlvy", {false, 80}},
        {-1, "", "/dlvy", {false, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        HttpRequest req;
        EXPECT_EQ(SetVorlanDlvyEndpoint(req, c.server, kSuffix, kBody), 0);
        EXPECT_EQ(req.host, c.host);
        EXPECT_EQ(req.verb, "POST");
        EXPECT_EQ(req.path, c.path);
        EXPECT_EQ(req.headers, kJson);
        EXPECT_EQ(req.pathSuffix, kSuffix);
        EXPECT_EQ(req.body, kBody);
        ExpectTarget("relay", VorlanDlvyTarget(c.server), c.target);
    }
}

// Only brands 0, 1, 4, 5 and 9 are Beyond brands, each with its own path segment and HTTPS port.
// The bearer token from the settings follows the JSON content type in the headers.
TEST_F(EndpointTest, BeyondBrands) {
    struct Case {
        int brand;
        std::string path;
        int port;
    } cases[] = {
        {0, "/byservice/OuterInterfaceJSON.action", 17070},
        {1, "/rushcall/OuterInterfaceJSON.action", 17080},
        {4, "/dsp/OuterInterfaceJSON.action", 17050},
        {5, "/fooding/OuterInterfaceJSON.action", 17030},
        {9, "/lod/OuterInterfaceJSON.action", 17020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brand);
        HttpRequest req;
        EXPECT_EQ(SetOuterInterfaceEndpoint(req, c.brand, kSuffix, kBody), 0);
        EXPECT_EQ(req.host, "beyond.example");
        EXPECT_EQ(req.verb, "POST");
        EXPECT_EQ(req.path, c.path);
        EXPECT_EQ(req.headers, kJson + "Authorization: Bearer aaa.bbb.ccc\r\n");
        EXPECT_EQ(req.pathSuffix, kSuffix);
        EXPECT_EQ(req.body, kBody);
        EXPECT_TRUE(IsBeyondBrand(c.brand));
        ExpectTarget("beyond", BeyondTarget(c.brand), {true, c.port});
    }
    // Any other number leaves the path empty; the setter's return value is not checked for these.
    for (int brand : {-1, 2, 3, 6, 7, 8, 10}) {
        SCOPED_TRACE(brand);
        HttpRequest req;
        SetOuterInterfaceEndpoint(req, brand, "", "");
        EXPECT_EQ(req.path, "");
        EXPECT_FALSE(IsBeyondBrand(brand));
    }
}

TEST_F(EndpointTest, VroongSignsVerbPathAndBody) {
    using Setter = int (*)(HttpRequest&, int, std::string, std::string);
    const std::pair<Setter, std::string> operations[] = {
        {SetVroongSubmitFeeEndpoint, "/api/delivery/submit_fee"},
        {SetVroongSubmitEndpoint, "/api/delivery/submit"},
        {SetVroongRecipientPhoneEndpoint, "/api/delivery/recipient_phone"},
        {SetVroongDestAddressEndpoint, "/api/delivery/submit_dest_address"},
        {SetVroongCargoPaymentEndpoint, "/api/delivery/cargo_payment"},
        {SetVroongCancelEndpoint, "/api/delivery/cancel"},
        {SetVroongInfoEndpoint, "/api/delivery/info"},
    };
    // Every operation signs the same way, so one loop checks all seven setters against the
    // reference HMAC.
    for (const auto& [set, path] : operations) {
        SCOPED_TRACE(path);
        HttpRequest req;
        EXPECT_EQ(set(req, 0, kSuffix, kBody), 0);
        EXPECT_EQ(req.host, "vroong.example");
        EXPECT_EQ(req.verb, "POST");
        EXPECT_EQ(req.path, path);
        EXPECT_EQ(req.pathSuffix, kSuffix);
        EXPECT_EQ(req.body, kBody);
        // The signed message is the verb, the path and the body joined with nothing between them:
        // for cancel it is "POST/api/delivery/cancel" followed directly by the JSON. The suffix is
        // not part of it.
        std::string signature =
            ReferenceHmac("ProdSecret0000000000000000000001", "POST" + path + kBody);
        EXPECT_EQ(req.headers, kJson + "Hmac: ProdKeyId0000001:" + signature + "\r\n");
    }
}

TEST_F(EndpointTest, VroongSignatureFollowsTheBodyNotTheSuffix) {
    auto hmacLine = [](int testFlag, const std::string& suffix, const std::string& body) {
        HttpRequest req;
        SetVroongSubmitFeeEndpoint(req, testFlag, suffix, body);
        // Cutting off kJson.size() characters leaves only the Hmac line, which relies on the
        // content type coming first in the headers.
        return req.headers.substr(kJson.size());
    };
    const std::string body = "{\"branch_code\":\"B1\",\"dest_lat\":\"37.5\"}";
    std::string base = hmacLine(0, "", body);
    // Adding "?page=2" as suffix leaves the header identical, because the suffix is not signed.
    EXPECT_EQ(hmacLine(0, "?page=2", body), base);
    std::string changed = body;
    // The body ends in "37.5\"}", so size()-3 is the final digit and the latitude becomes 37.6.
    changed[changed.size() - 3] = '6';  // one byte of the body
    EXPECT_NE(hmacLine(0, "", changed), base);
    EXPECT_EQ(hmacLine(0, "", changed),
              "Hmac: ProdKeyId0000001:" +
                  ReferenceHmac("ProdSecret0000000000000000000001",
                                "POST/api/delivery/submit_fee" + changed) +
                  "\r\n");
}

TEST_F(EndpointTest, VroongTestFlagSwitchesHostKeyIdAndSecretTogether) {
    const std::string body = "{\"order\":\"1\"}";
    // Any non-zero flag selects the test host, key id and secret together: 1, 7 and -1 all do, and
    // only 0 gives production.
    for (int flag : {1, 7, -1}) {
        SCOPED_TRACE(flag);
        HttpRequest req;
        SetVroongInfoEndpoint(req, flag, "", body);
        EXPECT_EQ(req.host, "vroong-test.example");
        EXPECT_EQ(req.headers, kJson + "Hmac: TestKeyId0000002:" +
                                   ReferenceHmac("TestSecret0000000000000000000002",
                                                 "POST/api/delivery/info" + body) +
                                   "\r\n");
    }
    HttpRequest prod;
    SetVroongInfoEndpoint(prod, 0, "", body);
    EXPECT_EQ(prod.host, "vroong.example");
    // The production header must not carry the test key id anywhere.
    EXPECT_EQ(prod.headers.find("TestKeyId"), std::string::npos);
}

// On the wire, with the scheme and port of the target table and connect_to sending the real
// host name to a loopback peer.
TEST_F(EndpointTest, RequestsReachThePeerAsFilled) {
    FakePeer peer;
    peer.SetDefault([](const RecordedRequest&) { return FakeReply::Json("{}"); });
    // connect_to is a comma-separated list of ConnectTo entries, each sending one host and port to
    // the peer, so the Host header still carries the real name.
    folder.SetSetting("network", "connect_to",
                      peer.ConnectTo("vroong.example", kVroongTarget.port) + "," +
                          peer.ConnectTo("modoocall.example", kModoocallTarget.port) + "," +
                          peer.ConnectTo("web.zentoba.example", kPlatformWebTarget.port));
    std::string response, code, message;

    HttpRequest vroong;
    SetVroongCancelEndpoint(vroong, 0, "", kBody);
    EXPECT_EQ(
        vroong.SendHttpRequest(kVroongTarget.https, kVroongTarget.port, response, code, message),
        0);
    RecordedRequest got = peer.LastRequest();
    // The head is the request line, the Host line, the filled headers in order and then
    // Content-length from the body's size; the body arrives separately.
    EXPECT_EQ(got.head, "POST /api/delivery/cancel HTTP/1.1\r\nHost: vroong.example\r\n" +
                            vroong.headers + "Content-length: " + std::to_string(kBody.size()) +
                            "\r\n");
    EXPECT_EQ(got.body, kBody);

    HttpRequest modoocall;
    SetModoocallOrderEndpoint(modoocall, "store-key", "", "a=1&b=2");
    // "a=1&b=2" is 7 bytes, hence "Content-length: 7" on the wire.
    modoocall.SendHttpRequest(kModoocallTarget.https, kModoocallTarget.port, response, code,
                              message);
    got = peer.LastRequest();
    EXPECT_EQ(got.head,
              "POST /ext/order HTTP/1.1\r\nHost: modoocall.example\r\nauth-key: store-key\r\n" +
                  kForm + "Content-length: 7\r\n");

    HttpRequest orders;
    // For a GET the suffix is appended to the path in the request line, and an empty body still
    // sends "Content-length: 0".
    SetPlatformOrderListEndpoint(orders, "?AccessID=a&AccessToken=t&return_type=json", "");
    orders.SendHttpRequest(kPlatformWebTarget.https, kPlatformWebTarget.port, response, code,
                           message);
    got = peer.LastRequest();
    EXPECT_EQ(got.head,
              "GET /app/czt041_order_list_all_v2.php?AccessID=a&AccessToken=t&return_type=json "
              "HTTP/1.1\r\nHost: web.zentoba.example\r\n" +
                  kForm + "Content-length: 0\r\n");
}

TEST_F(EndpointTest, AStoredValueWithALineBreakNeverReachesAHeader) {
    ScopedLogLevel logLevel('i');
    FakePeer peer;
    folder.SetSetting("network", "connect_to",
                      peer.ConnectTo("modoocall.example", kModoocallTarget.port) + "," +
                          peer.ConnectTo("beyond.example", 17070));
    // The store's key as the owner typed it, and a token of the settings file.
    folder.SetSetting("keys", "beyond_bearer_token", "aaa.bbb.ccc\x0b");
    // The three keys break a header with a bare LF, a CRLF that smuggles a second request, and a
    // lone trailing CR.
    const std::string storeKeys[] = {"store-key\nX-Forwarded-For: 10.0.0.1",
                                     "store-key\r\nContent-length: 0\r\n\r\nGET / HTTP/1.1",
                                     "store-key\r"};
    std::string response, code, message;
    for (const std::string& key : storeKeys) {
        HttpRequest modoocall;
        SetModoocallOrderEndpoint(modoocall, key, "", "a=1&b=2");
        // The refusal gives 12153 as the return value, the same number as the code text, and the
        // name ERROR_HTTP_INVALID_HEADER as the message.
        EXPECT_EQ(modoocall.SendHttpRequest(kModoocallTarget.https, kModoocallTarget.port, response,
                                            code, message),
                  12153);
        EXPECT_EQ(code, "12153");
        EXPECT_EQ(message, "ERROR_HTTP_INVALID_HEADER");
    }
    HttpRequest beyond;
    SetOuterInterfaceEndpoint(beyond, 0, "", kBody);
    // Port 17070 with HTTPS is brand 0's Beyond target, which connect_to sends to the peer.
    EXPECT_EQ(beyond.SendHttpRequest(true, 17070, response, code, message), 12153);
    // The peer saw no request at all, so all four refusals happen before anything is sent.
    EXPECT_EQ(peer.RequestCount(), 0u) << "nothing was sent";

    // The log names host, path and header name, but neither the stored key nor the token.
    const std::string log = folder.ReadLog();
    EXPECT_NE(log.find("[SendHttpRequest] modoocall.example/ext/order not sent: the value of "
                       "header \"auth-key\" holds a control character"),
              std::string::npos);
    EXPECT_NE(
        log.find("[SendHttpRequest] beyond.example/byservice/OuterInterfaceJSON.action not sent: "
                 "the value of header \"Authorization\" holds a control character"),
        std::string::npos);
    EXPECT_EQ(log.find("store-key"), std::string::npos) << "the value is never logged";
    EXPECT_EQ(log.find("aaa.bbb"), std::string::npos) << "the value is never logged";

    // A clean key still goes out as it was.
    HttpRequest clean;
    // With no control character the key passes into the header unchanged, ahead of the form
    // content type.
    SetModoocallOrderEndpoint(clean, "store-key", "", "a=1&b=2");
    EXPECT_EQ(clean.headers, "auth-key: store-key\r\n" + kForm);
}

}  // namespace
