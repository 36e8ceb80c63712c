/*
 * Renders sound into Tracks sample by sample. The oscillators and the one-pole low-pass feed
 * play_note, which shapes one note with an envelope, vibrato and pan. mix_with_echo folds one
 * track into another with a cross-fed echo, and the Drums methods write kick, snare and hat hits
 * from their one shared noise source. Every writer sums into the track through Track::add, so
 * overlapping sounds add up and samples past its end are dropped.
 */
#include "synth.h"

// Note 69 is 440 Hz and every 12 notes double it, so note 81 gives 880 Hz.
double midi_to_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Phase counts whole turns, and the wave is high while the fraction is below duty: duty 0.25 is
// high a quarter of each turn.
float square(double phase, double duty) { return phase - std::floor(phase) < duty ? 1.0f : -1.0f; }

float triangle(double phase) {
    double p = phase - std::floor(phase);
    // Rises from -1 at p = 0 to 1 at p = 0.5, then falls back to -1.
    return float(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
}

// At 8000 Hz this is about 0.68. Low cut-offs give values near zero, so the filter output moves
// slowly.
float low_pass_coefficient(double hz) { return float(1.0 - std::exp(-kTau * hz / kRate)); }

void play_note(Track& track, double start, double length, double note, const Instrument& ins) {
    const double hz = midi_to_hz(note);
    const size_t first = size_t(start * kRate);
    // The count includes the release, so the note fades after its length instead of stopping dead.
    const size_t count = size_t((length + ins.release) * kRate);
    const float lp = low_pass_coefficient(ins.cutoff);
    // Each side is cut only when the pan points away from it. At pan 0.5 the left is at half
    // volume and the right is at full, with the min clamping 1.5 to 1.
    const float left = ins.volume * std::min(1.0f, 1.0f - ins.pan),
                right = ins.volume * std::min(1.0f, 1.0f + ins.pan);
    double phase = 0.0;
    float filtered = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        double t = double(i) / kRate;
        // Rises linearly over the attack, then falls from 1 towards sustain with decay as its time
        // constant.
        double env = t < ins.attack ? t / ins.attack
                                    : ins.sustain + (1.0 - ins.sustain) *
                                                        std::exp(-(t - ins.attack) / ins.decay);
        if (t > length) env *= std::max(0.0, 1.0 - (t - length) / ins.release);
        double bend = 0.0;
        if (ins.vibrato_depth > 0.0 && t > ins.vibrato_delay)
            bend = ins.vibrato_depth * std::sin(kTau * ins.vibrato_rate * (t - ins.vibrato_delay));
        // The phase is accumulated, so vibrato bends the pitch without jumps in the wave.
        phase += hz * std::pow(2.0, bend / 12.0) / kRate;
        float raw = ins.wave == Wave::square ? square(phase, ins.duty) : triangle(phase);
        filtered += lp * (raw - filtered);
        float v = filtered * float(env);
        track.add(first + i, v * left, v * right);
    }
}

void mix_with_echo(Track& target, const Track& source, double delay, float gain) {
    const size_t d = size_t(delay * kRate);
    for (size_t i = 0; i < target.length() && i < source.length(); ++i) {
        float l = source.left[i], r = source.right[i];
        // The left channel takes the delayed right and the right takes the delayed left, so the
        // echo lands on the opposite side.
        if (i >= d) {
            l += gain * source.right[i - d];
            r += gain * source.left[i - d];
        }
        target.add(i, l, r);
    }
}

void Drums::kick(double start, float volume) {
    const size_t first = size_t(start * kRate);
    double phase = 0.0;
    for (size_t i = 0; i < size_t(0.3 * kRate); ++i) {
        double t = double(i) / kRate;
        // Pitch sweeps from 155 Hz down to 45 Hz with a 30 ms time constant, under a 100 ms fade.
        phase += (45.0 + 110.0 * std::exp(-t / 0.03)) / kRate;
        float v = float(std::sin(kTau * phase) * std::exp(-t / 0.1));
        // A 4 ms burst of noise that fades out gives the attack its click.
        if (t < 0.004) v += noise.signed_unit() * 0.3f * float(1.0 - t / 0.004);
        track.add_mono(first + i, v * volume);
    }
}

void Drums::snare(double start, float volume) {
    const size_t first = size_t(start * kRate);
    float low = 0.0f;
    for (size_t i = 0; i < size_t(0.2 * kRate); ++i) {
        double t = double(i) / kRate;
        float n = noise.signed_unit();
        // Subtracting the smoothed copy, n - low, leaves high-passed noise; a 185 Hz sine adds
        // body.
        low += 0.25f * (n - low);
        float v = (n - low) * float(std::exp(-t / 0.05)) +
                  0.5f * float(std::sin(kTau * 185.0 * t) * std::exp(-t / 0.03));
        track.add_mono(first + i, v * volume);
    }
}

void Drums::hat(double start, float volume, double decay, float pan) {
    const size_t first = size_t(start * kRate);
    float low1 = 0.0f, low2 = 0.0f;
    // Six time constants long, by which point the fade is at about 0.25 %.
    for (size_t i = 0; i < size_t(decay * 6.0 * kRate); ++i) {
        double t = double(i) / kRate;
        float n = noise.signed_unit();
        low1 += 0.5f * (n - low1);
        float high = n - low1;
        low2 += 0.5f * (high - low2);
        float v = (high - low2) * float(std::exp(-t / decay)) * volume;
        track.add(first + i, v * std::min(1.0f, 1.0f - pan), v * std::min(1.0f, 1.0f + pan));
    }
}
