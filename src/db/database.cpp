#include "db/database.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "core/folder_file_text.h"
#include "core/peer_text.h"
#include "core/settings.h"
#include "os/folder_file.h"

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");

namespace {

// NoCreat=1: the driver would otherwise create an empty database for a missing file.
constexpr const char* kDefaultConnection = "DRIVER={SQLite3};Database=%s;Timeout=5000;NoCreat=1;";
constexpr const char* kOpenFailed = "데이터베이스 접속실패!";
constexpr const char* kQueryFailed = "쿼리전송 실패!";

// The wait of a connection whose text names no Timeout: the SQLite ODBC driver's own default.
constexpr int kDriverDefaultWaitMs = 100000;
// The driver's busy time-out this layer connects with: one try of a statement on a held file
// costs the driver a few milliseconds, and the waiting between tries is ours.
constexpr char kDriverWaitMs[] = "1";
// Between two tries of a statement that found the file held.
constexpr auto kRetryStep = std::chrono::milliseconds(10);
// SQLite's SQLITE_BUSY, the native error the driver gives for a held file.
constexpr int kSqliteBusy = 5;
// SQLITE_FULL: the database or the disk is full.
constexpr int kSqliteFull = 13;

// The waits of every connection of the process: ended at once by the program's close.
struct FileWaits {
    std::mutex mutex;
    std::condition_variable ended;
    std::atomic<bool> over{false};
    std::atomic<int> waiting{0};
};

FileWaits& Waits() {
    static FileWaits waits;
    return waits;
}

// NoDatabaseWait scopes open on this thread.
thread_local int t_noWait = 0;

// The wait of one statement for a held file: until its connection's time has passed, the
// process's waits were ended, or at once on a thread that waits for nothing.
class HeldFileWait {
  public:
    explicit HeldFileWait(int waitMs)
        : m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs)) {}
    ~HeldFileWait() {
        if (m_counted) --Waits().waiting;
    }
    HeldFileWait(const HeldFileWait&) = delete;
    HeldFileWait& operator=(const HeldFileWait&) = delete;

    // Waits one step; false when the statement is to give up instead.
    bool Again() {
        FileWaits& waits = Waits();
        if (t_noWait > 0 || waits.over.load()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= m_deadline) return false;
        if (!m_counted) {
            m_counted = true;
            ++waits.waiting;
        }
        std::unique_lock lock(waits.mutex);
        waits.ended.wait_until(lock, std::min(now + kRetryStep, m_deadline),
                               [&] { return waits.over.load(); });
        return !waits.over.load();
    }

  private:
    std::chrono::steady_clock::time_point m_deadline;
    bool m_counted = false;
};

// Runs `attempt` again while it fails on a held file and its wait goes on; any other failure,
// and the last one, pass through.
template <typename Attempt>
auto WhileFileHeld(int waitMs, Attempt&& attempt) -> decltype(attempt()) {
    HeldFileWait wait(waitMs);
    for (;;) {
        try {
            return attempt();
        } catch (const DbError& e) {
            if (!IsFileHeld(e) || !wait.Again()) throw;
        }
    }
}

// ---- UTF-8 <-> UTF-16; invalid input becomes U+FFFD, never an abort ----

std::u16string ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 || (c >> 4) == 0xE || (c >> 3) == 0x1E) {
            len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
            char32_t v = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
            bool ok = i + len <= s.size();
            for (size_t k = 1; ok && k < len; ++k) {
                unsigned char cc = static_cast<unsigned char>(s[i + k]);
                if ((cc >> 6) != 0x2) ok = false;
                v = (v << 6) | (cc & 0x3F);
            }
            static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            if (ok && v >= kMin[len] && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF))
                cp = v;
            else
                len = 1;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string ToUtf8(const char16_t* s, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

SQLWCHAR* W(std::u16string& s) {
    return reinterpret_cast<SQLWCHAR*>(s.data());
}

// ---- handles ----

template <SQLSMALLINT Type>
class Handle {
  public:
    Handle() = default;
    explicit Handle(SQLHANDLE h) : m_h(h) {}
    ~Handle() { Reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    SQLHANDLE Get() const { return m_h; }
    void Reset(SQLHANDLE h = SQL_NULL_HANDLE) {
        if (m_h) SQLFreeHandle(Type, m_h);
        m_h = h;
    }

  private:
    SQLHANDLE m_h = SQL_NULL_HANDLE;
};

using EnvHandle = Handle<SQL_HANDLE_ENV>;
using DbcHandle = Handle<SQL_HANDLE_DBC>;
using StmtHandle = Handle<SQL_HANDLE_STMT>;

// The first diagnostic record of a handle as a DbError; `fallback` when the driver left none.
DbError Diagnose(SQLSMALLINT type, SQLHANDLE handle, const char* fallback) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    SQLRETURN rc = handle ? SQLGetDiagRecW(type, handle, 1, state, &native, message,
                                           static_cast<SQLSMALLINT>(std::size(message)), &length)
                          : SQL_ERROR;
    if (!SQL_SUCCEEDED(rc)) return DbError(0, fallback);
    size_t n = std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)),
                                std::size(message) - 1);
    return DbError(static_cast<int>(native), ToUtf8(reinterpret_cast<const char16_t*>(message), n));
}

SQLHENV Environment() {
    static EnvHandle env = [] {
        SQLHANDLE h = SQL_NULL_HANDLE;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h))) return EnvHandle();
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return EnvHandle(h);
    }();
    return env.Get();
}

char LowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = LowerChar(c);
    return out;
}

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

}  // namespace

// ---- DbError ----

DbError::DbError(int code, std::string message) : m_code(code), m_message(std::move(message)) {}

std::string DbError::Text() const {
    char number[16];
    std::snprintf(number, sizeof number, "[%d] ", m_code);
    return number + m_message;
}

// ---- waits for a held file ----

void EndDatabaseWaits() {
    FileWaits& waits = Waits();
    {
        std::lock_guard lock(waits.mutex);
        waits.over.store(true);
    }
    waits.ended.notify_all();
}

void ResumeDatabaseWaits() {
    std::lock_guard lock(Waits().mutex);
    Waits().over.store(false);
}

bool DatabaseWaitsEnded() {
    return Waits().over.load();
}

int StatementsWaitingForTheFile() {
    return Waits().waiting.load();
}

NoDatabaseWait::NoDatabaseWait() {
    ++t_noWait;
}

NoDatabaseWait::~NoDatabaseWait() {
    --t_noWait;
}

bool IsFileHeld(const DbError& error) {
    // The extended codes of a held file (261, 517, 773) carry the primary code in their low byte.
    return (error.Code() & 0xFF) == kSqliteBusy;
}

namespace {

// The primary code of a failure's text "[<code>] <text>" (DbError::Text); -1 without one.
int PrimaryCodeOf(std::string_view errorText) {
    if (!errorText.starts_with('[')) return -1;
    const std::size_t end = errorText.find(']');
    if (end == std::string_view::npos || end == 1) return -1;
    const std::string_view number = errorText.substr(1, end - 1);
    if (number.find_first_not_of("0123456789") != std::string_view::npos) return -1;
    return TextToInt(number) & 0xFF;
}

}  // namespace

bool IsFileHeld(std::string_view errorText) {
    return PrimaryCodeOf(errorText) == kSqliteBusy;
}

bool IsDiskFull(std::string_view errorText) {
    return PrimaryCodeOf(errorText) == kSqliteFull;
}

// ---- TextToInt ----

int TextToInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// ---- Row ----

struct Row::Columns {
    std::vector<std::string> names;
    // lower-case name -> first column of it
    std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> index;
    std::vector<std::string> lowered;  // names in lower case, by column
    // A reader asks for the same columns by the same name texts on every row: the column of
    // each text it used, by the text's address, taken once its characters match again.
    mutable std::unordered_map<const char*, size_t> byAddress;
};

Row::Row(const Columns& columns, Cells& cells) : m_columns(columns), m_cells(cells) {}

namespace {

// The readers name their columns in lower case, as the schema does.
bool SameName(std::string_view asked, const std::string& lowered) {
    return asked.size() == lowered.size() &&
           std::char_traits<char>::compare(asked.data(), lowered.data(), asked.size()) == 0;
}

}  // namespace

size_t Row::IndexOf(std::string_view column) const {
    if (auto known = m_columns.byAddress.find(column.data());
        known != m_columns.byAddress.end() && SameName(column, m_columns.lowered[known->second]))
        return known->second;
    // A name of ordinary length is lowered on the stack.
    char lowered[64];
    const bool fits = column.size() <= sizeof lowered;
    if (fits) std::transform(column.begin(), column.end(), lowered, LowerChar);
    auto it = fits ? m_columns.index.find(std::string_view(lowered, column.size()))
                   : m_columns.index.find(Lower(column));
    if (it == m_columns.index.end()) throw DbError(0, "Column not found: " + std::string(column));
    m_columns.byAddress[column.data()] = it->second;
    return it->second;
}

namespace {

// A statement prepared once on its connection and run again and again, each time with its
// parameters bound anew; the buffers live as long as it does. The columns of its result are
// described at its first run and kept, with what the readers found in them by name.
class Statement {
  public:
    Statement(SQLHDBC dbc, std::string_view sql) {
        SQLHANDLE h = SQL_NULL_HANDLE;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h)))
            throw Diagnose(SQL_HANDLE_DBC, dbc, kQueryFailed);
        m_stmt = std::make_unique<StmtHandle>(h);
        std::u16string text = ToUtf16(sql);
        if (!SQL_SUCCEEDED(SQLPrepareW(h, W(text), static_cast<SQLINTEGER>(text.size()))))
            throw Fail();
    }

    SQLHSTMT Get() const { return m_stmt->Get(); }
    DbError Fail() const { return Diagnose(SQL_HANDLE_STMT, m_stmt->Get(), kQueryFailed); }

    void Bind(const DbParams& params) {
        SQLHSTMT h = Get();
        SQLFreeStmt(h, SQL_RESET_PARAMS);
        m_texts.clear();
        m_numbers.clear();
        m_texts.reserve(params.size());
        m_numbers.reserve(params.size());
        m_lengths.assign(params.size(), 0);
        for (size_t i = 0; i < params.size(); ++i) {
            SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
            SQLRETURN rc;
            if (params[i].IsNumber()) {
                m_numbers.push_back(params[i].Number());
                m_lengths[i] = 0;
                rc = SQLBindParameter(h, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                      &m_numbers.back(), 0, &m_lengths[i]);
            } else {
                m_texts.push_back(ToUtf16(params[i].Text()));
                std::u16string& value = m_texts.back();
                m_lengths[i] = static_cast<SQLLEN>(value.size() * sizeof(char16_t));
                rc = SQLBindParameter(h, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                      std::max<size_t>(value.size(), 1), 0, W(value), m_lengths[i],
                                      &m_lengths[i]);
            }
            if (!SQL_SUCCEEDED(rc)) throw Fail();
        }
    }

    void Run() {
        SQLRETURN rc = SQLExecute(Get());
        // An UPDATE or DELETE that touches no row answers SQL_NO_DATA; that is no failure.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) throw Fail();
    }

    // Ends the run: the cursor closed (SQLite's statement reset, its read lock let go).
    void Close() { SQLFreeStmt(Get(), SQL_CLOSE); }

    // The result's columns; described again only when their number changed (a schema change
    // SQLite prepared the statement anew for). Each is bound to a buffer of its own, so that a
    // fetch fills the row in one call through the driver manager, where a read of each column
    // took one; a buffer starts at kFirstWidth bytes and is widened to the longest text its
    // column has held, up to kWidest.
    const Row::Columns& Columns();

    // A column's text at the current row as the fetch left it in its buffer: its bytes and the
    // indicator (its length, or SQL_NULL_DATA); a length of the buffer's size or more is a text
    // cut short there.
    struct Cell {
        const char* bytes;
        SQLLEN indicator;
        size_t room;  // the longest text the buffer holds whole
    };
    Cell BoundCell(size_t index) const {
        return {m_buffers[index].data(), m_indicators[index], m_buffers[index].size() - 1};
    }
    // Room for a text of this length in the column's buffer from the next fetch on (kWidest
    // at most).
    void Widen(size_t index, size_t length);

  private:
    static constexpr size_t kFirstWidth = 64;
    static constexpr size_t kWidest = 4096;
    void BindColumn(size_t index, size_t width);

    std::unique_ptr<StmtHandle> m_stmt;
    std::vector<std::u16string> m_texts;  // reserved up front: bound buffers must not move
    std::vector<long long> m_numbers;
    std::vector<SQLLEN> m_lengths;
    std::unique_ptr<Row::Columns> m_columns;
    std::vector<std::vector<char>> m_buffers;  // by column, bound for the fetches
    std::vector<SQLLEN> m_indicators;          // sized once: bound, must not move
};

}  // namespace

// ---- Database ----

struct Database::Handles {
    // A connection keeps at most this many prepared statements; more distinct texts than that
    // (the set-never-clear updates compose theirs) start the collection again.
    static constexpr size_t kMaxPrepared = 256;

    DbcHandle dbc;
    bool connected = false;
    // How long a statement waits for a held file (the connection text's Timeout).
    int waitMs = kDriverDefaultWaitMs;
    // A Database::Transaction is open: its statements are tried once (see Transaction).
    bool inUnit = false;
    // How long a statement run now waits for a held file: inside a unit not at all.
    int StatementWaitMs() const { return inUnit ? 0 : waitMs; }
    // Statements prepared on this connection by their text, waiting for their next run. One
    // that is running (a query whose rows are being read, with a statement run from inside
    // it) is out of the collection: a second user of the same text gets one of its own.
    std::unordered_map<std::string, std::unique_ptr<Statement>> prepared;

    ~Handles() {
        // The statements go before the connection they were prepared on.
        prepared.clear();
        if (connected) SQLDisconnect(dbc.Get());
    }
};

Database::Database() = default;
Database::~Database() {
    Close();
}
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        Close();
        m_handles = std::move(other.m_handles);
        m_path = std::move(other.m_path);
    }
    return *this;
}

std::string Database::ConnectionText(const std::string& path) {
    std::string text = GetSetting("database", "connection", kDefaultConnection);
    if (text.empty()) text = kDefaultConnection;
    if (auto pos = text.find("%s"); pos != std::string::npos) text.replace(pos, 2, path);
    return text;
}

std::string Database::DriverConnectionText(const std::string& connectionText, int* waitMs) {
    std::string text = connectionText;
    int wait = kDriverDefaultWaitMs;
    // The attribute's name in any letter case, blanks around it allowed, as the driver reads it.
    std::size_t at = std::string::npos;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find(';', pos);
        if (end == std::string::npos) end = text.size();
        const std::size_t equals = text.find('=', pos);
        if (equals < end) {
            std::string_view name = std::string_view(text).substr(pos, equals - pos);
            while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
            while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
            if (Lower(name) == "timeout") {
                at = equals + 1;
                break;
            }
        }
        pos = end + 1;
    }
    if (at != std::string::npos) {
        std::size_t end = text.find(';', at);
        if (end == std::string::npos) end = text.size();
        // The driver takes 0 or less for its default.
        if (const int asked = TextToInt(std::string_view(text).substr(at, end - at)); asked > 0)
            wait = asked;
        std::string rewritten = text.substr(0, at);
        rewritten.append(kDriverWaitMs).append(text, end, std::string::npos);
        text = std::move(rewritten);
    } else {
        if (!text.empty() && text.back() != ';') text += ';';
        text.append("Timeout=").append(kDriverWaitMs).append(";");
    }
    if (waitMs) *waitMs = wait;
    return text;
}

namespace {

// The end of a rollback journal that took part in a transaction across databases: the name of
// that transaction's super-journal, its length and checksum as 32-bit big-endian numbers, and
// the journal's magic. SQLite reads it from any journal it rolls back.
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
constexpr std::size_t kSuperJournalTrailer = 16;  // length, checksum, magic
// The longest name SQLite takes there (its Unix layer's longest path); a longer one is refused
// all the same, unread.
constexpr std::size_t kLongestSuperJournalName = 512;
// How much of a name the boxes and the log show.
constexpr std::size_t kNameShownChars = 160;

std::function<void(const std::string&)>& ConnectProbe() {
    static std::function<void(const std::string&)> probe;
    return probe;
}

std::uint32_t BigEndian32(std::string_view bytes) {
    std::uint32_t value = 0;
    for (char c : bytes.substr(0, 4)) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

// The journal's super-journal record, when its tail holds one: the name as it is shown, or
// nullopt. Any record counts, whatever its checksum: the program never writes one.
std::optional<std::string> SuperJournalNamed(const OpenedFolderFile& journal) {
    const std::uint64_t size = journal.File().size;
    if (size < kSuperJournalTrailer) return std::nullopt;
    std::string tail;
    const std::size_t tailLength = static_cast<std::size_t>(
        std::min<std::uint64_t>(size, kSuperJournalTrailer + kLongestSuperJournalName));
    if (!journal.ReadAt(size - tailLength, tailLength, tail) || tail.size() != tailLength)
        return std::nullopt;
    const std::string_view trailer =
        std::string_view(tail).substr(tailLength - kSuperJournalTrailer);
    if (trailer.substr(8) != std::string_view(reinterpret_cast<const char*>(kJournalMagic), 8))
        return std::nullopt;
    const std::uint32_t length = BigEndian32(trailer);
    if (length == 0 || length > size - kSuperJournalTrailer) return std::nullopt;
    if (length > tailLength - kSuperJournalTrailer) return std::string();
    const std::string_view name =
        std::string_view(tail).substr(tailLength - kSuperJournalTrailer - length, length);
    return QuotedText(PeerWords(name), kNameShownChars);
}

// A side file of SQLite's beside a database, and what refuses it (Refused()), or nothing.
DatabaseLook LookAtSideFile(const std::string& side, std::string_view ending) {
    DatabaseLook look{side, {}};
    if (ending != "-journal") {
        look.file = LookAtFolderFile(side, Links::Refused);
        if (look.file.kind == FolderFile::Read && look.file.names > 1)
            look.finding = DatabaseLook::SecondName;
        return look;
    }
    // Opened, never waited for, only to read its first byte and its tail.
    const OpenedFolderFile journal = OpenFolderFile(side, kNoFileBound, Links::Refused);
    look.file = journal.File();
    if (!journal.IsOpen()) return look;
    if (std::optional<std::string> named = SuperJournalNamed(journal)) {
        look.finding = DatabaseLook::SuperJournal;
        look.named = std::move(*named);
        return look;
    }
    // SQLite rolls back a journal whose first byte is not 0 and unlinks it by its name; into
    // any other it writes the next transaction's journal.
    std::string first;
    if (look.file.names > 1 && (!journal.ReadAt(0, 1, first) || first.empty() || first[0] == 0))
        look.finding = DatabaseLook::SecondName;
    return look;
}

}  // namespace

std::string DatabaseLook::What() const {
    switch (finding) {
        case Plain:
            return file.What();
        case SecondName:
            return "a file with " + std::to_string(file.names) +
                   " names (a hard link), which SQLite would write through";
        case SuperJournal:
            return "a journal naming another file for SQLite to open and delete" +
                   (named.empty() ? std::string() : ": " + named);
    }
    return {};
}

std::string DatabaseLook::Shown() const {
    switch (finding) {
        case Plain:
            return StandsText(file);
        case SecondName:
            return "파일 자리에 다른 이름도 가진 파일(하드 링크)이 있습니다";
        case SuperJournal:
            return "파일 자리에 다른 파일을 가리키는 저널이 있습니다" +
                   (named.empty() ? std::string() : ": " + named);
    }
    return {};
}

DatabaseLook LookAtDatabaseFiles(const std::string& path) {
    DatabaseLook look{path, LookAtFolderFile(path, Links::Followed)};
    if (look.file.kind != FolderFile::Read) return look;
    // SQLite keeps a linked database's files beside the file the link leads to.
    const std::string beside = PathLeadsTo(path);
    for (const char* ending : kDatabaseSideFiles) {
        DatabaseLook side = LookAtSideFile(beside + ending, ending);
        // None there (or gone since a write ended): SQLite makes it as a regular file.
        if (side.Refused()) return side;
    }
    return look;
}

std::string DatabaseFilesText(const std::string& firstLine, const DatabaseLook& look) {
    if (!look.Refused()) return firstLine;
    return firstLine + "\n" + look.path + "\n(" + look.Shown() + ")";
}

std::string DatabaseOpenFailedText(const std::string& path) {
    return DatabaseFilesText(kOpenFailed, LookAtDatabaseFiles(path));
}

void SetDatabaseConnectProbe(std::function<void(const std::string& path)> probe) {
    ConnectProbe() = std::move(probe);
}

int Database::Open(const std::string& path, std::string* err) {
    Close();
    // Looked at before it is connected, with SQLite's files beside it: what a link at the
    // database leads to counts, and anything but a regular file (a FIFO, a folder, a device) is
    // never handed to the driver, which would open it and wait on it, nor a side file that would
    // make SQLite open, delete or write a file elsewhere. No size bound applies.
    const DatabaseLook look = LookAtDatabaseFiles(path);
    if (look.file.kind == FolderFile::Missing) {
        if (err) *err = path + " 파일을 찾을 수 없습니다.";
        return -1;
    }
    if (look.Refused()) {
        if (err) {
            *err = look.path + ": " + look.What();
            if (look.finding == DatabaseLook::Plain && look.file.kind == FolderFile::NotAFile)
                *err += look.path == path ? ", not a database file"
                                          : ", not a file SQLite keeps beside the database";
        }
        return -1;
    }
    if (ConnectProbe()) ConnectProbe()(path);
    auto fail = [&](const DbError& e) {
        if (err) *err = e.Text();
        m_handles.reset();
        return -1;
    };
    SQLHENV env = Environment();
    if (!env) return fail(DbError(0, kOpenFailed));
    auto handles = std::make_unique<Handles>();
    SQLHANDLE dbc = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
        return fail(Diagnose(SQL_HANDLE_ENV, env, kOpenFailed));
    handles->dbc.Reset(dbc);
    std::u16string connection =
        ToUtf16(DriverConnectionText(ConnectionText(path), &handles->waitMs));
    SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, W(connection), SQL_NTS, nullptr, 0, nullptr,
                                     SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) return fail(Diagnose(SQL_HANDLE_DBC, dbc, kOpenFailed));
    handles->connected = true;
    m_handles = std::move(handles);
    m_path = path;
    return 0;
}

void Database::Close() {
    m_handles.reset();
    m_path.clear();
}

bool Database::IsOpen() const {
    return m_handles && m_handles->connected;
}

namespace {

// Reads one column of the current row whole as text, past its bound buffer; false for NULL.
// The driver hands SQLite's own UTF-8 over as it is stored, whatever the process locale; out
// keeps its capacity from row to row. The buffer takes a stored order's longest text (its
// encrypted menu) in one read: each read of a part is a call through the driver manager and a
// truncation notice the driver writes.
bool ReadColumn(const Statement& stmt, SQLUSMALLINT column, std::string& out) {
    out.clear();
    char buffer[4096];
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN rc =
            SQLGetData(stmt.Get(), column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) throw stmt.Fail();
        if (indicator == SQL_NULL_DATA) return false;
        const size_t capacity = sizeof buffer - 1;  // the driver always leaves a terminator
        const size_t got = (indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) > capacity)
                               ? capacity
                               : static_cast<size_t>(indicator);
        out.append(buffer, got);
        if (rc == SQL_SUCCESS) break;  // SQL_SUCCESS_WITH_INFO: more of it follows
    }
    return true;
}

}  // namespace

// The cells of the current row, each taken from its bound buffer (or read whole past it) when
// it is first read.
class Row::Cells {
  public:
    Cells(Statement& stmt, size_t count) : m_stmt(stmt), m_values(count), m_state(count) {}

    // The statement moved to its next row.
    void NextRow() { std::fill(m_state.begin(), m_state.end(), kUnread); }
    const std::string& Value(size_t index) {
        Fetch(index);
        return m_values[index];
    }
    bool IsNull(size_t index) {
        Fetch(index);
        return m_state[index] == kNull;
    }

  private:
    static constexpr char kUnread = 0, kText = 1, kNull = 2;
    void Fetch(size_t index) {
        if (m_state[index] != kUnread) return;
        const Statement::Cell cell = m_stmt.BoundCell(index);
        if (cell.indicator == SQL_NULL_DATA) {
            m_values[index].clear();  // NULL reads as an empty text
            m_state[index] = kNull;
            return;
        }
        if (cell.indicator >= 0 && static_cast<size_t>(cell.indicator) <= cell.room) {
            m_values[index].assign(cell.bytes, static_cast<size_t>(cell.indicator));
            m_state[index] = kText;
            return;
        }
        const bool text = ReadColumn(m_stmt, static_cast<SQLUSMALLINT>(index + 1), m_values[index]);
        m_state[index] = text ? kText : kNull;
        m_stmt.Widen(index, m_values[index].size());
    }

    Statement& m_stmt;
    std::vector<std::string> m_values;  // keep their capacity from row to row
    std::vector<char> m_state;
};

const std::string& Row::Text(std::string_view column) const {
    return m_cells.Value(IndexOf(column));
}

bool Row::IsNull(std::string_view column) const {
    return m_cells.IsNull(IndexOf(column));
}

size_t Row::Size() const {
    return m_columns.names.size();
}

const std::string& Row::At(size_t index) const {
    if (index >= Size()) throw DbError(0, "Column index out of range");
    return m_cells.Value(index);
}

const Row::Columns& Statement::Columns() {
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(Get(), &count))) throw Fail();
    if (m_columns && m_columns->names.size() == static_cast<size_t>(count)) return *m_columns;
    auto columns = std::make_unique<Row::Columns>();
    for (SQLSMALLINT i = 1; i <= count; ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(Get(), static_cast<SQLUSMALLINT>(i), name,
                                           static_cast<SQLSMALLINT>(std::size(name)), &length,
                                           &type, &size, &digits, &nullable)))
            throw Fail();
        size_t n = std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)),
                                    std::size(name) - 1);
        columns->names.push_back(ToUtf8(reinterpret_cast<const char16_t*>(name), n));
        columns->lowered.push_back(Lower(columns->names.back()));
        columns->index.emplace(columns->lowered.back(), columns->names.size() - 1);
    }
    // The buffers of the columns described before go: nothing may stay bound to them.
    SQLFreeStmt(Get(), SQL_UNBIND);
    m_buffers.assign(static_cast<size_t>(count), {});
    m_indicators.assign(static_cast<size_t>(count), SQL_NULL_DATA);
    for (size_t index = 0; index < m_buffers.size(); ++index) BindColumn(index, kFirstWidth);
    m_columns = std::move(columns);
    return *m_columns;
}

void Statement::BindColumn(size_t index, size_t width) {
    std::vector<char>& buffer = m_buffers[index];
    buffer.assign(width, '\0');
    if (!SQL_SUCCEEDED(SQLBindCol(Get(), static_cast<SQLUSMALLINT>(index + 1), SQL_C_CHAR,
                                  buffer.data(), static_cast<SQLLEN>(buffer.size()),
                                  &m_indicators[index])))
        throw Fail();
}

void Statement::Widen(size_t index, size_t length) {
    size_t width = m_buffers[index].size();
    if (length < width || width >= kWidest) return;
    while (width <= length && width < kWidest) width *= 2;
    BindColumn(index, width);
}

// The prepared statement of a text, taken from its connection's collection (or prepared) for
// one run, bound, and given back when the run ended well. One whose run failed is dropped:
// a statement the driver refused is prepared afresh next time.
class Database::Lease {
  public:
    Lease(Handles& handles, std::string_view sql, const DbParams& params)
        : m_handles(handles), m_sql(sql) {
        if (auto found = handles.prepared.find(m_sql); found != handles.prepared.end()) {
            m_stmt = std::move(found->second);
            handles.prepared.erase(found);
        } else {
            // Preparing reads the schema, which a held file keeps from a new connection.
            m_stmt = WhileFileHeld(handles.StatementWaitMs(), [&] {
                return std::make_unique<Statement>(handles.dbc.Get(), sql);
            });
        }
        m_stmt->Bind(params);
    }
    ~Lease() {
        m_stmt->Close();
        if (std::uncaught_exceptions() != m_exceptions) return;
        if (m_handles.prepared.size() >= Handles::kMaxPrepared) m_handles.prepared.clear();
        m_handles.prepared.try_emplace(std::move(m_sql), std::move(m_stmt));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Statement& operator*() const { return *m_stmt; }
    Statement* operator->() const { return m_stmt.get(); }

    // Runs the statement, again while the file is held (each try ends its run first); inside a
    // unit once.
    void Run() {
        WhileFileHeld(m_handles.StatementWaitMs(), [&] {
            try {
                m_stmt->Run();
            } catch (const DbError&) {
                m_stmt->Close();
                throw;
            }
        });
    }

  private:
    Handles& m_handles;
    std::string m_sql;
    std::unique_ptr<Statement> m_stmt;
    const int m_exceptions = std::uncaught_exceptions();
};

void Database::Execute(std::string_view sql, const DbParams& params) {
    if (!IsOpen()) throw DbError(0, kOpenFailed);
    Lease stmt(*m_handles, sql, params);
    stmt.Run();
}

size_t Database::Query(std::string_view sql, const DbParams& params,
                       const std::function<void(const Row&)>& onRow) {
    if (!IsOpen()) throw DbError(0, kOpenFailed);
    Lease stmt(*m_handles, sql, params);
    stmt.Run();
    const Row::Columns& columns = stmt->Columns();

    Row::Cells cells(*stmt, columns.names.size());
    Row row(columns, cells);
    size_t rows = 0;
    for (;;) {
        SQLRETURN rc = SQLFetch(stmt->Get());
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) throw stmt->Fail();
        cells.NextRow();
        ++rows;
        onRow(row);
    }
    return rows;
}

// ---- Database::Transaction ----

// The unit is SQLite's own BEGIN IMMEDIATE ... COMMIT, run as statements on a connection that
// stays in autocommit mode. With autocommit off the driver begins each unit itself, before its
// first statement, with a plain (deferred) "BEGIN TRANSACTION": the unit then takes the file's
// write lock only at its first write, and a unit that read first and meets another connection's
// pending commit can neither write nor let that commit through (it holds its read lock) until
// one of the two gives up. BEGIN IMMEDIATE takes the write lock before the unit's first
// statement, while the unit holds nothing; only then is a wait for the file sound.
Database::Transaction::Transaction(Database& db) : m_db(db) {
    if (!db.IsOpen()) throw DbError(0, kOpenFailed);
    // One at a time: SQLite's units do not nest.
    if (db.m_handles->inUnit) throw DbError(0, kQueryFailed);
    db.Execute("BEGIN IMMEDIATE");
    db.m_handles->inUnit = true;
    m_open = true;
}

Database::Transaction::~Transaction() {
    if (!m_open) return;
    try {
        End(false);
    } catch (const DbError&) {
        // Nothing left to undo it with: SQLite undid it itself (a failure that ends the unit)
        // or undoes it when the connection closes.
    }
}

void Database::Transaction::Commit() {
    if (!m_open) throw DbError(0, kQueryFailed);
    End(true);
}

void Database::Transaction::End(bool commit) {
    m_open = false;
    if (!m_db.IsOpen()) return;
    // The end is no statement of the unit: a COMMIT that finds readers still in the file waits
    // for them as any statement does (SQLite keeps the unit whole meanwhile).
    m_db.m_handles->inUnit = false;
    if (!commit) {
        m_db.Execute("ROLLBACK");
        return;
    }
    try {
        m_db.Execute("COMMIT");
    } catch (const DbError&) {
        // What did not go in is undone, not left open on the connection.
        try {
            m_db.Execute("ROLLBACK");
        } catch (const DbError&) {
            // SQLite ended the unit itself.
        }
        throw;
    }
}
