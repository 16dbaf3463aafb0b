#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/settings_records.h"
#include "dispatch/agency_clients.h"
#include "dispatch/store_linking.h"

// The code issue of the delivery-agency page ("코드발행"): find the store at the agency by its
// business number, propose a link code for every store found, and link the one the owner keeps,
// recording the mapping on the platform server; an agency without a store search of its own
// gets a mapping request at the platform instead. The page drives it:
//
//   StoreLinkDriver driver(page);      // a member of the page, as long as the page
//   driver.ClearMappingRequested();
//   if (driver.SearchAgencyStore(agency, bizNo) == 0) ...           // its boxes were shown
//   else if (driver.MappingRequested()) ...                         // save the link as "R"
//   else if (!driver.HoldsChoice() || choice dialog ends with IDOK)
//       if (driver.LinkAgencyStore(agency, bizNo) == 1) ...         // save the link as "L"
//
// Both operations wait for the agency and the platform server: the page runs them on a worker,
// never on the window's thread. They show their boxes through the Prompter and reach the page
// only through StoreLinkPage; the choice dialog reads and trims the candidate lists on the
// window's thread between the two. One operation at a time: the driver takes no lock.

// What the driver reads of the page and writes into it, called on the thread the driver runs
// on: the page answers from the window's thread (CallOnThreadOf) or from a copy it took
// before it started the worker.
class StoreLinkPage {
  public:
    virtual ~StoreLinkPage() = default;
    virtual std::string AgencyName() = 0;  // the agency box, as shown
    virtual std::string StoreName() = 0;   // the store box, as shown
    // The stores of the account (the main window's list, copied under its lock).
    virtual std::vector<CompanyRecord> Stores() = 0;
    virtual void SetLinkCode(const std::string& linkCode) = 0;
};

// The family whose store search serves an agency name, with the brand index the family's
// store client takes (Daligo, CombineNet, Beyond) or the relay server (VorlanDlvy); -1 for the
// others. The store search has its own table, which is not the dispatchers': 키친딜리버리,
// Vroong, Barogo, CPlusNSoft, Modoocall and every name of none of its families have none.
struct StoreFamily {
    AgencyFamily family;
    int index = -1;
};
std::optional<StoreFamily> StoreFamilyOf(const std::string& agencyName);

// A proposed link code: the Latin initials of the name's first syllableLimit Hangul
// syllables (other characters below U+0100 kept, blanks and "-" dropped) before the code as
// given, the initials cut from their end so that the whole holds at most limit characters
// (the code alone when it is as long); limit 0 takes the initials' first character only.
std::string ProposedLinkCode(const std::string& name, int syllableLimit, const std::string& code,
                             int limit);

class StoreLinkDriver {
  public:
    explicit StoreLinkDriver(StoreLinkPage& page) : m_page(page) {}
    StoreLinkDriver(const StoreLinkDriver&) = delete;
    StoreLinkDriver& operator=(const StoreLinkDriver&) = delete;

    // Checks the page's agency and store and the store's business number, then searches the
    // agency's family for the store (the candidates with their proposed link codes), or for an
    // agency without a family asks the platform for a mapping. agencyName receives the agency
    // box trimmed, bizNo the store's business number as stored. 1 when candidates were found
    // or the mapping was requested; 0 after the box that says why not.
    int SearchAgencyStore(std::string& agencyName, std::string& bizNo);
    // Asks whether to link the family's first candidate under its link code and links it at
    // the agency, records the mapping at the platform and writes the link code into the page.
    // 1 when linked; 0 when declined, failed or without a candidate. The family's candidates
    // are gone afterwards, whatever the outcome.
    int LinkAgencyStore(const std::string& agencyName, const std::string& bizNo);

    // Set by a search that sent a mapping request; the page clears it before each search.
    bool MappingRequested() const { return m_mappingRequested != 0; }
    void ClearMappingRequested() { m_mappingRequested = 0; }
    // A list holds more than one candidate: the owner chooses (CManageDeliveryMapLinkDlg).
    bool HoldsChoice() const;

    // The candidate lists, for the choice dialog; the relay, Delion and MannaPlanet share one.
    CandidateList<StoreSearchRecord>& MoacallStores() { return m_listMoacallStore; }
    CandidateList<CombineNetStoreInfo>& DaligoStores() { return m_listDaligoStore; }
    CandidateList<RoadvoyStoreRecord>& RoadvoyStores() { return m_listRoadvoyStore; }
    CandidateList<CombineNetStoreInfo>& CombineNetStores() { return m_listCombineNetStore; }
    CandidateList<BeyondStoreInfo>& BeyondStores() { return m_listBeyondStore; }
    CandidateList<StoreSearchRecord>& SaenggakdaeroStores() { return m_listSaenggakdaeroStore; }
    AgencyStoreList& AgencyStores() { return m_listAgencyStore; }

  private:
    // The family's search; none when its store client is not installed.
    std::optional<int> SearchFamily(const StoreFamily& family, const std::string& agencyName,
                                    const std::string& number, AgencyResultText& outcome);
    // One family's link of its first candidate under linkCode: link(client, outcome) asks the
    // agency, record() gives what the platform records, line() the failure line's store code.
    template <class Linking, class Link, class Record, class Line>
    int RunLink(AgencyFamily family, const std::string& agencyName, const std::string& linkCode,
                Link link, Record record, Line line);
    int RequestMapping(const std::string& agencyName, const std::string& number,
                       const CompanyRecord& store);
    void ClearFamilyList(AgencyFamily family);
    std::size_t FamilyListSize(AgencyFamily family) const;

    StoreLinkPage& m_page;
    CandidateList<StoreSearchRecord> m_listMoacallStore;
    CandidateList<CombineNetStoreInfo> m_listDaligoStore;
    CandidateList<RoadvoyStoreRecord> m_listRoadvoyStore;
    CandidateList<CombineNetStoreInfo> m_listCombineNetStore;
    CandidateList<BeyondStoreInfo> m_listBeyondStore;
    CandidateList<StoreSearchRecord> m_listSaenggakdaeroStore;
    AgencyStoreList m_listAgencyStore;
    int m_daligoBrand = 0;
    int m_combineNetBrand = 0;
    int m_beyondBrand = 0;
    // The relay client's server, as the search chose it: the relay is reached through the
    // registry (its client lives above this layer), and the link goes to the same server.
    int m_vorlanServer = -1;
    int m_mappingRequested = 0;
};
