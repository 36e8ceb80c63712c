// The synthesiser: oscillators, a low-pass, notes of an instrument, an
// echo and noise drums.
#pragma once

#include "noise.h"
#include "track.h"

double midi_to_hz(double note);
float square(double phase, double duty);
float triangle(double phase);
// One-pole low-pass coefficient for a cut-off in Hz.
float low_pass_coefficient(double hz);

enum class Wave { square, triangle };

struct Instrument {
    Wave wave = Wave::square;
    double duty = 0.5;
    float volume = 0.1f;
    float pan = 0.0f;       // -1 left to 1 right
    double attack = 0.003;  // s
    double decay = 0.2;     // s, time constant towards sustain
    double sustain = 0.5;
    double release = 0.02;        // s
    double cutoff = 8000.0;       // Hz
    double vibrato_depth = 0.0;   // semitones
    double vibrato_rate = 5.5;    // Hz
    double vibrato_delay = 0.12;  // s
};

void play_note(Track& track, double start, double length, double note, const Instrument& ins);
// Adds `source` to `target` with one cross-fed echo (ping-pong) so the
// arpeggio fills the stereo field.
void mix_with_echo(Track& target, const Track& source, double delay, float gain);

// Drums, each written at a start time in seconds.
struct Drums {
    Track& track;
    Noise noise{12345};

    void kick(double start, float volume);
    void snare(double start, float volume);
    void hat(double start, float volume, double decay, float pan);
};
