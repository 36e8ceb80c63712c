// The game's sound effects.
#pragma once

#include "track.h"

#include <cstdint>

Track make_gun();
Track make_laser_zap();
Track make_level_up();
Track make_player_hit();
Track make_player_died();
// A short metallic tick; the three hits differ in pitch.
Track make_hit(double hz);
// Noise through a one-pole low-pass whose cut-off falls over the burst; each
// channel gets a part of its own noise for width. `thump` adds a falling
// sine underneath.
Track noise_burst(double seconds, uint32_t seed, double cutoff_start, double cutoff_end,
                  double decay, float thump, float crackle);
Track make_lost_enemy();
