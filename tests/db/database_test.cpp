#include "db/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db_test_support.h"
#include "support/planted_files.h"
#include "support/sqlite_journal.h"
#include "support/temp_program_folder.h"

namespace {

class DatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SqliteExec(path,
                   "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, txt TEXT, n INTEGER,"
                   " key TEXT COLLATE NOCASE)");
        ASSERT_EQ(db.Open(path), 0);
    }

    std::string ReadText(int id) {
        std::string value;
        db.Query("SELECT txt FROM t WHERE id = ?", {id},
                 [&](const Row& row) { value = row["txt"]; });
        return value;
    }

    TempProgramFolder folder;
    std::string path = folder.File("test.mdb");
    Database db;
};

TEST_F(DatabaseTest, MissingFileIsReportedAndNeverCreated) {
    std::string missing = folder.File("user/{abc}/QV.mdb");
    std::string err;
    Database other;
    EXPECT_EQ(other.Open(missing, &err), -1);
    EXPECT_EQ(err, missing + " 파일을 찾을 수 없습니다.");
    EXPECT_FALSE(other.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(other.Open(missing), -1);  // no error text wanted: none written, no crash
}

// A database is looked at before it is connected: what a link leads to counts (a database on
// another disk, linked into the folder, opens), and anything but a regular file there (a FIFO
// whose other end nobody opens, a folder, a link to a FIFO) is never handed to the driver.
TEST_F(DatabaseTest, ADatabaseIsLookedAtBeforeItIsConnected) {
    const std::string linked = folder.File("linked.mdb");
    std::filesystem::create_symlink(path, linked);
    Database other;
    ASSERT_EQ(other.Open(linked), 0);
    EXPECT_EQ(other.Query("SELECT id FROM t", {}, [](const Row&) {}), 0u);
    other.Close();

    const std::string fifo = folder.File("fifo.mdb");
    const struct {
        const char* name;
        std::function<void(const std::string& at)> plant;
        std::string what;
    } cases[] = {
        {"a FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "a FIFO"},
        {"a folder", [](const std::string& at) { std::filesystem::create_directories(at); },
         "a folder"},
        {"a link to a FIFO",
         [&](const std::string& at) {
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             std::filesystem::create_symlink(fifo, at);
         },
         "a FIFO"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string at = folder.File("planted" + std::to_string(++n) + ".mdb");
        ASSERT_NO_FATAL_FAILURE(c.plant(at));
        const auto before = std::filesystem::symlink_status(at).type();
        std::string err;
        EXPECT_EQ(other.Open(at, &err), -1);
        EXPECT_EQ(err, at + ": " + c.what + ", not a database file");
        EXPECT_FALSE(other.IsOpen());
        EXPECT_EQ(std::filesystem::symlink_status(at).type(), before);
    }
}

// SQLite opens its journal, its write-ahead log and the log's index by itself, blocking, whenever
// one is there: each is looked at with the database. Missing or a regular file, it is SQLite's (a
// journal a crash left is read to roll back); anything else (a FIFO, a device, a folder, a link
// to a FIFO, whose link SQLite would not follow either) refuses the connection, named, and stays
// as it was. The box of a refused open names the file and what stands there.
TEST_F(DatabaseTest, SqlitesFilesBesideADatabaseAreLookedAtWithIt) {
    db.Close();
    for (const char* ending : kDatabaseSideFiles) {
        SCOPED_TRACE(ending);
        const std::string side = path + ending;
        for (const PlantedKind& kind : kPlantedKinds) {
            SCOPED_TRACE(kind.name);
            ASSERT_NO_FATAL_FAILURE(kind.plant(side));
            const PlantedKind seen = SeenWithoutFollowing(kind, side);
            const auto before = std::filesystem::symlink_status(side).type();
            std::string err;
            Database other;
            ASSERT_EQ(other.Open(path, &err), -1);
            EXPECT_EQ(err,
                      side + ": " + seen.what + ", not a file SQLite keeps beside the database");
            EXPECT_FALSE(other.IsOpen());
            EXPECT_EQ(DatabaseOpenFailedText(path),
                      "데이터베이스 접속실패!\n" + side + "\n(" + seen.stands + ")");
            EXPECT_EQ(std::filesystem::symlink_status(side).type(), before);
            std::filesystem::remove_all(side);
        }
        const std::string fifo = folder.File("elsewhere.fifo");
        PlantFifo(fifo);
        std::filesystem::create_symlink(fifo, side);
        std::string err;
        EXPECT_EQ(Database().Open(path, &err), -1);
        EXPECT_EQ(err, side + ": a link, not a file SQLite keeps beside the database");
        std::filesystem::remove(side);
        std::filesystem::remove(fifo);

        // A regular file there (empty: no journal to roll back) is SQLite's own.
        TempProgramFolder::WriteFile(side, "");
        Database other;
        ASSERT_EQ(other.Open(path, &err), 0) << err;
        EXPECT_EQ(other.Query("SELECT id FROM t", {}, [](const Row&) {}), 0u);
        EXPECT_EQ(DatabaseOpenFailedText(path), "데이터베이스 접속실패!");
        other.Close();
        std::filesystem::remove(side);
    }
}

// A folder outside the program folder, beside it, for the files a side file may lead to.
class OutsideFolder {
  public:
    explicit OutsideFolder(const TempProgramFolder& folder) : m_path(folder.Path() + "-outside") {
        std::filesystem::create_directories(m_path);
    }
    ~OutsideFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    OutsideFolder(const OutsideFolder&) = delete;
    OutsideFolder& operator=(const OutsideFolder&) = delete;
    std::string File(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

std::string PermissionsOf(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return "none";
    return std::to_string(st.st_mode & 07777) + " " + std::to_string(st.st_nlink) + " names";
}

// A rollback journal whose tail names a super-journal (the record of a transaction across
// databases, which this program never makes): after rolling it back SQLite opens the file it
// names, blocking, and deletes it when no other journal names it. The look reads the journal's
// first byte and tail, hot or not, and refuses it, naming the journal and the file it names;
// nothing that file is is opened, changed or deleted, in the folder or outside it. A journal
// whose record names nothing (a length of 0) is SQLite's to roll back as ever.
TEST_F(DatabaseTest, AJournalNamingASuperJournalIsRefusedAndNothingItNamesIsTouched) {
    db.Close();
    db.Open(path);
    db.Execute("INSERT INTO t (txt) VALUES (?)", {"kept"});
    db.Close();
    OutsideFolder outside(folder);
    const std::string journal = path + "-journal";
    const std::string regular = outside.File("owner's notes.txt");
    const std::string fifo = outside.File("nobody-writes.fifo");
    const struct {
        const char* name;
        std::string named;
        bool hot;
        std::function<void()> plant;
    } cases[] = {
        {"an outside regular file", regular, true,
         [&] { TempProgramFolder::WriteFile(regular, "the owner's own bytes\n"); }},
        {"the database itself", path, true, [] {}},
        {"an outside regular file, the journal not hot", regular, false,
         [&] { TempProgramFolder::WriteFile(regular, "the owner's own bytes\n"); }},
        // Last: without the look SQLite would wait on it for good.
        {"an outside FIFO", fifo, true, [&] { PlantFifo(fifo); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.plant());
        const std::string bytes = HotJournalNaming(path, c.named, c.hot);
        TempProgramFolder::WriteFile(journal, bytes);
        const auto namedType = std::filesystem::symlink_status(c.named).type();
        const std::string namedBytes = namedType == std::filesystem::file_type::regular
                                           ? TempProgramFolder::ReadFile(c.named)
                                           : "";
        std::string err;
        Database other;
        ASSERT_EQ(other.Open(path, &err), -1);
        EXPECT_EQ(err, journal + ": a journal naming another file for SQLite to open and delete: " +
                           c.named);
        EXPECT_EQ(DatabaseOpenFailedText(path),
                  "데이터베이스 접속실패!\n" + journal +
                      "\n(파일 자리에 다른 파일을 가리키는 저널이 있습니다: " + c.named + ")");
        EXPECT_EQ(TempProgramFolder::ReadFile(journal), bytes);
        EXPECT_EQ(std::filesystem::symlink_status(c.named).type(), namedType);
        if (namedType == std::filesystem::file_type::regular) {
            EXPECT_EQ(TempProgramFolder::ReadFile(c.named), namedBytes);
        }
        std::filesystem::remove(journal);
    }
    EXPECT_EQ(SqliteExec(path, "SELECT txt FROM t"), "kept\n");

    // The record's magic with no name before it: nothing SQLite would open.
    std::string nameless = HotJournalNaming(path, "x");
    nameless.replace(nameless.size() - 17, 9, std::string(9, '\0'));
    TempProgramFolder::WriteFile(journal, nameless);
    std::string err;
    Database other;
    ASSERT_EQ(other.Open(path, &err), 0) << err;
    EXPECT_EQ(other.Query("SELECT id FROM t", {}, [](const Row&) {}), 1u);
    EXPECT_FALSE(std::filesystem::exists(journal));  // rolled back
}

// The control of the test above: the same journals handed to the real SQLite through the real
// driver without the look. SQLite deletes the outside file a hot journal names, and the database
// itself when the journal names it: the look is what keeps them.
TEST_F(DatabaseTest, BehindTheLookSqliteDeletesWhatAHotJournalNames) {
    db.Close();
    OutsideFolder outside(folder);
    const std::string regular = outside.File("owner's notes.txt");
    TempProgramFolder::WriteFile(regular, "the owner's own bytes\n");
    TempProgramFolder::WriteFile(path + "-journal", HotJournalNaming(path, regular));
    EXPECT_EQ(RunBehindTheLook(path, "SELECT id FROM t"), "");
    EXPECT_FALSE(std::filesystem::exists(regular));

    TempProgramFolder::WriteFile(path + "-journal", HotJournalNaming(path, path));
    RunBehindTheLook(path, "SELECT id FROM t");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The journals SQLite itself writes for a transaction across databases, cut at its commit point
// by a kill: each ends with the record naming the super-journal, and each is refused by the
// look, naming it. The super-journal stays where SQLite left it.
TEST_F(DatabaseTest, TheJournalsOfATransactionAcrossDatabasesAreRefused) {
    db.Close();
    const std::string aux = folder.File("aux.mdb");
    SqliteExec(aux, "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, txt TEXT)");
    ASSERT_TRUE(CutCommitAcrossDatabases(path, aux));
    std::vector<std::string> supers;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        if (entry.path().filename().string().starts_with("test.mdb-mj"))
            supers.push_back(entry.path().string());
    ASSERT_EQ(supers.size(), 1u);
    for (const std::string& database : {path, aux}) {
        SCOPED_TRACE(database);
        ASSERT_TRUE(std::filesystem::exists(database + "-journal"));
        std::string err;
        EXPECT_EQ(Database().Open(database, &err), -1);
        EXPECT_EQ(err, database +
                           "-journal: a journal naming another file for SQLite to open and "
                           "delete: " +
                           supers[0]);
    }
    EXPECT_TRUE(std::filesystem::exists(supers[0]));
}

// SQLite keeps a linked database's files beside the file the link leads to, and opens them
// without following a link: they are looked at there, and a link at one is refused as a link,
// whatever it leads to, and named.
TEST_F(DatabaseTest, SideFilesAreLookedAtBesideTheFileALinkedDatabaseLeadsTo) {
    db.Close();
    OutsideFolder outside(folder);
    const std::string target = outside.File("moved.mdb");
    std::filesystem::rename(path, target);
    std::filesystem::create_symlink(target, path);
    const std::string elsewhere = outside.File("elsewhere.txt");
    TempProgramFolder::WriteFile(elsewhere, "the owner's own bytes\n");
    const struct {
        const char* name;
        std::string side;
        std::function<void(const std::string& at)> plant;
        std::string what, stands;
    } cases[] = {
        {"a link to an outside file at the target's journal", target + "-journal",
         [&](const std::string& at) { std::filesystem::create_symlink(elsewhere, at); },
         "a link, not a file SQLite keeps beside the database", "파일 자리에 링크가 있습니다"},
        {"a hot journal beside the target naming an outside file", target + "-journal",
         [&](const std::string& at) {
             TempProgramFolder::WriteFile(at, HotJournalNaming(target, elsewhere));
         },
         "a journal naming another file for SQLite to open and delete: " + elsewhere,
         "파일 자리에 다른 파일을 가리키는 저널이 있습니다: " + elsewhere},
        {"a link to an outside file at the linked path's log", path + "-wal",
         [&](const std::string& at) { std::filesystem::create_symlink(elsewhere, at); }, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant(c.side);
        std::string err;
        Database other;
        if (c.what.empty()) {
            // Beside the link itself SQLite keeps nothing: no file of its there is opened.
            ASSERT_EQ(other.Open(path, &err), 0) << err;
            other.Execute("INSERT INTO t (txt) VALUES (?)", {"written beside the target"});
        } else {
            EXPECT_EQ(other.Open(path, &err), -1);
            EXPECT_EQ(err, c.side + ": " + c.what);
            EXPECT_EQ(DatabaseOpenFailedText(path),
                      "데이터베이스 접속실패!\n" + c.side + "\n(" + c.stands + ")");
        }
        other.Close();
        std::filesystem::remove(c.side);
        EXPECT_EQ(TempProgramFolder::ReadFile(elsewhere), "the owner's own bytes\n");
    }
    // A link at each side file of the database where it stands.
    std::filesystem::remove(path);
    std::filesystem::rename(target, path);
    for (const char* ending : kDatabaseSideFiles) {
        SCOPED_TRACE(ending);
        std::filesystem::create_symlink(elsewhere, path + ending);
        std::string err;
        EXPECT_EQ(Database().Open(path, &err), -1);
        EXPECT_EQ(err, path + ending + ": a link, not a file SQLite keeps beside the database");
        std::filesystem::remove(path + ending);
    }
    EXPECT_EQ(TempProgramFolder::ReadFile(elsewhere), "the owner's own bytes\n");
}

// A second name (a hard link, whose other name may stand outside the program folder) at a side
// file SQLite writes: the write-ahead log and its index, which SQLite takes up whenever a log
// stands beside the database, and a journal SQLite would not roll back (empty, or its first
// byte 0), into which it writes the next transaction's journal. Each is refused and named; the
// outside file keeps its bytes, its mode and its names. A journal SQLite rolls back is read and
// unlinked by its name: a hard link to one is still taken, its other name left as it was.
TEST_F(DatabaseTest, ASecondNameWhereSqliteWouldWriteThroughItIsRefused) {
    db.Close();
    OutsideFolder outside(folder);
    const std::string owners = outside.File("owner's.dat");
    const std::string garbage(100, 'g');
    const struct {
        const char* name;
        std::string side;
        std::string outsideBytes;
        std::string beside;  // a regular -wal besides, when not empty
    } cases[] = {
        {"the log's index, beside a log of garbage", path + "-shm", std::string(71, 'o'), garbage},
        {"the log", path + "-wal", std::string(71, 'o'), ""},
        {"an empty journal", path + "-journal", "", ""},
        {"a journal whose first byte is 0", path + "-journal", std::string(71, '\0'), ""},
    };
    for (const bool looked : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (looked ? "" : ", behind the look"));
            TempProgramFolder::WriteFile(owners, c.outsideBytes);
            std::filesystem::permissions(owners, std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_write |
                                                     std::filesystem::perms::group_read);
            std::filesystem::create_hard_link(owners, c.side);
            if (!c.beside.empty()) TempProgramFolder::WriteFile(path + "-wal", c.beside);
            if (looked) {
                std::string err;
                EXPECT_EQ(Database().Open(path, &err), -1);
                EXPECT_EQ(err, c.side +
                                   ": a file with 2 names (a hard link), which SQLite would "
                                   "write through");
                EXPECT_EQ(DatabaseOpenFailedText(path),
                          "데이터베이스 접속실패!\n" + c.side +
                              "\n(파일 자리에 다른 이름도 가진 파일(하드 링크)이 있습니다)");
                EXPECT_EQ(TempProgramFolder::ReadFile(owners), c.outsideBytes);
                EXPECT_EQ(PermissionsOf(owners), "416 2 names");
            } else {
                // The control: the real SQLite writes into the other name.
                EXPECT_EQ(RunBehindTheLook(path, "INSERT INTO t (txt) VALUES ('written')"), "");
                EXPECT_NE(TempProgramFolder::ReadFile(owners), c.outsideBytes);
            }
            for (const char* ending : kDatabaseSideFiles) std::filesystem::remove(path + ending);
        }
    }

    // A hot journal (no page to put back) hard-linked from outside: rolled back, its name
    // unlinked, the outside file as it was.
    const std::string hot = HotJournalNaming(path, "");
    TempProgramFolder::WriteFile(owners, hot);
    std::filesystem::create_hard_link(owners, path + "-journal");
    std::string err;
    Database other;
    ASSERT_EQ(other.Open(path, &err), 0) << err;
    other.Execute("INSERT INTO t (txt) VALUES (?)", {"after"});
    other.Close();
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    EXPECT_EQ(TempProgramFolder::ReadFile(owners), hot);
    EXPECT_EQ(SqliteExec(path, "SELECT count(*) FROM t WHERE txt = 'after'"), "1\n");
}

TEST_F(DatabaseTest, TextsTravelUnchanged) {
    const std::string texts[] = {
        "don't ring",
        "'; DROP TABLE t; --",
        "김밥 두 줄, 떡볶이 '매운맛'",
        "",
        "emoji \xF0\x9F\x8D\x9C and tab\tnewline\n",
        std::string(5000, 'x') + "끝",      // longer than one read of the driver
        std::string(4094, 'x') + "가나다",  // a character cut by the end of the first read
    };
    for (const auto& text : texts) db.Execute("INSERT INTO t (txt) VALUES (?)", {text});
    int id = 0;
    for (const auto& text : texts) EXPECT_EQ(ReadText(++id), text);
    EXPECT_EQ(SqliteExec(path, "SELECT count(*) FROM t"), "7\n");
    // The sqlite3 tool sees the same UTF-8 text that was bound.
    EXPECT_EQ(SqliteExec(path, "SELECT txt FROM t WHERE id = 3"), texts[2] + "\n");
}

TEST_F(DatabaseTest, RowsReadAsTextByColumnName) {
    db.Execute("INSERT INTO t (txt, n, key) VALUES (?, ?, ?)", {"a", 42, "Zentoba"});
    db.Execute("INSERT INTO t (txt, n, key) VALUES (?, ?, ?)", {"b", -7, "other"});
    db.Execute("INSERT INTO t (txt) VALUES (?)", {"c"});

    std::vector<std::string> seen;
    size_t rows = db.Query("SELECT id, txt, n, key FROM t ORDER BY id", {}, [&](const Row& row) {
        seen.push_back(row["TXT"] + "|" + row.Text("n") + "|" + std::to_string(row.Int("N")) + "|" +
                       (row.IsNull("n") ? "null" : "set"));
    });
    EXPECT_EQ(rows, 3u);
    EXPECT_EQ(seen, (std::vector<std::string>{"a|42|42|set", "b|-7|-7|set", "c||0|null"}));

    // Numbers bound as numbers compare as numbers; text keys compare without regard to case.
    int count = 0;
    db.Query("SELECT MAX(id) FROM t WHERE n > ? AND key = ?", {0, "ZENTOBA"},
             [&](const Row& row) { count = TextToInt(row.At(0)); });
    EXPECT_EQ(count, 1);

    EXPECT_THROW(db.Query("SELECT txt FROM t", {}, [](const Row& row) { (void)row["nosuch"]; }),
                 DbError);
    EXPECT_EQ(db.Query("SELECT * FROM t WHERE id > ?", {100}, [](const Row&) {}), 0u);
}

TEST_F(DatabaseTest, ColumnsComeInAnyOrderAndEachRowHasItsOwn) {
    db.Execute("INSERT INTO t (txt, n, key) VALUES (?, ?, ?)", {"김밥", 1, "first"});
    db.Execute("INSERT INTO t (txt, n, key) VALUES (?, ?, ?)", {"라면", 2, "second"});
    db.Execute("INSERT INTO t (txt) VALUES (?)", {"떡볶이"});
    std::vector<std::string> seen;
    db.Query("SELECT id, txt, n, key FROM t ORDER BY id", {}, [&](const Row& row) {
        // Backwards, one column twice, and on the second row only some of them: no row shows
        // a value of the row before.
        std::string line = row["key"] + "|" + row["n"] + "|" + row["txt"] + "|" + row["key"];
        if (row.Int("id") != 2) line += "|" + std::string(row.IsNull("key") ? "null" : "set");
        seen.push_back(line);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"first|1|김밥|first|set", "second|2|라면|second",
                                              "||떡볶이||null"}));
}

// A row's columns come into buffers that grow with the longest text each column has held: a
// text of any length after shorter ones, a NULL after a long one, and a short one after it all
// read back whole, in one run of the statement and in the next.
TEST_F(DatabaseTest, EveryRowReadsWholeWhateverTheTextsBeforeIt) {
    const std::optional<std::string> texts[] = {"abc",
                                                std::string(63, 'a'),
                                                std::string(64, 'b'),
                                                std::string(65, 'c'),
                                                std::nullopt,
                                                std::string(200, 'd') + "가",
                                                std::nullopt,
                                                std::string(5000, 'e'),
                                                "",
                                                "짧은 글",
                                                std::string(4095, 'f'),
                                                std::string(4096, 'g'),
                                                std::string(4097, 'h'),
                                                std::string(70, 'i')};
    for (const auto& text : texts)
        if (text)
            db.Execute("INSERT INTO t (txt, n) VALUES (?, ?)",
                       {*text, static_cast<int>(text->size())});
        else
            db.Execute("INSERT INTO t (n) VALUES (?)", {-1});
    for (int run = 0; run < 2; ++run) {
        std::vector<std::optional<std::string>> seen;
        db.Query("SELECT txt, n FROM t ORDER BY id", {}, [&](const Row& row) {
            seen.push_back(row.IsNull("txt") ? std::nullopt : std::optional(row["txt"]));
            EXPECT_EQ(row.Int("n"), row.IsNull("txt") ? -1 : static_cast<int>(row["txt"].size()));
            EXPECT_EQ(row["txt"].empty(), !seen.back() || seen.back()->empty());
        });
        EXPECT_EQ(seen, std::vector<std::optional<std::string>>(std::begin(texts), std::end(texts)))
            << "run " << run;
    }
}

TEST_F(DatabaseTest, FailuresCarryTheDriversDiagnostic) {
    try {
        db.Execute("INSERT INTO nosuch (a) VALUES (?)", {"x"});
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_NE(e.Message().find("nosuch"), std::string::npos) << e.Message();
        EXPECT_EQ(e.Text(), '[' + std::to_string(e.Code()) + "] " + e.Message());
    }
    EXPECT_THROW(db.Query("SELEKT 1", {}, [](const Row&) {}), DbError);

    // An UPDATE that touches no row is no failure.
    EXPECT_NO_THROW(db.Execute("UPDATE t SET txt = ? WHERE id = ?", {"x", 999}));

    Database closed;
    try {
        closed.Execute("DELETE FROM t");
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.Text(), "[0] 데이터베이스 접속실패!");
    }
}

TEST_F(DatabaseTest, AStatementIsPreparedOnceAndRunAgainWithItsNewValues) {
    for (int i = 1; i <= 3; ++i)
        db.Execute("INSERT INTO t (txt, n) VALUES (?, ?)", {"row " + std::to_string(i), i});
    EXPECT_EQ(ReadText(1), "row 1");
    EXPECT_EQ(ReadText(2), "row 2");
    EXPECT_EQ(ReadText(3), "row 3");
    // SQLite's own list of the connection's statements: one for the read, run three times.
    std::vector<std::string> runs;
    db.Query("SELECT run FROM sqlite_stmt WHERE sql = ?", {"SELECT txt FROM t WHERE id = ?"},
             [&](const Row& row) { runs.push_back(row["run"]); });
    EXPECT_EQ(runs, std::vector<std::string>{"3"});

    // The same text inside its own rows gets a statement of its own.
    std::vector<std::string> pairs;
    const char select[] = "SELECT id, n FROM t WHERE n >= ? ORDER BY id";
    db.Query(select, {2}, [&](const Row& outer) {
        db.Query(select, {outer.Int("n")},
                 [&](const Row& inner) { pairs.push_back(outer["id"] + ">" + inner["id"]); });
    });
    EXPECT_EQ(pairs, (std::vector<std::string>{"2>2", "2>3", "3>3"}));

    // A run that failed leaves no broken statement behind, and one whose reader gave up
    // holds no lock: another connection writes at once.
    EXPECT_THROW(db.Execute("INSERT INTO t (id, txt) VALUES (?, ?)", {1, "taken"}), DbError);
    db.Execute("INSERT INTO t (id, txt) VALUES (?, ?)", {10, "free"});
    EXPECT_EQ(ReadText(10), "free");
    struct Stop {};
    EXPECT_THROW(db.Query("SELECT id FROM t", {}, [](const Row&) { throw Stop(); }), Stop);
    Database other;
    ASSERT_EQ(other.Open(path), 0);
    other.Execute("PRAGMA busy_timeout = 0");
    EXPECT_NO_THROW(other.Execute("INSERT INTO t (txt) VALUES ('other')"));
}

TEST_F(DatabaseTest, ConnectionTextComesFromTheSettings) {
    EXPECT_EQ(Database::ConnectionText("/p/QV.mdb"),
              "DRIVER={SQLite3};Database=/p/QV.mdb;Timeout=5000;NoCreat=1;");
    folder.SetSetting("database", "connection", "DRIVER={NoSuchDriver};Database=%s;");
    EXPECT_EQ(Database::ConnectionText("/p/QV.mdb"), "DRIVER={NoSuchDriver};Database=/p/QV.mdb;");
    std::string err;
    Database other;
    EXPECT_EQ(other.Open(path, &err), -1);
    EXPECT_EQ(err.rfind("[", 0), 0u) << err;
    EXPECT_FALSE(other.IsOpen());
}

TEST(DriverConnectionTextTest, TheDriverWaitsAMillisecondAndTheTimeoutIsThisLayers) {
    const struct {
        const char* asked;
        const char* driver;
        int waitMs;
    } cases[] = {
        {"DRIVER={SQLite3};Database=/p/QV.mdb;Timeout=5000;NoCreat=1;",
         "DRIVER={SQLite3};Database=/p/QV.mdb;Timeout=1;NoCreat=1;", 5000},
        {"DRIVER={SQLite3};Database=/p/QV.mdb;timeout=1500",
         "DRIVER={SQLite3};Database=/p/QV.mdb;timeout=1", 1500},
        // None named, or the driver's own default asked for: the driver's 100 s.
        {"DRIVER={SQLite3};Database=/p/QV.mdb", "DRIVER={SQLite3};Database=/p/QV.mdb;Timeout=1;",
         100000},
        {"DRIVER={SQLite3};Database=/p/QV.mdb;Timeout=0;",
         "DRIVER={SQLite3};Database=/p/QV.mdb;Timeout=1;", 100000},
        {"DRIVER={SQLite3}; Timeout = 2500 ;Database=/p/QV.mdb",
         "DRIVER={SQLite3}; Timeout =1;Database=/p/QV.mdb", 2500},
        // A value that only ends in the key's letters is no Timeout.
        {"DRIVER={SQLite3};Database=/p/xTimeout=9.mdb;",
         "DRIVER={SQLite3};Database=/p/xTimeout=9.mdb;Timeout=1;", 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        int waitMs = 0;
        EXPECT_EQ(Database::DriverConnectionText(c.asked, &waitMs), c.driver);
        EXPECT_EQ(waitMs, c.waitMs);
    }
}

// A file another connection holds: the statement waits for it here, and the program's close
// ends every such wait. The locker holds the file until the test has seen the statement wait.
class HeldFileTest : public DatabaseTest {
  protected:
    void SetUp() override {
        // A day: only the release or the end of the waits ends one.
        folder.SetSetting("database", "connection",
                          "DRIVER={SQLite3};Database=%s;Timeout=86400000;NoCreat=1;");
        DatabaseTest::SetUp();
        ASSERT_EQ(locker.Open(path), 0);
    }
    void TearDown() override { ResumeDatabaseWaits(); }

    void Hold(const char* how = "BEGIN EXCLUSIVE") { locker.Execute(how); }
    void Release() { locker.Execute("COMMIT"); }
    static bool WaitingStatements(int n) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (StatementsWaitingForTheFile() != n) {
            if (std::chrono::steady_clock::now() > bound) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // What the statement gave: "" when it ran, else the failure's text.
    static std::future<std::string> Beside(std::function<void()> statement) {
        return std::async(std::launch::async, [statement = std::move(statement)]() -> std::string {
            try {
                statement();
                return "";
            } catch (const DbError& e) {
                return e.Text();
            }
        });
    }

    Database locker;
};

TEST_F(HeldFileTest, AStatementWaitsForTheFileAndRunsOnceItIsFree) {
    Hold();
    auto write = Beside([&] { db.Execute("INSERT INTO t (txt) VALUES (?)", {"waited"}); });
    ASSERT_TRUE(WaitingStatements(1));
    Release();
    EXPECT_EQ(write.get(), "");
    EXPECT_EQ(StatementsWaitingForTheFile(), 0);
    EXPECT_EQ(SqliteExec(path, "SELECT txt FROM t"), "waited\n");

    // A connection that has not read the schema yet waits in its preparation the same way.
    Hold();
    Database fresh;
    ASSERT_EQ(fresh.Open(path), 0);
    std::string read;
    auto query = Beside(
        [&] { fresh.Query("SELECT txt FROM t", {}, [&](const Row& row) { read = row["txt"]; }); });
    ASSERT_TRUE(WaitingStatements(1));
    Release();
    EXPECT_EQ(query.get(), "");
    EXPECT_EQ(read, "waited");
}

TEST_F(HeldFileTest, ACommitWaitsForAReaderToFinish) {
    // The reader's transaction keeps its read lock until it ends.
    Hold("BEGIN");
    locker.Query("SELECT count(*) FROM t", {}, [](const Row&) {});
    auto unit = Beside([&] {
        Database::Transaction tx(db);
        db.Execute("INSERT INTO t (txt) VALUES (?)", {"after the reader"});
        tx.Commit();
    });
    ASSERT_TRUE(WaitingStatements(1));
    Release();
    EXPECT_EQ(unit.get(), "");
    EXPECT_EQ(SqliteExec(path, "SELECT txt FROM t"), "after the reader\n");
}

// Another connection has written and is about to commit while a unit that reads before it
// writes begins. The unit waits for the file before its read, holding nothing: the other
// commit goes through at once and the unit after it, reading what was committed. A unit that
// held its read while it waited to write would keep that commit out, and one of the two
// would give up at its time-out.
TEST_F(HeldFileTest, AUnitThatReadsThenWritesGoesThroughOnceAnotherConnectionsCommitEnds) {
    // The other connection waits the program's usual 5 s; the unit a day.
    folder.SetSetting("database", "connection",
                      "DRIVER={SQLite3};Database=%s;Timeout=5000;NoCreat=1;");
    ASSERT_EQ(locker.Open(path), 0);
    Hold("BEGIN");
    locker.Execute("INSERT INTO t (txt) VALUES (?)", {"committed first"});
    auto unit = Beside([&] {
        Database::Transaction tx(db);
        std::string rows;
        db.Query("SELECT COUNT(*) FROM t", {}, [&](const Row& row) { rows = row.At(0); });
        db.Execute("INSERT INTO t (txt) VALUES (?)", {"the unit read " + rows});
        tx.Commit();
    });
    ASSERT_TRUE(WaitingStatements(1));
    try {
        Release();
    } catch (const DbError& e) {
        ADD_FAILURE() << "the other connection's commit was kept out: " << e.Text();
        locker.Execute("ROLLBACK");
    }
    EXPECT_EQ(unit.get(), "");
    EXPECT_EQ(SqliteExec(path, "SELECT txt FROM t ORDER BY id"),
              "committed first\nthe unit read 1\n");
}

TEST_F(HeldFileTest, EndingTheWaitsEndsOneUnderWayAndLaterStatementsAreTriedOnce) {
    Hold();
    auto write = Beside([&] { db.Execute("INSERT INTO t (txt) VALUES (?)", {"never"}); });
    ASSERT_TRUE(WaitingStatements(1));
    EndDatabaseWaits();
    EXPECT_EQ(write.get(), "[5] [SQLite]database is locked (5)");
    EXPECT_TRUE(DatabaseWaitsEnded());
    // Tried once: a day's wait would hold the test.
    try {
        db.Query("SELECT txt FROM t", {}, [](const Row&) {});
        FAIL() << "read a held file";
    } catch (const DbError& e) {
        EXPECT_TRUE(IsFileHeld(e)) << e.Text();
    }
    // A file that is free is written as ever.
    Release();
    db.Execute("INSERT INTO t (txt) VALUES (?)", {"free"});
    EXPECT_EQ(SqliteExec(path, "SELECT txt FROM t"), "free\n");
}

TEST_F(HeldFileTest, AThreadThatWaitsForNothingTriesOnceAndTheOthersStillWait) {
    Hold();
    {
        NoDatabaseWait once;
        EXPECT_THROW(db.Execute("INSERT INTO t (txt) VALUES (?)", {"skipped"}), DbError);
    }
    auto write = Beside([&] { db.Execute("INSERT INTO t (txt) VALUES (?)", {"waited"}); });
    ASSERT_TRUE(WaitingStatements(1));
    Release();
    EXPECT_EQ(write.get(), "");
    EXPECT_EQ(SqliteExec(path, "SELECT txt FROM t"), "waited\n");
}

TEST(TextToIntTest, ReadsLikeTheStoredNumbers) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},
        {"  -7", -7},
        {"+3x", 3},
        {"", 0},
        {"abc", 0},
        {"1.57", 1},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(TextToInt(c.text), c.value) << c.text;
}

}  // namespace
