#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A number as RIFF stores it.
inline std::string LittleEndian(std::uint32_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

// A plain PCM WAV (a 44-byte header) at `rate` of `channels` samples of `bits` bits a frame, its
// data chunk `data`.
inline std::string PcmWave(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits,
                           const std::string& data) {
    const std::uint32_t align = channels * (bits / 8u);
    return "RIFF" + LittleEndian(static_cast<std::uint32_t>(36 + data.size()), 4) + "WAVEfmt " +
           LittleEndian(16, 4) + LittleEndian(1, 2) + LittleEndian(channels, 2) +
           LittleEndian(rate, 4) + LittleEndian(rate * align, 4) + LittleEndian(align, 2) +
           LittleEndian(bits, 2) + "data" +
           LittleEndian(static_cast<std::uint32_t>(data.size()), 4) + data;
}

// A 16-bit mono WAV at `rate` of `samples` samples, none of them silence: what is heard of it is
// told from what a sound server plays where its output was not fed.
inline std::string MonoWave(std::uint32_t rate, std::size_t samples) {
    std::string data;
    for (std::size_t i = 0; i < samples; ++i)
        data += LittleEndian(static_cast<std::uint32_t>(1 + (i * 7919) % 65000), 2);
    return PcmWave(rate, 1, 16, data);
}
