#pragma once
#include <cstdint>
#include <functional>
#include <string>

// The one way the programs open a file of their folder to read it (the settings and every other
// profile file, the order journal and its notice, the report window "info", the pictures, fonts
// and sound of res/, an installer an update left), and the one look at a database before it is
// connected. Whatever stands at a path (a FIFO nobody writes, a device, a folder, a socket, a
// link, a file of gigabytes) is neither waited for nor read whole:
//
//   - the path is looked at first (lstat; stat where links are followed) and only a regular
//     file is opened, with O_NONBLOCK (and O_NOFOLLOW where links are refused), so no open ever
//     waits for a writer;
//   - the file opened is compared with the look (fstat: the same device and inode, a regular
//     file): one put in its place between the two is not read, and the look and the open are
//     made again (a writer that replaces the file by a rename is such a change), at most
//     kFolderFileTries times;
//   - a file larger than the bound of its kind is not read at all, and one that grows past it
//     while it is read is given up at the bound.
//
// A device put in the file's place between the look and the open is opened (without becoming
// the controlling terminal) and closed again unread: the look cannot stop that, only the
// compare after it.

// How much of each kind of file is read at most: the one place that says the bounds. Each lies
// far above what the file holds in use.
// The settings file Zentoba_settings.ini (7 KB as shipped, a few more with every [serial] and
// [pins] entry), Zentoba_config.ini and the maker's programs' profile files.
inline constexpr std::uint64_t kProfileFileBound = std::uint64_t{1} << 20;
// The order journal: 2,000 orders with long menus are 9.37 MB (docs/reliability.md).
inline constexpr std::uint64_t kOrderJournalFileBound = std::uint64_t{64} << 20;
// The journal's notice: one line per finding, at most 10 orders and 3 files of each kind named.
inline constexpr std::uint64_t kJournalNoticeFileBound = std::uint64_t{1} << 20;
// "info", the report window's start: one date and time in UTF-16, 38 bytes.
inline constexpr std::uint64_t kSyncStartFileBound = 4096;
// A picture of res/ (the largest shipped is 14 KB).
inline constexpr std::uint64_t kPictureFileBound = std::uint64_t{16} << 20;
// A font of res/fonts (a CJK font collection is some 20 MB).
inline constexpr std::uint64_t kFontFileBound = std::uint64_t{64} << 20;
// The new-order sound (70 KB as shipped).
inline constexpr std::uint64_t kSoundFileBound = std::uint64_t{16} << 20;
// Read in steps, never whole, so no bound: an installer whose digest is taken, a program's head.
// The databases have none either: SQLite reads them a page at a time. Nor do SQLite's rollback
// journals beside them, of which only the first byte and the tail are read (ReadAt).
inline constexpr std::uint64_t kNoFileBound = UINT64_MAX;

inline constexpr int kFolderFileTries = 3;

enum class Links {
    Refused,   // a link at the path is not a file (the settings, the journal: never through one)
    Followed,  // what the link leads to counts (a database or a picture on another disk)
};

// What stands at a path.
enum class Stands { Nothing, File, Link, Fifo, Folder, Socket, Device, Other, Replaced };

// What the opener found at a path and what it read.
struct FolderFile {
    enum Kind {
        Missing,     // nothing there (ENOENT, or a folder on the way missing)
        Read,        // a regular file, opened (and read, for ReadFolderFile)
        NotAFile,    // something else stands there (`stands`), or it was replaced at each try
        TooLarge,    // a regular file over the bound (`size` as far as it was found)
        Unreadable,  // the system refused the look or the open (`error`)
    };
    Kind kind = Missing;
    Stands stands = Stands::Nothing;
    std::string text;                                       // ReadFolderFile's Read: the whole file
    int error = 0;                                          // Unreadable: errno
    std::uint64_t size = 0;                                 // Read, TooLarge: the size
    std::uint64_t bound = 0;                                // the bound it was opened with
    unsigned long long device = 0, inode = 0, mtimeNs = 0;  // Read: the file's identity
    unsigned long long ctimeNs = 0;  // Read: its change time, which every write moves on
    unsigned long long names = 0;  // Read: how many names the file has (2 and more: hard links)

    bool Refused() const { return kind == NotAFile || kind == TooLarge || kind == Unreadable; }
    // For log lines, what was found: "a FIFO", "a link", "a folder", "a socket", "a device",
    // "not a regular file", "replaced while it was opened", "<n> bytes, over the bound of <b>",
    // or the system's reason ("Permission denied"); "" when Missing or Read.
    std::string What() const;
    // The system's reason a plain open without following a link would have given: ENOENT when
    // Missing, ELOOP for a link, EISDIR for a folder, the refusal when Unreadable; 0 otherwise
    // (What() says then).
    int SystemError() const;
    // That reason's text, or What().
    std::string Reason() const;
};

// A regular file of the folder, open for reading (non-blocking, closed on exec and with the
// object), or the reason it is not (File()).
class OpenedFolderFile {
  public:
    OpenedFolderFile() = default;
    OpenedFolderFile(FolderFile file, int fd) : m_file(std::move(file)), m_fd(fd) {}
    ~OpenedFolderFile();
    OpenedFolderFile(OpenedFolderFile&& other) noexcept;
    OpenedFolderFile& operator=(OpenedFolderFile&& other) noexcept;
    OpenedFolderFile(const OpenedFolderFile&) = delete;
    OpenedFolderFile& operator=(const OpenedFolderFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    const FolderFile& File() const { return m_file; }
    // Reads what is left of the file, at most the bound it was opened with, into File().text:
    // the file read whole (true), or given up at the bound (TooLarge) or on a read the system
    // refused (Unreadable), with nothing kept (false).
    bool ReadRest();
    // At most `length` bytes from `offset` on into `out` (fewer where the file ends): the part of a
    // file that is no more than its head or tail, whatever its size. False on a read the system
    // refused (`out` empty).
    bool ReadAt(std::uint64_t offset, std::size_t length, std::string& out) const;
    // Takes the result (its text) out, leaving the file closed.
    FolderFile Take();

  private:
    FolderFile m_file;
    int m_fd = -1;
};

// Looks at `path` and opens it when it is a regular file within `bound` bytes.
[[nodiscard]] OpenedFolderFile OpenFolderFile(const std::string& path, std::uint64_t bound,
                                              Links links = Links::Refused);
// The whole file at `path` in `text`, when it is a regular file of at most `bound` bytes.
[[nodiscard]] FolderFile ReadFolderFile(const std::string& path, std::uint64_t bound,
                                        Links links = Links::Refused);
// What stands at `path`, looked at only (never opened): a database before it is connected, whose
// file SQLite then opens itself. No bound applies.
[[nodiscard]] FolderFile LookAtFolderFile(const std::string& path, Links links = Links::Followed);

// The file a path leads to when the path itself is a link (where the link and any link after it
// lead, every folder on the way resolved), else the path as it is: SQLite keeps a linked
// database's own files beside that file. A link that leads nowhere stays the path.
[[nodiscard]] std::string PathLeadsTo(const std::string& path);

// Tests: called between the look and the open at every try, with the path; a test puts another
// file in its place there. An empty function: none.
void SetFolderFileOpenProbe(std::function<void(const std::string& path)> probe);
