#include "core/cipher.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/log.h"
#include "os/cp949.h"
#include "support/temp_program_folder.h"

namespace {

class CipherTest : public ::testing::Test {
  protected:
    void TearDown() override { SetLogLevel(0); }
    TempProgramFolder folder;  // ships the [cipher] keys of Zentoba_settings.ini
};

bool IsLowerHex(const std::string& s) {
    return std::regex_match(s, std::regex("[0-9a-f]*"));
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Computed once with the command-line tool over the CP949 bytes of the text:
//   printf '서울특별시 강남구 테헤란로 123' | iconv -f UTF-8 -t CP949 |
//   openssl enc -aes-128-cbc -K <aes128_key> -iv <aes128_iv> | xxd -p
constexpr const char* kAddress = "서울특별시 강남구 테헤란로 123";
constexpr const char* kAddressCipher =
    "0685fa93b6e7b7dbf170135c099dffe406349c5628f08e25264b45a264618124";
constexpr const char* kEmptyCipher = "5ef32c26a61b7d70eb15fc88f17dbd90";

TEST_F(CipherTest, EncryptTextMatchesTheStoredFormat) {
    std::string text = kAddress;
    EncryptText(text);
    EXPECT_EQ(text, kAddressCipher);

    std::string empty;
    EncryptText(empty);
    EXPECT_EQ(empty, kEmptyCipher);  // one block of padding
}

TEST_F(CipherTest, KoreanTextRoundTripsInEitherCase) {
    for (std::string plain :
         {"홍길동", "010-1234-5678", "", "짜장면 x2, 탕수육(소) x1 / 단무지 많이"}) {
        std::string hex = plain;
        EncryptText(hex);
        EXPECT_TRUE(IsLowerHex(hex)) << hex;
        EXPECT_EQ(hex.size() % 32, 0u);
        std::string back;
        ASSERT_EQ(DecryptText(hex, back), 0) << plain;
        EXPECT_EQ(back, plain);
        back.clear();
        ASSERT_EQ(DecryptText(Upper(hex), back), 0);
        EXPECT_EQ(back, plain);
    }
}

TEST_F(CipherTest, BlockBoundariesAddAFullBlockOfPadding) {
    std::string out;
    const std::string key = GetAes128KeyHex(), iv = GetAes128IvHex();
    struct Case {
        size_t plainBytes, hexDigits;
    } cases[] = {{0, 32}, {1, 32}, {15, 32}, {16, 64}, {17, 64}, {32, 96}};
    for (const auto& c : cases) {
        ASSERT_EQ(Aes128CbcEncryptHex(out, key, iv, std::string(c.plainBytes, 'a')), 0);
        EXPECT_EQ(out.size(), c.hexDigits) << c.plainBytes;
        std::string back;
        ASSERT_EQ(Aes128CbcDecryptHex(back, key, iv, out), 0);
        EXPECT_EQ(back, std::string(c.plainBytes, 'a'));
    }
}

TEST_F(CipherTest, DecryptRefusesBrokenCiphertexts) {
    const std::string key = GetAes128KeyHex(), iv = GetAes128IvHex();
    std::string out;
    // 15 bytes: not a whole block.
    EXPECT_EQ(Aes128CbcDecryptHex(out, key, iv, std::string(kAddressCipher).substr(0, 30)), -1);
    // The last block altered: its padding no longer checks.
    std::string tampered = kAddressCipher;
    tampered[tampered.size() - 1] = tampered.back() == '0' ? '1' : '0';
    EXPECT_EQ(Aes128CbcDecryptHex(out, key, iv, tampered), -1);
    // A wrong key gives garbage padding as well.
    EXPECT_EQ(Aes128CbcDecryptHex(out, GetAes128IvHex(), iv, kAddressCipher), -1);
    // A trailing odd digit is ignored.
    ASSERT_EQ(Aes128CbcDecryptHex(out, key, iv, std::string(kEmptyCipher) + "f"), 0);
    EXPECT_EQ(out, "");

    std::string text;
    EXPECT_EQ(DecryptText("00112233", text), -1);
}

TEST_F(CipherTest, Aes256MatchesTheCommandLineTool) {
    // printf 'delivery request' | openssl enc -aes-256-cbc -K <aes256_key> -iv <aes256_iv>
    std::string out;
    ASSERT_EQ(Aes256CbcEncryptHex(out, GetAes256KeyHex(), GetAes256IvHex(), "delivery request"), 0);
    EXPECT_EQ(out, "0f386ddfebb6b4e0811629fc4e8ef45362b752e0a5206a9aca5d2eb91c399bf3");
}

TEST_F(CipherTest, KeysComeFromTheSettings) {
    SetLogLevel('i');
    folder.SetSetting("cipher", "aes128_key", "00112233445566778899aabbccddeeff");
    std::string text = kAddress;
    EncryptText(text);
    EXPECT_EQ(text.size(), 64u);
    EXPECT_NE(text, kAddressCipher);

    // No key: the library refuses, the text is emptied and the gap is logged.
    folder.SetSetting("cipher", "aes128_key", "");
    text = kAddress;
    EncryptText(text);
    EXPECT_EQ(text, "");
    std::string out = "kept";
    EXPECT_EQ(Aes128CbcEncryptHex(out, "", GetAes128IvHex(), "x"), -1);
    EXPECT_EQ(out, "kept");
    EXPECT_NE(folder.ReadLog().find("aes128_key missing"), std::string::npos);
    // A wrong-sized IV is refused too.
    EXPECT_EQ(Aes256CbcEncryptHex(out, GetAes256KeyHex(), "0011", "x"), -1);
}

TEST_F(CipherTest, KeysAreReadOnceAndAgainWhenTheSettingsChange) {
    SetLogLevel('i');
    folder.SetSetting("cipher", "aes128_key", "");
    for (int i = 0; i < 5; ++i) {
        std::string text = kAddress;
        EncryptText(text);
        EXPECT_EQ(text, "");
    }
    const std::string log = folder.ReadLog();
    const std::size_t first = log.find("aes128_key missing");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("aes128_key missing", first + 1), std::string::npos)
        << "read once, not once per text";

    // The key written back is used from the next text on.
    folder.SetSetting("cipher", "aes128_key", "00112233445566778899aabbccddeeff");
    std::string text = kAddress;
    EncryptText(text);
    EXPECT_EQ(text.size(), 64u);
}

TEST_F(CipherTest, TheStoredTextCipherGivesWhatTheLibrarysFilterGivesAtEveryLength) {
    const StoredTextCipher cipher;
    for (std::size_t length = 0; length <= 48; ++length) {
        // Hangul and ASCII, so the CP949 bytes cross the block edges at every length.
        std::string text;
        for (std::size_t i = 0; text.size() < length; ++i) text += i % 3 == 0 ? "가" : "a";
        std::string expected;
        ASSERT_EQ(
            Aes128CbcEncryptHex(expected, GetAes128KeyHex(), GetAes128IvHex(), Utf8ToCp949(text)),
            0);
        EXPECT_EQ(cipher.Encrypt(text), expected) << length;
        EXPECT_EQ(cipher.Decrypt(expected), text) << length;
    }
    // What does not decrypt gives what the library's filter gives: the blocks before the
    // failure, as the readers have always shown them.
    std::string twoBlocks = cipher.Encrypt("0123456789abcdefXYZ");
    for (const std::string& broken :
         {twoBlocks.substr(0, 32), twoBlocks.substr(0, 40), twoBlocks + "0", std::string("zz")}) {
        std::string expected;
        Aes128CbcDecryptHex(expected, GetAes128KeyHex(), GetAes128IvHex(), broken);
        EXPECT_EQ(cipher.Decrypt(broken), Cp949ToUtf8(expected)) << broken;
    }
}

TEST(HmacSha256Hex, PublishedVectorsInUpperHex) {
    struct Case {
        std::string key, message, digest;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There",
         "B0344C61D8DB38535CA8AFCEAF0BF12B881DC200C9833DA726E9376C2E32CFF7"},
        {"Jefe", "what do ya want for nothing?",
         "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773EA91E36800E46854DB8EBD09181A72959098B3EF8C122D9635514CED565FE"},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16"
         "\x17\x18\x19",
         std::string(50, '\xcd'),
         "82558A389A443C0EA4CC819899F2083A85F0FAA3E578F8077A2E3FF46729665B"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60E431591EE0B67F0D8A26AACBF5B77F8E0BC6213728C5140546040F0EE37F54"},
        {std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. "
         "The key needs to be hashed before being used by the HMAC algorithm.",
         "9B09FFA71B942FCB27635FBCD5B0E944BFDC63644F0713938A7F51535C3A35E2"},
    };
    for (const auto& c : cases) EXPECT_EQ(HmacSha256Hex(c.key, c.message), c.digest);
    EXPECT_EQ(HmacSha256Hex("", "").size(), 64u);
}

}  // namespace
