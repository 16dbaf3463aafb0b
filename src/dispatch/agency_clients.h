#pragma once
#include <memory>
#include <string>

#include "core/order_record.h"
#include "core/session_records.h"
#include "dispatch/delivery_records.h"

// The agency clients as the dispatchers see them: one interface per family, every operation
// returning 0 on success, and one registry in which each family's client is installed once
// at start-up. A family without an installed client is a failure of the call that needs it
// (logged, with a failure reply), never a crash.
//
// A client is a thin class over its family's exchanges:
//
//   class BarogoDispatchClient : public BarogoClient {
//       int DeliveryCancel(BarogoCancelRequest& r, AgencyResultText& res) override {
//           return BarogoDeliveryCancel(r, res);
//       }
//       ...
//   };
//   RegisterAgencyClient(AgencyFamily::Barogo, std::make_unique<BarogoDispatchClient>());
//
// The dispatchers call the registered client from the main window's thread (fee check,
// submit, modify, cancel) and from the delivery status thread (status search), one call at a
// time per thread; a client keeps no state between calls and takes no lock of its own.

// The thirteen families, in the order the dispatchers test their names.
enum class AgencyFamily {
    Moacall,
    Vroong,
    Daligo,
    Roadvoy,
    Barogo,
    CPlusNSoft,
    Saenggakdaero,
    Modoocall,
    CombineNet,
    Beyond,
    Delion,
    VorlanDlvy,  // the maker's relay for twelve agencies
    MannaPlanet,
};

const char* AgencyFamilyName(AgencyFamily family);

class AgencyClient {
  public:
    virtual ~AgencyClient() = default;
};

// ---- Families whose reply the dispatcher writes from their records ---------------------------
//
// A submit and a modify hand back, in requestText, the request the agency took, which the
// dispatcher logs encrypted (DLVY_REQ_MSG, DLVY_MOD_MSG).

class MoacallClient : public AgencyClient {
  public:
    [[nodiscard]] virtual int DeliveryFeeCheck(MoacallFeeRequest& request,
                                               AgencyResultText& result) = 0;
    // requestText receives the JSON text sent, on success.
    [[nodiscard]] virtual int DeliverySubmit(MoacallDeliveryRequest& request,
                                             std::string& requestText,
                                             AgencyResultText& result) = 0;
    // Registers a submitted delivery at the status store.
    [[nodiscard]] virtual int StatusSubmit(MoacallDeliveryRequest& request,
                                           AgencyResultText& result) = 0;
    [[nodiscard]] virtual int DeliveryModify(MoacallDeliveryRequest& request,
                                             std::string& requestText,
                                             AgencyResultText& result) = 0;
    [[nodiscard]] virtual int DeliveryCancel(MoacallCancelRequest& request,
                                             AgencyResultText& result) = 0;
    // Withdraws a cancelled delivery from the status store.
    [[nodiscard]] virtual int StatusCancel(MoacallCancelRequest& request,
                                           AgencyResultText& result) = 0;
    [[nodiscard]] virtual int DeliveryStatusSearch(MoacallStatusRequest& request,
                                                   AgencyResultText& result) = 0;
};

class VroongClient : public AgencyClient {
  public:
    [[nodiscard]] virtual int DeliveryFeeCheck(VroongFeeRequest& request,
                                               AgencyErrorRecord& error) = 0;
    [[nodiscard]] virtual int DeliverySubmit(VroongSubmitRequest& request, std::string& requestText,
                                             AgencyErrorRecord& error) = 0;
    // One change, the one whose flag is set.
    [[nodiscard]] virtual int DeliveryModify(VroongModifyRequest& request, std::string& requestText,
                                             AgencyErrorRecord& error) = 0;
    [[nodiscard]] virtual int DeliveryCancel(VroongCancelRequest& request,
                                             AgencyErrorRecord& error) = 0;
    [[nodiscard]] virtual int DeliveryStatusSearch(VroongStatusRequest& request,
                                                   AgencyErrorRecord& error) = 0;
};

// brand: 1 달리고, 2 슈퍼히어로, 3 티앤비, 4 젠딜리 칸 샵앤콜 블랙링크 배달청이, 5 영웅배송,
// 6 국민라이더스 국대라이더스, 7 푸드바이크, 8 베스트웨이 (DaligoBrandIndex).
class DaligoClient : public AgencyClient {
  public:
    [[nodiscard]] virtual int DeliveryFeeCheck(int brand, DaligoFeeRequest& request,
                                               AgencyResult& result) = 0;
    [[nodiscard]] virtual int DeliverySubmit(int brand, DaligoSubmitRequest& request,
                                             std::string& requestText, AgencyResult& result) = 0;
    [[nodiscard]] virtual int DeliveryModify(int brand, DaligoModifyRequest& request,
                                             std::string& requestText, AgencyResult& result) = 0;
    [[nodiscard]] virtual int DeliveryCancel(int brand, DaligoCancelRequest& request,
                                             AgencyResult& result) = 0;
    [[nodiscard]] virtual int DeliveryStatusSearch(int brand, DaligoStatusRequest& request,
                                                   AgencyResult& result) = 0;
};

class RoadvoyClient : public AgencyClient {
  public:
    [[nodiscard]] virtual int DeliveryFeeCheck(RoadvoyFeeRequest& request,
                                               AgencyResult& result) = 0;
    [[nodiscard]] virtual int DeliverySubmit(RoadvoyDeliveryRequest& request,
                                             std::string& requestText, AgencyResult& result) = 0;
    [[nodiscard]] virtual int DeliveryModify(RoadvoyDeliveryRequest& request,
                                             std::string& requestText, AgencyResult& result) = 0;
    [[nodiscard]] virtual int DeliveryCancel(RoadvoyCancelRequest& request,
                                             AgencyResult& result) = 0;
    [[nodiscard]] virtual int DeliveryStatusSearch(RoadvoyStatusRequest& request,
                                                   AgencyResult& result) = 0;
};

class BarogoClient : public AgencyClient {
  public:
    [[nodiscard]] virtual int DeliveryFeeCheck(BarogoFeeRequest& request,
                                               AgencyResultText& result) = 0;
    // The second call of a fee check: pickup choices and reception status.
    [[nodiscard]] virtual int ShopInfo(BarogoFeeResult& request, AgencyResultText& result) = 0;
    [[nodiscard]] virtual int DeliverySubmit(BarogoDeliveryRequest& request,
                                             std::string& requestText,
                                             AgencyResultText& result) = 0;
    [[nodiscard]] virtual int DeliveryModify(BarogoModifyRequest& request, std::string& requestText,
                                             AgencyResultText& result) = 0;
    [[nodiscard]] virtual int DeliveryCancel(BarogoCancelRequest& request,
                                             AgencyResultText& result) = 0;
    [[nodiscard]] virtual int DeliveryStatusSearch(BarogoStatusRequest& request,
                                                   AgencyResultText& result) = 0;
};

// appType: 1 디플러스, 2 해드림 and 빨리와 (CPlusNSoftAppType).
class CPlusNSoftClient : public AgencyClient {
  public:
    [[nodiscard]] virtual int DeliveryFeeCheck(int appType, CPlusNSoftFeeRequest& request,
                                               AgencyResultText& result) = 0;
    [[nodiscard]] virtual int DeliverySubmit(int appType, CPlusNSoftSubmitRequest& request,
                                             std::string& requestText,
                                             AgencyResultText& result) = 0;
    [[nodiscard]] virtual int DeliveryModify(int appType, CPlusNSoftModifyRequest& request,
                                             std::string& requestText,
                                             AgencyResultText& result) = 0;
    [[nodiscard]] virtual int DeliveryCancel(int appType, CPlusNSoftCancelRequest& request,
                                             AgencyResultText& result) = 0;
    [[nodiscard]] virtual int DeliveryStatusSearch(int appType, CPlusNSoftStatusRequest& request,
                                                   AgencyResultText& result) = 0;
};

// ---- Families that write the whole reply text themselves ------------------------------------
//
// RESULT_CODE, MESSAGE, AGENCY_CODE and the operation's tags, on success and on failure,
// through AppendTag (core/tagged_text.h). Submit fills request_text and answered_dlvy_code
// of the DeliveryRequest, modify request_text; the status search fills state, rider, fees, pay
// class and amounts of the record on success, result_code and result_message on failure.

// Modoocall, CombineNet, Beyond, Delion, the relay (VorlanDlvy) and MannaPlanet.
class TextAgencyClient : public AgencyClient {
  public:
    [[nodiscard]] virtual int DeliveryFeeCheck(FeeRequest& request, std::string& reply) = 0;
    [[nodiscard]] virtual int DeliverySubmit(DeliveryRequest& request, std::string& reply) = 0;
    // Never called for Modoocall, which offers no modify: the dispatcher answers for it.
    [[nodiscard]] virtual int DeliveryModify(DeliveryRequest& request, std::string& reply) = 0;
    [[nodiscard]] virtual int DeliveryCancel(DeliveryCancelRequest& request,
                                             std::string& reply) = 0;
    [[nodiscard]] virtual int DeliveryStatusSearch(DeliveryStatusRecord& request,
                                                   std::string& reply) = 0;
};

// Saenggakdaero also gets the linked agency's record, and in a cancel the order.
class SaenggakdaeroClient : public AgencyClient {
  public:
    [[nodiscard]] virtual int DeliveryFeeCheck(FeeRequest& request, AgencyInfo agency,
                                               std::string& reply) = 0;
    [[nodiscard]] virtual int DeliverySubmit(DeliveryRequest& request, AgencyInfo agency,
                                             std::string& reply) = 0;
    [[nodiscard]] virtual int DeliveryModify(DeliveryRequest& request, AgencyInfo agency,
                                             std::string& reply) = 0;
    [[nodiscard]] virtual int DeliveryCancel(DeliveryCancelRequest& request, AgencyInfo agency,
                                             OrderRecord order, std::string& reply) = 0;
    [[nodiscard]] virtual int DeliveryStatusSearch(DeliveryStatusRecord& request, AgencyInfo agency,
                                                   std::string& reply) = 0;
};

// ---- Registry ----------------------------------------------------------------------------------

// Installs the family's client in place of any earlier one (null removes it). A client that
// does not implement the family's interface is refused: false and an ERROR line. A call in
// progress keeps the client it started with.
bool RegisterAgencyClient(AgencyFamily family, std::unique_ptr<AgencyClient> client);

// The family's client as its interface, or null when none is installed.
std::shared_ptr<AgencyClient> FindAgencyClient(AgencyFamily family);
template <class Client>
std::shared_ptr<Client> FindAgencyClient(AgencyFamily family) {
    return std::dynamic_pointer_cast<Client>(FindAgencyClient(family));
}
