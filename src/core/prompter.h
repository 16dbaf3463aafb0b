#pragma once
#include <string>

// Message boxes of every layer go through here; the GUI shows them with Qt, tests answer
// them in advance, and without either the box is logged and answered with its default.
// Types and answers keep the system's message-box values.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned type) = 0;
};

Prompter& GetPrompter();
void SetPrompter(Prompter* prompter);  // nullptr restores the logging default

// Shortcut for the common case.
inline int ShowMessage(const std::string& text, unsigned type = MB_OK, const std::string& caption = "") {
    return GetPrompter().MessageBox(text, caption, type);
}
