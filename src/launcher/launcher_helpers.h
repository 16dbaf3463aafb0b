#pragma once
#include <string>

namespace launcher {

// SHA-256 of the text's CP949 bytes as 64 upper-case hex digits; the digest the maker's
// platform server knows the password and the machine by.
std::string Sha256Hex(const std::string& text);

// The bytes of standard Base64 text; characters outside the alphabet, line breaks among them,
// are skipped.
std::string Base64Decode(const std::string& text);

// The byte's high and low nibble as lower-case hex characters.
void ByteToHexPair(unsigned char byte, char& high, char& low);

}  // namespace launcher
