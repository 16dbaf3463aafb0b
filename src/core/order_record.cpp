#include "core/order_record.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <unordered_set>

#include "core/cipher.h"
#include "core/log.h"

// ---- OrderMap ----

std::string OrderMap::IndexKey(const std::string& appNm, const std::string& appOrderId) {
    // A separator that no app name holds keeps ("ab", "c") apart from ("a", "bc").
    std::string key;
    key.reserve(appNm.size() + 1 + appOrderId.size());
    key += appNm;
    key += '\x1f';
    key += appOrderId;
    return key;
}

void OrderMap::Index(iterator it) {
    if (it->second)
        m_index.emplace(IndexKey(it->second->app_nm, it->second->app_order_id),
                        Entry{it, ++m_added});
}

void OrderMap::Unindex(const_iterator it) {
    if (!it->second) return;
    auto [first, last] =
        m_index.equal_range(IndexKey(it->second->app_nm, it->second->app_order_id));
    for (auto entry = first; entry != last; ++entry)
        if (entry->second.it == it) {
            m_index.erase(entry);
            return;
        }
    // The record's identity was changed while it was in the map: its entry is found by
    // the place it points to, so that nothing is left pointing at a freed record.
    for (auto entry = m_index.begin(); entry != m_index.end(); ++entry)
        if (entry->second.it == it) {
            m_index.erase(entry);
            return;
        }
}

OrderMap::iterator OrderMap::emplace(int key, std::unique_ptr<OrderRecord>&& record) {
    iterator it = m_records.emplace(key, std::move(record));
    Index(it);
    return it;
}

OrderMap::iterator OrderMap::insert(node_type&& node) {
    iterator it = m_records.insert(std::move(node));
    Index(it);
    return it;
}

OrderMap::iterator OrderMap::erase(const_iterator it) {
    Unindex(it);
    return m_records.erase(it);
}

OrderMap::size_type OrderMap::erase(int key) {
    auto [first, last] = m_records.equal_range(key);
    size_type erased = 0;
    while (first != last) {
        first = erase(first);
        ++erased;
    }
    return erased;
}

OrderMap::node_type OrderMap::extract(const_iterator it) {
    Unindex(it);
    return m_records.extract(it);
}

void OrderMap::clear() {
    m_index.clear();
    m_records.clear();
}

namespace {

// What a left order's delivery keeps of its record: the ids, the state letter and the delivery,
// masked as a finished order's (only finished orders leave).
OrderRecord LeftDeliveryOf(const OrderRecord& record) {
    OrderRecord kept;
    kept.order_id = record.order_id;
    kept.app_nm = record.app_nm;
    kept.app_order_id = record.app_order_id;
    kept.order_status = record.order_status;
    kept.order_delivery_type = record.order_delivery_type;
    kept.delivery = record.delivery;
    MaskFinishedOrder(kept);
    return kept;
}

}  // namespace

void OrderMap::NoteLeft(const OrderRecord& record) {
    std::string key = IndexKey(record.app_nm, record.app_order_id);
    std::erase_if(m_left, [&key](const auto& left) { return left.first == key; });
    m_left.emplace_back(std::move(key), record.order_status.str());
    if (m_left.size() > kLeftKept) m_left.pop_front();
    // The order's last state of its delivery replaces whatever was kept of that row: in place,
    // since a kept record is never swapped for another while a reader may hold it.
    if (record.delivery.dlvy_id < 0) return;
    std::unique_ptr<OrderRecord>& kept = m_leftDeliveries[record.delivery.dlvy_id];
    if (kept)
        *kept = LeftDeliveryOf(record);
    else
        kept = std::make_unique<OrderRecord>(LeftDeliveryOf(record));
}

OrderRecord* OrderMap::LeftDelivery(int dlvyId) const {
    const auto it = m_leftDeliveries.find(dlvyId);
    return it == m_leftDeliveries.end() ? nullptr : it->second.get();
}

OrderRecord* OrderMap::FindLeftDelivery(const std::string& appNm, const std::string& appOrderId,
                                        int dlvyId) const {
    const auto ofOrder = [&](const OrderRecord& kept) {
        return kept.app_order_id == appOrderId && kept.app_nm == appNm;
    };
    if (dlvyId >= 0) {
        OrderRecord* kept = LeftDelivery(dlvyId);
        return kept && ofOrder(*kept) ? kept : nullptr;
    }
    for (auto it = m_leftDeliveries.rbegin(); it != m_leftDeliveries.rend(); ++it)
        if (ofOrder(*it->second)) return it->second.get();
    return nullptr;
}

std::vector<OrderRecord*> OrderMap::LeftDeliveries() const {
    std::vector<OrderRecord*> kept;
    kept.reserve(m_leftDeliveries.size());
    for (const auto& [dlvyId, record] : m_leftDeliveries) kept.push_back(record.get());
    return kept;
}

bool OrderMap::KeepLeftDelivery(const OrderRecord& record) {
    if (record.delivery.dlvy_id < 0) return false;
    return m_leftDeliveries
        .try_emplace(record.delivery.dlvy_id, std::make_unique<OrderRecord>(LeftDeliveryOf(record)))
        .second;
}

void OrderMap::ForgetLeftDeliveries(std::size_t keep,
                                    const std::function<bool(const OrderRecord&)>& followed) {
    for (auto it = m_leftDeliveries.begin();
         m_leftDeliveries.size() > keep && it != m_leftDeliveries.end();)
        it = followed(*it->second) ? std::next(it) : m_leftDeliveries.erase(it);
}

void OrderMap::ForgetLeftDelivery(int dlvyId) {
    m_leftDeliveries.erase(dlvyId);
}

std::string OrderMap::LeftStatus(const std::string& appNm, const std::string& appOrderId) const {
    const std::string key = IndexKey(appNm, appOrderId);
    for (auto left = m_left.rbegin(); left != m_left.rend(); ++left)
        if (left->first == key) return left->second;
    return "";
}

namespace {

// The map's order of two entries of its index: by key, then by when they were added.
template <typename Entry>
bool InMapOrder(const Entry& a, const Entry& b) {
    return a.it->first < b.it->first || (a.it->first == b.it->first && a.added < b.added);
}

// Whether an entry found under the ids still names a record with them: one whose identity
// was changed in the map (which the map's rule forbids) is never taken for another order.
template <typename Entry>
bool StillHolds(const Entry& entry, const std::string& appNm, const std::string& appOrderId) {
    const OrderRecord& record = *entry.it->second;
    return record.app_order_id == appOrderId && record.app_nm == appNm;
}

}  // namespace

OrderRecord* OrderMap::FindOrder(const std::string& appNm, const std::string& appOrderId) const {
    auto [first, last] = m_index.equal_range(IndexKey(appNm, appOrderId));
    const Entry* found = nullptr;
    for (auto entry = first; entry != last; ++entry)
        if (StillHolds(entry->second, appNm, appOrderId) &&
            (!found || InMapOrder(entry->second, *found)))
            found = &entry->second;
    return found ? found->it->second.get() : nullptr;
}

std::vector<OrderRecord*> OrderMap::FindOrders(const std::string& appNm,
                                               const std::string& appOrderId) const {
    auto [first, last] = m_index.equal_range(IndexKey(appNm, appOrderId));
    std::vector<const Entry*> entries;
    for (auto entry = first; entry != last; ++entry)
        if (StillHolds(entry->second, appNm, appOrderId)) entries.push_back(&entry->second);
    std::sort(entries.begin(), entries.end(),
              [](const Entry* a, const Entry* b) { return InMapOrder(*a, *b); });
    std::vector<OrderRecord*> records;
    records.reserve(entries.size());
    for (const Entry* entry : entries) records.push_back(entry->it->second.get());
    return records;
}

// ---- walks ----

std::vector<OrderRecord*> OrdersOldestFirst(const OrderMap& map) {
    std::vector<OrderRecord*> records;
    records.reserve(map.size());
    for (const auto& [key, record] : map)
        if (record) records.push_back(record.get());
    auto waiting = [](const OrderRecord* r) {
        return r->db_insert_pending != 0 || r->order_id < 0;
    };
    // Stable: orders waiting for their insert keep their fetch order, the records of one order
    // theirs.
    std::stable_sort(records.begin(), records.end(),
                     [&](const OrderRecord* a, const OrderRecord* b) {
                         const bool aWaits = waiting(a);
                         const bool bWaits = waiting(b);
                         if (aWaits != bWaits) return bWaits;
                         return !aWaits && a->order_id < b->order_id;
                     });
    return records;
}

std::vector<const OrderRecord*> OrdersWithUnfinishedPrint(const OrderMap& map,
                                                          const std::string& since) {
    std::vector<const OrderRecord*> picked;
    std::unordered_set<const OrderRecord*> judged;  // the records of the orders looked at
    for (const OrderRecord* record : OrdersOldestFirst(map)) {
        if (judged.count(record) != 0) continue;
        const std::vector<OrderRecord*> records =
            map.FindOrders(record->app_nm, record->app_order_id);
        judged.insert(record);
        judged.insert(records.begin(), records.end());
        // What a journal entry took into one of the order's records is the order's.
        if (std::any_of(records.begin(), records.end(), [](const OrderRecord* r) {
                return r->print_done != 0 || IsFinishedStatus(r->order_status);
            }))
            continue;
        const auto unprinted =
            std::find_if(records.begin(), records.end(), [&since](const OrderRecord* r) {
                return r->order_status == "M" && (r->print_state == 0 || r->print_state == 1) &&
                       r->order_datetime >= since;
            });
        if (unprinted != records.end()) picked.push_back(*unprinted);
    }
    return picked;
}

bool IsFinishedStatus(const std::string& status) {
    return status.find_first_of("EC") != std::string::npos;
}

void TakeAddressParts(OrderDeliveryPart& to, const OrderDeliveryPart& from) {
    for (auto part : kFoundAddressParts) to.*part = from.*part;
    to.addr_detail = from.addr_detail;
}

void TakeWholeAddress(OrderDeliveryPart& to, const OrderDeliveryPart& from) {
    TakeAddressParts(to, from);
    to.get_zentoba_addr = from.get_zentoba_addr;
    to.get_zentoba_road = from.get_zentoba_road;
}

bool SameAddress(const OrderDeliveryPart& a, const OrderDeliveryPart& b) {
    for (auto part : kFoundAddressParts)
        if (a.*part != b.*part) return false;
    return a.addr_detail == b.addr_detail;
}

int SpreadOrderAddress(const std::vector<OrderRecord*>& records, const OrderRecord& from) {
    int took = 0;
    for (OrderRecord* record : records) {
        if (!record || record == &from || record->address_pending != 0 ||
            record->app_nm != from.app_nm || record->app_order_id != from.app_order_id)
            continue;
        const OrderDeliveryPart before = record->delivery;
        TakeWholeAddress(record->delivery, from.delivery);
        if (record->delivery == before) continue;
        record->list_refresh_pending = 1;
        ++took;
    }
    return took;
}

bool SameDeliveryRequest(const OrderDeliveryPart& a, const OrderDeliveryPart& b) {
    for (const DeliveryRequestField& field : kDeliveryRequestFields)
        if (a.*field.member != b.*field.member) return false;
    return true;
}

void ForgetRequest(OrderDeliveryPart& d) {
    for (const DeliveryRequestField& field : kDeliveryRequestFields) (d.*field.member).clear();
    d.dlvy_status = '0';
}

bool RingsAsNew(const OrderRecord& order) {
    if (order.order_status != "O") return false;
    return order.accept_sent == kAcceptNotTaken ||
           (order.order_check == 0 && order.accept_sent == 0);
}

bool SameOrderContent(const OrderRecord& a, const OrderRecord& b) {
    auto content = [](const OrderRecord& r) {
        OrderRecord c = r;
        c.list_index = -1;
        c.db_insert_pending = c.db_update_pending = 0;
        c.list_refresh_pending = c.list_row_pending = 0;
        c.accept_sent = c.address_pending = c.delivery_pending = c.handoff_pending = 0;
        return c;
    };
    return content(a) == content(b);
}

void MaskFinishedOrder(OrderRecord& order) {
    OrderDeliveryPart& d = order.delivery;
    order.cust_phone = d.cust_phone = "***-****-****";
    d.gps_lan = d.gps_lat = "***.*****";
    for (RecordText* part : {&d.jibun_addr4, &d.jibun_addr_num, &d.road_addr, &d.road_addr_num,
                             &d.addr_detail, &d.get_zentoba_addr, &d.get_zentoba_road})
        *part = "***";
}

bool KeepFinishedMasks(OrderRecord& order) {
    if (!IsFinishedStatus(order.order_status)) return false;
    MaskFinishedOrder(order);
    return true;
}

void TakeOrderState(OrderRecord& to, const OrderRecord& from) {
    to.order_status = from.order_status;
    to.order_get_datetime = from.order_get_datetime;
    to.order_submit_datetime = from.order_submit_datetime;
    to.order_dlvy_datetime = from.order_dlvy_datetime;
    to.order_cplt_datetime = from.order_cplt_datetime;
    to.order_cancel_datetime = from.order_cancel_datetime;
    if (!IsFinishedStatus(from.order_status)) return;
    OrderDeliveryPart& d = to.delivery;
    const OrderDeliveryPart& masked = from.delivery;
    to.cust_phone = from.cust_phone;
    d.cust_phone = masked.cust_phone;
    d.gps_lat = masked.gps_lat;
    d.gps_lan = masked.gps_lan;
    for (auto part : {&OrderDeliveryPart::jibun_addr4, &OrderDeliveryPart::jibun_addr_num,
                      &OrderDeliveryPart::road_addr, &OrderDeliveryPart::road_addr_num,
                      &OrderDeliveryPart::addr_detail, &OrderDeliveryPart::get_zentoba_addr,
                      &OrderDeliveryPart::get_zentoba_road})
        d.*part = masked.*part;
}

namespace {

// The number of members of an aggregate, counted by how many initialisers it takes: the lists
// of fields below must name every member, and a field added to the records without a place in
// them fails to compile here instead of being copied back by nobody.
struct AnyMember {
    template <class T>
    operator T() const;
};
template <class T, class... Given>
constexpr std::size_t MemberCount() {
    if constexpr (requires { T{Given{}..., AnyMember{}}; })
        return MemberCount<T, Given..., AnyMember>();
    else
        return sizeof...(Given);
}

// The order's own fields, which a working copy goes back into field by field. The other members
// of OrderRecord are bookkeeping with rules of their own (BookkeepingFields) and its delivery.
template <class Visit>
constexpr void OrderContentFields(Visit&& visit) {
    using R = OrderRecord;
    visit(&R::app_nm), visit(&R::app_order_id), visit(&R::app_order_code);
    visit(&R::order_datetime), visit(&R::order_get_datetime), visit(&R::order_check_datetime);
    visit(&R::order_submit_datetime), visit(&R::order_dlvy_datetime);
    visit(&R::order_cplt_datetime), visit(&R::order_cancel_datetime);
    visit(&R::order_book_datetime), visit(&R::app_link_code), visit(&R::app_comp_nm);
    visit(&R::comp_nm), visit(&R::table_nm), visit(&R::paytype), visit(&R::order_check);
    visit(&R::wait_time), visit(&R::disposable_check), visit(&R::order_delivery_type);
    visit(&R::order_reservation_date), visit(&R::order_reservation_people);
    visit(&R::order_status), visit(&R::cancel_code), visit(&R::order_price);
    visit(&R::store_memo), visit(&R::dlvy_memo), visit(&R::cust_phone), visit(&R::menu_detail);
    visit(&R::dlvy_price), visit(&R::stemp_amount), visit(&R::point_amount);
    visit(&R::time_sale_amount), visit(&R::okcash_amount), visit(&R::pickup_sale_amount);
    visit(&R::zeropay_amount), visit(&R::adm_coupon_amount), visit(&R::adm_coupon_amount2);
    visit(&R::packing_amount), visit(&R::coupon_nm), visit(&R::coupon_type);
    visit(&R::coupon_price), visit(&R::dc_price), visit(&R::print_state), visit(&R::print_type);
    visit(&R::set_data);
}
template <class Visit>
constexpr void BookkeepingFields(Visit&& visit) {
    using R = OrderRecord;
    visit(&R::order_id), visit(&R::list_index), visit(&R::print_done);
    visit(&R::db_insert_pending), visit(&R::db_update_pending), visit(&R::list_refresh_pending);
    visit(&R::list_row_pending), visit(&R::accept_sent), visit(&R::address_pending);
    visit(&R::delivery_pending), visit(&R::handoff_pending), visit(&R::delivery);
}
// The delivery row's fields but its id, which the row's insert gives.
template <class Visit>
constexpr void DeliveryContentFields(Visit&& visit) {
    using D = OrderDeliveryPart;
    visit(&D::agc_nm), visit(&D::agc_nick), visit(&D::agc_code), visit(&D::agc_link_code);
    visit(&D::dlvy_code), visit(&D::dlvy_status), visit(&D::get_zentoba_addr);
    visit(&D::get_zentoba_road), visit(&D::jibun_addr1), visit(&D::jibun_addr2);
    visit(&D::jibun_addr3), visit(&D::jibun_addr4), visit(&D::jibun_addr_num);
    visit(&D::road_addr), visit(&D::road_addr_num), visit(&D::addr_detail), visit(&D::gps_lat);
    visit(&D::gps_lan), visit(&D::distance), visit(&D::reserve_time), visit(&D::prepare_time);
    visit(&D::cust_phone), visit(&D::order_total_price), visit(&D::prepaid_total_price);
    visit(&D::cash_total_price), visit(&D::card_total_price), visit(&D::dlvy_base_charge);
    visit(&D::dlvy_surcharge), visit(&D::rider_nm), visit(&D::rider_phone);
    visit(&D::dlvy_submit_datetime), visit(&D::dlvy_dispatch_datetime);
    visit(&D::dlvy_pickup_datetime), visit(&D::dlvy_cplt_datetime);
    visit(&D::dlvy_cancel_datetime), visit(&D::pay_class), visit(&D::dlvy_resubmit);
}

template <class Fields>
constexpr std::size_t Counted(Fields fields) {
    std::size_t n = 0;
    fields([&n](auto) { ++n; });
    return n;
}
static_assert(Counted([](auto v) { OrderContentFields(v); }) +
                      Counted([](auto v) { BookkeepingFields(v); }) ==
                  MemberCount<OrderRecord>(),
              "every member of OrderRecord has its place in CopyWorkingCopy");
static_assert(Counted([](auto v) { DeliveryContentFields(v); }) + 1 ==
                  MemberCount<OrderDeliveryPart>(),
              "every member of OrderDeliveryPart but dlvy_id has its place in CopyWorkingCopy");

// One field of a working copy going back: a change of the screen's (the copy's value is not the
// reference's) goes in over the value it was made on; where the record moved on too, the
// record's stays. Where the two then agree the reference moves along.
template <class T>
void MergeField(T& stored, const T& copy, T& reference) {
    if (copy == reference) return;
    if (stored == reference) stored = copy;
    if (stored == copy) reference = copy;
}

}  // namespace

void CopyWorkingCopy(OrderRecord& stored, const OrderRecord& copy, OrderRecord* reference) {
    const int orderId = stored.order_id;
    const int listIndex = stored.list_index;
    const int insertPending = stored.db_insert_pending;
    const int dlvyId = stored.delivery.dlvy_id;
    const bool storedMeanwhile = copy.order_id < 0 && orderId >= 0;
    const int updatePending = stored.db_update_pending;
    const int refreshPending = stored.list_refresh_pending;
    const int rowPending = stored.list_row_pending;
    const int printDone = stored.print_done;
    const int acceptSent = stored.accept_sent;
    const int addressPending = stored.address_pending;
    const int deliveryPending = stored.delivery_pending;
    const int handOffPending = stored.handoff_pending;
    if (!reference) {
        stored = copy;
        stored.list_index = listIndex;
    } else {
        // A completed or cancelled order keeps its state and its masks whatever the copy holds.
        const std::optional<OrderRecord> finished = IsFinishedStatus(stored.order_status)
                                                        ? std::optional<OrderRecord>(stored)
                                                        : std::nullopt;
        OrderContentFields(
            [&](auto member) { MergeField(stored.*member, copy.*member, reference->*member); });
        DeliveryContentFields([&](auto member) {
            MergeField(stored.delivery.*member, copy.delivery.*member, reference->delivery.*member);
        });
        if (finished) TakeOrderState(stored, *finished);
        stored.order_id = copy.order_id;
        stored.delivery.dlvy_id = copy.delivery.dlvy_id;
        stored.db_update_pending = copy.db_update_pending;
        stored.list_refresh_pending = copy.list_refresh_pending | refreshPending;
        stored.list_row_pending = copy.list_row_pending | rowPending;
        stored.print_done = copy.print_done;
    }
    if (storedMeanwhile) stored.order_id = orderId;
    stored.db_insert_pending = insertPending;
    if (copy.delivery.dlvy_id < 0) stored.delivery.dlvy_id = dlvyId;
    if (storedMeanwhile || updatePending != 0) stored.db_update_pending = 1;
    // Once the standard copies went out the order stays printed: a copy taken before the print
    // finished never clears the mark.
    if (printDone != 0) stored.print_done = 1;
    stored.accept_sent = acceptSent;
    stored.address_pending = addressPending;
    stored.delivery_pending = deliveryPending;
    stored.handoff_pending = handOffPending;
}

void TakeOrderStateAlong(OrderRecord& copy, OrderRecord* reference, const OrderRecord& from) {
    TakeOrderState(copy, from);
    if (reference) TakeOrderState(*reference, from);
}

void TakeDeliveryAlong(const OrderRecord& copy, OrderRecord* reference) {
    if (!reference) return;
    OrderDeliveryPart delivery = copy.delivery;
    TakeWholeAddress(delivery, reference->delivery);
    delivery.dlvy_id = reference->delivery.dlvy_id;
    reference->delivery = delivery;
}

bool FollowDelivery(OrderRecord& copy, OrderRecord* reference, const OrderRecord& open) {
    if (!reference) return false;
    bool took = false;
    auto follow = [&took](auto& mine, auto& agreed, const auto& now) {
        if (now == agreed) return;  // the open order did not move
        if (mine == agreed) {
            mine = now;
            took = true;
        }
        // The screen's own change stays in the copy; where it is the open order's value too,
        // the two agree again.
        if (mine == now) agreed = now;
    };
    DeliveryContentFields([&](auto member) {
        follow(copy.delivery.*member, reference->delivery.*member, open.delivery.*member);
    });
    follow(copy.delivery.dlvy_id, reference->delivery.dlvy_id, open.delivery.dlvy_id);
    return took;
}

OrderRecord* FindOpenedRecord(const OrderMap& map, const OpenedOrder& opened,
                              const std::string& appNm, const std::string& appOrderId) {
    const std::vector<OrderRecord*> rows = map.FindOrders(appNm, appOrderId);
    if (!opened.record) return rows.empty() ? nullptr : rows.front();
    for (OrderRecord* row : rows)
        if (row == opened.record) return row;
    for (OrderRecord* row : rows)
        if (row->delivery.dlvy_id == opened.dlvyId) return row;
    return nullptr;
}

std::string PayClassOf(const std::string& paytype) {
    if (paytype == "3") return "2";
    if (paytype == "4") return "1";
    return "0";
}

namespace {

void Append(std::string& line, const std::string& value) {
    line += ',';
    line += value;
}

// A value reaches the line only as ciphertext; an empty value stays empty.
void AppendEncrypted(std::string& line, const StoredTextCipher& cipher, const std::string& value) {
    Append(line, value.empty() ? value : cipher.Encrypt(value));
}

// The key of that cipher ships with every installation: a customer's data is put on the line
// as "***" encrypted (`masked`, encrypted once for the line), never itself. An empty value stays
// empty.
void AppendMasked(std::string& line, const std::string& masked, const std::string& value) {
    Append(line, value.empty() ? value : masked);
}

}  // namespace

void LogOrderLine(const std::string& tag, const OrderRecord& order, int isNew) {
    // The line encrypts seven fields: build none of it when the level drops it.
    if (!LogLevelPasses('i')) return;
    const StoredTextCipher cipher;
    const std::string masked = cipher.Encrypt("***");
    std::string line = "[" + tag + "]";
    line += isNew ? " NEW ORDER " : " OLD ORDER ";
    line += order.app_order_id;
    for (const RecordText* value :
         {&order.app_order_code, &order.order_datetime, &order.order_get_datetime,
          &order.order_check_datetime, &order.order_submit_datetime, &order.order_dlvy_datetime,
          &order.order_cplt_datetime, &order.order_cancel_datetime, &order.order_book_datetime,
          &order.app_comp_nm, &order.paytype, &order.wait_time})
        Append(line, *value);
    Append(line, std::to_string(order.disposable_check));
    for (const RecordText* value :
         {&order.order_delivery_type, &order.order_reservation_date,
          &order.order_reservation_people, &order.order_status, &order.order_price})
        Append(line, *value);
    for (const RecordText* value : {&order.store_memo, &order.dlvy_memo, &order.cust_phone})
        AppendMasked(line, masked, *value);
    AppendEncrypted(line, cipher, order.menu_detail);
    for (const RecordText* value :
         {&order.dlvy_price, &order.stemp_amount, &order.point_amount, &order.time_sale_amount,
          &order.okcash_amount, &order.zeropay_amount, &order.adm_coupon_amount,
          &order.adm_coupon_amount2, &order.packing_amount, &order.coupon_price})
        Append(line, *value);
    for (const RecordText* value : {&order.delivery.get_zentoba_addr,
                                    &order.delivery.get_zentoba_road, &order.delivery.addr_detail})
        AppendMasked(line, masked, *value);
    // Logged as finished text: order data may hold '%'.
    LogPrintW('i', line);
}
