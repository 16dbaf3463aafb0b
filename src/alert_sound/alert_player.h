#pragma once
#include <string>

#include "core/alert_sound.h"

// What the alert-sound module ("zentoba-alert-sound.so", beside the executable) gives the
// program: the new-order sound through Qt Multimedia. The program opens it at the first alert
// (ui/qt_alert_sound.h), so that Qt Multimedia and what it brings (Qt Network, PulseAudio,
// libsndfile and its codecs) are not loaded before the window's first paint. Made and used on
// the GUI thread.
class AlertPlayer : public AlertSound {
  public:
    // What it plays now: the file, and whether it was asked to play it.
    virtual const std::string& Source() const = 0;
    virtual bool IsLooping() const = 0;
};

// How the module writes a WARNING line: through the program's log.
using AlertPlayerWarn = void (*)(const std::string& line);

// The module's one entry: a new player, which the caller deletes.
inline constexpr char kMakeAlertPlayer[] = "ZentobaMakeAlertPlayer";
using MakeAlertPlayerFunction = AlertPlayer* (*)(AlertPlayerWarn warn);
