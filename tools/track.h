// A sound being synthesized: 44100 Hz stereo samples as floats.
#pragma once

#include "whole_turn.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

constexpr int kRate = 44100;
constexpr double kOffsetCutoff = 20.0;  // Hz

struct Track {
    std::vector<float> left, right;

    explicit Track(double seconds)
        : left(size_t(seconds * kRate)), right(size_t(seconds * kRate)) {}

    size_t length() const { return left.size(); }
    void add(size_t i, float l, float r) {
        if (i < left.size()) {
            left[i] += l;
            right[i] += r;
        }
    }
    void add_mono(size_t i, float v) { add(i, v, v); }

    // Takes out any constant offset, scales to the given peak and ramps the
    // last 3 ms to silence so the end never clicks.
    void normalise(float peak) {
        remove_offset(left);
        remove_offset(right);
        float highest = 0.0f;
        for (size_t i = 0; i < length(); ++i)
            highest = std::max({highest, std::fabs(left[i]), std::fabs(right[i])});
        float gain = highest > 0.0f ? peak / highest : 0.0f;
        size_t ramp = std::min(length(), size_t(kRate * 0.003));
        for (size_t i = 0; i < length(); ++i) {
            float g = gain;
            size_t from_end = length() - 1 - i;
            if (from_end < ramp) g *= float(from_end) / float(ramp);
            left[i] *= g;
            right[i] *= g;
        }
    }

private:
    // A pulse wave of uneven duty, or notes of such waves coming and going,
    // carry a constant offset that takes the player's mix off centre and
    // eats its headroom. A one-pole high-pass far below anything audible
    // (20 Hz) lets it settle to 0 within a few milliseconds of every change.
    static void remove_offset(std::vector<float>& samples) {
        const double keep = std::exp(-kTau * kOffsetCutoff / kRate);
        double previous_in = 0;
        double previous_out = 0;
        for (float& sample : samples) {
            const double out = sample - previous_in + keep * previous_out;
            previous_in = sample;
            previous_out = out;
            sample = float(out);
        }
    }
};
