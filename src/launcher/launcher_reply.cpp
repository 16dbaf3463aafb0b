/*
 * Checks a platform server reply's envelope before its body is read. Has tells whether a member
 * holds a non-null value, and CheckServerReply uses it to test header, trace number and body in
 * turn, recording the header's codes in the update record.
 */
#include "launcher/launcher_reply.h"

#include "core/json.h"
#include "db/database.h"
#include "platform/platform_server.h"

namespace launcher {

bool Has(const Json::Value& holder, const char* name) {
    // A root that parsed to null has no members, so the caller reports a missing header rather
    // than a decode error.
    if (holder.isNull()) return false;
    if (!holder.isObject())
        throw JsonDecodeError("", std::string("holder of \"") + name + "\" is no object");
    return !holder.get(name, Json::Value()).isNull();
}

int CheckServerReply(const Json::Value& root, const std::string& traceNoSent, UpdateInfo& info,
                     bool resCodeDecides) {
    if (!Has(root, "header")) {
        info.res_code = kResHeaderNull;
        info.res_msg = kResHeaderNullMsg;
        return kEnvelopeHeaderNull;
    }
    const Json::Value& header = RequireObject(root, "header");
    const std::string replyTraceNo = OptionalString(header, "TRACE_NO");
    info.service_code = OptionalString(header, "SERVICE_CODE");
    info.res_msg = OptionalString(header, "RES_MSG");
    info.res_code = OptionalString(header, "RES_CODE");
    // Returns before the TRACE_NO comparison, so the record keeps the server's own RES_CODE and
    // RES_MSG.
    if (resCodeDecides)
        if (const int result = TextToInt(info.res_code); result != 0) return result;
    // Overwrites the header's codes just copied, so the record names the local failure.
    if (replyTraceNo != traceNoSent) {
        info.res_code = kResDifferentTraceNo;
        info.res_msg = kResDifferentTraceNoMsg;
        return kEnvelopeDifferentTraceNo;
    }
    if (!Has(root, "body")) {
        info.res_code = kResBodyNull;
        info.res_msg = kResBodyNullMsg;
        return kEnvelopeBodyNull;
    }
    return 0;
}

}  // namespace launcher
