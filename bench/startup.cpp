// Launch to first presented frame of the built program, started from its
// run folder as scripts/play starts it, of its floor (the same start with a
// game thread that only makes the OpenGL context and presents one frame),
// and of its peer (a plain SDL2 program, started in the run folder too, that
// loads the same images and glyphs and presents the same title screen with
// SDL2's renderer); run under Xvfb. Each iteration starts the floor, the
// peer and the game, each a new process (the probe preloaded into the floor
// and the game; the peer notes its first present itself), waits for the
// note of the first presented frame, then ends the process. The
// iteration's time is the game's; the floor's and the peer's medians and
// the ratios of the medians are the counters, and a last line repeats them.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

int64_t monotonic_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// Seconds from launching program in folder (its own by default) to its
// first presented frame; nothing when it presented none.
std::optional<double> launch_to_first_frame(const std::string& program, std::string folder = "") {
    if (folder.empty()) folder = program.substr(0, program.rfind('/'));
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return std::nullopt;
    const int64_t launched = monotonic_nanoseconds();
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        if (chdir(folder.c_str()) != 0) _exit(127);
        setenv("LD_PRELOAD", QUILLFEN_STARTUP_PROBE, 1);
        setenv("QUILLFEN_STARTUP_FD", std::to_string(pipe_ends[1]).c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_ends[1]);
    int64_t presented = 0;
    const bool noted = read(pipe_ends[0], &presented, sizeof presented) == sizeof presented;
    close(pipe_ends[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (!noted) return std::nullopt;
    return static_cast<double>(presented - launched) * 1e-9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The last run's medians, in milliseconds, for the closing line.
double game_ms = 0;
double floor_ms = 0;
double peer_ms = 0;

void game_against_floor(benchmark::State& state) {
    std::vector<double> games;
    std::vector<double> floors;
    std::vector<double> peers;
    for (auto _ : state) {
        // Interleaved, so a busy moment weighs on all alike.
        const std::optional<double> floor = launch_to_first_frame(QUILLFEN_STARTUP_FLOOR);
        const std::optional<double> peer =
            launch_to_first_frame(QUILLFEN_STARTUP_PEER, QUILLFEN_RUN_FOLDER);
        const std::optional<double> game = launch_to_first_frame(QUILLFEN_PROGRAM);
        if (!floor || !peer || !game) {
            state.SkipWithError("a program presented no frame (is DISPLAY set?)");
            return;
        }
        floors.push_back(*floor);
        peers.push_back(*peer);
        games.push_back(*game);
        state.SetIterationTime(*game);
    }
    game_ms = median(games) * 1e3;
    floor_ms = median(floors) * 1e3;
    peer_ms = median(peers) * 1e3;
    state.counters["floor ms"] = floor_ms;
    state.counters["game/floor"] = game_ms / floor_ms;
    state.counters["peer ms"] = peer_ms;
    state.counters["game/peer"] = game_ms / peer_ms;
}

}  // namespace

BENCHMARK(game_against_floor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (floor_ms > 0)
        std::printf(
            "launch to first frame, medians: game %.1f ms, floor %.1f ms, ratio %.2f; "
            "SDL2 peer %.1f ms, ratio %.2f\n",
            game_ms, floor_ms, game_ms / floor_ms, peer_ms, game_ms / peer_ms);
    return 0;
}
