#pragma once
// Order journals of a size the test chooses, for the journal's bound (kOrderJournalBound,
// platform/order_journal.h). Header only: the programs that include it link the platform layer.
#include <string>

#include "core/cipher.h"
#include "core/file_digest.h"
#include "platform/order_journal.h"

// A whole journal of the one order, `bytes` long (at least its size without padding): its entry
// carries a line of a name this version does not know, as a later version's field, padded to
// the size under the entry's check.
inline std::string JournalOfSize(const OrderRecord& order, std::size_t bytes) {
    const StoredTextCipher cipher;
    const std::string entry = OrderJournalEntry(order, cipher);
    const std::string body = entry.substr(0, entry.rfind("end "));
    const auto journal = [&body](std::size_t pad) {
        std::string padded = body + "later_field=";
        padded.append(pad, 'x');
        padded += '\n';
        const std::string check = TextSha256(padded).substr(0, 16);
        padded += "end " + check + "\n";
        JournalClosing closing;
        closing.Add(padded);
        std::string text(OrderJournalHeader());
        text += padded;
        text += closing.Line();
        return text;
    };
    return journal(bytes - journal(0).size());
}
