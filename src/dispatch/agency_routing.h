#pragma once
#include <string>

#include "dispatch/agency_clients.h"

// Which family serves an agency code. The code is the agency's name as the store linked it
// ("바로고" or a name that begins with it); the families' names are tried in a fixed order and
// the first that the code begins with (exact bytes) decides.

struct AgencyRoute {
    enum class Kind {
        Family,     // `family` serves the code
        Zcall,      // a "ZCALL" code: no agency is asked, the call goes on as if it succeeded
        NotServed,  // no family serves the code
    };
    Kind kind = Kind::NotServed;
    AgencyFamily family = AgencyFamily::Moacall;
};

enum class DispatchOperation { FeeCheck, Submit, Modify, Cancel, StatusSearch };

// Only the modify also gives "BYROADPILOT" codes to Beyond.
AgencyRoute RouteAgencyCode(const std::string& agencyCode, DispatchOperation operation);

// The Daligo brand a code belongs to: 1 달리고, 2 슈퍼히어로, 3 티앤비, 4 젠딜리 칸 샵앤콜
// 블랙링크 배달청이, 5 영웅배송, 6 국민라이더스 국대라이더스, 7 푸드바이크, 8 베스트웨이; -1 none.
int DaligoBrandIndex(const std::string& agencyCode);

// The Beyond brand of the store search and link, by the code's beginning: 0 비욘드딜리버리,
// 1 최강배달, 2 베테랑, 4 워밍업, 5 레몬콜, 7 엠터치, 8 하나로, 9 배달의전설; -1 none. (The
// orders take the brand by the name it contains, BeyondBrandIndex.)
int BeyondStoreBrandIndex(const std::string& agencyCode);

// The CPlusNSoft app type of a code: 2 해드림, 1 디플러스, 2 빨리와; 0 none.
int CPlusNSoftAppType(const std::string& agencyCode);
