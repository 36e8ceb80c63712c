/*
 * Builds deterministic 2D noise in three layers. lattice hashes an integer point and a seed into a
 * value from 0 to 1. value_noise blends the four corner values around a point with smoothstep
 * weights. fractal_noise adds three octaves weighted 0.6, 0.3 and 0.1; these weights sum to 1, so
 * its result also stays between 0 and 1.
 */
#include "noise.h"

#include <cmath>

namespace {

// A hashed value, 0 to 1, for each lattice point.
float lattice(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Only the low 16 bits are kept, and dividing by 65535 maps them to the range 0 to 1
    // inclusive.
    return float(h & 0xffff) / 65535.0f;
}

}  // namespace

// Smooth value noise on the hashed lattice, 0 to 1.
float value_noise(float x, float y, uint32_t seed) {
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - float(ix), fy = y - float(iy);
    // Smoothstep weights (3f² − 2f³) give the blend zero slope at each lattice point, so the cells
    // join without visible creases.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float top = lattice(ix, iy, seed) + (lattice(ix + 1, iy, seed) - lattice(ix, iy, seed)) * sx;
    float bottom = lattice(ix, iy + 1, seed) +
                   (lattice(ix + 1, iy + 1, seed) - lattice(ix, iy + 1, seed)) * sx;
    return top + (bottom - top) * sy;
}

float fractal_noise(float x, float y, uint32_t seed) {
    return (value_noise(x, y, seed) * 0.6f + value_noise(x * 2.1f, y * 2.1f, seed + 1) * 0.3f +
            value_noise(x * 4.3f, y * 4.3f, seed + 2) * 0.1f);
}
