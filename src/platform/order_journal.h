#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/order_record.h"
#include "os/folder_file.h"

class StoredTextCipher;

// The text of the order journal (platform/order_store.h keeps the file): the open orders whose
// latest state QV.mdb does not hold yet, each with every field the order has while it is open
// (status, times, seen flag, print state and mark, delivery part, address) and the journal's
// notes on it (an accept out to the platform, an address or a delivery part the order store
// still has to write, a 생각대로 hand-off not known to have gone), so that a start after a close
// or a crash takes each up as it was. A note added after a version's journals were written
// ("delivery_pending", "handoff_pending") is simply absent from them, which reads as 0: nothing
// to write, nothing to go; and a reader of a version before the note passes over its line (an
// unknown name is a later version's), so the header stays the same.
//
//   ZENTOBA ORDER JOURNAL 3
//   order
//   app_nm=Zentoba
//   app_order_id=7001
//   ...                      one "name=value" line for each field that is not empty (0)
//   delivery.dlvy_status=0
//   order_id=41              where QV.mdb holds the order, when it does
//   delivery.dlvy_id=12
//   end 3f9a0c1d5e7b2a40     the entry's check: the first 16 hex digits of the SHA-256 of its
//                            bytes from "order" up to this line
//   order
//   ...                      the next order's entry
//   entries 2 5b01d7e2c4a9f380
//                            the closing line: how many entries the journal holds and the
//                            first 16 hex digits of the SHA-256 of their checks, one after
//                            the other in the order written
//
// A value's backslash, line feed and carriage return are written as \\, \n and \r. The
// customer's phone, the menu and the address parts QV.mdb encrypts are written as QV.mdb holds
// them (the stored-text cipher, lower-case hex). The lists' bookkeeping is not kept.
//
// The entries' checks find an entry whose bytes changed or that was cut short; the closing line
// finds what they cannot: an entry missing whole, one added or written twice, a text cut between
// two entries. It checks the entries' checks, not the whole text again, so a pass that encodes
// one changed order hashes only that order's entry and 16 digits for each of the others.
//
// Journals of earlier versions are still read: "ZENTOBA ORDER JOURNAL 2" (no closing line) and
// "ZENTOBA ORDER JOURNAL 1" (no ids, "end" without a check: its entries cannot be checked).

// The most bytes a journal's file holds: 64 MiB, the journal's bound among the bounds of the
// folder's files (os/folder_file.h). The start never reads a larger file into memory (it is
// moved aside as a damaged one, platform/journal_recovery.h), and the order store never writes
// one (platform/order_store.h). 2,000 entries of orders with long menus are 9.37 MB, so the
// bound holds about 14,000 such orders, far more than an outage of a busy day leaves.
inline constexpr std::size_t kOrderJournalBound = kOrderJournalFileBound;

// The first line of the journals written now, with its line feed.
std::string_view OrderJournalHeader();

// One order's entry, from "order" to its "end" line; the encrypted values with `cipher`.
std::string OrderJournalEntry(const OrderRecord& order, const StoredTextCipher& cipher);
// A whole journal of the orders given, in their order (null ones passed over).
std::string OrderJournalText(const std::vector<const OrderRecord*>& orders);

// The journal's closing line, made as its entries are put in the text, in their order.
class JournalClosing {
  public:
    // An entry as OrderJournalEntry made it.
    void Add(std::string_view entry);
    // An entry's check as its "end" line gives it.
    void AddCheck(std::string_view check);
    // "entries <count> <check>" with its line feed.
    std::string Line() const;

  private:
    std::string m_checks;
    std::size_t m_count = 0;
};

// Whether the journal's entry of `a` is that of `b`: every field and note it writes, and the
// ids, alike. Compared in place, nothing copied: the journal asks it of every order it keeps
// at each of its passes.
bool SameJournalEntry(const OrderRecord& a, const OrderRecord& b);

// One entry read back: the order with its ids unset (-1) and no bookkeeping but the journal's
// notes, and the ids QV.mdb held it under when the entry was written (-1: none).
struct JournalEntry {
    OrderRecord order;
    int orderId = -1;
    int dlvyId = -1;
};

// An entry left out, as far as it can be read.
struct LeftOutEntry {
    // What staff recognise: the order number on the ticket (app_order_code), else the
    // platform's order id.
    std::string name;
    std::string appNm, appOrderId;  // as read, for looking the order up
    // Its check held, so what it names is what was written (it was left out for a value it
    // cannot read); false when its bytes changed or it was cut short: the number may be wrong.
    bool checked = false;
};

// What a journal's text gives: the whole entries, in the order written, and what was left out.
// An entry is left out whole when its check fails, it is cut short (no "end"), or a value in it
// cannot be read (a number that is none, an escape that is none, a part that does not decrypt);
// the entries before and after it are read. An entry written twice is taken once. Names this
// version does not know are passed over.
struct JournalReading {
    std::vector<JournalEntry> entries;
    int version = 0;  // 1, 2 or 3; 0 when the text is not a journal (nothing read)
    int damaged = 0;  // entries left out, counting a text that is not a journal as one
    // Each entry left out whose order can be named (an entry left out with nothing readable
    // counts in `damaged` only).
    std::vector<LeftOutEntry> leftOut;
    // Bytes of a version 2 or 3 journal that belong to no entry (a line cut short between
    // entries, anything after a closing line). Whole entries after a closing line that stands
    // mid-file are read and taken all the same.
    bool strayLines = false;
    // Version 3: no closing line after the last entry, or the last one does not answer for the
    // entries read (an entry missing whole, one added or written twice): orders may be lost that
    // nothing names.
    bool entriesLost = false;
    bool Whole() const { return damaged == 0 && !strayLines && !entriesLost; }
};
[[nodiscard]] JournalReading ReadOrderJournalText(const std::string& text);

// The orders of a journal's text, in the order written; *damaged as JournalReading::damaged,
// plus one for stray lines and one for entries lost.
std::vector<OrderRecord> ReadOrderJournal(const std::string& text, int* damaged = nullptr);
