/*
 * Defines the recursive locks and the published container and window pointers that the header
 * declares, each pointer null until the main window sets it, plus two helpers: the lookup gives
 * null and the post is dropped while nothing is published.
 */
#include "platform/shared_state.h"

std::recursive_mutex g_csOrderMap;
std::recursive_mutex g_csAgencyMap;
std::recursive_mutex g_csCompanyList;
std::recursive_mutex g_csAppList;
std::recursive_mutex g_csDeliveryList;
std::recursive_mutex g_csPrinterMap;

OrderMap* g_pOrderMap = nullptr;
AppList* g_pAppList = nullptr;
CompanyList* g_pCompanyList = nullptr;
AgencyMap* g_pAgencyMap = nullptr;
CZentoba* g_pZentoba = nullptr;
MessageTarget* g_hMainWnd = nullptr;

OrderRecord* FindOpenOrder(const std::string& appNm, const std::string& appOrderId) {
    return g_pOrderMap ? g_pOrderMap->FindOrder(appNm, appOrderId) : nullptr;
}

void PostToMainWindow(unsigned message, std::any payload) {
    if (g_hMainWnd) g_hMainWnd->Post(message, 0, 0, std::move(payload));
}
