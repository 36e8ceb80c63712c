// Deterministic noise: the same pictures and sounds on every run.
#pragma once

#include <cstdint>

// A small deterministic generator (xorshift32): the same pictures and sounds
// on every run.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed ? seed : 1) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float unit() { return float(next() >> 8) / float(1 << 24); }  // 0 to 1
    float signed_unit() { return unit() * 2.0f - 1.0f; }          // -1 to 1
};

// Smooth value noise on a hashed lattice, 0 to 1.
float value_noise(float x, float y, uint32_t seed);
// Three octaves of value noise, 0 to 1.
float fractal_noise(float x, float y, uint32_t seed);
