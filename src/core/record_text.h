#pragma once
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <new>
#include <string>
#include <string_view>

// One text of an order record, in 8 bytes: an order record holds some eighty texts, most of
// them empty or a few letters long while the order is open, and a thousand open orders stay in
// memory all day. Read like a const std::string (c_str, size, find, substr, comparisons, and
// converts to std::string and std::string_view); written by assigning a whole text.
//
// It holds its text in one of three ways:
// - empty: nothing at all;
// - up to kInlineSize bytes: in the 8 bytes themselves (a length byte, the bytes, a NUL);
// - longer: in a block of its own ([size][bytes][NUL]).
// A copy holds a block of its own; a move takes the block along and never allocates. A
// pointer or view into a text stays valid until that text itself is written or goes.
class RecordText {
  public:
    using size_type = std::size_t;
    using const_iterator = const char*;
    static constexpr size_type npos = std::string::npos;
    static constexpr size_type kInlineSize = 6;

    RecordText() noexcept = default;
    RecordText(std::string_view text) { Assign(text); }
    RecordText(const std::string& text) : RecordText(std::string_view(text)) {}
    RecordText(const char* text) : RecordText(std::string_view(text)) {}
    RecordText(const RecordText& other) { Assign(other.view()); }
    RecordText(RecordText&& other) noexcept : m_word(other.m_word) { other.m_word = 0; }
    ~RecordText() { Release(); }

    RecordText& operator=(const RecordText& other);
    RecordText& operator=(RecordText&& other) noexcept {
        if (this != &other) {
            Release();
            m_word = other.m_word;
            other.m_word = 0;
        }
        return *this;
    }
    RecordText& operator=(std::string_view text) {
        Assign(text);
        return *this;
    }
    RecordText& operator=(const std::string& text) { return *this = std::string_view(text); }
    RecordText& operator=(const char* text) { return *this = std::string_view(text); }
    RecordText& operator=(char c) { return *this = std::string_view(&c, 1); }
    RecordText& assign(std::string_view text) { return *this = text; }
    RecordText& assign(size_type count, char c) { return *this = std::string(count, c); }

    bool empty() const noexcept { return m_word == 0; }
    size_type size() const noexcept;
    size_type length() const noexcept { return size(); }
    const char* data() const noexcept;
    const char* c_str() const noexcept { return data(); }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + size(); }
    char operator[](size_type at) const noexcept { return data()[at]; }
    char front() const noexcept { return data()[0]; }
    char back() const noexcept { return data()[size() - 1]; }

    std::string_view view() const noexcept { return {data(), size()}; }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const noexcept { return view(); }
    operator std::string() const { return str(); }

    void clear() noexcept {
        Release();
        m_word = 0;
    }
    RecordText& operator+=(std::string_view more);
    RecordText& append(std::string_view more) { return *this += more; }

    std::string substr(size_type pos = 0, size_type count = npos) const {
        return std::string(view().substr(pos, count));
    }
    size_type find(std::string_view what, size_type pos = 0) const noexcept {
        return view().find(what, pos);
    }
    size_type find(char c, size_type pos = 0) const noexcept { return view().find(c, pos); }
    size_type rfind(std::string_view what, size_type pos = npos) const noexcept {
        return view().rfind(what, pos);
    }
    size_type rfind(char c, size_type pos = npos) const noexcept { return view().rfind(c, pos); }
    size_type find_first_of(std::string_view chars, size_type pos = 0) const noexcept {
        return view().find_first_of(chars, pos);
    }
    size_type find_first_not_of(std::string_view chars, size_type pos = 0) const noexcept {
        return view().find_first_not_of(chars, pos);
    }
    size_type find_last_not_of(std::string_view chars, size_type pos = npos) const noexcept {
        return view().find_last_not_of(chars, pos);
    }
    int compare(std::string_view other) const noexcept { return view().compare(other); }
    bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }
    bool ends_with(std::string_view suffix) const noexcept { return view().ends_with(suffix); }

    friend bool operator==(const RecordText& a, const RecordText& b) noexcept {
        return a.view() == b.view();
    }
    friend bool operator==(const RecordText& a, std::string_view b) noexcept {
        return a.view() == b;
    }
    friend bool operator==(const RecordText& a, const std::string& b) noexcept {
        return a.view() == std::string_view(b);
    }
    friend bool operator==(const RecordText& a, const char* b) noexcept {
        return a.view() == std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const RecordText& a, const RecordText& b) noexcept {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(const RecordText& a, std::string_view b) noexcept {
        return a.view() <=> b;
    }
    friend std::strong_ordering operator<=>(const RecordText& a, const std::string& b) noexcept {
        return a.view() <=> std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const RecordText& a, const char* b) noexcept {
        return a.view() <=> std::string_view(b);
    }

    // Bytes that an owned block of this size takes besides the text's own.
    static constexpr size_type kBlockHead = sizeof(std::uint32_t) + 1;

  private:
    static_assert(std::endian::native == std::endian::little,
                  "the inline form keeps its length in the word's first byte");
    static constexpr std::uintptr_t kInline = 1;  // the word holds the text itself

    void Assign(std::string_view text);
    void Release() noexcept {
        if (IsBlock()) ::operator delete(const_cast<char*>(Block()));
    }
    bool IsInline() const noexcept { return (m_word & kInline) != 0; }
    bool IsBlock() const noexcept { return m_word != 0 && !IsInline(); }
    const char* Block() const noexcept { return reinterpret_cast<const char*>(m_word); }

    std::uintptr_t m_word = 0;
};

std::string operator+(const RecordText& a, std::string_view b);
std::string operator+(const RecordText& a, const std::string& b);
std::string operator+(const RecordText& a, const char* b);
std::string operator+(const RecordText& a, char b);
std::string operator+(const RecordText& a, const RecordText& b);
std::string operator+(std::string_view a, const RecordText& b);
std::string operator+(const std::string& a, const RecordText& b);
std::string operator+(const char* a, const RecordText& b);
std::string operator+(char a, const RecordText& b);
std::string& operator+=(std::string& to, const RecordText& more);
std::ostream& operator<<(std::ostream& out, const RecordText& text);

template <>
struct std::hash<RecordText> {
    std::size_t operator()(const RecordText& text) const noexcept {
        return std::hash<std::string_view>{}(text.view());
    }
};
