#pragma once
#include "core/prompter.h"

namespace launcher {

// Zentoba Launcher's message boxes, shown with Qt. A box asked for on another thread (the
// download worker's database boxes) is shown on the GUI thread while that thread waits.
class LauncherPrompter : public Prompter {
  public:
    // The caption of a box that names none: the application's name.
    static constexpr char kAppCaption[] = "Zentoba Launcher";

    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
};

}  // namespace launcher
