#include "platform/journal_recovery.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "db/dao.h"
#include "db/order_dao.h"
#include "os/folder_file.h"
#include "os/private_files.h"
#include "platform/journal_notice_text.h"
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

// The delivery part's texts besides its request's (kDeliveryRequestFields): the address among
// them. Together, every text of the part, which an entry fills in where the row lacks it.
constexpr RecordText OrderDeliveryPart::*kDeliveryOtherTexts[] = {
    &OrderDeliveryPart::get_zentoba_addr,  &OrderDeliveryPart::get_zentoba_road,
    &OrderDeliveryPart::jibun_addr1,       &OrderDeliveryPart::jibun_addr2,
    &OrderDeliveryPart::jibun_addr3,       &OrderDeliveryPart::jibun_addr4,
    &OrderDeliveryPart::jibun_addr_num,    &OrderDeliveryPart::road_addr,
    &OrderDeliveryPart::road_addr_num,     &OrderDeliveryPart::addr_detail,
    &OrderDeliveryPart::gps_lat,           &OrderDeliveryPart::gps_lan,
    &OrderDeliveryPart::distance,          &OrderDeliveryPart::reserve_time,
    &OrderDeliveryPart::prepare_time,      &OrderDeliveryPart::cust_phone,
    &OrderDeliveryPart::order_total_price, &OrderDeliveryPart::pay_class,
};

// The texts of the entry's delivery part that the row lacks, into the row; whether any was.
bool FillDeliveryTexts(OrderDeliveryPart& row, const OrderDeliveryPart& entry) {
    bool filled = false;
    const auto fill = [&](RecordText OrderDeliveryPart::*part) {
        if (!(row.*part).empty() || (entry.*part).empty()) return;
        row.*part = entry.*part;
        filled = true;
    };
    for (const DeliveryRequestField& field : kDeliveryRequestFields) fill(field.member);
    for (auto part : kDeliveryOtherTexts) fill(part);
    return filled;
}

}  // namespace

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
    if (entry.delivery_pending != 0) {
        // A delivery its row did not hold yet (an answer whose write failed or was cut, a
        // request): the entry's is the one the agency and staff last gave, whatever the row
        // says. A delivery state has no order to be further along in ("P" back to "0" is a
        // request put back), so it is taken whole, into the row the entry is of.
        const int dlvyId = row.delivery.dlvy_id;
        row.delivery = entry.delivery;
        row.delivery.dlvy_id = dlvyId;
        row.delivery_pending = 1;
        note("delivery part");
    }
    if (IsFinishedStatus(row.order_status)) {
        // Finished: the customer's data goes as the journal's entry had it masked.
        MaskFinishedOrder(row);
    } else {
        if (entry.address_pending != 0) {
            TakeWholeAddress(row.delivery, entry.delivery);
            row.address_pending |= entry.address_pending;
            note("address");
        }
        // What it fills in is the order's from now on: the update pass writes it into the row.
        if (entry.delivery_pending == 0 && FillDeliveryTexts(row.delivery, entry.delivery)) {
            row.delivery_pending = 1;
            note("delivery part");
        }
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

namespace {

// The record of the order an entry is for among `records`: the one of its delivery row, else
// the first.
OrderRecord* EntryRecord(const std::vector<OrderRecord*>& records, const JournalEntry& entry) {
    for (OrderRecord* record : records)
        if (entry.dlvyId >= 0 && record->delivery.dlvy_id == entry.dlvyId) return record;
    return records.empty() ? nullptr : records.front();
}

// "<path>.<what>-<yyyymmdd-hhmmss>", with "-2", "-3" ... after it when that name is taken.
std::string AsidePath(const std::string& path, const char* what) {
    return AsideName(path, what, FileStamp(GetClock().Now()));
}

std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    return joined;
}

// What stands at the journal's path (or the notice's), read through the one opener of the
// folder's files (os/folder_file.h): a link, a FIFO, a device or a folder there is looked at and
// never opened or waited for (NotAFile), and a file of more than `bound` bytes is never read
// into memory (TooLarge): its size is looked at first, and a file that grows while it is read is
// given up at the bound.
using JournalFile = FolderFile;

[[nodiscard]] JournalFile ReadJournalFile(const std::string& path,
                                          std::uint64_t bound = kOrderJournalBound) {
    return ReadFolderFile(path, bound);
}

// A copy of the damaged `text` kept beside the journal at an earlier start, when there is one.
std::string KeptCopyOf(const std::string& path, const std::string& text) {
    const fs::path journal(path);
    const std::string prefix = journal.filename().string() + ".damaged-";
    std::error_code ec;
    for (fs::directory_iterator it(journal.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->path().filename().string().starts_with(prefix)) continue;
        std::error_code sizeError;
        if (!fs::is_regular_file(fs::symlink_status(it->path(), sizeError)) ||
            fs::file_size(it->path(), sizeError) != text.size())
            continue;
        const JournalFile kept = ReadJournalFile(it->path().string());
        if (kept.kind == JournalFile::Read && kept.text == text) return it->path().string();
    }
    return {};
}

// Moves the file at `path` aside by its name (a rename needs neither read permission nor free
// space): its new name, or empty with *why.
std::string MoveAside(const std::string& path, const char* what, std::string* why) {
    return MoveAsideByName(path, what, FileStamp(GetClock().Now()), why);
}

// A file at `path` that cannot be read (`file`): never written over, it is moved aside by its
// name, and an ERROR names it, what it is (`what`), what is lost with it (`lost`) and what a
// failed rename leaves (`stuck`). Its new name, or "" when it could not be moved.
std::string MoveUnreadAside(const std::string& path, const JournalFile& file, const char* what,
                            const char* lost, const char* stuck) {
    std::string why;
    const std::string aside =
        MoveAside(path, file.kind == JournalFile::Unreadable ? "unreadable" : "damaged", &why);
    LogPrint('e', "[OrderStore] %s %s cannot be read (%s): %s; %s", what, path.c_str(),
             file.What().c_str(), lost,
             !aside.empty() ? ("moved aside as " + aside).c_str()
                            : (std::string(stuck) + ": " + why).c_str());
    return aside;
}

// The notice that waits for staff's answer across starts: "<journal>.notice".
std::string NoticePath(const std::string& path) {
    return path + ".notice";
}

// The notice file of this run, for OrderJournalNoticeAnswered.
std::string& RunNoticePath() {
    static std::string path;
    return path;
}

std::function<void(const std::string&)>& LeftOutLookUpProbe() {
    static std::function<void(const std::string&)> probe;
    return probe;
}

// The doubt staff are told on an order a damaged journal left out ("" for none).
// *lookUpFailed: a look-up of QV.mdb failed already (each waits out a held file): the orders
// after it are not looked up.
std::string LeftOutDoubt(const LeftOutEntry& entry, const OrderMap& map, bool* lookUpFailed) {
    int held = DaoEmpty;
    {
        std::lock_guard lock(g_csOrderMap);
        if (map.FindOrder(entry.appNm, entry.appOrderId)) held = DaoOk;
    }
    if (held != DaoOk && !entry.appNm.empty() && !entry.appOrderId.empty()) {
        if (*lookUpFailed) {
            held = DaoFailed;
        } else {
            if (LeftOutLookUpProbe()) LeftOutLookUpProbe()(entry.appOrderId);
            OrderMap stored;
            std::string err;
            held = COrderDao::SelectStoredOrder(entry.appNm, entry.appOrderId, stored, &err);
            *lookUpFailed = held == DaoFailed;
        }
    }
    if (held == DaoOk) return "저장된 상태가 최신이 아닐 수 있음";
    if (!entry.checked) return "손상된 기록에서 읽은 번호라 정확하지 않을 수 있음";
    if (held == DaoFailed) return "저장 여부를 확인하지 못함";
    return {};
}

// Logs a journal that could not be read whole and adds it to what staff are told (`found`).
// `kept`: where its text is kept beside the journal, or "" with `keptWhy` when it could not be
// (then the file stays as it is and the run keeps no journal). `tell`: false when an earlier
// start told it already (it kept the same text), and staff are told that start's notice.
void TellDamagedJournal(const std::string& path, const std::string& text,
                        const JournalReading& reading, const OrderMap& map, const std::string& kept,
                        const std::string& keptWhy, bool tell, JournalNotice& found) {
    std::string what;
    if (text.empty())
        what = "the file is empty";
    else if (reading.version == 0)
        what = "it is not an order journal";
    else if (reading.damaged > 0)
        what = std::to_string(reading.damaged) + " damaged or cut entr" +
               (reading.damaged == 1 ? "y" : "ies");
    else if (reading.entriesLost)
        what = "entries missing, added or written twice";
    else
        what = "lines that belong to no entry";
    std::vector<std::string> names;
    for (const LeftOutEntry& entry : reading.leftOut) names.push_back(NoticeName(entry.name));
    // Named as the notice names them, the rest counted: one line of a few hundred bytes however
    // many entries were left out.
    const std::size_t logged = std::min(names.size(), JournalNotice::kNamedOrders);
    std::string leftOut = Joined({names.begin(), names.begin() + logged});
    if (names.size() > logged) leftOut += " and " + std::to_string(names.size() - logged) + " more";
    LogPrint('e', "[OrderStore] the order journal %s cannot be read whole (%s): left out %s; %s",
             path.c_str(), what.c_str(),
             names.empty() ? "no order number readable" : leftOut.c_str(),
             !kept.empty() ? ("kept as " + kept).c_str() : ("not kept: " + keptWhy).c_str());
    if (!tell) return;
    // Only the orders the notice names are looked up in QV.mdb.
    bool lookUpFailed = false;
    found.AddLeftOut(
        names, [&](std::size_t i) { return LeftOutDoubt(reading.leftOut[i], map, &lookUpFailed); });
    // Orders may be left out that nothing names.
    found.AddDamaged(names.empty() ||
                     static_cast<std::size_t>(reading.damaged) > reading.leftOut.size() ||
                     reading.entriesLost || reading.strayLines);
    if (!kept.empty())
        found.AddKept(kept);
    else
        found.AddNotKept();
}

std::function<void()>& LookUpProbe() {
    static std::function<void()> probe;
    return probe;
}

// What could not be read, as the notice tells it.
JournalNotice::Unread UnreadKind(JournalFile::Kind kind) {
    if (kind == JournalFile::Unreadable) return JournalNotice::Unread::Unreadable;
    if (kind == JournalFile::TooLarge) return JournalNotice::Unread::TooLarge;
    return JournalNotice::Unread::NotAFile;
}

// What earlier starts told staff that they have not answered: the notice file's. A notice file
// that cannot be read is never written over: it is moved aside by its name as the journal is,
// and staff told so; when even that fails, this start's notice is not kept (`keep`).
struct EarlierNotice {
    JournalNotice told;
    std::string text;  // the file's, as it was read
    bool keep = true;
};

EarlierNotice ReadEarlierNotice(const std::string& path) {
    EarlierNotice earlier;
    if (path.empty()) return earlier;
    const std::string noticePath = NoticePath(path);
    const JournalFile file = ReadJournalFile(noticePath, kJournalNoticeFileBound);
    if (file.kind == JournalFile::Read) {
        earlier.told = JournalNotice::FromFileText(file.text);
        earlier.text = file.text;
    } else if (file.kind != JournalFile::Missing) {
        const std::string aside = MoveUnreadAside(noticePath, file, "the journal's notice",
                                                  "what it told is not told again",
                                                  "not moved aside, this notice is not kept");
        earlier.told.AddUnread(JournalNotice::Unread::Notice, aside);
        earlier.keep = !aside.empty();
    }
    return earlier;
}

// Tells staff `notice`: what earlier starts told, and what this start found after it; kept in
// the notice file until they answer it.
void TellJournalNotice(const std::string& path, const EarlierNotice& earlier,
                       const JournalNotice& notice, std::string* told) {
    if (path.empty() || notice.Empty()) return;
    const std::string text = notice.FileText();
    if (earlier.keep && text != earlier.text) {
        std::string why;
        if (!ReplacePrivateFile(NoticePath(path), text, &why))
            LogPrint('e', "[OrderStore] the journal's notice is not kept for the next start: %s",
                     why.c_str());
    }
    if (told) *told = notice.Text(path);
}

// What the start's look-up found of an entry whose order the read did not load.
struct Looked {
    int rc = DaoEmpty;
    OrderMap stored;
};

// Takes each whole entry into the open orders: into the row QV.mdb holds (loaded, or found by
// the look-up), or waiting for its insert. How many orders took something.
int MergeEntries(JournalReading& reading, const std::vector<Looked>& looked, OrderMap& map) {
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
            std::string groups = TakeFurtherState(*row, order, &written);
            // A 생각대로 hand-off the entry still had to go: nothing says whether its frame reached
            // the agency's program, and the start asks staff (never a write: QV.mdb has no such
            // column).
            if (order.handoff_pending != 0 && row->handoff_pending == 0) {
                row->handoff_pending = kHandOffUnsure;
                groups += groups.empty() ? "" : ", ";
                groups += "a hand-off not known to have gone";
            }
            if (groups.empty()) continue;
            // The address the entry still had to write is the order's: the records of its other
            // delivery rows show it too (the row of a request whose put-back was cut short
            // beside the cancelled delivery's), as the update pass writes it into every row.
            if (order.address_pending != 0 && row->address_pending != 0)
                SpreadOrderAddress(rows, *row);
            LogPrint('i', "[OrderStore] order %s (%s) takes from the order journal: %s",
                     order.app_order_id.c_str(), row->order_status.c_str(), groups.c_str());
            // Not loaded (out for delivery or finished): open again until it is written.
            if (stored) map.emplace(stored->order_id, std::move(stored));
            ++took;
            continue;
        }
        // Not held by QV.mdb, or not looked up: it waits for its insert as it was, and an insert
        // that finds it stored takes it into the stored row (InsertPendingOrders).
        order.order_id = -1;
        order.delivery.dlvy_id = -1;
        order.list_index = -1;
        order.db_insert_pending = 1;
        order.db_update_pending = 0;
        order.list_refresh_pending = 1;
        order.list_row_pending = 1;
        if (order.accept_sent != 0) order.accept_sent = order.order_status == "O" ? 2 : 0;
        if (order.handoff_pending != 0) order.handoff_pending = kHandOffUnsure;
        LogPrint('i', "[OrderStore] order %s (%s) taken from the order journal",
                 order.app_order_id.c_str(), order.order_status.c_str());
        map.emplace(-1, std::make_unique<OrderRecord>(std::move(order)));
        ++took;
    }
    return took;
}

}  // namespace

int TakeJournalOrders(const std::string& path, OrderMap& map, std::string* notice) {
    RunNoticePath() = path.empty() ? std::string() : NoticePath(path);
    const JournalFile file = path.empty() ? JournalFile{} : ReadJournalFile(path);
    JournalReading reading;
    if (file.kind == JournalFile::Read) reading = ReadOrderJournalText(file.text);
    const bool damaged = file.kind == JournalFile::Read && (file.text.empty() || !reading.Whole());
    // What staff are told: what earlier starts told them and they did not answer, then what this
    // start finds, added to it (an order left out that it holds already is not added again).
    EarlierNotice earlier = ReadEarlierNotice(path);
    JournalNotice& found = earlier.told;
    // The journal of the run, and the text its file holds.
    std::string runPath = path;
    std::string written = file.kind == JournalFile::Read ? file.text : std::string();
    bool mustWrite = damaged;
    // Where a damaged journal's text is kept, and whether it was told before.
    std::string kept, keptWhy;
    bool keptBefore = false;

    if (file.kind == JournalFile::Unreadable || file.kind == JournalFile::NotAFile ||
        file.kind == JournalFile::TooLarge) {
        // Nothing of it can be taken, and nothing may be written over it: moved aside by its
        // name, the journal goes on at its path.
        const std::string aside =
            MoveUnreadAside(path, file, "the order journal", "its orders are not taken",
                            "not moved aside, no journal this run");
        found.AddUnread(UnreadKind(file.kind), aside, file.size);
        if (aside.empty()) runPath.clear();
        written.clear();
        mustWrite = false;
    } else if (damaged) {
        kept = KeptCopyOf(path, file.text);
        keptBefore = !kept.empty();
        if (!keptBefore) {
            // Kept beside as it was read, before anything is written over it.
            const std::string copy = AsidePath(path, "damaged");
            if (ReplacePrivateFile(copy, file.text, &keptWhy)) {
                kept = copy;
            } else {
                // No room for a copy (a full disk): the journal itself is moved aside.
                std::string why;
                kept = MoveAside(path, "damaged", &why);
                if (!kept.empty()) {
                    written.clear();
                    mustWrite = false;
                } else {
                    keptWhy += "; " + why;
                    runPath.clear();
                }
            }
        }
    }
    // Told at the start that kept it; told again below while staff have not answered it.
    if (damaged)
        TellDamagedJournal(path, file.text, reading, map, kept, keptWhy, !keptBefore, found);
    TellJournalNotice(path, earlier, found, notice);

    // Which entries' orders the start-up's read did not load: those are looked up in QV.mdb
    // (waiting for a held file as the read does), without the open orders' lock.
    std::vector<bool> loaded(reading.entries.size(), false);
    {
        std::lock_guard lock(g_csOrderMap);
        for (std::size_t i = 0; i < reading.entries.size(); ++i)
            loaded[i] = map.FindOrder(reading.entries[i].order.app_nm,
                                      reading.entries[i].order.app_order_id) != nullptr;
    }
    if (LookUpProbe() && std::find(loaded.begin(), loaded.end(), false) != loaded.end())
        LookUpProbe()();
    std::vector<Looked> looked(reading.entries.size());
    bool lookUpFailed = false;
    for (std::size_t i = 0; i < reading.entries.size(); ++i) {
        if (loaded[i]) continue;
        const OrderRecord& order = reading.entries[i].order;
        // Each look-up waits out a held file: after one failed, the others wait for their
        // insert as it does, which settles them all the same.
        if (lookUpFailed) {
            looked[i].rc = DaoFailed;
            LogPrint('w',
                     "[OrderStore] order %s of the order journal not looked up in QV.mdb (the "
                     "look-up before failed): waits for its insert",
                     order.app_order_id.c_str());
            continue;
        }
        std::string err;
        looked[i].rc =
            COrderDao::SelectStoredOrder(order.app_nm, order.app_order_id, looked[i].stored, &err);
        lookUpFailed = looked[i].rc == DaoFailed;
        if (looked[i].rc == DaoFailed)
            LogPrint('w',
                     "[OrderStore] order %s of the order journal not looked up in QV.mdb (%s): "
                     "waits for its insert, which takes it into the stored row should QV.mdb "
                     "hold it",
                     order.app_order_id.c_str(), err.c_str());
    }

    const int took = MergeEntries(reading, looked, map);
    // The journal of the run from now on, its first pass with the entries merged.
    BeginJournalRun(runPath, written, mustWrite);
    return took;
}

void OrderJournalNoticeAnswered() {
    const std::string path = RunNoticePath();
    if (path.empty()) return;
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) LogPrint('e', "[OrderStore] %s not removed: %s", path.c_str(), ec.message().c_str());
}

void SetJournalLookUpProbe(std::function<void()> probe) {
    LookUpProbe() = std::move(probe);
}

void SetJournalLeftOutLookUpProbe(std::function<void(const std::string& appOrderId)> probe) {
    LeftOutLookUpProbe() = std::move(probe);
}
