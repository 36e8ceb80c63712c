// A sound device that never answers costs the sound and nothing else: the
// store still plays and stops sounds at once, and the program still ends.
// Such devices, made by the test: SDL's disk driver writing into a FIFO
// that nobody reads (opening it never returns) or whose reader stops
// reading and keeps it open (a write never returns), and a listening socket
// that never answers, given to SDL's pulseaudio driver as its server.
//
// Each case runs in a process of its own (SDL picks its driver once per
// process), which must end with code 0 within its time limit.
#include "audio/Sound.h"
#include "core/Config.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <csignal>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The child's results, as its exit code.
enum Outcome {
    ended = 0,
    sound_held_up = 2,
    close_held_up = 3,
    not_loaded = 4,
    device_not_reached = 5,
};

// Set once the audio engine has asked for the device: the test program's
// calls of waveOutOpen pass through the wrapper below (GNU ld's --wrap) on
// their way to the real function.
std::atomic<bool> device_reached{false};

// Seconds the child has from the close (the store deleted) to its exit,
// the static destructors included; and from its first sound to the close,
// so that a sound held up for good ends it too.
constexpr unsigned int close_time_limit = 5;
constexpr unsigned int play_time_limit = 30;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// As the game does: music, then a burst of shots while it plays, then the
// store deleted; then returning from main. Never returns.
[[noreturn]] void play_and_end(const std::function<void()>& make_device) {
    std::string music = make_mp3("music", Tone{3.0, 44100, 2, "sine 440 vol 0.5"});
    std::string gun = make_mp3("gun", Tone{0.1, 44100, 2, "sine 900 vol 0.5"});
    std::string factory_path = scratch_dir() + "/factory.txt";
    std::ofstream(factory_path) << "[sounds]\ngun = " << gun << "\nmusic = " << music << "\n";
    make_device();
    alarm(play_time_limit);
    double longest = 0;
    Clock::time_point closing;
    {
        Config factory;
        Sound sound;
        if (!factory.load(factory_path.c_str()) || !sound.load(factory)) std::_Exit(not_loaded);
        sound.play_sound("music");
        // The shots come once the decoder has reached the device.
        if (!eventually([] { return device_reached.load(); })) std::_Exit(device_not_reached);
        for (int shot = 0; shot < 10; ++shot) {
            Clock::time_point before = Clock::now();
            sound.play_sound("gun");
            longest = std::max(longest, seconds_since(before));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        closing = Clock::now();
        alarm(close_time_limit);
    }
    // A sound or a close held up by the device waited for good; a second is
    // far more than a busy machine under the sanitizers takes.
    if (longest > 1.0) std::_Exit(sound_held_up);
    if (seconds_since(closing) > 1.0) std::_Exit(close_held_up);
    // The static destructors run; the alarm ends a process that hangs there.
    std::exit(ended);
}

}  // namespace

extern "C" MMRESULT __real__Z11waveOutOpenPP10HWAVEOUT__jPK12WAVEFORMATEXmmj(
    LPHWAVEOUT handle, UINT device_id, LPCWAVEFORMATEX format, DWORD_PTR callback,
    DWORD_PTR instance, DWORD flags);
extern "C" MMRESULT __wrap__Z11waveOutOpenPP10HWAVEOUT__jPK12WAVEFORMATEXmmj(
    LPHWAVEOUT handle, UINT device_id, LPCWAVEFORMATEX format, DWORD_PTR callback,
    DWORD_PTR instance, DWORD flags) {
    device_reached.store(true);
    return __real__Z11waveOutOpenPP10HWAVEOUT__jPK12WAVEFORMATEXmmj(handle, device_id, format,
                                                                    callback, instance, flags);
}

namespace {

class SilentDevice : public AudioSuite {
protected:
    void SetUp() override {
        AudioSuite::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(SilentDevice, FifoThatNobodyReads) {
    EXPECT_EXIT(play_and_end([] {
                    std::string fifo = scratch_dir() + "/speakers";
                    if (mkfifo(fifo.c_str(), 0600) != 0) std::_Exit(not_loaded);
                    setenv("SDL_AUDIODRIVER", "disk", 1);
                    setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
                }),
                ::testing::ExitedWithCode(ended), "");
}

TEST_F(SilentDevice, FifoWhoseReaderStops) {
    EXPECT_EXIT(play_and_end([] {
                    std::string fifo = scratch_dir() + "/stalled-speakers";
                    if (mkfifo(fifo.c_str(), 0600) != 0) std::_Exit(not_loaded);
                    // The reader takes two blocks of the device, then holds
                    // the FIFO open without reading until the child ends:
                    // the device's writes stop while its stdio stream holds
                    // data.
                    if (fork() == 0) {
                        prctl(PR_SET_PDEATHSIG, SIGKILL);
                        int in = open(fifo.c_str(), O_RDONLY);
                        char chunk[8192];
                        size_t taken = 0;
                        ssize_t got = 0;
                        while (in >= 0 && taken < 2 * sizeof chunk &&
                               (got = read(in, chunk, sizeof chunk)) > 0)
                            taken += static_cast<size_t>(got);
                        pause();
                        std::_Exit(0);
                    }
                    setenv("SDL_AUDIODRIVER", "disk", 1);
                    setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
                }),
                ::testing::ExitedWithCode(ended), "");
}

TEST_F(SilentDevice, SoundServerThatNeverAnswers) {
    EXPECT_EXIT(
        play_and_end([] {
            // Connections are accepted by the system into the backlog;
            // nobody ever reads or answers them.
            std::string path = scratch_dir() + "/silent-server";
            int listening = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            path.copy(address.sun_path, sizeof(address.sun_path) - 1);
            if (listening < 0 ||
                bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
                listen(listening, 16) != 0)
                std::_Exit(not_loaded);
            setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
            setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);
        }),
        ::testing::ExitedWithCode(ended), "");
}

}  // namespace
