#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/prompter.h"
#include "core/settings_records.h"
#include "dispatch/agency_clients.h"
#include "dispatch/store_linking.h"

// The code issue of the delivery-agency page ("코드발행"): find the store at the agency by its
// business number, propose a link code for every store found, and link the one the owner keeps,
// recording the mapping on the platform server; an agency without a store search of its own
// gets a mapping request at the platform instead.
//
// The exchanges wait for the agency and the platform server, so they run beside the window on
// owned copies and give back plain answers; the window's thread holds the candidate lists and
// shows every box, the choice dialog and the question, in the order the answers list them.
// The page drives it step by step:
//
//   StoreSearchStart start = driver.PrepareSearch(copy);     // window: the page's checks
//   StoreSearchAnswer found = RunStoreSearch(*start.request);  // worker
//   driver.TakeSearch(found);                                // window: show found.boxes, then
//       Found: the choice dialog when HoldsChoice(), then
//           StoreLinkStart link = driver.PrepareLink(agency, bizNo);  // window: ask the question
//           StoreLinkAnswer linked = RunStoreLink(*link.request);    // worker
//           window: show linked.boxes, take linked.linkCode, save the link as "L"
//       MappingRequested: save the link as "R"; NothingFound with p2p: save it as "P2P"
//
// Nothing here includes the GUI: the boxes are texts, and no step asks one itself.

// A box the page shows: caption "" is the program's name.
struct StoreLinkBox {
    std::string text;
    std::string caption;
    unsigned type = MB_OK;
};

// The page as the search reads it, copied on the window's thread.
struct StoreLinkPageCopy {
    std::string agencyName;  // the agency box, as shown
    std::string storeName;   // the store box, as shown
    // The stores of the account (the main window's list, copied under its lock).
    std::vector<CompanyRecord> stores;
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

// The candidate lists of the families; the relay, Delion and MannaPlanet share one.
struct StoreCandidates {
    CandidateList<StoreSearchRecord> moacall;
    CandidateList<CombineNetStoreInfo> daligo;
    CandidateList<RoadvoyStoreRecord> roadvoy;
    CandidateList<CombineNetStoreInfo> combineNet;
    CandidateList<BeyondStoreInfo> beyond;
    CandidateList<StoreSearchRecord> saenggakdaero;
    AgencyStoreList shared;

    void Clear(AgencyFamily family);
    std::size_t Size(AgencyFamily family) const;
    // A list holds more than one candidate: the owner chooses (CManageDeliveryMapLinkDlg).
    bool HoldsChoice() const;
};

// ---- The search ------------------------------------------------------------------------------

// A search ready to go out, with everything it needs.
struct StoreSearchRequest {
    std::string agencyName;  // the agency box trimmed
    std::string bizNo;       // the store's business number as stored
    CompanyRecord store;     // the store of that name
};

struct StoreSearchStart {
    std::optional<StoreSearchRequest> request;
    StoreLinkBox refusal;  // without a request: why not
};

struct StoreSearchAnswer {
    enum class Outcome {
        Failed,            // its box says what failed
        Found,             // candidates, with their proposed codes
        MappingRequested,  // the platform arranges the mapping
        NothingFound,      // the search went through and found no store: the warning
    };
    Outcome outcome = Outcome::Failed;
    // Shown in this order, every one before anything else happens.
    std::vector<StoreLinkBox> boxes;
    // The platform's code of a mapping request, for the page's link-code box (shown first).
    std::string linkCode;
    // Nothing found at Saenggakdaero: the page links the store simply ("P2P").
    bool p2p = false;
    StoreCandidates candidates;
};

// Beside the window: the family's search, or the mapping request. Logs as the exchanges go.
StoreSearchAnswer RunStoreSearch(const StoreSearchRequest& request);

// ---- The link --------------------------------------------------------------------------------

// A link ready to go out once the owner agreed: the family's first candidate under its code.
struct StoreLinkRequest {
    std::string agencyName;  // as the search had it
    std::string bizNo;       // as stored
    StoreFamily family;
    std::string linkCode;
    StoreCandidates candidates;  // the family's list; its first row is linked

    // "해당 매장을 연동하시겠습니까?…": the owner's Yes sends the link.
    StoreLinkBox Question() const;
};

struct StoreLinkStart {
    std::optional<StoreLinkRequest> request;
    // Without a request: why not (no text: there was no candidate, nothing to say).
    StoreLinkBox refusal;
};

struct StoreLinkAnswer {
    // The agency took the link: the page saves it and its code, whatever the platform answered
    // to the record; the last box says what that was (only a record the platform took says "API
    // 연동 되었습니다.").
    bool linked = false;
    // The link went out and no reply decided (LeavesOutcomeUnknown on the exchange's own code:
    // none was read, the server failed, the reply could not be read): the agency may have
    // linked the store. Nothing is saved and the boxes say the outcome is not known, never that
    // it failed.
    bool unknown = false;
    std::vector<StoreLinkBox> boxes;  // shown in this order
    std::string linkCode;             // for the page's link-code box, after the boxes
};

// The box of a link whose request went out and whose reply decided nothing: "배달대행사 매장 연동
// 결과를 확인하지 못했습니다. [<code>]\n<cause>" (what the exchange brought and its cause:
// UnknownOutcomeLine, "[500]\n배달대행사 서버 오류 (HTTP 500)", "[-001]\n배달대행사 서버의 응답을
// 읽지 못했습니다.", "[12030]\n연결 끊김. …"; neither for a link whose exchange ended with an
// exception, code 0), what staff do next (look at the agency's program, or search the store
// again with 코드발행) and the code the link asked for ("연동코드 : <code>").
StoreLinkBox StoreLinkUnknownBox(int exchangeCode, const std::string& linkCode);

// Beside the window: the link at the agency and, once it went through, the mapping recorded on
// the platform (DlvyStoreMappingAdd), whose answer its box tells: taken, refused with the
// platform's code and words or the cause of a record that never reached it, or not known
// ("배달대행사 매장 연동은 되었으나, Zentoba 서버에 연동 정보가 기록되었는지 확인하지
// 못했습니다.\n[500] Zentoba 서버 오류 (HTTP 500)"), each with what a second 코드발행 repeats and
// the code.
StoreLinkAnswer RunStoreLink(const StoreLinkRequest& request);

// ---- The page's side ---------------------------------------------------------------------------

// What the page keeps between the steps, on the window's thread: the candidate lists the choice
// dialog trims and the mapping-requested flag. A member of the page, as long as the page.
class StoreLinkDriver {
  public:
    StoreLinkDriver() = default;
    StoreLinkDriver(const StoreLinkDriver&) = delete;
    StoreLinkDriver& operator=(const StoreLinkDriver&) = delete;

    // Checks the page's agency and store and the store's business number, each with its box,
    // before anything goes out; every candidate list is emptied.
    StoreSearchStart PrepareSearch(const StoreLinkPageCopy& page);
    // Takes the search's candidates in and notes a mapping request.
    void TakeSearch(StoreSearchAnswer& answer);
    // The family's first candidate under its link code, ready for the question; the family's
    // candidates leave the list whatever comes next. None without a candidate (a choice dialog
    // left with none), or with a box when the family's store client is not installed.
    StoreLinkStart PrepareLink(const std::string& agencyName, const std::string& bizNo);

    // Set by a search that sent a mapping request; the page clears it before each search.
    bool MappingRequested() const { return m_mappingRequested != 0; }
    void ClearMappingRequested() { m_mappingRequested = 0; }
    bool HoldsChoice() const { return m_candidates.HoldsChoice(); }

    // The candidate lists, for the choice dialog.
    CandidateList<StoreSearchRecord>& MoacallStores() { return m_candidates.moacall; }
    CandidateList<CombineNetStoreInfo>& DaligoStores() { return m_candidates.daligo; }
    CandidateList<RoadvoyStoreRecord>& RoadvoyStores() { return m_candidates.roadvoy; }
    CandidateList<CombineNetStoreInfo>& CombineNetStores() { return m_candidates.combineNet; }
    CandidateList<BeyondStoreInfo>& BeyondStores() { return m_candidates.beyond; }
    CandidateList<StoreSearchRecord>& SaenggakdaeroStores() { return m_candidates.saenggakdaero; }
    AgencyStoreList& AgencyStores() { return m_candidates.shared; }

  private:
    StoreCandidates m_candidates;
    int m_mappingRequested = 0;
};
