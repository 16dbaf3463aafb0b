#pragma once
#include <string>

// Why the alert asked for last stays silent: the cause in words for staff, and where it lies,
// which says what they are to check (the sound file, the sound device, the program's install).
struct AlertSilence {
    enum class In { Nothing, SoundFile, SoundDevice, Program };
    In in = In::Nothing;
    std::string cause;  // empty with Nothing

    bool operator==(const AlertSilence&) const = default;
};

// The new-order sound: one sound at a time for the whole process, played in a loop until it
// is stopped. The GUI plays it through Qt; tests record what was asked; without either the
// program stays silent.
class AlertSound {
  public:
    virtual ~AlertSound() = default;
    // Plays the WAV file over and over, replacing whatever was playing. A file that is missing
    // or cannot be played gives silence, never a substitute beep.
    virtual void PlayLoop(const std::string& path) = 0;
    // Stops whatever the process is playing; nothing when it is silent.
    virtual void Stop() = 0;
    // Why the alert asked for last stays silent (no device, the file missing or unplayable);
    // Nothing while nothing is known against it.
    virtual AlertSilence Silence() const { return {}; }
};

AlertSound& GetAlertSound();
void SetAlertSound(AlertSound* sound);  // nullptr restores silence
