/*
 * Tests the qvst setting, a single b_delivery column. The template ships one row holding 0.
 * SelectQvstDao reads the first row and leaves its output alone when there are no rows.
 * ModifyQvstDao updates every row and adds none, so with no rows it still returns DaoOk and keeps
 * nothing.
 */
#include "db/qvst_dao.h"

#include <gtest/gtest.h>

#include "settings_db_fixture.h"

namespace {

using QvstDaoTest = SettingsDbTest;

TEST_F(QvstDaoTest, TheChoiceIsStoredAndReadBack) {
    int value = -1;
    ASSERT_EQ(SelectQvstDao(session, value, &err), DaoOk);
    EXPECT_EQ(value, 0);  // shipped: this program calls the agencies
    ASSERT_EQ(ModifyQvstDao(session, 1, &err), DaoOk);
    EXPECT_EQ(Sql("SELECT b_delivery FROM qvst"), "1\n");
    ASSERT_EQ(SelectQvstDao(session, value, &err), DaoOk);
    EXPECT_EQ(value, 1);
}

TEST_F(QvstDaoTest, TheReaderTakesTheFirstRowAndTheWriterSetsEvery) {
    // The added row holds 1 and follows the shipped 0, so a reader that takes the first row still
    // gives 0.
    Sql("INSERT INTO qvst (b_delivery) VALUES (1)");
    int value = -1;
    ASSERT_EQ(SelectQvstDao(session, value, &err), DaoOk);
    EXPECT_EQ(value, 0);
    ASSERT_EQ(ModifyQvstDao(session, 1, &err), DaoOk);
    EXPECT_EQ(Sql("SELECT b_delivery FROM qvst"), "1\n1\n");
}

TEST_F(QvstDaoTest, WithoutARowTheChoiceIsNotKept) {
    Sql("DELETE FROM qvst");
    int value = 7;
    EXPECT_EQ(SelectQvstDao(session, value, &err), DaoEmpty);
    EXPECT_EQ(err, "qvst Empty.");
    EXPECT_EQ(value, 7);
    EXPECT_EQ(ModifyQvstDao(session, 1, &err), DaoOk);
    EXPECT_EQ(Sql("SELECT count(*) FROM qvst"), "0\n");
}

}  // namespace
