// The alert-sound module's WAV reader (alert_sound/wave_sound.h), which reads whatever stands in
// the sound's file: any bytes are read without a fault, and what reads as a sound holds whole
// frames of its form at a rate that is played, never more than the bytes gave (24-bit samples
// widen to 32).
#include <cstdlib>

#include "alert_sound/wave_sound.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const WaveSound sound = ReadWaveSound(input.Text());
    if (!sound.Ok()) {
        if (!sound.frames.empty()) std::abort();
        return 0;
    }
    if (sound.channels < 1 || sound.channels > 8 || sound.rate < kLowestPlayedRate ||
        sound.rate > kHighestPlayedRate || sound.frames.empty() ||
        sound.frames.size() % sound.BytesPerFrame() != 0 || sound.frames.size() > size / 3 * 4)
        std::abort();
    return 0;
}
