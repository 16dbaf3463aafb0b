#include "core/file_digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/temp_program_folder.h"

namespace {

TEST(FileDigest, SizeAndSha256OfAFileReadAsItself) {
    TempProgramFolder folder;
    struct Case {
        std::string content, digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Past one read of the file.
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    const std::string path = folder.File("setup.exe");
    for (const Case& c : cases) {
        TempProgramFolder::WriteFile(path, c.content);
        long long size = -1;
        std::string digest;
        ASSERT_EQ(FileSha256(path, size, digest), 0);
        EXPECT_EQ(size, static_cast<long long>(c.content.size()));
        EXPECT_EQ(digest, c.digest);
    }

    long long size = 0;
    std::string digest, reason;
    EXPECT_EQ(FileSha256(folder.File("missing"), size, digest, &reason), -1);
    EXPECT_EQ(reason, "No such file or directory");
    std::filesystem::create_symlink(path, folder.File("link"));
    EXPECT_EQ(FileSha256(folder.File("link"), size, digest, &reason), -1);
    EXPECT_EQ(reason, "Too many levels of symbolic links");
}

// An installer past the bound is not read; one that grows past it while it is read is given up
// there; and the read ends when it is asked to stop, however much of the file is left. The
// stop is asked before each step, so the test grows the file or stops the read from there.
TEST(FileDigest, ABoundAndAStopEndTheReadBeforeTheFileDoes) {
    TempProgramFolder folder;
    const std::string path = folder.File("setup.exe");
    constexpr std::uint64_t kStep = 1 << 16;
    struct Case {
        const char* name;
        std::uint64_t size, bound;
        // Asked before each step with the steps asked so far; true stops the read.
        std::function<bool(int asked)> stop;
        int result;
        long long sizeFound;
        std::string reason;
        int asked;  // steps asked before the read ended
    } cases[] = {
        {"within the bound", 3 * kStep, 3 * kStep, {}, 0, 3 * kStep, "", 4},
        {"past the bound",
         3 * kStep + 1,
         3 * kStep,
         {},
         kDigestTooLarge,
         3 * kStep + 1,
         std::to_string(3 * kStep + 1) + " bytes, over the bound of " + std::to_string(3 * kStep),
         0},
        {"grown past the bound while read", 2 * kStep, 3 * kStep,
         [&](int asked) {
             if (asked == 2) std::ofstream(path, std::ios::app) << std::string(kStep + 1, 'b');
             return false;
         },
         kDigestTooLarge, 3 * kStep + 1,
         std::to_string(3 * kStep + 1) + " bytes, over the bound of " + std::to_string(3 * kStep),
         4},
        {"stopped after two steps", 1000 * kStep, kNoFileBound,
         [](int asked) { return asked == 3; }, kDigestStopped, -1, "stopped", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder::WriteFile(path, std::string(c.size > 4 * kStep ? 0 : c.size, 'a'));
        if (c.size > 4 * kStep) std::filesystem::resize_file(path, c.size);
        int asked = 0;
        long long size = -1;
        std::string digest, reason;
        const int result = FileSha256(path, size, digest, &reason, c.bound, [&] {
            ++asked;
            return c.stop && c.stop(asked);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(size, c.sizeFound);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(digest.empty(), result != 0);
    }
}

}  // namespace
