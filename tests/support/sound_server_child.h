#pragma once
#include <sys/types.h>

#include <string>

// A PulseAudio server of the test's own (pulseaudio, which scripts/install-deps installs), with
// its own home and runtime folder, so that nothing of the machine's sound set-up is read or
// written: its one output writes what it plays into a FIFO (Played()) as 16-bit mono samples at
// `rate` frames a second, so that what was played is read back as it was played. A process
// reaches it with PULSE_SERVER=Address() in its environment, at its first use of the audio
// devices. Ended with the object.
class SoundServer {
  public:
    explicit SoundServer(int rate);
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    bool Installed() const { return m_installed; }  // false: no pulseaudio here
    bool Listening() const { return m_listening; }
    std::string Address() const { return "unix:" + m_folder + "/native"; }
    std::string Played() const { return m_folder + "/played"; }
    // The server's own log, for a failure's message.
    std::string Log() const;

  private:
    bool m_installed = false;
    bool m_listening = false;
    std::string m_folder;
    pid_t m_pid = -1;
    bool m_ended = true;
};

// One test of this program run again in a child with a SoundServer at `rate`: the child has
// ZENTOBA_PLAYED (the server's FIFO) and ZENTOBA_PLAYED_RATE in its environment.
struct SoundServerChild {
    bool ran = false;    // false: no pulseaudio here
    int status = -1;     // the child's exit status, as pclose gives it
    std::string output;  // the child's, or the server's log when it never listened
    // The child ran and its one test passed.
    bool Passed() const;
};

SoundServerChild RunTestOnSoundServer(const std::string& test, int rate);
