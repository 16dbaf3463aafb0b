// The order status pass (CZentoba::GetZentobaOrdersStatus) over 10, 100 and 1,000 open platform
// orders shaped as a store's (menus of three dishes, memos, phone and address) against the
// ordering platform's stand-in on loopback, every order answered with the state it already has.
// Against it, in the same run, the floor: the same GETs to the same peer with plain libcurl, one
// easy handle per request as the product's runner uses.
//
// The two sides run in pairs by turns (bench/paired.h); each line prints the median and range
// of the cost per order of each side and of the per-pair ratios. `--pairs=N` (9).
//
// While the pass runs, another thread (a screen, the new-order fetch) takes g_csOrderMap about
// every 200 microseconds; the longest it waited for the lock in each run is noted, and the
// median of those and the worst are printed. The pass holds the lock only to note the orders
// and to apply an answer, never across an exchange.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/order_record.h"
#include "core/session_records.h"
#include "fakes/fake_platform.h"
#include "menu_dish.h"
#include "paired.h"
#include "platform/shared_state.h"
#include "support/temp_program_folder.h"

namespace {

constexpr char kAccessId[] = "acc01";
constexpr char kAccessToken[] = "tok-bench";
constexpr int kSizes[] = {10, 100, 1000};

// The program folder, the platform's stand-in and the account, for the whole run.
struct World {
    World() {
        folder.SetSetting("network", "connect_to", platform.ConnectTo());
        platform.SetAccount(kAccessId, kAccessToken);
        account.AccessID = kAccessId;
        account.AccessToken = kAccessToken;
        for (int n = 0; n < kSizes[std::size(kSizes) - 1]; ++n)
            platform.AddOrder(OrderIndex(n), "77", "1");
    }
    static std::string OrderIndex(int n) { return std::to_string(500000 + n); }

    TempProgramFolder folder;
    FakePlatform platform;
    CZentoba account;
};

World& TheWorld() {
    static World world;
    return world;
}

// The longest wait of another thread for g_csOrderMap while it runs.
class LockWatcher {
  public:
    LockWatcher()
        : m_thread([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  const auto asked = std::chrono::steady_clock::now();
                  g_csOrderMap.lock();
                  const auto waited = std::chrono::steady_clock::now() - asked;
                  g_csOrderMap.unlock();
                  m_longest = std::max(m_longest.load(), waited.count());
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          }) {}
    double LongestMs() {
        m_thread.request_stop();
        m_thread.join();
        return std::chrono::duration<double, std::milli>(std::chrono::nanoseconds(m_longest))
            .count();
    }

  private:
    std::atomic<std::chrono::nanoseconds::rep> m_longest{0};
    std::jthread m_thread;
};

// A new order of the store "77" that the platform sent and the order database holds, as a
// store's orders are: three dishes with their options, a request to the store and one to the
// rider, the customer's phone and the address as the platform sends it. The pass logs each
// order it asked about with its menu, memos, phone and address encrypted.
std::unique_ptr<OrderRecord> OpenOrder(int orderId, std::string appOrderId) {
    static const std::string menu =
        "<orderlist>" +
        MenuDish(
            "양념반 후라이드반 치킨 (순살 변경)", 1, "기본", 21000,
            {{"소스", "양념치킨 소스 추가"}, {"사이드", "치즈볼 5개"}, {"음료", "콜라 1.25L"}}) +
        MenuDish("로제 떡볶이 (중간맛, 2인분)", 2, "기본", 14000,
                 {{"토핑", "모짜렐라 치즈 추가"}, {"토핑", "삶은 계란 2개"}}) +
        MenuDish("참치 마요 주먹밥", 3, "기본", 3500, {{"추가", "김가루 많이"}}) + "</orderlist>";
    auto order = std::make_unique<OrderRecord>();
    order->order_id = orderId;
    order->app_nm.assign("Zentoba");
    order->app_order_id = std::move(appOrderId);
    order->app_link_code.assign("77");
    order->order_status = 'O';
    order->order_datetime = "2026-12-13 18:41:07";
    order->order_price = "58500";
    order->paytype = "1";
    order->order_delivery_type = "1";
    order->menu_detail = menu;
    order->store_memo = "아이가 먹을 거라 많이 맵지 않게 해주세요. 소스는 따로 담아주세요.";
    order->dlvy_memo = "공동현관 비밀번호는 종 모양 누르고 1234 입니다. 문 앞에 두고 문자 주세요";
    order->cust_phone = "050-1234-5678";
    order->delivery.cust_phone = "050-1234-5678";
    order->delivery.get_zentoba_addr =
        "서울특별시 강남구 역삼동 823-12 강남역 센트럴 푸르지오 시티";
    order->delivery.get_zentoba_road = "서울특별시 강남구 테헤란로 152 (역삼동)";
    order->delivery.addr_detail = "B동 1503호 (정문 경비실 왼쪽 출입구)";
    return order;
}

// One pass over the map's orders; its time in ms. The longest wait of the other thread for the
// lock meanwhile is raised into `longestWaitMs`.
double StatusPass(double& longestWaitMs) {
    World& world = TheWorld();
    LockWatcher watcher;
    const auto start = std::chrono::steady_clock::now();
    const int rc = world.account.GetZentobaOrdersStatus();
    const double ms = bench::MsSince(start);
    longestWaitMs = std::max(longestWaitMs, watcher.LongestMs());
    if (rc != 0) throw std::runtime_error("status pass failed");
    return ms;
}

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// The pass's GETs as plain libcurl requests, one easy handle each; their time in ms.
class RawCurl {
  public:
    explicit RawCurl(int size) {
        World& world = TheWorld();
        const std::string route = world.platform.ConnectTo();
        const std::string host = route.substr(0, route.find(':'));
        for (int n = 0; n < size; ++n) {
            std::string url = "http://";
            url.append(host).append(FakePlatform::kOrderCheckPath);
            url.append("?AccessID=").append(kAccessId).append("&AccessToken=").append(kAccessToken);
            url.append("&return_type=json&sp_idx=77&od_idx=").append(World::OrderIndex(n));
            m_urls.push_back(std::move(url));
        }
        m_connectTo = curl_slist_append(nullptr, route.c_str());
    }
    ~RawCurl() { curl_slist_free_all(m_connectTo); }
    RawCurl(const RawCurl&) = delete;
    RawCurl& operator=(const RawCurl&) = delete;

    double Run() const {
        const auto start = std::chrono::steady_clock::now();
        bool failed = false;
        for (const std::string& url : m_urls) {
            CURL* curl = curl_easy_init();
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_CONNECT_TO, m_connectTo);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
            if (curl_easy_perform(curl) != CURLE_OK) failed = true;
            curl_easy_cleanup(curl);
        }
        const double ms = bench::MsSince(start);
        if (failed) throw std::runtime_error("raw GET failed");
        return ms;
    }

  private:
    std::vector<std::string> m_urls;
    curl_slist* m_connectTo = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    SetLogLevel('i');  // as the program runs: the SEND and RECV lines are part of the pass
    const int pairs = bench::PairsOption(argc, argv, 9);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    int rc = 0;
    {
        const bench::LoadReport load;
        try {
            TheWorld();
            for (int size : kSizes) {
                OrderMap map;
                for (int n = 0; n < size; ++n)
                    map.emplace(n + 1, OpenOrder(n + 1, World::OrderIndex(n)));
                g_pOrderMap = &map;
                const RawCurl raw(size);
                std::vector<double> waits;  // each run's longest
                double longest = 0;
                bench::RunWatch watch{[&] { longest = 0; }, [&] { waits.push_back(longest); }};
                const bench::Paired paired =
                    bench::RunPairs([&] { return StatusPass(longest); }, [&] { return raw.Run(); },
                                    pairs, 200, watch)
                        .Per(size);
                g_pOrderMap = nullptr;
                const bench::Spread wait = bench::SpreadOf(waits);
                std::printf(
                    "status pass, %4d open orders, per order: %s; longest wait of another thread "
                    "for g_csOrderMap in a run: median %.3f ms, worst %.3f ms\n",
                    size, paired.Text("product", "plain libcurl GET", "ms").c_str(), wait.median,
                    wait.max);
                std::fflush(stdout);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            rc = 1;
        }
    }
    curl_global_cleanup();
    return rc;
}
