#pragma once
#include <memory>
#include <string>
#include <unordered_map>

// Stored ciphertexts: AES-CBC with PKCS #7 padding over the CP949 bytes of a text, written as
// lower-case hex. Keys and IVs come from Zentoba_settings.ini ([cipher]); none is in code.
// They are read once and again only when the file changes (a missing one is logged then).
// All return 0 on success and -1 when the library refused (out is then left as it was, or
// holds what was decrypted before the failure).
int Aes128CbcEncryptHex(std::string& out, std::string keyHex, std::string ivHex,
                        std::string plaintext);
int Aes128CbcDecryptHex(std::string& out, std::string keyHex, std::string ivHex,
                        std::string cipherHex);
int Aes256CbcEncryptHex(std::string& out, std::string keyHex, std::string ivHex,
                        std::string plaintext);

// HMAC-SHA-256 of message under key, 64 upper-case hex digits.
std::string HmacSha256Hex(std::string key, std::string message);

// UTF-8 text -> CP949 bytes -> AES-128-CBC with the stored-data key -> lower hex, in place.
// An empty text gives one padded block (32 digits); a refusal leaves the text empty.
void EncryptText(std::string& text);
// The reverse for the readers: lower or upper hex -> AES-128-CBC -> CP949 -> UTF-8.
// 0 on success, -1 when the text does not decrypt (out then holds what did).
int DecryptText(const std::string& hex, std::string& out);

// The key and IV texts of the two ciphers as the settings hold them.
std::string GetAes128KeyHex();
std::string GetAes128IvHex();
std::string GetAes256KeyHex();
std::string GetAes256IvHex();

struct CipherKeys;

// The stored-text cipher with the keys as they are now, for a run of many texts (a row of
// columns, an order line): the settings are looked at once, the key schedule made once. Same
// results as EncryptText and DecryptText. One object is used by one thread.
class StoredTextCipher {
  public:
    StoredTextCipher();
    ~StoredTextCipher();
    StoredTextCipher(const StoredTextCipher&) = delete;
    StoredTextCipher& operator=(const StoredTextCipher&) = delete;

    // As EncryptText: an empty text gives one padded block; a refusal gives "".
    std::string Encrypt(const std::string& text) const;
    // Lower- or upper-case hex to text. What does not decrypt gives what was decrypted before
    // the failure, so an empty column reads back as "".
    std::string Decrypt(const std::string& hex) const;

  private:
    std::string DecryptUncached(const std::string& hex) const;
    struct Encryptor;
    std::shared_ptr<const CipherKeys> m_keys;
    std::unique_ptr<Encryptor> m_encryptor;  // null when the key or IV is refused
    // Short texts recur from row to row of one read (the masks of every finished order, a
    // regular's phone number): each is decrypted once per cipher object.
    mutable std::unordered_map<std::string, std::string> m_shortTexts;
};
