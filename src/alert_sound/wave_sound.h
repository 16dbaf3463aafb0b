#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// A sound read from the bytes of a WAV file: the PCM forms of RIFF WAVE (8-bit unsigned, 16-,
// 24- and 32-bit signed, any number of channels up to 8; the plain format tag and its
// "extensible" form with the PCM sub-format; RIFF little-endian and RIFX big-endian). Every
// chunk is taken at its stated size only where the bytes hold it whole: a chunk that runs past
// its RIFF chunk or past the bytes, a "fmt " chunk too short for its form, a "data" chunk before
// "fmt ", or a form the sound card is not given (compressed, floating point, 12-bit) is no
// sound. Pure C++: the alert-sound module plays what this gives, its tests and fuzzing read
// with it.
struct WaveSound {
    enum class Sample { UInt8, Int16, Int32 };

    // The form the frames are in: 24-bit samples are widened to 32 bits (the low byte zero).
    Sample sample = Sample::Int16;
    int channels = 0;
    int rate = 0;        // frames a second
    int sourceBits = 0;  // the file's bits per sample (8, 16, 24, 32)
    // Whole frames in the machine's byte order; a part frame at the end of the data is dropped.
    std::string frames;
    // Why the bytes are no sound, for the log ("no RIFF WAVE header", "the data chunk runs
    // past the end of the file", ...); empty when they are one.
    std::string error;

    bool Ok() const { return error.empty(); }
    int BytesPerSample() const;
    std::size_t BytesPerFrame() const {
        return static_cast<std::size_t>(channels) * BytesPerSample();
    }
    std::size_t FrameCount() const;
};

// The error of bytes that are no WAV file at all.
inline constexpr char kNoWaveHeader[] = "no RIFF WAVE header";

// The sound in the bytes of a WAV file; Ok() false with the reason when they hold none that can
// be played (no frames at all counts as none).
[[nodiscard]] WaveSound ReadWaveSound(std::string_view bytes);
