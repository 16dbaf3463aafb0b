/*
 * Checks three launcher helpers against fixed values: the upper-case hex SHA-256 digest, a Base64
 * decode that passes over line breaks, and a byte split into two lower-case hex digits.
 */
#include "launcher/launcher_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace launcher {
namespace {

TEST(LauncherHelpersTest, Sha256HexIsUpperCaseOverTheCp949Bytes) {
    EXPECT_EQ(Sha256Hex("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    EXPECT_EQ(Sha256Hex(""), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    // "가" is B0 A1 in code page 949: the digest is that of those two bytes, not of UTF-8.
    EXPECT_EQ(Sha256Hex("가"), "78FBE360DEED3FD09565464BCFD57912E597015CEE3FCF5EE0E256265A81B876");
}

TEST(LauncherHelpersTest, Base64DecodeSkipsWhatIsNotBase64) {
    EXPECT_EQ(Base64Decode(""), "");
    EXPECT_EQ(Base64Decode("UEsDBBQAAAAI"), std::string("PK\x03\x04\x14\x00\x00\x00\x08", 9));
    // Line breaks within the input are passed over, so wrapped text decodes like the unbroken
    // form.
    EXPECT_EQ(Base64Decode("UEsD\r\nBBQA\nAAAI"), Base64Decode("UEsDBBQAAAAI"));
}

TEST(LauncherHelpersTest, ByteToHexPairGivesLowerCaseNibbles) {
    struct Case {
        unsigned char byte;
        char high, low;
    };
    // 0x00 and 0xFF bound the range, and 0xA5 gives one letter digit and one number digit.
    for (Case c :
         {Case{0xA5, 'a', '5'}, Case{0x09, '0', '9'}, Case{0xFF, 'f', 'f'}, Case{0x00, '0', '0'}}) {
        char high = 0, low = 0;
        ByteToHexPair(c.byte, high, low);
        EXPECT_EQ(high, c.high) << int(c.byte);
        EXPECT_EQ(low, c.low) << int(c.byte);
    }
}

}  // namespace
}  // namespace launcher
