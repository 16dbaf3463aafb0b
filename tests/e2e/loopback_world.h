#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_barogo.h"
#include "fakes/fake_beyond.h"
#include "fakes/fake_combinenet.h"
#include "fakes/fake_cplusnsoft.h"
#include "fakes/fake_daligo.h"
#include "fakes/fake_delivery_status_server.h"
#include "fakes/fake_geocode_page.h"
#include "fakes/fake_manna_planet.h"
#include "fakes/fake_moacall.h"
#include "fakes/fake_modoocall.h"
#include "fakes/fake_peer.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_platform_login.h"
#include "fakes/fake_platform_server.h"
#include "fakes/fake_relay.h"
#include "fakes/fake_report_server.h"
#include "fakes/fake_roadvoy.h"
#include "fakes/fake_saenggakdaero.h"
#include "fakes/fake_share_call.h"
#include "fakes/fake_vroong.h"
#include "support/dead_port.h"
#include "support/temp_program_folder.h"
#include "support/test_ca.h"

// The far end of a receipt printer: the master side of a pseudo-terminal, read all the time
// so that a printer that prints much never blocks the writer.
//
// What the line received is had only through Received (and Times and WaitFor, which read it):
// each first reads whatever the terminal still holds itself, so a count never misses a byte the
// program wrote before it because the reader had not had its turn yet (a count of 0 included).
// Received and Times also wait first until the writer of this process, where one is set
// (SetWriterInThisProcess: the main window's print thread in the test program), has written
// every job it was given. A count has no other road to the bytes.
class PrinterLine {
  public:
    PrinterLine();
    ~PrinterLine();
    PrinterLine(const PrinterLine&) = delete;
    PrinterLine& operator=(const PrinterLine&) = delete;

    // The device the COM name is mapped to ("/dev/pts/N"); empty when no terminal was had.
    const std::string& Device() const { return m_device; }
    // Every byte received, once the writer of this process is idle (within a minute: a guard
    // against a writer that hangs, never a pace) and the terminal holds nothing unread.
    std::string Received() const;
    // Waits until the bytes received hold `needle` (about `timeout` at most).
    bool WaitFor(const std::string& needle, std::chrono::milliseconds timeout) const;
    // How often the bytes received hold the UTF-8 `text`, as the printer gets it (CP949): the
    // order number stands on each ticket and receipt of the order. As Received, it waits first.
    std::size_t Times(const std::string& text) const;
    // Stops the line's output as a printer's flow control stops it, until Resume: a write
    // waits for room and no byte of it reaches the printer. Call it before the program opens
    // the port (which then keeps other opens out); the line holds the port's end open until
    // Resume, which also lets go what a writer killed in its write left on it.
    void Pause();
    void Resume();

    // What says that the program running in this process has written every byte it was asked
    // to (true when it writes nothing now). Set once for the process, before any line is read;
    // a program in a process of its own is no writer of this one.
    static void SetWriterInThisProcess(std::function<bool()> idle);

  private:
    void Drain(std::stop_token stop);
    // Reads what the terminal holds into m_bytes until a read finds nothing; m_mutex held.
    void ReadWhatIsHeld() const;
    // The bytes received until now, nothing left unread in the terminal.
    std::string CaughtUp() const;

    int m_master = -1;
    int m_flow = -1;  // the port's end, open while the line is paused
    std::string m_device;
    mutable std::mutex m_mutex;
    mutable std::string m_bytes;
    std::jthread m_reader;
};

// Everything outside the two programs, on 127.0.0.1, with a program folder that leads to it:
// the ordering platform's web API (orders, stores and the launcher's sign-in on one host), the
// maker's platform server, report server, delivery-status server and geocode page, the Kakao
// address search and the Beyond vendor over TLS with a CA of the world's own, the agency relay,
// the Daligo hosts, the agencies of Roadvoy, Vroong, Modoocall, CPlusNSoft, Barogo and
// Saenggakdaero, Delion's share-call server, the maker's relay for Moacall, MannaPlanet's POS
// API, the CombineNet brand servers, and a printer on COM9. The folder's settings send the real
// host names here ([network] connect_to), trust the CA ([network] ca_file) and map COM9 to the
// printer line.
//
// The owner "e2e01" has one store, "분식나라" (platform index "77"), linked to the app and to
// the relay agency "배달요강남", with one printer on COM9. LinkFamilyAgencies links it to one
// agency of each other family as well.
// The world also holds Delion's share-call server.
class LoopbackWorld {
  public:
    static constexpr char kMemberId[] = "e2e01";
    static constexpr char kPassword[] = "pw-e2e-1234";
    static constexpr long long kAccessId = 12345;
    static constexpr char kAccessToken[] = "tok-e2e";
    static constexpr char kMbIdx[] = "501";
    static constexpr char kCertKey[] = "CERT-E2E";
    static constexpr char kStoreIndex[] = "77";
    static constexpr char kStoreName[] = "분식나라";
    static constexpr char kStorePhone[] = "02-555-0101";
    static constexpr char kOwnerName[] = "김분식";
    static constexpr char kAgencyName[] = "배달요";
    static constexpr char kAgencyNick[] = "강남";
    static constexpr char kAgencyLinkCode[] = "POS-77";
    // The code the platform's store mapping gives a link it was asked for.
    static constexpr char kMappedLinkCode[] = "ZM-7001";
    static constexpr char kPrinterPort[] = "COM9";
    // The store keys the settings database holds for the app link and the relay agency.
    static constexpr char kAppAuthKey[] = "nak-app-5f3a9c71";
    static constexpr char kAppShopPassword[] = "spw-app-8d21e6";
    static constexpr char kAgencyAuthKey[] = "nak-dlvy-2b7e40d9";
    static constexpr char kAgencyShopPassword[] = "spw-dlvy-61c0af";
    // The agencies LinkFamilyAgencies adds: name, nick and the store's code there.
    struct LinkedAgency {
        const char* name;
        const char* nick;
        const char* linkCode;
    };
    static constexpr LinkedAgency kBeyondAgency{"레몬콜", "역삼", "BY-77"};
    static constexpr LinkedAgency kDaligoAgency{"달리고", "강남", "DL-77"};
    static constexpr LinkedAgency kRoadvoyAgency{"로드보이", "역삼", "RV-77"};
    static constexpr LinkedAgency kVroongAgency{"부릉", "강남", "VB-77"};
    static constexpr LinkedAgency kModoocallAgency{"모두의콜", "강남", "MC-KEY-77"};
    static constexpr LinkedAgency kCPlusNSoftAgency{"디플러스", "강남", "CP-USER-77"};
    static constexpr LinkedAgency kBarogoAgency{"바로고", "역삼", "BG-77"};
    static constexpr LinkedAgency kSaenggakdaeroAgency{"생각대로", "강남", "SG-77"};
    static constexpr LinkedAgency kDelionAgency{"딜리온", "역삼", "B10234"};
    static constexpr LinkedAgency kMoacallAgency{"모아콜", "강남", "MC-77"};
    static constexpr LinkedAgency kMannaPlanetAgency{"만나플래닛", "역삼", "MP-0077"};
    // Brand 1; the code the store-link page proposes for the brand's store "CN-1001" 분식나라:
    // the name's initials before the store code without its hyphen.
    static constexpr LinkedAgency kCombineNetAgency{"행복배달", "역삼", "BSNRCN1001"};

    // The folder must be the program folder in use (ZENTOBA_HOME): the peers read the host
    // names from its settings.
    explicit LoopbackWorld(TempProgramFolder& folder);
    ~LoopbackWorld();
    LoopbackWorld(const LoopbackWorld&) = delete;
    LoopbackWorld& operator=(const LoopbackWorld&) = delete;

    // The account a former sign-in left in account.mdb, as the launcher saves it.
    void SaveAccount(int autoLogin) const;
    // The user's folder as an earlier run left it: both databases at the current version with
    // the store, its app link, its agency link and its printer.
    void SeedUserFolder() const;
    // The store's links to the agencies above, beside the relay's (the sandbox offers them
    // all).
    void LinkFamilyAgencies() const;
    // The store's link to one of them beside the relay's, under the store's code there or
    // `linkCode` ("P2P": the hand-over to the agency's own program).
    void LinkAgency(const LinkedAgency& agency, const char* linkCode = nullptr) const;
    // "zentoba-plus" of the program folder: the program at `binary`, through a small script
    // that leaves its process id in "plus.pid" and, once it ended, its exit code in
    // "plus.exit" (the launcher starts it detached, so nobody could wait for it otherwise).
    // `limits`: shell lines run before it ("ulimit -v ...").
    void InstallPlus(const std::string& binary, const std::string& limits = {}) const;

    // An order of the store on the platform, placed now: new ("od_status" 1) unless the
    // platform says otherwise ("3" accepted elsewhere). A delivery order ("od_delivery_type" 1)
    // unless `kind` says otherwise: an order of the hall ("2" take-out, "3" visit reservation,
    // "5" table) comes as the platform sends one, with the customer's phone and memo but no
    // address, rider's memo or delivery fee.
    void AddOrder(const std::string& odIdx, const std::string& orderNumber,
                  const std::string& status = "1", const std::string& kind = "1");

    // The requests each delivery agency's peer has taken so far, by the peer's name: the relay
    // (its envelopes), each family's hosts and Delion's share-call server.
    std::map<std::string, std::size_t> AgencyRequests();

    // The user-folder key (the encrypted member id) and a file of the user's folder.
    static std::string UserKey();
    std::string UserFile(const std::string& name) const;

    TempProgramFolder& folder;
    TestCa ca;
    TestCa::Issued kakaoCert;
    FakePlatform platform;
    FakePlatformLogin login;
    FakePlatformServer server;
    FakeReportServer reports;
    FakeRelay relay;
    FakeBeyond beyond;
    FakeGeocodePage geocodePage;
    FakeDaligo daligo;
    FakeDeliveryStatusServer statusServer;
    FakeRoadvoy roadvoy;
    FakeVroong vroong;
    FakeModoocall modoocall;
    FakeCPlusNSoft cplusnsoft;
    FakeBarogo barogo;
    FakeSaenggakdaero saenggakdaero;
    FakeShareCall shareCall;
    FakeMoacall moacall;
    FakeMannaPlanet mannaPlanet;
    FakeCombineNet combineNet;
    FakePeer kakao;
    PrinterLine printer;
};

// The sandbox's riders at the relay agency ("배달요강남"): a delivery called there is dispatched,
// picked up and delivered on a fixed schedule. Once it is delivered, the stand-in platform
// completes its order, as the real one does when the rider closes the delivery, so the order
// reaches the completed list and the history. A delivery cancelled meanwhile is left alone.
// Each change is said in one line (the sandbox prints them).
class RiderSchedule {
  public:
    // Seconds after the call.
    static constexpr int kDispatchAfter = 10;
    static constexpr int kPickupAfter = 25;
    static constexpr int kDoneAfter = 45;
    static constexpr char kRiderName[] = "김배달";
    static constexpr char kRiderPhone[] = "010-5555-0101";

    // ordersFile: the QV.mdb in which Zentoba Plus keeps the orders, to find the order a
    // delivery was called for.
    RiderSchedule(LoopbackWorld& world, std::string ordersFile,
                  std::function<void(const std::string&)> say);

    // Takes up the calls and cancels the relay received since the last step and moves each
    // delivery on whose time has come.
    void Step(std::chrono::steady_clock::time_point now);

  private:
    struct Delivery {
        std::string code;
        std::chrono::steady_clock::time_point called;
        int state;
    };
    void CompleteOrder(const std::string& dlvyCode);

    LoopbackWorld& m_world;
    std::string m_ordersFile;
    std::function<void(const std::string&)> m_say;
    std::vector<Delivery> m_deliveries;
    std::size_t m_seenSubmits = 0;
    std::size_t m_seenCancels = 0;
};
