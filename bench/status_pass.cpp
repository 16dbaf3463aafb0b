// The order status pass (CZentoba::GetZentobaOrdersStatus) over 10, 100 and 1,000 open platform
// orders against the ordering platform's stand-in on loopback, every order answered with the
// state it already has. Against it, in the same run, the floor: the same GETs to the same peer
// with plain libcurl, one easy handle per request as the product's runner uses.
//
// While the pass runs, another thread (a screen, the new-order fetch) takes g_csOrderMap about
// every 200 microseconds; the longest it waited for the lock is printed with the ratio. The
// pass holds the lock only to note the orders and to apply an answer, never across an
// exchange.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/order_record.h"
#include "core/session_records.h"
#include "fakes/fake_platform.h"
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

// Per open-order count, the longest wait of each run of the benchmark.
std::map<int, std::vector<double>> g_longestWaitsMs;

// A new order of the store "77" that the platform sent and the order database holds.
std::unique_ptr<OrderRecord> OpenOrder(int orderId, std::string appOrderId) {
    auto order = std::make_unique<OrderRecord>();
    order->order_id = orderId;
    order->app_nm.assign("Zentoba");
    order->app_order_id = std::move(appOrderId);
    order->app_link_code.assign("77");
    order->order_status.assign(1, 'O');
    return order;
}

void BM_StatusPass(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    World& world = TheWorld();
    OrderMap map;
    for (int n = 0; n < size; ++n) map.emplace(n + 1, OpenOrder(n + 1, World::OrderIndex(n)));
    g_pOrderMap = &map;
    double longest = 0;
    for (auto _ : state) {
        LockWatcher watcher;
        if (world.account.GetZentobaOrdersStatus() != 0) state.SkipWithError("status pass failed");
        longest = std::max(longest, watcher.LongestMs());
    }
    g_pOrderMap = nullptr;
    g_longestWaitsMs[size].push_back(longest);
}

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

void BM_RawCurl(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    World& world = TheWorld();
    const std::string route = world.platform.ConnectTo();
    const std::string host = route.substr(0, route.find(':'));
    std::vector<std::string> urls;
    for (int n = 0; n < size; ++n) {
        std::string url = "http://";
        url.append(host).append(FakePlatform::kOrderCheckPath);
        url.append("?AccessID=").append(kAccessId).append("&AccessToken=").append(kAccessToken);
        url.append("&return_type=json&sp_idx=77&od_idx=").append(World::OrderIndex(n));
        urls.push_back(std::move(url));
    }
    curl_slist* connectTo = curl_slist_append(nullptr, route.c_str());
    for (auto _ : state) {
        for (const std::string& url : urls) {
            CURL* curl = curl_easy_init();
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
            if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("raw GET failed");
            curl_easy_cleanup(curl);
        }
    }
    curl_slist_free_all(connectTo);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int size : kSizes) b->Arg(size);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
    b->ComputeStatistics("min", [](const std::vector<double>& v) {
         return *std::min_element(v.begin(), v.end());
     })->ReportAggregatesOnly(true);
}
BENCHMARK(BM_StatusPass)->Apply(Sizes);
BENCHMARK(BM_RawCurl)->Apply(Sizes);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.aggregate_name == "min")
                m_perRun[run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (int size : kSizes) {
            const std::string arg = std::to_string(size);
            const double product = m_perRun["BM_StatusPass/" + arg] / size;
            const double raw = m_perRun["BM_RawCurl/" + arg] / size;
            const std::vector<double>& waits = g_longestWaitsMs[size];
            if (product <= 0 || raw <= 0 || waits.empty()) continue;
            // A thread of a loaded machine can be put aside for milliseconds while it waits:
            // the run that was least disturbed says what the pass itself costs the others.
            std::printf(
                "status pass, %4d open orders: product %.3f ms, plain libcurl GET %.3f ms per "
                "order, ratio %.2f; longest wait of another thread for g_csOrderMap %.3f ms "
                "(least disturbed run; %.3f ms in the most)\n",
                size, product, raw, product / raw, *std::min_element(waits.begin(), waits.end()),
                *std::max_element(waits.begin(), waits.end()));
        }
    }

  private:
    std::map<std::string, double> m_perRun;
};

}  // namespace

int main(int argc, char** argv) {
    SetLogLevel('i');  // as the program runs: the SEND and RECV lines are part of the pass
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
