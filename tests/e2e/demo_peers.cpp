// zentoba-demo-peers: the sandbox behind `make demo`. It stands in for every server the two
// programs talk to, on 127.0.0.1 only, lays out a program folder of its own that leads to them
// and starts Zentoba Launcher there, which signs in by itself and starts Zentoba Plus. A new
// delivery order reaches the platform at once and then every so often; what the programs send
// is printed here.
//
//   zentoba-demo-peers [--every SECONDS] [--by-hand] [--keep] [--peers-only]
//
// --every 0 places the first order only.
// --by-hand saves the account without automatic sign-in: the launcher then waits with the id
// and password filled in until 로그인 is pressed.
// --peers-only starts no program: it prints what a program folder of one's own needs to reach
// the peers (settings lines, and the owner's files to copy), then "ready", and serves until
// ended (scripts/start-plus-by-hand).
// Ctrl+C (or the end of Zentoba Plus) ends the sandbox: Plus is asked to close, and the folder
// is removed unless --keep was given.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "loopback_world.h"
#include "os/presence.h"
#include "os/profile.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) {
    g_stop = true;
}

// One line per request a peer received: method, path, the order it is about and, for the
// maker's servers and the Beyond vendor, the service or method the request names.
std::string Describe(const RecordedRequest& r) {
    std::string what = r.method + " " + r.path;
    if (!r.Query("od_idx").empty()) what += "  od_idx=" + r.Query("od_idx");
    if (!r.Query("service_code").empty()) what += "  " + r.Query("service_code");
    for (const char* key : {"\"SERVICE_CODE\"", "\"service_code\"", "\"MethodName\""}) {
        std::size_t at = r.body.find(key);
        std::size_t open = at == std::string::npos ? at : r.body.find('"', at + std::strlen(key));
        std::size_t close = open == std::string::npos ? open : r.body.find('"', open + 1);
        if (close != std::string::npos) what += "  " + r.body.substr(open + 1, close - open - 1);
    }
    return what;
}

// Prints the requests of one peer received since the last call.
class RequestWatch {
  public:
    using Source = std::function<std::vector<RecordedRequest>()>;
    RequestWatch(const char* name, Source source) : m_name(name), m_source(std::move(source)) {}
    void PrintNew() {
        const std::vector<RecordedRequest> requests = m_source();
        for (; m_seen < requests.size(); ++m_seen)
            std::printf("  %-16s %s\n", m_name, Describe(requests[m_seen]).c_str());
    }

  private:
    const char* m_name;
    Source m_source;
    std::size_t m_seen = 0;
};

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// What a program folder of one's own needs to reach the peers: the lines to set in its
// Zentoba_settings.ini, and the files an earlier sign-in and run of the owner left (the saved
// account, the user's folder with the store, its links and its printer), to copy from ours.
void PrintPeersOnly(const TempProgramFolder& folder) {
    const std::string settings = folder.File("Zentoba_settings.ini");
    auto setting = [&settings](const char* section, const char* key) {
        return GetPrivateProfileString(section, key, "", settings);
    };
    std::printf(
        "what a program folder of one's own needs:\n"
        "  [network] connect_to=%s\n"
        "  [network] ca_file=%s\n"
        "  [serial] %s=%s\n"
        "  the owner's files in %s: account.mdb Zentoba_config.ini user\n"
        "ready\n",
        setting("network", "connect_to").c_str(), setting("network", "ca_file").c_str(),
        LoopbackWorld::kPrinterPort, setting("serial", LoopbackWorld::kPrinterPort).c_str(),
        folder.Path().c_str());
}

// The exit code as the wrapper script wrote it ("0\n"), without its line end.
std::string ExitCodeText(const std::string& written) {
    std::string code = written;
    while (!code.empty() && (code.back() == '\n' || code.back() == '\r')) code.pop_back();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    int everySeconds = 45;
    bool keep = false;
    bool byHand = false;
    bool peersOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--every" && i + 1 < argc) {
            everySeconds = std::atoi(argv[++i]);
            if (everySeconds != 0) everySeconds = std::max(5, everySeconds);
        } else if (arg == "--keep") {
            keep = true;
        } else if (arg == "--by-hand") {
            byHand = true;
        } else if (arg == "--peers-only") {
            peersOnly = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--every SECONDS] [--by-hand] [--keep] [--peers-only]\n",
                         argv[0]);
            return 2;
        }
    }
    if (keep) setenv("ZENTOBA_KEEP_TEST_FOLDERS", "1", 1);
    // Line by line, in step with what the programs print to the same terminal.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    TempProgramFolder folder;
    // The programs' presence and locks stay inside the sandbox: an installed Zentoba Plus of
    // this user is neither found nor disturbed.
    setenv("ZENTOBA_RUNTIME_DIR", folder.File("rt").c_str(), 1);
    LoopbackWorld world(folder);
    // The real platform lists only the orders in the state asked for (new ones): finished
    // orders are not fetched again at every poll.
    world.platform.ListOnlyAskedStatus(true);
    RiderSchedule riders(world, world.UserFile("QV.mdb"),
                         [](const std::string& line) { std::printf("%s\n", line.c_str()); });
    world.SaveAccount(byHand ? 0 : 1);
    world.SeedUserFolder();
    world.LinkFamilyAgencies();
    if (!peersOnly) world.InstallPlus(ZENTOBA_PLUS_BINARY);

    int orderCount = 0;
    auto placeOrder = [&world, &orderCount] {
        ++orderCount;
        char odIdx[16], number[16];
        std::snprintf(odIdx, sizeof odIdx, "%d", 9000 + orderCount);
        std::snprintf(number, sizeof number, "D%04d", orderCount);
        world.AddOrder(odIdx, number);
        std::printf("new order %s (%s) waits on the platform\n", number, odIdx);
    };

    std::printf(
        "Zentoba sandbox\n"
        "  program folder   %s\n"
        "  owner            %s (saved %s)\n"
        "  store            %s, platform index %s, printer %s -> %s\n"
        "  peers on 127.0.0.1: ordering platform :%d, platform server :%d, report server :%d,\n"
        "                      agency relay (its eight servers), Beyond (TLS) :%d, Daligo :%d,\n"
        "                      geocode page :%d, delivery-status server :%d, Roadvoy :%d,\n"
        "                      Vroong :%d, Modoocall :%d, CPlusNSoft :%d, Barogo (TLS) :%d,\n"
        "                      Saenggakdaero :%d, CombineNet :%d,\n"
        "                      Kakao address search (TLS, own CA) :%d\n"
        "  to call a rider: double-click an accepted order, 주문배달, %s(%s) (on the picker's\n"
        "  second page, \">\") or the store's agency of another family (%s %s %s %s %s %s %s\n"
        "  %s), 배달요청\n",
        folder.Path().c_str(), LoopbackWorld::kMemberId,
        byHand ? "for signing in by hand" : "with automatic sign-in", LoopbackWorld::kStoreName,
        LoopbackWorld::kStoreIndex, LoopbackWorld::kPrinterPort, world.printer.Device().c_str(),
        world.platform.Peer().Port(), world.server.Peer().Port(), world.reports.Peer().Port(),
        world.beyond.Peer().Port(), world.daligo.Peer().Port(), world.geocodePage.Peer().Port(),
        world.statusServer.Peer().Port(), world.roadvoy.Peer().Port(), world.vroong.Peer().Port(),
        world.modoocall.Peer().Port(), world.cplusnsoft.Peer().Port(), world.barogo.Peer().Port(),
        world.saenggakdaero.Peer().Port(), world.combineNet.Peer().Port(), world.kakao.Port(),
        LoopbackWorld::kAgencyName, LoopbackWorld::kAgencyNick, LoopbackWorld::kBeyondAgency.name,
        LoopbackWorld::kDaligoAgency.name, LoopbackWorld::kRoadvoyAgency.name,
        LoopbackWorld::kVroongAgency.name, LoopbackWorld::kModoocallAgency.name,
        LoopbackWorld::kCPlusNSoftAgency.name, LoopbackWorld::kBarogoAgency.name,
        LoopbackWorld::kSaenggakdaeroAgency.name);
    std::printf("  more of its agencies: %s(%s), %s(%s), %s(%s), %s(%s)\n",
                LoopbackWorld::kDelionAgency.name, LoopbackWorld::kDelionAgency.nick,
                LoopbackWorld::kMoacallAgency.name, LoopbackWorld::kMoacallAgency.nick,
                LoopbackWorld::kMannaPlanetAgency.name, LoopbackWorld::kMannaPlanetAgency.nick,
                LoopbackWorld::kCombineNetAgency.name, LoopbackWorld::kCombineNetAgency.nick);
    std::printf(
        "  settings: 프린트출력 sets up printers on %s, 샘플출력 prints there; 배달대행 links\n"
        "  an agency by 코드발행 (%s and %s find the store; 바로고 is mapped by the platform)\n",
        LoopbackWorld::kPrinterPort, LoopbackWorld::kDaligoAgency.name,
        LoopbackWorld::kBeyondAgency.name);
    std::printf(
        "  %s(%s)'s rider is dispatched %d s after the call, picks up at %d s (배달완료 in the\n"
        "  delivery's window then completes the order) and delivers at %d s, when the platform\n"
        "  completes the order: it moves to the completed list and the history\n",
        LoopbackWorld::kAgencyName, LoopbackWorld::kAgencyNick, RiderSchedule::kDispatchAfter,
        RiderSchedule::kPickupAfter, RiderSchedule::kDoneAfter);
    if (everySeconds > 0)
        std::printf("  a new delivery order now and every %d s; Ctrl+C ends the sandbox\n\n",
                    everySeconds);
    else
        std::printf("  one new delivery order; Ctrl+C ends the sandbox\n\n");
    // The first order waits before any program asks: Zentoba Plus finds it on its first fetch.
    placeOrder();
    auto nextOrder = std::chrono::steady_clock::now() + std::chrono::seconds(everySeconds);
    if (peersOnly) PrintPeersOnly(folder);

    pid_t launcher = -1;
    if (!peersOnly) {
        char* launcherArgv[] = {const_cast<char*>(ZENTOBA_LAUNCHER_BINARY), nullptr};
        if (posix_spawn(&launcher, ZENTOBA_LAUNCHER_BINARY, nullptr, nullptr, launcherArgv,
                        environ) != 0) {
            std::fprintf(stderr, "Zentoba Launcher could not be started: %s\n",
                         ZENTOBA_LAUNCHER_BINARY);
            return 1;
        }
        std::printf("Zentoba Launcher started (pid %d)\n", static_cast<int>(launcher));
    }

    auto requestsOf = [](FakePeer& peer) { return [&peer] { return peer.Requests(); }; };
    std::vector<RequestWatch> watches = {{"platform", requestsOf(world.platform.Peer())},
                                         {"platform server", requestsOf(world.server.Peer())},
                                         {"report server", requestsOf(world.reports.Peer())},
                                         {"agency relay",
                                          [&world] {
                                              std::vector<RecordedRequest> requests;
                                              for (const auto& envelope : world.relay.Envelopes())
                                                  requests.push_back(envelope.request);
                                              return requests;
                                          }},
                                         {"beyond", requestsOf(world.beyond.Peer())},
                                         {"daligo", requestsOf(world.daligo.Peer())},
                                         {"geocode page", requestsOf(world.geocodePage.Peer())},
                                         {"status server", requestsOf(world.statusServer.Peer())},
                                         {"roadvoy", requestsOf(world.roadvoy.Peer())},
                                         {"vroong", requestsOf(world.vroong.Peer())},
                                         {"modoocall", requestsOf(world.modoocall.Peer())},
                                         {"cplusnsoft", requestsOf(world.cplusnsoft.Peer())},
                                         {"barogo", requestsOf(world.barogo.Peer())},
                                         {"saenggakdaero", requestsOf(world.saenggakdaero.Peer())},
                                         {"share-call", requestsOf(world.shareCall.Peer())},
                                         {"moacall relay", requestsOf(world.moacall.Peer())},
                                         {"mannaplanet", requestsOf(world.mannaPlanet.Peer())},
                                         {"combinenet", requestsOf(world.combineNet.Peer())},
                                         {"kakao", requestsOf(world.kakao)}};
    const std::string plusExit = folder.File("plus.exit");
    bool launcherRunning = !peersOnly;
    bool plusSeen = false;
    std::size_t printed = 0;
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        for (RequestWatch& watch : watches) watch.PrintNew();
        riders.Step(std::chrono::steady_clock::now());

        const std::size_t bytes = world.printer.Received().size();
        if (bytes != printed) {
            std::printf("  printer %s      %zu bytes so far\n", LoopbackWorld::kPrinterPort, bytes);
            printed = bytes;
        }
        if (everySeconds > 0 && std::chrono::steady_clock::now() >= nextOrder) {
            placeOrder();
            nextOrder = std::chrono::steady_clock::now() + std::chrono::seconds(everySeconds);
        }
        if (peersOnly) continue;  // the programs are someone else's to watch

        if (launcherRunning) {
            int status = 0;
            if (::waitpid(launcher, &status, WNOHANG) == launcher) {
                launcherRunning = false;
                std::printf("Zentoba Launcher ended (exit code %d)\n",
                            WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            }
        }
        if (!plusSeen && FindPresenceWindow("Zentoba Plus")) {
            plusSeen = true;
            std::printf("Zentoba Plus is up\n");
        }
        if (FileExists(plusExit)) {
            std::printf("Zentoba Plus ended (exit code %s)\n",
                        ExitCodeText(TempProgramFolder::ReadFile(plusExit)).c_str());
            break;
        }
        if (!launcherRunning && !plusSeen && !FileExists(folder.File("plus.pid"))) {
            std::printf("Zentoba Launcher ended without starting Zentoba Plus\n");
            break;
        }
    }

    // The sandbox ends: Plus as the tray menu's exit ends it, the launcher as it is.
    if (!peersOnly && FindPresenceWindow("Zentoba Plus")) {
        std::int64_t answer = 0;
        SendPresenceMessage("Zentoba Plus", {WM_CLOSE, 0, 0}, &answer);
        std::printf("asked Zentoba Plus to close\n");
        for (int i = 0; i < 40 && !FileExists(plusExit); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    if (!FileExists(plusExit)) {
        // Plus still running (its close waits for an exchange under way) is sent SIGTERM, which
        // ends it in order all the same.
        const std::string pid = TempProgramFolder::ReadFile(folder.File("plus.pid"));
        if (!pid.empty()) ::kill(std::atoi(pid.c_str()), SIGTERM);
    }
    if (launcherRunning) {
        ::kill(launcher, SIGTERM);
        ::waitpid(launcher, nullptr, 0);
    }
    std::printf(keep ? "program folder kept: %s\n" : "program folder removed: %s\n",
                folder.Path().c_str());
    return 0;
}
