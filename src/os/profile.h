#pragma once
#include <cstddef>
#include <map>
#include <string>

// Profile (INI) files read and written the way the Windows private-profile functions do:
// section and key names match without regard to case, values are trimmed of blanks and of
// one pair of enclosing quotes, a missing file, section or key gives the default, and the
// result is cut to bufferSize - 1 bytes when a buffer size is given (0: no limit).
// Texts are bytes; callers pass the encoding the file uses.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path,
                                    std::size_t bufferSize = 0);

// The value read as a decimal integer (leading digits, optional sign); the default when the
// key is missing or does not start with a number.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& path);

// Sets key=value in section, creating the file and the section when missing, keeping every
// other line as it stands. Written with CR LF line ends, as stored profile files have them,
// beside the file and renamed over it; the file keeps its mode, a new one gets `newFileMode`.
// False when the file cannot be written.
//
// Profile files are opened only as themselves (never through a link in their place) and never
// handed on to a started program.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& path,
                               unsigned newFileMode = 0644);

// A profile file's values as they were read at one moment, with the file's identity then
// (device, inode, size, modification time): many values read from that one state of the file
// without opening it again. Not read (a missing or unreadable file): every value reads as
// missing, the identity all zero.
struct ProfileValues {
    bool read = false;
    unsigned long long device = 0, inode = 0, size = 0, mtimeNs = 0;
    std::map<std::string, std::string> values;  // by "section\nkey" in lower case
};
ProfileValues ReadProfileValues(const std::string& path);
// As GetPrivateProfileString (without a buffer size), from the values read before.
std::string GetProfileString(const ProfileValues& file, const std::string& section,
                             const std::string& key, const std::string& defaultValue = "");
