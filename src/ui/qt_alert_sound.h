#pragma once
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "alert_sound/alert_player.h"
#include "core/alert_sound.h"
#include "os/folder_file.h"

// The new-order sound of Zentoba Plus: the file read through the one opener (os/folder_file.h,
// at most kSoundFileBound bytes, a link followed), its bytes handed to the alert-sound module's
// player, the module opened at the first alert that has a sound to hand it. While the file is
// the same one (its device, inode, size and change time, looked at before anything is read) it
// is not read again: the player plays what it decoded of it. Made and used on the GUI thread.
// Nothing waits: a FIFO, a device or a folder at the sound's path is never opened, nor is one
// put there between the look and the open read, and a file past the bound is not read at all.
// Such a file, a missing one, or one the system refuses leaves the alert silent: one WARNING
// line per file and cause, and the cause given to staff. A module that cannot be opened leaves
// every alert silent: the cause is logged once, as an ERROR, and given to staff as the silence
// cause. The player's own causes of silence (no WAV it can play, a form the output is not
// given, no audio output) are its own.
class QtAlertSound : public AlertSound {
  public:
    // module: the module's file; empty for "zentoba-alert-sound.so" beside the executable.
    explicit QtAlertSound(std::string module = {});
    ~QtAlertSound() override;
    QtAlertSound(const QtAlertSound&) = delete;
    QtAlertSound& operator=(const QtAlertSound&) = delete;

    void PlayLoop(const std::string& path) override;
    void Stop() override;
    AlertSilence Silence() const override;

    // What it plays now: the file, and whether it was asked to play it; the form and the stream
    // of frames the player gives the audio output (AlertPlayer::Form, Feed).
    const std::string& Source() const;
    bool IsLooping() const;
    std::string Form() const;
    QIODevice* Feed() const;

  private:
    // The player, the module opened by the first call; null when it cannot be.
    AlertPlayer* Player();
    // The file's own cause of silence: its WARNING once, and the cause staff are told.
    void FileSilent(const std::string& warning, const std::string& cause);

    // Which file the player was handed last: one whose identity has not changed since holds
    // the same bytes.
    struct Handed {
        std::string path;
        unsigned long long device = 0, inode = 0, size = 0, ctimeNs = 0;

        bool operator==(const Handed&) const = default;
    };
    static Handed HandedOf(const std::string& path, const FolderFile& file);

    std::string m_module;
    bool m_opened = false;
    std::unique_ptr<AlertPlayer> m_player;
    std::optional<Handed> m_handed;
    AlertSilence m_failure;  // what staff are told when the module cannot be opened
    std::set<std::string> m_warned;
    AlertSilence m_fileSilence;  // why the last file asked for was not handed to the player
};
