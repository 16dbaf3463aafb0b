/*
 * Tests Database::Transaction on a throwaway SQLite file. Statements inside it persist only after
 * Commit, while a throwing statement or leaving scope without Commit rolls back all of them.
 * Afterwards the connection commits each statement on its own again. A second Commit and a
 * transaction on a Database never opened both throw DbError.
 */
#include <gtest/gtest.h>

#include "db/database.h"
#include "db_test_support.h"
#include "support/temp_program_folder.h"

namespace {

class TransactionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The table and its 'old' row are made with the sqlite3 tool before Open, so each rollback
        // can be checked against that row.
        SqliteExec(path,
                   "CREATE TABLE account (ID TEXT, PW TEXT);"
                   "INSERT INTO account VALUES ('old', 'pw');");
        ASSERT_EQ(db.Open(path), 0);
    }
    std::string Rows() { return SqliteExec(path, "SELECT ID FROM account ORDER BY ID"); }

    TempProgramFolder folder;
    std::string path = folder.File("unit.mdb");
    Database db;
};

TEST_F(TransactionTest, CommitKeepsEveryStatement) {
    {
        Database::Transaction tx(db);
        db.Execute("DELETE FROM account");
        db.Execute("INSERT INTO account (ID) VALUES (?)", {"new"});
        tx.Commit();
    }
    EXPECT_EQ(Rows(), "new\n");
    // The connection is back to statements that stand alone.
    db.Execute("INSERT INTO account (ID) VALUES (?)", {"later"});
    // ORDER BY ID sorts later before new, hence this order.
    EXPECT_EQ(Rows(), "later\nnew\n");
}

TEST_F(TransactionTest, AFailureOnTheWayUndoesTheWholeUnit) {
    // An insert that the database refuses after the delete has run.
    SqliteExec(path,
               "CREATE TRIGGER refuse BEFORE INSERT ON account BEGIN "
               "SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_THROW(
        {
            Database::Transaction tx(db);
            db.Execute("DELETE FROM account");
            db.Execute("INSERT INTO account (ID) VALUES (?)", {"new"});
            tx.Commit();
        },
        DbError);
    // The delete had already run when the trigger refused the insert, so seeing 'old' again shows
    // the rollback covered executed statements too.
    EXPECT_EQ(Rows(), "old\n");
    db.Execute("DELETE FROM account");  // and later statements commit on their own
    EXPECT_EQ(Rows(), "");
}

TEST_F(TransactionTest, WithoutCommitNothingStaysAndTwoCommitsFail) {
    {
        Database::Transaction tx(db);
        db.Execute("DELETE FROM account");
    }
    // Leaving the block without Commit undid the delete.
    EXPECT_EQ(Rows(), "old\n");

    Database::Transaction tx(db);
    tx.Commit();
    EXPECT_THROW(tx.Commit(), DbError);
    Database closed;
    EXPECT_THROW(Database::Transaction{closed}, DbError);
}

}  // namespace
