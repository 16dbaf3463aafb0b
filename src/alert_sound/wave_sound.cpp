/*
 * Decodes the bytes of a RIFF or RIFX WAVE file into PCM frames that an audio output can play, and
 * judges whether an output's stated forms can take them. ReadWaveSound walks the chunks after the
 * 12-byte header and checks each stated size against the RIFF chunk before reading its body. The
 * first "fmt " chunk fills in the sound's form through ReadFormat, and the first "data" chunk
 * after it is turned into frames in the machine's byte order by TakeFrames, which ends the walk.
 * Bytes reads every multi-byte field in the file's own byte order, so the same offsets serve both
 * RIFF and RIFX. Any failure gives a sound with an error, and only a refused rate keeps its form.
 */
#include "alert_sound/wave_sound.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// The PCM sub-format of the extensible form, after its first two bytes (the format tag 1):
// 00000001-0000-0010-8000-00aa00389b71 as RIFF stores it.
constexpr unsigned char kPcmSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMostChannels = 8;

// The file's bytes, read in its byte order.
class Bytes {
  public:
    Bytes(std::string_view bytes, bool bigEndian) : m_bytes(bytes), m_big(bigEndian) {}

    // Assembles `width` bytes from `at` into one value: bytes 0x12 0x34 read as 0x1234 in RIFX and
    // as 0x3412 in RIFF. The caller must ensure that `at + width` lies within the bytes.
    std::uint32_t Read(std::size_t at, int width) const {
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i) {
            const auto byte = static_cast<unsigned char>(m_bytes[at + i]);
            value |= std::uint32_t{byte} << (8 * (m_big ? width - 1 - i : i));
        }
        return value;
    }
    std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(Read(at, 2)); }
    std::uint32_t U32(std::size_t at) const { return Read(at, 4); }
    bool BigEndian() const { return m_big; }

  private:
    std::string_view m_bytes;
    bool m_big;
};

// A chunk's id as a log line may hold it: what is no printable ASCII shows as '?'.
std::string ChunkName(std::string_view id) {
    std::string name;
    // Any byte outside 0x20..0x7E, including the high bytes of UTF-8, becomes '?', so the name is
    // always four printable characters.
    for (char c : id) name += c >= 0x20 && c < 0x7f ? c : '?';
    return '"' + name + '"';
}

// The form of the "fmt " chunk whose body starts at `at` and holds `size` bytes; an error when
// it is none the sound card is given.
std::string ReadFormat(std::string_view file, const Bytes& in, std::size_t at, std::uint32_t size,
                       WaveSound& sound) {
    // The plain PCM header is 16 bytes: tag, channels, rate, byte rate, block align and bits.
    // Anything shorter cannot be read at the fixed offsets below.
    if (size < 16) return "the fmt chunk holds " + std::to_string(size) + " bytes, 16 at least";
    const std::uint16_t tag = in.U16(at);
    if (tag == kFormatExtensible) {
        if (in.BigEndian()) return "an extensible format in a RIFX file is not played";
        // The extension must be 22 bytes (at + 16) and the chunk at least 40 bytes long, because
        // the sub-format is compared up to offset 40.
        if (size < 40 || in.U16(at + 16) < 22)
            return "the fmt chunk of the extensible format is too short";
        if (in.U16(at + 24) != kFormatPcm ||
            std::memcmp(file.data() + at + 26, kPcmSubFormatTail, sizeof kPcmSubFormatTail) != 0)
            return "the extensible format's samples are not PCM";
        // Valid bits (at + 18) larger than the container's bits (at + 14) are refused; fewer are
        // accepted, and the samples are played at the container width.
        if (in.U16(at + 18) > in.U16(at + 14))
            return "the extensible format's valid bits exceed its sample size";
    } else if (tag == kFormatFloat) {
        return "floating-point samples are not played";
    } else if (tag != kFormatPcm) {
        return "format tag " + std::to_string(tag) + " (not PCM) is not played";
    }
    const std::uint16_t channels = in.U16(at + 2);
    const std::uint32_t rate = in.U32(at + 4);
    const std::uint16_t blockAlign = in.U16(at + 12);
    const std::uint16_t bits = in.U16(at + 14);
    if (channels < 1 || channels > kMostChannels)
        return std::to_string(channels) + " channels, 1 to " + std::to_string(kMostChannels) +
               " are played";
    switch (bits) {
        case 8:
            sound.sample = WaveSound::Sample::UInt8;
            break;
        case 16:
            sound.sample = WaveSound::Sample::Int16;
            break;
        case 24:
        case 32:
            sound.sample = WaveSound::Sample::Int32;
            break;
        default:
            return std::to_string(bits) + "-bit samples are not played";
    }
    // The block align must equal one whole frame: 2 channels of 24 bits need 6 bytes. TakeFrames
    // relies on this frame size.
    if (blockAlign != channels * (bits / 8))
        return "a frame of " + std::to_string(blockAlign) + " bytes does not fit " +
               std::to_string(channels) + " channels of " + std::to_string(bits) + " bits";
    // Whole but for its rate, the form is named with the refusal (the caller keeps it).
    sound.channels = channels;
    sound.rate = rate;
    sound.sourceBits = bits;
    if (rate < kLowestPlayedRate || rate > kHighestPlayedRate)
        return "a rate of " + std::to_string(rate) + " frames a second is not played, " +
               std::to_string(kLowestPlayedRate) + " to " + std::to_string(kHighestPlayedRate) +
               " are";
    return {};
}

// The whole frames of the data chunk, in the machine's byte order.
void TakeFrames(std::string_view file, const Bytes& in, std::size_t at, std::uint32_t size,
                WaveSound& sound) {
    // The file's frame size is never zero here, because channels are at least 1 and bits are 8,
    // 16, 24 or 32. For example, 16-bit stereo with a data size of 1001 gives 4-byte frames, 250
    // frames and 1000 bytes kept.
    const std::size_t fileFrame = static_cast<std::size_t>(sound.channels) * (sound.sourceBits / 8);
    const std::size_t count = size / fileFrame;
    const std::size_t samples = count * static_cast<std::size_t>(sound.channels);
    // This is true when the file's byte order matches the machine's, so 16- and 32-bit samples can
    // be copied as they are.
    const bool fileOrder = in.BigEndian() == (std::endian::native == std::endian::big);
    // 8-bit samples have no byte order, so they are always copied. A 24-bit sample must always be
    // widened, and other widths are converted one by one only when the byte order differs.
    if (sound.sourceBits == 8 || (sound.sourceBits != 24 && fileOrder)) {
        sound.frames.assign(file.data() + at, count * fileFrame);
        return;
    }
    const int width = sound.sourceBits / 8;
    const int out = sound.BytesPerSample();
    sound.frames.resize(samples * static_cast<std::size_t>(out));
    char* to = sound.frames.data();
    for (std::size_t i = 0; i < samples; ++i, to += out) {
        const std::uint32_t raw = in.Read(at + i * width, width);
        if (out == 2) {
            const auto value = static_cast<std::uint16_t>(raw);
            std::memcpy(to, &value, 2);
        } else {
            // 24 bits widened: the sample's top byte becomes the top byte of 32.
            const std::uint32_t value = width == 3 ? raw << 8 : raw;
            std::memcpy(to, &value, 4);
        }
    }
}

}  // namespace

int WaveSound::BytesPerSample() const {
    switch (sample) {
        case Sample::UInt8:
            return 1;
        case Sample::Int16:
            return 2;
        case Sample::Int32:
            return 4;
    }
    return 0;
}

std::string WaveSound::Form() const {
    // An empty form marks a sound whose format was never accepted. The player relies on this to
    // tell a bad format apart from a refused rate.
    if (channels == 0) return {};
    return std::to_string(rate) + " Hz, " + std::to_string(channels) +
           (channels == 1 ? " channel, " : " channels, ") + std::to_string(sourceBits) + "-bit";
}

// Checks run in the order rate, channels, sample type, and the first mismatch is the one reported.
std::string OutputRefusal(const WaveSound& sound, const OutputForms& forms) {
    if (sound.rate < forms.lowestRate || sound.rate > forms.highestRate)
        return "it plays " + std::to_string(forms.lowestRate) + " to " +
               std::to_string(forms.highestRate) + " Hz";
    if (sound.channels < forms.fewestChannels || sound.channels > forms.mostChannels)
        return "it plays " + std::to_string(forms.fewestChannels) + " to " +
               std::to_string(forms.mostChannels) + " channels";
    const bool takes = sound.sample == WaveSound::Sample::UInt8   ? forms.uint8
                       : sound.sample == WaveSound::Sample::Int16 ? forms.int16
                                                                  : forms.int32;
    // The bits come from the stored sample type, so a 24-bit file is reported here as 32-bit.
    if (!takes) return "it takes no " + std::to_string(sound.BytesPerSample() * 8) + "-bit samples";
    return {};
}

std::size_t WaveSound::FrameCount() const {
    const std::size_t frame = BytesPerFrame();
    // A sound with no form has zero bytes per frame, so zero is returned instead of dividing by
    // zero.
    return frame ? frames.size() / frame : 0;
}

WaveSound ReadWaveSound(std::string_view file) {
    WaveSound sound;
    const auto fail = [&](std::string why) {
        WaveSound none;
        none.error = std::move(why);
        return none;
    };
    // Twelve bytes are needed for the ID, the RIFF size and "WAVE". Anything else is the plain
    // "not a WAV file" case.
    if (file.size() < 12 || (file.substr(0, 4) != "RIFF" && file.substr(0, 4) != "RIFX") ||
        file.substr(8, 4) != "WAVE")
        return fail(kNoWaveHeader);
    const Bytes in(file, file.substr(0, 4) == "RIFX");
    // Every size is taken in 64 bits: no stated size wraps an offset.
    const std::uint64_t riffEnd = 8 + std::uint64_t{in.U32(4)};
    // A RIFF chunk that is larger than the file is refused. A file with trailing bytes after it is
    // accepted, and those bytes are ignored.
    if (riffEnd > file.size())
        return fail("the RIFF chunk states " + std::to_string(riffEnd) + " bytes, the file holds " +
                    std::to_string(file.size()));
    bool haveFormat = false;
    std::uint64_t at = 12;
    // The loop goes on only while a whole 8-byte chunk header fits inside the RIFF chunk.
    while (at + 8 <= riffEnd) {
        const std::string_view id = file.substr(static_cast<std::size_t>(at), 4);
        const std::uint32_t size = in.U32(static_cast<std::size_t>(at + 4));
        const std::uint64_t body = at + 8;
        // The check subtracts, so the 64-bit sum is never formed. A size of 0xFFFFFFFF near the
        // end is refused rather than wrapping.
        if (size > riffEnd - body)
            return fail("the " + ChunkName(id) + " chunk states " + std::to_string(size) +
                        " bytes, its RIFF chunk holds " + std::to_string(riffEnd - body) + " more");
        if (id == "fmt ") {
            if (haveFormat) return fail("a second fmt chunk");
            if (std::string why = ReadFormat(file, in, static_cast<std::size_t>(body), size, sound);
                !why.empty()) {
                // A form refused before the channels were stored leaves nothing worth keeping, so
                // a bare error sound is returned.
                if (sound.channels == 0) return fail(std::move(why));
                sound.error = std::move(why);
                return sound;
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) return fail("the data chunk comes before the fmt chunk");
            TakeFrames(file, in, static_cast<std::size_t>(body), size, sound);
            // A data chunk shorter than one frame leaves no frames. This counts as no sound, so
            // LoopedFrames never loops over an empty string.
            if (sound.frames.empty()) return fail("the data chunk holds no whole frame");
            return sound;
        }
        // A chunk of an odd size is followed by a pad byte.
        at = body + size + (size & 1);
    }
    // Unknown chunks are skipped until a data chunk ends the walk. Reaching the end of the RIFF
    // chunk first means one of the two required chunks is missing.
    return fail(haveFormat ? "no data chunk" : "no fmt chunk");
}
