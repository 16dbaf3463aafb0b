/*
 * Adapts each delivery agency family's order calls and store-linking calls to the dispatcher's
 * client interfaces, and installs one client for each of thirteen families in the registry.
 * Families whose order calls are free functions that share the text-reply signatures are described
 * by constant tables of function pointers. One template wraps those tables, so such a family needs
 * only a table and, if it links stores, a small subclass. Families with their own request and
 * result types get hand-written classes whose overrides forward every argument unchanged. Some of
 * these build a fresh agency object per call, set to the brand, server or app type passed in.
 * RegisterBuiltAgencyClients is the file's only function outside the anonymous namespace, so these
 * classes are reachable only through the registry.
 */
#include "agencies/agency_registration.h"

#include <memory>

#include "agencies/barogo.h"
#include "agencies/beyond.h"
#include "agencies/combinenet.h"
#include "agencies/cplusnsoft.h"
#include "agencies/daligo.h"
#include "agencies/delion.h"
#include "agencies/manna_planet.h"
#include "agencies/moacall.h"
#include "agencies/modoocall.h"
#include "agencies/roadvoy.h"
#include "agencies/saenggakdaero.h"
#include "agencies/vorlan_dlvy.h"
#include "agencies/vroong.h"
#include "dispatch/agency_clients.h"
#include "dispatch/store_linking.h"

namespace {

// The families whose order calls are free functions that write the reply text themselves.
struct TextFamilyCalls {
    // Each pointer takes its request by non-const reference, so the callee may fill in fields, and
    // writes the agency's reply into the string; the int it returns goes back to the dispatcher
    // untouched.
    int (*feeCheck)(FeeRequest&, std::string&);
    int (*submit)(DeliveryRequest&, std::string&);
    int (*modify)(DeliveryRequest&, std::string&);
    int (*cancel)(DeliveryCancelRequest&, std::string&);
    int (*statusSearch)(DeliveryStatusRecord&, std::string&);
};

// The table is bound by reference as a template argument, so it must have static storage duration,
// as the namespace-scope constexpr tables below do. Each table yields a distinct class with no
// per-object state of its own.
template <const TextFamilyCalls& Calls>
class TextFamilyClient : public TextAgencyClient {
  public:
    // Every override forwards straight to the matching table slot. No slot is checked before the
    // call, so every slot of a table must name a function.
    int DeliveryFeeCheck(FeeRequest& r, std::string& reply) override {
        return Calls.feeCheck(r, reply);
    }
    int DeliverySubmit(DeliveryRequest& r, std::string& reply) override {
        return Calls.submit(r, reply);
    }
    int DeliveryModify(DeliveryRequest& r, std::string& reply) override {
        return Calls.modify(r, reply);
    }
    int DeliveryCancel(DeliveryCancelRequest& r, std::string& reply) override {
        return Calls.cancel(r, reply);
    }
    int DeliveryStatusSearch(DeliveryStatusRecord& r, std::string& reply) override {
        return Calls.statusSearch(r, reply);
    }
};

// One relay object per call: its server and key belong to the call's agency (the store
// linking names the server it chose).
class VorlanDlvyDispatchClient : public TextAgencyClient, public VorlanDlvyStoreLinking {
  public:
    // A relay is constructed for each order call and destroyed on return, so nothing carries over
    // between calls. The order calls set no server on it, while the two store calls below do.
    int DeliveryFeeCheck(FeeRequest& r, std::string& reply) override {
        return CVorlanDlvy().DeliveryFeeCheck(r, reply);
    }
    int DeliverySubmit(DeliveryRequest& r, std::string& reply) override {
        return CVorlanDlvy().DeliverySubmit(r, reply);
    }
    int DeliveryModify(DeliveryRequest& r, std::string& reply) override {
        return CVorlanDlvy().DeliveryModify(r, reply);
    }
    int DeliveryCancel(DeliveryCancelRequest& r, std::string& reply) override {
        return CVorlanDlvy().DeliveryCancel(r, reply);
    }
    int DeliveryStatusSearch(DeliveryStatusRecord& r, std::string& reply) override {
        return CVorlanDlvy().DeliveryStatusSearch(r, reply);
    }
    int StoreSearch(int server, const std::string& searchText, AgencyStoreList& rows,
                    AgencyResultText& result) override {
        // SetServer has to run before StoreSearch so the search goes through the server the
        // linking chose. For example, StoreSearch(2, ...) sets server 2 on this relay alone, and
        // that setting is gone once the relay is destroyed.
        CVorlanDlvy relay;
        relay.SetServer(server);
        return relay.StoreSearch(searchText, rows, result);
    }
    int StoreLink(int server, const std::string& spare, const std::string& storeCode,
                  const std::string& posStoreCode, AgencyResultText& result) override {
        // Same pattern as the search: the server is set first, then spare, storeCode and
        // posStoreCode are passed on in that order.
        CVorlanDlvy relay;
        relay.SetServer(server);
        return relay.StoreLink(spare, storeCode, posStoreCode, result);
    }
};

// The slots are bound by position in the struct's order: fee check, submit, modify, cancel, status
// search. Because three of these pointers share one signature, swapping the submit and modify
// functions would still compile.
constexpr TextFamilyCalls kCombineNetCalls{CombineNetDeliveryFeeCheck, CombineNetDeliverySubmit,
                                           CombineNetDeliveryModify, CombineNetDeliveryCancel,
                                           CombineNetDeliveryStatusSearch};

// The five order calls come from the template over the table above. Only the store-linking side is
// written out, forwarding brand, keyword and link code unchanged.
class CombineNetDispatchClient : public TextFamilyClient<kCombineNetCalls>,
                                 public CombineNetStoreLinking {
  public:
    int StoreSearch(int brand, const std::string& keyword, CandidateList<CombineNetStoreInfo>& rows,
                    AgencyResultText& result) override {
        return CombineNetStoreSearch(brand, keyword, rows, result);
    }
    int StoreLink(int brand, const std::string& storeCode, const std::string& linkCode,
                  AgencyResultText& result) override {
        return CombineNetStoreLink(brand, storeCode, linkCode, result);
    }
};

// Every function named here must match its slot's exact signature, or this initialiser fails to
// compile.
constexpr TextFamilyCalls kBeyondCalls{BeyondDeliveryFeeCheck, BeyondDeliverySubmit,
                                       BeyondDeliveryModify, BeyondDeliveryCancel,
                                       BeyondDeliveryStatusSearch};

// Order calls come from the table; the store-linking overrides forward to the family's free
// functions.
class BeyondDispatchClient : public TextFamilyClient<kBeyondCalls>, public BeyondStoreLinking {
  public:
    int StoreSearch(int brand, const std::string& searchText, CandidateList<BeyondStoreInfo>& rows,
                    AgencyResultText& result) override {
        return BeyondStoreSearch(brand, searchText, rows, result);
    }
    // This StoreLink carries an extra bool, which is forwarded as is alongside the brand and both
    // codes.
    int StoreLink(int brand, const std::string& storeCode, const std::string& linkCode, bool link,
                  AgencyResultText& result) override {
        return BeyondStoreLink(brand, storeCode, linkCode, link, result);
    }
};

// One Daligo object per call, set to the call's brand.
class DaligoDispatchClient : public DaligoClient, public DaligoStoreLinking {
  public:
    // Each call builds an agency object bound to the caller's brand and drops it on return, so one
    // registered client serves every brand. For example, a fee check for brand 3 followed by a
    // submit for brand 5 uses two separate objects.
    int DeliveryFeeCheck(int brand, DaligoFeeRequest& r, AgencyResult& result) override {
        return Daligo(brand).DaligoDeliveryFeeCheck(r, result);
    }
    // requestText is handed through by reference, so whatever the agency object writes there
    // reaches the caller.
    int DeliverySubmit(int brand, DaligoSubmitRequest& r, std::string& requestText,
                       AgencyResult& result) override {
        return Daligo(brand).DaligoDeliverySubmit(r, requestText, result);
    }
    int DeliveryModify(int brand, DaligoModifyRequest& r, std::string& requestText,
                       AgencyResult& result) override {
        return Daligo(brand).DaligoDeliveryModify(r, requestText, result);
    }
    int DeliveryCancel(int brand, DaligoCancelRequest& r, AgencyResult& result) override {
        return Daligo(brand).DaligoDeliveryCancel(r, result);
    }
    int DeliveryStatusSearch(int brand, DaligoStatusRequest& r, AgencyResult& result) override {
        return Daligo(brand).DaligoDeliveryStatusSearch(r, result);
    }
    // The search is keyed on a business number and fills rows of the same CombineNetStoreInfo type
    // that CombineNetDispatchClient's search uses.
    int StoreSearch(int brand, const std::string& bizNo, CandidateList<CombineNetStoreInfo>& rows,
                    AgencyResultText& result) override {
        return Daligo(brand).DaligoStoreSearch(bizNo, rows, result);
    }
    // Linking passes the business number, store number and store id in that order.
    int StoreLink(int brand, const std::string& bizNo, const std::string& storeNum,
                  const std::string& storeId, AgencyResultText& result) override {
        return Daligo(brand).DaligoStoreLink(bizNo, storeNum, storeId, result);
    }
};

// Modoocall offers no modify; the modify dispatcher answers for it before any client is asked.
constexpr TextFamilyCalls kModoocallCalls{ModoocallDeliveryFeeCheck, ModoocallDeliverySubmit,
                                          ModoocallDeliveryModify, ModoocallDeliveryCancel,
                                          ModoocallDeliveryStatusSearch};

// One object per call, holding the app type the dispatcher chose by the agency name.
class CPlusNSoftDispatchClient : public CPlusNSoftClient {
  public:
    // This class has no store-linking base, so it answers only the five order calls. Each call
    // still needs an app type from the caller.
    int DeliveryFeeCheck(int appType, CPlusNSoftFeeRequest& r, AgencyResultText& result) override {
        return CPlusNSoft(appType).DeliveryFeeCheck(r, result);
    }
    int DeliverySubmit(int appType, CPlusNSoftSubmitRequest& r, std::string& requestText,
                       AgencyResultText& result) override {
        return CPlusNSoft(appType).DeliverySubmit(r, requestText, result);
    }
    int DeliveryModify(int appType, CPlusNSoftModifyRequest& r, std::string& requestText,
                       AgencyResultText& result) override {
        return CPlusNSoft(appType).DeliveryModify(r, requestText, result);
    }
    int DeliveryCancel(int appType, CPlusNSoftCancelRequest& r, AgencyResultText& result) override {
        return CPlusNSoft(appType).DeliveryCancel(r, result);
    }
    int DeliveryStatusSearch(int appType, CPlusNSoftStatusRequest& r,
                             AgencyResultText& result) override {
        return CPlusNSoft(appType).DeliveryStatusSearch(r, result);
    }
};

// All seven calls forward to the family's free functions. One object serves both the order
// interface and the store-linking interface.
class RoadvoyDispatchClient : public RoadvoyClient, public RoadvoyStoreLinking {
  public:
    int DeliveryFeeCheck(RoadvoyFeeRequest& r, AgencyResult& result) override {
        return RoadvoyDeliveryFeeCheck(r, result);
    }
    int DeliverySubmit(RoadvoyDeliveryRequest& r, std::string& requestText,
                       AgencyResult& result) override {
        return RoadvoyDeliverySubmit(r, requestText, result);
    }
    int DeliveryModify(RoadvoyDeliveryRequest& r, std::string& requestText,
                       AgencyResult& result) override {
        return RoadvoyDeliveryModify(r, requestText, result);
    }
    int DeliveryCancel(RoadvoyCancelRequest& r, AgencyResult& result) override {
        return RoadvoyDeliveryCancel(r, result);
    }
    int DeliveryStatusSearch(RoadvoyStatusRequest& r, AgencyResult& result) override {
        return RoadvoyDeliveryStatusSearch(r, result);
    }
    // The search is keyed on a business number; the link pairs a team code with the link code.
    int StoreSearch(const std::string& bizNo, CandidateList<RoadvoyStoreRecord>& rows,
                    AgencyResultText& result) override {
        return RoadvoyStoreSearch(bizNo, rows, result);
    }
    int StoreLink(const std::string& teamCode, const std::string& linkCode,
                  AgencyResultText& result) override {
        return RoadvoyStoreLink(teamCode, linkCode, result);
    }
};

// Failures come back in an AgencyErrorRecord instead of result text. With no store-linking base,
// this family cannot be searched or linked through its registered client.
class VroongDispatchClient : public VroongClient {
  public:
    int DeliveryFeeCheck(VroongFeeRequest& r, AgencyErrorRecord& error) override {
        return VroongDeliveryFeeCheck(r, error);
    }
    int DeliverySubmit(VroongSubmitRequest& r, std::string& requestText,
                       AgencyErrorRecord& error) override {
        return VroongDeliverySubmit(r, requestText, error);
    }
    int DeliveryModify(VroongModifyRequest& r, std::string& requestText,
                       AgencyErrorRecord& error) override {
        return VroongDeliveryModify(r, requestText, error);
    }
    int DeliveryCancel(VroongCancelRequest& r, AgencyErrorRecord& error) override {
        return VroongDeliveryCancel(r, error);
    }
    int DeliveryStatusSearch(VroongStatusRequest& r, AgencyErrorRecord& error) override {
        return VroongDeliveryStatusSearch(r, error);
    }
};

class BarogoDispatchClient : public BarogoClient {
  public:
    int DeliveryFeeCheck(BarogoFeeRequest& r, AgencyResultText& result) override {
        return BarogoDeliveryFeeCheck(r, result);
    }
    // ShopInfo is an extra call beyond the five order calls. It takes a BarogoFeeResult by
    // reference and forwards it unchanged.
    int ShopInfo(BarogoFeeResult& r, AgencyResultText& result) override {
        return BarogoShopInfo(r, result);
    }
    int DeliverySubmit(BarogoDeliveryRequest& r, std::string& requestText,
                       AgencyResultText& result) override {
        return BarogoDeliverySubmit(r, requestText, result);
    }
    int DeliveryModify(BarogoModifyRequest& r, std::string& requestText,
                       AgencyResultText& result) override {
        return BarogoDeliveryModify(r, requestText, result);
    }
    int DeliveryCancel(BarogoCancelRequest& r, AgencyResultText& result) override {
        return BarogoDeliveryCancel(r, result);
    }
    int DeliveryStatusSearch(BarogoStatusRequest& r, AgencyResultText& result) override {
        return BarogoDeliveryStatusSearch(r, result);
    }
};

class SaenggakdaeroDispatchClient : public SaenggakdaeroClient, public SaenggakdaeroStoreLinking {
  public:
    // Besides the request, every order call takes the agency record, and cancel also takes the
    // order record. The caller has to supply them on each call because this client keeps no state.
    int DeliveryFeeCheck(FeeRequest& r, AgencyInfo agency, std::string& reply) override {
        return SaenggakdaeroDeliveryFeeCheck(r, agency, reply);
    }
    int DeliverySubmit(DeliveryRequest& r, AgencyInfo agency, std::string& reply) override {
        return SaenggakdaeroDeliverySubmit(r, agency, reply);
    }
    int DeliveryModify(DeliveryRequest& r, AgencyInfo agency, std::string& reply) override {
        return SaenggakdaeroDeliveryModify(r, agency, reply);
    }
    // Cancel is the only call here that also receives the OrderRecord.
    int DeliveryCancel(DeliveryCancelRequest& r, AgencyInfo agency, OrderRecord order,
                       std::string& reply) override {
        return SaenggakdaeroDeliveryCancel(r, agency, order, reply);
    }
    int DeliveryStatusSearch(DeliveryStatusRecord& r, AgencyInfo agency,
                             std::string& reply) override {
        return SaenggakdaeroDeliveryStatusSearch(r, agency, reply);
    }
    // The search is keyed on a business number; the link takes three codes, passed in the order
    // ccCode, shopCode, linkCode.
    int StoreSearch(const std::string& bizNo, CandidateList<StoreSearchRecord>& rows,
                    AgencyResultText& result) override {
        return SaenggakdaeroStoreSearch(bizNo, rows, result);
    }
    int StoreLink(const std::string& ccCode, const std::string& shopCode,
                  const std::string& linkCode, AgencyResultText& result) override {
        return SaenggakdaeroStoreLink(ccCode, shopCode, linkCode, result);
    }
};

constexpr TextFamilyCalls kDelionCalls{DelionDeliveryFeeCheck, DelionDeliverySubmit,
                                       DelionDeliveryModify, DelionDeliveryCancel,
                                       DelionDeliveryStatusSearch};

// StoreSearch fills a flat AgencyStoreList instead of a CandidateList. StoreLink pairs the store
// code with the shared store code.
class DelionDispatchClient : public TextFamilyClient<kDelionCalls>, public DelionStoreLinking {
  public:
    int StoreSearch(const std::string& keyword, AgencyStoreList& rows,
                    AgencyResultText& result) override {
        return DelionStoreSearch(keyword, rows, result);
    }
    int StoreLink(const std::string& storeCode, const std::string& shareStoreCode,
                  AgencyResultText& result) override {
        return DelionStoreLink(storeCode, shareStoreCode, result);
    }
};

// Two extra calls, StatusSubmit and StatusCancel, reuse the submit and cancel request types. All
// nine overrides forward unchanged.
class MoacallDispatchClient : public MoacallClient, public MoacallStoreLinking {
  public:
    int DeliveryFeeCheck(MoacallFeeRequest& r, AgencyResultText& result) override {
        return MoacallDeliveryFeeCheck(r, result);
    }
    int DeliverySubmit(MoacallDeliveryRequest& r, std::string& requestText,
                       AgencyResultText& result) override {
        return MoacallDeliverySubmit(r, requestText, result);
    }
    int StatusSubmit(MoacallDeliveryRequest& r, AgencyResultText& result) override {
        return MoacallStatusSubmit(r, result);
    }
    int DeliveryModify(MoacallDeliveryRequest& r, std::string& requestText,
                       AgencyResultText& result) override {
        return MoacallDeliveryModify(r, requestText, result);
    }
    int DeliveryCancel(MoacallCancelRequest& r, AgencyResultText& result) override {
        return MoacallDeliveryCancel(r, result);
    }
    int StatusCancel(MoacallCancelRequest& r, AgencyResultText& result) override {
        return MoacallStatusCancel(r, result);
    }
    int DeliveryStatusSearch(MoacallStatusRequest& r, AgencyResultText& result) override {
        return MoacallDeliveryStatusSearch(r, result);
    }
    int StoreSearch(const std::string& bizNo, CandidateList<StoreSearchRecord>& rows,
                    AgencyResultText& result) override {
        return MoacallStoreSearch(bizNo, rows, result);
    }
    // storeCode is a non-const reference here, unlike the other families' link calls, so the
    // callee is able to rewrite the caller's store code.
    int StoreLink(std::string& storeCode, const std::string& moacallCode,
                  AgencyResultText& result) override {
        return MoacallStoreLink(storeCode, moacallCode, result);
    }
};

constexpr TextFamilyCalls kMannaPlanetCalls{MannaPlanetDeliveryFeeCheck, MannaPlanetDeliverySubmit,
                                            MannaPlanetDeliveryModify, MannaPlanetDeliveryCancel,
                                            MannaPlanetDeliveryStatusSearch};

// Its StoreLink takes storeCode, spare, posStoreCode, whereas VorlanDlvyDispatchClient's takes
// spare first. Keep each order as written when moving code between the two.
class MannaPlanetDispatchClient : public TextFamilyClient<kMannaPlanetCalls>,
                                  public MannaPlanetStoreLinking {
  public:
    int StoreSearch(const std::string& searchText, AgencyStoreList& rows,
                    AgencyResultText& result) override {
        return MannaPlanetStoreSearch(searchText, rows, result);
    }
    int StoreLink(const std::string& storeCode, const std::string& spare,
                  const std::string& posStoreCode, AgencyResultText& result) override {
        return MannaPlanetStoreLink(storeCode, spare, posStoreCode, result);
    }
};

}  // namespace

// Each registration hands the registry a freshly heap-allocated client through a unique_ptr.
// Modoocall has no class of its own and is registered as the bare template over its table. Each
// client that has a store-linking base serves both interfaces from this one object.
void RegisterBuiltAgencyClients() {
    RegisterAgencyClient(AgencyFamily::VorlanDlvy, std::make_unique<VorlanDlvyDispatchClient>());
    RegisterAgencyClient(AgencyFamily::CombineNet, std::make_unique<CombineNetDispatchClient>());
    RegisterAgencyClient(AgencyFamily::Beyond, std::make_unique<BeyondDispatchClient>());
    RegisterAgencyClient(AgencyFamily::Daligo, std::make_unique<DaligoDispatchClient>());
    RegisterAgencyClient(AgencyFamily::Roadvoy, std::make_unique<RoadvoyDispatchClient>());
    RegisterAgencyClient(AgencyFamily::Vroong, std::make_unique<VroongDispatchClient>());
    RegisterAgencyClient(AgencyFamily::Modoocall,
                         std::make_unique<TextFamilyClient<kModoocallCalls>>());
    RegisterAgencyClient(AgencyFamily::CPlusNSoft, std::make_unique<CPlusNSoftDispatchClient>());
    RegisterAgencyClient(AgencyFamily::Barogo, std::make_unique<BarogoDispatchClient>());
    RegisterAgencyClient(AgencyFamily::Saenggakdaero,
                         std::make_unique<SaenggakdaeroDispatchClient>());
    RegisterAgencyClient(AgencyFamily::Delion, std::make_unique<DelionDispatchClient>());
    RegisterAgencyClient(AgencyFamily::Moacall, std::make_unique<MoacallDispatchClient>());
    RegisterAgencyClient(AgencyFamily::MannaPlanet, std::make_unique<MannaPlanetDispatchClient>());
}
