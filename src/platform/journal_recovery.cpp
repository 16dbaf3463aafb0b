#include "platform/journal_recovery.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "db/dao.h"
#include "db/order_dao.h"
#include "os/private_files.h"
#include "platform/order_change.h"
#include "platform/order_journal.h"
#include "platform/order_journal_run.h"
#include "platform/shared_state.h"

namespace fs = std::filesystem;

namespace {

// How far an order's state is along O → M → D → E/C.
int StateRank(const std::string& status) {
    if (status == "O") return 0;
    if (status == "M") return 1;
    if (status == "D") return 2;
    if (status == "E" || status == "C") return 3;
    return -1;
}

// The time each state is reached at, after "O". The start-up's read of the open orders does not
// read every one of them: a time comes only with its state, never on its own over what QV.mdb
// may hold.
struct StateTime {
    int rank;
    RecordText OrderRecord::*time;
};
constexpr StateTime kStateTimes[] = {
    {1, &OrderRecord::order_submit_datetime},
    {2, &OrderRecord::order_dlvy_datetime},
    {3, &OrderRecord::order_cplt_datetime},
    {3, &OrderRecord::order_cancel_datetime},
};

// The delivery part's texts; the address among them.
constexpr RecordText OrderDeliveryPart::*kDeliveryTexts[] = {
    &OrderDeliveryPart::agc_nm,
    &OrderDeliveryPart::agc_nick,
    &OrderDeliveryPart::agc_code,
    &OrderDeliveryPart::agc_link_code,
    &OrderDeliveryPart::dlvy_code,
    &OrderDeliveryPart::dlvy_status,
    &OrderDeliveryPart::get_zentoba_addr,
    &OrderDeliveryPart::get_zentoba_road,
    &OrderDeliveryPart::jibun_addr1,
    &OrderDeliveryPart::jibun_addr2,
    &OrderDeliveryPart::jibun_addr3,
    &OrderDeliveryPart::jibun_addr4,
    &OrderDeliveryPart::jibun_addr_num,
    &OrderDeliveryPart::road_addr,
    &OrderDeliveryPart::road_addr_num,
    &OrderDeliveryPart::addr_detail,
    &OrderDeliveryPart::gps_lat,
    &OrderDeliveryPart::gps_lan,
    &OrderDeliveryPart::distance,
    &OrderDeliveryPart::reserve_time,
    &OrderDeliveryPart::prepare_time,
    &OrderDeliveryPart::cust_phone,
    &OrderDeliveryPart::order_total_price,
    &OrderDeliveryPart::prepaid_total_price,
    &OrderDeliveryPart::cash_total_price,
    &OrderDeliveryPart::card_total_price,
    &OrderDeliveryPart::dlvy_base_charge,
    &OrderDeliveryPart::dlvy_surcharge,
    &OrderDeliveryPart::rider_nm,
    &OrderDeliveryPart::rider_phone,
    &OrderDeliveryPart::dlvy_submit_datetime,
    &OrderDeliveryPart::dlvy_dispatch_datetime,
    &OrderDeliveryPart::dlvy_pickup_datetime,
    &OrderDeliveryPart::dlvy_cplt_datetime,
    &OrderDeliveryPart::dlvy_cancel_datetime,
    &OrderDeliveryPart::pay_class,
};

// What the call dialog's address save and the address search write.
constexpr RecordText OrderDeliveryPart::*kAddressTexts[] = {
    &OrderDeliveryPart::get_zentoba_addr, &OrderDeliveryPart::get_zentoba_road,
    &OrderDeliveryPart::jibun_addr1,      &OrderDeliveryPart::jibun_addr2,
    &OrderDeliveryPart::jibun_addr3,      &OrderDeliveryPart::jibun_addr4,
    &OrderDeliveryPart::jibun_addr_num,   &OrderDeliveryPart::road_addr,
    &OrderDeliveryPart::road_addr_num,    &OrderDeliveryPart::addr_detail,
    &OrderDeliveryPart::gps_lat,          &OrderDeliveryPart::gps_lan,
};

// Takes into `row` what the journal's `entry` has further along, group by group, never anything
// that moves the row back; the groups taken, for the log ("" for none). The accept's note is
// taken too, but it is nothing QV.mdb stores: *written says whether the row now waits for its
// update.
std::string TakeFurtherState(OrderRecord& row, const OrderRecord& entry, bool* written) {
    std::string took;
    auto note = [&took](const char* group) {
        if (!took.empty()) took += ", ";
        took += group;
    };
    if (const int rank = StateRank(row.order_status); StateRank(entry.order_status) > rank) {
        row.order_status = entry.order_status;
        if (row.wait_time.empty()) row.wait_time = entry.wait_time;
        if (row.cancel_code.empty()) row.cancel_code = entry.cancel_code;
        for (const StateTime& state : kStateTimes)
            if (state.rank > rank && !(entry.*state.time).empty())
                row.*state.time = entry.*state.time;
        note("state");
    }
    if (entry.order_check != 0 && row.order_check == 0) {
        row.order_check = 1;
        if (row.order_check_datetime.empty()) row.order_check_datetime = entry.order_check_datetime;
        note("seen flag");
    }
    if (entry.print_done != 0 && row.print_done == 0) {
        row.print_done = 1;
        note("print mark");
    }
    if (entry.print_state != 0 && row.print_state == 0) {
        row.print_state = entry.print_state;
        row.print_type = entry.print_type;
        note("print state");
    }
    if (IsFinishedStatus(row.order_status)) {
        // Finished: the customer's data goes as the journal's entry had it masked.
        MaskFinishedOrder(row);
    } else {
        if (entry.address_pending != 0) {
            for (auto part : kAddressTexts) row.delivery.*part = entry.delivery.*part;
            row.address_pending |= entry.address_pending;
            note("address");
        }
        bool delivery = false;
        for (auto part : kDeliveryTexts)
            if ((row.delivery.*part).empty() && !(entry.delivery.*part).empty()) {
                row.delivery.*part = entry.delivery.*part;
                delivery = true;
            }
        if (delivery) note("delivery part");
    }
    *written = !took.empty();
    // An accept whose answer never came: its outcome is asked before the order is offered
    // 주문접수 again. Past "O" it is known.
    if (entry.accept_sent != 0 && row.order_status == "O" && row.accept_sent == 0) {
        row.accept_sent = 2;
        note("accept without its answer");
    }
    if (*written) {
        row.db_update_pending = 1;
        row.list_refresh_pending = 1;
    }
    return took;
}

// The record of the order an entry is for among `records`: the one of its delivery row, else
// the first.
OrderRecord* EntryRecord(const std::vector<OrderRecord*>& records, const JournalEntry& entry) {
    for (OrderRecord* record : records)
        if (entry.dlvyId >= 0 && record->delivery.dlvy_id == entry.dlvyId) return record;
    return records.empty() ? nullptr : records.front();
}

// "<path>.damaged-<yyyymmdd-hhmmss>", with "-2", "-3" ... after it when that name is taken.
std::string DamagedCopyPath(const std::string& path) {
    const LocalTime t = GetClock().Now();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year % 10000, t.month % 100,
                  t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
    const std::string base = path + ".damaged-" + stamp;
    std::string candidate = base;
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    return joined;
}

// Logs a journal that could not be read whole, keeps it beside, and says it for staff.
std::string TellDamagedJournal(const std::string& path, const std::string& text,
                               const JournalReading& reading) {
    std::string what;
    if (text.empty())
        what = "the file is empty";
    else if (reading.version == 0)
        what = "it is not an order journal";
    else if (reading.damaged > 0)
        what = std::to_string(reading.damaged) + " damaged or cut entr" +
               (reading.damaged == 1 ? "y" : "ies");
    else
        what = "lines that belong to no entry";
    const std::string copy = DamagedCopyPath(path);
    std::string why;
    const bool kept = CopyToPrivateFile(path, copy, &why);
    const std::string leftOut =
        reading.leftOut.empty() ? std::string("no order number readable") : Joined(reading.leftOut);
    LogPrint('e', "[OrderStore] the order journal %s cannot be read whole (%s): left out %s; %s",
             path.c_str(), what.c_str(), leftOut.c_str(),
             kept ? ("kept as " + copy).c_str() : ("not kept: " + why).c_str());
    std::string notice =
        "지난 실행에서 저장하지 못한 주문의 기록 파일이 손상되어 주문 일부를 되살리지 "
        "못했습니다.\n";
    if (!reading.leftOut.empty())
        notice += "되살리지 못한 주문: " + Joined(reading.leftOut) + "\n";
    else
        notice += "되살리지 못한 주문의 번호는 읽을 수 없었습니다.\n";
    notice += "주문 앱과 출력된 주문서에서 이 주문들의 상태를 확인해 주세요.";
    if (kept) notice += "\n(손상된 기록은 " + copy + "에 보관했습니다.)";
    return notice;
}

// The journal file's bytes; false when there is none.
bool ReadJournalFile(const std::string& path, std::string& text, std::string* why) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *why = "cannot be opened";
        return true;
    }
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
    return true;
}

}  // namespace

int TakeJournalOrders(const std::string& path, OrderMap& map, std::string* notice) {
    std::string text, unreadable;
    const bool exists = !path.empty() && ReadJournalFile(path, text, &unreadable);
    JournalReading reading = ReadOrderJournalText(text);
    const bool damaged = exists && (text.empty() || !reading.Whole());
    if (!unreadable.empty()) {
        LogPrint('e', "[OrderStore] the order journal %s %s: its orders are not taken",
                 path.c_str(), unreadable.c_str());
        if (notice)
            *notice = "지난 실행에서 저장하지 못한 주문의 기록 파일을 읽을 수 없습니다.\n" + path +
                      "\n파일의 권한을 확인해 주세요.";
    } else if (damaged) {
        const std::string told = TellDamagedJournal(path, text, reading);
        if (notice) *notice = told;
    }
    BeginJournalRun(path, text, damaged);

    // Which entries' orders the start-up's read did not load: those are looked up in QV.mdb
    // (never waiting for it), without the open orders' lock.
    std::vector<bool> loaded(reading.entries.size(), false);
    {
        std::lock_guard lock(g_csOrderMap);
        for (std::size_t i = 0; i < reading.entries.size(); ++i)
            loaded[i] = map.FindOrder(reading.entries[i].order.app_nm,
                                      reading.entries[i].order.app_order_id) != nullptr;
    }
    struct Looked {
        int rc = DaoEmpty;
        OrderMap stored;
    };
    std::vector<Looked> looked(reading.entries.size());
    for (std::size_t i = 0; i < reading.entries.size(); ++i) {
        if (loaded[i]) continue;
        const OrderRecord& order = reading.entries[i].order;
        std::string err;
        looked[i].rc =
            COrderDao::SelectStoredOrder(order.app_nm, order.app_order_id, looked[i].stored, &err);
        if (looked[i].rc == DaoFailed)
            LogPrint('w',
                     "[OrderStore] order %s of the order journal not looked up in QV.mdb (%s): "
                     "taken as not stored; should the insert find it stored, it keeps its row",
                     order.app_order_id.c_str(), err.c_str());
    }

    int took = 0;
    std::lock_guard lock(g_csOrderMap);
    for (std::size_t i = 0; i < reading.entries.size(); ++i) {
        JournalEntry& entry = reading.entries[i];
        OrderRecord& order = entry.order;
        const std::vector<OrderRecord*> rows = map.FindOrders(order.app_nm, order.app_order_id);
        if (!rows.empty() || looked[i].rc == DaoOk) {
            // QV.mdb holds it: what the journal has further along is taken, nothing else.
            OrderRecord* row = EntryRecord(rows, entry);
            std::unique_ptr<OrderRecord> stored;
            if (!row) {
                const std::vector<OrderRecord*> storedRows =
                    looked[i].stored.FindOrders(order.app_nm, order.app_order_id);
                OrderRecord* found = EntryRecord(storedRows, entry);
                if (!found) continue;
                stored = std::make_unique<OrderRecord>(*found);
                row = stored.get();
            }
            bool written = false;
            const std::string groups = TakeFurtherState(*row, order, &written);
            if (groups.empty()) continue;
            LogPrint('i', "[OrderStore] order %s (%s) takes from the order journal: %s",
                     order.app_order_id.c_str(), row->order_status.c_str(), groups.c_str());
            // Not loaded (out for delivery or finished): open again until it is written.
            if (stored) map.emplace(stored->order_id, std::move(stored));
            ++took;
            continue;
        }
        order.order_id = -1;
        order.delivery.dlvy_id = -1;
        order.list_index = -1;
        order.db_insert_pending = 1;
        order.db_update_pending = 0;
        order.list_refresh_pending = 1;
        order.list_row_pending = 1;
        if (order.accept_sent != 0) order.accept_sent = order.order_status == "O" ? 2 : 0;
        LogPrint('i', "[OrderStore] order %s (%s) taken from the order journal",
                 order.app_order_id.c_str(), order.order_status.c_str());
        map.emplace(-1, std::make_unique<OrderRecord>(std::move(order)));
        ++took;
    }
    return took;
}
