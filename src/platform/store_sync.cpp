#include "platform/store_sync.h"

#include <strings.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "core/endpoints.h"
#include "core/json.h"
#include "core/log.h"
#include "core/log_mask.h"
#include "core/tagged_text.h"
#include "core/text.h"
#include "db/app_dao.h"
#include "db/store_dao.h"
#include "platform/shared_state.h"
#include "platform/zentoba_reply.h"

namespace {

constexpr char kAppName[] = "Zentoba";
constexpr char kStoresParseFail[] = "Parsing GetZentobaStores Result fail.";

std::atomic<Geocoder*> g_geocoder{nullptr};

int Geocode(const std::string& address, GeocodeAddress& out) {
    Geocoder* geocoder = g_geocoder.load();
    return geocoder ? geocoder->GetGeocode(address, out) : -1;
}

bool HasValue(const Json::Value& root, const char* name) {
    return root.isObject() && root.isMember(name) && !root[name].isNull();
}

// The owner's business number and name, which every store record carries. A member record
// that cannot be had leaves both empty and the sync goes on.
void ReadMemberRecord(const CZentoba& account, std::string& bizNo, std::string& owner) {
    std::string suffix = ZentobaQuery(account, {});
    std::string response, code, message;
    SendZentobaGet(SetPlatformMemberInfoEndpoint, suffix, response, code, message);
    Json::Value root;
    ParseZentobaReply(response, root);
    LogPrint('i', "[GetZentobaStores][SEND]%s", MaskForLog(suffix, account).c_str());
    LogPrint('i', "[GetZentobaStores][RECV]%s", ReplyForLog(response, code, account).c_str());
    try {
        std::string resultText;
        if (JudgeZentobaReply(root, resultText) == 0) {
            bizNo = OptionalString(root, "mb_saupja");
            owner = OptionalString(root, "mb_name");
        }
    } catch (const JsonDecodeError&) {
        LogPrint('e', "%s", kStoresParseFail);
        bizNo.clear();
        owner.clear();
    }
}

// One store of the list; throws JsonDecodeError for a member of the wrong type.
std::unique_ptr<CompanyRecord> StoreFrom(const Json::Value& shop, const std::string& bizNo,
                                         const std::string& owner, GeocodeAddress& geocoded) {
    auto store = std::make_unique<CompanyRecord>();
    CompanyRecord& s = *store;
    s.comp_nm = OptionalString(shop, "sp_name_category");
    s.biz_no = bizNo;
    s.owner_nm = owner;
    s.shop_phone = OptionalString(shop, "sp_safe_tel");
    if (s.shop_phone.empty()) s.shop_phone = OptionalString(shop, "sp_tel");
    if (OptionalString(shop, "sp_order_status") == "9") s.comp_enable = 0;
    s.jibun_addr1 = OptionalString(shop, "sp_addr1");
    s.addr_detail = OptionalString(shop, "sp_addr2");
    s.mb_link_code = OptionalString(shop, "sp_idx");
    s.origin_text = OptionalString(shop, "sp_origin");
    s.delivery_type = OptionalString(shop, "sp_delivery_type");
    s.packing_discount = OptionalString(shop, "sp_packing_discount");
    s.reservation_people_cnt = OptionalString(shop, "sp_reservation_people_cnt");

    if (Geocode(s.jibun_addr1, geocoded) == 0) {
        s.jibun_addr1 = geocoded.region1;
        s.jibun_addr2 = geocoded.region2;
        s.jibun_addr3 = geocoded.region3;
        s.jibun_addr4 = geocoded.region3_sub;
        s.jibun_addr_num = geocoded.jibun_addr_num;
        s.road_addr = geocoded.road_addr;
        s.road_addr_num = geocoded.road_addr_num;
        s.gps_lat = geocoded.gps_lat;
        s.gps_lan = geocoded.gps_lan;
    } else {
        // The platform's whole address stays in jibun_addr1, with its own position.
        s.gps_lat = OptionalString(shop, "sp_y_pos");
        s.gps_lan = OptionalString(shop, "sp_x_pos");
    }
    s.is_new = 1;
    s.is_modified = 1;
    return store;
}

// The store's link to this app; comp_id is set once the store has its row.
std::unique_ptr<AppRecord> AppFrom(const Json::Value& shop) {
    auto app = std::make_unique<AppRecord>();
    AppRecord& a = *app;
    a.app_name = kAppName;
    a.comp_nm = a.app_comp_nm = OptionalString(shop, "sp_name_category");
    a.app_code = a.app_name + a.app_comp_nm;
    a.link_code = OptionalString(shop, "sp_idx");
    if (OptionalString(shop, "sp_order_status") == "9") a.comp_enable = 0;
    a.is_new = 1;
    a.is_modified = 1;
    return app;
}

// Puts a rebuilt list in place of the published one; the old records come back in fresh and
// are freed by the caller outside the lock.
template <typename List>
void SwapIn(std::recursive_mutex& lock, List* published, List& fresh) {
    std::lock_guard guard(lock);
    if (published) published->swap(fresh);
}

}  // namespace

void SetGeocoder(Geocoder* geocoder) {
    g_geocoder.store(geocoder);
}

ZentobaStores FetchZentobaStores(const CZentoba& account) {
    ZentobaStores fetched;
    GeocodeAddress geocoded;  // one record for the whole run, overwritten by each answer

    std::string bizNo, owner;
    ReadMemberRecord(account, bizNo, owner);

    std::string suffix = ZentobaQuery(account, {});
    std::string response, code, message;
    fetched.result = SendZentobaGet(SetPlatformShopListEndpoint, suffix, response, code, message);
    RemoveWonSignEscapes(response);
    Json::Value root;
    ParseZentobaReply(response, root);

    try {
        std::string resultText;
        if (int refused = JudgeZentobaReply(root, resultText); refused != 0) {
            fetched.result = refused;
            return fetched;
        }
        if (!HasValue(root, "list")) return fetched;
        for (const Json::Value& shop : Elements(root, "list")) {
            if (!shop.isObject()) continue;
            fetched.stores.push_back(StoreFrom(shop, bizNo, owner, geocoded));
            fetched.apps.push_back(AppFrom(shop));
        }
    } catch (const JsonDecodeError&) {
        LogPrint('e', "%s", kStoresParseFail);
        fetched.stores.clear();
        fetched.apps.clear();
        fetched.result = kZentobaUnreadable;
        return fetched;
    }
    fetched.listed = true;
    fetched.result = 0;
    return fetched;
}

int ApplyZentobaStores(const CZentoba& account, ZentobaStores& fetched) {
    if (!fetched.listed) return fetched.result;
    CompanyList& stores = fetched.stores;
    AppList& apps = fetched.apps;
    std::string err;
    int written = ModifyStoreCompDaoByMBLinkCode(account, stores, &err);
    if (written == 0) {
        // Every store record carries its comp_id now.
        for (auto& app : apps) {
            for (const auto& store : stores) {
                if (store->mb_link_code == app->link_code) {
                    app->comp_id = store->comp_id;
                    break;
                }
            }
        }
    }
    // The store list is the platform's now, written or not.
    SwapIn(g_csCompanyList, g_pCompanyList, stores);
    if (written != 0) {
        LogPrint('e', "[GetZentobaStores] %s", err.c_str());
        return written;
    }

    err.clear();
    ModifyAppDaoByLinkCode(account, apps, &err);
    SwapIn(g_csAppList, g_pAppList, apps);
    return 0;
}

int CZentoba::GetZentobaStores() {
    ZentobaStores fetched = FetchZentobaStores(*this);
    return ApplyZentobaStores(*this, fetched);
}

ZentobaStoreStates FetchZentobaStoreState(const CZentoba& account) {
    ZentobaStoreStates fetched;
    std::string suffix = ZentobaQuery(account, {});
    std::string response, code, message;
    fetched.result = SendZentobaGet(SetPlatformSaleStatusEndpoint, suffix, response, code, message);
    // A reply with HTTP 200 names no code of its own: whatever it says is the platform's.
    if (fetched.result != 0) fetched.exchangeCode = ExchangeCodeOf(fetched.result, code);
    Json::Value root;
    ParseZentobaReply(response, root);
    LogPrint('i', "[GetZentobaStoreState][SEND]%s", MaskForLog(suffix, account).c_str());
    LogPrint('i', "[GetZentobaStoreState][RECV]%s", ReplyForLog(response, code, account).c_str());

    try {
        std::string resultText;
        // A refusal says nothing about the stores: reported as the failure it is, never as
        // "paused".
        if (int refused = JudgeZentobaReply(root, resultText); refused != 0) {
            fetched.result = refused;
            return fetched;
        }
        if (!HasValue(root, "list")) return fetched;
        for (const Json::Value& shop : Elements(root, "list")) fetched.shops.push_back(shop);
    } catch (const JsonDecodeError&) {
        LogPrint('e', "Parsing GetZentobaStoreState fail.");
        fetched.shops.clear();
        fetched.result = kZentobaUnreadable;
        return fetched;
    }
    fetched.listed = true;
    return fetched;
}

int ApplyZentobaStoreState(const ZentobaStoreStates& fetched) {
    if (!fetched.listed) return fetched.result;
    try {
        std::lock_guard lock(g_csAppList);
        if (!g_pAppList) return fetched.result;
        for (const Json::Value& shop : fetched.shops) {
            if (!shop.isObject()) continue;
            std::string name = OptionalString(shop, "sp_name");
            std::string index = OptionalString(shop, "sp_idx");
            for (auto& app : *g_pAppList) {
                if (!app) continue;
                // A link that has no store index yet is found by its name, once.
                bool byName = app->link_code.empty();
                if (byName ? name != app->app_comp_nm : index != app->link_code) continue;
                std::string status = RequireString(shop, "status");
                if (byName) app->link_code = index;
                app->is_open = strcasecmp(status.c_str(), "SALE") == 0 ? 1 : 0;
                return app->is_open;
            }
        }
        return fetched.result;
    } catch (const JsonDecodeError&) {
        LogPrint('e', "Parsing GetZentobaStoreState fail.");
        return kZentobaUnreadable;
    }
}

int CZentoba::GetZentobaStoreState() {
    return ApplyZentobaStoreState(FetchZentobaStoreState(*this));
}

int CZentoba::ChangeZentobaStoreState(int selling, std::string& reply) {
    int exchangeCode = 0;
    return ChangeZentobaStoreState(selling, reply, exchangeCode);
}

int CZentoba::ChangeZentobaStoreState(int selling, std::string& reply, int& exchangeCode) {
    // Each code is encoded on its own: the commas between them are the list's, not data.
    std::string storeList;
    {
        std::lock_guard lock(g_csAppList);
        if (g_pAppList) {
            for (const auto& app : *g_pAppList) {
                if (!app) continue;
                storeList += UrlEncode(app->link_code);
                storeList += ',';
            }
        }
    }
    if (!storeList.empty()) storeList.pop_back();

    std::string suffix =
        ZentobaQuery(*this, {{"status", selling ? "SALE" : "PAUSE"}}) + "&sp_idx=" + storeList;
    std::string response, code, message;
    int result =
        SendZentobaGet(SetPlatformSaleStatusChangeEndpoint, suffix, response, code, message);
    // What the exchange brought goes beside the reply, for the button's box to tell a change the
    // platform may have taken (cut off after it went out, the server failing, whatever its body
    // says) from a refusal and from one never sent.
    exchangeCode = ExchangeCodeOf(result, code);
    Json::Value root;
    ParseZentobaReply(response, root);

    std::string resultText;
    bool platformsWords = true;
    try {
        if (int code = JudgeZentobaReply(root, resultText); code != 0) result = code;
    } catch (const JsonDecodeError&) {
        LogPrint('e', "Parsing ChangeZentobaStoreState fail.");
        // Nothing was read: the runner's text says what went wrong, if anything did.
        resultText = result != 0 ? message : "";
        platformsWords = false;
        result = kZentobaUnreadable;
        // A page or an empty body with HTTP 200 names no verdict either.
        if (exchangeCode == 0) exchangeCode = kZentobaUnreadable;
    }

    reply.clear();
    if (result == 0) {
        AppendTag(reply, "RESULT_CODE", "0000");
        AppendTag(reply, "MESSAGE", "SUCCESS");
        return 0;
    }
    // The code of a failure is the result itself, so it never reads as success; a refused
    // reply carries 9999 or -99 either way.
    // The platform's words are the box's: they may quote a customer's phone or address.
    LogPrintW('e', "[ChangeZentobaStoreState][" + std::to_string(result) + "] " +
                       TextForLog(resultText, platformsWords));
    LogPrint('e', "[SEND]%s", MaskForLog(suffix, *this).c_str());
    LogPrint('e', "[RECV]%s", ReplyForLog(response, code, *this).c_str());
    AppendTag(reply, "RESULT_CODE", std::to_string(result));
    AppendTag(reply, "MESSAGE", resultText);
    return result;
}
