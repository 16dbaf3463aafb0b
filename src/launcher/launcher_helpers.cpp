/*
 * Crypto++ pipelines run over the text's CP949 conversion: SHA-256 to hex digits, and Base64 to
 * raw bytes. A table lookup gives one byte's hex pair.
 */
#include "launcher/launcher_helpers.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

#include "os/cp949.h"

namespace launcher {

std::string Sha256Hex(const std::string& text) {
    CryptoPP::SHA256 hash;
    std::string hex;
    // The digest is of the CP949 bytes, not the UTF-8 input; HexEncoder's true selects upper-case
    // digits.
    CryptoPP::StringSource(
        Utf8ToCp949(text), true,
        new CryptoPP::HashFilter(hash,
                                 new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), true)));
    return hex;
}

std::string Base64Decode(const std::string& text) {
    std::string bytes;
    CryptoPP::StringSource(Utf8ToCp949(text), true,
                           new CryptoPP::Base64Decoder(new CryptoPP::StringSink(bytes)));
    return bytes;
}

void ByteToHexPair(unsigned char byte, char& high, char& low) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Example: byte 0xA7 gives high kDigits[10] = 'a' and low kDigits[7] = '7'.
    high = kDigits[byte >> 4];
    low = kDigits[byte & 0x0F];
}

}  // namespace launcher
