#pragma once
#include <functional>
#include <string>

#include "alert_sound/wave_sound.h"
#include "core/alert_sound.h"

class QIODevice;

// What the alert-sound module ("zentoba-alert-sound.so", beside the executable) gives the
// program: the new-order sound through Qt Multimedia. The program opens it at the first alert
// (ui/qt_alert_sound.h), so that Qt Multimedia and what it brings (Qt Network, PulseAudio,
// libsndfile and its codecs) are not loaded before the window's first paint. Made and used on
// the GUI thread.
//
// The module opens no file: the program reads the sound through its one opener
// (os/folder_file.h) and hands over the bytes, which the module decodes itself
// (alert_sound/wave_sound.h), keeps, and feeds to an audio output in a loop. While the file is
// the same one the program hands nothing again, and the module plays what it kept: a sound of
// the bound is read and decoded once, not at every alert.
class AlertPlayer {
  public:
    virtual ~AlertPlayer() = default;
    // Plays the sound in a WAV file's bytes over and over until Stop, replacing whatever was
    // playing, and keeps it decoded; `name` (the file they were read from) names them in the
    // log and in the cause. Bytes that hold no sound it plays, a form the audio output does not
    // play, or no audio output, leave it silent: each such cause is logged once as a WARNING
    // and given as the silence.
    virtual void PlayLoop(const std::string& name, const std::string& wave) = 0;
    // As PlayLoop with the bytes handed last, from what it kept of them: no byte is decoded or
    // copied again. Nothing when it was handed none.
    virtual void PlayAgain() = 0;
    virtual void Stop() = 0;
    // Why the sound asked for last stays silent; Nothing while nothing is known against it.
    virtual AlertSilence Silence() const = 0;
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

// The module's entry: a new player, which the caller deletes.
inline constexpr char kMakeAlertPlayer[] = "ZentobaMakeAlertPlayer";
using MakeAlertPlayerFunction = AlertPlayer* (*)(AlertPlayerWarn warn);

// Tests: called by every player with what the audio output says it plays, before the sound's
// form is asked of it; a test makes the output say less than any it has (the tests' sound server
// says it plays every form the reader takes). An empty function: none.
inline constexpr char kSetOutputFormsProbe[] = "ZentobaSetOutputFormsProbe";
using SetOutputFormsProbeFunction = void (*)(std::function<void(OutputForms& said)> probe);
