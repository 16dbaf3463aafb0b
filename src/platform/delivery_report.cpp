#include "platform/delivery_report.h"

#include <array>
#include <functional>
#include <mutex>
#include <utility>

#include "core/clock.h"
#include "core/endpoints.h"
#include "core/http.h"
#include "core/json.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "db/delivery_dao.h"
#include "db/order_db.h"
#include "platform/delivery_row.h"
#include "platform/platform_server.h"
#include "platform/shared_state.h"

AgencyMap::iterator FindAgency(AgencyMap& agencies, const std::string& agencyCode) {
    // lower_bound, not find: of several links of one agency the first (newest) is wanted.
    auto it = agencies.lower_bound(agencyCode);
    return it != agencies.end() && it->first == agencyCode ? it : agencies.end();
}

AgencyMap::const_iterator FindAgency(const AgencyMap& agencies, const std::string& agencyCode) {
    auto it = agencies.lower_bound(agencyCode);
    return it != agencies.end() && it->first == agencyCode ? it : agencies.end();
}

namespace {

struct BrandPrefix {
    const char* prefix;
    const char* brand;
};

// Tried in this order, the first match wins: "빠른배송v2" must come before "빠른배송".
constexpr std::array<BrandPrefix, 58> kBrandPrefixes{{
    {"모아콜", "모아콜"},
    {"와따", "와따"},
    {"부릉", "부릉"},
    {"달리고", "달리고"},
    {"슈퍼히어로", "슈퍼히어로"},
    {"TNB", "TNB"},
    {"젠딜리", "젠딜리"},
    {"칸", "칸"},
    {"샵앤콜", "샵앤콜"},
    {"블랙링크", "블랙링크"},
    {"배달청이", "배달청이"},
    {"영웅배송(신)", "영웅배송(신)"},
    {"국민라이더스", "국민라이더스"},
    {"국대라이더스", "국대라이더스"},
    {"푸드바이크", "푸드바이크"},
    {"베스트웨이", "베스트웨이"},
    {"로드보이", "로드보이"},
    {"바로고", "바로고"},
    {"해드림", "해드림"},
    {"디플러스", "디플러스"},
    {"빨리와", "빨리와"},
    {"생각대로", "생각대로"},
    {"모두의콜", "모두의콜"},
    {"스파이더(구)", "스파이더(구)"},
    {"행복배달", "행복배달"},
    {"배달로나라를구하신", "배달로나라를구하신"},
    {"빠른배송v2", "빠른배송v2"},
    {"행복콜", "빠른배송"},  // the same agency under its former name
    {"빠른배송", "빠른배송"},
    {"스피드딜리버리", "스피드딜리버리"},
    {"비욘드딜리버리", "비욘드딜리버리"},
    {"최강배달", "최강배달"},
    {"워밍업", "워밍업"},
    {"레몬콜", "레몬콜"},
    {"배달의전설", "배달의전설"},
    {"딜리온", "딜리온"},
    {"인터딜리버리", "인터딜리버리"},
    {"배달요", "배달요"},
    {"배달히어로", "배달히어로"},
    {"배달고수", "배달고수"},
    {"배달대학교", "배달대학교"},
    {"팩트원", "팩트원"},
    {"딜버", "딜버"},
    {"행복통", "행복통"},
    {"해피콜", "해피콜"},
    {"베스트콜", "베스트콜"},
    {"베스트서비스", "베스트서비스"},
    {"리드콜", "리드콜"},
    {"콜이오", "콜이오"},
    {"런", "런"},
    {"로드파일럿", "로드파일럿"},
    {"윈윈파트너", "윈윈파트너"},
    {"날라가", "날라가"},
    {"공유다", "공유다"},
    {"이어드림", "이어드림"},
    {"만나플래닛", "만나플래닛"},
    {"만나제트콜", "만나제트콜"},
    {"토마토딜리버리", "토마토딜리버리"},
}};

struct TestStore {
    const char* brand;
    const char* linkCode;
};

// The maker's own stores at each agency; their deliveries are reported as tests.
constexpr TestStore kTestStores[] = {
    {"생각대로", "VP00001"},
    {"모두의콜", "VDLnHav+Gc"},
    {"모아콜", "375-14535"},
    {"와따", "375-14535"},
    {"토마토딜리버리", "375-14535"},
    {"달리고", "APIOD_TSTO10031"},
    {"부릉", "12345"},
    {"바로고", "VORLAN7200"},
    {"영웅배송(신)", "VLNPS5180"},
    {"만나플래닛", "BS000125"},
    {"이어드림", "BS000125"},
    {"공유다", "BS000125"},
    {"윈윈파트너", "BS000125"},
    {"로드파일럿", "BS000125"},
    {"런", "BS000125"},
    {"만나제트콜", "BS000125"},
    {"날라가", "BS000125"},
    {"리드콜", "sS20190001"},
    {"콜이오", "sS20190001"},
    {"딜버", "6"},
};

struct ReportProbe {
    std::mutex mutex;
    std::function<void(int status)> probe;
};

ReportProbe& TheReportProbe() {
    static ReportProbe probe;
    return probe;
}

}  // namespace

std::string NormalizeAgencyName(const std::string& name) {
    for (const BrandPrefix& entry : kBrandPrefixes)
        if (name.starts_with(entry.prefix)) return entry.brand;
    return name;
}

bool IsTestStore(const std::string& brandName, const std::string& linkCode) {
    for (const TestStore& store : kTestStores)
        if (brandName == store.brand && linkCode == store.linkCode) return true;
    return false;
}

std::string ComposeDeliveryReport(const std::string& traceNo, int status, int charge,
                                  const std::string& brandName, const std::string& linkCode) {
    // The report server reads this exact spacing (a blank on both sides of most colons).
    std::string text = "{ \"header\": {";
    text += "\"TRACE_NO\" : \"" + JsonQuote(traceNo) + "\",";
    text += "\"APP_KEY\" : \"" + JsonQuote(GetAppKey(AppKeyRow::DeliveryReport)) + "\",";
    text += "\"SERVICE_CODE\" : \"DELIVERY\"},";
    text += "\"body\" : {";
    text += IsTestStore(brandName, linkCode) ? "\"TYPE\" : \"TEST_ZENTOBA\","
                                             : "\"TYPE\" : \"ZENTOBA\",";
    text += "\"NAME\" : \"" + JsonQuote(brandName) + "\",";
    text += "\"PRICE\" : \"" + std::to_string(charge) + "\",";
    text += status == 4 ? "\"STATUS\" : \"1\"}}" : "\"STATUS\" : \"0\"}}";
    return text;
}

void ReportDeliveryInfo(int status, int charge, const std::string& brandName,
                        const std::string& linkCode) {
    std::function<void(int)> probe;
    {
        std::lock_guard lock(TheReportProbe().mutex);
        probe = TheReportProbe().probe;
    }
    if (probe) probe(status);
    // The server has always received the trace number with a trailing comma.
    const std::string traceNo = MakeTraceNo() + ",";
    HttpRequest req;
    SetPosBackendEndpoint(req, "",
                          ComposeDeliveryReport(traceNo, status, charge, brandName, linkCode));
    std::string reply, code, message;
    int result =
        req.SendHttpRequest(kPosBackendTarget.https, kPosBackendTarget.port, reply, code, message);
    // The state and the charge are the agency's numbers.
    LogPrint('i',
             "[CDeliveryDlg][ReportDeliveryInfo] Report %s - AgencyName : %s Delivery Status : %s "
             "Delivery Charge : %s",
             result == 0 ? "Success" : "FAIL", brandName.c_str(), NumberForLog(status, {}).c_str(),
             NumberForLog(charge, {}).c_str());
}

void SetDeliveryReportProbe(std::function<void(int status)> probe) {
    std::lock_guard lock(TheReportProbe().mutex);
    TheReportProbe().probe = std::move(probe);
}

int MarkDeliveryExCancel(OrderRecord& order, const CZentoba& session) {
    // The record may be an open order's: it is changed under g_csOrderMap, and its row written
    // from a copy without it, since the write waits for the order connection, which is never
    // waited for with the open orders' lock held (platform/delivery_row.h).
    OrderRecord marked;
    {
        std::lock_guard lock(g_csOrderMap);
        order.delivery.dlvy_cancel_datetime = FormatDateTime(GetClock().Now());
        order.delivery.dlvy_status = '5';
        marked = order;
    }
    std::string err;
    int result = WriteDeliveryRow(session, marked, &err);
    if (!err.empty()) {
        LogPrint('e', "Delivery excancel update fail: %s", err.c_str());
        // The order store writes it, should the order be an open one.
        std::lock_guard lock(g_csOrderMap);
        order.delivery_pending = 1;
        return -3;
    }
    return result;
}
