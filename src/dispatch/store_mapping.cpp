#include "dispatch/store_mapping.h"

#include <json/value.h>

#include "core/endpoints.h"
#include "core/http.h"
#include "core/json.h"
#include "core/log.h"
#include "db/agency_link_dao.h"
#include "platform/platform_server.h"

DeliveryAgencyList* g_pDeliveryList = nullptr;

namespace {

bool Present(const Json::Value& body, const char* name) {
    return body.isObject() && body.isMember(name) && !body[name].isNull();
}

}  // namespace

int DlvyStoreMappingSearch(const CZentoba& session, DeliveryAgencyList& list) {
    const std::string appKey = GetAppKey(AppKeyRow::PlatformServer);
    for (auto& link : list) {
        if (!link || link->link_state != "R") continue;

        const std::string traceNo = MakeTraceNo();
        HttpRequest req;
        SetStoreMappingEndpoint(
            req, "",
            ComposeEnvelope(appKey, traceNo, kServiceStoreMappingSearch,
                            {{"AGENCY_NAME", link->agency_name}, {"LINK_CODE", link->link_code}}));
        std::string reply, code, message;
        // A failed exchange leaves no reply, which the header check refuses.
        req.SendHttpRequest(kStoreMappingTarget.https, kStoreMappingTarget.port, reply, code,
                            message);

        EnvelopeReply envelope(reply);
        try {
            if (int failed = envelope.Check(traceNo, false); failed != 0) return failed;
            const Json::Value& body = envelope.Body();
            if (Present(body, "POS_LINK_CODE"))
                link->link_code = RequireString(body, "POS_LINK_CODE");
            if (Present(body, "LINK_STATUS")) link->link_state = RequireString(body, "LINK_STATUS");
        } catch (const JsonDecodeError& e) {
            // What was read before stays; the poll goes on with the next link.
            LogPrint('e', "Parsing DlvyStoreMappingSearch Result fail.[%s]", e.Member().c_str());
        }
        // A code that changed while the link still waits is kept in memory only.
        if (link->link_state == "L") link->is_modified = 1;
    }

    std::string err;
    ModifyDeliveryDao(session, list, &err);
    return 0;
}
