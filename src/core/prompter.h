#pragma once
#include <string>

// Message boxes and file dialogs of every layer go through here; the GUI shows them with Qt,
// tests answer them in advance, and without either a box is logged and answered with its
// default and a file dialog is cancelled.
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

// A save-file dialog as the screens ask for it.
struct SaveFileRequest {
    std::string suggestedName;     // the name offered, without a folder
    std::string filter;            // "description|pattern|", as "EXCEL Files(*.csv)|*.csv|"
    std::string defaultExtension;  // "*.csv": added to a name typed without one
    bool confirmOverwrite = true;  // ask before an existing file is replaced
};

class Prompter {
  public:
    virtual ~Prompter() = default;
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned type) = 0;
    // The full path chosen in a save-file dialog; empty when it was cancelled. Without a GUI
    // the dialog is logged and cancelled.
    virtual std::string SaveFileName(const SaveFileRequest& request);
};

Prompter& GetPrompter();
void SetPrompter(Prompter* prompter);  // nullptr restores the logging default

// Shortcut for the common case.
inline int ShowMessage(const std::string& text, unsigned type = MB_OK,
                       const std::string& caption = "") {
    return GetPrompter().MessageBox(text, caption, type);
}
