/*
 * Builds the notice staff see about an order journal that was damaged or could not be read, and
 * saves and restores that notice as a line file. The Add methods fill it during recovery, dropping
 * repeated order numbers, kept copies and asides. Text renders Korean paragraphs for staff.
 * FileText writes "name=value" lines with escaped, tab-separated parts after a versioned header.
 * FromFileText reads them back through the same Add methods, so deduplication and the named-order
 * limit apply again. Counts of what is not held are added with saturation, so a file's numbers
 * cannot wrap.
 */
#include "platform/journal_notice_text.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "core/text.h"
#include "os/folder_file.h"
#include "platform/order_journal.h"

namespace {

// FromFileText treats any text that does not start with exactly this header as a plain earlier
// message, so changing it turns every saved file into such a message.
constexpr std::string_view kFileHeader = "ZENTOBA JOURNAL NOTICE 1\n";
// How many bytes of a number the notice shows.
constexpr std::size_t kNameBytes = 32;

// The text in at most `bytes` bytes: cut at a whole UTF-8 character, with "…" where cut.
std::string CutWhole(const std::string& text, std::size_t bytes) {
    constexpr std::string_view kCut = "…";
    if (text.size() <= bytes) return text;
    // Room is made for the three-byte UTF-8 ellipsis, then end steps back over continuation bytes
    // (10xxxxxx) so no character is split: with 32 bytes end starts at 29, and moves to 28 if byte
    // 29 continues a character.
    std::size_t end = bytes > kCut.size() ? bytes - kCut.size() : 0;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + std::string(kCut);
}

// "a, b, c 외 N건": at most `named` of the items, the rest counted with `more` not held.
std::string Listed(const std::vector<std::string>& items, std::size_t named, const char* unit,
                   std::uint64_t more = 0) {
    std::string listed;
    for (std::size_t i = 0; i < items.size() && i < named; ++i) {
        if (i > 0) listed += ", ";
        listed += items[i];
    }
    // Example: five items, named 3 and more 2 give "a, b, c 외 4" followed by the unit, since two
    // are unnamed and two more were never held.
    const std::uint64_t rest = (items.size() > named ? items.size() - named : 0) + more;
    if (rest > 0) listed += " 외 " + std::to_string(rest) + unit;
    return listed;
}

// The files (all beside the journal), `more` of them not held: one by its path; several by
// their names after `folder`, the words that say where they are (their folder, or "같은 폴더의 "
// after the journal's path).
std::string FilesListed(const std::vector<std::string>& paths, const std::string& folder,
                        std::uint64_t more) {
    // One file with nothing counted is shown by its full path; otherwise only the part after the
    // last '/' is listed, and a path without '/' stays whole because npos + 1 wraps to 0.
    if (paths.size() == 1 && more == 0) return paths[0];
    std::vector<std::string> names;
    for (const std::string& path : paths) names.push_back(path.substr(path.rfind('/') + 1));
    return folder + Listed(names, JournalNotice::kNamedFiles, "개", more);
}

// ---- the file's lines: "<name>=<value>", a value's parts separated by tabs ----

// The value escaped, after `out`.
void AppendEscaped(std::string& out, std::string_view value) {
    while (!value.empty()) {
        // Each run up to the next special character is copied whole. The special character becomes
        // a backslash plus n, r, t or a second backslash, so a value never holds a raw tab or
        // newline that would split a part or a line.
        const std::size_t at = static_cast<std::size_t>(
            std::find_if(value.begin(), value.end(),
                         [](char c) { return c == '\\' || c == '\n' || c == '\r' || c == '\t'; }) -
            value.begin());
        out.append(value.substr(0, at));
        if (at == value.size()) break;
        const char c = value[at];
        out += '\\';
        out += c == '\n' ? 'n' : c == '\r' ? 'r' : c == '\t' ? 't' : '\\';
        value.remove_prefix(at + 1);
    }
}

// The parts of a value, unescaped. The runs between a tab and a backslash go in whole: a notice
// may hold 128,000 lines.
std::vector<std::string> Parts(std::string_view value) {
    // It starts with one empty part, so even an empty value yields parts[0], which FromFileText
    // reads without a size check.
    std::vector<std::string> parts(1);
    while (!value.empty()) {
        const std::size_t at =
            static_cast<std::size_t>(std::find_if(value.begin(), value.end(),
                                                  [](char c) { return c == '\t' || c == '\\'; }) -
                                     value.begin());
        parts.back().append(value.substr(0, at));
        if (at == value.size()) break;
        if (value[at] == '\t') {
            parts.emplace_back();
        } else if (at + 1 < value.size()) {
            const char e = value[at + 1];
            parts.back() += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
            value.remove_prefix(at + 2);
            continue;
        } else {
            parts.back() += '\\';
        }
        value.remove_prefix(at + 1);
    }
    return parts;
}

// Writes name=part1, a tab, part2 and so on, each part escaped, then a newline; Parts splits the
// value again at unescaped tabs.
void AppendLine(std::string& text, std::string_view name,
                std::initializer_list<std::string> parts) {
    text += name;
    text += '=';
    bool first = true;
    for (const std::string& part : parts) {
        if (!first) text += '\t';
        first = false;
        AppendEscaped(text, part);
    }
    text += '\n';
}

// A count or a size as the file gives it: decimal digits, at most 19 of them.
std::optional<std::uint64_t> CountIn(const std::string& text) {
    // At most 19 digits always fit in uint64_t, so stoull cannot throw here. Empty, longer or
    // non-digit text gives nullopt, which the callers read as 0.
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

// Indexed by static_cast<int> of an Unread kind, so this order must match the enumeration's
// values.
constexpr const char* kUnreadNames[] = {"unreadable", "not-a-file", "too-large", "notice"};

// The longest file a notice can be, each line at its longest (every byte of a value escaped, a
// count of 20 digits): within what its reader takes.
constexpr std::size_t kCountBytes = 20;
constexpr std::size_t kKindBytes = 10;
// Sums each field's longest line: the name and '=', twice each value's byte bound for escaping,
// separators and the newline. Each of the four Unread kinds adds kHeldFiles lines plus one
// unread-more line.
constexpr std::uint64_t kLongestFileText =
    kFileHeader.size() + (8 + 2 * JournalNotice::kEarlierTextBytes + 1) + (8 + 7 + 1) + (9 + 1) +
    JournalNotice::kNamedOrders * (6 + 2 * kNameBytes + 1 + 2 * JournalNotice::kDoubtBytes + 1) +
    (JournalNotice::kHeldOrders - JournalNotice::kNamedOrders) * (6 + 2 * kNameBytes + 1 + 1) +
    (12 + kCountBytes + 1) + JournalNotice::kHeldFiles * (5 + 2 * JournalNotice::kPathBytes + 1) +
    (10 + kCountBytes + 1) +
    4 * (JournalNotice::kHeldFiles *
             (7 + kKindBytes + 1 + 2 * JournalNotice::kPathBytes + 1 + kCountBytes + 1) +
         (1 + 12 + kKindBytes + 1 + kCountBytes + 1));
static_assert(kLongestFileText <= kJournalNoticeFileBound,
              "a notice file must be one its reader takes");

// Clamps instead of wrapping: Saturated(UINT64_MAX - 1, 5) gives UINT64_MAX.
std::uint64_t Saturated(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// What staff read first of a file of each kind that could not be read.
std::string UnreadFirstLine(JournalNotice::Unread kind) {
    // TooLarge gives the bound in MB by shifting kOrderJournalBound right by 20 bits. Notice
    // breaks out to the line after the switch.
    switch (kind) {
        case JournalNotice::Unread::Unreadable:
            return "지난 실행에서 저장하지 못한 주문의 기록 파일을 읽을 수 없습니다.\n";
        case JournalNotice::Unread::NotAFile:
            return "지난 실행에서 저장하지 못한 주문의 기록 파일 자리에 일반 파일이 아닌 것이 "
                   "있습니다.\n";
        case JournalNotice::Unread::TooLarge:
            return "지난 실행에서 저장하지 못한 주문의 기록 파일이 너무 커서(" +
                   std::to_string(kOrderJournalBound >> 20) + "MB 초과) 읽지 않았습니다.\n";
        case JournalNotice::Unread::Notice:
            break;
    }
    return "저장하지 못한 주문의 기록 파일에 관한 지난 알림 파일을 읽을 수 없습니다.\n";
}

}  // namespace

// Passes the name through BlankControlBytes, then cuts it at a character boundary to at most
// kNameBytes bytes.
std::string NoticeName(const std::string& name) {
    return CutWhole(BlankControlBytes(name), kNameBytes);
}

void JournalNotice::AddDamaged(bool unnamed) {
    m_damaged = true;
    m_unnamed = m_unnamed || unnamed;
}

void JournalNotice::AddLeftOut(const std::vector<std::string>& names,
                               const std::function<std::string(std::size_t)>& doubt) {
    if (names.empty()) return;
    m_damaged = true;
    m_orderNames.reserve(m_orderNames.size() + names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A number already held is skipped, so repeats across calls count once. m_counted points
        // into m_orderNames, and those pointers stay valid because unordered_set elements do not
        // move on rehash. The doubt callback is only called for the first kNamedOrders new
        // numbers.
        const auto [held, added] = m_orderNames.insert(names[i]);
        if (!added) continue;
        // Past the named ones a doubt is never told, and none is asked.
        if (m_orders.size() < kNamedOrders)
            m_orders.push_back({names[i], doubt(i)});
        else
            m_counted.push_back(&*held);
    }
}

void JournalNotice::AddKept(const std::string& copy) {
    m_damaged = true;
    // Copies are deduplicated by path, and m_kept keeps them in the order first seen.
    if (m_keptPaths.insert(copy).second) m_kept.push_back(copy);
}

void JournalNotice::AddNotKept() {
    m_damaged = true;
    m_notKept = true;
}

void JournalNotice::AddUnread(Unread kind, const std::string& aside, std::uint64_t size) {
    // The key joins the kind's number with the path. The same path under two kinds is held twice,
    // while an empty path (a file not moved) is held once per kind.
    if (m_asideKeys.insert(std::to_string(static_cast<int>(kind)) + aside).second)
        m_asides.push_back({kind, aside, size});
}

bool JournalNotice::Empty() const {
    // Asides alone make the notice non-empty, even when nothing was damaged.
    return m_earlier.empty() && !m_damaged && m_asides.empty();
}

std::string JournalNotice::Text(const std::string& journal) const {
    std::vector<std::string> paragraphs;
    if (!m_earlier.empty()) paragraphs.push_back(m_earlier);
    if (m_damaged) {
        std::string text =
            "지난 실행에서 저장하지 못한 주문의 기록 파일이 손상되어 주문 일부를 되살리지 "
            "못했습니다.\n";
        if (!m_orders.empty()) {
            // The orders named, those of one doubt together, the doubt said once after them.
            std::vector<std::string> doubts;
            // Groups the named orders by doubt, in order of first appearance: with a/x, b/y, c/x
            // the line reads "a, c (x), b (y)".
            const std::size_t named = m_orders.size();
            for (std::size_t i = 0; i < named; ++i)
                if (std::find(doubts.begin(), doubts.end(), m_orders[i].doubt) == doubts.end())
                    doubts.push_back(m_orders[i].doubt);
            std::vector<std::string> groups;
            for (const std::string& doubt : doubts) {
                std::vector<std::string> names;
                for (std::size_t i = 0; i < named; ++i)
                    if (m_orders[i].doubt == doubt) names.push_back(m_orders[i].name);
                groups.push_back(Listed(names, names.size(), "") +
                                 (doubt.empty() ? "" : " (" + doubt + ")"));
            }
            text += "되살리지 못한 주문: " + Listed(groups, groups.size(), "");
            // Orders counted past the named ones, plus those counted in a file that was read back,
            // are added as one number.
            const std::uint64_t counted = Saturated(m_counted.size(), m_moreOrders);
            if (counted > 0) text += " 외 " + std::to_string(counted) + "건";
            text += "\n";
            if (m_unnamed) text += "번호를 읽을 수 없는 주문이 더 있을 수 있습니다.\n";
        } else {
            text += "되살리지 못한 주문의 번호는 읽을 수 없었습니다.\n";
        }
        text += "주문 앱과 출력된 주문서에서 이 주문들의 상태를 확인해 주세요.";
        if (!m_kept.empty()) {
            // The folder shown is taken from the first kept copy's path and applies to every copy
            // listed.
            const std::string& first = m_kept.front();
            text +=
                "\n(손상된 기록은 " +
                FilesListed(m_kept, first.substr(0, first.rfind('/')) + " 폴더의 ", m_moreKept) +
                "에 보관했습니다.)";
        }
        if (m_notKept)
            text +=
                "\n손상된 기록을 보관하지도 옮기지도 못해 이번 실행에서는 저장하지 못한 주문을 "
                "기록하지 않습니다.\n" +
                journal +
                "\n디스크 공간과 폴더의 권한을 확인한 뒤 Zentoba Plus를 다시 시작해 주세요.";
        paragraphs.push_back(std::move(text));
    }
    // Builds one paragraph per kind, in a fixed order. An aside with an empty path is one that
    // could not be moved (stuck); the others are listed where they were moved, the TooLarge ones
    // with their size.
    for (const Unread kind :
         {Unread::Unreadable, Unread::NotAFile, Unread::TooLarge, Unread::Notice}) {
        std::vector<std::string> moved;
        bool stuck = false;
        for (const Aside& aside : m_asides) {
            if (aside.kind != kind) continue;
            if (aside.path.empty())
                stuck = true;
            else
                moved.push_back(kind == Unread::TooLarge
                                    ? aside.path + " (" + FileSizeText(aside.size) + ")"
                                    : aside.path);
        }
        if (moved.empty() && !stuck) continue;
        const bool notice = kind == Unread::Notice;
        const std::uint64_t more = m_moreAsides[static_cast<int>(kind)];
        std::string text = UnreadFirstLine(kind);
        // The Notice kind names the journal's ".notice" file; the other kinds name the journal
        // itself.
        text += (notice ? journal + ".notice" : journal) + "\n";
        if (!moved.empty()) {
            // Singular wording is used only when one file is listed and none is counted.
            text += (moved.size() == 1 && more == 0 ? "그 파일을 " : "그 파일들을 ") +
                    FilesListed(moved, "같은 폴더의 ", more) + "(으)로 옮겨 두었습니다. ";
            text += notice ? "지난 알림에 적힌 주문이 있었을 수 있으니 주문 앱과 출력된 "
                             "주문서에서 지난 실행의 주문 상태를 확인해 주세요."
                           : "주문 앱과 출력된 주문서에서 지난 실행의 주문 상태를 확인해 주세요.";
            if (kind == Unread::Unreadable) text += "\n파일의 권한을 확인해 주세요.";
            if (kind == Unread::TooLarge) text += "\n디스크에 이상이 없는지 확인해 주세요.";
        }
        if (stuck) {
            if (!moved.empty()) text += "\n";
            text += notice ? "그 파일을 옮기지도 못해 이 알림은 다음 실행에서 다시 알리지 "
                             "못합니다. 파일과 폴더의 권한을 확인해 주세요."
                           : "그 파일을 옮기지도 못해 이번 실행에서는 저장하지 못한 주문을 "
                             "기록하지 않습니다. 파일과 폴더의 권한을 확인한 뒤 Zentoba Plus를 "
                             "다시 시작해 주세요.";
        }
        paragraphs.push_back(std::move(text));
    }
    std::string text;
    // Paragraphs are joined by blank lines; an Empty notice gives an empty string.
    for (const std::string& paragraph : paragraphs) {
        if (!text.empty()) text += "\n\n";
        text += paragraph;
    }
    return text;
}

std::string JournalNotice::FileText() const {
    std::string text(kFileHeader);
    if (!m_earlier.empty()) AppendLine(text, "earlier", {m_earlier});
    if (m_damaged) AppendLine(text, "damaged", {m_unnamed ? "unnamed" : ""});
    for (const LeftOut& order : m_orders) AppendLine(text, "order", {order.name, order.doubt});
    // Held up to kHeldOrders, the rest counted.
    const std::size_t held = std::min(m_counted.size(), kHeldOrders - m_orders.size());
    for (std::size_t i = 0; i < held; ++i) AppendLine(text, "order", {*m_counted[i], ""});
    if (const std::uint64_t more = Saturated(m_moreOrders, m_counted.size() - held); more > 0)
        AppendLine(text, "orders-more", {std::to_string(more)});
    const std::size_t keptHeld = std::min(m_kept.size(), kHeldFiles);
    for (std::size_t i = 0; i < keptHeld; ++i) AppendLine(text, "kept", {m_kept[i]});
    if (const std::uint64_t more = Saturated(m_moreKept, m_kept.size() - keptHeld); more > 0)
        AppendLine(text, "kept-more", {std::to_string(more)});
    if (m_notKept) AppendLine(text, "not-kept", {""});
    // Each kind's files moved aside up to kHeldFiles, the rest counted; one not moved is told
    // whatever the number.
    std::size_t asidesHeld[4] = {};
    std::uint64_t asidesMore[4] = {};
    for (int kind = 0; kind < 4; ++kind) asidesMore[kind] = m_moreAsides[kind];
    for (const Aside& aside : m_asides) {
        const int kind = static_cast<int>(aside.kind);
        // Moved files of a kind past kHeldFiles become a count. Stuck asides (empty path) are
        // always written and do not use up the kHeldFiles slots.
        if (!aside.path.empty() && asidesHeld[kind] == kHeldFiles) {
            asidesMore[kind] = Saturated(asidesMore[kind], 1);
            continue;
        }
        if (!aside.path.empty()) ++asidesHeld[kind];
        AppendLine(text, "unread", {kUnreadNames[kind], aside.path, std::to_string(aside.size)});
    }
    for (int kind = 0; kind < 4; ++kind)
        if (asidesMore[kind] > 0)
            AppendLine(text, "unread-more", {kUnreadNames[kind], std::to_string(asidesMore[kind])});
    return text;
}

JournalNotice JournalNotice::FromFileText(const std::string& text) {
    JournalNotice notice;
    if (!text.starts_with(kFileHeader)) {
        // Earlier versions kept the text as it was told.
        notice.m_earlier = CutWhole(text, kEarlierTextBytes);
        return notice;
    }
    std::string_view rest = std::string_view(text).substr(kFileHeader.size());
    // The orders, added once all are read: a number's first line counts.
    std::vector<std::string> names, doubts;
    // Each line is split at its first '=' and its value into parts. Names that match no branch are
    // ignored, so the reader skips lines it does not know.
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::size_t equals = line.find('=');
        // A line cut short or of a later version: passed over.
        if (equals == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, equals);
        const std::vector<std::string> parts = Parts(line.substr(equals + 1));
        const std::string& first = parts[0];
        const std::string second = parts.size() > 1 ? parts[1] : std::string();
        if (name == "earlier") {
            notice.m_earlier = CutWhole(first, kEarlierTextBytes);
        } else if (name == "damaged") {
            notice.AddDamaged(first == "unnamed");
        } else if (name == "order" && !first.empty()) {
            // Values read back are cut again with NoticeName and kDoubtBytes, so they stay within
            // the same byte bounds as notices built on entry.
            names.push_back(NoticeName(first));
            doubts.push_back(CutWhole(second, kDoubtBytes));
        } else if (name == "orders-more") {
            // A count line marks the notice damaged even when no damaged line was read.
            notice.m_damaged = true;
            notice.m_moreOrders = Saturated(notice.m_moreOrders, CountIn(first).value_or(0));
        } else if (name == "kept" && !first.empty() && first.size() <= kPathBytes) {
            notice.AddKept(first);
        } else if (name == "kept-more") {
            notice.m_damaged = true;
            notice.m_moreKept = Saturated(notice.m_moreKept, CountIn(first).value_or(0));
        } else if (name == "not-kept") {
            notice.AddNotKept();
        } else if (name == "unread" && second.size() <= kPathBytes) {
            for (int kind = 0; kind < 4; ++kind)
                if (first == kUnreadNames[kind]) {
                    const std::optional<std::uint64_t> size =
                        CountIn(parts.size() > 2 ? parts[2] : std::string());
                    // A missing or malformed size is read as 0.
                    notice.AddUnread(static_cast<Unread>(kind), second, size.value_or(0));
                }
        } else if (name == "unread-more") {
            for (int kind = 0; kind < 4; ++kind)
                if (first == kUnreadNames[kind])
                    notice.m_moreAsides[kind] =
                        Saturated(notice.m_moreAsides[kind], CountIn(second).value_or(0));
        }
    }
    // The orders are added at the end in one call, so AddLeftOut's limit decides which ones are
    // named again and which are counted.
    notice.AddLeftOut(names, [&doubts](std::size_t i) { return doubts[i]; });
    return notice;
}
