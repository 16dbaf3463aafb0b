#include "core/file_digest.h"

#include <cryptopp/sha.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/folder_file.h"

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
               std::string* reason) {
    auto fail = [&](int error) {
        if (reason) {
            char buffer[256];
            *reason = strerror_r(error, buffer, sizeof buffer);
        }
        return -1;
    };
    // Through the one opener of the folder's files: a FIFO or a device in the file's place is
    // never opened nor waited for; read in steps, so no bound.
    const OpenedFolderFile file = OpenFolderFile(path, kNoFileBound);
    if (!file.IsOpen()) {
        if (reason) *reason = file.File().Reason();
        return -1;
    }
    const int fd = file.Fd();
    CryptoPP::SHA256 hash;
    long long total = 0;
    unsigned char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) break;
        hash.Update(buffer, static_cast<std::size_t>(n));
        total += n;
    }
    unsigned char digest[CryptoPP::SHA256::DIGESTSIZE];
    hash.Final(digest);
    size = total;
    sha256Hex = Hex(digest, sizeof digest);
    return 0;
}

std::string TextSha256(std::string_view bytes) {
    unsigned char digest[CryptoPP::SHA256::DIGESTSIZE];
    CryptoPP::SHA256().CalculateDigest(digest, reinterpret_cast<const unsigned char*>(bytes.data()),
                                       bytes.size());
    return Hex(digest, sizeof digest);
}
