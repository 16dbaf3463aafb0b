// Zentoba Plus's start-up as a user waits for it: from the start of the process to the end of
// the first paint of its main window with the in-progress list drawn, on Qt's offscreen
// platform, in a program folder whose every server is a loopback stand-in (the world of the
// end-to-end tests). The user's order database holds 10,000 or 100,000 stored orders, 1,000 of
// them open (accepted today, each with its delivery row), the rest completed or cancelled over
// the past two years and reported; the morning start after a day's report (99 completed orders
// wait for the start-up's report) is timed as well. A second installation of 10,000 stored /
// 1,000 open holds a busy store's orders: long memos, menus of several dishes with their
// options, and full addresses.
//
// The baseline is a program of its own (plain_qt_window): a 1000x660 QWidget with one label of
// Korean text in the program's font, linked with Qt Widgets alone. Both report the end of their
// first paint through the same probe (controls/first_paint_probe.h): the monotonic clock's
// reading, written to the file ZENTOBA_FIRST_PAINT_FILE names; the start is the clock read right
// before the process is spawned. Each side runs once untimed, then the two run in pairs for
// `--pairs` pairs (9 by default and at least for a verdict), the side that opens a pair
// alternating; what is printed is the median and the range of each side and of the per-pair
// ratios, and a verdict on the median of the ratios with the worst pair and the load average
// beside it. A run ends with the program closed and gone before the next one starts.
//
// Memory: VmRSS 15 s after the first paint (for Zentoba Plus also after its order thread's
// first status pass over the open orders), both sides in pairs the same way, `--memory-runs`
// pairs (5 by default and at least for a verdict).
//
// With the platform hung: Zentoba Plus's first paint while the platform holds every request
// unanswered, against the same installation with the platform answering, in pairs; the window
// shows from what the databases hold, so the ratio's median is to stay within 1.10.
//
// After a busy start (the busy store's 10,000 stored / 1,000 open): the window's longest wait in
// the 10 s after its first paint, over which the order thread's first fetch and status pass run
// and have the lists redrawn, against the plain window's over the same span, in pairs,
// `--gap-runs` pairs (7 by default; 0 skips them). Both report it through the probe
// (ZENTOBA_LOOP_GAP_FILE, controls/first_paint_probe.h). `--gaps-before=<zentoba-plus>` runs
// another build's program (the build before a change) as a third side of each round, the side
// that opens a round rotating, and sets the two builds against each other.
//
// A damaged order journal: Zentoba Plus's first paint over a format-3 journal of 128,000 tiny
// entries (an app name and an order id each, every check failing; 8 MB) against the same over
// one of 1,000, at 10,000 stored / 1,000 open, in pairs; the next start over the notice each
// left (the journal gone), in pairs; and a start over the notice an earlier version kept of
// each, every order named with its doubt, in pairs. The start takes the journal and its notice
// before its window shows; each ratio's median is to stay within 3.
//
// `--pairs=N`, `--memory-runs=N` (0 skips memory), `--stored=N` (one size only), `--busy-only`,
// `--gap-runs=N`, `--gaps-only` (the busy start's waits alone), `--gaps-before=PATH`,
// `--journal-only` (the damaged journal's and its notices' starts alone).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/cipher.h"
#include "core/clock.h"
#include "core/messages.h"
#include "loopback_world.h"
#include "menu_dish.h"
#include "os/presence.h"
#include "paired.h"
#include "platform/order_journal.h"
#include "platform/settled_order_report.h"
#include "support/temp_program_folder.h"
#include "ui/tessaro_dlg.h"
#include "window_gaps.h"

namespace {

constexpr int kOpenOrders = 1000;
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

// What the open orders carry.
struct OrderShape {
    std::string storeMemo, riderMemo, menu;
    // The delivery row's address: the platform's two texts, then the parts the address search
    // gave (jibun_addr1 to 3 in the clear, the rest encrypted as stored).
    std::string platformAddress, platformRoad, sido, sigungu, dong, dongSub, number, road,
        roadNumber, detail;
};

// Two dishes with one topping, short memos, the address as the platform sends it.
OrderShape PlainShape() {
    OrderShape shape;
    shape.storeMemo = "리뷰 이벤트 참여합니다";
    shape.riderMemo = "문 앞에 두세요";
    shape.menu =
        "<orderlist><tr><menu>라면</menu><menucount>1</menucount><menuprice>4000</menuprice>"
        "<option>토핑</option><item>계란</item><itemamount>1</itemamount><itemprice>500</itemprice>"
        "<package>N</package></tr><tr><menu>김밥</menu><menucount>2</menucount><menuprice>3000"
        "</menuprice><package>N</package></tr></orderlist>";
    shape.platformAddress = "서울 강남구 역삼동 123-4";
    shape.platformRoad = "서울 강남구 테헤란로 12";
    shape.detail = "3층 301호";
    return shape;
}

// A busy store's order: a long request to the store and to the rider, five dishes with their
// options, and the full address with the building's name and the entrance.
OrderShape BusyShape() {
    OrderShape shape;
    shape.storeMemo =
        "아이가 먹을 거라 많이 맵지 않게 해주세요. 양파는 빼주시고 소스는 따로 담아주세요. "
        "젓가락 세 개, 앞접시 두 개 부탁드립니다. 리뷰 이벤트 참여합니다 (치즈볼 요청)";
    shape.riderMemo =
        "공동현관 비밀번호는 종 모양 누르고 1234 입니다. 엘리베이터 내려서 오른쪽 끝집이에요. "
        "아기가 자고 있으니 벨 누르지 마시고 노크 후 문 앞에 두고 문자 주세요";
    shape.menu = "<orderlist>" +
                 MenuDish("양념반 후라이드반 치킨 (순살 변경)", 1, "순살 변경", 21000,
                          {{"소스", "양념치킨 소스 추가"},
                           {"소스", "허니머스타드 소스"},
                           {"사이드", "치즈볼 5개"},
                           {"음료", "콜라 1.25L 변경"}}) +
                 MenuDish("로제 떡볶이 (중간맛, 2인분)", 2, "중간맛", 14000,
                          {{"토핑", "모짜렐라 치즈 추가"},
                           {"토핑", "중국당면 추가"},
                           {"토핑", "삶은 계란 2개"}}) +
                 MenuDish("모둠 튀김 (김말이, 오징어, 고구마)", 1, "기본", 6000,
                          {{"소스", "떡볶이 국물 따로"}, {"추가", "김말이 3개 추가"}}) +
                 MenuDish("참치 마요 주먹밥", 3, "기본", 3500, {{"추가", "김가루 많이"}}) +
                 MenuDish("수제 레몬에이드 (대)", 2, "얼음 적게", 4500,
                          {{"당도", "덜 달게"}, {"추가", "레몬 슬라이스 추가"}}) +
                 "</orderlist>";
    shape.platformAddress = "서울특별시 강남구 역삼동 823-12 강남역 센트럴 푸르지오 시티";
    shape.platformRoad = "서울특별시 강남구 테헤란로 152 (역삼동, 강남역 센트럴 푸르지오 시티)";
    shape.sido = "서울특별시";
    shape.sigungu = "강남구";
    shape.dong = "역삼동";
    shape.dongSub = "역삼1동";
    shape.number = "823-12";
    shape.road = "테헤란로";
    shape.roadNumber = "152";
    shape.detail = "강남역 센트럴 푸르지오 시티 B동 1503호 (정문 경비실 왼쪽 출입구)";
    return shape;
}

// The user's order database: `stored` orders, `open` of them open today and the last
// kMorningOrders completed yesterday after 10:00; all finished ones but those reported. Every
// order was printed when it was accepted (print_done): a start-up reprints none. The open
// orders are of the given shape; a finished one keeps masks, as the program leaves them.
void FillOrders(const std::string& path, int stored, int open, const OrderShape& shape) {
    const StoredTextCipher cipher;
    const std::string phone = cipher.Encrypt("050-1234-5678");
    const std::string menu = cipher.Encrypt(shape.menu);
    const std::string detail = cipher.Encrypt(shape.detail);
    const std::string lat = cipher.Encrypt("37.5012");
    const std::string lng = cipher.Encrypt("127.0401");
    const std::string dongSub = cipher.Encrypt(shape.dongSub);
    const std::string number = cipher.Encrypt(shape.number);
    const std::string road = cipher.Encrypt(shape.road);
    const std::string roadNumber = cipher.Encrypt(shape.roadNumber);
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
        "set_data, order_delivery_type, disposable_check, print_done) VALUES ('Zentoba', ?1, ?2, "
        "?3, ?3, ?3, ?4, '77', '분식나라 본점', '분식나라', '1', 1, ?5, '18000', ?9, ?10, ?6, ?7, "
        "'3000', '2000', 1, 0, ?8, '1', 0, 1)",
        -1, &order, nullptr);
    sqlite3_prepare_v2(
        db.Handle(),
        "INSERT INTO s_delivery (order_id, dlvy_status, get_zentoba_addr, get_zentoba_road, "
        "jibun_addr1, jibun_addr2, jibun_addr3, jibun_addr4, jibun_addr_num, road_addr, "
        "road_addr_num, addr_detail, gps_lat, gps_lan, cust_phone, order_total_price) VALUES "
        "(?1, ?2, ?11, ?12, ?13, ?14, ?15, ?3, ?8, ?9, ?10, ?4, ?5, ?6, ?7, '19000')",
        -1, &delivery, nullptr);
    auto text = [](sqlite3_stmt* s, int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    };
    text(order, 9, shape.storeMemo);
    text(order, 10, shape.riderMemo);
    text(delivery, 11, shape.platformAddress);
    text(delivery, 12, shape.platformRoad);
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
        text(delivery, 3, isOpen ? dongSub : maskedPart);
        text(delivery, 4, isOpen ? detail : maskedPart);
        text(delivery, 5, isOpen ? lat : maskedGps);
        text(delivery, 6, isOpen ? lng : maskedGps);
        text(delivery, 7, isOpen ? phone : masked);
        text(delivery, 8, isOpen ? number : maskedPart);
        text(delivery, 9, isOpen ? road : maskedPart);
        text(delivery, 10, isOpen ? roadNumber : maskedPart);
        text(delivery, 13, shape.sido);
        text(delivery, 14, shape.sigungu);
        text(delivery, 15, shape.dong);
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
    Installation(int stored, int open, const OrderShape& shape) : world(folder) {
        world.SaveAccount(1);
        world.SeedUserFolder();
        FillOrders(world.UserFile("QV.mdb"), stored, open, shape);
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

    // While held, the platform keeps every request it is sent unanswered; a release answers
    // the held ones as usual.
    void HoldPlatform(bool hold) {
        {
            std::lock_guard lock(m_holdMutex);
            m_held = hold;
        }
        m_holdChanged.notify_all();
    }

    TempProgramFolder folder;
    LoopbackWorld world;

  private:
    void WatchForHold() {
        world.platform.SetObserver([this](const RecordedRequest&) {
            std::unique_lock lock(m_holdMutex);
            m_holdChanged.wait(lock, [this] { return !m_held; });
        });
    }
    std::mutex m_holdMutex;
    std::condition_variable m_holdChanged;
    bool m_held = false;
    bool m_watching = (WatchForHold(), true);
};

Installation& InstallationOf(int stored, int open, bool busy) {
    static std::map<std::tuple<int, int, bool>, std::unique_ptr<Installation>> made;
    auto& installation = made[{stored, open, busy}];
    if (!installation) {
        made.clear();  // one program folder at a time: ZENTOBA_HOME names it
        installation =
            std::make_unique<Installation>(stored, open, busy ? BusyShape() : PlainShape());
    }
    return *installation;
}

// ---- the programs, timed from their start to their first paint ----

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A started program: its process and the monotonic time right before it was spawned.
struct Started {
    pid_t pid = -1;
    std::int64_t spawnedNs = 0;
};

Started Start(const std::string& program) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Quiet: what the programs write is not part of the measurement.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    Started started;
    started.spawnedNs = MonotonicNs();
    const int rc = posix_spawn(&started.pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program);
    return started;
}

int WaitFor(const Started& started) {
    int status = 0;
    ::waitpid(started.pid, &status, 0);
    return status;
}

bool Running(const Started& started) {
    int status = 0;
    return ::waitpid(started.pid, &status, WNOHANG) == 0;
}

// The first paint's time in milliseconds since the spawn, once the probe has written it; a
// negative number when the program ended first or a minute passed.
double AwaitFirstPaint(const Started& started, const std::string& file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(file);
        std::string line;
        if (std::getline(in, line) && !in.eof())
            return (std::stoll(line) - started.spawnedNs) / 1e6;
        if (!Running(started)) return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return -1;
}

// Whether the text has been written at or after `from` into the file.
bool InFile(const std::string& path, std::uintmax_t from, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    const std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return tail.find(text) != std::string::npos;
}

// Until the text has been written at or after `from` into the file (about 60 s at most).
bool AwaitInFile(const std::string& path, std::uintmax_t from, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (InFile(path, from, text)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The time the process's main thread has run on a processor so far, in ms: what its start-up
// cost apart from the waiting a loaded machine adds.
double MainThreadCpuMs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                     "/schedstat");
    long long ns = 0;
    in >> ns;
    return ns / 1e6;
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

constexpr auto kSettle = std::chrono::seconds(15);

// The span after the first paint over which the window's waits are watched.
constexpr int kGapSpanMs = 10000;

// One run of a side: its first paint in ms (negative when it never came) and, when asked, its
// resident set once settled or the window's longest wait over the span after the paint.
struct Run {
    double ms = -1;
    double cpuMs = 0;  // the main thread's, read right after the first paint
    long kib = 0;
    double gapMs = -1;       // negative when not asked for or never written
    bool settledIn = false;  // what the side waits for after its start came within the span
};

// What a run measures besides the first paint.
enum class Also { Nothing, Memory, Gaps };

// The longest wait the probe wrote, in ms, once the span has passed; negative when the program
// ended first or the span and a minute more passed.
double AwaitLoopGap(const Started& started, const std::string& file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGapSpanMs) +
                          std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(file);
        std::string line;
        if (std::getline(in, line) && !in.eof()) return std::stoll(line) / 1e3;
        if (!Running(started)) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

class Side {
  public:
    virtual ~Side() = default;
    virtual const char* Name() const = 0;
    Run Once(bool memory) { return Once(memory ? Also::Memory : Also::Nothing); }
    Run Once(Also also) {
        Prepare();
        const std::string file = m_paintFile;
        std::filesystem::remove(file);
        const std::string gapFile = file + ".gap";
        std::filesystem::remove(gapFile);
        // Only the runs that measure the waits watch the loop: its timer keeps the thread busy.
        if (also == Also::Gaps) {
            setenv("ZENTOBA_LOOP_GAP_FILE", gapFile.c_str(), 1);
            setenv("ZENTOBA_LOOP_GAP_MS", std::to_string(kGapSpanMs).c_str(), 1);
        }
        const Started started = Start(Program());
        unsetenv("ZENTOBA_LOOP_GAP_FILE");
        unsetenv("ZENTOBA_LOOP_GAP_MS");
        Run run;
        run.ms = AwaitFirstPaint(started, file);
        run.cpuMs = MainThreadCpuMs(started.pid);
        if (run.ms >= 0 && also == Also::Memory) {
            const auto painted = std::chrono::steady_clock::now();
            Settled();
            std::this_thread::sleep_until(painted + kSettle);
            run.kib = ResidentKib(started.pid);
        }
        if (run.ms >= 0 && also == Also::Gaps) {
            run.gapMs = AwaitLoopGap(started, gapFile);
            run.settledIn = SettledAlready();
        }
        Close(started);
        if (!EndedCleanly(WaitFor(started))) run.ms = -1;
        Ended();
        std::filesystem::remove(gapFile);
        return run;
    }
    void SetPaintFile(std::string file) { m_paintFile = std::move(file); }

  protected:
    virtual std::string Program() const = 0;
    virtual void Prepare() {}
    virtual void Settled() {}
    // Whether what Settled waits for has come by now.
    virtual bool SettledAlready() const { return true; }
    virtual void Close(const Started& started) = 0;
    virtual bool EndedCleanly(int status) const { return status == 0; }
    virtual void Ended() {}

  private:
    std::string m_paintFile;
};

class PlainWindow : public Side {
  public:
    const char* Name() const override { return "plain Qt window"; }

  protected:
    std::string Program() const override { return PLAIN_QT_WINDOW_BINARY; }
    void Close(const Started& started) override { ::kill(started.pid, SIGTERM); }
    bool EndedCleanly(int status) const override {
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
    }
};

class ZentobaPlus : public Side {
  public:
    ZentobaPlus(Installation& installation, int stored, bool morning, bool platformHung = false,
                std::string program = ZENTOBA_PLUS_BINARY, std::string name = "Zentoba Plus")
        : m_installation(installation),
          m_stored(stored),
          m_morning(morning),
          m_platformHung(platformHung),
          m_program(std::move(program)),
          m_name(m_platformHung ? name + " with the platform hung" : std::move(name)),
          m_log(TodaysLog(installation.folder)) {}
    const char* Name() const override { return m_name.c_str(); }

  protected:
    std::string Program() const override { return m_program; }
    void Prepare() override {
        if (m_morning)
            m_installation.MorningAfterADay();
        else
            m_installation.ReportedUpToNow();
        m_installation.HoldPlatform(m_platformHung);
        m_logged = SizeOf(m_log);
    }
    // The order thread's first status pass over the open orders is done.
    void Settled() override { AwaitInFile(m_log, m_logged, LastOfThePass()); }
    bool SettledAlready() const override { return InFile(m_log, m_logged, LastOfThePass()); }
    void Close(const Started&) override {
        std::int64_t result = 0;
        SendPresenceMessage(kMainWindowTitle, {WM_CLOSE, 0, 0}, &result);
    }
    // What the platform held is answered once the program is gone.
    void Ended() override { m_installation.HoldPlatform(false); }

  private:
    // The pass's line for the last open order.
    std::string LastOfThePass() const {
        return "OLD ORDER " + std::to_string(1000000 + m_stored - 1);
    }

    Installation& m_installation;
    int m_stored;
    bool m_morning;
    bool m_platformHung;
    std::string m_program;
    std::string m_name;
    std::string m_log;
    std::uintmax_t m_logged = 0;
};

std::string Thousands(int n) {
    std::string text = std::to_string(n);
    for (int at = static_cast<int>(text.size()) - 3; at > 0; at -= 3)
        text.insert(static_cast<size_t>(at), 1, ',');
    return text;
}

constexpr double kStartUpTarget = 3.0;
constexpr double kMemoryTarget = 2.0;
// Fewer pairs than these tell nothing of a ratio on a shared machine: no verdict on fewer.
constexpr size_t kEnoughPairs = 9;
constexpr size_t kEnoughMemoryPairs = 5;

struct Options {
    int pairs = static_cast<int>(kEnoughPairs);
    int memoryRuns = static_cast<int>(kEnoughMemoryPairs);
    int gapRuns = 7;
    int onlyStored = 0;
    bool busyOnly = false;
    bool gapsOnly = false;
    bool journalOnly = false;
    std::string gapsBefore;  // another build's zentoba-plus, run beside this one's
};

// A verdict on the median of the per-pair ratios, with the worst pair and the load average
// (1, 5, 15 min) when the pairs began and when they ended beside it.
std::string Verdict(const bench::Paired& paired, double target, size_t enough,
                    const std::string& loadBefore) {
    char text[256];
    const bench::Spread r = bench::SpreadOf(paired.ratios);
    const char* outcome = paired.Size() < enough ? "too few pairs to tell"
                          : r.median <= target   ? "met"
                                                 : "NOT met";
    std::snprintf(text, sizeof text,
                  ", target <= %.2fx: %s (median %.2fx, worst %.2fx; load %s, then %s)", target,
                  outcome, r.median, r.max, loadBefore.c_str(), bench::LoadAverage().c_str());
    return text;
}

// One line: the medians and ranges of both sides and of the ratios, and the target's verdict
// when there is one.
void Print(const bench::Paired& paired, const std::string& what, const std::string& figure,
           const char* unit, double target = 0, size_t enough = 0,
           const std::string& loadBefore = "") {
    if (paired.Size() == 0) return;
    std::printf("%s: %s%s\n", what.c_str(), paired.Text(figure, "plain Qt window", unit, 1).c_str(),
                target > 0 ? Verdict(paired, target, enough, loadBefore).c_str() : "");
    std::fflush(stdout);
}

// Runs the pair's two sides, the one that opens the pair alternating.
std::pair<Run, Run> RunPair(Side& baseline, Side& product, int pair, bool memory) {
    if (pair % 2 == 0) {
        Run b = baseline.Once(memory);
        return {b, product.Once(memory)};
    }
    Run p = product.Once(memory);
    return {baseline.Once(memory), p};
}

// Warm-up, then the timed pairs, then the memory pairs.
void Measure(Side& plain, Side& plus, const std::string& what, const Options& options,
             bool memory) {
    plain.Once(false);
    plus.Once(false);
    std::string load = bench::LoadAverage();
    bench::Paired startUp, cpu;
    for (int pair = 0; pair < options.pairs; ++pair) {
        const auto [a, b] = RunPair(plain, plus, pair, false);
        if (a.ms < 0 || b.ms < 0) {
            std::printf("%s: pair %d failed (%s never painted or did not end cleanly)\n",
                        what.c_str(), pair + 1, a.ms < 0 ? plain.Name() : plus.Name());
            continue;
        }
        startUp.Add(b.ms, a.ms);
        cpu.Add(b.cpuMs, a.cpuMs);
    }
    Print(startUp, what, "start-up to the first paint", "ms", kStartUpTarget, kEnoughPairs, load);
    // What the main threads ran meanwhile: on a loaded machine the times above wait too.
    Print(cpu, what, "main thread on a processor to the first paint", "ms");
    if (memory) {
        load = bench::LoadAverage();
        bench::Paired resident;
        for (int pair = 0; pair < options.memoryRuns; ++pair) {
            const auto [a, b] = RunPair(plain, plus, pair, true);
            if (a.kib > 0 && b.kib > 0) resident.Add(b.kib / 1024.0, a.kib / 1024.0);
        }
        Print(resident, what, "resident memory 15 s after the first paint", "MiB", kMemoryTarget,
              kEnoughMemoryPairs, load);
    }
}

// The first paint with the platform hung against the same start with it answering, in pairs.
constexpr double kHungPlatformTarget = 1.10;

void MeasureHungPlatform(Side& answering, Side& hung, const std::string& what,
                         const Options& options) {
    answering.Once(false);
    hung.Once(false);
    const std::string load = bench::LoadAverage();
    bench::Paired paint;
    for (int pair = 0; pair < options.pairs; ++pair) {
        const auto [a, b] = RunPair(answering, hung, pair, false);
        if (a.ms < 0 || b.ms < 0) {
            std::printf("%s: pair %d failed (%s never painted or did not end cleanly)\n",
                        what.c_str(), pair + 1, a.ms < 0 ? answering.Name() : hung.Name());
            continue;
        }
        paint.Add(b.ms, a.ms);
    }
    if (paint.Size() == 0) return;
    std::printf("%s: %s%s\n", what.c_str(),
                paint.Text("first paint with the platform hung", "answering", "ms", 1).c_str(),
                Verdict(paint, kHungPlatformTarget, kEnoughPairs, load).c_str());
    std::fflush(stdout);
}

// The window's longest wait over the span after a busy start, by rounds: the plain window, this
// build and, when given, the build before, the side that opens a round rotating.
void MeasureGaps(Side& plain, Side& plus, Side* before, const std::string& what,
                 const Options& options) {
    std::vector<Side*> sides{&plain, &plus};
    if (before) sides.push_back(before);
    for (Side* side : sides) side->Once(Also::Gaps);
    const std::string load = bench::LoadAverage();
    bench::Paired againstPlain, againstBefore;
    std::vector<double> plusLongest, beforeLongest;
    int passesLate = 0;
    for (int round = 0; round < options.gapRuns; ++round) {
        std::vector<Run> runs(sides.size());
        for (size_t i = 0; i < sides.size(); ++i) {
            const size_t side = (static_cast<size_t>(round) + i) % sides.size();
            runs[side] = sides[side]->Once(Also::Gaps);
        }
        bool failed = false;
        for (size_t i = 0; i < sides.size(); ++i)
            if (runs[i].ms < 0 || runs[i].gapMs < 0) {
                std::printf(
                    "%s: round %d failed (%s never painted, reported no wait or did not "
                    "end cleanly)\n",
                    what.c_str(), round + 1, sides[i]->Name());
                failed = true;
            }
        if (failed) continue;
        for (size_t i = 1; i < sides.size(); ++i) passesLate += !runs[i].settledIn;
        againstPlain.Add(runs[1].gapMs, runs[0].gapMs);
        plusLongest.push_back(runs[1].gapMs);
        if (before) {
            againstBefore.Add(runs[1].gapMs, runs[2].gapMs);
            beforeLongest.push_back(runs[2].gapMs);
        }
    }
    if (againstPlain.Size() == 0) return;
    char span[96];
    std::snprintf(span, sizeof span, "the window's longest wait in the %d s after the first paint",
                  kGapSpanMs / 1000);
    std::printf("%s, %s: %s (load %s, then %s)\n", what.c_str(), span,
                againstPlain.Text(plus.Name(), "plain Qt window", "ms", 1).c_str(), load.c_str(),
                bench::LoadAverage().c_str());
    PrintGapVerdict(plus.Name(), plusLongest);
    if (before) {
        std::printf("%s, %s: %s\n", what.c_str(), span,
                    againstBefore.Text(plus.Name(), before->Name(), "ms", 1).c_str());
        PrintGapVerdict(before->Name(), beforeLongest);
    }
    if (passesLate > 0)
        std::printf("%s: in %d run(s) the first status pass had not ended within the span\n",
                    what.c_str(), passesLate);
    std::fflush(stdout);
}

// ---- a damaged order journal at the start ----

// A format-3 journal of `count` tiny entries, each an app name and an order id and each failing
// its check: the shape that leaves the most orders out of a file.
std::string DamagedJournal(int count) {
    std::vector<OrderRecord> orders(static_cast<size_t>(count));
    std::vector<const OrderRecord*> entries;
    for (int n = 0; n < count; ++n) {
        orders[n].app_nm = "Zentoba";
        orders[n].app_order_id = std::to_string(5000000 + n);
        entries.push_back(&orders[n]);
    }
    std::string text = OrderJournalText(entries);
    for (size_t at = text.find("\nend "); at != std::string::npos; at = text.find("\nend ", at + 1))
        text[at + 5] = text[at + 5] == '0' ? '1' : '0';
    return text;
}

// The notice an earlier version kept after a damaged journal of `count` orders: every order
// named with its doubt, and the damaged copy kept.
std::string EarlierNotice(int count, const std::string& journal) {
    std::string text = "ZENTOBA JOURNAL NOTICE 1\ndamaged=\n";
    for (int n = 0; n < count; ++n)
        text += "order=" + std::to_string(6000000 + n) +
                "\t손상된 기록에서 읽은 번호라 정확하지 않을 수 있음\n";
    return text + "kept=" + journal + ".damaged-20261212-103000\n";
}

// Zentoba Plus started over what a start finds in the user folder: a damaged journal, or a
// notice left unanswered and no journal (given, or the one `first`'s last run left). Each run
// finds the folder as the first start of its kind would: the damaged copies and notices of the
// runs before removed.
class JournalStart : public ZentobaPlus {
  public:
    JournalStart(Installation& installation, int stored, std::string name, std::string journal,
                 std::string notice, const JournalStart* first = nullptr)
        : ZentobaPlus(installation, stored, false, false, ZENTOBA_PLUS_BINARY, std::move(name)),
          m_path(installation.world.UserFile("unstored_orders.journal")),
          m_first(first),
          m_journal(std::move(journal)),
          m_notice(std::move(notice)) {}
    const std::string& Path() const { return m_path; }
    // The file the start finds, and the notice it leaves.
    size_t FoundBytes() const {
        return m_first ? m_first->m_left.size() : std::max(m_journal.size(), m_notice.size());
    }
    size_t LeftBytes() const { return m_left.size(); }

  protected:
    void Prepare() override {
        ZentobaPlus::Prepare();
        const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
        const std::string name = std::filesystem::path(m_path).filename().string();
        for (const auto& file : std::filesystem::directory_iterator(folder))
            if (file.path().filename().string().starts_with(name))
                std::filesystem::remove(file.path());
        if (!m_journal.empty()) TempProgramFolder::WriteFile(m_path, m_journal);
        if (m_first || !m_notice.empty())
            TempProgramFolder::WriteFile(m_path + ".notice", m_first ? m_first->m_left : m_notice);
    }
    void Ended() override {
        ZentobaPlus::Ended();
        m_left = TempProgramFolder::ReadFile(m_path + ".notice");
    }

  private:
    std::string m_path;
    const JournalStart* m_first;
    std::string m_journal, m_notice, m_left;
};

// Each start over many entries or findings against the same start over a thousand, in pairs.
constexpr double kJournalTarget = 3.0;

void MeasureJournal(Installation& installation, int stored, const std::string& paintFile,
                    const Options& options) {
    const std::string path = installation.world.UserFile("unstored_orders.journal");
    JournalStart many(installation, stored, "128,000 entries", DamagedJournal(128000), ""),
        few(installation, stored, "1,000 entries", DamagedJournal(1000), "");
    JournalStart manyNext(installation, stored, "its notice", "", "", &many),
        fewNext(installation, stored, "its notice", "", "", &few);
    JournalStart manyEarlier(installation, stored, "128,000 orders", "",
                             EarlierNotice(128000, path)),
        fewEarlier(installation, stored, "1,000 orders", "", EarlierNotice(1000, path));
    const std::string what = Thousands(stored) + " stored / 1,000 open";
    const struct {
        JournalStart& product;
        JournalStart& baseline;
        const char* start;
    } measures[] = {
        {many, few, "the start over a damaged order journal of tiny entries"},
        {manyNext, fewNext, "the next start, over the notice that start left"},
        {manyEarlier, fewEarlier,
         "a start over the notice an earlier version kept of such a journal"},
    };
    for (const auto& measure : measures) {
        measure.product.SetPaintFile(paintFile);
        measure.baseline.SetPaintFile(paintFile);
        measure.baseline.Once(false);
        measure.product.Once(false);
        const std::string load = bench::LoadAverage();
        bench::Paired paint;
        for (int pair = 0; pair < options.pairs; ++pair) {
            const auto [b, p] = RunPair(measure.baseline, measure.product, pair, false);
            if (b.ms < 0 || p.ms < 0) {
                std::printf("%s: pair %d failed (%s never painted or did not end cleanly)\n",
                            measure.start, pair + 1,
                            b.ms < 0 ? measure.baseline.Name() : measure.product.Name());
                continue;
            }
            paint.Add(p.ms, b.ms);
        }
        if (paint.Size() == 0) continue;
        std::printf(
            "%s (%zu against %zu bytes found, notices of %zu and %zu bytes left), %s: %s%s\n",
            measure.start, measure.product.FoundBytes(), measure.baseline.FoundBytes(),
            measure.product.LeftBytes(), measure.baseline.LeftBytes(), what.c_str(),
            paint.Text("first paint, many", "a thousand", "ms", 1).c_str(),
            Verdict(paint, kJournalTarget, kEnoughPairs, load).c_str());
        std::fflush(stdout);
    }
}

Options ReadOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        auto value = [&](const char* name, int& into) {
            const std::string prefix = std::string(name) + "=";
            if (word.rfind(prefix, 0) == 0) into = std::stoi(word.substr(prefix.size()));
        };
        value("--pairs", options.pairs);
        value("--memory-runs", options.memoryRuns);
        value("--stored", options.onlyStored);
        value("--gap-runs", options.gapRuns);
        if (word == "--busy-only") options.busyOnly = true;
        if (word == "--gaps-only") options.gapsOnly = true;
        if (word == "--journal-only") options.journalOnly = true;
        const std::string before = "--gaps-before=";
        if (word.rfind(before, 0) == 0) options.gapsBefore = word.substr(before.size());
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ReadOptions(argc, argv);
    const bench::LoadReport load;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string paintFile =
        (std::filesystem::temp_directory_path() / ("first-paint-" + std::to_string(::getpid())))
            .string();
    setenv("ZENTOBA_FIRST_PAINT_FILE", paintFile.c_str(), 1);
    PlainWindow plain;
    plain.SetPaintFile(paintFile);
    const struct {
        int stored;
        bool morning;
        bool busy;
    } scenarios[] = {
        {10000, false, false}, {100000, false, false}, {100000, true, false}, {10000, false, true}};
    for (const auto& scenario : scenarios) {
        if (options.onlyStored && scenario.stored != options.onlyStored) continue;
        if ((options.busyOnly || options.gapsOnly) && !scenario.busy) continue;
        const bool first = scenario.stored == 10000 && !scenario.morning && !scenario.busy;
        if (options.journalOnly && !first) continue;
        Installation& installation = InstallationOf(scenario.stored, kOpenOrders, scenario.busy);
        if (options.journalOnly) {
            MeasureJournal(installation, scenario.stored, paintFile, options);
            continue;
        }
        ZentobaPlus plus(installation, scenario.stored, scenario.morning);
        plus.SetPaintFile(paintFile);
        std::string what = Thousands(scenario.stored) + " stored / 1,000 open";
        if (scenario.morning)
            what = "morning start after a day's report (99 orders to report), " + what;
        if (scenario.busy) what += " of a busy store (long memos, five dishes, full addresses)";
        if (scenario.busy && options.gapRuns > 0) {
            std::unique_ptr<ZentobaPlus> before;
            if (!options.gapsBefore.empty()) {
                before = std::make_unique<ZentobaPlus>(installation, scenario.stored, false, false,
                                                       options.gapsBefore,
                                                       "Zentoba Plus of the build before");
                before->SetPaintFile(paintFile);
            }
            MeasureGaps(plain, plus, before.get(), what, options);
        }
        if (options.gapsOnly) continue;
        Measure(plain, plus, what, options, !scenario.morning);
        if (first) {
            ZentobaPlus hung(installation, scenario.stored, false, true);
            hung.SetPaintFile(paintFile);
            MeasureHungPlatform(plus, hung, what, options);
            MeasureJournal(installation, scenario.stored, paintFile, options);
        }
    }
    std::filesystem::remove(paintFile);
    return 0;
}
