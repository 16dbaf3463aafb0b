#pragma once
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/record_text.h"

// An order's menu (the tagged text of MenuDetailText: "<orderlist><tr><menu>..</menu>..") as
// an open order holds it all day: each of the markup's twenty tags as one byte. The tags are
// most of a menu's text (1.8 of the 2.4 KB of five dishes with twelve options), and the
// screens, the tickets and the exports read the menu only when they show, print or send it.
//
// Reads give the text exactly as it was given (str, or converted to std::string). A text that
// holds one of the bytes standing for tags (control bytes no menu has) is kept as it is, and
// so is one given to KeepAsGiven.
class MenuText {
  public:
    MenuText() noexcept = default;
    MenuText(std::string_view text) { Assign(text); }
    MenuText(const std::string& text) { Assign(text); }
    MenuText(const char* text) { Assign(text); }

    MenuText& operator=(std::string_view text) {
        Assign(text);
        return *this;
    }
    MenuText& operator=(const std::string& text) { return *this = std::string_view(text); }
    MenuText& operator=(const char* text) { return *this = std::string_view(text); }

    // The text kept as it is, not coded: for a record that lives only while a view shows it
    // (the sales history), which reads its menu once, if at all.
    void KeepAsGiven(std::string_view text);

    bool empty() const noexcept { return m_coded.empty(); }
    void clear() noexcept { m_coded.clear(); }
    std::string str() const;
    operator std::string() const { return str(); }

    // The same text: the coding is one to one, and a text kept as it is may be one coded.
    friend bool operator==(const MenuText& a, const MenuText& b) {
        return a.KeptAsGiven() == b.KeptAsGiven() ? a.m_coded == b.m_coded : a.str() == b.str();
    }
    friend bool operator==(const MenuText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const MenuText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const MenuText& a, const char* b) {
        return a.str() == std::string_view(b);
    }

    // The coded bytes, as the record holds them.
    const RecordText& Coded() const noexcept { return m_coded; }

  private:
    void Assign(std::string_view text);
    bool KeptAsGiven() const noexcept;

    RecordText m_coded;
};

std::string& operator+=(std::string& to, const MenuText& menu);
std::ostream& operator<<(std::ostream& out, const MenuText& menu);
