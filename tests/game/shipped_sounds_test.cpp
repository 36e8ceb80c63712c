// The game's own sounds, every one listed under [sounds] in the shipped
// "factory.txt", decoded by libmpg123 as the game decodes them: each is
// centred on silence (a constant offset would take the whole mix off centre
// and clip it sooner in dense play), clearly audible and never clipped.
#include "core/Config.h"
#include "tests/audio/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

TEST(ShippedSounds, EveryOneIsCentredAudibleAndUnclipped) {
    Config factory;
    ASSERT_TRUE(factory.load((assets / "factory.txt").c_str()));
    const Config::Section* sounds = factory.find_section("sounds");
    ASSERT_NE(nullptr, sounds);
    ASSERT_FALSE(sounds->empty());
    for (const auto& [name, file] : *sounds) {
        const std::string path = (assets / file.to_std_string()).string();
        const std::vector<FormatRun> runs = mp3_reference_runs(path);
        ASSERT_FALSE(runs.empty()) << path;
        for (const FormatRun& run : runs) {
            std::vector<int16_t> samples(run.samples.size() / sizeof(int16_t));
            ASSERT_FALSE(samples.empty()) << path;
            std::memcpy(samples.data(), run.samples.data(), samples.size() * sizeof(int16_t));
            for (int channel = 0; channel < run.channels; ++channel) {
                double sum = 0;
                int peak = 0;
                size_t count = 0;
                for (size_t i = static_cast<size_t>(channel); i < samples.size();
                     i += static_cast<size_t>(run.channels)) {
                    sum += samples[i];
                    peak = std::max(peak, std::abs(int{samples[i]}));
                    ++count;
                }
                const std::string what = path + " channel " + std::to_string(channel);
                EXPECT_LE(std::fabs(sum / static_cast<double>(count) / full_scale), most_offset)
                    << what;
                EXPECT_GE(peak / full_scale, least_peak) << what;
                EXPECT_LE(peak / full_scale, most_peak) << what;
            }
        }
    }
}

}  // namespace
