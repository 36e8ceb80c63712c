// Sound through a real sound server: a private PulseAudio server
// (pulse_server.sh) whose one sink writes what it plays, in real time, into
// a FIFO, reached through SDL's pulseaudio driver. What a listener would
// hear is read back from that FIFO. Each case starts a server of its own and is skipped where none
// can start.
#include "audio/Mixer.h"
#include "audio/Sound.h"
#include "audio/WaveDevice.h"
#include "core/Config.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The sink's format: 16-bit stereo at 44100 Hz.
constexpr int sink_rate = 44100;
constexpr size_t sink_frame_bytes = 4;
// pulse_server.sh's answer when no server can start here.
constexpr int server_unavailable = 77;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The left channel of a recording of the sink.
std::vector<int16_t> left_channel(const Bytes& bytes) {
    std::vector<int16_t> left(bytes.size() / sink_frame_bytes);
    for (size_t i = 0; i < left.size(); ++i)
        std::memcpy(&left[i], &bytes[i * sink_frame_bytes], sizeof(int16_t));
    return left;
}

// A private server for one case; SDL is pointed at it.
class PulseServer : public AudioSuite {
protected:
    void SetUp() override {
        AudioSuite::SetUp();
        static int servers = 0;
        folder = scratch_dir() + "/pulse" + std::to_string(++servers);
        std::filesystem::create_directories(folder);
        int status = start(folder + "/recording.raw");
        if (status == server_unavailable) GTEST_SKIP() << "no PulseAudio server can start here";
        ASSERT_EQ(status, 0) << "pulse_server.sh failed";
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        setenv("PULSE_SERVER", ("unix:" + folder + "/native").c_str(), 1);
    }

    void TearDown() override {
        AudioSuite::TearDown();
        stop();
    }

    // Starts the server (again) with a log of its own; with a recording, the
    // sink's FIFO is copied into it, otherwise the case reads the FIFO.
    int start(const std::string& recording) {
        ++starts;
        std::string command = "bash " QUILLFEN_PULSE_SERVER " start " + folder + " " + log_path() +
                              " " + recording + " >/dev/null 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void stop() {
        std::string command = "bash " QUILLFEN_PULSE_SERVER " stop " + folder + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    std::string log_path() const { return folder + "/log" + std::to_string(starts); }

    std::string folder;
    int starts = 0;
};

// Plays through one engine device, as a mixer thread does: buffers of
// samples_per_buffer samples written one after the other, the device's own
// wait pacing the writer. Counts the writes and times the longest.
struct DeviceWriter {
    void play_while(const std::function<bool()>& going_on, int16_t value) {
        WaveDevice* device = WaveDevice::open(16, 2, sink_rate);
        std::vector<int32_t> samples(static_cast<size_t>(device->samples_per_buffer), value);
        while (going_on()) {
            Clock::time_point before = Clock::now();
            device->write(samples.data(), device->samples_per_buffer);
            longest_write = std::max(longest_write, seconds_since(before));
            ++writes;
        }
        device->close();
        delete device;
    }

    std::atomic<int> writes{0};
    double longest_write = 0;
};

TEST_F(PulseServer, ShortSoundsPlayToTheirLastSample) {
    // Device sessions as the mixer makes them: open, three whole buffers and
    // a last partial one, close; each session's samples are its own value.
    const int32_t tails[] = {1, 15, 157, 546, 1023};
    const int32_t whole_buffers = 3;
    int16_t value = 1000;
    for (int32_t tail : tails) {
        WaveDevice* device = WaveDevice::open(16, 2, sink_rate);
        std::vector<int32_t> samples(static_cast<size_t>(device->samples_per_buffer), ++value);
        for (int i = 0; i < whole_buffers; ++i)
            device->write(samples.data(), device->samples_per_buffer);
        device->write(samples.data(), tail * 2);
        device->close();
        delete device;
    }
    stop();

    std::vector<int16_t> played = left_channel(read_file(folder + "/recording.raw"));
    value = 1000;
    for (int32_t tail : tails) {
        ++value;
        long frames = std::count(played.begin(), played.end(), value);
        EXPECT_EQ(frames, whole_buffers * WaveDevice::frames_per_buffer + tail)
            << "the session ending in " << tail << " frames";
    }
}

TEST_F(PulseServer, SoundComesBackWithinASecondOfTheServersReturn) {
    DeviceWriter writer;
    std::atomic<bool> going_on{true};
    std::thread player([&] { writer.play_while([&] { return going_on.load(); }, 3000); });
    // Half a second of sound, then the server goes away for half a second;
    // two seconds of play after its return.
    bool playing = eventually([&] { return writer.writes > 20; }, 10);
    stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int restarted = start(folder + "/after.raw");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    going_on = false;
    player.join();
    stop();
    ASSERT_TRUE(playing) << "the device did not play before the server went away";
    ASSERT_EQ(restarted, 0);

    // The writer went on at the pace of play all along.
    EXPECT_LT(writer.longest_write, 0.6);
    std::vector<int16_t> after = left_channel(read_file(folder + "/after.raw"));
    auto first = std::find(after.begin(), after.end(), 3000);
    ASSERT_NE(first, after.end()) << "no sound after the server came back";
    double back = static_cast<double>(first - after.begin()) / sink_rate;
    std::printf("sound back %.0f ms after the server's sink started\n", back * 1000);
    EXPECT_LT(back, 1.0);
}

// The sink's FIFO read as it is written, each piece stamped with its time.
class SinkReader {
public:
    explicit SinkReader(const std::string& fifo) : fd(open(fifo.c_str(), O_RDONLY)) {
        thread = std::thread([this] { read_on(); });
    }
    ~SinkReader() {
        running = false;
        thread.join();
        close(fd);
    }

    // When the first sample louder than the level reached the sink, after
    // start; a negative value when none did within the time.
    double loud_after(Clock::time_point start, int16_t level, double seconds) {
        auto deadline = start + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline) {
            {
                std::lock_guard<std::mutex> guard(lock);
                for (const Piece& piece : pieces)
                    if (piece.at > start && piece.loudest > level)
                        return std::chrono::duration<double>(piece.at - start).count();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }

private:
    struct Piece {
        Clock::time_point at;
        int loudest;
    };

    void read_on() {
        std::vector<int16_t> buffer(1 << 16);
        while (running) {
            ssize_t got = read(fd, buffer.data(), buffer.size() * sizeof(int16_t));
            if (got <= 0) break;
            int loudest = 0;
            for (ssize_t i = 0; i < got / 2; ++i)
                loudest = std::max(loudest, std::abs(int{buffer[static_cast<size_t>(i)]}));
            std::lock_guard<std::mutex> guard(lock);
            pieces.push_back({Clock::now(), loudest});
        }
    }

    int fd;
    std::atomic<bool> running{true};
    std::mutex lock;
    std::vector<Piece> pieces;
    std::thread thread;
};

class PulseLatency : public PulseServer {
protected:
    void SetUp() override {
        AudioSuite::SetUp();
        folder = scratch_dir() + "/latency";
        std::filesystem::create_directories(folder);
        int status = start("");
        if (status == server_unavailable) GTEST_SKIP() << "no PulseAudio server can start here";
        ASSERT_EQ(status, 0) << "pulse_server.sh failed";
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        setenv("PULSE_SERVER", ("unix:" + folder + "/native").c_str(), 1);
    }
};

TEST_F(PulseLatency, FromTheCallToTheServer) {
    SinkReader sink(folder + "/sink");
    // A long silent bed keeps the device running; the click is loud.
    std::string bed = make_mp3("bed", Tone{6.0, sink_rate, 2, "sine 440 vol 0"});
    std::string click = make_mp3("click", Tone{0.1, sink_rate, 2, "sine 1000 vol 0.5"});
    std::string factory_path = folder + "/factory.txt";
    std::ofstream(factory_path) << "[sounds]\nbed = " << bed << "\nclick = " << click << "\n";
    Config factory;
    ASSERT_TRUE(factory.load(factory_path.c_str()));
    Sound sound;
    ASSERT_TRUE(sound.load(factory));
    constexpr int16_t loud = 4000;

    // The device opened for the click (once SDL's audio has started and
    // found the server, which the first sound of a run waits for).
    sound.play_sound("click");
    ASSERT_TRUE(eventually(audio_idle, 10));
    Clock::time_point cause = Clock::now();
    sound.play_sound("click");
    double opening = sink.loud_after(cause, loud, 5);
    ASSERT_TRUE(eventually(audio_idle, 10));

    // The device already running under the bed.
    sound.play_sound("bed");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    cause = Clock::now();
    sound.play_sound("click");
    double running = sink.loud_after(cause, loud, 5);
    std::printf(
        "cause to sound at the server: %.0f ms with the device opened for it, %.0f ms "
        "with it running (give or take the sink's 23 ms pieces)\n",
        opening * 1000, running * 1000);
    ASSERT_GT(opening, 0) << "the click never reached the server";
    ASSERT_GT(running, 0) << "the click never reached the server under the bed";
    // The engine queues three buffers of 1024 frames (70 ms) ahead of the
    // device; the device adds its block and the server's buffer. Opening
    // adds a connection to the server, which a busy machine under the
    // sanitizers makes slow.
    EXPECT_LT(running, 0.25);
    EXPECT_LT(opening, 0.5);
}

}  // namespace
