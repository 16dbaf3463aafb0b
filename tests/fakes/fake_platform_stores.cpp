/*
 * Answers FakePlatform's store requests by path: the member's business number and name, the list
 * of shops, each shop's sale status, and a change of that status. Each answer is a JSON object
 * with result "ok", built by joining text. SetMember and AddShop fill the data under m_mutex.
 * SetShopState and the status-change request both rewrite a shop's state, which ShopState and the
 * sale-status list read back. Any other path leaves `reply` untouched and makes HandleStores
 * return false.
 */
#include "core/json.h"
#include "fakes/fake_platform.h"

namespace {

// JsonQuote's result gets its surrounding quotes here, so the return value can be spliced in as a
// whole JSON string.
std::string Quoted(const std::string& text) {
    return '"' + JsonQuote(text) + '"';
}

// `data` must be empty or begin with a comma, since it follows result_text's value inside the
// object: Answer("", ",\"list\":[]") gives {"result":"ok","result_text":"","list":[]}.
FakeReply Answer(const std::string& resultText, const std::string& data = "") {
    return FakeReply::Json("{\"result\":\"ok\",\"result_text\":" + Quoted(resultText) + data + "}");
}

}  // namespace

void FakePlatform::SetMember(const std::string& bizNo, const std::string& name) {
    std::lock_guard lock(m_mutex);
    m_bizNo = bizNo;
    m_memberName = name;
}

void FakePlatform::AddShop(const std::string& spIdx, const std::string& name,
                           const std::string& members) {
    std::lock_guard lock(m_mutex);
    m_shops.push_back({spIdx, name, members});
}

void FakePlatform::SetShopState(const std::string& spIdx, const std::string& state) {
    std::lock_guard lock(m_mutex);
    // Every shop with that spIdx changes, not just the first; an unknown spIdx changes nothing.
    for (Shop& shop : m_shops)
        if (shop.spIdx == spIdx) shop.state = state;
}

std::string FakePlatform::ShopState(const std::string& spIdx) const {
    std::lock_guard lock(m_mutex);
    // The first shop with that spIdx decides; an unknown spIdx gives "".
    for (const Shop& shop : m_shops)
        if (shop.spIdx == spIdx) return shop.state;
    return "";
}

bool FakePlatform::HandleStores(const RecordedRequest& request, FakeReply& reply) {
    std::lock_guard lock(m_mutex);
    std::string list;
    auto add = [&](const std::string& element) {
        if (!list.empty()) list += ',';
        list += element;
    };
    if (request.path == kMemberInfoPath) {
        reply = Answer(
            "", ",\"mb_saupja\":" + Quoted(m_bizNo) + ",\"mb_name\":" + Quoted(m_memberName));
    } else if (request.path == kShopListPath) {
        // `members` is raw JSON member text spliced into the object, so the comma before it is
        // added only when it is non-empty.
        for (const Shop& shop : m_shops)
            add("{\"sp_idx\":" + Quoted(shop.spIdx) + ",\"sp_name_category\":" + Quoted(shop.name) +
                (shop.members.empty() ? "" : ",") + shop.members + "}");
        reply = Answer("", ",\"list\":[" + list + "]");
    } else if (request.path == kSaleStatusPath) {
        for (const Shop& shop : m_shops)
            add("{\"sp_name\":" + Quoted(shop.name) + ",\"sp_idx\":" + Quoted(shop.spIdx) +
                ",\"status\":" + Quoted(shop.state) + "}");
        reply = Answer("", ",\"list\":[" + list + "]");
    } else if (request.path == kSaleStatusChangePath) {
        // sp_idx may list several codes separated by commas. Fencing both the list and each code
        // with commas matches whole codes only: "3,12" becomes ",3,12,", which holds ",12," but
        // not ",1,".
        std::string codes = ',' + request.Query("sp_idx") + ",";
        for (Shop& shop : m_shops)
            if (codes.find("," + shop.spIdx + ",") != std::string::npos)
                shop.state = request.Query("status");
        reply = Answer("처리되었습니다.");
    } else {
        return false;
    }
    return true;
}
