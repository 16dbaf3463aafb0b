#include "core/file_digest.h"

#include <cryptopp/sha.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Lower-case hex. By hand: the order journal's reader asks it of every entry, and a filter
// chain built for 32 bytes cost many times the hash itself.
std::string Hex(const unsigned char* digest, std::size_t size) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(size * 2, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 0x0F];
    }
    return hex;
}

}  // namespace

int FileSha256(const std::string& path, long long& size, std::string& sha256Hex,
               std::string* reason, std::uint64_t bound, const std::function<bool()>& stop) {
    auto fail = [&](int error) {
        if (reason) {
            char buffer[256];
            *reason = strerror_r(error, buffer, sizeof buffer);
        }
        return -1;
    };
    // Through the one opener of the folder's files: a FIFO or a device in the file's place is
    // never opened nor waited for, and a file past the bound is not opened.
    const OpenedFolderFile file = OpenFolderFile(path, bound);
    if (!file.IsOpen()) {
        if (reason) *reason = file.File().Reason();
        if (file.File().kind != FolderFile::TooLarge) return -1;
        size = static_cast<long long>(file.File().size);
        return kDigestTooLarge;
    }
    const int fd = file.Fd();
    CryptoPP::SHA256 hash;
    std::uint64_t total = 0;
    unsigned char buffer[1 << 16];
    for (;;) {
        if (stop && stop()) {
            if (reason) *reason = "stopped";
            return kDigestStopped;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (total > bound) {
            // It grew while it was read.
            if (reason)
                *reason =
                    std::to_string(total) + " bytes, over the bound of " + std::to_string(bound);
            size = static_cast<long long>(total);
            return kDigestTooLarge;
        }
        hash.Update(buffer, static_cast<std::size_t>(n));
    }
    unsigned char digest[CryptoPP::SHA256::DIGESTSIZE];
    hash.Final(digest);
    size = static_cast<long long>(total);
    sha256Hex = Hex(digest, sizeof digest);
    return 0;
}

std::string TextSha256(std::string_view bytes) {
    unsigned char digest[CryptoPP::SHA256::DIGESTSIZE];
    CryptoPP::SHA256().CalculateDigest(digest, reinterpret_cast<const unsigned char*>(bytes.data()),
                                       bytes.size());
    return Hex(digest, sizeof digest);
}
