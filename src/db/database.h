#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/record_text.h"
#include "os/folder_file.h"

// The one way into the databases: a thin layer over unixODBC.
//
//   Database db;
//   if (db.Open(path, &err) != 0) ...;                      // -1 and the convention's text
//   db.Execute("update s_app set is_open=? where app_id=?", {isOpen, appId});
//   size_t n = db.Query("SELECT app_id, app_name FROM app_view WHERE link_code = ?", {code},
//                       [&](const Row& row) { id = row.Int("app_id"); name = row["app_name"]; });
//
// Every value travels as a bound parameter (text or whole number); statements are prepared,
// never composed from data. A connection keeps the statements it prepared, by their text, and
// runs them again with new parameters: a data-access function called a thousand times parses
// its SQL once. Every column comes back as text (NULL reads as an empty text);
// Row::Int converts the way the stored whole numbers are read everywhere. Statements and
// values go to the driver through the wide (UTF-16) API and rows come back as the UTF-8 that
// SQLite stores, so Hangul survives whatever the process locale is.
//
// Failures throw DbError, whose Text() is the "[%d] %s" of the data-access convention (the
// driver's native error number and its message). A statement on a closed connection fails
// the same way. Each statement stands alone unless a Database::Transaction holds them together.
//
// A file that another connection holds (SQLite's lock: a write under way, another program's
// transaction) is waited for here, not in the driver: the driver gets a busy time-out of one
// millisecond, and a statement, a preparation or a commit that finds the file held is tried
// again every few milliseconds until it runs or the connection's Timeout (the connection
// text's, in milliseconds; the driver's 100 s when it names none) has passed. Failing then, it
// throws the driver's "database is locked" (5). The driver's own wait could not be cut short:
// neither SQLCancel (the driver clears its own cancel flag in the same call) nor a shorter busy
// time-out set on the connection (it waits for the statement in progress) ends a wait under
// way, and the close of the program must end every one (EndDatabaseWaits). Inside a
// Database::Transaction only its begin and its commit wait; its statements are tried once.

class DbError : public std::exception {
  public:
    DbError(int code, std::string message);
    int Code() const { return m_code; }
    const std::string& Message() const { return m_message; }
    // "[%d] %s" with the code and the message.
    std::string Text() const;
    const char* what() const noexcept override { return m_message.c_str(); }

  private:
    int m_code;
    std::string m_message;
};

// One bound parameter: a text (UTF-8) or a whole number.
class DbValue {
  public:
    DbValue(std::string text) : m_text(std::move(text)) {}
    DbValue(const char* text) : m_text(text) {}
    DbValue(std::string_view text) : m_text(text) {}
    DbValue(const RecordText& text) : m_text(text.view()) {}
    DbValue(int number) : m_isNumber(true), m_number(number) {}
    DbValue(long long number) : m_isNumber(true), m_number(number) {}

    bool IsNumber() const { return m_isNumber; }
    const std::string& Text() const { return m_text; }
    long long Number() const { return m_number; }

  private:
    std::string m_text;
    bool m_isNumber = false;
    long long m_number = 0;
};

using DbParams = std::vector<DbValue>;

// From this call on no statement of the process waits for a held file: one under way gives up
// at once, and each later one is tried once (a file that is free is written as ever). The
// program's close calls it first thing, so that no worker it joins waits out a lock another
// program holds. ResumeDatabaseWaits gives the waits back (a new main window in the same
// process).
void EndDatabaseWaits();
void ResumeDatabaseWaits();
bool DatabaseWaitsEnded();
// The statements of the process waiting for a held file just now (tests order themselves by it).
int StatementsWaitingForTheFile();

// While it lives, the statements of its thread are tried once and never wait for a held file:
// a look-up that may be skipped when the file is busy (the fetch's question whether an order is
// stored already) costs at most the driver's millisecond.
class NoDatabaseWait {
  public:
    NoDatabaseWait();
    ~NoDatabaseWait();
    NoDatabaseWait(const NoDatabaseWait&) = delete;
    NoDatabaseWait& operator=(const NoDatabaseWait&) = delete;
};

// Whether the failure is the driver's "database is locked": another connection held the file.
bool IsFileHeld(const DbError& error);
// The same told from a failure's text as the data-access layer reports it ("[<code>] <text>",
// DbError::Text()).
bool IsFileHeld(std::string_view errorText);
// Whether a failure's text ("[<code>] <text>") is the driver's "database or disk is full".
bool IsDiskFull(std::string_view errorText);

// SQLite's own files beside a database, named by the database's path and these endings: the
// rollback journal, the write-ahead log and its index. SQLite opens each by itself, blocking,
// whenever it is there (a journal left by a crash is read to roll the cut transaction back).
inline constexpr const char* kDatabaseSideFiles[] = {"-journal", "-wal", "-shm"};

// What stands at a database's path and at each of SQLite's files beside the file that path
// leads to (PathLeadsTo: SQLite keeps a linked database's files beside its target). The database
// is looked at only (LookAtFolderFile, what a link leads to counting, no bound) and must be a
// regular file. A side file may be missing (as it is but for a write under way, a crash, or WAL)
// or a regular file of SQLite's; a link there is refused, never followed (SQLite opens them
// without following one). Of a regular side file the look refuses what would make SQLite open,
// delete or write a file elsewhere:
//   - a journal whose tail holds a super-journal record (the name of the journal of a
//     transaction across databases, which this program never makes): after rolling the journal
//     back SQLite opens the file it names, blocking, and deletes it. Only the journal is opened
//     (through the one opener, without blocking) and only its first byte and its tail are read;
//     the database is not opened, so no lock SQLite holds on it is let go;
//   - a write-ahead log or its index with a second name (a hard link): SQLite writes into both;
//   - a journal with a second name that SQLite would not roll back (empty, or its first byte 0):
//     SQLite writes the next transaction's journal into it. A journal it rolls back (a hard link
//     to one a crash left) is read and then unlinked by its name, its other name left as it was.
// `path` is the file the look is about: the database, or the first side file refused, with what
// stands there in `file` (and, for a regular file refused, the finding); else the database, with
// its look (Read, or Missing).
struct DatabaseLook {
    // What refuses a regular side file.
    enum Finding {
        Plain,         // nothing: the file is SQLite's own
        SecondName,    // a hard link SQLite would write through
        SuperJournal,  // a journal naming another file for SQLite to open and delete
    };
    std::string path;
    FolderFile file;
    Finding finding = Plain;
    // SuperJournal: the name the record holds, as the boxes and the log show it (no control
    // character, at most a few lines).
    std::string named{};

    bool Refused() const { return file.Refused() || finding != Plain; }
    // The log's words for what the look found ("a FIFO", "a link", "a file with 2 names (a hard
    // link), which SQLite would write through", "a journal naming another file for SQLite to open
    // and delete: /tmp/x"); "" when nothing was refused.
    std::string What() const;
    // The boxes' Korean words for it ("파일 자리에 링크가 있습니다", "파일 자리에 다른 이름도 가진
    // 파일(하드 링크)이 있습니다", "파일 자리에 다른 파일을 가리키는 저널이 있습니다: /tmp/x"):
    // StandsText's, and the findings' own.
    std::string Shown() const;
};
[[nodiscard]] DatabaseLook LookAtDatabaseFiles(const std::string& path);

// A box's first line, and when the look at a database's files refused one of them, that file and
// what stands there under it ("<first>\n<file>\n(<what>)").
std::string DatabaseFilesText(const std::string& firstLine, const DatabaseLook& look);
// The box of a database that did not open: DatabaseFilesText with "데이터베이스 접속실패!" and the
// look at its files made again
// ("데이터베이스 접속실패!\n<file>\n(파일 자리에 FIFO(이름 있는 파이프)가 있습니다)").
std::string DatabaseOpenFailedText(const std::string& path);

// Tests: called by Database::Open between the look and the driver's connect, with the
// database's path; a test puts a file in a side file's place there. An empty function: none.
void SetDatabaseConnectProbe(std::function<void(const std::string& path)> probe);

// The stored text-to-integer rule: leading blanks, an optional sign, then decimal digits up
// to the first other character; 0 without digits; clamped to the int range.
int TextToInt(std::string_view text);

// One row of a result, every column as text. The fetch brings the whole row at once into the
// statement's bound buffers; a column's text is taken from there when it is first asked for.
class Row {
  public:
    struct Columns;
    class Cells;
    Row(const Columns& columns, Cells& cells);

    // The column of that name (compared without regard to case); throws DbError when the
    // result has no such column.
    const std::string& Text(std::string_view column) const;
    const std::string& operator[](std::string_view column) const { return Text(column); }
    int Int(std::string_view column) const { return TextToInt(Text(column)); }
    bool IsNull(std::string_view column) const;

    // By position, for results whose column has no useful name ("SELECT MAX(x) ...").
    size_t Size() const;
    const std::string& At(size_t index) const;

  private:
    size_t IndexOf(std::string_view column) const;
    const Columns& m_columns;
    Cells& m_cells;
};

// One connection. Move-only; closed by its destructor.
class Database {
  public:
    Database();
    ~Database();
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the database file at path through the connection template ([database]
    // connection of the settings, "%s" standing for the path). The file must exist: a
    // missing file is reported and never created. It and SQLite's files beside it are looked
    // at first (LookAtDatabaseFiles): anything but a regular file at the database (a link
    // counts as what it leads to), and a side file the look refuses, is never given to the
    // driver. 0 when open; -1 with *err (when err is given) set to "%s 파일을 찾을 수
    // 없습니다." with the path, to "<path>: a FIFO, not a database file", "<path>-journal: a
    // FIFO, not a file SQLite keeps beside the database" (and the like), "<path>-journal: a
    // journal naming another file for SQLite to open and delete: <name>", "<path>-shm: a file
    // with 2 names (a hard link), which SQLite would write through", or to "[%d] %s" when the
    // driver refused.
    int Open(const std::string& path, std::string* err = nullptr);
    void Close();
    bool IsOpen() const;
    const std::string& Path() const { return m_path; }

    // Runs a statement that returns no rows. Throws DbError.
    void Execute(std::string_view sql, const DbParams& params = {});
    // Runs a query and hands each row to onRow in the order the database delivers them;
    // returns the number of rows. Throws DbError; an exception thrown by onRow ends the
    // query and passes through.
    size_t Query(std::string_view sql, const DbParams& params,
                 const std::function<void(const Row&)>& onRow);

    // The connection text for a database file, from the template in the settings.
    static std::string ConnectionText(const std::string& path);
    // What the driver is given of it: the Timeout replaced by the driver's shortest (this layer
    // waits itself), and the Timeout asked for, in milliseconds, in *waitMs.
    static std::string DriverConnectionText(const std::string& connectionText, int* waitMs);

    // Makes the statements run on db while it lives one unit: Commit() keeps them all, and
    // ending without Commit() (an exception on the way included) undoes them all. One at a
    // time per connection. Both throw DbError.
    //
    // The unit takes the file's write lock as it begins, before its first statement (SQLite's
    // BEGIN IMMEDIATE), waiting for a held file as a statement does: it holds nothing while it
    // waits, so a unit that reads before it writes never stands between another connection and
    // that connection's commit. Inside the unit a statement is tried once: one that finds the
    // file held fails, and the unit with it (a statement tried again on its own could not keep
    // the unit whole). The commit waits for readers that are still in the file, as any
    // statement does; failing, it undoes the unit.
    //
    //   Database::Transaction tx(db);
    //   db.Execute("DELETE FROM account");
    //   db.Execute("INSERT INTO account (ID) VALUES (?)", {id});
    //   tx.Commit();
    class Transaction {
      public:
        explicit Transaction(Database& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void Commit();

      private:
        void End(bool commit);
        Database& m_db;
        bool m_open = false;
    };

  private:
    struct Handles;
    class Lease;
    std::unique_ptr<Handles> m_handles;
    std::string m_path;
};
