/*
 * Writes a track as a 16-bit stereo PCM WAV file: a 44-byte RIFF header, then the left and right
 * samples interleaved, all little-endian. Prints and returns false when the file cannot be opened;
 * a failed close also returns false.
 */
#include "wav_writer.h"

#include <cstdint>
#include <cstdio>

bool write_wav(const Track& track, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::printf("[!] make_assets: could not write \"%s\"\n", path.c_str());
        return false;
    }
    // Bytes go out lowest first, as WAV requires, whatever the host's byte order.
    auto u32 = [&](uint32_t v) {
        unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, file);
    };
    auto u16 = [&](uint16_t v) {
        unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, file);
    };
    const uint32_t data_bytes = uint32_t(track.length() * 4);
    std::fwrite("RIFF", 1, 4, file);
    // This size counts what follows: "WAVE", the 8-byte fmt header, its 16 bytes and the 8-byte
    // data header make 36.
    u32(36 + data_bytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    u32(16);
    u16(1);  // PCM
    u16(2);  // stereo
    u32(kRate);
    u32(kRate * 4);  // bytes per second
    u16(4);          // bytes per frame
    u16(16);         // bits per sample
    std::fwrite("data", 1, 4, file);
    u32(data_bytes);
    auto sample = [](float v) {
        // Clamps to [-1, 1] and rounds half away from zero, so 0.5 becomes 16384. The int16 cast
        // keeps the two's complement bits.
        return uint16_t(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
    };
    for (size_t i = 0; i < track.length(); ++i) {
        u16(sample(track.left[i]));
        u16(sample(track.right[i]));
    }
    bool ok = std::fclose(file) == 0;
    if (ok) std::printf("%s  %.3f s\n", path.c_str(), double(track.length()) / kRate);
    return ok;
}
