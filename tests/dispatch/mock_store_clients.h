/*
 * Combines each family's mocked order client with that family's store-linking interface into one
 * object, so that a single installed instance answers both order calls and store calls. The store
 * search fills a candidate or store list passed by reference, and the store link takes the chosen
 * identifiers. MockTextAgency is the base for several families, so those families share its
 * tagged-text order methods and differ only in their store methods.
 */
#pragma once
#include <gmock/gmock.h>

#include <string>

#include "dispatch/mock_clients.h"
#include "dispatch/store_linking.h"

// Each family's order client with its store interface, as the family registers it: the store
// searches and links answer as each test tells them.

class MoacallStores : public MockMoacall, public MoacallStoreLinking {
  public:
    // The action fills the CandidateList through its reference; its return value and
    // AgencyResultText give the outcome of the search.
    MOCK_METHOD(int, StoreSearch,
                (const std::string&, CandidateList<StoreSearchRecord>&, AgencyResultText&),
                (override));
    // The first argument is a non-const std::string&, so an action can write a value back into it,
    // unlike the const strings of most other StoreLink overrides.
    MOCK_METHOD(int, StoreLink, (std::string&, const std::string&, AgencyResultText&), (override));
};
// Like MockDaligo, the StoreSearch and StoreLink methods here take a leading int ahead of the
// strings.
class DaligoStores : public MockDaligo, public DaligoStoreLinking {
  public:
    MOCK_METHOD(int, StoreSearch,
                (int, const std::string&, CandidateList<CombineNetStoreInfo>&, AgencyResultText&),
                (override));
    MOCK_METHOD(int, StoreLink,
                (int, const std::string&, const std::string&, const std::string&,
                 AgencyResultText&),
                (override));
};
class RoadvoyStores : public MockRoadvoy, public RoadvoyStoreLinking {
  public:
    MOCK_METHOD(int, StoreSearch,
                (const std::string&, CandidateList<RoadvoyStoreRecord>&, AgencyResultText&),
                (override));
    MOCK_METHOD(int, StoreLink, (const std::string&, const std::string&, AgencyResultText&),
                (override));
};
// The order calls go to MockTextAgency, and only the store methods here are specific to this
// family.
class CombineNetStores : public MockTextAgency, public CombineNetStoreLinking {
  public:
    MOCK_METHOD(int, StoreSearch,
                (int, const std::string&, CandidateList<CombineNetStoreInfo>&, AgencyResultText&),
                (override));
    MOCK_METHOD(int, StoreLink, (int, const std::string&, const std::string&, AgencyResultText&),
                (override));
};
class BeyondStores : public MockTextAgency, public BeyondStoreLinking {
  public:
    MOCK_METHOD(int, StoreSearch,
                (int, const std::string&, CandidateList<BeyondStoreInfo>&, AgencyResultText&),
                (override));
    // Unlike the other StoreLink overrides, this one takes a bool between its strings and the
    // result text.
    MOCK_METHOD(int, StoreLink,
                (int, const std::string&, const std::string&, bool, AgencyResultText&), (override));
};
class SaenggakdaeroStores : public MockSaenggakdaero, public SaenggakdaeroStoreLinking {
  public:
    MOCK_METHOD(int, StoreSearch,
                (const std::string&, CandidateList<StoreSearchRecord>&, AgencyResultText&),
                (override));
    MOCK_METHOD(int, StoreLink,
                (const std::string&, const std::string&, const std::string&, AgencyResultText&),
                (override));
};
class DelionStores : public MockTextAgency, public DelionStoreLinking {
  public:
    // The results go into an AgencyStoreList instead of a CandidateList, as they also do for
    // VorlanDlvyStores and MannaPlanetStores.
    MOCK_METHOD(int, StoreSearch, (const std::string&, AgencyStoreList&, AgencyResultText&),
                (override));
    MOCK_METHOD(int, StoreLink, (const std::string&, const std::string&, AgencyResultText&),
                (override));
};
class VorlanDlvyStores : public MockTextAgency, public VorlanDlvyStoreLinking {
  public:
    // This is the only AgencyStoreList search here that also takes a leading int.
    MOCK_METHOD(int, StoreSearch, (int, const std::string&, AgencyStoreList&, AgencyResultText&),
                (override));
    MOCK_METHOD(int, StoreLink,
                (int, const std::string&, const std::string&, const std::string&,
                 AgencyResultText&),
                (override));
};
class MannaPlanetStores : public MockTextAgency, public MannaPlanetStoreLinking {
  public:
    MOCK_METHOD(int, StoreSearch, (const std::string&, AgencyStoreList&, AgencyResultText&),
                (override));
    // StoreLink takes three const strings here, the same shape as SaenggakdaeroStores' link.
    MOCK_METHOD(int, StoreLink,
                (const std::string&, const std::string&, const std::string&, AgencyResultText&),
                (override));
};
