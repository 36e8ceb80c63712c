// Playback through a real sound server beside busy threads: eight seconds
// of sound written to one engine device, as a mixer thread does, while
// threads that never sleep load the machine, and how often the server's
// stream ran dry meanwhile. A figure, not a verdict: on an unknown machine
// a single underrun may be the machine's. The server is a private
// PulseAudio of the tests (tests/audio/pulse_server.sh); where none can
// start the benchmark says so.
// Run with: build/release/bench/bench_pulse
#include "audio/WaveDevice.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The sink's rate (pulse_server.sh): 16-bit stereo at 44100 Hz.
constexpr int sink_rate = 44100;
constexpr double seconds_of_sound = 8;
// pulse_server.sh's answer when no server can start here.
constexpr int server_unavailable = 77;

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Times the server's stream ran dry while its client still played (the
// server logs each as an implicit underrun).
int underruns(const std::string& log_path) {
    std::ifstream log(log_path);
    std::string line;
    int found = 0;
    while (std::getline(log, line))
        if (line.find("Implicit underrun") != std::string::npos) ++found;
    return found;
}

void playback_beside_busy_threads(benchmark::State& state) {
    const int busy_threads = static_cast<int>(state.range(0));
    const std::string folder =
        (std::filesystem::temp_directory_path() / "quillfen_bench_pulse").string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string server = "bash " QUILLFEN_PULSE_SERVER " ";
    const std::string log = folder + "/log";
    const int status = run(server + "start " + folder + " " + log + " " + folder +
                           "/recording.raw >/dev/null 2>&1");
    if (status != 0) {
        state.SkipWithError(status == server_unavailable ? "no PulseAudio server can start here"
                                                         : "pulse_server.sh failed");
        return;
    }
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    setenv("PULSE_SERVER", ("unix:" + folder + "/native").c_str(), 1);

    int dry = 0;
    int writes = 0;
    for (auto _ : state) {
        std::atomic<bool> busy{true};
        std::vector<std::thread> spinners;
        for (int i = 0; i < busy_threads; ++i)
            spinners.emplace_back([&] {
                while (busy) {}
            });
        WaveDevice* device = WaveDevice::open(16, 2, sink_rate);
        std::vector<int32_t> samples(static_cast<size_t>(device->samples_per_buffer), 2000);
        const Clock::time_point start = Clock::now();
        while (std::chrono::duration<double>(Clock::now() - start).count() < seconds_of_sound) {
            device->write(samples.data(), device->samples_per_buffer);
            ++writes;
        }
        // Counted while the stream still plays: its end runs dry by design.
        dry = underruns(log);
        busy = false;
        for (std::thread& spinner : spinners) spinner.join();
        device->close();
        delete device;
    }
    run(server + "stop " + folder + " >/dev/null 2>&1");
    std::filesystem::remove_all(folder);
    state.counters["underruns"] = dry;
    state.counters["writes"] = writes;
}

}  // namespace

BENCHMARK(playback_beside_busy_threads)
    ->Arg(0)
    ->Arg(3)
    ->ArgName("busy_threads")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
