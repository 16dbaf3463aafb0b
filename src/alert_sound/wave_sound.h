#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The rates a sound is played at, in frames a second: from the telephone's to the highest that
// sound cards take. An audio output's own figures are no guard below: Qt's PulseAudio output
// says it plays 1 to 384,000 Hz and ends the process with a division by zero under 50 Hz.
inline constexpr int kLowestPlayedRate = 8000;
inline constexpr int kHighestPlayedRate = 192000;

// A sound read from the bytes of a WAV file: the PCM forms of RIFF WAVE (8-bit unsigned, 16-,
// 24- and 32-bit signed, any number of channels up to 8, kLowestPlayedRate to
// kHighestPlayedRate frames a second; the plain format tag and its "extensible" form with the
// PCM sub-format; RIFF little-endian and RIFX big-endian). Every chunk is taken at its stated
// size only where the bytes hold it whole: a chunk that runs past its RIFF chunk or past the
// bytes, a "fmt " chunk too short for its form, a "data" chunk before "fmt ", or a form the
// sound card is not given (compressed, floating point, 12-bit, a rate outside those played) is
// no sound. Pure C++: the alert-sound module plays what this gives, its tests and fuzzing read
// with it.
struct WaveSound {
    enum class Sample { UInt8, Int16, Int32 };

    // The form the frames are in: 24-bit samples are widened to 32 bits (the low byte zero).
    Sample sample = Sample::Int16;
    int channels = 0;
    std::int64_t rate = 0;  // frames a second (a refused one as the file states it)
    int sourceBits = 0;     // the file's bits per sample (8, 16, 24, 32)
    // Whole frames in the machine's byte order; a part frame at the end of the data is dropped.
    std::string frames;
    // Why the bytes are no sound, for the log ("no RIFF WAVE header", "the data chunk runs
    // past the end of the file", ...); empty when they are one. A sound whose rate is not
    // played keeps its form (rate, channels, bits) beside the error, and no frames.
    std::string error;

    bool Ok() const { return error.empty(); }
    // The form as the log names it, "22050 Hz, 1 channel, 16-bit"; empty while none was read.
    std::string Form() const;
    int BytesPerSample() const;
    std::size_t BytesPerFrame() const {
        return static_cast<std::size_t>(channels) * BytesPerSample();
    }
    std::size_t FrameCount() const;
};

// The error of bytes that are no WAV file at all.
inline constexpr char kNoWaveHeader[] = "no RIFF WAVE header";

// What an audio output says it plays.
struct OutputForms {
    int lowestRate = 0, highestRate = 0;
    int fewestChannels = 0, mostChannels = 0;
    bool uint8 = false, int16 = false, int32 = false;
};

// Why an audio output that plays `forms` cannot play the sound, for the log ("it plays 8000 to
// 48000 Hz"); empty when it can.
[[nodiscard]] std::string OutputRefusal(const WaveSound& sound, const OutputForms& forms);

// The sound in the bytes of a WAV file; Ok() false with the reason when they hold none that can
// be played (no frames at all counts as none).
[[nodiscard]] WaveSound ReadWaveSound(std::string_view bytes);
