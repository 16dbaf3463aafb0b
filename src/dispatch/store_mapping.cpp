#include "dispatch/store_mapping.h"

#include <json/value.h>

#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "core/http.h"
#include "core/json.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "db/agency_link_dao.h"
#include "dispatch/dispatch_frame.h"
#include "platform/platform_server.h"
#include "platform/shared_state.h"

DeliveryAgencyList* g_pDeliveryList = nullptr;

namespace {

bool Present(const Json::Value& body, const char* name) {
    return body.isObject() && body.isMember(name) && !body[name].isNull();
}

// A member of the header, null when it is absent or the header is no object.
const Json::Value& HeaderMember(const EnvelopeReply& envelope, const char* name) {
    const Json::Value& header = envelope.Header();
    if (!header.isObject()) return Json::Value::nullSingleton();
    const Json::Value* member = header.find(name, name + std::char_traits<char>::length(name));
    return member ? *member : Json::Value::nullSingleton();
}

// AGENCY_NAME, then those of `optional` that are set, in their order, and STORE_BIZ_NO last.
EnvelopeMembers MappingBody(const std::string& agencyName,
                            std::initializer_list<EnvelopeMembers::value_type> optional,
                            const std::string& bizNo) {
    EnvelopeMembers body{{"AGENCY_NAME", agencyName}};
    for (const auto& member : optional)
        if (!member.second.empty()) body.push_back(member);
    body.emplace_back("STORE_BIZ_NO", bizNo);
    return body;
}

// One REQ or ADD exchange: the envelope of `service`, the header and body checks, then `read`
// over the body. A refusal's RES_CODE and RES_MSG go to verdict.code and verdict.message, and
// what the exchange brought when no reply decided to verdict.exchangeCode.
template <class Read>
int ExchangeMapping(const char* name, const char* service, const EnvelopeMembers& body,
                    AgencyResultText& verdict, Read read) {
    const std::string traceNo = MakeTraceNo();
    HttpRequest req;
    SetStoreMappingEndpoint(
        req, "", ComposeEnvelope(GetAppKey(AppKeyRow::PlatformServer), traceNo, service, body));
    std::string reply, status, message;
    const int sent = req.SendHttpRequest(kStoreMappingTarget.https, kStoreMappingTarget.port, reply,
                                         status, message);

    EnvelopeReply envelope(reply);
    int result = 0;
    std::string cause;
    verdict = {};
    if (!envelope.HasHeader()) {
        result = kEnvelopeHeaderNull;
        cause = sent != 0 ? message : std::string(kResHeaderNullMsg);
        verdict.exchangeCode = sent != 0 ? ExchangeCodeOf(sent, status) : kUnreadableReply;
    } else if (const Json::Value& replyTraceNo = HeaderMember(envelope, "TRACE_NO");
               !replyTraceNo.isString() || replyTraceNo.asString() != traceNo) {
        // A header that names no trace number answers no request of ours either.
        result = kEnvelopeDifferentTraceNo;
        cause = kResDifferentTraceNoMsg;
        verdict.exchangeCode = kUnreadableReply;
    } else if (const Json::Value& code = HeaderMember(envelope, "RES_CODE");
               code.isString() && dispatch::ToInt(code.asString()) != 0) {
        result = dispatch::ToInt(code.asString());
        const Json::Value& resMsg = HeaderMember(envelope, "RES_MSG");
        verdict.code = code.asString();
        verdict.message = resMsg.isString() ? resMsg.asString() : std::string();
        // The server's words are no part of the line: they may quote what the store sent; its
        // code shows as a code.
        cause = CodeForLog(verdict.code) + " " + WordsForLog(verdict.message);
    } else if (!envelope.HasBody()) {
        result = kEnvelopeBodyNull;
        cause = kResBodyNullMsg;
        verdict.exchangeCode = kUnreadableReply;
    }
    if (result != 0) {
        dispatch::LogFailureLine(name, result, verdict.code, cause);
        return result;
    }
    try {
        read(envelope.Body());
    } catch (const JsonDecodeError& e) {
        // What was read before stays; the request itself was taken.
        LogPrint('e', "Parsing %s Result fail.[%s]", name, e.Member().c_str());
    }
    return 0;
}

}  // namespace

int DlvyStoreMappingReq(const StoreMappingRequest& r, AgencyResultText& result) {
    const EnvelopeMembers body = MappingBody(r.agency_name,
                                             {{"STORE_ADDR", r.store_addr},
                                              {"STORE_NAME", r.store_name},
                                              {"STORE_NUM", r.store_num},
                                              {"STORE_CODE", r.store_code},
                                              {"OWNER_NAME", r.owner_name},
                                              {"LINK_CODE", r.link_code},
                                              {"BRANCH_NAME", r.branch_name},
                                              {"STORE_PHONE", r.store_phone},
                                              {"STORE_MOBILE", r.store_mobile}},
                                             r.store_biz_no);
    AgencyResultText verdict;
    return ExchangeMapping("DlvyStoreMappingReq", kServiceStoreMappingReq, body, verdict,
                           [&result](const Json::Value& reply) {
                               if (Present(reply, "POS_LINK_CODE"))
                                   result.code = RequireString(reply, "POS_LINK_CODE");
                               if (Present(reply, "LINK_STATUS"))
                                   result.message = RequireString(reply, "LINK_STATUS");
                           });
}

int DlvyStoreMappingAdd(const StoreMappingAddRequest& r, AgencyResultText& answer) {
    const EnvelopeMembers body = MappingBody(r.agency_name,
                                             {{"STORE_NAME", r.store_name},
                                              {"STORE_NUM", r.store_num},
                                              {"STORE_CODE", r.store_code},
                                              {"OWNER_NAME", r.owner_name},
                                              {"LINK_CODE", r.link_code},
                                              {"BRANCH_NAME", r.branch_name},
                                              {"STORE_PHONE", r.store_phone},
                                              {"STORE_MOBILE", r.store_mobile},
                                              {"STORE_ADDR", r.store_addr}},
                                             r.store_biz_no);
    return ExchangeMapping("DlvyStoreMappingAdd", kServiceStoreMappingAdd, body, answer,
                           [](const Json::Value&) {});
}

int DlvyStoreMappingSearch(const CZentoba& session, DeliveryAgencyList& list) {
    const std::string appKey = GetAppKey(AppKeyRow::PlatformServer);
    // The waiting links are noted under the list's lock and asked about without it: the
    // settings pages and the reload of the lists never wait for the platform server.
    struct Waiting {
        int dlvy_id;
        std::string agency_name;
        std::string link_code;
    };
    std::vector<Waiting> waiting;
    {
        std::lock_guard lock(g_csDeliveryList);
        for (const auto& link : list)
            if (link && link->link_state == "R")
                waiting.push_back({link->dlvy_id, link->agency_name, link->link_code});
    }

    for (const Waiting& w : waiting) {
        const std::string traceNo = MakeTraceNo();
        HttpRequest req;
        SetStoreMappingEndpoint(
            req, "",
            ComposeEnvelope(appKey, traceNo, kServiceStoreMappingSearch,
                            {{"AGENCY_NAME", w.agency_name}, {"LINK_CODE", w.link_code}}));
        std::string reply, code, message;
        // A failed exchange leaves no reply, which the header check refuses.
        req.SendHttpRequest(kStoreMappingTarget.https, kStoreMappingTarget.port, reply, code,
                            message);

        EnvelopeReply envelope(reply);
        std::optional<std::string> linkCode, linkState;
        try {
            if (int failed = envelope.Check(traceNo, false); failed != 0) return failed;
            const Json::Value& body = envelope.Body();
            if (Present(body, "POS_LINK_CODE")) linkCode = RequireString(body, "POS_LINK_CODE");
            if (Present(body, "LINK_STATUS")) linkState = RequireString(body, "LINK_STATUS");
        } catch (const JsonDecodeError& e) {
            // What was read before stays; the poll goes on with the next link.
            LogPrint('e', "Parsing DlvyStoreMappingSearch Result fail.[%s]", e.Member().c_str());
        }

        // Into the link found again by its row, when it still waits as it did.
        std::lock_guard lock(g_csDeliveryList);
        for (auto& link : list) {
            if (!link || link->dlvy_id != w.dlvy_id || link->link_state != "R" ||
                link->agency_name != w.agency_name || link->link_code != w.link_code)
                continue;
            if (linkCode) link->link_code = *linkCode;
            if (linkState) link->link_state = *linkState;
            // A code that changed while the link still waits is kept in memory only.
            if (link->link_state == "L") link->is_modified = 1;
            break;
        }
    }

    std::lock_guard lock(g_csDeliveryList);
    std::string err;
    ModifyDeliveryDao(session, list, &err);
    return 0;
}
