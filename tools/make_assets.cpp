// make_assets: draws every image of the game as PNG and synthesizes every
// sound as 16-bit 44100 Hz stereo WAV. tools/make_assets.sh runs it and
// encodes the WAVs to MP3; see there how to regenerate the committed assets.
//
// Usage: make_assets <images folder> <wav folder>
//
// Everything is deterministic (own noise generator, fixed seeds): with the
// same compiler and lame, a rerun reproduces the committed files byte for byte.

#include "button_art.h"
#include "explosion_art.h"
#include "music.h"
#include "png_writer.h"
#include "sound_effects.h"
#include "sprites.h"
#include "wav_writer.h"

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: make_assets <images folder> <wav folder>\n");
        return 2;
    }
    const std::string images = std::string(argv[1]) + "/", wavs = std::string(argv[2]) + "/";
    bool ok = true;

    const std::vector<std::pair<std::string, std::function<Image()>>> pictures = {
        {"ship", make_ship},
        {"enemy1", make_enemy1},
        {"enemy2", make_enemy2},
        {"enemy3", make_enemy3},
        {"bullet", make_bullet},
        {"laser", make_laser_shot},
        {"enemy_bullet", make_enemy_bullet},
        {"explosion", make_explosion},
        {"start_button", [] { return make_button("START"); }},
        {"exit_button", [] { return make_button("EXIT"); }},
    };
    for (const auto& [name, make] : pictures) ok = save_png(make(), images + name + ".png") && ok;

    const std::vector<std::pair<std::string, std::function<Track()>>> sounds = {
        {"music", make_music},
        {"gun", make_gun},
        {"laser", make_laser_zap},
        {"level_up", make_level_up},
        {"player_hit", make_player_hit},
        {"player_died", make_player_died},
        {"hit1", [] { return make_hit(1175.0); }},
        {"hit2", [] { return make_hit(880.0); }},
        {"hit3", [] { return make_hit(660.0); }},
        {"explosion1", [] { return noise_burst(0.45, 11, 7000.0, 400.0, 0.1, 0.2f, 0.0f); }},
        {"explosion2", [] { return noise_burst(0.65, 12, 3500.0, 200.0, 0.16, 0.45f, 0.3f); }},
        {"explosion3", [] { return noise_burst(0.82, 13, 1600.0, 90.0, 0.24, 0.7f, 0.6f); }},
        {"lost_enemy", make_lost_enemy},
    };
    for (const auto& [name, make] : sounds) ok = write_wav(make(), wavs + name + ".wav") && ok;

    return ok ? 0 : 1;
}
