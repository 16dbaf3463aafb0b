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
    bool big = false;

    std::string Number(std::uint32_t value, int width) const {
        std::string bytes;
        for (int i = 0; i < width; ++i)
            bytes += static_cast<char>(value >> (8 * (big ? width - 1 - i : i)));
        return bytes;
    }
    // A chunk with its stated size (the body's own unless given) and its pad byte.
    std::string Chunk(const std::string& id, const std::string& body,
                      std::int64_t stated = -1) const {
        const auto size = static_cast<std::uint32_t>(stated < 0 ? body.size() : stated);
        return id + Number(size, 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
    }
    std::string FmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                        std::uint16_t bits, int blockAlign = -1) const {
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
        static const std::string tail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71",
                                      14);
        return Chunk("fmt ", FmtBody(0xFFFE, channels, rate, bits) + Number(22, 2) +
                                 Number(validBits, 2) + Number(0, 4) + Number(subTag, 2) + tail);
    }
    // The RIFF chunk around the chunks, its size stated as theirs unless given.
    std::string File(const std::string& chunks, std::int64_t stated = -1) const {
        const auto size = static_cast<std::uint32_t>(stated < 0 ? chunks.size() + 4 : stated);
        return (big ? "RIFX" : "RIFF") + Number(size, 4) + "WAVE" + chunks;
    }
};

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
    ASSERT_EQ(file.substr(36, 4), "data") << "a plain 44-byte header";
    const WaveSound sound = ReadWaveSound(file);
    ASSERT_TRUE(sound.Ok()) << sound.error;
    EXPECT_EQ(sound.rate, 22050);
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.sourceBits, 16);
    EXPECT_EQ(sound.sample, WaveSound::Sample::Int16);
    EXPECT_EQ(sound.frames, file.substr(44));
    EXPECT_EQ(sound.FrameCount(), (file.size() - 44) / 2);
}

// Every PCM form that plays, each read into the frames the sound card is given: in the machine's
// byte order, 24 bits widened to 32, whatever chunks stand around "fmt " and "data".
TEST(WaveSoundTest, EachPcmFormReadsIntoItsFrames) {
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
        EXPECT_EQ(sound.frames.size() % sound.BytesPerFrame(), 0u);
    }
}

// Bytes that hold no sound to play, each with the reason the log gives: a chunk is taken at its
// stated size only where the bytes hold it whole, so no stated size reads past them.
TEST(WaveSoundTest, WhatHoldsNoPlayableSoundSaysWhy) {
    const WaveMaker le, be{true};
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
        {"no rate", le.File(le.Fmt(1, 0, 16) + data), "a rate of 0 frames a second is not played"},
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
        EXPECT_EQ(sound.channels, 0);
    }
}

}  // namespace
