#include "core/cipher.h"

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/hmac.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

#include <memory>
#include <mutex>

#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "os/cp949.h"

namespace {

const CryptoPP::byte* Bytes(const std::string& s) {
    return reinterpret_cast<const CryptoPP::byte*>(s.data());
}

// Key and IV sizes are checked by the library: a key of the wrong length from the settings
// throws like any other refusal and gives -1.
int AesCbcEncryptHex(std::string& out, const std::string& keyHex, const std::string& ivHex,
                     const std::string& plaintext) {
    try {
        std::string key = HexToBytes(keyHex);
        std::string iv = HexToBytes(ivHex);
        CryptoPP::AES::Encryption aes(Bytes(key), key.size());
        CryptoPP::CBC_Mode_ExternalCipher::Encryption cbc(aes, Bytes(iv), iv.size());
        std::string ciphertext;
        CryptoPP::StringSource(
            plaintext, true,
            new CryptoPP::StreamTransformationFilter(cbc, new CryptoPP::StringSink(ciphertext)));
        out = BytesToHex(ciphertext);
        return 0;
    } catch (const CryptoPP::Exception&) {
        return -1;
    }
}

std::string CipherSetting(const char* key) {
    std::string value = GetSetting("cipher", key);
    if (value.empty()) LogPrint('e', "[cipher] %s missing in Zentoba_settings.ini", key);
    return value;
}

}  // namespace

// The four key and IV texts, read once from the settings file and again only when the file
// changed (or another program folder is in use): every stored column, log line and account
// field is encrypted with them, often a hundred in one pass.
struct CipherKeys {
    std::string settingsPath;
    SettingsStamp stamp;
    std::string aes128Key, aes128Iv, aes256Key, aes256Iv;
};

namespace {

std::shared_ptr<const CipherKeys> Keys() {
    static std::mutex mutex;
    static std::shared_ptr<const CipherKeys> keys;
    std::string path = GetSettingsPath();
    const SettingsStamp stamp = CurrentSettingsStamp();
    std::lock_guard lock(mutex);
    if (keys && keys->stamp == stamp && keys->settingsPath == path) return keys;
    auto fresh = std::make_shared<CipherKeys>();
    fresh->settingsPath = std::move(path);
    fresh->stamp = stamp;
    fresh->aes128Key = CipherSetting("aes128_key");
    fresh->aes128Iv = CipherSetting("aes128_iv");
    fresh->aes256Key = CipherSetting("aes256_key");
    fresh->aes256Iv = CipherSetting("aes256_iv");
    keys = std::move(fresh);
    return keys;
}

}  // namespace

int Aes128CbcEncryptHex(std::string& out, std::string keyHex, std::string ivHex,
                        std::string plaintext) {
    return AesCbcEncryptHex(out, keyHex, ivHex, plaintext);
}

int Aes256CbcEncryptHex(std::string& out, std::string keyHex, std::string ivHex,
                        std::string plaintext) {
    return AesCbcEncryptHex(out, keyHex, ivHex, plaintext);
}

int Aes128CbcDecryptHex(std::string& out, std::string keyHex, std::string ivHex,
                        std::string cipherHex) {
    out.clear();
    try {
        std::string key = HexToBytes(keyHex);
        std::string iv = HexToBytes(ivHex);
        std::string ciphertext = HexToBytes(cipherHex);
        CryptoPP::AES::Decryption aes(Bytes(key), key.size());
        CryptoPP::CBC_Mode_ExternalCipher::Decryption cbc(aes, Bytes(iv), iv.size());
        CryptoPP::StringSource(
            ciphertext, true,
            new CryptoPP::StreamTransformationFilter(cbc, new CryptoPP::StringSink(out)));
        return 0;
    } catch (const CryptoPP::Exception&) {
        return -1;
    }
}

std::string HmacSha256Hex(std::string key, std::string message) {
    std::string digest;
    try {
        CryptoPP::HMAC<CryptoPP::SHA256> hmac(Bytes(key), key.size());
        CryptoPP::StringSource(message, true,
                               new CryptoPP::HashFilter(hmac, new CryptoPP::StringSink(digest)));
    } catch (const CryptoPP::Exception& e) {
        LogPrint('e', "%s", e.what());
        digest.clear();
    }
    // A failed digest still gives 64 digits (all "0"), the length the signed header expects.
    digest.resize(CryptoPP::SHA256::DIGESTSIZE, '\0');
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (unsigned char b : digest) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0x0F]);
    }
    return hex;
}

void EncryptText(std::string& text) {
    text = StoredTextCipher().Encrypt(text);
}

int DecryptText(const std::string& hex, std::string& out) {
    const auto keys = Keys();
    std::string bytes;
    int rc = Aes128CbcDecryptHex(bytes, keys->aes128Key, keys->aes128Iv, hex);
    out = Cp949ToUtf8(bytes);
    return rc;
}

std::string GetAes128KeyHex() {
    return Keys()->aes128Key;
}
std::string GetAes128IvHex() {
    return Keys()->aes128Iv;
}
std::string GetAes256KeyHex() {
    return Keys()->aes256Key;
}
std::string GetAes256IvHex() {
    return Keys()->aes256Iv;
}

// ---- StoredTextCipher ----

// The AES-128 key schedules and the IV of the stored texts, made once for the object.
struct StoredTextCipher::Encryptor {
    Encryptor(const std::string& key, const std::string& ivBytes)
        : aes(Bytes(key), key.size()), aesDecryption(Bytes(key), key.size()), iv(ivBytes) {
        if (iv.size() != CryptoPP::AES::BLOCKSIZE)
            throw CryptoPP::InvalidArgument("IV of the wrong length");
    }
    CryptoPP::AES::Encryption aes;
    CryptoPP::AES::Decryption aesDecryption;
    std::string iv;
};

StoredTextCipher::StoredTextCipher() : m_keys(Keys()) {
    try {
        m_encryptor = std::make_unique<Encryptor>(HexToBytes(m_keys->aes128Key),
                                                  HexToBytes(m_keys->aes128Iv));
    } catch (const CryptoPP::Exception&) {
        m_encryptor.reset();
    }
}

StoredTextCipher::~StoredTextCipher() = default;

std::string StoredTextCipher::Encrypt(const std::string& text) const {
    if (!m_encryptor) return {};
    // PKCS #7, as the library's filter pads: 1 to 16 bytes, each holding their count.
    std::string block = Utf8ToCp949(text);
    const std::size_t pad = CryptoPP::AES::BLOCKSIZE - block.size() % CryptoPP::AES::BLOCKSIZE;
    block.append(pad, static_cast<char>(pad));
    try {
        CryptoPP::CBC_Mode_ExternalCipher::Encryption cbc(m_encryptor->aes, Bytes(m_encryptor->iv),
                                                          m_encryptor->iv.size());
        auto* bytes = reinterpret_cast<CryptoPP::byte*>(block.data());
        cbc.ProcessData(bytes, bytes, block.size());
    } catch (const CryptoPP::Exception&) {
        return {};
    }
    return BytesToHex(block);
}

std::string StoredTextCipher::Decrypt(const std::string& hex) const {
    if (hex.empty()) return {};  // what the cipher would give, without asking it
    // Two blocks: a phone number, a coordinate, an address part; bounded, so a read of
    // thousands of distinct numbers keeps no more than a few hundred kilobytes.
    constexpr size_t kShortHex = 64;
    constexpr size_t kMostShortTexts = 4096;
    const bool isShort = hex.size() <= kShortHex;
    if (isShort)
        if (auto known = m_shortTexts.find(hex); known != m_shortTexts.end()) return known->second;
    std::string text = DecryptUncached(hex);
    if (isShort && m_shortTexts.size() < kMostShortTexts) m_shortTexts.emplace(hex, text);
    return text;
}

std::string StoredTextCipher::DecryptUncached(const std::string& hex) const {
    // A well-formed ciphertext, which every stored column is, is decrypted here with the key
    // schedule made once; anything else goes through the library's filter, whose partial
    // result on a failure is what the readers have always shown.
    std::string bytes = HexToBytes(hex);
    constexpr std::size_t kBlock = CryptoPP::AES::BLOCKSIZE;
    if (m_encryptor && !bytes.empty() && bytes.size() % kBlock == 0) {
        try {
            CryptoPP::CBC_Mode_ExternalCipher::Decryption cbc(
                m_encryptor->aesDecryption, Bytes(m_encryptor->iv), m_encryptor->iv.size());
            auto* data = reinterpret_cast<CryptoPP::byte*>(bytes.data());
            cbc.ProcessData(data, data, bytes.size());
            const auto pad = static_cast<unsigned char>(bytes.back());
            bool padded = pad >= 1 && pad <= kBlock;
            for (std::size_t i = 1; padded && i <= pad; ++i)
                padded = static_cast<unsigned char>(bytes[bytes.size() - i]) == pad;
            if (padded) {
                bytes.erase(bytes.end() - pad, bytes.end());
                return Cp949ToUtf8(bytes);
            }
        } catch (const CryptoPP::Exception&) {
        }
    }
    bytes.clear();
    Aes128CbcDecryptHex(bytes, m_keys->aes128Key, m_keys->aes128Iv, hex);
    return Cp949ToUtf8(bytes);
}
