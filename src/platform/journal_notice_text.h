#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

// What staff are told of the order journal at a start (platform/journal_recovery.h), for the
// start's merge and no one else: what each start found that staff have not answered yet, told
// in one box. It is kept in "<journal>.notice" as facts, one to a line after the line
// "ZENTOBA JOURNAL NOTICE 1", so that a start adds what it finds to what is kept and the box is
// made from all of it: every order left out is named once, and at most kNamedOrders of them,
// those of one doubt together ("B1, B2 (doubt)"), the rest counted ("외 N건"); at most
// kNamedFiles files moved aside or kept of each kind, several by their names after their folder
// ("외 N개"); one paragraph for each kind of finding, whatever number of starts went unanswered.
// The text of an earlier version's notice (kept as it was told) is told first, cut to
// kEarlierTextBytes.
//
// A number is found among those held by a look-up, never by a search, and no doubt is asked or
// kept of an order past the named ones (its file line is "order=<number>" and a tab): a start
// that leaves out 128,000 orders tells them, and the next start reads them again, in time that
// grows with their number, not with its square.
//
// The file is never larger than its reader takes (kJournalNoticeFileBound): it holds the numbers
// of at most kHeldOrders orders and the paths of at most kHeldFiles files of each kind, and
// counts the rest ("orders-more=<n>", "kept-more=<n>", "unread-more=<kind>" and a tab and <n>).
// A number it holds is held once, however many starts leave it out; one past those it holds
// has no number left to be found by, and a later start that leaves it out again counts it again.
// A doubt read from the file is cut to kDoubtBytes, and a path longer than kPathBytes (no path
// of this system) is passed over, so every line has its bound.
class JournalNotice {
  public:
    JournalNotice() = default;
    // Moved, never copied: m_counted points into m_orderNames.
    JournalNotice(JournalNotice&&) = default;
    JournalNotice& operator=(JournalNotice&&) = default;
    JournalNotice(const JournalNotice&) = delete;
    JournalNotice& operator=(const JournalNotice&) = delete;

    static constexpr std::size_t kNamedOrders = 10;
    static constexpr std::size_t kNamedFiles = 3;
    static constexpr std::size_t kEarlierTextBytes = 1200;
    static constexpr std::size_t kHeldOrders = 4096;
    static constexpr std::size_t kHeldFiles = 16;
    static constexpr std::size_t kDoubtBytes = 256;
    static constexpr std::size_t kPathBytes = 4096;

    // What could not be read: the journal (no permission; no regular file; over the bound,
    // kOrderJournalBound) or the notice itself.
    enum class Unread { Unreadable, NotAFile, TooLarge, Notice };

    // A journal that could not be read whole: `unnamed` when it may have left out orders that
    // nothing names (entries lost, an entry without a readable number, no number at all).
    void AddDamaged(bool unnamed);
    // The orders a damaged journal left out, in the order read, by the numbers staff recognise
    // (NoticeName; a number may come more than once): each held once, a later doubt on a number
    // held already not added. The doubt on the i-th number ("" for none) is asked of `doubt`
    // only when the box names that order (one of the first kNamedOrders held): at most
    // kNamedOrders doubts are asked, however many numbers come.
    void AddLeftOut(const std::vector<std::string>& names,
                    const std::function<std::string(std::size_t)>& doubt);
    // Where a damaged journal's text is kept; or that it could be neither kept nor moved (the
    // run then kept no journal).
    void AddKept(const std::string& copy);
    void AddNotKept();
    // A file that could not be read, moved aside as `aside` (TooLarge: with its size); an
    // empty `aside`: it could not be moved either.
    void AddUnread(Unread kind, const std::string& aside, std::uint64_t size = 0);

    bool Empty() const;

    // The box's text; `journal` is the journal's path (the notice's is "<journal>.notice").
    std::string Text(const std::string& journal) const;
    // The notice file's text, and the notice it holds (an earlier version's text as it was).
    std::string FileText() const;
    static JournalNotice FromFileText(const std::string& text);

  private:
    struct LeftOut {
        std::string name, doubt;
    };
    struct Aside {
        Unread kind;
        std::string path;  // empty: not moved
        std::uint64_t size = 0;
    };
    std::string m_earlier;  // an earlier version's notice, as it was told
    bool m_damaged = false;
    bool m_unnamed = false;
    bool m_notKept = false;
    // The orders named, in the order added (at most kNamedOrders); every number held; the
    // numbers past the named ones, in the order added (each in m_orderNames, whose elements
    // never move).
    std::vector<LeftOut> m_orders;
    std::unordered_set<std::string> m_orderNames;
    std::vector<const std::string*> m_counted;
    // Orders, kept copies and files of each kind an earlier file counted without holding them.
    std::uint64_t m_moreOrders = 0;
    std::uint64_t m_moreKept = 0;
    std::uint64_t m_moreAsides[4] = {};
    // In the order added; what they hold, for finding a file once.
    std::vector<std::string> m_kept;
    std::unordered_set<std::string> m_keptPaths;
    std::vector<Aside> m_asides;
    std::unordered_set<std::string> m_asideKeys;  // the kind's digit, then the path
};

// What the notice and the log say of a number read from a journal, which a damaged entry may
// have garbled: control characters blanked, cut to a few whole characters with "…".
std::string NoticeName(const std::string& name);
