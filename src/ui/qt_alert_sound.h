#pragma once
#include <memory>
#include <string>

#include "alert_sound/alert_player.h"
#include "core/alert_sound.h"

// The new-order sound of Zentoba Plus: the alert-sound module's player, the module opened at
// the first alert. Made and used on the GUI thread. A module that cannot be opened leaves
// every alert silent: the cause is logged once, as an ERROR, and given to staff as the silence
// cause. The player's own causes of silence (no file, no WAV file, no audio output) are its
// own.
class QtAlertSound : public AlertSound {
  public:
    // module: the module's file; empty for "zentoba-alert-sound.so" beside the executable.
    explicit QtAlertSound(std::string module = {});
    ~QtAlertSound() override;
    QtAlertSound(const QtAlertSound&) = delete;
    QtAlertSound& operator=(const QtAlertSound&) = delete;

    void PlayLoop(const std::string& path) override;
    void Stop() override;
    std::string SilenceCause() const override;

    // What it plays now: the file, and whether it was asked to play it.
    const std::string& Source() const;
    bool IsLooping() const;

  private:
    // The player, the module opened by the first call; null when it cannot be.
    AlertPlayer* Player();

    std::string m_module;
    bool m_opened = false;
    std::unique_ptr<AlertPlayer> m_player;
    std::string m_failure;  // what staff are told when the module cannot be opened
};
