#include "core/file_digest.h"

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
