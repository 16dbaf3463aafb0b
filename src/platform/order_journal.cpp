#include "platform/order_journal.h"

#include <optional>
#include <set>
#include <string_view>
#include <variant>

#include "core/cipher.h"
#include "core/file_digest.h"

namespace {

constexpr std::string_view kHeader = "ZENTOBA ORDER JOURNAL 3\n";
constexpr std::string_view kFirstLines[] = {"ZENTOBA ORDER JOURNAL 1", "ZENTOBA ORDER JOURNAL 2",
                                            "ZENTOBA ORDER JOURNAL 3"};
// The closing line's name (version 3).
constexpr std::string_view kClosingName = "entries ";
// The hex digits of an entry's check.
constexpr std::size_t kCheckDigits = 16;

using OrderText = RecordText OrderRecord::*;
using OrderNumber = int OrderRecord::*;
using DeliveryText = RecordText OrderDeliveryPart::*;
using DeliveryNumber = int OrderDeliveryPart::*;
using Menu = MenuText OrderRecord::*;

// One field of the record and its name in the journal. A field added to OrderRecord or
// OrderDeliveryPart that an order brings or gets while it is open belongs here: one left out is
// lost when a journal is read back.
struct Field {
    const char* name;
    std::variant<OrderText, OrderNumber, DeliveryText, DeliveryNumber, Menu> member;
    bool encrypted = false;  // as QV.mdb holds it
};

// clang-format off
const Field kFields[] = {
    {"app_nm", &OrderRecord::app_nm},
    {"app_order_id", &OrderRecord::app_order_id},
    {"app_order_code", &OrderRecord::app_order_code},
    {"order_datetime", &OrderRecord::order_datetime},
    {"order_get_datetime", &OrderRecord::order_get_datetime},
    {"order_check_datetime", &OrderRecord::order_check_datetime},
    {"order_submit_datetime", &OrderRecord::order_submit_datetime},
    {"order_dlvy_datetime", &OrderRecord::order_dlvy_datetime},
    {"order_cplt_datetime", &OrderRecord::order_cplt_datetime},
    {"order_cancel_datetime", &OrderRecord::order_cancel_datetime},
    {"order_book_datetime", &OrderRecord::order_book_datetime},
    {"app_link_code", &OrderRecord::app_link_code},
    {"app_comp_nm", &OrderRecord::app_comp_nm},
    {"comp_nm", &OrderRecord::comp_nm},
    {"table_nm", &OrderRecord::table_nm},
    {"paytype", &OrderRecord::paytype},
    {"order_check", &OrderRecord::order_check},
    {"wait_time", &OrderRecord::wait_time},
    {"disposable_check", &OrderRecord::disposable_check},
    {"order_delivery_type", &OrderRecord::order_delivery_type},
    {"order_reservation_date", &OrderRecord::order_reservation_date},
    {"order_reservation_people", &OrderRecord::order_reservation_people},
    {"order_status", &OrderRecord::order_status},
    {"cancel_code", &OrderRecord::cancel_code},
    {"order_price", &OrderRecord::order_price},
    {"store_memo", &OrderRecord::store_memo},
    {"dlvy_memo", &OrderRecord::dlvy_memo},
    {"cust_phone", &OrderRecord::cust_phone, true},
    {"menu_detail", &OrderRecord::menu_detail, true},
    {"dlvy_price", &OrderRecord::dlvy_price},
    {"stemp_amount", &OrderRecord::stemp_amount},
    {"point_amount", &OrderRecord::point_amount},
    {"time_sale_amount", &OrderRecord::time_sale_amount},
    {"okcash_amount", &OrderRecord::okcash_amount},
    {"pickup_sale_amount", &OrderRecord::pickup_sale_amount},
    {"zeropay_amount", &OrderRecord::zeropay_amount},
    {"adm_coupon_amount", &OrderRecord::adm_coupon_amount},
    {"adm_coupon_amount2", &OrderRecord::adm_coupon_amount2},
    {"packing_amount", &OrderRecord::packing_amount},
    {"coupon_nm", &OrderRecord::coupon_nm},
    {"coupon_type", &OrderRecord::coupon_type},
    {"coupon_price", &OrderRecord::coupon_price},
    {"dc_price", &OrderRecord::dc_price},
    {"print_state", &OrderRecord::print_state},
    {"print_type", &OrderRecord::print_type},
    {"print_done", &OrderRecord::print_done},
    {"set_data", &OrderRecord::set_data},
    {"accept_sent", &OrderRecord::accept_sent},
    {"address_pending", &OrderRecord::address_pending},
    {"delivery_pending", &OrderRecord::delivery_pending},
    {"handoff_pending", &OrderRecord::handoff_pending},
    {"delivery.agc_nm", &OrderDeliveryPart::agc_nm},
    {"delivery.agc_nick", &OrderDeliveryPart::agc_nick},
    {"delivery.agc_code", &OrderDeliveryPart::agc_code},
    {"delivery.agc_link_code", &OrderDeliveryPart::agc_link_code},
    {"delivery.dlvy_code", &OrderDeliveryPart::dlvy_code},
    {"delivery.dlvy_status", &OrderDeliveryPart::dlvy_status},
    {"delivery.get_zentoba_addr", &OrderDeliveryPart::get_zentoba_addr},
    {"delivery.get_zentoba_road", &OrderDeliveryPart::get_zentoba_road},
    {"delivery.jibun_addr1", &OrderDeliveryPart::jibun_addr1},
    {"delivery.jibun_addr2", &OrderDeliveryPart::jibun_addr2},
    {"delivery.jibun_addr3", &OrderDeliveryPart::jibun_addr3},
    {"delivery.jibun_addr4", &OrderDeliveryPart::jibun_addr4, true},
    {"delivery.jibun_addr_num", &OrderDeliveryPart::jibun_addr_num, true},
    {"delivery.road_addr", &OrderDeliveryPart::road_addr, true},
    {"delivery.road_addr_num", &OrderDeliveryPart::road_addr_num, true},
    {"delivery.addr_detail", &OrderDeliveryPart::addr_detail, true},
    {"delivery.gps_lat", &OrderDeliveryPart::gps_lat, true},
    {"delivery.gps_lan", &OrderDeliveryPart::gps_lan, true},
    {"delivery.distance", &OrderDeliveryPart::distance},
    {"delivery.reserve_time", &OrderDeliveryPart::reserve_time},
    {"delivery.prepare_time", &OrderDeliveryPart::prepare_time},
    {"delivery.cust_phone", &OrderDeliveryPart::cust_phone, true},
    {"delivery.order_total_price", &OrderDeliveryPart::order_total_price},
    {"delivery.prepaid_total_price", &OrderDeliveryPart::prepaid_total_price},
    {"delivery.cash_total_price", &OrderDeliveryPart::cash_total_price},
    {"delivery.card_total_price", &OrderDeliveryPart::card_total_price},
    {"delivery.dlvy_base_charge", &OrderDeliveryPart::dlvy_base_charge},
    {"delivery.dlvy_surcharge", &OrderDeliveryPart::dlvy_surcharge},
    {"delivery.rider_nm", &OrderDeliveryPart::rider_nm},
    {"delivery.rider_phone", &OrderDeliveryPart::rider_phone},
    {"delivery.dlvy_submit_datetime", &OrderDeliveryPart::dlvy_submit_datetime},
    {"delivery.dlvy_dispatch_datetime", &OrderDeliveryPart::dlvy_dispatch_datetime},
    {"delivery.dlvy_pickup_datetime", &OrderDeliveryPart::dlvy_pickup_datetime},
    {"delivery.dlvy_cplt_datetime", &OrderDeliveryPart::dlvy_cplt_datetime},
    {"delivery.dlvy_cancel_datetime", &OrderDeliveryPart::dlvy_cancel_datetime},
    {"delivery.pay_class", &OrderDeliveryPart::pay_class},
    {"delivery.dlvy_resubmit", &OrderDeliveryPart::dlvy_resubmit},
};
// clang-format on

template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The field's value as text; empty for an empty text and for the number 0.
std::string ValueOf(const OrderRecord& order, const Field& field) {
    return std::visit(
        Overloaded{
            [&](OrderText m) { return (order.*m).str(); },
            [&](OrderNumber m) { return order.*m ? std::to_string(order.*m) : std::string(); },
            [&](DeliveryText m) { return (order.delivery.*m).str(); },
            [&](DeliveryNumber m) {
                return order.delivery.*m ? std::to_string(order.delivery.*m) : std::string();
            },
            [&](Menu m) { return std::string(order.*m); },
        },
        field.member);
}

bool SameValue(const OrderRecord& a, const OrderRecord& b, const Field& field) {
    return std::visit(
        Overloaded{
            [&](OrderText m) { return (a.*m).view() == (b.*m).view(); },
            [&](OrderNumber m) { return a.*m == b.*m; },
            [&](DeliveryText m) { return (a.delivery.*m).view() == (b.delivery.*m).view(); },
            [&](DeliveryNumber m) { return a.delivery.*m == b.delivery.*m; },
            [&](Menu m) { return a.*m == b.*m; },
        },
        field.member);
}

void SetValue(OrderRecord& order, const Field& field, const std::string& value) {
    std::visit(Overloaded{
                   [&](OrderText m) { order.*m = value; },
                   [&](OrderNumber m) { order.*m = std::stoi(value); },
                   [&](DeliveryText m) { order.delivery.*m = value; },
                   [&](DeliveryNumber m) { order.delivery.*m = std::stoi(value); },
                   [&](Menu m) { order.*m = value; },
               },
               field.member);
}

bool IsNumber(const Field& field) {
    return std::holds_alternative<OrderNumber>(field.member) ||
           std::holds_alternative<DeliveryNumber>(field.member);
}

const Field* FieldNamed(std::string_view name) {
    for (const Field& field : kFields)
        if (name == field.name) return &field;
    return nullptr;
}

// The runs between the characters escaped go in whole: a journal near its bound is tens of
// megabytes of text.
void AppendEscaped(std::string& out, std::string_view value) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '\\' && c != '\n' && c != '\r') continue;
        out.append(value.substr(run, i - run));
        out += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : "\\r";
        run = i + 1;
    }
    out.append(value.substr(run));
}

bool Unescape(std::string_view value, std::string& out) {
    out.clear();
    while (true) {
        const std::size_t slash = value.find('\\');
        out.append(value.substr(0, slash));
        if (slash == std::string_view::npos) return true;
        if (slash + 1 == value.size()) return false;
        const char c = value[slash + 1];
        if (c == '\\')
            out += '\\';
        else if (c == 'n')
            out += '\n';
        else if (c == 'r')
            out += '\r';
        else
            return false;
        value.remove_prefix(slash + 2);
    }
}

bool IsNumberText(const std::string& text) {
    std::size_t i = text.starts_with('-') ? 1 : 0;
    if (i == text.size() || text.size() - i > 9) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

void AppendLine(std::string& text, std::string_view name, std::string_view value) {
    text += name;
    text += '=';
    AppendEscaped(text, value);
    text += '\n';
}

std::string CheckOf(std::string_view entry) {
    std::string check = TextSha256(entry);
    check.resize(kCheckDigits);
    return check;
}

// The ids' lines: not fields of the order read back, but where QV.mdb held it.
constexpr std::string_view kOrderIdName = "order_id";
constexpr std::string_view kDlvyIdName = "delivery.dlvy_id";

// Reads the lines of one text, one at a time.
class Lines {
  public:
    explicit Lines(std::string_view text) : m_rest(text) {}
    // The next line without its line feed; false at the end. A last line without a line feed
    // is given as it is (`cut` then says so).
    bool Next(std::string_view& line) {
        if (m_rest.empty()) return false;
        const std::size_t end = m_rest.find('\n');
        m_cut = end == std::string_view::npos;
        line = m_rest.substr(0, end);
        m_rest = m_cut ? std::string_view() : m_rest.substr(end + 1);
        return true;
    }
    bool Cut() const { return m_cut; }
    // Where the next line starts.
    const char* At() const { return m_rest.data(); }

  private:
    std::string_view m_rest;
    bool m_cut = false;
};

// One entry being read.
struct Reading {
    JournalEntry entry;
    bool readable = true;  // every value read
    const char* begin = nullptr;
    std::string orderCode, orderIdText;  // as written, for naming an entry left out
    bool checked = false;                // its check held (what it says is what was written)

    std::string Name() const { return !orderCode.empty() ? orderCode : orderIdText; }
};

// A field line of the entry; unknown names are a later version's and passed over.
void ReadFieldLine(Reading& reading, std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;  // a later version's
    const std::string_view name = line.substr(0, equals);
    std::string value;
    if (!Unescape(line.substr(equals + 1), value)) {
        reading.readable = false;
        return;
    }
    if (name == "app_order_code") reading.orderCode = value;
    if (name == "app_order_id") reading.orderIdText = value;
    if (name == kOrderIdName || name == kDlvyIdName) {
        if (!IsNumberText(value)) {
            reading.readable = false;
            return;
        }
        (name == kOrderIdName ? reading.entry.orderId : reading.entry.dlvyId) = std::stoi(value);
        return;
    }
    const Field* field = FieldNamed(name);
    if (!field) return;
    if (field->encrypted) {
        std::string plain;
        if (DecryptText(value, plain) != 0) {
            reading.readable = false;
            return;
        }
        value = std::move(plain);
    }
    if (IsNumber(*field) && !IsNumberText(value)) {
        reading.readable = false;
        return;
    }
    SetValue(reading.entry.order, *field, value);
}

}  // namespace

std::string_view OrderJournalHeader() {
    return kHeader;
}

std::string OrderJournalEntry(const OrderRecord& order, const StoredTextCipher& cipher) {
    std::string entry = "order\n";
    for (const Field& field : kFields) {
        std::string value = ValueOf(order, field);
        if (value.empty()) continue;
        // A text the cipher refused (no key in the settings) is lost as QV.mdb loses it.
        if (field.encrypted) value = cipher.Encrypt(value);
        if (value.empty()) continue;
        AppendLine(entry, field.name, value);
    }
    if (order.order_id >= 0) AppendLine(entry, kOrderIdName, std::to_string(order.order_id));
    if (order.delivery.dlvy_id >= 0)
        AppendLine(entry, kDlvyIdName, std::to_string(order.delivery.dlvy_id));
    const std::string check = CheckOf(entry);
    entry += "end ";
    entry += check;
    entry += '\n';
    return entry;
}

void JournalClosing::Add(std::string_view entry) {
    // The check stands between "end " and the line feed at the entry's end.
    const std::size_t from = entry.size() >= kCheckDigits + 1 ? entry.size() - kCheckDigits - 1 : 0;
    AddCheck(entry.substr(from, kCheckDigits));
}

void JournalClosing::AddCheck(std::string_view check) {
    m_checks += check;
    ++m_count;
}

std::string JournalClosing::Line() const {
    std::string line(kClosingName);
    line += std::to_string(m_count);
    line += ' ';
    line += CheckOf(m_checks);
    line += '\n';
    return line;
}

std::string OrderJournalText(const std::vector<const OrderRecord*>& orders) {
    const StoredTextCipher cipher;
    std::string text(kHeader);
    JournalClosing closing;
    for (const OrderRecord* order : orders)
        if (order) {
            const std::string entry = OrderJournalEntry(*order, cipher);
            closing.Add(entry);
            text += entry;
        }
    text += closing.Line();
    return text;
}

bool SameJournalEntry(const OrderRecord& a, const OrderRecord& b) {
    if (a.order_id != b.order_id || a.delivery.dlvy_id != b.delivery.dlvy_id) return false;
    for (const Field& field : kFields)
        if (!SameValue(a, b, field)) return false;
    return true;
}

JournalReading ReadOrderJournalText(const std::string& text) {
    JournalReading result;
    Lines lines(text);
    std::string_view line;
    if (text.empty()) return result;
    if (!lines.Next(line) || lines.Cut()) {
        result.damaged = 1;
        return result;
    }
    for (int version = 1; version <= 3; ++version)
        if (line == kFirstLines[version - 1]) result.version = version;
    if (result.version == 0) {
        result.damaged = 1;
        return result;
    }
    const bool checked = result.version >= 2;
    const bool closed = result.version >= 3;
    // Version 3: the closing line the entries' end lines call for.
    JournalClosing closing;
    bool closingRead = false;
    // The last closing line read: only one after the last entry answers for them, so it alone
    // is checked, once at the end (a journal of many entries each followed by a closing line
    // would hash every check read so far at each of them).
    std::string_view closingLine;
    std::set<std::string_view> taken;  // the checks of the entries taken
    std::optional<Reading> reading;
    auto leaveOut = [&result](const Reading& r) {
        ++result.damaged;
        if (const std::string name = r.Name(); !name.empty())
            result.leftOut.push_back({name, r.entry.order.app_nm.str(), r.orderIdText, r.checked});
    };
    while (true) {
        const char* lineStart = lines.At();
        if (!lines.Next(line)) break;
        // Nothing belongs after the closing line. What follows one that stands mid-file (a
        // journal written after another, a closing line written twice) is read all the same:
        // its whole entries are taken, and only a closing line after them answers for them.
        if (closingRead) result.strayLines = true;
        if (line == "order" && !lines.Cut()) {
            closingRead = false;
            if (reading) leaveOut(*reading);  // the one before was cut short
            reading.emplace();
            reading->begin = lineStart;
            continue;
        }
        if (!reading) {
            if (closed && line.starts_with(kClosingName) && !lines.Cut()) {
                closingRead = true;
                closingLine = line;
                continue;
            }
            // Earlier versions passed over what stood between entries.
            if (checked) result.strayLines = true;
            continue;
        }
        const bool endLine = checked ? line.starts_with("end ") : line == "end";
        if (endLine && !lines.Cut()) {
            bool whole = reading->readable;
            if (checked) {
                const std::string_view entry(reading->begin,
                                             static_cast<std::size_t>(lineStart - reading->begin));
                const std::string_view check = line.substr(4);
                reading->checked = check == CheckOf(entry);
                whole = whole && reading->checked;
                closing.AddCheck(check);
                // An entry written twice is taken once (the closing line tells the journal).
                if (whole && !taken.insert(check).second) {
                    reading.reset();
                    continue;
                }
            }
            if (whole && !reading->entry.order.app_order_id.empty())
                result.entries.push_back(std::move(reading->entry));
            else
                leaveOut(*reading);
            reading.reset();
            continue;
        }
        if (lines.Cut()) {
            // The text ends inside the line: the entry is cut short.
            reading->readable = false;
            continue;
        }
        ReadFieldLine(*reading, line);
    }
    if (reading) leaveOut(*reading);
    // Entries lost whole (one missing, one added or written twice, the text cut between two):
    // no closing line after the last entry answers for what was read.
    if (closed && (!closingRead || closing.Line() != std::string(closingLine) + '\n'))
        result.entriesLost = true;
    return result;
}

std::vector<OrderRecord> ReadOrderJournal(const std::string& text, int* damaged) {
    JournalReading reading = ReadOrderJournalText(text);
    if (damaged)
        *damaged = reading.damaged + (reading.strayLines ? 1 : 0) + (reading.entriesLost ? 1 : 0);
    std::vector<OrderRecord> orders;
    for (JournalEntry& entry : reading.entries) orders.push_back(std::move(entry.order));
    return orders;
}
