/*
 * Keeps one shared client for each agency family in a fixed array indexed by the enum value, with
 * one mutex guarding every access. RegisterAgencyClient uses dynamic_cast to check that an object
 * implements its family's interface, then swaps it into the slot under the lock. FindAgencyClient
 * hands out a shared_ptr copy taken under the lock, so a caller keeps using the client it found
 * even if that client is replaced or removed meanwhile. AgencyFamilyName gives the text used in
 * log lines.
 */
#include "dispatch/agency_clients.h"

#include <array>
#include <mutex>
#include <utility>

#include "core/log.h"

namespace {

// This relies on MannaPlanet being the last enumerator: with thirteen families it gives slots 0 to
// 12, and any enum value at or past the count is refused by both registry functions.
constexpr std::size_t kFamilyCount = static_cast<std::size_t>(AgencyFamily::MannaPlanet) + 1;

std::mutex g_registryMutex;
// An empty slot means no client is installed for that family, and FindAgencyClient then returns
// null.
std::array<std::shared_ptr<AgencyClient>, kFamilyCount> g_clients;

// The six text families share one interface, so any TextAgencyClient passes for any of them. The
// final false covers values outside the enumerators.
bool ImplementsFamily(AgencyFamily family, const AgencyClient& client) {
    switch (family) {
        case AgencyFamily::Moacall:
            return dynamic_cast<const MoacallClient*>(&client) != nullptr;
        case AgencyFamily::Vroong:
            return dynamic_cast<const VroongClient*>(&client) != nullptr;
        case AgencyFamily::Daligo:
            return dynamic_cast<const DaligoClient*>(&client) != nullptr;
        case AgencyFamily::Roadvoy:
            return dynamic_cast<const RoadvoyClient*>(&client) != nullptr;
        case AgencyFamily::Barogo:
            return dynamic_cast<const BarogoClient*>(&client) != nullptr;
        case AgencyFamily::CPlusNSoft:
            return dynamic_cast<const CPlusNSoftClient*>(&client) != nullptr;
        case AgencyFamily::Saenggakdaero:
            return dynamic_cast<const SaenggakdaeroClient*>(&client) != nullptr;
        case AgencyFamily::Modoocall:
        case AgencyFamily::CombineNet:
        case AgencyFamily::Beyond:
        case AgencyFamily::Delion:
        case AgencyFamily::VorlanDlvy:
        case AgencyFamily::MannaPlanet:
            return dynamic_cast<const TextAgencyClient*>(&client) != nullptr;
    }
    return false;
}

}  // namespace

// Returns "?" for a value outside the enumerators, so a log line never gets a null string.
const char* AgencyFamilyName(AgencyFamily family) {
    switch (family) {
        case AgencyFamily::Moacall:
            return "Moacall";
        case AgencyFamily::Vroong:
            return "Vroong";
        case AgencyFamily::Daligo:
            return "Daligo";
        case AgencyFamily::Roadvoy:
            return "Roadvoy";
        case AgencyFamily::Barogo:
            return "Barogo";
        case AgencyFamily::CPlusNSoft:
            return "CPlusNSoft";
        case AgencyFamily::Saenggakdaero:
            return "Saenggakdaero";
        case AgencyFamily::Modoocall:
            return "Modoocall";
        case AgencyFamily::CombineNet:
            return "CombineNet";
        case AgencyFamily::Beyond:
            return "Beyond";
        case AgencyFamily::Delion:
            return "Delion";
        case AgencyFamily::VorlanDlvy:
            return "VorlanDlvy";
        case AgencyFamily::MannaPlanet:
            return "MannaPlanet";
    }
    return "?";
}

bool RegisterAgencyClient(AgencyFamily family, std::unique_ptr<AgencyClient> client) {
    const auto index = static_cast<std::size_t>(family);
    if (index >= kFamilyCount) return false;
    // A null client skips the interface check, so registering null clears the slot and returns
    // true.
    if (client && !ImplementsFamily(family, *client)) {
        LogPrint('e', "RegisterAgencyClient: the client is no %s client.",
                 AgencyFamilyName(family));
        return false;
    }
    std::shared_ptr<AgencyClient> previous;
    {
        std::lock_guard lock(g_registryMutex);
        // The unique_ptr becomes a shared_ptr, and the old pointer moves into previous, which is
        // declared outside the braces.
        previous =
            std::exchange(g_clients[index], std::shared_ptr<AgencyClient>(std::move(client)));
    }
    // The previous client, when no call holds it any more, ends here, outside the lock.
    return true;
}

std::shared_ptr<AgencyClient> FindAgencyClient(AgencyFamily family) {
    const auto index = static_cast<std::size_t>(family);
    if (index >= kFamilyCount) return nullptr;
    std::lock_guard lock(g_registryMutex);
    // The copy is taken under the lock, which raises the use count, so the client cannot end while
    // the caller holds it.
    return g_clients[index];
}
