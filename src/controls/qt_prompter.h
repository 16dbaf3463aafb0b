#pragma once
#include <QString>
#include <string>

#include "core/prompter.h"

// The message boxes and save dialogs of every layer, shown with Qt, for both programs. A box asked
// for on another thread is shown on the GUI thread while the asking thread waits for the answer;
// once the GUI is ending (CancelGuiThreadCalls) such a box is only logged and answered with its
// cautious choice (OK, No or Cancel).
class QtPrompter : public Prompter {
  public:
    // appCaption: the caption of a box that names none, the program's name.
    explicit QtPrompter(std::string appCaption);

    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
    // The desktop's save dialog on the GUI thread, opening in SaveDialogFolder(); cancelled
    // once the GUI is ending.
    std::string SaveFileName(const SaveFileRequest& request) override;

  private:
    std::string m_appCaption;
};

// The folder a save dialog opens in: the one the last save chose while it exists, else the
// user's documents folder, else the home folder; never the process's working folder.
QString SaveDialogFolder();
