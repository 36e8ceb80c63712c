#include "sound_effects.h"

#include "synth.h"

namespace {

constexpr float kEffectPeak = 0.7f;

}  // namespace

// A fast falling square blip with a click of noise: it fires every 80 to
// 210 ms, so it is over in 70 ms and kept soft.
Track make_gun() {
    Track track(0.07);
    Noise noise(1);
    double phase = 0.0;
    float low = 0.0f;
    for (size_t i = 0; i < track.length(); ++i) {
        double t = double(i) / kRate;
        phase += (320.0 + 1100.0 * std::exp(-t / 0.018)) / kRate;
        float tone = square(phase, 0.5 - 0.3 * t / 0.07) * float(std::exp(-t / 0.025));
        float n = noise.signed_unit();
        low += 0.3f * (n - low);
        float click = (n - low) * float(std::exp(-t / 0.006));
        track.add_mono(i, tone * 0.7f + click * 0.5f);
    }
    track.normalise(kEffectPeak * 0.65f);
    return track;
}

// A bright zap sweeping down, two slightly detuned thin squares; short,
// since the laser fires every 80 ms at the top level.
Track make_laser_zap() {
    Track track(0.18);
    double a = 0.0, b = 0.0;
    float low = 0.0f;
    const float lp = low_pass_coefficient(7000.0);
    for (size_t i = 0; i < track.length(); ++i) {
        double t = double(i) / kRate;
        double hz = 240.0 + 1800.0 * std::exp(-t / 0.05);
        hz *= 1.0 + 0.02 * std::sin(kTau * 38.0 * t);
        a += hz / kRate;
        b += hz * 1.012 / kRate;
        float raw = 0.6f * square(a, 0.125) + 0.4f * square(b, 0.25);
        low += lp * (raw - low);
        float env = float(std::exp(-t / 0.07)) * float(std::min(1.0, t / 0.002));
        track.add(i, low * env, low * env * 0.9f);
    }
    track.normalise(kEffectPeak * 0.55f);
    return track;
}

// A rising arpeggio of C major over two octaves, the last note ringing.
Track make_level_up() {
    Track track(0.75);
    Instrument voice;
    voice.duty = 0.25;
    voice.volume = 0.5f;
    voice.decay = 0.08;
    voice.sustain = 0.45;
    voice.cutoff = 6000.0;
    const int notes[] = {72, 76, 79, 84, 88, 91};
    for (int i = 0; i < 6; ++i) {
        bool last = i == 5;
        Instrument v = voice;
        if (last) {
            v.vibrato_depth = 0.2;
            v.vibrato_rate = 7.0;
            v.vibrato_delay = 0.05;
            v.release = 0.12;
        }
        play_note(track, i * 0.065, last ? 0.3 : 0.06, notes[i], v);
        Instrument echo = v;
        echo.volume = 0.18f;
        echo.pan = 0.6f;
        play_note(track, i * 0.065 + 0.1, last ? 0.22 : 0.05, notes[i], echo);
    }
    track.normalise(kEffectPeak * 0.8f);
    return track;
}

// A low, gritty thud: the ship took a bullet or rammed something.
Track make_player_hit() {
    Track track(0.24);
    Noise noise(2);
    double phase = 0.0;
    float low = 0.0f;
    for (size_t i = 0; i < track.length(); ++i) {
        double t = double(i) / kRate;
        phase += (110.0 + 140.0 * std::exp(-t / 0.05)) / kRate;
        float tone = square(phase, 0.4);
        float n = noise.signed_unit();
        low += 0.08f * (n - low);
        float env = float(std::exp(-t / 0.07)) * float(std::min(1.0, t / 0.002));
        track.add_mono(i, (tone * 0.6f + low * 2.5f) * env);
    }
    track.normalise(kEffectPeak);
    return track;
}

// Noise through a one-pole low-pass whose cut-off falls over the burst; each
// channel gets a part of its own noise for width. `thump` adds a falling
// sine underneath.
Track noise_burst(double seconds, uint32_t seed, double cutoff_start, double cutoff_end,
                  double decay, float thump, float crackle) {
    Track track(seconds);
    Noise noise(seed);
    float low_l = 0.0f, low_r = 0.0f;
    double phase = 0.0;
    for (size_t i = 0; i < track.length(); ++i) {
        double t = double(i) / kRate;
        double cutoff = cutoff_end + (cutoff_start - cutoff_end) * std::exp(-t / (seconds * 0.3));
        float lp = low_pass_coefficient(cutoff);
        float common = noise.signed_unit();
        float nl = common * 0.8f + noise.signed_unit() * 0.2f;
        float nr = common * 0.8f + noise.signed_unit() * 0.2f;
        if (crackle > 0.0f && noise.unit() < 0.002f) {
            nl += crackle * noise.signed_unit() * 8.0f;
            nr += crackle * noise.signed_unit() * 8.0f;
        }
        low_l += lp * (nl - low_l);
        low_r += lp * (nr - low_r);
        float env = float(std::exp(-t / decay)) * float(std::min(1.0, t / 0.003));
        phase += (40.0 + 60.0 * std::exp(-t / 0.08)) / kRate;
        float sub = thump * float(std::sin(kTau * phase) * std::exp(-t / (decay * 1.2)));
        track.add(i, low_l * env * 3.0f + sub, low_r * env * 3.0f + sub);
    }
    track.normalise(kEffectPeak);
    return track;
}

// The ship goes up: a long deep explosion with a tone falling under it.
Track make_player_died() {
    Track track = noise_burst(1.3, 3, 3000.0, 90.0, 0.35, 0.5f, 0.6f);
    double phase = 0.0;
    for (size_t i = 0; i < track.length(); ++i) {
        double t = double(i) / kRate;
        phase += (55.0 + 385.0 * std::exp(-t / 0.35)) / kRate;
        float v = 0.35f * triangle(phase) * float(std::max(0.0, 1.0 - t / 1.3));
        track.add_mono(i, v);
    }
    track.normalise(kEffectPeak);
    return track;
}

// A short metallic tick; the three hits differ in pitch.
Track make_hit(double hz) {
    Track track(0.05);
    Noise noise{uint32_t(hz)};
    double phase = 0.0;
    for (size_t i = 0; i < track.length(); ++i) {
        double t = double(i) / kRate;
        phase += hz * (1.0 - 0.15 * t / 0.05) / kRate;
        float v = square(phase, 0.5) * float(std::exp(-t / 0.012));
        if (t < 0.003) v += noise.signed_unit() * 0.6f;
        track.add_mono(i, v);
    }
    track.normalise(kEffectPeak * 0.6f);
    return track;
}

// A falling, wobbling tone: an enemy got away.
Track make_lost_enemy() {
    Track track(0.5);
    double phase = 0.0;
    for (size_t i = 0; i < track.length(); ++i) {
        double t = double(i) / kRate;
        double hz = 880.0 * std::pow(0.25, t / 0.5) * (1.0 + 0.03 * std::sin(kTau * 12.0 * t));
        phase += hz / kRate;
        float v = (0.7f * triangle(phase) + 0.3f * square(phase, 0.5)) * float(1.0 - t / 0.5);
        track.add_mono(i, v);
    }
    track.normalise(kEffectPeak * 0.8f);
    return track;
}
