/*
 * Maps an agency code to the family that serves it by scanning a fixed table of name prefixes and
 * taking the first prefix the code begins with, byte for byte. Three smaller tables, scanned the
 * same way by FirstIndex, give the sub-index that some families' clients take: the Daligo brand,
 * the Beyond store brand and the CPlusNSoft app type. The Daligo and CPlusNSoft tables hold the
 * same prefixes, in the same order, as their families' entries in kRoutes. So a code routed to
 * either family always finds an index there.
 */
#include "dispatch/agency_routing.h"

namespace {

// modifyOnly limits an entry to DispatchOperation::Modify; for every other operation the scan
// skips the entry as if it were absent.
struct RouteEntry {
    const char* prefix;
    AgencyRoute::Kind kind;
    AgencyFamily family;
    bool modifyOnly;
};

// A short alias that keeps the table rows narrow; every row but the "ZCALL" one uses it.
constexpr auto F = AgencyRoute::Kind::Family;

// In test order. The order matters where one name begins another ("빠른배송v2" and
// "빠른배송" lead to the same family, "로드파일럿" is MannaPlanet's although "로드보이"
// shares its first syllable) and for the one-syllable names "칸" and "런", which take every
// code that begins with them unless an earlier family matched.
constexpr RouteEntry kRoutes[] = {
    {"모아콜", F, AgencyFamily::Moacall, false},
    {"와따", F, AgencyFamily::Moacall, false},
    {"토마토딜리버리", F, AgencyFamily::Moacall, false},
    {"부릉", F, AgencyFamily::Vroong, false},
    {"달리고", F, AgencyFamily::Daligo, false},
    {"슈퍼히어로", F, AgencyFamily::Daligo, false},
    {"티앤비", F, AgencyFamily::Daligo, false},
    {"젠딜리", F, AgencyFamily::Daligo, false},
    {"칸", F, AgencyFamily::Daligo, false},
    {"샵앤콜", F, AgencyFamily::Daligo, false},
    {"블랙링크", F, AgencyFamily::Daligo, false},
    {"배달청이", F, AgencyFamily::Daligo, false},
    {"영웅배송", F, AgencyFamily::Daligo, false},
    {"국민라이더스", F, AgencyFamily::Daligo, false},
    {"국대라이더스", F, AgencyFamily::Daligo, false},
    {"푸드바이크", F, AgencyFamily::Daligo, false},
    {"베스트웨이", F, AgencyFamily::Daligo, false},
    {"로드보이", F, AgencyFamily::Roadvoy, false},
    {"바로고", F, AgencyFamily::Barogo, false},
    {"해드림", F, AgencyFamily::CPlusNSoft, false},
    {"디플러스", F, AgencyFamily::CPlusNSoft, false},
    {"빨리와", F, AgencyFamily::CPlusNSoft, false},
    {"생각대로", F, AgencyFamily::Saenggakdaero, false},
    {"ZCALL", AgencyRoute::Kind::Zcall, AgencyFamily::Moacall, false},
    {"모두의콜", F, AgencyFamily::Modoocall, false},
    {"스파이더", F, AgencyFamily::CombineNet, false},
    {"행복배달", F, AgencyFamily::CombineNet, false},
    {"배달로나라를구하신", F, AgencyFamily::CombineNet, false},
    {"자바라", F, AgencyFamily::CombineNet, false},
    {"행복콜", F, AgencyFamily::CombineNet, false},
    {"빠른배송v2", F, AgencyFamily::CombineNet, false},
    {"빠른배송", F, AgencyFamily::CombineNet, false},
    {"스피드딜리버리", F, AgencyFamily::CombineNet, false},
    {"비욘드딜리버리", F, AgencyFamily::Beyond, false},
    {"최강배달", F, AgencyFamily::Beyond, false},
    {"BYROADPILOT", F, AgencyFamily::Beyond, true},
    {"워밍업", F, AgencyFamily::Beyond, false},
    {"레몬콜", F, AgencyFamily::Beyond, false},
    {"키친딜리버리", F, AgencyFamily::Beyond, false},
    {"배달의전설", F, AgencyFamily::Beyond, false},
    {"딜리온", F, AgencyFamily::Delion, false},
    {"인터딜리버리", F, AgencyFamily::Delion, false},
    {"배달요", F, AgencyFamily::VorlanDlvy, false},
    {"배달히어로", F, AgencyFamily::VorlanDlvy, false},
    {"배달고수", F, AgencyFamily::VorlanDlvy, false},
    {"배달대학교", F, AgencyFamily::VorlanDlvy, false},
    {"팩트원", F, AgencyFamily::VorlanDlvy, false},
    {"딜버", F, AgencyFamily::VorlanDlvy, false},
    {"행복통", F, AgencyFamily::VorlanDlvy, false},
    {"해피콜", F, AgencyFamily::VorlanDlvy, false},
    {"베스트콜", F, AgencyFamily::VorlanDlvy, false},
    {"베스트서비스", F, AgencyFamily::VorlanDlvy, false},
    {"리드콜", F, AgencyFamily::VorlanDlvy, false},
    {"콜이오", F, AgencyFamily::VorlanDlvy, false},
    {"이어드림", F, AgencyFamily::MannaPlanet, false},
    {"날라가", F, AgencyFamily::MannaPlanet, false},
    {"공유다", F, AgencyFamily::MannaPlanet, false},
    {"윈윈파트너", F, AgencyFamily::MannaPlanet, false},
    {"로드파일럿", F, AgencyFamily::MannaPlanet, false},
    {"런", F, AgencyFamily::MannaPlanet, false},
    {"만나플래닛", F, AgencyFamily::MannaPlanet, false},
    {"만나제트콜", F, AgencyFamily::MannaPlanet, false},
};

// The index is returned as it stands, and the number's meaning belongs to the client call that
// takes it.
struct IndexEntry {
    const char* prefix;
    int index;
};

// Several prefixes share brand 4 and two share brand 6. For example, "칸배달" passes the earlier
// prefixes, matches "칸" and gives 4.
constexpr IndexEntry kDaligoBrands[] = {
    {"달리고", 1},       {"슈퍼히어로", 2}, {"티앤비", 3},     {"젠딜리", 4},   {"칸", 4},
    {"샵앤콜", 4},       {"블랙링크", 4},   {"배달청이", 4},   {"영웅배송", 5}, {"국민라이더스", 6},
    {"국대라이더스", 6}, {"푸드바이크", 7}, {"베스트웨이", 8},
};

// The numbers 3 and 6 are never produced. A code beginning with "BYROADPILOT" or "키친딜리버리" routes
// to Beyond but gives -1 here, as do 베테랑, 엠터치 and 하나로 codes, which kRoutes does not route at all.
constexpr IndexEntry kBeyondStoreBrands[] = {
    {"비욘드딜리버리", 0}, {"최강배달", 1}, {"베테랑", 2}, {"워밍업", 4},
    {"레몬콜", 5},         {"엠터치", 7},   {"하나로", 8}, {"배달의전설", 9},
};

// "해드림" and "빨리와" both give 2. Since no prefix here begins another, the order does not change any
// result.
constexpr IndexEntry kCPlusNSoftApps[] = {{"해드림", 2}, {"디플러스", 1}, {"빨리와", 2}};

// This is a linear scan in table order, so an earlier prefix wins over any later one. Every prefix
// is non-empty, so an empty code gets none.
template <std::size_t N>
int FirstIndex(const IndexEntry (&table)[N], const std::string& code, int none) {
    for (const IndexEntry& entry : table)
        if (code.starts_with(entry.prefix)) return entry.index;
    return none;
}

}  // namespace

// For example, with FeeCheck the code "BYROADPILOT7" skips its modify-only entry, and every later
// prefix begins with a Hangul syllable, so no other entry can match and the route is NotServed.
// With Modify, the same code goes to Beyond.
AgencyRoute RouteAgencyCode(const std::string& agencyCode, DispatchOperation operation) {
    for (const RouteEntry& entry : kRoutes) {
        if (entry.modifyOnly && operation != DispatchOperation::Modify) continue;
        if (agencyCode.starts_with(entry.prefix)) return {entry.kind, entry.family};
    }
    // A default-built AgencyRoute has kind NotServed.
    return {};
}

// Any code that RouteAgencyCode sends to Daligo matches here with 1 to 8, never -1.
int DaligoBrandIndex(const std::string& agencyCode) {
    return FirstIndex(kDaligoBrands, agencyCode, -1);
}

// Scanned in table order; -1 when no prefix matches.
int BeyondStoreBrandIndex(const std::string& agencyCode) {
    return FirstIndex(kBeyondStoreBrands, agencyCode, -1);
}

// Any code routed to CPlusNSoft gets 1 or 2. Only other codes give 0.
int CPlusNSoftAppType(const std::string& agencyCode) {
    return FirstIndex(kCPlusNSoftApps, agencyCode, 0);
}
