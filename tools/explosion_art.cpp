#include "explosion_art.h"

#include "noise.h"
#include "whole_turn.h"

#include <algorithm>
#include <cmath>

// Ten 100 x 100 frames side by side: a white flash that swells into a
// cluster of billowing puffs, cools through orange and red into smoke, and
// dissolves. Each frame grows the same puffs and samples the same noise
// scaled with the ball, so the frames follow on from each other.
Image make_explosion() {
    constexpr int kFrames = 10, kSize = 100, kPuffs = 8;
    const Rgba ramp[] = {rgb(255, 255, 236), rgb(255, 236, 120), rgb(255, 170, 50),
                         rgb(236, 90, 36),   rgb(170, 44, 40),   rgb(100, 40, 52),
                         rgb(74, 62, 76)};
    struct Puff {
        float angle, reach, size;
    };
    Noise random(77);
    Puff puffs[kPuffs];
    for (int i = 0; i < kPuffs; ++i)
        puffs[i] = {(float(i) + random.unit() * 0.6f) * float(kTau) / kPuffs,
                    0.6f + random.unit() * 0.5f, 0.55f + random.unit() * 0.3f};
    Image strip(kFrames * kSize, kSize);
    for (int f = 0; f < kFrames; ++f) {
        const float t = float(f) / float(kFrames - 1);
        const float growth = 1.0f - std::pow(1.0f - t, 2.5f);
        const float scale = 12.0f + 28.0f * growth;           // radius of the whole cluster
        const float heat = 1.35f - 1.3f * std::pow(t, 0.7f);  // the ball cools as it grows
        const float fade =
            t < 0.45f ? 0.0f : (t - 0.45f) / 0.55f;  // the smoke dissolves at the end
        // A free border of one pixel keeps each frame inside its cell.
        for (int y = 1; y < kSize - 1; ++y)
            for (int x = 1; x < kSize - 1; ++x) {
                const float dx = float(x) - 49.5f, dy = float(y) - 49.5f;
                float field = 1.0f - std::sqrt(dx * dx + dy * dy) / scale;  // the central puff
                for (const Puff& p : puffs) {
                    float px = std::cos(p.angle) * p.reach * scale * 0.55f;
                    float py = std::sin(p.angle) * p.reach * scale * 0.55f;
                    float d = std::sqrt((dx - px) * (dx - px) + (dy - py) * (dy - py));
                    field = std::max(field, 1.0f - d / (p.size * scale));
                }
                const float billow =
                    fractal_noise(dx / scale * 2.4f + 20.0f, dy / scale * 2.4f + 20.0f, 5);
                field += (billow - 0.5f) * 0.45f;
                if (field <= 0.0f) continue;
                const float grain = value_noise(float(x) / 4.5f, float(y) / 4.5f, 9);
                if (grain < fade * 1.1f - field * 0.3f) continue;
                const float temperature = field * 1.6f * heat + (billow - 0.5f) * 0.5f;
                int index;
                if (temperature > 1.1f)
                    index = 0;
                else if (temperature > 0.8f)
                    index = 1;
                else if (temperature > 0.55f)
                    index = 2;
                else if (temperature > 0.38f)
                    index = 3;
                else if (temperature > 0.24f)
                    index = 4;
                else if (temperature > 0.12f)
                    index = 5;
                else
                    index = 6;
                strip.at(f * kSize + x, y) = ramp[index];
            }
        // Sparks flung out ahead of the ball in the first frames.
        if (f >= 1 && f <= 5)
            for (int i = 0; i < 14; ++i) {
                float angle = random.unit() * 6.2831853f;
                float reach = scale * (1.15f + random.unit() * 0.4f);
                int sx = int(49.5f + std::cos(angle) * reach),
                    sy = int(49.5f + std::sin(angle) * reach);
                Rgba c = i % 3 == 0 ? ramp[0] : ramp[1];
                if (sx >= 1 && sy >= 1 && sx < kSize - 2 && sy < kSize - 2) {
                    strip.at(f * kSize + sx, sy) = c;
                    if (f <= 3) strip.at(f * kSize + sx + 1, sy) = c;
                }
            }
    }
    return strip;
}
