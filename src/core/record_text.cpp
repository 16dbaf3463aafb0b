/*
 * Implements RecordText's storage in its one word, m_word: 0 is empty; a word with the low bit
 * (kInline) set holds the text itself, byte 0 being size<<1|1 followed by the bytes and a NUL; any
 * other word points to an operator-new block laid out as [uint32 size][bytes][NUL]. Blocks come
 * from operator new, whose alignment keeps that low bit clear. Assign is the only writer and
 * Release the only freer. The concatenation operators build a std::string, and += joins the texts
 * and assigns the whole result.
 */
#include "core/record_text.h"

#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

namespace {

// Copies the block's leading uint32 out byte by byte rather than reading it through a cast
// pointer.
std::uint32_t SizeIn(const char* block) noexcept {
    std::uint32_t size;
    std::memcpy(&size, block, sizeof size);
    return size;
}

// Writes [size][bytes][NUL] at `at`.
void WriteEntry(char* at, std::string_view text) noexcept {
    const auto size = static_cast<std::uint32_t>(text.size());
    std::memcpy(at, &size, sizeof size);
    std::memcpy(at + sizeof size, text.data(), text.size());
    at[sizeof size + text.size()] = '\0';
}

}  // namespace

// ---- RecordText ----

RecordText& RecordText::operator=(const RecordText& other) {
    if (this != &other) Assign(other.view());
    return *this;
}

RecordText::size_type RecordText::size() const noexcept {
    if (m_word == 0) return 0;
    // Byte 0 holds size<<1|1, so "abc" stores 7 and (7 & 0xFF) >> 1 gives back 3.
    if (IsInline()) return (m_word & 0xFF) >> 1;
    return SizeIn(Block());
}

const char* RecordText::data() const noexcept {
    // Empty returns a literal so c_str() is still NUL-terminated.
    if (m_word == 0) return "";
    // Skips the length byte. The NUL after the text is a zero left by Assign's zero-filled bytes.
    if (IsInline()) return reinterpret_cast<const char*>(&m_word) + 1;
    return Block() + sizeof(std::uint32_t);
}

void RecordText::Assign(std::string_view text) {
    // The same text stays where it is: a working copy written back over its record allocates
    // only for what changed.
    if (text == view()) return;
    std::uintptr_t word = 0;
    if (text.empty()) {
        word = 0;
    } else if (text.size() <= kInlineSize) {
        // Zero-filled, so the byte after the text, even after six, is the terminating NUL.
        unsigned char bytes[sizeof word] = {};
        bytes[0] = static_cast<unsigned char>(text.size() << 1 | kInline);
        std::memcpy(bytes + 1, text.data(), text.size());
        std::memcpy(&word, bytes, sizeof word);
    } else {
        // The block records its size in a uint32.
        if (text.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("RecordText: text too long");
        // kBlockHead adds the 4-byte size and the trailing NUL.
        char* block = static_cast<char*>(::operator new(kBlockHead + text.size()));
        WriteEntry(block, text);
        word = reinterpret_cast<std::uintptr_t>(block);
    }
    // The old text goes only now: `text` may be a part of it.
    Release();
    m_word = word;
}

RecordText& RecordText::operator+=(std::string_view more) {
    if (more.empty()) return *this;
    // Joined in a separate string so Assign gets one whole text.
    std::string joined;
    joined.reserve(size() + more.size());
    joined.append(view()).append(more);
    Assign(joined);
    return *this;
}

// Each mixed concatenation yields a std::string, never a RecordText.
std::string operator+(const RecordText& a, std::string_view b) {
    std::string joined;
    joined.reserve(a.size() + b.size());
    return joined.append(a.view()).append(b);
}
std::string operator+(const RecordText& a, const std::string& b) {
    return a + std::string_view(b);
}
std::string operator+(const RecordText& a, const char* b) {
    return a + std::string_view(b);
}
std::string operator+(const RecordText& a, char b) {
    return a + std::string_view(&b, 1);
}
std::string operator+(const RecordText& a, const RecordText& b) {
    return a + b.view();
}
std::string operator+(std::string_view a, const RecordText& b) {
    std::string joined;
    joined.reserve(a.size() + b.size());
    return joined.append(a).append(b.view());
}
std::string operator+(const std::string& a, const RecordText& b) {
    return std::string_view(a) + b;
}
std::string operator+(const char* a, const RecordText& b) {
    return std::string_view(a) + b;
}
std::string operator+(char a, const RecordText& b) {
    return std::string_view(&a, 1) + b;
}

std::string& operator+=(std::string& to, const RecordText& more) {
    return to.append(more.view());
}

std::ostream& operator<<(std::ostream& out, const RecordText& text) {
    return out << text.view();
}
