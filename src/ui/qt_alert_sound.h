#pragma once
#include <QSoundEffect>
#include <memory>
#include <set>
#include <string>

#include "core/alert_sound.h"

// The new-order sound through Qt Multimedia. Made and used on the GUI thread. A file that is
// missing or no WAV file, one Qt cannot play, or no audio output leaves it silent; each such
// cause is logged once as a WARNING (the popup comes all the same).
class QtAlertSound : public AlertSound {
  public:
    QtAlertSound();
    ~QtAlertSound() override;

    void PlayLoop(const std::string& path) override;
    void Stop() override;
    std::string SilenceCause() const override { return m_silence; }

    // What it plays now: the file, and whether it was asked to play it.
    const std::string& Source() const { return m_source; }
    bool IsLooping() const { return m_looping; }

  private:
    // The log's warning (once per text) and the cause staff are given.
    void Silent(const std::string& warning, const std::string& cause);
    void WarnOnce(const std::string& text);

    // Made on first use, when the application object exists.
    std::unique_ptr<QSoundEffect> m_effect;
    std::string m_source;
    bool m_looping = false;
    std::set<std::string> m_warned;
    std::string m_silence;
};
