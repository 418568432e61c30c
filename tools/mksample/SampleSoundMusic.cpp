// The sample world's sequences: tunes made from a chord walk and a seeded melody, ambiences and voice lines.
#include "tools/mksample/SampleSoundMusic.h"

#include "engine/sound/MusicTables.h"
#include "engine/sound/SoundTables.h"
#include "tools/datakit/SoundWriter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Sequence ticks of a beat: 16 music ticks at 30 a second.
constexpr double kBeatMs = 16.0 * 1000.0 / 30.0;

uint32_t BeatTime(double beat)
{
    return uint32_t(std::lround(beat * kBeatMs));
}

class Random
{
public:
    explicit Random(uint32_t seed) : x_(seed * 2654435761u + 1u) {}
    uint32_t Next()
    {
        x_ = x_ * 1664525u + 1013904223u;
        return x_ >> 8;
    }
    int Range(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }
    bool Chance(int percent) { return int(Next() % 100u) < percent; }

private:
    uint32_t x_;
};

// Events in time, written sorted: note-offs before program changes before note-ons at the same moment.
class Score
{
public:
    void Program(int channel, int program) { Add(0, 1, {uint8_t(0xC0 | channel), uint8_t(program)}); }
    void Note(uint32_t at, uint32_t length, int channel, int note, int velocity)
    {
        note = std::clamp(note, 0, 127);
        Add(at, 2, {uint8_t(0x90 | channel), uint8_t(note), uint8_t(std::clamp(velocity, 1, 127))});
        Add(at + std::max<uint32_t>(length, 1), 0, {uint8_t(0x80 | channel), uint8_t(note), 0});
    }

    std::vector<uint8_t> Write(uint32_t end) const
    {
        std::vector<Event> sorted = events_;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Event& a, const Event& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });
        SequenceWriter w(kSampleSeqResolution, kSampleSeqTempo);
        uint32_t now = 0;
        for (const Event& e : sorted) {
            w.Delta(e.at - now).Raw(e.bytes);
            now = e.at;
        }
        w.Delta(end > now ? end - now : 0).EndOfTrack();
        return w.Bytes();
    }

private:
    struct Event
    {
        uint32_t at;
        int order;
        std::vector<uint8_t> bytes;
    };
    void Add(uint32_t at, int order, std::vector<uint8_t> bytes) { events_.push_back({at, order, std::move(bytes)}); }

    std::vector<Event> events_;
};

constexpr std::array<int, 7> kMinor = {0, 2, 3, 5, 7, 8, 10};
constexpr std::array<int, 7> kDorian = {0, 2, 3, 5, 7, 9, 10};
constexpr std::array<int, 7> kPhrygian = {0, 1, 3, 5, 7, 8, 10};

// The key of scale step s (any integer) above root.
int StepNote(int root, const std::array<int, 7>& scale, int s)
{
    const int octave = s >= 0 ? s / 7 : -((-s + 6) / 7);
    return root + 12 * octave + scale[size_t(s - octave * 7)];
}

struct TuneStyle
{
    int root; // the key's tonic, around the middle of the pluck
    const std::array<int, 7>* scale;
    std::vector<int> chords; // scale step of each bar's chord, repeated over the piece
    int melodySlots;         // melody notes a bar: 0, 2, 4 or 8
    int restPercent;
    bool bells;
    bool hats;  // ticks on the off-beats
    bool pedal; // the drone holds the tonic instead of following the chords
    int droneVelocity;
    int melodyVelocity;
    uint32_t seed;
    int humStep = -100; // a hummed tone on this scale step over the whole piece (-100: none)
};

// A piece of the given music ticks: drone, melody, bells and ticks over the chords, ending on the tonic.
std::vector<uint8_t> Tune(int musicTicks, const TuneStyle& st)
{
    const double beats = musicTicks / 16.0;
    const int bars = int(std::ceil(beats / 4.0));
    Random rnd(st.seed);
    Score sc;
    sc.Program(0, kSampleProgramPluck);
    sc.Program(1, kSampleProgramDrone);
    sc.Program(2, kSampleProgramBell);
    sc.Program(3, kSampleProgramHum);
    sc.Program(4, kSampleProgramTick);
    int step = 2; // the melody's scale step above the tonic
    for (int bar = 0; bar < bars; ++bar) {
        const double from = bar * 4.0, to = std::min(beats, from + 4.0);
        const bool last = bar == bars - 1;
        const int chord = last ? 0 : st.chords[size_t(bar) % st.chords.size()];
        const uint32_t barStart = BeatTime(from), barEnd = BeatTime(to);
        const int bass = StepNote(st.root - 24, *st.scale, st.pedal ? 0 : chord);
        sc.Note(barStart, barEnd - barStart - 20, 1, bass, st.droneVelocity);
        if (st.bells && (bar % 2 == 0 || last)) {
            sc.Note(barStart, BeatTime(1.0), 2, StepNote(st.root + 12, *st.scale, chord + 2), 45);
            sc.Note(barStart + BeatTime(0.5), BeatTime(1.0), 2, StepNote(st.root + 12, *st.scale, chord + 4), 35);
        }
        if (st.hats) {
            for (double b = from + 0.5; b < to; b += 1.0) {
                sc.Note(BeatTime(b), 60, 4, kSampleTickNote, bar % 4 == 3 && b > from + 3.0 ? 70 : 40);
            }
        }
        const int slots = st.melodySlots;
        if (last) {
            if (slots > 0) {
                sc.Note(barStart, barEnd - barStart - 20, 0, StepNote(st.root, *st.scale, 0), st.melodyVelocity);
            }
            continue;
        }
        for (int k = 0; k < slots; ++k) {
            const double b = from + 4.0 * k / slots;
            if (b >= to) {
                break;
            }
            if (k != 0 && rnd.Chance(st.restPercent)) {
                continue;
            }
            // On the bar's first slot the melody lands on a chord tone; elsewhere it walks a step or two.
            if (k == 0) {
                const std::array<int, 3> tones = {chord, chord + 2, chord + 4};
                int best = tones[0];
                for (int t : tones) {
                    for (int o = -7; o <= 7; o += 7) {
                        if (std::abs(t + o - step) < std::abs(best - step)) {
                            best = t + o;
                        }
                    }
                }
                step = best;
            } else {
                step += rnd.Range(-2, 2);
            }
            step = std::clamp(step, -2, 8); // keeps the pluck within its range
            const double length = std::min(4.0 / slots, to - b);
            const int accent = k == 0 ? 12 : 0;
            sc.Note(BeatTime(b), BeatTime(length) - 15, 0, StepNote(st.root, *st.scale, step),
                    st.melodyVelocity + accent - rnd.Range(0, 10));
        }
    }
    if (st.humStep > -100) {
        sc.Note(0, BeatTime(beats) - 40, 3, StepNote(st.root - 12, *st.scale, st.humStep), 50);
    }
    return sc.Write(BeatTime(beats));
}

int PieceLength(int16_t row)
{
    for (const MusicPiece& p : kMusicPieceTable) {
        if (p.row == row) {
            return p.length;
        }
    }
    return 0;
}

// The options screen: a held drone and hum with a few bell drops; loops for ever.
std::vector<uint8_t> OptionsAmbience()
{
    Score sc;
    sc.Program(1, kSampleProgramDrone);
    sc.Program(2, kSampleProgramBell);
    sc.Program(3, kSampleProgramHum);
    const uint32_t end = BeatTime(16);
    sc.Note(0, end - 30, 1, 38, 70);
    sc.Note(BeatTime(4), end - BeatTime(4) - 30, 3, 50, 40);
    const std::array<std::array<double, 2>, 5> drops = {{{1.0, 86}, {3.5, 81}, {7.0, 84}, {10.5, 77}, {13.0, 79}}};
    for (const auto& d : drops) {
        sc.Note(BeatTime(d[0]), BeatTime(1.5), 2, int(d[1]), 35);
    }
    return sc.Write(end);
}

// The mines: wind and a low drone with drips and a distant knock; loops for ever.
std::vector<uint8_t> MinesAmbience()
{
    Score sc;
    sc.Program(0, kSampleProgramWind);
    sc.Program(1, kSampleProgramDrone);
    sc.Program(2, kSampleProgramBell);
    sc.Program(5, 6);
    const uint32_t end = BeatTime(24);
    sc.Note(0, end - 30, 0, 60, 90);
    sc.Note(0, end - 30, 1, 40, 45);
    const std::array<std::array<double, 2>, 4> drips = {{{2.0, 91}, {7.25, 88}, {13.5, 93}, {19.0, 86}}};
    for (const auto& d : drips) {
        sc.Note(BeatTime(d[0]), BeatTime(0.5), 2, int(d[1]), 28);
    }
    sc.Note(BeatTime(10.0), BeatTime(0.5), 5, 50, 30);
    return sc.Write(end);
}

// A hummed chant held for as long as it plays: the body repeats for ever through a loop marker.
std::vector<uint8_t> Chant(int low, int high, uint32_t cycleMs)
{
    SequenceWriter w(kSampleSeqResolution, kSampleSeqTempo);
    w.Delta(0).Program(0, kSampleProgramHum).Delta(0).Program(1, kSampleProgramHum);
    w.Delta(0).Control(0, 99, 20).Delta(0).Control(0, 6, 127); // loop start, for ever
    w.Delta(0).NoteOn(0, low, 100).Delta(cycleMs / 3).NoteOn(1, high, 45);
    w.Delta(cycleMs - cycleMs / 3).NoteOff(0, low).Delta(0).NoteOff(1, high);
    w.Delta(0).Control(0, 99, 30).Delta(0).Control(0, 6, 0); // loop end
    w.Delta(0).EndOfTrack();
    return w.Bytes();
}

// A short line of voice blips of one voice program: (note, milliseconds) each.
std::vector<uint8_t> VoiceLine(int program, const std::vector<std::array<int, 2>>& blips)
{
    Score sc;
    sc.Program(0, program);
    uint32_t at = 0;
    for (const auto& b : blips) {
        sc.Note(at, uint32_t(b[1]), 0, b[0], 110);
        at += uint32_t(b[1]) + 30;
    }
    return sc.Write(at + 200);
}

} // namespace

std::vector<uint8_t> SampleMusic_Sequence(int16_t row)
{
    const int ticks = PieceLength(row);
    switch (row) {
    case SeqId::OptionsAmbience:
        return OptionsAmbience();
    case SeqId::MinesAmbience:
        return MinesAmbience();
    case SeqId::Ohm:
        return Chant(45, 57, 4000);
    case SeqId::TessukOhm:
        return Chant(40, 47, 5000);
    case SeqId::Oops:
        return VoiceLine(24, {{63, 120}, {58, 240}});
    case SeqId::StopIt:
        return VoiceLine(23, {{70, 150}, {66, 140}, {62, 280}});
    // The two blasts: a low roar.
    case SeqId::GrelBomb:
        return VoiceLine(24, {{40, 260}});
    case SeqId::GrelBomb2:
        return VoiceLine(24, {{36, 300}});
    case SeqId::SkellionRally: // the Skellion's word on its front-end page
        return VoiceLine(24, {{57, 90}, {62, 90}, {65, 220}});
    // The start level: an opening, two calm pieces, a tense one and a quick one.
    case 134:
        return Tune(ticks, {62, &kDorian, {0, 3, 4, 0}, 2, 0, true, false, true, 60, 70, 134});
    case 135:
        return Tune(ticks, {62, &kDorian, {0, 5, 3, 4, 0, 5, 6, 4}, 4, 20, true, false, false, 65, 80, 135});
    case 136:
        return Tune(ticks, {62, &kDorian, {3, 4, 0, 0, 5, 3, 4, 4}, 4, 30, true, false, false, 60, 75, 136, 4});
    case 138:
        return Tune(ticks, {62, &kMinor, {0, 0, 1, 0, 5, 4, 1, 0}, 2, 40, true, false, true, 75, 70, 138});
    case 139:
        return Tune(ticks, {62, &kMinor, {0, 5, 6, 4}, 8, 10, false, true, false, 70, 85, 139});
    // The mines: darker modes, lower and sparser, quicker for the chases.
    case 128:
        return Tune(ticks, {64, &kPhrygian, {0, 0, 1, 0}, 2, 30, true, false, true, 70, 70, 128});
    case 129:
        return Tune(ticks, {64, &kPhrygian, {0, 5, 1, 0, 3, 1, 4, 0}, 4, 25, true, false, false, 65, 75, 129});
    case 130:
        return Tune(ticks, {64, &kPhrygian, {0, 1}, 0, 0, true, false, true, 75, 0, 130, 0});
    case 131:
        return Tune(ticks, {64, &kMinor, {0, 1, 0, 6}, 2, 40, true, false, true, 80, 70, 131});
    case 132:
        return Tune(ticks, {64, &kDorian, {0, 3, 0, 4}, 0, 0, true, false, true, 60, 0, 132, 2});
    case 133:
        return Tune(ticks, {64, &kMinor, {0, 5, 3, 4}, 8, 15, false, true, false, 75, 85, 133});
    case 140:
        return Tune(ticks, {64, &kPhrygian, {1, 0, 0}, 4, 0, true, false, true, 90, 90, 140});
    case 141:
        return Tune(ticks, {64, &kPhrygian, {0, 1, 0, 6, 0, 1, 3, 1, 0, 0}, 8, 5, false, true, false, 85, 95, 141});
    case 142:
        return Tune(ticks, {64, &kMinor, {0, 6, 0}, 8, 20, false, true, true, 80, 80, 142});
    default:
        return {};
    }
}
