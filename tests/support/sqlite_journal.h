#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A rollback journal as SQLite leaves one beside a database when a write is cut, made by the
// file format SQLite documents: a header sector (the journal's magic, no page records, a nonce,
// the database's size in pages, a sector of 512 bytes and the database's page size), then, when
// `named` is not empty, the record a transaction across databases ends each journal with: the
// page number of the database's lock page, the super-journal's name, its length, the checksum
// of its bytes and the magic again. SQLite takes the journal as hot (its first byte is not 0 and
// no connection holds the database), rolls it back, and then opens the file it names and, when
// no other journal names that file, deletes it. With `hot` false the first byte is 0: a journal
// SQLite leaves alone.
inline std::string HotJournalNaming(const std::string& database, const std::string& named,
                                    bool hot = true) {
    constexpr char kMagic[] = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
    std::string head;
    {
        std::ifstream in(database, std::ios::binary);
        head.assign(std::istreambuf_iterator<char>(in), {});
        head.resize(100);
    }
    // The page size at offset 16 of the database's header (1 stands for 65,536).
    std::uint32_t pageSize =
        (static_cast<unsigned char>(head[16]) << 8) | static_cast<unsigned char>(head[17]);
    if (pageSize == 1) pageSize = 65536;
    const auto pages = static_cast<std::uint32_t>(std::filesystem::file_size(database) / pageSize);
    auto be32 = [](std::string& out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((value >> shift) & 0xFF);
    };
    std::string journal(kMagic, 8);
    be32(journal, 0);           // page records
    be32(journal, 0x2b3c4d5e);  // the checksums' nonce
    be32(journal, pages);       // the database's size before the cut transaction
    be32(journal, 512);         // sector size
    be32(journal, pageSize);
    journal.resize(512, '\0');
    if (!hot) journal[0] = '\0';
    if (named.empty()) return journal;
    be32(journal, 1073741824 / pageSize + 1);  // the lock page, as SQLite writes it
    journal += named;
    std::uint32_t checksum = 0;
    // SQLite adds the name's bytes as the platform's char: signed here.
    for (char c : named) checksum += static_cast<std::uint32_t>(static_cast<int>(c));
    be32(journal, static_cast<std::uint32_t>(named.size()));
    be32(journal, checksum);
    journal.append(kMagic, 8);
    return journal;
}
