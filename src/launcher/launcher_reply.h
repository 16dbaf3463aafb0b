#pragma once
#include <json/value.h>

#include <string>

#include "launcher/launcher_records.h"

// Reading the replies of the platform and of the maker's platform server as the launcher's
// exchanges read them.
namespace launcher {

// Whether the reply holds the member with a value (null counts as absent, as with the strict
// readers); a holder that is no object cannot be read (JsonDecodeError).
bool Has(const Json::Value& holder, const char* name);

// The checks of a sign-in or update-check reply of the platform server, in their order: no
// header 4, a TRACE_NO other than the one sent 5, no body 6, each leaving its local code and
// name ("0014" RES_HEADER_NULL, "0015" DIFFERENT_TRACE_NO, "0016" RES_BODY_NULL) in the update
// record; before them the header's SERVICE_CODE, RES_CODE and RES_MSG go there. With
// resCodeDecides a RES_CODE whose number is not 0 is the result before the TRACE_NO is
// compared. 0 when the body can be read. Throws JsonDecodeError for a member of the wrong type.
int CheckServerReply(const Json::Value& root, const std::string& traceNoSent, UpdateInfo& info,
                     bool resCodeDecides);

}  // namespace launcher
