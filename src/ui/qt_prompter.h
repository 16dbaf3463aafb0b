#pragma once
#include "core/prompter.h"

// The message boxes of every layer, shown with Qt. A box asked for on another thread is shown
// on the GUI thread while the asking thread waits for the answer; once the GUI is ending such a
// box is only logged and answered with its cautious choice (OK, No or Cancel).
class QtPrompter : public Prompter {
  public:
    // The caption of a box that names none: the application's name.
    static constexpr char kAppCaption[] = "Zentoba Plus";

    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
};
