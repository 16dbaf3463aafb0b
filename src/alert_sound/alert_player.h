#pragma once
#include <string>

class QIODevice;

// What the alert-sound module ("zentoba-alert-sound.so", beside the executable) gives the
// program: the new-order sound through Qt Multimedia. The program opens it at the first alert
// (ui/qt_alert_sound.h), so that Qt Multimedia and what it brings (Qt Network, PulseAudio,
// libsndfile and its codecs) are not loaded before the window's first paint. Made and used on
// the GUI thread.
//
// The module opens no file: the program reads the sound through its one opener
// (os/folder_file.h) and hands over the bytes, which the module decodes itself
// (alert_sound/wave_sound.h) and feeds to an audio output in a loop.
class AlertPlayer {
  public:
    virtual ~AlertPlayer() = default;
    // Plays the sound in a WAV file's bytes over and over until Stop, replacing whatever was
    // playing; `name` (the file they were read from) names them in the log and in the cause.
    // Bytes that hold no sound it plays, or no audio output, leave it silent: each such cause
    // is logged once as a WARNING and given as the silence cause.
    virtual void PlayLoop(const std::string& name, const std::string& wave) = 0;
    virtual void Stop() = 0;
    // Why the sound asked for last stays silent, in words for staff; empty while nothing is
    // known against it.
    virtual std::string SilenceCause() const = 0;
    // What it plays now: the name it was given, and whether it was asked to play it.
    virtual const std::string& Source() const = 0;
    virtual bool IsLooping() const = 0;
    // The form the audio output is given ("22050 Hz, 1 channel, 16-bit"; empty while nothing
    // plays), and the endless stream of frames it pulls (null while nothing plays; a test reads
    // it where there is no audio output to pull it).
    virtual std::string Form() const = 0;
    virtual QIODevice* Feed() const = 0;
};

// How the module writes a WARNING line: through the program's log.
using AlertPlayerWarn = void (*)(const std::string& line);

// The module's one entry: a new player, which the caller deletes.
inline constexpr char kMakeAlertPlayer[] = "ZentobaMakeAlertPlayer";
using MakeAlertPlayerFunction = AlertPlayer* (*)(AlertPlayerWarn warn);
