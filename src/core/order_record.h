#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/menu_text.h"
#include "core/record_text.h"

// The one in-memory form of an order: built by the platform fetch from the platform's reply
// and by COrderDao from s_order_dlvy_view; read and changed by the order screens, printing,
// the dispatchers and the exports. Plain values: copying copies every field, the delivery
// part included. Texts are UTF-8 and held in the clear; phone, menu and address parts are
// encrypted only where they are written to the database or a log line. A text field is a
// RecordText (the menu a MenuText): read like a const std::string, written by assigning the
// whole text; an open order stays in memory all day, and these keep it small.
//
// Date-times are "yyyy-mm-dd hh:mm:ss" (local time), amounts whole won as decimal text.

// The order's delivery row: the columns of s_delivery that the view joins in. Empty texts for
// an order without a delivery row.
struct OrderDeliveryPart {
    int dlvy_id = -1;  // -1: no row known yet
    RecordText agc_nm;
    RecordText agc_nick;
    RecordText agc_code;       // key of the agency map
    RecordText agc_link_code;  // the store's code at the agency
    RecordText dlvy_code;      // the delivery's code at the agency
    // "0" none, "1" received, "2" rider assigned, "3" picked up, "4" completed,
    // "5" cancelled, "9" handed to the agency's own program over a serial port,
    // "P" (kDlvyStatusPending) a request whose outcome is not known
    RecordText dlvy_status;
    RecordText get_zentoba_addr;  // parcel-number address as the platform sent it
    RecordText get_zentoba_road;  // road-name address as the platform sent it
    RecordText jibun_addr1;
    RecordText jibun_addr2;
    RecordText jibun_addr3;
    RecordText jibun_addr4;
    RecordText jibun_addr_num;  // parcel number
    RecordText road_addr;       // road name
    RecordText road_addr_num;   // building number
    RecordText addr_detail;
    RecordText gps_lat;
    RecordText gps_lan;   // longitude
    RecordText distance;  // whole metres from the store
    RecordText reserve_time;
    RecordText prepare_time;
    RecordText cust_phone;
    RecordText order_total_price;
    RecordText prepaid_total_price;
    RecordText cash_total_price;
    RecordText card_total_price;
    RecordText dlvy_base_charge;
    RecordText dlvy_surcharge;
    RecordText rider_nm;
    RecordText rider_phone;
    RecordText dlvy_submit_datetime;
    RecordText dlvy_dispatch_datetime;
    RecordText dlvy_pickup_datetime;
    RecordText dlvy_cplt_datetime;
    RecordText dlvy_cancel_datetime;
    RecordText pay_class;   // "0" paid in advance, "1" cash on delivery, "2" card on delivery
    int dlvy_resubmit = 0;  // 1: the next submit stores a new row (after a cancelled one)

    bool operator==(const OrderDeliveryPart&) const = default;
};

// A delivery request written down before it went to its agency and not yet answered: the
// exchange was cut off after the request may have reached the agency (a time-out, a reset, a
// crash), so a rider may be on the way. The delivery status thread asks the agency where it can,
// and staff settle it in the delivery-call dialog.
inline constexpr char kDlvyStatusPending[] = "P";
// How the order screens show such a delivery.
inline constexpr char kDlvyStatusPendingText[] = "확인 필요";

struct OrderRecord {
    int order_id = -1;    // -1: no row in s_order yet
    int list_index = -1;  // row in the in-progress delivery list, -1 none
    RecordText app_nm;    // "Zentoba" for platform orders
    RecordText app_order_id;
    RecordText app_order_code;
    RecordText order_datetime;
    RecordText order_get_datetime;
    RecordText order_check_datetime;
    RecordText order_submit_datetime;  // status "M"
    RecordText order_dlvy_datetime;    // status "D"
    RecordText order_cplt_datetime;    // status "E"
    RecordText order_cancel_datetime;  // status "C"
    RecordText order_book_datetime;
    RecordText app_link_code;
    RecordText app_comp_nm;
    RecordText comp_nm;
    RecordText table_nm;
    RecordText paytype;   // "1".."70", see GetPayTypeName
    int order_check = 0;  // 0: not yet acknowledged by staff (raises the new-order alert)
    RecordText wait_time;
    int disposable_check = 0;
    // "1" delivery, "2" take-out, "3" visit reservation, "4" delivery reservation, "5" table
    RecordText order_delivery_type;
    RecordText order_reservation_date;
    RecordText order_reservation_people;
    RecordText order_status;  // "O" new, "M" accepted, "D" out, "E" completed, "C" cancelled
    RecordText cancel_code;
    RecordText order_price;
    RecordText store_memo;
    RecordText dlvy_memo;
    RecordText cust_phone;
    MenuText menu_detail;
    RecordText dlvy_price;
    RecordText stemp_amount;
    RecordText point_amount;
    RecordText time_sale_amount;
    RecordText okcash_amount;
    RecordText pickup_sale_amount;
    RecordText zeropay_amount;
    RecordText adm_coupon_amount;
    RecordText adm_coupon_amount2;
    RecordText packing_amount;
    RecordText coupon_nm;
    RecordText coupon_type;
    RecordText coupon_price;
    RecordText dc_price;
    // 0 nothing, 1 the standard copies, 3 what print_type says, -1 no printer port set
    int print_state = 0;
    int print_type = 0;  // with print_state 3: 1 kitchen ticket, 2 receipt, 3 both
    // 1 once the standard copies (print_state 1) all went out to the store's printers; an
    // accepted order still at 0 after a restart is printed again.
    int print_done = 0;
    int set_data = 0;  // 1 once reported to the maker's platform server
    // Bookkeeping: what still has to reach the database and the in-progress list.
    int db_insert_pending = 0;
    int db_update_pending = 0;
    int list_refresh_pending = 0;
    int list_row_pending = 0;
    // What the order journal keeps of the order beside its fields (platform/order_store.h),
    // never stored in QV.mdb. Bookkeeping as well: a copy written back from a screen leaves the
    // open record's as they are.
    // Staff's accept and what is known of it: kAcceptOut, kAcceptUnknown, kAcceptNotTaken below;
    // 0 when nothing of an accept waits.
    int accept_sent = 0;
    // The delivery row's address the order store still has to write: kAddressGeocoded (the
    // address search's parts, COrderDao::UpdateDeliveryAddress), kAddressSaved (the address
    // staff saved in the call dialog, ModifyDlvyAddrDao), or both.
    int address_pending = 0;
    // 1: the delivery part the record holds (its request among it) may not be in its row yet:
    // an agency's answer or a request taken into the open order, a row write that failed. The
    // order store's update pass writes it (platform/order_store.h).
    int delivery_pending = 0;
    // The 생각대로 hand-off the order's "9" stands for, a frame to the agency program's port that
    // carries no order number: kHandOffToGo from the hand-over on, set in the same step as the
    // "9", until the print thread has written the frame's last byte or staff were shown that it
    // failed; kHandOffUnsure for one a start found still marked, until staff answer the start's
    // box about it. Either keeps the order in the order journal.
    int handoff_pending = 0;
    OrderDeliveryPart delivery;

    bool operator==(const OrderRecord&) const = default;
};

// A completed (E) or cancelled (C) order's status.
bool IsFinishedStatus(const std::string& status);

// The parts of a delivery row's address the address search finds: the parcel and road parts and
// the coordinates.
inline constexpr RecordText OrderDeliveryPart::*kFoundAddressParts[] = {
    &OrderDeliveryPart::jibun_addr1,    &OrderDeliveryPart::jibun_addr2,
    &OrderDeliveryPart::jibun_addr3,    &OrderDeliveryPart::jibun_addr4,
    &OrderDeliveryPart::jibun_addr_num, &OrderDeliveryPart::road_addr,
    &OrderDeliveryPart::road_addr_num,  &OrderDeliveryPart::gps_lat,
    &OrderDeliveryPart::gps_lan,
};
// The address of `from` into `to`: those parts and the detail address, the fields a delivery
// row's write of the order's delivery part (ModifyDlvyDao) has of the address.
void TakeAddressParts(OrderDeliveryPart& to, const OrderDeliveryPart& from);

// The texts of the delivery address (`to` from `from`): those parts, the detail and the two
// address texts, what the call dialog's 저장 makes the order's.
void TakeWholeAddress(OrderDeliveryPart& to, const OrderDeliveryPart& from);
// Whether two delivery parts name the same address: the parts the address search finds, the
// GPS and the detail.
bool SameAddress(const OrderDeliveryPart& a, const OrderDeliveryPart& b);

// The order has one address, whatever delivery row a record of it stands for: `from`'s, whole
// (TakeWholeAddress), into every other record of the same order among `records` (the open
// records of its delivery rows) that has no address of its own waiting for the order store
// (address_pending), marked for the lists. How many records took it.
int SpreadOrderAddress(const std::vector<OrderRecord*>& records, const OrderRecord& from);

inline constexpr int kAddressGeocoded = 1;
inline constexpr int kAddressSaved = 2;

// A delivery request's fields, each the row's column of its name: what a submit writes down
// before it goes out, what the agency's answers fill in and what a request put back empties.
// The one list of them: the writes of a request (ModifyDlvyPendingDao, ClearPendingDlvyDao),
// ForgetRequest, SameDeliveryRequest and the start's merge read it. `whenEmpty`: an empty value
// is written too (else the row keeps what it holds: a pay amount, a time of the delivery's road).
struct DeliveryRequestField {
    RecordText OrderDeliveryPart::*member;
    const char* column;
    bool whenEmpty;
};
inline constexpr DeliveryRequestField kDeliveryRequestFields[] = {
    {&OrderDeliveryPart::agc_nm, "agc_nm", true},
    {&OrderDeliveryPart::agc_nick, "agc_nick", true},
    {&OrderDeliveryPart::agc_code, "agc_code", true},
    {&OrderDeliveryPart::agc_link_code, "agc_link_code", true},
    {&OrderDeliveryPart::dlvy_code, "dlvy_code", true},
    {&OrderDeliveryPart::dlvy_status, "dlvy_status", true},
    {&OrderDeliveryPart::dlvy_submit_datetime, "dlvy_submit_datetime", true},
    {&OrderDeliveryPart::dlvy_base_charge, "dlvy_base_charge", true},
    {&OrderDeliveryPart::dlvy_surcharge, "dlvy_surcharge", true},
    {&OrderDeliveryPart::rider_nm, "rider_nm", true},
    {&OrderDeliveryPart::rider_phone, "rider_phone", true},
    {&OrderDeliveryPart::prepaid_total_price, "prepaid_total_price", false},
    {&OrderDeliveryPart::cash_total_price, "cash_total_price", false},
    {&OrderDeliveryPart::card_total_price, "card_total_price", false},
    {&OrderDeliveryPart::dlvy_dispatch_datetime, "dlvy_dispatch_datetime", false},
    {&OrderDeliveryPart::dlvy_pickup_datetime, "dlvy_pickup_datetime", false},
    {&OrderDeliveryPart::dlvy_cplt_datetime, "dlvy_cplt_datetime", false},
    {&OrderDeliveryPart::dlvy_cancel_datetime, "dlvy_cancel_datetime", false},
};
// Whether two delivery parts hold the same request: every field of kDeliveryRequestFields.
bool SameDeliveryRequest(const OrderDeliveryPart& a, const OrderDeliveryPart& b);
// A delivery part as a row that never had a request: the status "0", every other field of the
// request empty.
void ForgetRequest(OrderDeliveryPart& d);

// accept_sent. Any of them keeps the order in the order journal; a restart finds each of an
// order still new as kAcceptUnknown, to be asked before it rings or is offered 주문접수.
// On its way to the platform, or its outcome being asked for the detail that sent it, which
// waits for it.
inline constexpr int kAcceptOut = 1;
// It went out, no answer that decides was read and no screen waits for it: the order neither
// rings nor offers 주문접수 until a status pass reads the platform's state of it.
inline constexpr int kAcceptUnknown = 2;
// The platform's state came back without the accept (still new): staff's 주문접수 did not
// happen. The order rings as new again, seen or not, until staff end the popup that rang it.
inline constexpr int kAcceptNotTaken = 3;

// handoff_pending: the frame is still to go (queued, or waiting for the journal to hold the
// "9" before it is queued).
inline constexpr int kHandOffToGo = 1;
// A start found the mark: the frame may or may not have reached the agency's program, and
// nothing sends it again by itself (the agency's program could not tell a second one from a new
// order). Staff are asked to look there.
inline constexpr int kHandOffUnsure = 2;

// Whether the new-order popup rings for the order: new ("O"), and either never seen with no
// accept of staff's waiting, or an accept the platform did not take.
bool RingsAsNew(const OrderRecord& order);

// The same order in the same state: every field alike but the bookkeeping (the pending flags,
// the journal's notes and the list row). A writer that took a copy of a record finds so whether the
// record changed while the copy was written.
bool SameOrderContent(const OrderRecord& a, const OrderRecord& b);

// The customer's data of a finished order: both phones "***-****-****", the position
// "***.*****", the detailed and received address parts "***".
void MaskFinishedOrder(OrderRecord& order);

// A completed or cancelled order's record (or a copy written for one) takes its masks again
// after it took something from elsewhere: an agency's answer, a settled request, a row's copy
// made before the order finished hold the customer's data in the clear, and none of it is put
// back. True when the order is finished (and masked now).
bool KeepFinishedMasks(OrderRecord& order);

// The order's state as `from` has it, taken into `to`: the status letter, the times of the
// states and, for a completed or cancelled order, the masks of its customer's data. What a
// working copy keeps of an order whose state the platform or another screen changed meanwhile.
void TakeOrderState(OrderRecord& to, const OrderRecord& from);

// The open-order map and every other keyed set of orders: key order_id (-1 for an order not
// yet stored), several records under one key in the order they were added, the map owns its
// records. It is used as the multimap it wraps (iteration, find, count, erase ...) and keeps,
// on every way a record enters or leaves it, an index by app name and app order id, so that
// FindOrder is constant time however many orders are open.
//
// A record's app_nm and app_order_id are its identity in the map: they are set before it is
// added and stay while it is in the map (copying a working copy of the same order over it
// keeps them). Its other fields, and its key's order_id, may change at will. The records
// themselves cannot be swapped for others in place (the mapped pointer is const): erase and
// emplace.
class OrderMap {
  public:
    using Records = std::multimap<int, const std::unique_ptr<OrderRecord>>;
    using key_type = Records::key_type;
    using value_type = Records::value_type;
    using iterator = Records::iterator;
    using const_iterator = Records::const_iterator;
    using node_type = Records::node_type;
    using size_type = Records::size_type;

    OrderMap() = default;
    OrderMap(OrderMap&&) noexcept = default;
    OrderMap& operator=(OrderMap&&) noexcept = default;
    OrderMap(const OrderMap&) = delete;
    OrderMap& operator=(const OrderMap&) = delete;

    iterator begin() { return m_records.begin(); }
    iterator end() { return m_records.end(); }
    const_iterator begin() const { return m_records.begin(); }
    const_iterator end() const { return m_records.end(); }
    auto rbegin() { return m_records.rbegin(); }
    auto rend() { return m_records.rend(); }
    auto rbegin() const { return m_records.rbegin(); }
    auto rend() const { return m_records.rend(); }
    bool empty() const { return m_records.empty(); }
    size_type size() const { return m_records.size(); }
    size_type count(int key) const { return m_records.count(key); }
    iterator find(int key) { return m_records.find(key); }
    const_iterator find(int key) const { return m_records.find(key); }
    std::pair<iterator, iterator> equal_range(int key) { return m_records.equal_range(key); }
    std::pair<const_iterator, const_iterator> equal_range(int key) const {
        return m_records.equal_range(key);
    }

    // After the records already under the key. A null record may be held (and is skipped by
    // every walk that reads records); it is never found by FindOrder.
    iterator emplace(int key, std::unique_ptr<OrderRecord>&& record);
    iterator insert(node_type&& node);
    iterator erase(const_iterator it);
    // Every record under the key; how many there were.
    size_type erase(int key);
    node_type extract(const_iterator it);
    void clear();

    // The first record in the map's order (by key, then in the order they were added) with
    // this app name and app order id, or null.
    OrderRecord* FindOrder(const std::string& appNm, const std::string& appOrderId) const;
    // Every record of that order (one per delivery row loaded), in the map's order.
    std::vector<OrderRecord*> FindOrders(const std::string& appNm,
                                         const std::string& appOrderId) const;

    // An order the order thread lets go once it is finished and written: its state letter then
    // ("E" completed, "C" cancelled), so that a screen still showing it can say which. The
    // latest kLeftKept are kept, across a clear() too (a reload leaves a finished order out).
    // A record with a delivery row (dlvy_id >= 0) leaves that delivery here too (LeftDelivery).
    void NoteLeft(const OrderRecord& record);
    // The state an order had when it left, "" when none was noted.
    std::string LeftStatus(const std::string& appNm, const std::string& appOrderId) const;
    static constexpr std::size_t kLeftKept = 500;

    // The delivery of an order that left the open orders, kept as its one record: a record
    // holding its order's ids (app_nm, app_order_id, order_id), the state letter the order left
    // with and its delivery part, masked as the finished order's rows are. It is the delivery
    // as the order left it and as every answer and send for it moved it since: the status
    // passes ask the agency about it and store what it names here and in the row, a screen's
    // 배달취소 of it is checked against it and its answer taken into it, as is the answer of a
    // request that went out while the order was still open. Ended deliveries are kept as well,
    // so that a "4" is never taken for a "5", nor an end for news. Keyed by the delivery's row id
    // (dlvy_id); guarded as the map itself (g_csOrderMap), across a clear() too.
    // The records are the map's, changed in place like its open records (FindOrder).
    // Null when none of that row is kept.
    OrderRecord* LeftDelivery(int dlvyId) const;
    // The one of that row kept of that order; for a row id < 0 (a copy taken before the order's
    // insert gave its row an id) the order's newest one. Null when none is kept.
    OrderRecord* FindLeftDelivery(const std::string& appNm, const std::string& appOrderId,
                                  int dlvyId) const;
    // Every one kept, by row id.
    std::vector<OrderRecord*> LeftDeliveries() const;
    // A start's rebuild from the rows: the delivery of an order that left before the start
    // (`record`: its ids, state letter and delivery part) is kept unless one of that row is
    // kept already (the order thread's note is the newer). True when kept.
    bool KeepLeftDelivery(const OrderRecord& record);
    // Lets go of kept deliveries, lowest row id first, that `followed` says are asked about no
    // more, until at most `keep` remain; those followed stay, however many.
    void ForgetLeftDeliveries(std::size_t keep,
                              const std::function<bool(const OrderRecord&)>& followed);
    // Lets go of the one of that row.
    void ForgetLeftDelivery(int dlvyId);

  private:
    struct Entry {
        iterator it;
        unsigned long long added;  // places records under one key in the map's order
    };
    static std::string IndexKey(const std::string& appNm, const std::string& appOrderId);
    void Index(iterator it);
    void Unindex(const_iterator it);

    Records m_records;
    std::unordered_multimap<std::string, Entry> m_index;
    unsigned long long m_added = 0;
    std::deque<std::pair<std::string, std::string>> m_left;        // index key, state letter
    std::map<int, std::unique_ptr<OrderRecord>> m_leftDeliveries;  // by dlvy_id
};

// The records of an open-order map from the oldest order to the newest, whatever their keys
// (a fetched order stays under -1 after its insert): the stored orders by order_id, then the
// orders still waiting for their insert (db_insert_pending, or no order_id yet), in the order
// they were fetched. The records of one order stay together, in the map's order, which for an
// order loaded from the database is its delivery rows from the newest.
std::vector<OrderRecord*> OrdersOldestFirst(const OrderMap& map);

// The accepted orders ("M") of an open-order map placed at or after `since` ("yyyy-mm-dd
// hh:mm:ss") whose standard copies never all went out: print state 0 (accepted, the print not
// yet under way) or 1, and no record of the order carrying the print mark (print_done). A
// reprint (3) and a printer without port (-1) are no such print, and an order finished on any
// of its records needs none. One record per order however many delivery rows it has (the first
// of its records that is such an order), oldest order first (OrdersOldestFirst).
std::vector<const OrderRecord*> OrdersWithUnfinishedPrint(const OrderMap& map,
                                                          const std::string& since);

// Copies a working copy of an order (taken from the open-order map for a screen) over the
// map's record of that order, field by field against `reference`: the open order as the copy
// last agreed with it (OpenedOrder::reference). A field the copy holds as the reference does is
// no change of the screen's, and the record keeps what it holds now: the state the status pass
// or another PC brought meanwhile (the order's state and times, the delivery's state, codes,
// rider and times, the report mark), never undone by a screen closed later. A field the screen
// changed goes in over the value it was changed on; where the record moved on from that value
// too, the record's stays: what the order became after the screen last saw it is the newer.
// Each field the copy and the record then hold alike moves the reference along, so the next
// copy is measured from there. A record that is completed or cancelled keeps its state and the
// customer's data it masked (TakeOrderState). Without a reference (a screen opened on a copy
// of its own) the copy's fields are taken whole.
// What only the map's record can know stays as the map has it: its list row, whether the
// order's insert is still to come and the ids that insert gave it (order_id, and the delivery
// row's dlvy_id unless the copy has one of its own). A copy taken before the insert had nothing
// to write its changes under, so an order stored meanwhile is written again by the next update
// (db_update_pending), as is one the map or the copy still owes. The print mark (print_done)
// stays set once either side has it: the print thread sets it on the map's record while a
// screen may hold a copy taken before. The journal's notes (accept_sent, address_pending,
// delivery_pending, handoff_pending) are the map's record's own and stay as it has them.
// `reference` is read and moved on the window's thread only (workers carry copies of an
// opening, never read its reference).
void CopyWorkingCopy(OrderRecord& stored, const OrderRecord& copy,
                     OrderRecord* reference = nullptr);

// A screen's copy took something from outside (the open order, the platform's or an agency's
// answer): the reference takes the same, so that none of it counts as a change of the screen's.
// The order's state (TakeOrderState) from `from`:
void TakeOrderStateAlong(OrderRecord& copy, OrderRecord* reference, const OrderRecord& from);
// The delivery but its address (what an agency's answer or the open order gave the copy's
// delivery), as the copy holds it now:
void TakeDeliveryAlong(const OrderRecord& copy, OrderRecord* reference);
// The open order's delivery as it moved since the reference (the status pass's state, codes,
// rider and times, another screen's saved address, a new row), into an open screen's copy, field
// by field as CopyWorkingCopy merges the other way: a field the open order changed since the
// reference goes into the copy and the reference, unless the screen changed it too (a pickup
// time chosen, a fee quoted, an address checked and not yet sent or saved), which stays the
// screen's. True when the copy took anything. Without a reference nothing is taken.
bool FollowDelivery(OrderRecord& copy, OrderRecord* reference, const OrderRecord& open);

// The open-order record a screen was opened on, kept from the opening: its address, which is only
// ever compared with the records in the map, the delivery row it had then, and the reference its
// working copy is measured against when it goes back (CopyWorkingCopy): the record as it was,
// moved along as the copy and the open order agree again. Copies of an opening (the call
// dialog's, an ask's) share the one reference.
struct OpenedOrder {
    const OrderRecord* record = nullptr;
    int dlvyId = -1;
    std::shared_ptr<OrderRecord> reference;
};
inline OpenedOrder OpenedFrom(const OrderRecord& record) {
    return {&record, record.delivery.dlvy_id, std::make_shared<OrderRecord>(record)};
}

// The map's record a working copy goes back to: the record opened, while it is still in the
// map; else the order's record with the delivery row it had when opened (the map was reloaded
// meanwhile), never another delivery row of it, nor one found by the copy's current row (a
// request after a cancelled delivery gives the copy a new one). Without an opening (a screen
// opened on a copy of its own) the order's first record. Null when the order left the map.
// The caller holds g_csOrderMap.
OrderRecord* FindOpenedRecord(const OrderMap& map, const OpenedOrder& opened,
                              const std::string& appNm, const std::string& appOrderId);

// The report of completed orders: one record per order_id, walked in ascending order_id.
using ReportMap = std::map<int, std::unique_ptr<OrderRecord>>;

// How the rider collects, from the pay-type code: "3" (card on delivery) gives "2",
// "4" (cash on delivery) gives "1", every other code "0".
std::string PayClassOf(const std::string& paytype);

// One INFO line recording an order as it arrives, changes or is printed:
// "[tag] NEW ORDER " (isNew != 0) or "[tag] OLD ORDER ", then 36 comma-separated values;
// memos, phone, menu and the three address texts are encrypted (EncryptText) when not empty.
// The key ships with every installation: the memos, the phone and the address texts go in as
// "***" (encrypted so), only the menu as it is.
void LogOrderLine(const std::string& tag, const OrderRecord& order, int isNew);
