/*
 * Tests that saving the channel's store code reports DaoNotOpened, naming the missing QVST.mdb,
 * until the template is copied in; afterwards, repeated saves keep a single s_status row.
 */
#include "db/store_channel_dao.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "db/dao.h"
#include "db_test_support.h"
#include "support/temp_program_folder.h"

namespace {

// The channel's store code lives in QVST.mdb of the program folder itself.
TEST(StoreChannelDao, SavingTwiceKeepsOneRowWithTheSecondCode) {
    TempProgramFolder folder;
    std::string error;
    EXPECT_EQ(SaveKakaoStoreCode(error, "K-1"), DaoNotOpened);
    EXPECT_EQ(error, folder.File("QVST.mdb") + " 파일을 찾을 수 없습니다.");

    std::filesystem::copy_file(folder.File("data/QVST.mdb"), folder.File("QVST.mdb"));
    // Cleared so that a failure message streamed below comes only from the later calls.
    error.clear();
    EXPECT_EQ(SaveKakaoStoreCode(error, "K-1"), DaoOk) << error;
    EXPECT_EQ(SaveKakaoStoreCode(error, "O'K-2"), DaoOk) << error;
    // Accepted, yet the row below still holds O'K-2: an empty code leaves the stored code in
    // place.
    EXPECT_EQ(SaveKakaoStoreCode(error, ""), DaoOk);
    EXPECT_EQ(SqliteExec(folder.File("QVST.mdb"), "SELECT * FROM s_status;"),
              "kakao|O'K-2|0|||0\n");
}

}  // namespace
