/*
 * Tests ReadWaveSound, which turns the bytes of a WAV file into a WaveSound: rate, channels,
 * source bits, sample format, frame bytes, or an error text. It also tests OutputRefusal, which
 * checks a read sound against an OutputForms description of what an audio output plays. WaveMaker
 * builds files in either byte order, with chunk and RIFF sizes that can be overstated to probe the
 * bounds checks. The tests cover the shipped sound, every accepted PCM form and its frame bytes,
 * each refusal message, the rate bounds and the output check. A refused sound has its error set,
 * no frames and 0 channels.
 */
#include "alert_sound/wave_sound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_program_folder.h"

using namespace std::string_literals;

namespace {

// A WAV file made here, in either byte order: RIFF (little-endian) or RIFX (big-endian).
struct WaveMaker {
    // With big set, every number is written most significant byte first, as a RIFX file holds it.
    bool big = false;

    // Writes the low width bytes of value. 0x1234 with width 2 gives bytes 34 12 little-endian:
    // shift 0, then 8. Big-endian gives 12 34: shift 8, then 0.
    std::string Number(std::uint32_t value, int width) const {
        std::string bytes;
        for (int i = 0; i < width; ++i)
            bytes += static_cast<char>(value >> (8 * (big ? width - 1 - i : i)));
        return bytes;
    }
    // A chunk with its stated size (the body's own unless given) and its pad byte.
    std::string Chunk(const std::string& id, const std::string& body,
                      std::int64_t stated = -1) const {
        // A negative stated size means the body's own length. A larger one makes a chunk claim
        // bytes it lacks; the uint32 cast lets 0xFFFFFFFF be written as is.
        const auto size = static_cast<std::uint32_t>(stated < 0 ? body.size() : stated);
        // An odd body gets a zero pad byte that its stated size does not count. "INFOx" is stated
        // as 5 and followed by one pad.
        return id + Number(size, 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
    }
    std::string FmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                        std::uint16_t bits, int blockAlign = -1) const {
        // Block align defaults to channels times whole bytes per sample: 2 channels of 16 bits
        // give 4. 12 bits would give 1 per channel, so such cases pass the align themselves. The
        // byte rate is written as rate times align.
        const std::uint16_t align =
            blockAlign < 0 ? static_cast<std::uint16_t>(channels * (bits / 8)) : blockAlign;
        return Number(tag, 2) + Number(channels, 2) + Number(rate, 4) + Number(rate * align, 4) +
               Number(align, 2) + Number(bits, 2);
    }
    std::string Fmt(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) const {
        return Chunk("fmt ", FmtBody(1, channels, rate, bits));
    }
    // The extensible form, its sub-format PCM unless another tag is given.
    std::string Extensible(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                           std::uint16_t validBits, std::uint16_t subTag = 1) const {
        // Fixed bytes written after the sub-format tag. The length 14 is given because the string
        // holds zero bytes, which would end a plain C string.
        static const std::string tail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71",
                                      14);
        // After the plain 16-byte body come an extension size of 22, the valid bits, 4 zero bytes,
        // the sub-format tag and the fixed tail.
        return Chunk("fmt ", FmtBody(0xFFFE, channels, rate, bits) + Number(22, 2) +
                                 Number(validBits, 2) + Number(0, 4) + Number(subTag, 2) + tail);
    }
    // The RIFF chunk around the chunks, its size stated as theirs unless given.
    std::string File(const std::string& chunks, std::int64_t stated = -1) const {
        // The RIFF size counts "WAVE" plus the chunks. A 24-byte fmt chunk and a 12-byte data
        // chunk give 40, so the whole file is 48 bytes.
        const auto size = static_cast<std::uint32_t>(stated < 0 ? chunks.size() + 4 : stated);
        return (big ? "RIFX" : "RIFF") + Number(size, 4) + "WAVE" + chunks;
    }
};

// Each value is truncated to one byte, so values above 0x7F give the same byte as their char.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

// The sound shipped in res/: its frames are the file's data chunk as it stands, every one.
TEST(WaveSoundTest, TheShippedSoundIsItsDataChunkWhole) {
    const std::string file = TempProgramFolder::ReadFile(std::string(ZENTOBA_SOURCE_DIR) +
                                                         "/res/sound/order_push_sound1.wav");
    ASSERT_GT(file.size(), 44u);
    // "data" at offset 36 means the file has the 12-byte RIFF header and a 24-byte fmt chunk only.
    // The frames therefore start at byte 44.
    ASSERT_EQ(file.substr(36, 4), "data") << "a plain 44-byte header";
    const WaveSound sound = ReadWaveSound(file);
    ASSERT_TRUE(sound.Ok()) << sound.error;
    EXPECT_EQ(sound.rate, 22050);
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.sourceBits, 16);
    EXPECT_EQ(sound.sample, WaveSound::Sample::Int16);
    EXPECT_EQ(sound.frames, file.substr(44));
    // Mono 16-bit frames are 2 bytes each, so the frame count is the data length halved.
    EXPECT_EQ(sound.FrameCount(), (file.size() - 44) / 2);
    EXPECT_EQ(sound.Form(), "22050 Hz, 1 channel, 16-bit");
}

// Every PCM form that plays, each read into the frames the sound card is given: in the machine's
// byte order, 24 bits widened to 32, whatever chunks stand around "fmt " and "data".
TEST(WaveSoundTest, EachPcmFormReadsIntoItsFrames) {
    // le writes RIFF files and be writes RIFX files.
    const WaveMaker le, be{true};
    const struct {
        const char* name;
        std::string file;
        WaveSound::Sample sample;
        int channels, rate, bits;
        std::string frames;
    } cases[] = {
        {"8-bit unsigned stereo",
         le.File(le.Fmt(2, 8000, 8) + le.Chunk("data", Bytes({0x80, 0xFF, 0x00, 0x7F}))),
         WaveSound::Sample::UInt8, 2, 8000, 8, Bytes({0x80, 0xFF, 0x00, 0x7F})},
        {"16-bit mono",
         le.File(le.Fmt(1, 22050, 16) + le.Chunk("data", Bytes({0x34, 0x12, 0xCD, 0xAB}))),
         WaveSound::Sample::Int16, 1, 22050, 16, Bytes({0x34, 0x12, 0xCD, 0xAB})},
        {"24-bit mono, widened",
         le.File(le.Fmt(1, 48000, 24) + le.Chunk("data", Bytes({0x01, 0x02, 0x83}))),
         WaveSound::Sample::Int32, 1, 48000, 24, Bytes({0x00, 0x01, 0x02, 0x83})},
        {"32-bit stereo",
         le.File(le.Fmt(2, 44100, 32) + le.Chunk("data", Bytes({1, 2, 3, 4, 5, 6, 7, 8}))),
         WaveSound::Sample::Int32, 2, 44100, 32, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
        {"RIFX 16-bit",
         be.File(be.Fmt(1, 22050, 16) + be.Chunk("data", Bytes({0x12, 0x34, 0xAB, 0xCD}))),
         WaveSound::Sample::Int16, 1, 22050, 16, Bytes({0x34, 0x12, 0xCD, 0xAB})},
        {"RIFX 24-bit", be.File(be.Fmt(1, 22050, 24) + be.Chunk("data", Bytes({0x83, 0x02, 0x01}))),
         WaveSound::Sample::Int32, 1, 22050, 24, Bytes({0x00, 0x01, 0x02, 0x83})},
        {"RIFX 32-bit", be.File(be.Fmt(1, 22050, 32) + be.Chunk("data", Bytes({1, 2, 3, 4}))),
         WaveSound::Sample::Int32, 1, 22050, 32, Bytes({4, 3, 2, 1})},
        {"extensible 24-bit PCM",
         le.File(le.Extensible(1, 96000, 24, 20) + le.Chunk("data", Bytes({0x10, 0x20, 0x30}))),
         WaveSound::Sample::Int32, 1, 96000, 24, Bytes({0x00, 0x10, 0x20, 0x30})},
        {"chunks of odd size with their pad byte before and between",
         le.File(le.Chunk("LIST", "INFOx") + le.Fmt(1, 8000, 8) + le.Chunk("fact", "abc") +
                 le.Chunk("data", Bytes({1, 2, 3}))),
         WaveSound::Sample::UInt8, 1, 8000, 8, Bytes({1, 2, 3})},
        {"an odd data chunk last, its pad byte missing",
         le.File(le.Fmt(1, 8000, 8) + le.Chunk("data", Bytes({9})).substr(0, 9)),
         WaveSound::Sample::UInt8, 1, 8000, 8, Bytes({9})},
        {"a part frame at the end dropped",
         le.File(le.Fmt(2, 8000, 16) + le.Chunk("data", Bytes({1, 2, 3, 4, 5, 6}))),
         WaveSound::Sample::Int16, 2, 8000, 16, Bytes({1, 2, 3, 4})},
        {"what follows the RIFF chunk left alone",
         le.File(le.Fmt(1, 8000, 8) + le.Chunk("data", Bytes({7, 7}))) + "trailing junk",
         WaveSound::Sample::UInt8, 1, 8000, 8, Bytes({7, 7})},
        {"chunks after the data chunk never looked at",
         le.File(le.Fmt(1, 8000, 8) + le.Chunk("data", Bytes({5, 6})) +
                 le.Chunk("LIST", "", 0x7FFFFFF0)),
         WaveSound::Sample::UInt8, 1, 8000, 8, Bytes({5, 6})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WaveSound sound = ReadWaveSound(c.file);
        ASSERT_TRUE(sound.Ok()) << sound.error;
        EXPECT_EQ(sound.sample, c.sample);
        EXPECT_EQ(sound.channels, c.channels);
        EXPECT_EQ(sound.rate, c.rate);
        EXPECT_EQ(sound.sourceBits, c.bits);
        EXPECT_EQ(sound.frames, c.frames);
        // Whatever is read, the frames hold whole frames only.
        EXPECT_EQ(sound.frames.size() % sound.BytesPerFrame(), 0u);
    }
}

// Bytes that hold no sound to play, each with the reason the log gives: a chunk is taken at its
// stated size only where the bytes hold it whole, so no stated size reads past them.
TEST(WaveSoundTest, WhatHoldsNoPlayableSoundSaysWhy) {
    const WaveMaker le, be{true};
    // One fmt and one data chunk shared by the cases, so each case breaks only one thing.
    const std::string fmt = le.Fmt(1, 22050, 16);
    const std::string data = le.Chunk("data", Bytes({1, 2, 3, 4}));
    const struct {
        const char* name;
        std::string file;
        std::string error;
    } cases[] = {
        {"nothing", "", kNoWaveHeader},
        {"an MP3", "ID3\x04 an mp3, not a wave", kNoWaveHeader},
        {"RIFF of another form", "RIFF\x04\x00\x00\x00AVI "s, kNoWaveHeader},
        {"the header alone, cut", "RIFF\x04\x00\x00\x00WAV"s, kNoWaveHeader},
        {"the RIFF chunk cut short", le.File(fmt + data).substr(0, 40),
         "the RIFF chunk states 48 bytes, the file holds 40"},
        {"the RIFF chunk's size at its largest", le.File(fmt + data, 0xFFFFFFFF),
         "the RIFF chunk states 4294967303 bytes, the file holds 48"},
        {"a chunk's size at its largest", le.File(le.Chunk("LIST", "", 0xFFFFFFFF) + fmt + data),
         "the \"LIST\" chunk states 4294967295 bytes, its RIFF chunk holds 36 more"},
        {"the fmt chunk past the RIFF chunk", le.File(le.Chunk("fmt ", "", 0xFFFFFFF8)),
         "the \"fmt \" chunk states 4294967288 bytes, its RIFF chunk holds 0 more"},
        {"the data chunk past the RIFF chunk", le.File(fmt + le.Chunk("data", "ab", 3)),
         "the \"data\" chunk states 3 bytes, its RIFF chunk holds 2 more"},
        {"a chunk id of control bytes, named safely",
         le.File(le.Chunk(Bytes({'\n', 0, 'x', 0x7F}), "", 9)),
         "the \"??x?\" chunk states 9 bytes, its RIFF chunk holds 0 more"},
        {"a short fmt chunk", le.File(le.Chunk("fmt ", std::string(14, '\x01')) + data),
         "the fmt chunk holds 14 bytes, 16 at least"},
        {"floating point", le.File(le.Chunk("fmt ", le.FmtBody(3, 1, 22050, 32)) + data),
         "floating-point samples are not played"},
        {"ADPCM", le.File(le.Chunk("fmt ", le.FmtBody(2, 1, 22050, 4, 256)) + data),
         "format tag 2 (not PCM) is not played"},
        {"extensible, not PCM", le.File(le.Extensible(1, 22050, 16, 16, 3) + data),
         "the extensible format's samples are not PCM"},
        {"extensible, short", le.File(le.Chunk("fmt ", le.FmtBody(0xFFFE, 1, 22050, 16)) + data),
         "the fmt chunk of the extensible format is too short"},
        {"extensible, valid bits past the sample", le.File(le.Extensible(1, 22050, 16, 24) + data),
         "the extensible format's valid bits exceed its sample size"},
        {"extensible in RIFX", be.File(be.Extensible(1, 22050, 16, 16) + be.Chunk("data", "ab")),
         "an extensible format in a RIFX file is not played"},
        {"no channel", le.File(le.Chunk("fmt ", le.FmtBody(1, 0, 22050, 16, 2)) + data),
         "0 channels, 1 to 8 are played"},
        {"nine channels", le.File(le.Fmt(9, 22050, 16) + data), "9 channels, 1 to 8 are played"},
        {"12-bit", le.File(le.Chunk("fmt ", le.FmtBody(1, 1, 22050, 12, 2)) + data),
         "12-bit samples are not played"},
        {"a frame that does not fit",
         le.File(le.Chunk("fmt ", le.FmtBody(1, 2, 22050, 16, 2)) + data),
         "a frame of 2 bytes does not fit 2 channels of 16 bits"},
        {"two fmt chunks", le.File(fmt + fmt + data), "a second fmt chunk"},
        {"data before fmt", le.File(data + fmt), "the data chunk comes before the fmt chunk"},
        {"no data chunk", le.File(fmt + le.Chunk("LIST", "INFO")), "no data chunk"},
        {"no chunk at all", le.File(""), "no fmt chunk"},
        {"less than a frame", le.File(le.Fmt(2, 22050, 16) + le.Chunk("data", "abc")),
         "the data chunk holds no whole frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WaveSound sound = ReadWaveSound(c.file);
        EXPECT_FALSE(sound.Ok());
        EXPECT_EQ(sound.error, c.error);
        EXPECT_TRUE(sound.frames.empty());
        // A refused read leaves no frames and reports 0 channels.
        EXPECT_EQ(sound.channels, 0);
    }
}

// A rate outside 8,000 to 192,000 frames a second is no sound, whatever else the file holds:
// an audio output may say it plays it and end the process (Qt's PulseAudio output divides by
// zero under 50 Hz). Such a file is named with its form, which the log and staff are told.
TEST(WaveSoundTest, ARateOutsideThosePlayedIsRefusedWithItsForm) {
    const WaveMaker le, be{true};
    const std::string data = le.Chunk("data", Bytes({1, 2, 3, 4}));
    const struct {
        std::uint32_t rate;
        std::string form;
    } refused[] = {
        {0, "0 Hz, 1 channel, 16-bit"},
        {1, "1 Hz, 1 channel, 16-bit"},
        {20, "20 Hz, 1 channel, 16-bit"},
        {49, "49 Hz, 1 channel, 16-bit"},
        {50, "50 Hz, 1 channel, 16-bit"},
        {7999, "7999 Hz, 1 channel, 16-bit"},
        {192001, "192001 Hz, 1 channel, 16-bit"},
        {384000, "384000 Hz, 1 channel, 16-bit"},
        {0xFFFFFFFF, "4294967295 Hz, 1 channel, 16-bit"},
    };
    // The bounds are checked against the unsigned rate, so 0xFFFFFFFF is refused and printed as
    // 4294967295. Form is still filled when the rate is the only fault.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.rate);
        const WaveSound sound = ReadWaveSound(le.File(le.Fmt(1, c.rate, 16) + data));
        EXPECT_EQ(sound.error, "a rate of " + std::to_string(c.rate) +
                                   " frames a second is not played, 8000 to 192000 are");
        EXPECT_EQ(sound.Form(), c.form);
        EXPECT_TRUE(sound.frames.empty());
    }
    // A RIFX stereo 24-bit file with one 6-byte frame is refused for its rate alone, and Form
    // writes "channels" in the plural.
    const WaveSound stereo = ReadWaveSound(be.File(be.Fmt(2, 20, 24) + be.Chunk("data", "abcdef")));
    EXPECT_FALSE(stereo.Ok());
    EXPECT_EQ(stereo.Form(), "20 Hz, 2 channels, 24-bit");
    // A form faulty besides its rate is named by that fault alone.
    const WaveSound faulty = ReadWaveSound(le.File(le.Fmt(9, 20, 16) + data));
    EXPECT_EQ(faulty.error, "9 channels, 1 to 8 are played");
    // With a fault other than the rate, Form stays empty.
    EXPECT_EQ(faulty.Form(), "");
    // Both bounds, 8000 and 192000, are played.
    for (const std::uint32_t rate : {8000u, 192000u}) {
        SCOPED_TRACE(rate);
        const WaveSound sound = ReadWaveSound(le.File(le.Fmt(1, rate, 16) + data));
        ASSERT_TRUE(sound.Ok()) << sound.error;
        EXPECT_EQ(sound.rate, rate);
        EXPECT_EQ(sound.frames, Bytes({1, 2, 3, 4}));
    }
}

// What an audio output says it plays is asked before the sound is handed to it: a sound outside
// its rates, its channel counts or its sample formats is refused, with what it plays.
TEST(WaveSoundTest, AFormTheOutputDoesNotPlayIsRefused) {
    const WaveMaker le;
    // 24 data bytes divide into whole frames for every form used here (1, 2, 4 or 6 bytes a
    // frame), so each sound reads.
    const auto sound = [&](std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
        return ReadWaveSound(
            le.File(le.Fmt(channels, rate, bits) + le.Chunk("data", std::string(24, '\x01'))));
    };
    // Rate and channel ranges include their ends. Each sample format has its own flag.
    OutputForms output;
    output.lowestRate = 8000;
    output.highestRate = 48000;
    output.fewestChannels = 1;
    output.mostChannels = 2;
    output.uint8 = output.int16 = true;
    const struct {
        const char* name;
        WaveSound sound;
        std::string refusal;
    } cases[] = {
        {"its own form", sound(1, 22050, 16), ""},
        {"the lowest rate", sound(2, 8000, 8), ""},
        {"the highest rate", sound(1, 48000, 16), ""},
        {"a rate above", sound(1, 48001, 16), "it plays 8000 to 48000 Hz"},
        {"a rate far above", sound(1, 192000, 16), "it plays 8000 to 48000 Hz"},
        {"more channels", sound(3, 22050, 16), "it plays 1 to 2 channels"},
        {"32-bit samples", sound(1, 22050, 32), "it takes no 32-bit samples"},
        {"24-bit samples, played as 32", sound(2, 22050, 24), "it takes no 32-bit samples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.sound.Ok()) << c.sound.error;
        EXPECT_EQ(OutputRefusal(c.sound, output), c.refusal);
    }
    OutputForms above = output;
    above.lowestRate = 11025;
    EXPECT_EQ(OutputRefusal(sound(1, 8000, 16), above), "it plays 11025 to 48000 Hz");
    OutputForms noneOfThem;
    // A default OutputForms refuses everything; its rates read as 0 to 0.
    EXPECT_EQ(OutputRefusal(sound(1, 8000, 16), noneOfThem), "it plays 0 to 0 Hz");
    OutputForms eightBitless = output;
    eightBitless.uint8 = false;
    // Clearing uint8 refuses an 8-bit sound that the full forms accept.
    EXPECT_EQ(OutputRefusal(sound(1, 8000, 8), eightBitless), "it takes no 8-bit samples");
}

}  // namespace
