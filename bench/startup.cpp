// Zentoba Plus's start-up to a shown main window, as a user meets it: the program started
// (zentoba-plus of the build, on Qt's offscreen platform) until its main window is up, in a
// program folder whose every server is a loopback stand-in (the world of the end-to-end
// tests). The user's order database holds 100,000 stored orders, 1,000 of them open (accepted
// today, each with its delivery row) and the rest completed or cancelled over the past two
// years and reported. Against it, in the same run: a program that shows a bare QWidget of the
// same size (this program, started with --bare-window), timed the same way. Each is closed,
// untimed, before the next starts.
//
// Also timed: the morning start after a day's report (the report window in "info" starts
// yesterday morning, and 99 orders completed since then wait for the start-up's report), and
// the start-up at 10,000 stored orders, which tells whether it grows with the orders kept.
//
// Idle memory: the resident set of Zentoba Plus with its 1,000 open orders once it has settled
// (its workers' first passes done), against the bare window's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/cipher.h"
#include "core/clock.h"
#include "core/messages.h"
#include "loopback_world.h"
#include "os/presence.h"
#include "platform/settled_order_report.h"
#include "support/temp_program_folder.h"
#include "ui/tessaro_dlg.h"

namespace {

constexpr int kOpenOrders = 1000;
constexpr int kFewOpenOrders = 10;
constexpr int kMorningOrders = 99;

std::string DateTime(const LocalTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

// Days before today as a date-time at the given hour and minute.
std::string DaysAgo(int days, int hour, int minute = 0) {
    std::time_t when = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
    std::tm local{};
    localtime_r(&when, &local);
    LocalTime t{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, hour, minute, 0, 0, 0};
    return DateTime(t);
}

class Sql {
  public:
    explicit Sql(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
    }
    ~Sql() { sqlite3_close(m_db); }
    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text);
        }
    }
    sqlite3* Handle() const { return m_db; }

  private:
    sqlite3* m_db = nullptr;
};

// The user's order database: `stored` orders, `open` of them open today and the last
// kMorningOrders completed yesterday after 10:00; all finished ones but those reported.
void FillOrders(const std::string& path, int stored, int open) {
    const StoredTextCipher cipher;
    const std::string phone = cipher.Encrypt("050-1234-5678");
    const std::string menu = cipher.Encrypt(
        "<orderlist><tr><menu>라면</menu><menucount>1</menucount><menuprice>4000</menuprice>"
        "<option>토핑</option><item>계란</item><itemamount>1</itemamount><itemprice>500</itemprice>"
        "<package>N</package></tr><tr><menu>김밥</menu><menucount>2</menucount><menuprice>3000"
        "</menuprice><package>N</package></tr></orderlist>");
    const std::string detail = cipher.Encrypt("3층 301호");
    const std::string lat = cipher.Encrypt("37.5012");
    const std::string lng = cipher.Encrypt("127.0401");
    const std::string empty = cipher.Encrypt("");
    const std::string masked = cipher.Encrypt("***-****-****");
    const std::string maskedPart = cipher.Encrypt("***");
    const std::string maskedGps = cipher.Encrypt("***.*****");

    Sql db(path);
    db.Exec("BEGIN");
    sqlite3_stmt* order = nullptr;
    sqlite3_stmt* delivery = nullptr;
    sqlite3_prepare_v2(
        db.Handle(),
        "INSERT INTO s_order (app_nm, app_order_id, app_order_code, order_datetime, "
        "order_get_datetime, order_submit_datetime, order_cplt_datetime, app_link_code, "
        "app_comp_nm, comp_nm, paytype, order_check, order_status, order_price, store_memo, "
        "dlvy_memo, cust_phone, menu_detail, dlvy_price, dc_price, print_state, print_type, "
        "set_data, order_delivery_type, disposable_check) VALUES ('Zentoba', ?1, ?2, ?3, ?3, ?3, "
        "?4, '77', '분식나라 본점', '분식나라', '1', 1, ?5, '18000', '리뷰 이벤트 참여합니다', "
        "'문 앞에 두세요', ?6, ?7, '3000', '2000', 1, 0, ?8, '1', 0)",
        -1, &order, nullptr);
    sqlite3_prepare_v2(
        db.Handle(),
        "INSERT INTO s_delivery (order_id, dlvy_status, get_zentoba_addr, "
        "get_zentoba_road, jibun_addr4, jibun_addr_num, road_addr, road_addr_num, "
        "addr_detail, gps_lat, gps_lan, cust_phone, order_total_price) VALUES "
        "(?1, ?2, '서울 강남구 역삼동 123-4', '서울 강남구 테헤란로 12', ?3, ?3, ?3, "
        "?3, ?4, ?5, ?6, ?7, '19000')",
        -1, &delivery, nullptr);
    auto text = [](sqlite3_stmt* s, int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    };
    const int finished = stored - open;
    for (int n = 0; n < stored; ++n) {
        const bool isOpen = n >= finished;
        const bool morning = !isOpen && n >= finished - kMorningOrders;
        std::string placed;
        if (isOpen)
            placed = DaysAgo(0, 0, 30);
        else if (morning)
            placed = DaysAgo(1, 18);
        else
            placed = DaysAgo(2 + (finished - n) * 700 / finished, 12);
        const std::string status = isOpen ? "M" : n % 50 == 0 ? "C" : "E";
        text(order, 1, std::to_string(1000000 + n));
        text(order, 2, std::to_string(n));
        text(order, 3, placed);
        text(order, 4, status == "E" ? placed : "");
        text(order, 5, status);
        text(order, 6, isOpen ? phone : masked);
        text(order, 7, menu);
        sqlite3_bind_int(order, 8, isOpen || morning ? 0 : 1);
        sqlite3_step(order);
        sqlite3_reset(order);
        sqlite3_bind_int64(delivery, 1, sqlite3_last_insert_rowid(db.Handle()));
        text(delivery, 2, isOpen ? "0" : "4");
        text(delivery, 3, isOpen ? empty : maskedPart);
        text(delivery, 4, isOpen ? detail : maskedPart);
        text(delivery, 5, isOpen ? lat : maskedGps);
        text(delivery, 6, isOpen ? lng : maskedGps);
        text(delivery, 7, isOpen ? phone : masked);
        sqlite3_step(delivery);
        sqlite3_reset(delivery);
    }
    sqlite3_finalize(order);
    sqlite3_finalize(delivery);
    db.Exec("COMMIT");
}

// One program folder with its loopback world and a user whose order database holds `stored`
// orders; the platform knows the open ones as accepted.
class Installation {
  public:
    Installation(int stored, int open) : world(folder) {
        world.SaveAccount(1);
        world.SeedUserFolder();
        FillOrders(world.UserFile("QV.mdb"), stored, open);
        for (int n = stored - open; n < stored; ++n)
            world.platform.AddOrder(std::to_string(1000000 + n), LoopbackWorld::kStoreIndex, "3");
        setenv("ZENTOBA_RUNTIME_DIR", folder.File("rt").c_str(), 1);
        ReportedUpToNow();
    }
    // The report window starts now: nothing is waiting to be reported.
    void ReportedUpToNow() const { WriteSyncStart(DateTime(GetClock().Now())); }
    // The morning: the last report ran yesterday at 10:00, and the orders completed after it
    // wait for the start-up's report.
    void MorningAfterADay() const {
        WriteSyncStart(DaysAgo(1, 10));
        Sql db(world.UserFile("QV.mdb"));
        db.Exec("UPDATE s_order SET set_data = 0 WHERE order_datetime >= '" + DaysAgo(1, 10) +
                "' AND order_status = 'E'");
    }

    TempProgramFolder folder;
    LoopbackWorld world;
};

Installation& InstallationOf(int stored, int open) {
    static std::map<std::pair<int, int>, std::unique_ptr<Installation>> made;
    auto& installation = made[{stored, open}];
    if (!installation) {
        made.clear();  // one program folder at a time: ZENTOBA_HOME names it
        installation = std::make_unique<Installation>(stored, open);
    }
    return *installation;
}

// ---- the programs, timed from their start to their window ----

// A started program: its process, and the pipe its output comes through.
struct Started {
    pid_t pid = -1;
    int output = -1;
};

Started Start(const std::vector<std::string>& command) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    Started started;
    if (posix_spawn(&started.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + command[0]);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    started.output = pipeFds[0];
    return started;
}

int WaitFor(Started& started) {
    int status = 0;
    ::waitpid(started.pid, &status, 0);
    ::close(started.output);
    return status;
}

// Until the text has been written at or after `from` into the file (about 60 s at most).
bool AwaitInFile(const std::string& path, std::uintmax_t from, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(path, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from));
        std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (tail.find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

// Until the program wrote the line to its output.
bool AwaitLine(Started& started, const std::string& line) {
    std::string seen;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(started.output, buffer, sizeof buffer);
        if (n <= 0) return false;
        seen.append(buffer, static_cast<size_t>(n));
        if (seen.find(line + "\n") != std::string::npos) return true;
    }
}

// The resident set of a process in KiB.
long ResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
    return 0;
}

std::uintmax_t SizeOf(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// The day's log of Zentoba Plus in the folder, whether it exists yet or not.
std::string TodaysLog(const TempProgramFolder& folder) {
    const LocalTime t = GetClock().Now();
    char relative[64];
    std::snprintf(relative, sizeof relative, "logs/%04d/%02d/ZENTOBA_%04d%02d%02d.log", t.year,
                  t.month, t.year, t.month, t.day);
    return folder.File(relative);
}

std::string Self() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

std::map<std::string, long> g_residentKib;

void BM_BareWindow(benchmark::State& state) {
    for (auto _ : state) {
        Started bare = Start({Self(), "--bare-window"});
        if (!AwaitLine(bare, "shown")) state.SkipWithError("the bare window never showed");
        state.PauseTiming();
        // Settled as the other one is: a second later.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        g_residentKib["bare"] = ResidentKib(bare.pid);
        ::kill(bare.pid, SIGTERM);
        WaitFor(bare);
        state.ResumeTiming();
    }
}

void BM_StartUp(benchmark::State& state) {
    const int stored = static_cast<int>(state.range(0));
    const bool morning = state.range(1) != 0;
    const int open = static_cast<int>(state.range(2));
    Installation& installation = InstallationOf(stored, open);
    const std::string log = TodaysLog(installation.folder);
    for (auto _ : state) {
        state.PauseTiming();
        if (morning)
            installation.MorningAfterADay();
        else
            installation.ReportedUpToNow();
        const std::uintmax_t logged = SizeOf(log);
        state.ResumeTiming();

        Started plus = Start({ZENTOBA_PLUS_BINARY});
        // Logged once the window is built, right before it is shown.
        if (!AwaitInFile(log, logged, "Zentoba Plus initializing complete..."))
            state.SkipWithError("Zentoba Plus never showed its window");

        state.PauseTiming();
        if (!morning) {
            // Settled: the order thread's first status pass over the open orders is done.
            AwaitInFile(log, logged, "OLD ORDER " + std::to_string(1000000 + stored - 1));
            std::this_thread::sleep_for(std::chrono::seconds(1));
            g_residentKib[std::to_string(stored) + "/" + std::to_string(open)] =
                ResidentKib(plus.pid);
        }
        std::int64_t result = 0;
        SendPresenceMessage(kMainWindowTitle, {WM_CLOSE, 0, 0}, &result);
        if (WaitFor(plus) != 0) state.SkipWithError("Zentoba Plus did not end cleanly");
        state.ResumeTiming();
    }
}

void Runs(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
    b->ComputeStatistics("min", [](const std::vector<double>& v) {
         return *std::min_element(v.begin(), v.end());
     })->ReportAggregatesOnly(true);
}
BENCHMARK(BM_BareWindow)->Apply(Runs);
BENCHMARK(BM_StartUp)
    ->Args({100000, 0, kOpenOrders})
    ->Args({100000, 1, kOpenOrders})
    ->Args({10000, 0, kOpenOrders})
    ->Args({10000, 0, kFewOpenOrders})
    ->Apply(Runs);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.aggregate_name == "min")
                m_ms[run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double bare = m_ms["BM_BareWindow/"];
        const struct {
            const char* args;
            const char* what;
        } lines[] = {{"100000/0/1000", "start-up, 100,000 stored / 1,000 open orders"},
                     {"100000/1/1000", "morning start after a day's report (99 orders to report)"},
                     {"10000/0/1000", "start-up, 10,000 stored / 1,000 open orders"},
                     {"10000/0/10", "start-up, 10,000 stored / 10 open orders"}};
        for (const auto& line : lines) {
            const double ms = m_ms["BM_StartUp/" + std::string(line.args)];
            if (ms <= 0 || bare <= 0) continue;
            std::printf("%s: %.1f ms to a shown window, a bare QWidget %.1f ms, ratio %.2f\n",
                        line.what, ms, bare, ms / bare);
        }
        for (const auto& [what, kib] : g_residentKib)
            std::printf("idle resident memory (%s): %.1f MiB\n", what.c_str(), kib / 1024.0);
        const long plus = g_residentKib["100000/1000"], bareKib = g_residentKib["bare"];
        const long few = g_residentKib["10000/10"], many = g_residentKib["10000/1000"];
        if (plus > 0 && bareKib > 0)
            std::printf(
                "idle resident memory, 1,000 open orders: %.1f MiB, a bare QWidget %.1f MiB, "
                "ratio %.2f\n",
                plus / 1024.0, bareKib / 1024.0, static_cast<double>(plus) / bareKib);
        if (few > 0 && many > 0)
            std::printf("idle resident memory per open order: %.1f KiB (1,000 open against 10)\n",
                        static_cast<double>(many - few) / (kOpenOrders - kFewOpenOrders));
    }

  private:
    std::map<std::string, double> m_ms;
};

// The baseline program: a bare QWidget of the main window's size, shown; "shown" when it is.
int BareWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1000, 660);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    QCoreApplication::processEvents();
    std::printf("shown\n");
    std::fflush(stdout);
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc > 1 && std::string(argv[1]) == "--bare-window") return BareWindow(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
