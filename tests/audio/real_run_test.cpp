// What a user's speakers get: a generated MP3 played through the engine
// onto SDL's disk driver, whose file holds exactly the decoded samples, in
// order, with only the device's silence around and between them.
#include "audio/Sound.h"
#include "core/Config.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace {

TEST(AudioRealRun, DiskDriverFileHoldsTheDecodedSamples) {
    std::string played = scratch_dir() + "/speakers.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    // The disk "speakers" take a block (2048 frames) every 140 ms, three
    // times as long as it plays, so an ordinary machine keeps well ahead of
    // them.
    setenv("SDL_DISKAUDIODELAY", "140", 1);
    std::string mp3 = make_mp3("music", Tone{1.0, 44100, 2, "sine 440 vol 0.5"});
    std::string factory_path = scratch_dir() + "/factory.txt";
    std::ofstream(factory_path) << "[sounds]\nmusic = " << mp3 << "\n";
    Config factory;
    ASSERT_TRUE(factory.load(factory_path.c_str()));
    Sound sound;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(sound.load(factory));
    sound.play_sound("music");
    ASSERT_TRUE(eventually(audio_idle, 30));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    Bytes reference = mp3_reference(mp3);
    ASSERT_EQ(reference.size(), 176400u);
    Bytes file = read_file(played);
    // Every decoded sample reaches the speakers, in order, with nothing
    // between them but silence: a machine too busy to run the decode and
    // mixer threads in time lets the device run dry now and then, as real
    // speakers would, which delays the rest of the sound and loses none of
    // it. Silence is whole stereo frames of zeros.
    constexpr size_t frame = 4;
    auto silent_at = [](const Bytes& bytes, size_t at) {
        return std::all_of(bytes.begin() + static_cast<long>(at),
                           bytes.begin() + static_cast<long>(at + frame),
                           [](uint8_t byte) { return byte == 0; });
    };
    auto silent_frames = [&](const Bytes& bytes) {
        size_t at = 0;
        while (at + frame <= bytes.size() && silent_at(bytes, at)) at += frame;
        return at;
    };
    size_t heard = silent_frames(reference);
    size_t at = silent_frames(file);
    size_t dry = 0;
    while (heard < reference.size() && at + frame <= file.size()) {
        if (std::equal(file.begin() + static_cast<long>(at),
                       file.begin() + static_cast<long>(at + frame),
                       reference.begin() + static_cast<long>(heard)))
            heard += frame;
        else if (silent_at(file, at))
            dry += frame;
        else
            break;
        at += frame;
    }
    EXPECT_EQ(heard, reference.size())
        << "the file differs from the decoded samples at byte " << at << " of " << file.size();
    for (size_t i = at; i < file.size(); ++i)
        ASSERT_EQ(file[i], 0) << "at " << i << " of " << file.size();
    RecordProperty("bytes_of_silence_inside_the_sound", static_cast<int>(dry));
}

}  // namespace
