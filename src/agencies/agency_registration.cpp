#include "agencies/agency_registration.h"

#include <memory>

#include "agencies/beyond.h"
#include "agencies/combinenet.h"
#include "agencies/vorlan_dlvy.h"
#include "dispatch/agency_clients.h"

namespace {

// One relay object per call: its server and key belong to the call's agency.
class VorlanDlvyDispatchClient : public TextAgencyClient {
  public:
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
};

class CombineNetDispatchClient : public TextAgencyClient, public CombineNetStoreLinking {
  public:
    int DeliveryFeeCheck(FeeRequest& r, std::string& reply) override {
        return CombineNetDeliveryFeeCheck(r, reply);
    }
    int DeliverySubmit(DeliveryRequest& r, std::string& reply) override {
        return CombineNetDeliverySubmit(r, reply);
    }
    int DeliveryModify(DeliveryRequest& r, std::string& reply) override {
        return CombineNetDeliveryModify(r, reply);
    }
    int DeliveryCancel(DeliveryCancelRequest& r, std::string& reply) override {
        return CombineNetDeliveryCancel(r, reply);
    }
    int DeliveryStatusSearch(DeliveryStatusRecord& r, std::string& reply) override {
        return CombineNetDeliveryStatusSearch(r, reply);
    }
    int StoreSearch(int brand, const std::string& keyword, CandidateList<CombineNetStoreInfo>& rows,
                    AgencyResultText& result) override {
        return CombineNetStoreSearch(brand, keyword, rows, result);
    }
    int StoreLink(int brand, const std::string& storeCode, const std::string& linkCode,
                  AgencyResultText& result) override {
        return CombineNetStoreLink(brand, storeCode, linkCode, result);
    }
};

class BeyondDispatchClient : public TextAgencyClient, public BeyondStoreLinking {
  public:
    int DeliveryFeeCheck(FeeRequest& r, std::string& reply) override {
        return BeyondDeliveryFeeCheck(r, reply);
    }
    int DeliverySubmit(DeliveryRequest& r, std::string& reply) override {
        return BeyondDeliverySubmit(r, reply);
    }
    int DeliveryModify(DeliveryRequest& r, std::string& reply) override {
        return BeyondDeliveryModify(r, reply);
    }
    int DeliveryCancel(DeliveryCancelRequest& r, std::string& reply) override {
        return BeyondDeliveryCancel(r, reply);
    }
    int DeliveryStatusSearch(DeliveryStatusRecord& r, std::string& reply) override {
        return BeyondDeliveryStatusSearch(r, reply);
    }
    int StoreSearch(int brand, const std::string& searchText, CandidateList<BeyondStoreInfo>& rows,
                    AgencyResultText& result) override {
        return BeyondStoreSearch(brand, searchText, rows, result);
    }
    int StoreLink(int brand, const std::string& storeCode, const std::string& linkCode, bool link,
                  AgencyResultText& result) override {
        return BeyondStoreLink(brand, storeCode, linkCode, link, result);
    }
};

}  // namespace

void RegisterBuiltAgencyClients() {
    RegisterAgencyClient(AgencyFamily::VorlanDlvy, std::make_unique<VorlanDlvyDispatchClient>());
    RegisterAgencyClient(AgencyFamily::CombineNet, std::make_unique<CombineNetDispatchClient>());
    RegisterAgencyClient(AgencyFamily::Beyond, std::make_unique<BeyondDispatchClient>());
}
