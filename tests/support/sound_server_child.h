#pragma once
#include <string>

// One test of this program run again in a child with a PulseAudio server of its own
// (pulseaudio, which scripts/install-deps installs) as its sound server: the server's one output
// writes what it plays into a FIFO (ZENTOBA_PLAYED in the child's environment) as 16-bit mono
// samples at `rate` frames a second, so that what was played is read back as it was played.
// The child connects to the server at its first use of the audio devices, as a program does.
struct SoundServerChild {
    bool ran = false;    // false: no pulseaudio here
    int status = -1;     // the child's exit status, as pclose gives it
    std::string output;  // the child's, or the server's log when it never listened
    // The child ran and its one test passed.
    bool Passed() const;
};

SoundServerChild RunTestOnSoundServer(const std::string& test, int rate);
