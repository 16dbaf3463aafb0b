// The maker's platform server's envelope as Zentoba Plus reads it: the checks of a checking
// sender on their own, the update check, the report of finished orders (two orders, one
// reply each), the store-mapping poll (two waiting links, one reply each), and the store
// linking's mapping request and addition.
#include <memory>

#include "core/agency_link_record.h"
#include "core/json.h"
#include "core/session_records.h"
#include "dispatch/store_mapping.h"
#include "fuzz_support.h"
#include "platform/platform_server.h"
#include "platform/update_check.h"
#include "platform_session.h"

namespace {

// Builds an order with an id, a status, order, completion and cancel times and a total price. Both
// the completion and the cancel time are set whatever the status, so the E order and the C order
// each carry both.
std::unique_ptr<OrderRecord> FinishedOrder(const char* odIdx, const char* status) {
    auto order = std::make_unique<OrderRecord>();
    order->app_order_id = odIdx;
    order->order_status = status;
    order->order_datetime = "2026-03-14 11:58:02";
    order->order_cplt_datetime = "2026-03-14 12:40:13";
    order->order_cancel_datetime = "2026-03-14 12:05:00";
    order->delivery.order_total_price = "21000";
    return order;
}

// Builds a link of store 1 under the given id, with link state "R"; the poll gets two of these,
// ids 1 and 2.
std::unique_ptr<DeliveryAgencyRecord> WaitingLink(int id) {
    auto link = std::make_unique<DeliveryAgencyRecord>();
    link->dlvy_id = id;
    link->comp_id = 1;
    link->agency_name = "배달요";
    link->agency_nick = "강남";
    link->agency_code = "배달요강남";
    link->link_state = "R";
    return link;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    CZentoba account = FuzzAccount();
    // Index 3, mapping, has no case of its own, so it falls to default, the store-mapping poll;
    // cases 4 and 5 are mapping_req and mapping_add.
    switch (input.Pick({"check", "update", "report", "mapping", "mapping_req", "mapping_add"})) {
        case 0: {
            // Check runs with the fixed trace number and true, and Body is read only when Check
            // returns 0. A JsonDecodeError from either call is caught and ignored, so a malformed
            // body ends the run quietly instead of failing it.
            EnvelopeReply reply(input.TakePart());
            try {
                if (reply.Check(kFuzzTraceNo, true) == 0) reply.Body();
            } catch (const JsonDecodeError&) {
            }
            break;
        }
        case 1: {
            UpdateInfo info;
            info.CERT_KEY = "CERT-FUZZ";
            // CheckUpdateInfo gets the certificate key and a version list holding a single
            // program.
            info.versions = {{"Zentoba Plus.exe", "1.57.0"}};
            CheckUpdateInfo(info);
            break;
        }
        case 2: {
            ReportMap orders;
            orders.emplace(1, FinishedOrder("7001", "E"));
            orders.emplace(2, FinishedOrder("7002", "C"));
            // The report receives a pointer to the map holding the E and C orders, keyed 1 and 2.
            account.SetVorlanOrderChange(&orders);
            break;
        }
        case 4: {
            StoreMappingRequest request;
            request.agency_name = "배달요";
            request.store_biz_no = "220-81-12345";
            request.store_name = "분식나라";
            request.store_phone = "02-555-0101";
            AgencyResultText result;
            // Only agency, business number, name and phone are set; the result text is not
            // inspected.
            DlvyStoreMappingReq(request, result);
            break;
        }
        case 5: {
            StoreMappingAddRequest request;
            request.agency_name = "배달요";
            request.link_code = "POS-77";
            request.store_biz_no = "220-81-12345";
            AgencyResultText answer;
            // Unlike the mapping request, the addition's return value is passed to NotLookedAt.
            NotLookedAt(DlvyStoreMappingAdd(request, answer));
            break;
        }
        default: {
            DeliveryAgencyList links;
            links.push_back(WaitingLink(1));
            links.push_back(WaitingLink(2));
            // The poll is handed the account and both waiting links, so one run can meet two
            // replies.
            DlvyStoreMappingSearch(account, links);
            break;
        }
    }
    return 0;
}
