#include <json/value.h>

#include <algorithm>

#include "core/endpoints.h"
#include "core/hardware_id.h"
#include "core/http.h"
#include "core/json.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/session_records.h"
#include "platform/zentoba_reply.h"

int CZentoba::ZentobaLogout() const {
    HardwareId hardware;
    GetHardwareId(hardware);
    std::string deviceUuid = hardware.mac_address;
    std::erase(deviceUuid, '-');

    HttpRequest req;
    SetPlatformLogoutEndpoint(req, "", PlatformAccountForm(ID, PW, deviceUuid));
    // The form carries the password: it goes the way the sign-in goes.
    const EndpointTarget target = PlatformAccountTarget();
    std::string response, code, message, transport;
    int result =
        req.SendHttpRequest(target.https, target.port, response, code, message, &transport);
    LogPrint('i', "ZentobaLogout API CALL");
    if (result != 0) {
        // The program ends all the same; whoever looks into a session the platform still
        // holds finds where the sign-out went and why it did not arrive.
        LogPrint('w', "[ZentobaLogout] %s %s%s failed [%d] %s: %s", req.verb.c_str(),
                 req.host.c_str(), req.path.c_str(), result, message.c_str(), transport.c_str());
        return result;
    }
    Json::Value root;
    ParseZentobaReply(response, root);
    std::string resultText;
    bool platformsWords = true;
    try {
        result = JudgeZentobaReply(root, resultText, true);
    } catch (const JsonDecodeError&) {
        result = kZentobaUnreadable;
        resultText = "unreadable reply";
        platformsWords = false;
    }
    // The platform's words may quote a customer's phone or address: the line keeps the code.
    if (result != 0)
        LogPrintW('w', "[ZentobaLogout][" + std::to_string(result) + "] " +
                           TextForLog(resultText, platformsWords));
    return result;
}
