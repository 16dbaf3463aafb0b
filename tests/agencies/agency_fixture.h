#pragma once
#include <gtest/gtest.h>

#include <string>

#include "agencies/agency_registration.h"
#include "core/log.h"
#include "core/settings.h"
#include "dispatch/agency_clients.h"
#include "fakes/fake_barogo.h"
#include "fakes/fake_beyond.h"
#include "fakes/fake_combinenet.h"
#include "fakes/fake_cplusnsoft.h"
#include "fakes/fake_daligo.h"
#include "fakes/fake_delivery_status_server.h"
#include "fakes/fake_geocode_page.h"
#include "fakes/fake_modoocall.h"
#include "fakes/fake_relay.h"
#include "fakes/fake_roadvoy.h"
#include "fakes/fake_saenggakdaero.h"
#include "fakes/fake_vroong.h"
#include "platform/platform_server.h"
#include "support/fake_clock.h"
#include "support/temp_program_folder.h"
#include "support/test_ca.h"

// The built families in the dispatchers' registry, as the main window installs them at
// start-up, for as long as the object lives.
class BuiltAgencyClients {
  public:
    BuiltAgencyClients() { RegisterBuiltAgencyClients(); }
    ~BuiltAgencyClients() {
        for (int family = 0; family <= static_cast<int>(AgencyFamily::MannaPlanet); ++family)
            RegisterAgencyClient(static_cast<AgencyFamily>(family), nullptr);
    }
    BuiltAgencyClients(const BuiltAgencyClients&) = delete;
    BuiltAgencyClients& operator=(const BuiltAgencyClients&) = delete;
};

// A program folder of its own whose settings send the relay servers, the CombineNet brands, the
// Beyond vendor, the Daligo hosts, Barogo, Saenggakdaero, the agencies of the other families, the
// maker's delivery-status server and geocode page to their loopback peers (the HTTPS ones trusted
// through a test CA), a clock standing at 2026-12-12 10:30:00 and every log line let through.
class AgencyFixture : public ::testing::Test {
  protected:
    AgencyFixture() {
        SetLogLevel('d');
        folder.SetSetting("network", "ca_file", ca.CaFile());
        folder.SetSetting("network", "connect_to", ConnectTo());
    }
    ~AgencyFixture() override { SetLogLevel(0); }

    // Every peer's connect_to entries.
    std::string ConnectTo() const {
        return relay.ConnectTo() + "," + combineNet.ConnectTo() + "," + statusServer.ConnectTo() +
               "," + beyond.ConnectTo() + "," + geocodePage.ConnectTo() + "," + daligo.ConnectTo() +
               "," + roadvoy.ConnectTo() + "," + vroong.ConnectTo() + "," + modoocall.ConnectTo() +
               "," + cplusnsoft.ConnectTo() + "," + barogo.ConnectTo() + "," +
               saenggakdaero.ConnectTo();
    }

    // The stamp every request of this second carries (trace_no, request_id).
    static std::string Stamp() { return MakeTraceNo(); }
    // The relay envelope up to the body's members, as every relay request begins.
    static std::string RelayHead(const std::string& key, const std::string& service) {
        return "{\"header\": {\"agency_key\": \"" + key + "\",\"trace_no\": \"" + Stamp() +
               "\",\"service_code\": \"" + service + "\"},\"body\": {";
    }
    static std::string MainKey() { return GetSetting("relay_keys", "main_key"); }
    static std::string SecondKey() { return GetSetting("relay_keys", "second_key"); }

    std::string Log() const { return folder.ReadLog(); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    // One whole line: the level word, the clock's time and the message.
    bool LoggedLine(char level, const std::string& message) const {
        const char* word = level == 'e'   ? "ERROR   "
                           : level == 'w' ? "WARNING "
                           : level == 'i' ? "INFO    "
                                          : "DEBUG   ";
        return Logged(word + std::string("2026-12-12 10:30:00 ") + message + "\n");
    }

    TempProgramFolder folder;
    FakeClock clock;
    TestCa ca{folder.Path()};
    FakeRelay relay{ca};
    FakeCombineNet combineNet;
    FakeDeliveryStatusServer statusServer;
    FakeBeyond beyond{ca};
    FakeGeocodePage geocodePage;
    FakeDaligo daligo;
    FakeRoadvoy roadvoy;
    FakeVroong vroong;
    FakeModoocall modoocall;
    FakeCPlusNSoft cplusnsoft;
    FakeBarogo barogo{ca};
    FakeSaenggakdaero saenggakdaero;
};
