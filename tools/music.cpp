#include "music.h"

#include "synth.h"

namespace {

struct Chord {
    int bass;      // MIDI note of the bass root
    int tones[3];  // the arpeggio's chord tones, close voicing around A4
};

}  // namespace

// The music: a minute-long chiptune in A minor at 125 beats per minute
// (a sixteenth is 0.12 s, a bar 1.92 s): intro, verse, melody, bridge,
// melody again and a closing chord. Bass on a triangle, arpeggio on a thin
// square with echo, lead on a square with vibrato, noise drums.
Track make_music() {
    constexpr double kSixteenth = 0.12, kBar = 16 * kSixteenth;
    const Chord am{45, {69, 72, 76}}, f{41, {69, 72, 77}}, c{48, {67, 72, 76}}, g{43, {67, 71, 74}},
        em{40, {67, 71, 76}}, e{40, {68, 71, 76}};
    const std::vector<Chord> verse = {am, f, c, g, am, f, c, g};
    const std::vector<Chord> bridge = {f, g, em, am, f, g, e, e};

    // The melody, bar by bar: (length in sixteenths, MIDI note; 0 = rest).
    const std::vector<std::vector<std::pair<int, int>>> melody = {
        {{2, 69}, {2, 72}, {4, 76}, {2, 74}, {2, 72}, {2, 74}, {2, 76}},
        {{6, 77}, {2, 76}, {4, 72}, {4, 69}},
        {{4, 79}, {2, 76}, {2, 79}, {4, 81}, {2, 79}, {2, 76}},
        {{6, 74}, {2, 71}, {4, 74}, {4, 67}},
        {{2, 69}, {2, 72}, {4, 76}, {4, 81}, {2, 79}, {2, 76}},
        {{4, 77}, {4, 81}, {2, 79}, {2, 77}, {4, 76}},
        {{4, 76}, {4, 79}, {2, 72}, {2, 74}, {4, 76}},
        {{4, 74}, {2, 76}, {2, 74}, {8, 71}},
    };
    // The bridge's slow counter-melody, one note a bar.
    const int counter[] = {69, 71, 71, 72, 72, 74, 68, 71};

    Instrument bass;
    bass.wave = Wave::triangle;
    bass.volume = 0.28f;
    bass.decay = 0.3;
    bass.sustain = 0.6;
    bass.cutoff = 2500.0;
    Instrument bass_edge;  // a little filtered square on top gives the bass presence
    bass_edge.duty = 0.5;
    bass_edge.volume = 0.05f;
    bass_edge.decay = 0.15;
    bass_edge.sustain = 0.3;
    bass_edge.cutoff = 900.0;
    Instrument arp;
    arp.duty = 0.25;
    arp.volume = 0.075f;
    arp.pan = -0.3f;
    arp.decay = 0.07;
    arp.sustain = 0.25;
    arp.cutoff = 5000.0;
    Instrument lead;
    lead.duty = 0.5;
    lead.volume = 0.1f;
    lead.pan = 0.25f;
    lead.attack = 0.005;
    lead.decay = 0.25;
    lead.sustain = 0.65;
    lead.cutoff = 3200.0;
    lead.vibrato_depth = 0.15;
    Instrument lead_under = lead;  // the last verse doubles the lead an octave down
    lead_under.wave = Wave::triangle;
    lead_under.volume = 0.12f;
    lead_under.pan = -0.1f;
    Instrument pad;
    pad.wave = Wave::triangle;
    pad.volume = 0.16f;
    pad.pan = 0.2f;
    pad.attack = 0.08;
    pad.decay = 0.6;
    pad.sustain = 0.7;
    pad.release = 0.2;
    pad.vibrato_depth = 0.12;
    pad.vibrato_delay = 0.3;

    enum Part { intro, plain_verse, melody_verse, bridge_part, last_verse };
    struct Bar {
        Chord chord;
        Part part;
        int index;  // bar within its part
    };
    std::vector<Bar> bars;
    for (int i = 0; i < 4; ++i) bars.push_back({verse[size_t(i)], intro, i});
    for (int i = 0; i < 8; ++i) bars.push_back({verse[size_t(i)], plain_verse, i});
    for (int i = 0; i < 8; ++i) bars.push_back({verse[size_t(i)], melody_verse, i});
    for (int i = 0; i < 8; ++i) bars.push_back({bridge[size_t(i)], bridge_part, i});
    for (int i = 0; i < 8; ++i) bars.push_back({verse[size_t(i)], last_verse, i});

    const double end_time = double(bars.size()) * kBar;
    Track music(end_time + 3.0);
    Track arp_track(music.length() / double(kRate));
    Drums drums{music};

    for (size_t b = 0; b < bars.size(); ++b) {
        const Bar& bar = bars[b];
        const double t0 = double(b) * kBar;
        const bool last_of_part = bar.part == intro ? bar.index == 3 : bar.index == 7;

        // Bass in eighths: root, root, octave, root, root, root, octave, fifth.
        const int steps[8] = {0, 0, 12, 0, 0, 0, 12, 7};
        for (int i = 0; i < 8; ++i) {
            double start = t0 + i * 2 * kSixteenth;
            play_note(music, start, 2 * kSixteenth * 0.85, bar.chord.bass + steps[i], bass);
            play_note(music, start, 2 * kSixteenth * 0.6, bar.chord.bass + steps[i] + 12,
                      bass_edge);
        }

        // Arpeggio in sixteenths; the bridge runs it downwards.
        if (bar.part != intro || bar.index >= 2) {
            const int tones[4] = {bar.chord.tones[0], bar.chord.tones[1], bar.chord.tones[2],
                                  bar.chord.tones[0] + 12};
            const int up[16] = {0, 1, 2, 3, 2, 1, 0, 1, 0, 1, 2, 3, 2, 1, 2, 3};
            const int down[16] = {3, 2, 1, 0, 1, 2, 3, 2, 3, 2, 1, 0, 1, 2, 1, 0};
            Instrument voice = arp;
            if (bar.part == intro) voice.volume *= 0.6f;
            for (int i = 0; i < 16; ++i) {
                int step = bar.part == bridge_part ? down[i] : up[i];
                play_note(arp_track, t0 + i * kSixteenth, kSixteenth * 0.8, tones[step], voice);
            }
        }

        // Lead.
        if (bar.part == melody_verse || bar.part == last_verse) {
            double start = t0;
            for (auto [length, note] : melody[size_t(bar.index)]) {
                if (note != 0) {
                    play_note(music, start, length * kSixteenth - 0.02, note, lead);
                    if (bar.part == last_verse)
                        play_note(music, start, length * kSixteenth - 0.02, note - 12, lead_under);
                }
                start += length * kSixteenth;
            }
        }
        if (bar.part == bridge_part) play_note(music, t0, kBar - 0.1, counter[bar.index], pad);

        // Drums: four on the floor feel in the verses, half time in the bridge.
        if (bar.part == bridge_part) {
            drums.kick(t0, 0.55f);
            drums.kick(t0 + 10 * kSixteenth, 0.4f);
            drums.snare(t0 + 8 * kSixteenth, 0.3f);
        } else {
            drums.kick(t0, 0.55f);
            drums.kick(t0 + 8 * kSixteenth, 0.55f);
            if (bar.index % 2 == 1) drums.kick(t0 + 10 * kSixteenth, 0.35f);
            if (bar.part != intro || bar.index >= 2) {
                drums.snare(t0 + 4 * kSixteenth, 0.3f);
                drums.snare(t0 + 12 * kSixteenth, 0.3f);
            }
        }
        for (int i = 0; i < 16; i += 2) {
            float accent = i % 4 == 2 ? 0.11f : 0.07f;
            if (bar.part == bridge_part) accent *= 0.7f;
            drums.hat(t0 + i * kSixteenth, accent, 0.018, 0.3f);
        }
        if (bar.part != bridge_part && bar.part != intro)
            drums.hat(t0 + 14 * kSixteenth, 0.06f, 0.08, 0.3f);
        if (last_of_part)
            for (int i = 13; i < 16; ++i)
                drums.snare(t0 + i * kSixteenth, 0.12f + 0.06f * float(i - 13));
    }

    // Closing chord: A minor held and ringing out over a last kick and crash.
    {
        Instrument ring = pad;
        ring.volume = 0.1f;
        ring.decay = 0.8;
        ring.sustain = 0.0;
        ring.release = 0.5;
        for (int note : {57, 64, 69, 72, 76}) play_note(music, end_time, 2.2, note, ring);
        Instrument low = bass;
        low.decay = 0.9;
        low.sustain = 0.0;
        low.release = 0.5;
        play_note(music, end_time, 2.2, 33, low);
        drums.kick(end_time, 0.6f);
        drums.hat(end_time, 0.12f, 0.35, 0.0f);
    }

    mix_with_echo(music, arp_track, 3 * kSixteenth, 0.35f);
    music.normalise(0.5f);
    return music;
}
