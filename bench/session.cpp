// A long session: the real Game with the shipped assets of the run folder,
// the real stores and SDL's disk sound driver writing to /dev/null, on a
// thread of its own as the game thread is, played for 24 s (in 16 ms steps
// on the manual clock, SHOOT held) and sent back to the title screen, 50
// times. Reports the resident memory after the warm-up (the highest reading
// of cycles 6 to 15) and at the end (of cycles 41 to 50), and fails when the
// end lies more than 1 MiB above the warm-up. Run under Xvfb, from anywhere:
// it changes to the run folder. Takes minutes, for example
//   xvfb-run -a build/release/bench/bench_session
#include "game_context.h"
#include "tests/graphics/GlWindow.h"

#include "core/Config.h"
#include "game/Game.h"
#include "game/GameContext.h"
#include "graphics/Renderer.h"
#include "platform/Input.h"
#include "win32/testing.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

const int cycles = 50;
// The resident memory of a stretch of cycles is its highest reading: a
// reading moves by a few hundred KiB with what is playing at that moment.
const int stretch = 10;
const int play_updates = 1500;  // 24 s of play
const double step_ms = 16;
const int updates_per_frame = 8;
const long most_growth_kib = 1024;

// Resident memory in KiB.
long resident_kib() {
    long pages = 0;
    long resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return -1;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
    std::fclose(statm);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One pass of the main loop: an update, and a drawn frame when drawn.
void pass(GameContext& context, Game& game, bool drawn) {
    game.update();
    if (!drawn) return;
    game.draw();
    for (Renderer* renderer : renderers(context)) {
        renderer->set_window_size(context.window_size);
        renderer->set_display_size(
            {static_cast<float>(context.window_size.x), static_cast<float>(context.window_size.y)});
        renderer->set_scaling(true);
        renderer->render();
    }
    for (Renderer* renderer : renderers(context)) renderer->clear();
}

// The session on the calling thread: the resident memory after each return
// to the title screen, or a failure.
std::string session(std::vector<long>& resident) {
    GlWindow stage(1280, 720);
    if (!stage.ready()) return "no GL context (run under Xvfb)";
    GameContext context;
    if (std::string failure = load_game_context(context); !failure.empty()) return failure;
    context.resolution = {640, 360};
    context.window_size = {1280, 720};
    for (Renderer* renderer : renderers(context))
        renderer->create_target(context.resolution, false);
    {
        Game game(&context);
        Input& input = *context.input;
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            // The title screen; START (logical 220, 100, 200 x 50) clicked.
            input.mouse_position = {320, 125};
            pass(context, game, true);
            input.mouse_events = {MouseEvent{MouseEvent::left, MouseEvent::down, 0, 0}};
            pass(context, game, true);
            input.mouse_events.clear();
            // Play: SHOOT held, the mouse sweeping the bottom of the screen.
            input.keys[context.key_shoot] = 1;
            for (int update = 0; update < play_updates; ++update) {
                testing_advance_clock_ms(step_ms);
                const int phase = update % 400;
                input.mouse_position = {
                    static_cast<float>(40 + (phase < 200 ? phase : 400 - phase) * 560 / 200), 330};
                pass(context, game, update % updates_per_frame == 0);
            }
            input.keys[context.key_shoot] = 0;
            if (!context.cursor_clip) return "START did not start play";
            // Esc: back to the title screen.
            input.keys[context.key_esc] = 1;
            pass(context, game, true);
            input.keys[context.key_esc] = 0;
            pass(context, game, true);
            resident.push_back(resident_kib());
        }
    }
    context.graphics.reset();
    context.sound.reset();
    context.input.reset();
    return "";
}

void BM_PlayAndTitleCycles(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    if (chdir(RUN_FOLDER) != 0) {
        state.SkipWithError("no run folder");
        return;
    }
    testing_set_manual_clock(true);
    for (auto _ : state) {
        std::vector<long> resident;
        std::string failure;
        std::thread game_thread([&] { failure = session(resident); });
        game_thread.join();
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        const long warm =
            *std::max_element(resident.begin() + stretch / 2, resident.begin() + stretch * 3 / 2);
        const long end = *std::max_element(resident.end() - stretch, resident.end());
        state.counters["resident_after_warm_up_KiB"] = static_cast<double>(warm);
        state.counters["resident_at_end_KiB"] = static_cast<double>(end);
        for (size_t i = 0; i < resident.size(); ++i)
            std::printf("cycle %zu: %ld KiB\n", i + 1, resident[i]);
        if (end - warm > most_growth_kib) state.SkipWithError("resident memory grew");
    }
    testing_set_manual_clock(false);
}
BENCHMARK(BM_PlayAndTitleCycles)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
