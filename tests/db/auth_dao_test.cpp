/*
 * Tests reading and writing the sign-in account table. SelectAuthDao fills a CZentoba session from
 * the row with the latest login_datetime, decrypting ID and PW with the cipher the fixture
 * encrypts with. ModifyAuthDao writes the session's platform values back to every row, and only
 * when auth_dirty is set. An empty table or a missing file leaves the session's values as they
 * were.
 */
#include "db/auth_dao.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/cipher.h"
#include "db/dao.h"
#include "db_test_support.h"
#include "support/temp_program_folder.h"

namespace {

// EncryptText works on its argument in place, so the copy taken by value is returned encrypted.
std::string Encrypted(std::string text) {
    EncryptText(text);
    return text;
}

class AuthDaoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two sign-ins; the newer one is the account Zentoba Plus runs with.
        SqliteExec(account,
                   "INSERT INTO account VALUES ('" + oldId + "', '" + Encrypted("old") +
                       "', 'old-id', 'old-token', 1, 'old-cert', 1, '2026-12-01 09:00:00');"
                       "INSERT INTO account VALUES ('" +
                       newId + "', '" + Encrypted("p'w 비번") +
                       "', 'acc-id', 'acc-token', 4711, 'cert', 1, '2026-12-11 18:30:05');");
    }
    std::string Rows() const {
        return SqliteExec(account,
                          "SELECT ID, PW, AccessID, AccessToken, mb_idx, cert_key, auto_login, "
                          "login_datetime FROM account ORDER BY login_datetime");
    }

    TempProgramFolder folder;
    std::string account = folder.File("account.mdb");
    // The encrypted IDs are also the expected user_key values: the session keeps the ID as stored,
    // still encrypted, in user_key.
    std::string oldId = Encrypted("olduser");
    std::string newId = Encrypted("zentoba01");
    std::string err;
};

TEST_F(AuthDaoTest, ReadsTheNewestSignInDecrypted) {
    CZentoba session;
    EXPECT_EQ(SelectAuthDao(session, &err), DaoOk);
    EXPECT_EQ(session.user_key, newId);
    EXPECT_EQ(session.ID, "zentoba01");
    EXPECT_EQ(session.PW, "p'w 비번");
    EXPECT_EQ(session.AccessID, "acc-id");
    EXPECT_EQ(session.AccessToken, "acc-token");
    // mb_idx is stored as the number 4711 and read into the session as text.
    EXPECT_EQ(session.mb_idx, "4711");
    EXPECT_EQ(session.cert_key, "cert");
    EXPECT_EQ(session.auto_login, 1);
    EXPECT_EQ(session.login_datetime, "2026-12-11 18:30:05");
    EXPECT_EQ(session.auth_dirty, 0);

    // Read again into the same session: the row is taken afresh and decrypted once.
    EXPECT_EQ(SelectAuthDao(session, &err), DaoOk);
    EXPECT_EQ(session.ID, "zentoba01");
    EXPECT_EQ(session.PW, "p'w 비번");
}

TEST_F(AuthDaoTest, EmptyOrMissingAccountLeavesTheSession) {
    CZentoba fresh;
    SqliteExec(account, "DELETE FROM account");
    EXPECT_EQ(SelectAuthDao(fresh, &err), DaoEmpty);
    EXPECT_EQ(err, "SelectAuthDao Empty.");
    EXPECT_EQ(fresh.user_key, "");
    EXPECT_EQ(fresh.ID, "");
    EXPECT_EQ(fresh.PW, "");

    // A session already read keeps its plain values.
    CZentoba session;
    session.ID = "zentoba01";
    session.PW = "secret";
    EXPECT_EQ(SelectAuthDao(session, &err), DaoEmpty);
    EXPECT_EQ(session.ID, "zentoba01");
    EXPECT_EQ(session.PW, "secret");

    // With the file gone, both calls report DaoNotOpened with the file named, and ModifyAuthDao
    // does not create the file.
    std::filesystem::remove(account);
    EXPECT_EQ(SelectAuthDao(session, &err), DaoNotOpened);
    EXPECT_EQ(err, account + " 파일을 찾을 수 없습니다.");
    EXPECT_EQ(ModifyAuthDao(session, &err), DaoNotOpened);
    EXPECT_FALSE(std::filesystem::exists(account));
    // ID still holds the value set earlier; none of the failed calls cleared it.
    EXPECT_EQ(session.ID, "zentoba01");
}

TEST_F(AuthDaoTest, WritesBackOnlyWhenDirty) {
    CZentoba session;
    ASSERT_EQ(SelectAuthDao(session, &err), DaoOk);
    std::string before = Rows();
    session.auto_login = 0;
    session.cert_key = "new'cert";
    EXPECT_EQ(ModifyAuthDao(session, &err), DaoOk);
    // Without auth_dirty the changes are not written, though the call still returns DaoOk.
    EXPECT_EQ(Rows(), before);

    session.auth_dirty = 1;
    EXPECT_EQ(ModifyAuthDao(session, &err), DaoOk);
    EXPECT_EQ(session.auth_dirty, 0);
    // Every row gets the session's platform values; ID, PW and sign-in times stay.
    EXPECT_EQ(Rows(), oldId + "|" + Encrypted("old") +
                          "|acc-id|acc-token|4711|new'cert|0|2026-12-01 09:00:00\n" + newId + "|" +
                          Encrypted("p'w 비번") +
                          "|acc-id|acc-token|4711|new'cert|0|2026-12-11 18:30:05\n");

    // A write that fails is reported, not passed over.
    SqliteExec(account, "DROP TABLE account; CREATE TABLE account (ID TEXT);");
    // The table now lacks the columns the write names, so the write fails and err starts with "[".
    session.auth_dirty = 1;
    EXPECT_EQ(ModifyAuthDao(session, &err), DaoFailed);
    EXPECT_EQ(err.rfind("[", 0), 0u) << err;
}

}  // namespace
