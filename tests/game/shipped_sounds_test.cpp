// The game's own sounds, every one listed under [sounds] in the shipped
// "factory.txt", decoded by libmpg123 as the game decodes them: each is
// centred on silence (a constant offset would take the whole mix off centre
// and clip it sooner in dense play), clearly audible and never clipped.
#include "core/Config.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::filesystem::path assets = ASSETS_FOLDER;

// Largest mean of a channel, and the range of the peak, in full scale.
constexpr double most_offset = 0.005;
constexpr double least_peak = 0.25;
constexpr double most_peak = 0.99;
constexpr double full_scale = 32768;

struct Decoded {
    bool ok = false;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
};

Decoded decode_mp3(const std::string& path) {
    Decoded decoded;
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (!handle) return decoded;
    // 16-bit samples at whatever rate and channels the file has.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    long rate = 0;
    int encoding = 0;
    if (mpg123_open(handle, path.c_str()) == MPG123_OK &&
        mpg123_getformat(handle, &rate, &decoded.channels, &encoding) == MPG123_OK &&
        encoding == MPG123_ENC_SIGNED_16) {
        unsigned char buffer[16384];
        size_t got = 0;
        int result = MPG123_OK;
        while ((result = mpg123_read(handle, buffer, sizeof buffer, &got)) == MPG123_OK ||
               result == MPG123_NEW_FORMAT || (result == MPG123_DONE && got > 0)) {
            const auto* frames = reinterpret_cast<const int16_t*>(buffer);
            decoded.samples.insert(decoded.samples.end(), frames, frames + got / sizeof(int16_t));
            if (result == MPG123_DONE) break;
        }
        decoded.ok = result == MPG123_DONE && !decoded.samples.empty();
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return decoded;
}

TEST(ShippedSounds, EveryOneIsCentredAudibleAndUnclipped) {
    ASSERT_EQ(MPG123_OK, mpg123_init());
    Config factory;
    ASSERT_TRUE(factory.load((assets / "factory.txt").c_str()));
    const Config::Section* sounds = factory.find_section("sounds");
    ASSERT_NE(nullptr, sounds);
    ASSERT_FALSE(sounds->empty());
    for (const auto& [name, file] : *sounds) {
        const std::string path = (assets / file.to_std_string()).string();
        const Decoded decoded = decode_mp3(path);
        ASSERT_TRUE(decoded.ok) << path;
        for (int channel = 0; channel < decoded.channels; ++channel) {
            double sum = 0;
            int peak = 0;
            size_t count = 0;
            for (size_t i = channel; i < decoded.samples.size(); i += decoded.channels) {
                sum += decoded.samples[i];
                peak = std::max(peak, std::abs(int{decoded.samples[i]}));
                ++count;
            }
            const std::string what = path + " channel " + std::to_string(channel);
            EXPECT_LE(std::fabs(sum / static_cast<double>(count) / full_scale), most_offset)
                << what;
            EXPECT_GE(peak / full_scale, least_peak) << what;
            EXPECT_LE(peak / full_scale, most_peak) << what;
        }
    }
    mpg123_exit();
}

}  // namespace
