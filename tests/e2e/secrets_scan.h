#pragma once
// After an end-to-end road: no key, token, password, password hash, HW_KEY, store key or
// customer phone may stand in clear in what the programs leave behind: the logs and every column
// of the program folder's databases; and no customer's coordinates, address detail or memo, no
// rider's name or phone and no network card address in the logs (the order's rows keep the
// customer's and the rider's by design). The secrets are taken from the folder's settings, its
// settings databases and the loopback world's account and order, not written down twice.
//
// The logs are also read as someone holding the program would read them: the request lines
// (DLVY_REQ_MSG, DLVY_MOD_MSG) and the order lines (NEW ORDER, OLD ORDER) are encrypted with the
// keys every installation ships in its settings file, so they are decrypted with those keys and
// their clear text is scanned as well.
//
// The account row is where the launcher hands the session over to Zentoba Plus: its
// AccessID, AccessToken and cert_key columns hold those values by design and are the one
// place they may be; so do the store keys' own columns (shop_pw, net_auth_key of s_app and
// s_dlvy).
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/cipher.h"
#include "core/hardware_id.h"
#include "db/database.h"
#include "loopback_world.h"
#include "os/cp949.h"
#include "os/hardware_sources.h"
#include "os/profile.h"

namespace secrets_scan {

struct Secret {
    std::string name;
    std::string value;
    bool logsOnly = false;  // a value the databases hold by design
};

// The store keys' tables and columns, where they are held by design.
inline bool IsStoreKeyColumn(const std::string& table, const std::string& column) {
    return (table == "s_app" || table == "s_dlvy") &&
           (column == "shop_pw" || column == "net_auth_key");
}

// Every store key of the folder's settings databases: shop_pw and net_auth_key of the app links
// and of the agency links.
inline void AddStoreKeys(const TempProgramFolder& folder, std::vector<Secret>& secrets) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
        if (!entry.is_regular_file() || entry.path().filename() != "QVST.mdb") continue;
        Database db;
        ASSERT_EQ(db.Open(entry.path().string()), 0) << entry.path();
        for (const char* table : {"s_app", "s_dlvy"})
            db.Query(std::string("SELECT shop_pw, net_auth_key FROM ") + table, {},
                     [&](const Row& row) {
                         for (const char* column : {"shop_pw", "net_auth_key"})
                             if (row[column].size() >= 8)
                                 secrets.push_back(
                                     {std::string(table) + "." + column, row[column]});
                     });
    }
}

// The first 20 digits of a SHA-256 in hex, as the launcher sends a password or the machine.
inline std::string Hash20(const std::string& text) {
    const std::string bytes = Utf8ToCp949(text);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : digest) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex.substr(0, 20);
}

inline std::vector<Secret> SecretsOf(const TempProgramFolder& folder) {
    const std::string settings = folder.File("Zentoba_settings.ini");
    std::vector<Secret> secrets;
    // Every value of the sections that hold keys, tokens and secrets.
    const std::string text = TempProgramFolder::ReadFile(settings);
    std::string section;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        from = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind('[', 0) == 0) {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (line.empty() || line[0] == ';' || eq == std::string::npos) continue;
        if (section == "keys" || section == "app_keys" || section == "relay_keys" ||
            section == "daligo_keys" || section == "cipher") {
            const std::string value = line.substr(eq + 1);
            if (value.size() >= 8) secrets.push_back({section + "." + line.substr(0, eq), value});
        }
    }
    HardwareId hardware;
    GetHardwareId(hardware, SystemHardwareSources());
    secrets.push_back({"password", LoopbackWorld::kPassword});
    secrets.push_back({"password hash", Hash20(LoopbackWorld::kPassword)});
    secrets.push_back({"HW_KEY", Hash20(hardware.board_product + hardware.cpu_identifier +
                                        hardware.mac_address)});
    secrets.push_back({"access token", LoopbackWorld::kAccessToken});
    secrets.push_back({"cert key", LoopbackWorld::kCertKey});
    // The customer's phone of LoopbackWorld::AddOrder, with and without its hyphens.
    secrets.push_back({"customer phone", "010-1234-5678"});
    secrets.push_back({"customer phone", "01012345678"});
    // Where that order's customer lives, and the rider the agencies of the world report.
    secrets.push_back({"customer longitude", "127.0366", true});
    secrets.push_back({"customer latitude", "37.5012", true});
    secrets.push_back({"rider name", "김기사", true});
    secrets.push_back({"rider name", RiderSchedule::kRiderName, true});
    for (const char* phone : {"010-9876-5432", "01098765432", RiderSchedule::kRiderPhone})
        secrets.push_back({"rider phone", phone, true});
    // The detail and the memos of that order, and of the orders the family tests call riders
    // for.
    secrets.push_back({"address detail", "101동 1203호", true});
    for (const char* memo : {"덜 맵게 해주세요", "문 앞에 두고 벨 눌러주세요", "문 앞에 두세요"})
        secrets.push_back({"memo", memo, true});
    // The launcher's device id is the network card's address.
    std::string mac = hardware.mac_address;
    if (mac.size() >= 8) {
        secrets.push_back({"network card address", mac, true});
        std::erase(mac, '-');
        secrets.push_back({"network card address", mac, true});
    }
    AddStoreKeys(folder, secrets);
    return secrets;
}

// The lines of a log encrypted with the shipped keys, in clear: each request line's text
// (AES-256 of [cipher]) and each order line's encrypted values (the stored-text AES-128, over
// CP949), one per line. lines receives how many such lines there were.
inline std::string DecryptedLogLines(const TempProgramFolder& folder, const std::string& log,
                                     std::size_t& lines) {
    const std::string settings = folder.File("Zentoba_settings.ini");
    const auto key = [&](const char* name) {
        return GetPrivateProfileString("cipher", name, "", settings);
    };
    const auto isHex = [](const std::string& text) {
        return !text.empty() && text.size() % 32 == 0 &&
               text.find_first_not_of("0123456789abcdef") == std::string::npos;
    };
    std::string clear;
    std::size_t from = 0;
    while (from < log.size()) {
        std::size_t end = log.find('\n', from);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(from, end - from);
        from = end + 1;
        for (const char* tag : {" DLVY_REQ_MSG ", " DLVY_MOD_MSG "}) {
            const std::size_t at = line.find(tag);
            if (at == std::string::npos) continue;
            ++lines;
            std::string text;
            // The same CBC for either key length: the library takes the key's size.
            EXPECT_EQ(Aes128CbcDecryptHex(text, key("aes256_key"), key("aes256_iv"),
                                          line.substr(at + std::strlen(tag))),
                      0)
                << line;
            clear += text + "\n";
        }
        for (const char* tag : {" NEW ORDER ", " OLD ORDER "}) {
            const std::size_t at = line.find(tag);
            if (at == std::string::npos) continue;
            ++lines;
            std::stringstream values(line.substr(at + std::strlen(tag)));
            for (std::string value; std::getline(values, value, ',');) {
                if (!isHex(value)) continue;
                std::string bytes;
                EXPECT_EQ(Aes128CbcDecryptHex(bytes, key("aes128_key"), key("aes128_iv"), value), 0)
                    << line;
                clear += Cp949ToUtf8(bytes) + "\n";
            }
        }
    }
    return clear;
}

inline void ExpectNotIn(const std::vector<Secret>& secrets, const std::string& where,
                        const std::string& text, bool log = true) {
    for (const Secret& s : secrets) {
        if (s.logsOnly && !log) continue;
        std::string lower = s.value;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        EXPECT_TRUE(text.find(s.value) == std::string::npos &&
                    text.find(lower) == std::string::npos)
            << s.name << " in clear in " << where;
    }
}

// Scans every log of the folder, also the clear text of its encrypted lines, and every column of
// every database in it. Returns how many encrypted lines the logs held.
inline std::size_t ExpectNoSecretsInClear(const TempProgramFolder& folder) {
    namespace fs = std::filesystem;
    const std::vector<Secret> secrets = SecretsOf(folder);
    std::size_t logs = 0, databases = 0, cells = 0, encrypted = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        if (entry.path().extension() == ".log") {
            ++logs;
            const std::string log = TempProgramFolder::ReadFile(path);
            ExpectNotIn(secrets, path, log);
            ExpectNotIn(secrets, path + " (its encrypted lines)",
                        DecryptedLogLines(folder, log, encrypted));
        } else if (entry.path().extension() == ".mdb") {
            ++databases;
            Database db;
            if (db.Open(path) != 0) {
                ADD_FAILURE() << path;
                continue;
            }
            std::vector<std::string> tables;
            db.Query("SELECT name FROM sqlite_master WHERE type = 'table'", {},
                     [&](const Row& row) { tables.push_back(row.At(0)); });
            for (const std::string& table : tables) {
                std::vector<std::string> columns;
                db.Query("SELECT name FROM pragma_table_info(?)", {table},
                         [&](const Row& row) { columns.push_back(row.At(0)); });
                db.Query("SELECT * FROM \"" + table + "\"", {}, [&](const Row& row) {
                    for (std::size_t i = 0; i < row.Size() && i < columns.size(); ++i) {
                        ++cells;
                        const bool handOver = table == "account" && (columns[i] == "AccessID" ||
                                                                     columns[i] == "AccessToken" ||
                                                                     columns[i] == "cert_key");
                        if (!handOver && !IsStoreKeyColumn(table, columns[i]))
                            ExpectNotIn(secrets, path + " " + table + "." + columns[i], row.At(i),
                                        false);
                    }
                });
            }
        }
    }
    EXPECT_GT(logs, 0u);
    EXPECT_GE(databases, 4u);
    EXPECT_GT(cells, 100u) << "the databases were not read";
    return encrypted;
}

}  // namespace secrets_scan
