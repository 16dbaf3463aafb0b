#include "core/log_mask.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "core/text.h"

namespace {

constexpr std::string_view kMasked = "***";

// The members of the ordering platform's replies and of the agencies' requests and replies
// that carry a phone number, an address, a memo or a customer's name, as each peer spells
// them. Kept sorted for the search.
constexpr auto kPersonalMembers = [] {
    // Sized by the list itself, so a family adds its names without counting.
    auto names = std::to_array<std::string_view>(
        {// Phones.
         "od_hp", "sp_tel", "sp_safe_tel", "tel", "cust_phone", "cust_tel", "CUST_TEL",
         "CUSTOMER_PHONE", "CustomerMobile", "MOBILE", "mobile", "recv_phone", "RCVR_PHONE",
         "recipient_phone", "sender_phone", "rider_phone", "rider_tel", "riderTel", "riderPhone",
         "RiderMobile", "RIDER_PHONE", "RET_CUST_TEL", "RET_RIDER_PHONE", "agent_phone", "com_tel",
         "CTH_WK_TEL", "cth_wk_tel", "in_CTH_WK_TEL", "in_ORDER_CU_TEL", "in_ORDER_RCV_TEL",
         "in_ORD_CU_TEL", "in_ORD_CU_TEL_2", "in_SHOP_TEL", "SHOP_TEL", "shop_phone", "store_phone",
         "store_tel", "storeTel", "storeMobile", "StorePhone", "StoreCeoMobile", "TELNO",
         "req_order_phone", "req_rider_phone", "arr_store_mobile", "arr_store_phone", "TEL",
         "phoneNum",
         // Addresses.
         "od_addr1", "od_addr2", "street_Address", "sp_addr1", "sp_addr2", "address",
         "address_road", "addressDetail", "old_addr", "new_addr", "addr_detail", "ADDR",
         "ADDR_ROAD", "ADDR_MEMO", "CUST_ADDR", "SHOP_ADDR", "JIBUN_ADDR", "JIBUN_ADDR_DETAIL1",
         "JIBUN_ADDR_DETAIL2", "ROAD_ADDR", "ROAD_ADDR_DETAIL1", "ROAD_ADDR_DETAIL2",
         "TARGET_ADDR_OLD", "TARGET_ADDR_NEW", "TARGET_ADDR_DESC", "RET_TARGET_ADDR_OLD",
         "RET_TARGET_ADDR_NEW", "RET_TARGET_ADDR_DESC", "TgAddrSiDo", "TgAddrSiGunGu",
         "TgAddrUbMenDong", "TgAddrRi", "TgAddrJiBun", "TgAddrDetail", "TgRoadAddr",
         "TgRoadNumAddr", "dest_address", "dest_address_detail", "dest_address_road",
         "dest_address_detail_road", "dest_info", "dest_info_2", "in_TARGET_ADDR1",
         "in_TARGET_ADDR2", "in_TARGET_ADDR_NEW", "in_EA_ADDR_1", "in_EA_ADDR_2", "in_EA_ADDR_3",
         "in_EA_ADDR_ETC", "in_EA_ADDR_H_DONG", "in_EA_ADDR_JB", "in_EA_ADDR_JB_CODE",
         "in_EA_ADDR_ROAD", "in_EA_ADDR_ST", "in_EA_ADDR_ST_CODE", "in_JIBUN", "in_ROAD_DONG",
         "in_DONG", "req_order_addr1", "req_order_addr2", "req_order_addr3",
         "req_order_addr_convert", "store_addr", "storeAddress", "StoreJiBunAddr", "arr_store_addr",
         "OLD_ADDR", "NEW_ADDR", "ADDR_DESC", "jibunAddr", "roadAddr",
         // The parts of an address as the geocoding services answer them.
         "address_name", "region_3depth_name", "region_3depth_h_name", "main_address_no",
         "sub_address_no", "road_name", "main_building_no", "sub_building_no", "building_name",
         // Memos.
         "od_msg", "od_rider_memo", "memo", "MEMO", "dlvy_memo", "dest_memo", "order_memo",
         "ORDER_MEMO", "OrderMemo", "RET_ORDER_MEMO", "order_notes", "in_ORD_MEMO", "in_DVRY_MKFC",
         "in_DVRY_MSPC", "req_order_memo", "store_memo",
         // Customers' and store owners' names, and the owners' business registration numbers:
         // the platform's member record (mb_name, mb_saupja), the agencies' store searches and
         // the store mapping name the owner beside the number. A store search sends the number
         // under a name of its own (keyword, StoreFindText, pno, in_SHOP_NAME, in_FIND_VAL,
         // store_info, req_biz_num) and its rows carry it back (storeBusiNo, StoreBusNum, REG_NO).
         "recipient_name", "in_ORDER_RCV_NAME", "store_owner", "SHOP_OWNER", "arr_owner_name",
         "mb_name", "mb_saupja", "OWNER_NAME", "StoreCeoName", "biz_no", "BIZ_NUM", "arr_biz_num",
         "req_biz_num", "STORE_BIZ_NO", "store_info", "keyword", "storeBusiNo", "StoreFindText",
         "StoreBusNum", "pno", "REG_NO", "in_SHOP_NAME", "in_FIND_VAL",
         // Riders' names.
         "RIDER_NAME", "RET_RIDER_NAME", "RiderName", "riderName", "riderNm", "rider_name",
         "rider_info", "req_rider_name", "agent_name", "CTH_WK_NAME", "in_CTH_WK_NAME",
         // Coordinates of a customer's address, and of the rider on the way: four decimals place
         // a home within about ten metres.
         "od_lat", "od_lng", "GPS_X", "GPS_Y", "TARGET_GPS_X", "TARGET_GPS_Y", "RET_TARGET_GPS_X",
         "RET_TARGET_GPS_Y", "in_TARGET_GPS_X", "in_TARGET_GPS_Y", "in_DEST_LAT", "in_DEST_LON",
         "in_EA_LAT_Y", "in_EA_LNG_X", "TgLat", "TgLon", "addressGpsX", "addressGpsY",
         "addressGpsLat", "addressGpsLng", "dest_lat", "dest_lng", "gps_lat", "gps_lon",
         "req_order_lat", "req_order_lng", "rider_lat", "rider_lng", "agent_lat", "agent_lng", "x",
         "y",
         // A peer's free text: a refusal's words may quote the customer's phone or address.
         "result_text", "MESSAGE"});
    std::sort(names.begin(), names.end());
    return names;
}();

bool IsPersonal(std::string_view name) {
    return std::binary_search(kPersonalMembers.begin(), kPersonalMembers.end(), name);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The closing quote of the JSON string opened at `open`, or the end of a text cut off in it.
std::size_t StringEnd(std::string_view text, std::size_t open) {
    std::size_t i = open + 1;
    while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    return std::min(i, text.size());
}

// A text with stretches of it written as "***", built in one pass: the stretches come in the
// order they stand and none overlaps another, so each byte is copied once however many values
// a reply masks, and a text with nothing to mask is handed back as it is. Replacing each value
// in place moved the rest of the text at every value: a reply of a few MiB took seconds.
class MaskedCopy {
  public:
    explicit MaskedCopy(std::string&& text) : m_text(std::move(text)) {}
    std::string_view Text() const { return m_text; }
    // [start, end) as "***"; `start` is not before the end of the stretch masked last.
    void Mask(std::size_t start, std::size_t end) {
        if (m_out.empty()) m_out.reserve(m_text.size());
        m_out.append(m_text, m_copied, start - m_copied);
        m_out += kMasked;
        m_copied = end;
    }
    std::string Finish() && {
        if (m_out.empty()) return std::move(m_text);
        m_out.append(m_text, m_copied);
        return std::move(m_out);
    }

  private:
    std::string m_text;
    std::string m_out;         // empty until a stretch is masked: "***" is never empty
    std::size_t m_copied = 0;  // the text before it is in m_out
};

// Every member of a JSON text whose value is a string or a bare word (a number, true, null),
// also in a text cut off inside that value: visit(name, start, end) gets the value's bounds
// (inside the quotes of a string) and returns `end`. Object and array values are walked into.
template <class Visit>
void WalkJsonMembers(std::string_view text, const Visit& visit) {
    std::size_t i = 0;
    while ((i = text.find('"', i)) != std::string_view::npos) {
        const std::size_t close = StringEnd(text, i);
        if (close == text.size()) return;
        std::size_t j = close + 1;
        while (j < text.size() && IsBlank(text[j])) ++j;
        if (j == text.size() || text[j] != ':') {
            i = close + 1;  // a value, not a name
            continue;
        }
        const std::string_view name = text.substr(i + 1, close - i - 1);
        ++j;
        while (j < text.size() && IsBlank(text[j])) ++j;
        if (j == text.size() || text[j] == '{' || text[j] == '[') {
            i = j;
            continue;
        }
        if (text[j] == '"') {
            const std::size_t end = visit(name, j + 1, StringEnd(text, j));
            i = end + 1;  // past the closing quote
            continue;
        }
        std::size_t end = j;
        while (end < text.size() && text[end] != ',' && text[end] != '}' && text[end] != ']' &&
               !IsBlank(text[end]))
            ++end;
        i = visit(name, j, end);
    }
}

template <class Masked>
std::string MaskJsonMembers(std::string whole, const Masked& masked) {
    MaskedCopy out(std::move(whole));
    const std::string_view text = out.Text();
    WalkJsonMembers(text, [&](std::string_view name, std::size_t start, std::size_t end) {
        const std::string_view value = text.substr(start, end - start);
        if (masked(name) && !value.empty() && value != "null") out.Mask(start, end);
        return end;
    });
    return std::move(out).Finish();
}

// name=value pairs of a form body or a query, separated by "&" (a query's "?" opens them).
template <class Masked>
std::string MaskFormPairs(std::string whole, const Masked& masked) {
    MaskedCopy out(std::move(whole));
    const std::string_view text = out.Text();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("&?", start);
        if (end == std::string_view::npos) end = text.size();
        // Only within the pair: a search to the text's end at every pair without "=" cost the
        // square of a long text.
        const std::string_view pair = text.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && equals + 1 < pair.size() &&
            masked(pair.substr(0, equals)))
            out.Mask(start + equals + 1, end);
        start = end + 1;
    }
    return std::move(out).Finish();
}

// <name>value</name> elements of a tagged text (the dispatchers' requests and replies); a text
// cut off inside a value is masked to its end.
template <class Masked>
std::string MaskTaggedElements(std::string whole, const Masked& masked) {
    MaskedCopy out(std::move(whole));
    const std::string_view text = out.Text();
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        const std::size_t close = text.find('>', i);
        if (close == std::string_view::npos) break;
        const std::string_view name = text.substr(i + 1, close - i - 1);
        const std::size_t start = close + 1;
        i = start;
        if (name.empty() || name[0] == '/' || !masked(name)) continue;
        const std::string closing = "</" + std::string(name) + ">";
        const std::size_t end = std::min(text.find(closing, start), text.size());
        if (end > start) {
            out.Mask(start, end);
            i = end;
        }
    }
    return std::move(out).Finish();
}

template <class Masked>
std::string MaskMembersWhere(std::string text, const Masked& masked) {
    text = MaskTaggedElements(MaskJsonMembers(std::move(text), masked), masked);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text[first] != '{' && text[first] != '[')
        return MaskFormPairs(std::move(text), masked);
    return text;
}

}  // namespace

std::string MaskMembers(std::string text, std::initializer_list<std::string_view> names) {
    return MaskMembersWhere(std::move(text), [&](std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    });
}

std::string MaskPersonalData(std::string text) {
    return MaskMembersWhere(std::move(text), IsPersonal);
}

std::string WordsForLog(std::string_view words) {
    return words.empty() ? std::string() : std::string(kMasked);
}

std::string TextForLog(std::string_view text, bool peersWords) {
    return peersWords ? WordsForLog(text) : std::string(text);
}

namespace {

constexpr char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool LessNoCase(std::string_view a, std::string_view b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return Lower(a[i]) < Lower(b[i]);
    return a.size() < b.size();
}

// The members of a peer's reply whose string values a [RECV] line shows: the code of a verdict,
// a state, an id (of a trace, an order, a delivery, a store) and an amount (a fee, a price, a
// distance, minutes to wait), as the readers take them, compared without case ("RES_CODE",
// "res_code"). Every other string value of a reply is a peer's free text or a customer's datum
// and is masked, an unknown member's too. Only names whose value is a short token by the
// peers' own rules belong here: never a message, a reason, a name, an address, a phone, a date
// or a time of day, never a list written as text.
constexpr auto kShownMembers = [] {
    auto names = std::to_array<std::string_view>(
        {// The verdict: its code, its kind, the trace it answers.
         "result", "result_code", "res_code", "ret_code", "ret_cd", "resultCode", "ErrCode",
         "errorCode", "error_code", "error_type", "errorType", "code", "access_error",
         "SERVICE_CODE", "TRACE_NO", "request_id",
         // States: of a delivery, of an order, of a store's link, of an agency's reception.
         "status", "od_status", "stateCode", "statCd", "deliveryStatus", "dvry_status_code",
         "order_status", "order_state", "in_ORD_STATUS", "dlvy_state", "dlvy_accept_state",
         "link_state", "LINK_STATUS", "RET_DELIVERY_STATUS", "req_delivery_status", "DVRY_STATUS",
         "RET_STATUS", "RET_OPEN", "run_status", "is_run", "IS_POSSIBLE", "adminStatus",
         "adminOpen", "CenterState", "DeliveryStateName", "NEW_ACCEPT_STATE", "action_kind",
         "payment_method", "paymentType", "payType", "pay_type", "pay_method", "PayTypeState",
         "realPaymentType", "req_pay_method", "in_PAY_TYPE", "in_CHARGE_TYPE", "RET_PAY_METHOD",
         "res_fee_method",
         // Ids of orders, deliveries and stores.
         "od_idx", "sp_idx", "mb_idx", "dlvy_code", "pos_store_code", "posStoreCode",
         "posOrderCode", "store_code", "storeCode", "shop_code", "SHOP_CD", "TEAM_CODE", "store_id",
         "store_num", "branch_code", "order_code", "order_no", "order_id", "order_num", "orderNid",
         "delivery_id", "ext_num", "RET_ORDER_CODE", "req_order_code", "req_store_code",
         "req_moacall_code", "res_moacall_code", "arr_moacall_code", "res_store_code",
         "in_POS_SHOP_CODE", "in_POS_ORD_CODE", "in_ORD_NO", "POS_LINK_CODE", "total_count",
         "UPDATE_CNT", "FILE_VERSION",
         // Amounts, distances and minutes.
         "DVRY_CHARGE", "ORG_CHARGE", "ADD_CHARGE", "DVRY_DISTANCE", "DVRY_AMT", "DVRY_EX_CHARGE",
         "in_DVRY_AMT", "in_DVRY_EX_CHARGE", "in_ORD_AMT", "pay_card", "pay_bank", "pay_cash",
         "rider_fee", "fee_rider", "price", "order_cost", "pay_amt", "distance", "LINEAL_DISTANCE",
         "baseFee", "extraFee", "basePrice", "premiumPrice", "deliveryPrice", "storePremiumPrice",
         "paymentPrice", "realPaymentAmount", "cardCost", "base_fee", "extra_fee", "sum_total",
         "delivery_value", "base_charge", "surcharge", "order_price", "RET_CHARGE", "RET_PRICE",
         "RET_ADD_PRICE", "RET_DIST", "RET_ORDER_AMT", "res_delivery_fee", "res_manage_fee",
         "res_delivery_distance", "res_store_deposit", "req_order_amount", "req_approval_amount",
         "TgDistAll", "TgAmtDefault", "StoreExAmtAll", "Amount", "BASIC_AMT", "EXTRA_AMT",
         "USEABLE_CASH", "waitTime", "wait_time", "RET_WAIT_TIME", "pick_lst", "pick_min",
         "dlvy_accept_time", "delay", "res_pickup_limit", "BASE_COOK_TIME", "ADD_COOK_TIME",
         "ExpectArriveTime", "CenterDelay", "pick_up_delay", "min_pickup_offset",
         "ST_MIN_READY_TIME", "ST_READY_TIME", "NEW_CENTER_ACCEPT_DELAY_TIME",
         // The dispatchers' tagged replies.
         "AGENCY_CODE", "DLVY_STATUS", "DLVY_CHARGE", "DLVY_SURCHARGE", "MANAGE_FEE",
         "PICKUP_MIN_TIME", "RECEPTION_STATUS", "ORDER_TOTAL_PRICE", "CASH_TOTAL_PRICE",
         "CARD_TOTAL_PRICE"});
    std::sort(names.begin(), names.end(), LessNoCase);
    return names;
}();

bool IsShown(std::string_view name) {
    return std::binary_search(kShownMembers.begin(), kShownMembers.end(), name, LessNoCase);
}

// A value a shown member may show: one short token of ASCII letters, digits and marks, or of
// Hangul syllables (a state such as "원활"), without a blank, an escape or any other character.
// A peer that writes a sentence, or a customer's address, into a code gets it masked.
bool IsToken(std::string_view value) {
    constexpr std::size_t kTokenBytes = 40;
    if (value.empty() || value.size() > kTokenBytes) return false;
    for (std::size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c > 0x20 && c < 0x7f && c != '\\' && c != '"') {
            ++i;
            continue;
        }
        // U+AC00 to U+D7A3 in UTF-8: EA B0 80 to ED 9E A3.
        if (i + 2 >= value.size()) return false;
        const char32_t code = (static_cast<char32_t>(c & 0x0f) << 12) |
                              (static_cast<char32_t>(value[i + 1] & 0x3f) << 6) |
                              static_cast<char32_t>(value[i + 2] & 0x3f);
        if ((c & 0xf0) != 0xe0 || (value[i + 1] & 0xc0) != 0x80 || (value[i + 2] & 0xc0) != 0x80 ||
            code < 0xac00 || code > 0xd7a3)
            return false;
        i += 3;
    }
    return true;
}

// Whether digits taken as one number read as a phone: 9 to 11 led by "0" ("010…", "02…"); 10 led
// by "10" (a mobile number that lost its "0", as a reader that takes a code as a number leaves
// it); 10 to 12 led by "82" (the country's code before a number without its "0") and 13 led by
// "8250" (a safe number so written, one digit longer than a mobile number), 13 led by "820" and
// 14 led by "82050" (the country's code before a number that kept its "0": a mobile or landline
// number, a safe number), and each of those led by "0082" (12 to 16 digits); 12 led by "050" (a
// safe number, which the platforms hand the agencies in place of the customer's).
bool DigitsReadAsPhone(std::string_view digits) {
    const std::size_t n = digits.size();
    const auto ledBy = [&](std::string_view lead) { return digits.substr(0, lead.size()) == lead; };
    const auto countryCoded = [&](std::size_t country) {
        const std::string_view number = digits.substr(country);
        const std::size_t m = number.size();
        const auto numberLedBy = [&](std::string_view lead) {
            return number.substr(0, lead.size()) == lead;
        };
        return (numberLedBy("82") && m >= 10 && m <= 12) || (numberLedBy("820") && m == 13) ||
               (numberLedBy("8250") && m == 13) || (numberLedBy("82050") && m == 14);
    };
    return (ledBy("0") && n >= 9 && n <= 11) || (ledBy("10") && n == 10) || countryCoded(0) ||
           (ledBy("00") && countryCoded(2)) || (ledBy("050") && n == 12);
}

// What joins a phone's groups of digits: "-", ".", "_", brackets and "+".
bool JoinsDigits(char c) {
    return std::string_view("-._()[]{}+").find(c) != std::string_view::npos;
}

// Whether a value holds a phone number wherever it stands: any run of consecutive groups of
// digits joined as a phone's are ("010-5555-6666", "(02)555.6666", "010_5555_6666",
// "+82-10-5555-6666") whose digits read as a phone (DigitsReadAsPhone). Anything else (a letter,
// ":", "/", "#", a blank) ends a stretch of groups and may stand around it: "T01055556666",
// "TEL:010-5555-6666" and "E01:01055556666" hold a phone. Within a group the digits are taken
// whole, so the program's 15-digit delivery code (led by "2") or a 17-digit trace number holds
// none.
bool ReadsAsPhone(std::string_view value) {
    constexpr std::size_t kLongestPhone = 16;  // "0082" and a safe number with its "0"
    std::vector<std::string_view> groups;      // the digit groups of the stretch under way
    const auto holdsPhone = [&] {
        for (std::size_t first = 0; first < groups.size(); ++first) {
            std::string digits;
            for (std::size_t last = first; last < groups.size(); ++last) {
                digits += groups[last];
                if (digits.size() > kLongestPhone) break;
                if (DigitsReadAsPhone(digits)) return true;
            }
        }
        return false;
    };
    for (std::size_t i = 0; i <= value.size();) {
        if (i < value.size() && value[i] >= '0' && value[i] <= '9') {
            const std::size_t from = i;
            while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
            groups.push_back(value.substr(from, i - from));
            continue;
        }
        if (i < value.size() && JoinsDigits(value[i])) {
            ++i;
            continue;
        }
        if (holdsPhone()) return true;
        groups.clear();
        ++i;
    }
    return false;
}

// Whether a value holds a Hangul syllable and a digit both, as an address's parts do ("역삼동777",
// "101동"); a state ("원활") holds no digit, a code no Hangul.
bool MixesHangulAndDigits(std::string_view value) {
    bool hangul = false, digit = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        digit = digit || (c >= '0' && c <= '9');
        // U+AC00 to U+D7A3 lead with EA to ED in UTF-8.
        hangul = hangul || (c >= 0xea && c <= 0xed);
    }
    return hangul && digit;
}

// A value a shown member shows: a token that reads as no phone number and mixes no Hangul with
// digits. A peer that writes a phone or an address into a code, a state or an id gets it masked.
bool ShowsAsCode(std::string_view value) {
    return IsToken(value) && !ReadsAsPhone(value) && !MixesHangulAndDigits(value);
}

// Whether a name holds a run of 4 or more digits, as a name a peer makes of a phone does
// ("tel_01055556666").
bool HoldsDigitRun(std::string_view name) {
    std::size_t run = 0;
    for (const char c : name) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        if (run >= 4) return true;
    }
    return false;
}

// A member's name as the log shows it: one written as the peers write theirs (ASCII letters,
// digits, "_" and "$", not led by a digit: a phone number is no name) that is on the shown list
// or holds no run of 4 or more digits ("tel_01055556666" is a phone).
bool ShowsAsName(std::string_view name) {
    constexpr std::size_t kNameBytes = 64;
    const auto isLetter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    };
    if (name.empty() || name.size() > kNameBytes || !isLetter(name[0])) return false;
    return std::all_of(name.begin(), name.end(),
                       [&](char c) { return isLetter(c) || (c >= '0' && c <= '9'); }) &&
           (IsShown(name) || !HoldsDigitRun(name));
}

// A JSON number, true, false or null.
bool IsJsonWord(std::string_view word) {
    if (word == "true" || word == "false" || word == "null") return true;
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < word.size() && word[i] >= '0' && word[i] <= '9') ++i;
        return i - from;
    };
    if (i < word.size() && word[i] == '-') ++i;
    const std::size_t whole = i;
    if (digits() == 0 || (word[whole] == '0' && i - whole > 1)) return false;
    if (i < word.size() && word[i] == '.') {
        ++i;
        if (digits() == 0) return false;
    }
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == word.size();
}

bool IsJsonMark(char c) {
    return c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':' || c == '"';
}

// A peer's JSON reply, whole or cut off, as the log shows it: the names of its members that
// show as names (others as "***"), the string values and numbers of the shown members that show
// as codes, and true, false and null; every other string and number (an unknown member's, one
// within an array), and anything else that stands between them, "***". An empty string stays
// empty.
std::string MaskJsonReply(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::string member;  // the member whose value comes next; "" within arrays
    bool valueNext = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (IsBlank(c)) {
            out += c;
            ++i;
            continue;
        }
        if (c == '"') {
            const std::size_t close = StringEnd(text, i);
            const std::string_view content(text.data() + i + 1,
                                           std::min(close, text.size()) - i - 1);
            std::size_t j = close + 1;
            while (j < text.size() && IsBlank(text[j])) ++j;
            const bool isName = close < text.size() && j < text.size() && text[j] == ':';
            bool shown = false;
            if (isName)
                shown = ShowsAsName(content);
            else if (valueNext)
                shown = IsShown(member) && ShowsAsCode(content);
            out += '"';
            out += shown || content.empty() ? content : kMasked;
            if (close < text.size()) out += '"';
            if (isName) member = content;
            valueNext = false;
            i = close + 1;
            continue;
        }
        if (IsJsonMark(c)) {
            out += c;
            valueNext = c == ':';
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsBlank(text[end]) && !IsJsonMark(text[end])) ++end;
        const std::string_view word(text.data() + i, end - i);
        const bool literal = word == "true" || word == "false" || word == "null";
        const bool shown = literal || (IsJsonWord(word) && valueNext && IsShown(member) &&
                                       !IsPersonal(member) && ShowsAsCode(word));
        out += shown ? word : kMasked;
        valueNext = false;
        i = end;
    }
    return out;
}

// A tagged reply (IsTaggedText) as the log shows it: the values of the shown elements that show
// as codes, every other value "***" (an empty one stays empty), and an element's name that would
// show as no member's name "***" in both its tags.
std::string MaskTaggedReply(std::string whole) {
    MaskedCopy out(std::move(whole));
    const std::string_view text = out.Text();
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        const std::size_t close = text.find('>', i);
        if (close == std::string_view::npos) break;
        const bool closing = close > i + 1 && text[i + 1] == '/';
        const std::size_t nameAt = i + (closing ? 2 : 1);
        const std::string_view name = text.substr(nameAt, close - nameAt);
        if (!name.empty() && !ShowsAsName(name)) out.Mask(nameAt, close);
        const std::size_t start = close + 1;
        const std::size_t end = std::min(text.find('<', start), text.size());
        i = start;
        if (name.empty() || closing || end == start ||
            (IsShown(name) && ShowsAsCode(text.substr(start, end - start))))
            continue;
        out.Mask(start, end);
        i = end;
    }
    return std::move(out).Finish();
}

}  // namespace

namespace {

bool IsTagNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the text is made of <NAME>value</NAME> elements alone, as the tagged text is written
// (upper-case names, "<" escaped in values), with blanks between them: an HTML page is not.
bool IsTaggedText(std::string_view text) {
    std::size_t i = 0;
    bool any = false;
    while (true) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i == text.size()) return any;
        if (text[i] != '<') return false;
        std::size_t end = i + 1;
        while (end < text.size() && IsTagNameCharacter(text[end])) ++end;
        if (end == i + 1 || end == text.size() || text[end] != '>') return false;
        const std::string_view name = text.substr(i + 1, end - i - 1);
        const std::size_t close = text.find('<', end + 1);
        const std::string closing = "</" + std::string(name) + ">";
        if (close == std::string_view::npos || text.substr(close, closing.size()) != closing)
            return false;
        i = close + closing.size();
        any = true;
    }
}

// Whether `c` may follow the bracket `open` in JSON: a member's name or the end after "{", a
// value or the end after "[".
bool MayFollow(char open, char c) {
    if (open == '{') return c == '"' || c == '}';
    return c == '{' || c == '[' || c == '"' || c == ']' || c == '-' || c == 't' || c == 'f' ||
           c == 'n' || (c >= '0' && c <= '9');
}

// Whether the text is the peer's JSON (an object or an array), whole or the start of one cut
// off: after each "{" and "[" outside the strings comes what may follow it, the brackets pair,
// and nothing but blanks follows the bracket that closes the text. A plain text that starts
// with "[" ("[E001] 고객 …", "[고객 …", "[0010] 고객 …") is no JSON. The masks reach a member's
// value also in a text cut off inside it.
bool IsJsonText(const std::string& text) {
    std::size_t i = text.find_first_not_of(" \t\r\n");
    if (i == std::string::npos || (text[i] != '{' && text[i] != '[')) return false;
    std::string closers;  // the brackets still to close, the innermost last
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            i = StringEnd(text, i) + 1;
            continue;
        }
        if (c == '{' || c == '[') {
            closers += c == '{' ? '}' : ']';
            i = text.find_first_not_of(" \t\r\n", i + 1);
            if (i == std::string::npos) return true;
            if (!MayFollow(c, text[i])) return false;
            continue;
        }
        if (c == '}' || c == ']') {
            if (closers.back() != c) return false;
            closers.pop_back();
            if (closers.empty())
                return text.find_first_not_of(" \t\r\n", i + 1) == std::string::npos;
        }
        ++i;
    }
    return true;
}

// The line and paragraph separators (U+2028, U+2029), at which some readers break a line, and
// the characters that turn the direction of the text around them (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069), which make a line read otherwise than it is written: the
// character that starts at `i`, or 0.
char32_t DirectionOrSeparator(std::string_view text, std::size_t i, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead != 0xd8 && lead != 0xe2) return 0;
    const char32_t code = DecodeUtf8(text, i, length);
    if (code == kInvalidUtf8) return 0;
    return IsDirectionControl(code) || code == 0x2028 || code == 0x2029 ? code : 0;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
    std::string escaped;
    // Room for a few escapes besides: growing the copy of a long reply by its line breaks
    // would move it whole into a buffer twice its size.
    escaped.reserve(text.size() + text.size() / 16 + 16);
    char code[12];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            std::snprintf(code, sizeof code, "\\x%02x", c);
            escaped += code;
        } else if (c == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // A C1 control (U+0080 to U+009F), NEL among them.
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(text[++i]));
            escaped += code;
        } else if (std::size_t length = 0;
                   const char32_t mark = DirectionOrSeparator(text, i, length)) {
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(mark));
            escaped += code;
            i += length - 1;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

std::string ReceivedForLog(const std::string& reply, std::string_view status,
                           const std::function<std::string(std::string)>& mask) {
    if (reply.empty()) return {};
    if (IsJsonText(reply)) return EscapeControls(MaskJsonReply(mask ? mask(reply) : reply));
    if (IsTaggedText(reply)) return EscapeControls(MaskTaggedReply(mask ? mask(reply) : reply));
    std::string outline = std::to_string(reply.size()) + " bytes";
    // The runner's status text: "00" after 200, the status of any other reply.
    const bool isStatus =
        status.size() == 3 && status.find_first_not_of("0123456789") == std::string_view::npos;
    if (status == "00")
        outline += ", HTTP 200";
    else if (isStatus)
        outline.append(", HTTP ").append(status);
    return outline;
}

std::string CodeForLog(std::string_view code) {
    return code.empty() || ShowsAsCode(code) ? std::string(code) : std::string(kMasked);
}

std::string NumberForLog(long long number, std::string_view code, int width) {
    if (!code.empty() && CodeForLog(code) != code) return std::string(kMasked);
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", width, number);
    if (CodeForLog(text) != text) return std::string(kMasked);
    return text;
}

std::string OutlineOf(const std::string& text, std::string_view member) {
    std::string values;
    WalkJsonMembers(text, [&](std::string_view name, std::size_t start, std::size_t end) {
        if (name == member && end > start) {
            if (!values.empty()) values += ',';
            values.append(text, start, end - start);
        }
        return end;
    });
    std::string outline = std::to_string(text.size()) + " bytes";
    if (!values.empty()) outline.append(", ").append(member).append(" ").append(values);
    return outline;
}
