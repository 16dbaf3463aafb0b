/*
 * Builds the loopback world that the program under test talks to: a pseudo-terminal standing in
 * for the store printer, fake servers for the platform, relay, agencies and Kakao, and seeded
 * database files in a temporary program folder. PrinterLine owns the pty's master side; a
 * background thread drains it into a byte buffer under a mutex, and readers catch up from the
 * terminal before they look. LoopbackWorld wires the fakes together in its constructor and writes
 * the folder's settings so that the program's connections and its serial port land on them.
 * RiderSchedule is stepped with a clock: it turns the relay's submits into deliveries, moves them
 * on by elapsed seconds and completes the platform's order at the end.
 */
#include "loopback_world.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "core/cipher.h"
#include "core/clock.h"
#include "core/endpoints.h"
#include "db/database.h"
#include "db/user_folder.h"
#include "os/cp949.h"
#include "os/profile.h"
#include "platform/platform_server.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Printer line

PrinterLine::PrinterLine() {
    // If any of these three calls fails, the line keeps no device name and starts no reader; a
    // master that did open is still closed by the destructor.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return;
    m_device = ::ptsname(m_master);
    // The reader runs until the destructor requests a stop, and it appends under m_mutex, so it
    // and CaughtUp never read the master at the same time.
    m_reader = std::jthread([this](std::stop_token stop) { Drain(stop); });
}

// The reader is stopped and joined before the descriptors are closed, so Drain never polls a
// closed master.
PrinterLine::~PrinterLine() {
    if (m_reader.joinable()) {
        m_reader.request_stop();
        m_reader.join();
    }
    if (m_flow >= 0) ::close(m_flow);
    if (m_master >= 0) ::close(m_master);
}

void PrinterLine::Pause() {
    // Opens the slave side itself and keeps it in m_flow, so a repeated Pause reuses that
    // descriptor; TCOOFF then suspends output on the line, so the program's writes stop draining
    // and a write with a timeout runs out.
    if (m_flow < 0) m_flow = ::open(m_device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_flow < 0 || ::tcflow(m_flow, TCOOFF) != 0)
        throw std::runtime_error("the printer line cannot be paused");
}

void PrinterLine::Resume() {
    // Without an earlier Pause there is nothing to undo; otherwise output is restarted, exclusive
    // use is cleared and m_flow is closed, so the next Pause opens the slave afresh.
    if (m_flow < 0) return;
    ::tcflow(m_flow, TCOON);
    // A writer killed in its write never released the port's exclusive use.
    ::ioctl(m_flow, TIOCNXCL);
    ::close(m_flow);
    m_flow = -1;
}

void PrinterLine::Drain(std::stop_token stop) {
    // The 50 ms poll timeout lets a stop request be seen within about 50 ms; a timeout or a poll
    // error simply loops.
    while (!stop.stop_requested()) {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        // Without a writer on the other end the terminal reports a hang-up until one opens it.
        if (!(p.revents & POLLIN)) {
            ::usleep(20000);
            continue;
        }
        std::lock_guard lock(m_mutex);
        ReadWhatIsHeld();
    }
}

// Declared const yet appends to m_bytes, so callers must hold m_mutex; the loop ends on the first
// read that returns zero, EAGAIN or EIO.
void PrinterLine::ReadWhatIsHeld() const {
    if (m_master < 0) return;
    char buffer[4096];
    for (;;) {
        // The master is non-blocking. A read that finds nothing queued first moves what the
        // writer's side handed the terminal into the queue, and only then says EAGAIN (or EIO,
        // once no writer has the port open): every byte written before it has been read.
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            // Reads arrive in chunks of at most 4096 bytes: a 6000-byte ticket is appended as 4096
            // and then 1904 bytes, in order.
            m_bytes.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

// Reads whatever the terminal holds now instead of waiting up to 50 ms for the reader's next poll,
// then returns everything received since construction; the buffer is never cleared.
std::string PrinterLine::CaughtUp() const {
    std::lock_guard lock(m_mutex);
    ReadWhatIsHeld();
    return m_bytes;
}

namespace {

// Set while the test program's statics are made, so made at its first use, never after.
struct WriterInThisProcess {
    std::mutex mutex;
    std::function<bool()> idle;
};

WriterInThisProcess& Writer() {
    // A function-local static, so it is built on first use and shared by the setter and the wait.
    static WriterInThisProcess writer;
    return writer;
}

// Until the writer of this process has nothing in hand; a minute guards against one that hangs
// (the count then shows what came, and the test's assertion says what is missing).
void WaitForTheWriterInThisProcess() {
    // Copied under the lock and then called outside it, so a concurrent SetWriterInThisProcess is
    // not blocked for the length of the wait.
    std::function<bool()> idle;
    {
        std::lock_guard lock(Writer().mutex);
        idle = Writer().idle;
    }
    // With no writer registered, Received only catches up with the terminal.
    if (!idle) return;
    // Polls every 2 ms for at most one minute, then returns whether or not the writer is idle.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!idle() && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

// An empty function clears the registered writer.
void PrinterLine::SetWriterInThisProcess(std::function<bool()> idle) {
    std::lock_guard lock(Writer().mutex);
    Writer().idle = std::move(idle);
}

std::string PrinterLine::Received() const {
    // Waits first for bytes still in the writer's hands, so a ticket already queued for printing
    // is counted even if it has not reached the terminal.
    WaitForTheWriterInThisProcess();
    return CaughtUp();
}

// Does not wait for the writer; it polls every 20 ms and checks the text once before comparing the
// deadline, so a zero timeout still makes one check.
bool PrinterLine::WaitFor(const std::string& needle, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (CaughtUp().find(needle) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::size_t PrinterLine::Times(const std::string& text) const {
    const std::string printed = Received();
    // The printer receives CP949 bytes, so the UTF-8 text is converted before the search.
    const std::string wanted = Utf8ToCp949(text);
    std::size_t n = 0;
    // The search resumes one byte after each match, so overlapping matches count: "aa" in "aaa" is
    // counted twice.
    for (auto at = printed.find(wanted); at != std::string::npos; at = printed.find(wanted, at + 1))
        ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// The world

namespace {

// One Kakao document for every address asked: a parcel in Yeoksam-dong with its road address.
constexpr char kKakaoAnswer[] =
    R"({"documents":[{"address_name":"서울 강남구 역삼동 823",)"
    R"("address":{"region_1depth_name":"서울","region_2depth_name":"강남구",)"
    R"("region_3depth_name":"역삼동","region_3depth_h_name":"역삼1동","mountain_yn":"N",)"
    R"("main_address_no":"823","sub_address_no":"","x":"127.0364","y":"37.5006"},)"
    R"("road_address":{"road_name":"테헤란로","main_building_no":"152","sub_building_no":"",)"
    R"("building_name":"강남파이낸스센터"}}],"meta":{"total_count":1}})";

// Opens a fresh database for each statement and throws, naming the path and the open error, when
// the file cannot be opened.
void Exec(const std::string& path, const std::string& sql, const DbParams& params = {}) {
    Database db;
    std::string err;
    if (db.Open(path, &err) != 0) throw std::runtime_error("cannot open " + path + ": " + err);
    db.Execute(sql, params);
}

// Taken from GetClock(), so a test clock controls the registration date of the orders it adds; the
// format is like 2026-01-02 09:00:00.
std::string NowText() {
    LocalTime t = GetClock().Now();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

}  // namespace

LoopbackWorld::LoopbackWorld(TempProgramFolder& programFolder)
    : folder(programFolder),
      ca(programFolder.Path(), "Zentoba Loopback CA"),
      kakaoCert(ca.IssueServer("kakao", {GetEndpointHost("kakao_local")})),
      relay(ca),
      beyond(ca),
      barogo(ca),
      kakao(FakePeer::Options{true, kakaoCert.certFile, kakaoCert.keyFile}) {
    // The platform's web host serves the launcher's sign-in and the program's calls alike;
    // the session handed out at sign-in is the one the order calls must carry.
    login.SetMember(kMemberId, kPassword, kAccessId, kAccessToken, kMbIdx);
    // The platform expects the same access id and token that the login fake hands out at sign-in.
    platform.SetAccount(std::to_string(kAccessId), kAccessToken);
    // Both login paths, under any method, are answered by the login fake.
    for (const char* path : {FakePlatformLogin::kLoginPath, FakePlatformLogin::kLoginCheckPath})
        platform.Peer().Route("*", path,
                              [this](const RecordedRequest& r) { return login.Answer(r); });
    platform.SetMember("220-81-12345", "김분식");
    platform.AddShop(kStoreIndex, kStoreName,
                     std::string(R"("sp_tel":")") + kStorePhone +
                         R"(","sp_addr1":"서울 강남구 역삼동 823","sp_addr2":"1층",)"
                         R"("sp_x_pos":"127.0364","sp_y_pos":"37.5006","sp_delivery_type":"1")");
    platform.SetShopState(kStoreIndex, "SALE");

    server.SetCertKey(kCertKey);
    // The platform server's login service answers with the same cert key the server was set up
    // with.
    server.OnService("ZENTOBA_LOGIN_V2", [](const FakePlatformServer::Envelope& e) {
        Json::Value body(Json::objectValue);
        body["CERT_KEY"] = kCertKey;
        return FakePlatformServer::Reply(e, "0000", "SUCCESS", body);
    });

    // The store mapping of the agencies without a store search: a request is taken, and the
    // platform has made the mapping by the delivery status thread's next poll; a link made at
    // an agency is recorded.
    for (const char* service : {kServiceStoreMappingReq, kServiceStoreMappingAdd})
        server.OnService(service, [](const FakePlatformServer::Envelope& e) {
            // Both the mapping request and the mapping add are answered with success and an empty
            // body.
            return FakePlatformServer::Reply(e, "0000", "SUCCESS", Json::Value(Json::objectValue));
        });
    // The mapping search always reports the store as linked, with status L and a fixed link code.
    server.OnService(kServiceStoreMappingSearch, [](const FakePlatformServer::Envelope& e) {
        Json::Value body(Json::objectValue);
        body["POS_LINK_CODE"] = kMappedLinkCode;
        body["LINK_STATUS"] = "L";
        return FakePlatformServer::Reply(e, "0000", "SUCCESS", body);
    });

    kakao.SetDefault([](const RecordedRequest&) { return FakeReply::Json(kKakaoAnswer); });
    // The maker's geocode page finds the same parcel for every address.
    FakeGeocodePage::Place yeoksam;
    yeoksam.region1 = "서울";
    yeoksam.region2 = "강남구";
    yeoksam.region3 = "역삼동";
    yeoksam.mainNo = "823";
    yeoksam.roadName = "테헤란로";
    yeoksam.mainBuilding = "152";
    geocodePage.SetDefaultDocument(FakeGeocodePage::Document(yeoksam));

    // The program trusts the loopback CA for every TLS fake, and the printer port setting points
    // at the pty's slave device.
    folder.SetSetting("network", "ca_file", ca.CaFile());
    folder.SetSetting("serial", kPrinterPort, printer.Device());
    // Every fake's connect-to entry, comma-separated; Kakao's is given its real host name and port
    // 443 so the TLS certificate issued for that host matches.
    folder.SetSetting(
        "network", "connect_to",
        platform.ConnectTo() + "," + server.ConnectTo() + "," + reports.ConnectTo() + "," +
            relay.ConnectTo() + "," + beyond.ConnectTo() + "," + geocodePage.ConnectTo() + "," +
            daligo.ConnectTo() + "," + statusServer.ConnectTo() + "," + roadvoy.ConnectTo() + "," +
            vroong.ConnectTo() + "," + modoocall.ConnectTo() + "," + cplusnsoft.ConnectTo() + "," +
            barogo.ConnectTo() + "," + saenggakdaero.ConnectTo() + "," + shareCall.ConnectTo() +
            "," + moacall.ConnectTo() + "," + mannaPlanet.ConnectTo() + "," +
            combineNet.ConnectTo() + "," + kakao.ConnectTo(GetEndpointHost("kakao_local"), 443));
}

LoopbackWorld::~LoopbackWorld() = default;

// The member id, encrypted with EncryptText, names the user folder inside braces.
std::string LoopbackWorld::UserKey() {
    std::string key = kMemberId;
    EncryptText(key);
    return key;
}

// The relay is counted by the envelopes it received, every other agency by its peer's request
// count.
std::map<std::string, std::size_t> LoopbackWorld::AgencyRequests() {
    return {{"relay", relay.Envelopes().size()},
            {"beyond", beyond.Peer().RequestCount()},
            {"daligo", daligo.Peer().RequestCount()},
            {"roadvoy", roadvoy.Peer().RequestCount()},
            {"vroong", vroong.Peer().RequestCount()},
            {"modoocall", modoocall.Peer().RequestCount()},
            {"cplusnsoft", cplusnsoft.Peer().RequestCount()},
            {"barogo", barogo.Peer().RequestCount()},
            {"saenggakdaero", saenggakdaero.Peer().RequestCount()},
            {"share-call", shareCall.Peer().RequestCount()},
            {"moacall", moacall.Peer().RequestCount()},
            {"mannaplanet", mannaPlanet.Peer().RequestCount()},
            {"combinenet", combineNet.Peer().RequestCount()}};
}

// For example, UserFile("QV.mdb") yields user/{<encrypted member id>}/QV.mdb under the program
// folder.
std::string LoopbackWorld::UserFile(const std::string& name) const {
    return folder.File("user/{" + UserKey() + "}/" + name);
}

void LoopbackWorld::SaveAccount(int autoLogin) const {
    // The id and password are encrypted the same way as UserKey; autoLogin is stored exactly as
    // given.
    std::string id = kMemberId, pw = kPassword;
    EncryptText(id);
    EncryptText(pw);
    Exec(folder.File("account.mdb"),
         "INSERT INTO account (ID, PW, AccessID, AccessToken, mb_idx, cert_key, auto_login) "
         "VALUES (?, ?, ?, ?, ?, ?, ?)",
         {id, pw, std::to_string(kAccessId), std::string(kAccessToken), std::stoi(kMbIdx),
          std::string(kCertKey), autoLogin});
}

void LoopbackWorld::SeedUserFolder() const {
    // copy_file with default options throws when the target exists, so seeding the same folder
    // twice fails.
    fs::create_directories(UserFile(""));
    fs::copy_file(folder.File("data/QV.mdb"), UserFile("QV.mdb"));
    fs::copy_file(folder.File("data/QVST.mdb"), UserFile("QVST.mdb"));
    WritePrivateProfileString("INFO", "version", kDbVersion, folder.File("Zentoba_config.ini"));

    const std::string qvst = UserFile("QVST.mdb");
    // Every text goes in as a parameter. The ODBC driver turns a statement's own text into
    // bytes through the C library's character type, and in the "C" locale, which the sandbox
    // program keeps (it has no Qt to set another), a literal "김분식" was stored as 40 84 DD.
    Exec(qvst,
         "INSERT INTO s_comp (comp_id, comp_nm, biz_no, owner_nm, shop_phone, jibun_addr1, "
         "jibun_addr2, jibun_addr3, jibun_addr_num, road_addr, road_addr_num, addr_detail, "
         "gps_lat, gps_lan, create_datetime, mb_link_code, delivery_type, comp_enable) VALUES "
         "(1, ?, '220-81-12345', ?, ?, ?, ?, ?, '823', ?, '152', ?, '37.5006', '127.0364', "
         "'2026-01-02 09:00:00.000', ?, '1', 1)",
         {std::string(kStoreName), std::string(kOwnerName), std::string(kStorePhone),
          std::string("서울"), std::string("강남구"), std::string("역삼동"),
          std::string("테헤란로"), std::string("1층"), std::string(kStoreIndex)});
    Exec(qvst,
         "INSERT INTO s_app (comp_id, app_code, app_name, app_comp_nm, link_code, net_auth_key, "
         "shop_pw, is_open, comp_enable) VALUES (1, ?, 'Zentoba', ?, ?, ?, ?, 1, 1)",
         {std::string("Zentoba") + kStoreName, std::string(kStoreName), std::string(kStoreIndex),
          std::string(kAppAuthKey), std::string(kAppShopPassword)});
    Exec(qvst,
         "INSERT INTO s_dlvy (comp_id, agency_code, agency_name, agency_nick, link_code, "
         "deposit, deposit_use, net_auth_key, shop_pw, link_state) VALUES (1, ?, ?, ?, ?, 0, 0, "
         "?, ?, 'L')",
         {std::string(kAgencyName) + kAgencyNick, std::string(kAgencyName),
          std::string(kAgencyNick), std::string(kAgencyLinkCode), std::string(kAgencyAuthKey),
          std::string(kAgencyShopPassword)});
    // The store's printer row names the port setting that the constructor pointed at the pty, so
    // the store's tickets print into PrinterLine.
    Exec(qvst,
         "INSERT INTO s_prt (comp_id, default_ch_cnt, default_rc_cnt, com_no, baudrate, "
         "is_storeinfo_use) VALUES (1, 1, 1, ?, '9600', 1)",
         {std::string(kPrinterPort)});
}

void LoopbackWorld::LinkFamilyAgencies() const {
    for (const LinkedAgency& agency :
         {kBeyondAgency, kDaligoAgency, kRoadvoyAgency, kVroongAgency, kModoocallAgency,
          kCPlusNSoftAgency, kBarogoAgency, kSaenggakdaeroAgency, kDelionAgency, kMoacallAgency,
          kMannaPlanetAgency, kCombineNetAgency})
        LinkAgency(agency);
}

// A null linkCode falls back to the agency's own link code; unlike the agency row seeded in
// SeedUserFolder, this row carries no auth key or shop password.
void LoopbackWorld::LinkAgency(const LinkedAgency& agency, const char* linkCode) const {
    Exec(UserFile("QVST.mdb"),
         "INSERT INTO s_dlvy (comp_id, agency_code, agency_name, agency_nick, link_code, "
         "deposit, deposit_use, link_state) VALUES (1, ?, ?, ?, ?, 0, 0, 'L')",
         {std::string(agency.name) + agency.nick, std::string(agency.name),
          std::string(agency.nick), std::string(linkCode ? linkCode : agency.linkCode)});
}

void LoopbackWorld::InstallPlus(const std::string& binary, const std::string& limits) const {
    const std::string path = folder.File("zentoba-plus");
    // The script runs the binary in the background with its arguments, after any limit lines,
    // records its pid in plus.pid, waits for it, and writes the exit code through a temporary file
    // renamed into plus.exit, so a reader never sees a half-written exit file.
    TempProgramFolder::WriteFile(path, "#!/bin/sh\n" + (limits.empty() ? "" : limits + "\n") +
                                           "\"" + binary +
                                           "\" \"$@\" &\n"
                                           "echo $! > \"$ZENTOBA_HOME/plus.pid\"\n"
                                           "wait $!\n"
                                           "echo $? > \"$ZENTOBA_HOME/plus.exit.tmp\"\n"
                                           "mv \"$ZENTOBA_HOME/plus.exit.tmp\" "
                                           "\"$ZENTOBA_HOME/plus.exit\"\n");
    ::chmod(path.c_str(), 0755);
}

void LoopbackWorld::AddOrder(const std::string& odIdx, const std::string& orderNumber,
                             const std::string& status, const std::string& kind) {
    // Kinds "1" and "4" get addresses, a rider memo and a 3000 delivery fee with a 21000 total;
    // any other kind gets no address and an 18000 total.
    const bool delivery = kind == "1" || kind == "4";
    const std::string members =
        R"("od_num":")" + orderNumber + R"(","od_title":")" + kStoreName + R"(","od_regdate":")" +
        NowText() + R"(","od_delivery_type":")" + kind + R"(","od_hp":"010-1234-5678",)" +
        (delivery ? R"("od_addr1":"서울 강남구 역삼동 823","od_addr2":"101동 1203호",)"
                    R"("street_Address":"서울 강남구 테헤란로 152","od_lng":"127.0366",)"
                    R"("od_lat":"37.5012",)"
                  : "") +
        R"("sp_x_pos":"127.0364","sp_y_pos":"37.5006","od_msg":"덜 맵게 해주세요",)" +
        (delivery ? R"("od_rider_memo":"문 앞에 두고 벨 눌러주세요",)" : "") +
        R"("od_pay_type":"2","od_amount":"18000",)" +
        (delivery ? R"("od_delivery_amount":"3000","od_total_amount":"21000",)"
                  : R"("od_delivery_amount":"0","od_total_amount":"18000",)") +
        R"("goods":[)"
        R"({"sb_name":"떡볶이","sb_cnt":2,"option":[{"sbl_group_name":"기본",)"
        R"("sbl_name":"보통맛","sbl_price":"6000"},{"sbl_group_name":"추가",)"
        R"("sbl_name":"치즈","sbl_price":"1000"}]},)"
        R"({"sb_name":"김밥","sb_cnt":1,"option":[{"sbl_group_name":"가격","sbl_price":"4000"}]}])";
    platform.AddOrder(odIdx, kStoreIndex, status, members);
}

// ---------------------------------------------------------------------------------------------
// The sandbox's riders

RiderSchedule::RiderSchedule(LoopbackWorld& world, std::string ordersFile,
                             std::function<void(const std::string&)> say)
    : m_world(world), m_ordersFile(std::move(ordersFile)), m_say(std::move(say)) {}

// Each step starts new deliveries, drops cancelled ones and moves the rest on by elapsed time; a
// delivery's state changes are reported only when they differ from the last one sent.
void RiderSchedule::Step(std::chrono::steady_clock::time_point now) {
    const auto submits = m_world.relay.Envelopes("ORDER_SUBMIT");
    // m_seenSubmits persists across steps, so each submit envelope starts exactly one delivery.
    for (; m_seenSubmits < submits.size(); ++m_seenSubmits) {
        // The relay's answer names the delivery "RLY" and the request's trace number.
        const std::string code = "RLY" + submits[m_seenSubmits].traceNo;
        m_deliveries.push_back({code, now, 1});
        m_say("  rider            " + code + " called: 배차 in " + std::to_string(kDispatchAfter) +
              " s, 픽업 in " + std::to_string(kPickupAfter) + " s, 배달완료 in " +
              std::to_string(kDoneAfter) + " s");
    }
    const auto cancels = m_world.relay.Envelopes("ORDER_CANCEL");
    // A cancel removes the delivery whose code matches its dlvy_code member; a cancel for an
    // unknown code removes nothing.
    for (; m_seenCancels < cancels.size(); ++m_seenCancels)
        std::erase_if(m_deliveries, [&](const Delivery& d) {
            return d.code == cancels[m_seenCancels].Member("dlvy_code");
        });

    for (Delivery& d : m_deliveries) {
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(now - d.called).count();
        // The state is derived from elapsed time alone, so a step that first finds a delivery past
        // kPickupAfter sends 3 without ever sending 2.
        const int state = seconds >= kDoneAfter       ? 4
                          : seconds >= kPickupAfter   ? 3
                          : seconds >= kDispatchAfter ? 2
                                                      : 1;
        if (state == d.state) continue;
        d.state = state;
        Json::Value members(Json::objectValue);
        members["dlvy_state"] = std::to_string(state);
        members["rider_name"] = kRiderName;
        members["rider_phone"] = kRiderPhone;
        members["base_charge"] = "3000";
        members["surcharge"] = "500";
        members["paytype"] = "1";
        members["order_price"] = "18000";
        m_world.relay.SetDeliveryState(d.code, members);
        // Indexed by state; only 2 to 4 are reached here, because a delivery starts at 1 and a
        // state equal to the last one is skipped.
        static const char* const kNames[] = {"", "", "배차", "픽업", "배달완료"};
        m_say("  rider            " + d.code + " " + kNames[state]);
        if (state == 4) CompleteOrder(d.code);
    }
    // Finished deliveries are removed after the loop rather than inside it, so the range-for is
    // not disturbed.
    std::erase_if(m_deliveries, [](const Delivery& d) { return d.state == 4; });
}

void RiderSchedule::CompleteOrder(const std::string& dlvyCode) {
    std::string odIdx;
    Database db;
    // Finds the platform's order id by joining the order to the delivery row that has this
    // delivery code; if the file cannot be opened, the id stays empty.
    if (db.Open(m_ordersFile) == 0)
        db.Query(
            "SELECT o.app_order_id FROM s_order o JOIN s_delivery d ON d.order_id = o.order_id "
            "WHERE d.dlvy_code = ?",
            {dlvyCode}, [&](const Row& row) { odIdx = row["app_order_id"]; });
    if (odIdx.empty()) {
        // Zentoba Plus runs on a program folder of its own (started by hand): 배달완료 in the
        // delivery's window completes the order while it is picked up.
        m_say("  platform         cannot tell which order " + dlvyCode + " was for");
        return;
    }
    // Marks the platform's order as status "4", the same value the delivery just reached.
    m_world.platform.SetStatus(odIdx, "4");
    m_say("  platform         order " + odIdx + " completed");
}
