// The order journal's reader (platform/order_journal.h): any text is read without a fault, and
// the format's properties hold for a whole journal of the orders the input gives: it reads back
// whole, each order as it was, and a one-byte change, an entry taken out, an entry written twice
// or the text cut short never reads whole.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/cipher.h"
#include "fuzz_support.h"
#include "platform/order_journal.h"

namespace {

// Whole as the start takes a journal: not empty, and every entry and line accounted for.
bool ReadsWhole(const std::string& text) {
    return !text.empty() && ReadOrderJournalText(text).Whole();
}

// The journal's closing line for these entries.
std::string ClosingOf(const std::vector<std::string>& entries) {
    JournalClosing closing;
    for (const std::string& entry : entries) closing.Add(entry);
    return closing.Line();
}

// The entries under the header, and the closing line given.
std::string Journal(const std::vector<std::string>& entries, const std::string& closing) {
    std::string text(OrderJournalHeader());
    for (const std::string& entry : entries) text += entry;
    return text + closing;
}

// Where the properties are tried, drawn from the input's bytes.
std::uint64_t Draw(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037u;
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211u;
    return hash;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const JournalReading reading = ReadOrderJournalText(input.Text());

    // The orders read, written down again as the journal writes them (one entry each).
    const StoredTextCipher cipher;
    std::vector<std::string> entries;
    std::vector<const JournalEntry*> orders;
    std::set<std::string> written;
    for (const JournalEntry& entry : reading.entries) {
        OrderRecord order = entry.order;
        order.order_id = entry.orderId;
        order.delivery.dlvy_id = entry.dlvyId;
        // Two entries of other bytes may read as one order ("print_done=07" and "=7").
        if (std::string text = OrderJournalEntry(order, cipher); written.insert(text).second) {
            entries.push_back(std::move(text));
            orders.push_back(&entry);
        }
    }
    if (entries.empty()) return 0;
    const std::string closing = ClosingOf(entries);
    const std::string whole = Journal(entries, closing);
    const JournalReading again = ReadOrderJournalText(whole);
    if (!again.Whole() || again.entries.size() != orders.size()) std::abort();
    for (std::size_t i = 0; i < orders.size(); ++i)
        if (!(again.entries[i].order == orders[i]->order) ||
            again.entries[i].orderId != orders[i]->orderId ||
            again.entries[i].dlvyId != orders[i]->dlvyId)
            std::abort();

    const std::uint64_t draw = Draw(input.Text());
    const std::size_t at = draw % whole.size();
    const std::size_t k = (draw >> 20) % entries.size();

    // One byte changed, wherever it is.
    std::string changed = whole;
    changed[at] = static_cast<char>(changed[at] ^ (1 + (draw >> 40) % 255));
    if (ReadsWhole(changed)) std::abort();

    // An entry taken out of the file; one written twice, after itself and at the end.
    std::vector<std::string> fewer = entries;
    fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(k));
    if (ReadsWhole(Journal(fewer, closing))) std::abort();
    std::vector<std::string> twice = entries;
    twice.insert(twice.begin() + static_cast<std::ptrdiff_t>(k), entries[k]);
    if (ReadsWhole(Journal(twice, closing))) std::abort();
    twice = entries;
    twice.push_back(entries[k]);
    if (ReadsWhole(Journal(twice, closing))) std::abort();

    // Cut short: anywhere, before its last byte, between two entries.
    for (const std::size_t cut :
         {at, whole.size() - 1, OrderJournalHeader().size() + entries[0].size()})
        if (cut < whole.size() && ReadsWhole(whole.substr(0, cut))) std::abort();
    return 0;
}
