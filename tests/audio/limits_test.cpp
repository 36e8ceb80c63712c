// The audio engine at the machine's limits: no thread to spare for a decode
// or a mixer thread (a real task limit, in a child process of its own), and
// memory running out on the audio threads (an allocation limit). Each costs
// the sounds it meets, is told once, and a later sound plays again.
#include "audio/Mixer.h"
#include "audio/Music.h"
#include "audio/WaveDevice.h"
#include "core/MemoryFile.h"
#include "fixtures.h"
#include "tests/core/AllocationLimit.h"
#include "tests/core/own_user.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Tells the parent that the child could not drop root's privileges here.
constexpr int skipped_status = 77;

size_t threads_of_this_process() {
    auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<size_t>(std::distance(begin(tasks), end(tasks)));
}

// The child: plays the MP3 with room for `spare` more threads, then once
// more with the limit lifted. Prints what a user would see and a line
// for each check that held.
int play_under_task_limit(int spare, const char* path) {
    testing_wave_record(WaveCompletion::immediate);
    // Read while the child may still read the scratch folder.
    static MemoryFile file(path);
    static Music music;
    music.set(&file, Music::mp3);
    const Bytes reference = mp3_reference(path);

    // A first thread started and joined: a sanitizer's runtime starts a
    // thread of its own beside the first, which would take a spare slot.
    // Joined, a thread may still count until it is gone from the process.
    pid_t first = 0;
    std::thread([&first] { first = gettid(); }).join();
    const std::string first_task = "/proc/self/task/" + std::to_string(first);
    if (!eventually([&] { return !std::filesystem::exists(first_task); })) return 1;

    if (!become_user_of_its_own()) return skipped_status;
    rlimit lifted{};
    getrlimit(RLIMIT_NPROC, &lifted);
    rlimit limited = lifted;
    limited.rlim_cur = threads_of_this_process() + static_cast<rlim_t>(spare);
    if (setrlimit(RLIMIT_NPROC, &limited) != 0) return skipped_status;

    // Without a spare thread every play meets the limit. With one, the
    // sound's every block meets it at the mixer; a second play could find
    // the first decode thread not yet gone and meet it there instead.
    const int plays = spare == 0 ? 2 : 1;
    bool idle = true;
    for (int i = 0; i < plays; ++i) {
        music.play(nullptr);
        idle = eventually(audio_idle) && idle;
    }
    if (idle && testing_wave_recordings().empty()) std::printf("silent and idle under the limit\n");
    std::fflush(stdout);

    setrlimit(RLIMIT_NPROC, &lifted);
    music.play(nullptr);
    if (eventually(audio_idle) && testing_wave_recordings().size() == 1 &&
        joined(testing_wave_recordings()[0]) == reference)
        std::printf("played whole once the limit was lifted\n");
    std::fflush(stdout);
    return 0;
}

struct ChildRun {
    int status = -1;
    std::string output;
};

ChildRun run_child(int spare, const std::string& mp3) {
    ChildRun run;
    std::string command = std::filesystem::read_symlink("/proc/self/exe").string() +
                          " --play-under-task-limit " + std::to_string(spare) + " " + mp3;
    FILE* child = popen(command.c_str(), "r");
    char buffer[256];
    while (child && std::fgets(buffer, sizeof(buffer), child)) run.output += buffer;
    int status = child ? pclose(child) : -1;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(AudioTaskLimit, AThreadThatCannotStartCostsItsSoundAndIsToldOnce) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a task limit of the test's own needs root, to run the child as a user "
                        "no other process runs as";
    std::string mp3 = make_mp3("limited", Tone{0.5, 44100, 2, "sine 440 vol 0.5"});
    struct Case {
        int spare;
        const char* told;
    };
    const Case cases[] = {
        // Not even the decode thread.
        {0, "[!] StreamPlayer::start: Could not start a decode thread; the sound is not played.\n"},
        // The decode thread, but no mixer thread for its blocks.
        {1,
         "[!] AudioOutput::start_mixer: Could not start a mixer thread; the sound is not "
         "played.\n"},
    };
    for (const Case& c : cases) {
        ChildRun run = run_child(c.spare, mp3);
        if (run.status == skipped_status) GTEST_SKIP() << "root cannot drop its privileges here";
        EXPECT_EQ(run.status, 0) << c.spare << " spare";
        EXPECT_EQ(run.output, std::string(c.told) +
                                  "silent and idle under the limit\n"
                                  "played whole once the limit was lifted\n")
            << c.spare << " spare";
    }
}

// Larger than any of the engine's own records, smaller than a block of
// decoded samples or a mix buffer.
constexpr size_t small_allocations_only = 4096;

// The lines these cases look for are told once per process; ctest runs each
// case in a process of its own.
class AudioMemoryLimit : public AudioSuite {};

size_t occurrences(const std::string& text, const std::string& line) {
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

TEST_F(AudioMemoryLimit, BlocksThatCannotBeQueuedAreDroppedAndALaterSoundPlays) {
    testing_wave_record(WaveCompletion::immediate);
    std::string mp3 = make_mp3("short_of_memory", Tone{0.5, 44100, 2, "sine 440 vol 0.5"});
    const Bytes reference = mp3_reference(mp3);
    MemoryFile file(mp3.c_str());
    Music music;
    music.set(&file, Music::mp3);
    bool idle = false;
    CapturedStdout captured;
    {
        AllocationLimit limit(small_allocations_only);
        // Decoded by libmpg123 on the decode thread; every block's samples
        // and every mix buffer are refused.
        music.play(nullptr);
        music.play(nullptr);
        idle = eventually(audio_idle);
    }
    std::string told = captured.take();
    ASSERT_TRUE(idle);
    EXPECT_EQ(occurrences(told,
                          "[!] AudioOutput::queue: Out of memory; a block of sound was "
                          "dropped.\n"),
              1u)
        << told;
    EXPECT_LE(occurrences(told, "\n"), 2u) << told;
    for (const auto& recording : testing_wave_recordings()) EXPECT_TRUE(recording.buffers.empty());

    music.play(nullptr);
    ASSERT_TRUE(eventually(audio_idle));
    auto recordings = testing_wave_recordings();
    ASSERT_FALSE(recordings.empty());
    EXPECT_TRUE(joined(recordings.back()) == reference);
}

TEST_F(AudioMemoryLimit, APlayWithNoMemoryLeftIsToldAndALaterOnePlays) {
    testing_wave_record(WaveCompletion::immediate);
    std::string mp3 = make_mp3("no_memory_at_all", Tone{0.2, 44100, 2, "sine 440 vol 0.5"});
    MemoryFile file(mp3.c_str());
    Music music;
    music.set(&file, Music::mp3);
    CapturedStdout captured;
    {
        AllocationLimit nothing(0);
        music.play(nullptr);
        music.play(nullptr);
    }
    EXPECT_EQ(captured.take(), "[!] Music::play: Out of memory; the sound is not played.\n");
    EXPECT_TRUE(audio_idle());
    music.play(nullptr);
    ASSERT_TRUE(eventually(audio_idle));
    auto recordings = testing_wave_recordings();
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_TRUE(joined(recordings[0]) == mp3_reference(mp3));
}

TEST_F(AudioMemoryLimit, AQueueThatFailsLeavesTheVoiceAsItWas) {
    testing_wave_record(WaveCompletion::immediate);
    AudioOutput out;
    out.device = WaveDevice::make(16, 2, 44100);
    PcmBlock fresh;
    PcmBlock playing;
    const std::vector<int32_t> few(8, 1);
    AudioOutput::queue(&out, &playing, few.data(), static_cast<int32_t>(few.size()));
    ASSERT_NE(playing.voice, nullptr);
    // More than the limit lets through as one array.
    const std::vector<int32_t> block(small_allocations_only, 1);
    CapturedStdout captured;
    {
        AllocationLimit limit(small_allocations_only);
        AudioOutput::queue(&out, &fresh, block.data(), static_cast<int32_t>(block.size()));
        AudioOutput::queue(&out, &playing, block.data(), static_cast<int32_t>(block.size()));
    }
    // Told at most once in the process: the case before may have told it.
    EXPECT_LE(occurrences(captured.take(), "Out of memory"), 1u);
    EXPECT_EQ(fresh.voice, nullptr);
    EXPECT_EQ(out.voices.count, 1);
    EXPECT_EQ(playing.voice->queued, 8);
    EXPECT_EQ(playing.voice->chunks.count, 1);
    EXPECT_EQ(out.queued, 8);
    playing.detach();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--play-under-task-limit")
        return play_under_task_limit(std::stoi(argv[2]), argv[3]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
