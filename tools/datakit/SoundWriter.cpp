// Writers for the sound data: synthesised samples, "sounds.dat", bank headers and bodies, sequences, fuzz seeds.
#include "tools/datakit/SoundWriter.h"

#include "tools/datakit/ByteWriter.h"

#include <algorithm>
#include <cmath>

// Turns synthesised samples into byte images held in memory. The pool appends samples to one
// growing buffer and returns entries that locate them; the body writer lays those entries out, and
// tones in a bank header name their samples by number. Sequences are built separately by chained
// calls that append to one buffer, so call order is byte order and the caller puts a delta before
// each event. The seed makers at the end combine these parts into small inputs, some of them
// malformed on purpose.
std::vector<int16_t> SoundSynth_Tone(double hertz, uint32_t frames, int16_t amplitude)
{
    std::vector<int16_t> v(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        v[i] = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * hertz * double(i) / 44100.0)));
    }
    return v;
}

std::vector<int16_t> SoundSynth_Noise(uint32_t frames, uint32_t seed, int16_t amplitude)
{
    std::vector<int16_t> v(frames);
    // An xorshift state of 0 would stay 0 for ever, so seed 0 is replaced by 1.
    uint32_t x = seed ? seed : 1;
    for (uint32_t i = 0; i < frames; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The remainder spans 0 to twice the amplitude, and the subtraction centres it: 4000 gives
        // 0..8000, then -4000..4000.
        v[i] = int16_t(int32_t(x % (2u * uint32_t(amplitude) + 1)) - amplitude);
    }
    return v;
}

std::vector<int16_t> SoundSynth_Constant(uint32_t frames, int16_t value)
{
    return std::vector<int16_t>(frames, value);
}

SoundBodyEntry SoundPool::Add(const std::vector<int16_t>& samples, bool loops)
{
    SoundBodyEntry e;
    // The offset is the pool's size before the append, so entries lie end to end: 400 samples give
    // offset 0 and size 800, and the next sound starts at 800.
    e.offset = uint32_t(bytes_.size());
    e.size = int32_t(samples.size() * 2);
    e.loop = loops ? -1 : 0;
    for (int16_t s : samples) {
        bytes_.push_back(uint8_t(uint16_t(s)));
        bytes_.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return e;
}

std::vector<uint8_t> SoundBank_WriteBody(const std::vector<SoundBodyEntry>& entries)
{
    ByteWriter w;
    for (const SoundBodyEntry& e : entries) {
        w.S32(e.size).S32(e.loop).U32(e.offset);
    }
    return w.Bytes();
}

void SoundEnvelope_Words(uint32_t attackMs, uint32_t decayMs, uint32_t sustain, uint32_t releaseMs, uint16_t* w1,
                         uint8_t* w2)
{
    // Attack is logarithmic, four steps to each doubling of the time: 50 ms gives 4 * log2(555.6)
    // = 36.5, stored as 36. Zero is handled apart because its logarithm is not finite.
    const int attack = attackMs == 0 ? 0 : std::clamp(int(std::lround(4.0 * std::log2(attackMs / 0.09))), 0, 127);
    // Decay counts steps of 80 ms and is stored inverted below, so 160 ms is 2 steps and goes in
    // as 13. With attack 36 and sustain 8 (7.5 rounded up) the word is 0x248D.
    const int decay = std::clamp(int(std::lround(decayMs / 80.0)), 0, 15);
    const int level = std::clamp(int(std::lround(sustain * 15.0 / 16.0)), 0, 15);
    // Release doubles with each step: 200 ms gives log2(4444) = 12.1, stored as 12.
    const int release = releaseMs == 0 ? 0 : std::clamp(int(std::lround(std::log2(releaseMs / 0.045))), 0, 31);
    *w1 = uint16_t((attack << 8) | (level << 4) | (15 - decay));
    *w2 = uint8_t(release);
}

std::vector<uint8_t> SoundBank_WriteHeader(uint32_t slot, uint16_t programs, uint16_t samples,
                                           const std::vector<SoundToneSpec>& tones)
{
    ByteWriter w;
    w.FourCC("pBAV").U32(7).U32(slot).U32(0).U16(0).U16(programs).U16(0).U16(samples);
    // The fields above take 24 bytes; this pads them to 32, which puts the tone blocks at 32 +
    // 2048 = 2080.
    w.Zeros(32 - w.Size());
    w.Zeros(128 * 16); // program records, not read
    const size_t toneStart = w.Size();
    w.Zeros(size_t(programs) * 16 * 32);
    w.Zeros(512); // the table a header-with-body copy expects before the body
    for (const SoundToneSpec& t : tones) {
        // A tone outside the written blocks is skipped, since its record would land beyond the
        // tone area.
        if (t.block < 0 || t.block >= programs || t.position < 0 || t.position >= 16) {
            continue;
        }
        // The pointer is fetched after all the space has been appended, and the loop only
        // overwrites bytes, so the buffer cannot move under it. Block 0, position 1 lands at 2080
        // + 32 = 2112; a later tone with the same place overwrites the earlier one.
        uint8_t* r = w.Bytes().data() + toneStart + size_t(t.block * 16 + t.position) * 32;
        r[0] = t.priority;
        r[2] = t.volume;
        r[4] = t.centreNote;
        r[5] = t.fine;
        r[6] = t.lowKey;
        r[7] = t.highKey;
        r[16] = uint8_t(t.w1);
        r[17] = uint8_t(t.w1 >> 8);
        r[18] = t.w2;
        const int16_t program = t.program < 0 ? int16_t(t.block) : t.program;
        r[20] = uint8_t(uint16_t(program));
        r[21] = uint8_t(uint16_t(program) >> 8);
        r[22] = uint8_t(uint16_t(t.sampleNumber));
        r[23] = uint8_t(uint16_t(t.sampleNumber) >> 8);
    }
    return w.Bytes();
}

// Header numbers go high byte first, unlike those in the bank tones, and the tempo keeps only its
// low 24 bits. Events start at byte 15.
SequenceWriter::SequenceWriter(int16_t resolution, uint32_t tempo, uint32_t version, uint8_t numerator,
                               uint8_t denominator)
{
    bytes_ = {'p',
              'Q',
              'E',
              'S',
              uint8_t(version >> 24),
              uint8_t(version >> 16),
              uint8_t(version >> 8),
              uint8_t(version),
              uint8_t(uint16_t(resolution) >> 8),
              uint8_t(resolution),
              uint8_t(tempo >> 16),
              uint8_t(tempo >> 8),
              uint8_t(tempo),
              numerator,
              denominator};
}

// Splits the ticks into groups of seven bits, lowest first, then writes them highest first with
// bit 7 set on all but the last: 480 becomes 0x83 0x60. Zero still yields one byte, and bits above
// the 28th are dropped.
SequenceWriter& SequenceWriter::Delta(uint32_t ticks)
{
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = uint8_t(ticks & 0x7F);
        ticks >>= 7;
    } while (ticks && n < 4);
    for (int i = n - 1; i >= 0; --i) {
        bytes_.push_back(uint8_t(groups[i] | (i ? 0x80 : 0)));
    }
    return *this;
}

// The channel is ORed into the status byte, here and in the other channel events, so it must be 0
// to 15 or it would alter the event kind.
SequenceWriter& SequenceWriter::NoteOn(int channel, int note, int velocity)
{
    return Raw({uint8_t(0x90 | channel), uint8_t(note), uint8_t(velocity)});
}

SequenceWriter& SequenceWriter::NoteOff(int channel, int note)
{
    return Raw({uint8_t(0x80 | channel), uint8_t(note), 0});
}

SequenceWriter& SequenceWriter::Program(int channel, int program)
{
    return Raw({uint8_t(0xC0 | channel), uint8_t(program)});
}

SequenceWriter& SequenceWriter::Control(int channel, int controller, int value)
{
    return Raw({uint8_t(0xB0 | channel), uint8_t(controller), uint8_t(value)});
}

SequenceWriter& SequenceWriter::PitchBend(int channel, int value14)
{
    // The sequencer reads the bend as data1 + data2 * 256.
    return Raw({uint8_t(0xE0 | channel), uint8_t(value14 & 0xFF), uint8_t(value14 >> 8)});
}

// A meta event of three data bytes, high byte first: 250000 is written as 03 D0 90.
SequenceWriter& SequenceWriter::Tempo(uint32_t us)
{
    return Raw({0xFF, 0x51, 3, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
}

SequenceWriter& SequenceWriter::EndOfTrack()
{
    return Raw({0xFF, 0x2F, 0});
}

// Every event method ends here. The bytes are appended unchecked, which lets the seeds include
// broken events.
SequenceWriter& SequenceWriter::Raw(const std::vector<uint8_t>& bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// ---- Fuzz seeds ----

namespace {

// The length is that of the header as passed, so a shortened header still splits from its body at
// the right place.
std::vector<uint8_t> BankInput(const std::vector<uint8_t>& header, const std::vector<uint8_t>& body)
{
    ByteWriter w;
    w.U32(uint32_t(header.size())).Raw(header).Raw(body);
    return w.Bytes();
}

} // namespace

std::vector<uint8_t> SoundFuzz_SoundsDat()
{
    SoundPool pool;
    pool.Add(SoundSynth_Tone(441.0, 400, 8000), false);
    pool.Add(SoundSynth_Noise(300, 7, 4000), true);
    return pool.Bytes();
}

std::vector<SoundFuzzSeed> SoundFuzz_BankSeeds()
{
    // These entries match the pool SoundFuzz_SoundsDat builds: 400 samples take 800 bytes at 0,
    // then 300 looping ones take 600 bytes at 800.
    const std::vector<SoundBodyEntry> body = {{800, 0, 0}, {600, -1, 800}};
    SoundToneSpec plain;
    SoundToneSpec shaped;
    shaped.position = 1;
    shaped.sampleNumber = 2;
    SoundEnvelope_Words(50, 160, 8, 200, &shaped.w1, &shaped.w2);
    std::vector<SoundFuzzSeed> seeds;
    seeds.push_back(
        {"two_tones", BankInput(SoundBank_WriteHeader(0, 1, 2, {plain, shaped}), SoundBank_WriteBody(body))});
    seeds.push_back({"slot_9", BankInput(SoundBank_WriteHeader(9, 1, 2, {plain}), SoundBank_WriteBody(body))});
    // One tone names program 300 where only one block exists; the other names sample 0, although
    // samples count from 1.
    SoundToneSpec badProgram = plain;
    badProgram.program = 300;
    SoundToneSpec badSample = plain;
    badSample.position = 2;
    badSample.sampleNumber = 0;
    seeds.push_back(
        {"bad_tones", BankInput(SoundBank_WriteHeader(1, 1, 2, {badProgram, badSample}), SoundBank_WriteBody(body))});
    std::vector<uint8_t> cut = SoundBank_WriteHeader(2, 4, 2, {plain});
    cut.resize(2200); // claims four tone blocks, holds less than one
    seeds.push_back({"cut_header", BankInput(cut, SoundBank_WriteBody(body))});
    // A negative size, the largest 32-bit size, and an offset far past the 1,400-byte pool.
    seeds.push_back(
        {"huge_sizes", BankInput(SoundBank_WriteHeader(0, 1, 3, {plain}),
                                 SoundBank_WriteBody({{-8, 0, 0}, {0x7FFFFFFF, 0, 0}, {800, 0, 0xFFFF0000u}}))});
    return seeds;
}

std::vector<SoundFuzzSeed> SoundFuzz_SequenceSeeds()
{
    std::vector<SoundFuzzSeed> seeds;
    seeds.push_back({"notes_loop", SequenceWriter(480, 500000)
                                       .Delta(0)
                                       .Program(0, 0)
                                       .Delta(0)
                                       .NoteOn(0, 60, 100)
                                       .Delta(480)
                                       .NoteOff(0, 60)
                                       .Delta(0)
                                       .PitchBend(0, 0x3000)
                                       .Delta(10)
                                       .EndOfTrack()
                                       .Delta(0)
                                       .Bytes()});
    // With every delta 0, the end comes without any ticks having passed.
    seeds.push_back({"zero_time_loop",
                     SequenceWriter(96, 500000).Delta(0).NoteOn(0, 60, 90).Delta(0).EndOfTrack().Delta(0).Bytes()});
    seeds.push_back({"nrpn_loop", SequenceWriter(96, 500000)
                                      .Delta(0)
                                      .Control(0, 99, 20)
                                      .Delta(0)
                                      .Control(0, 6, 127)
                                      .Delta(5)
                                      .NoteOn(1, 64, 80)
                                      .Delta(0)
                                      .Control(0, 99, 30)
                                      .Delta(0)
                                      .Control(0, 6, 0)
                                      .Delta(0)
                                      .EndOfTrack()
                                      .Delta(0)
                                      .Bytes()});
    seeds.push_back({"resolution_0", SequenceWriter(0, 500000).Delta(0).EndOfTrack().Delta(0).Bytes()});
    // As 16 bits, -7680 is 0xE200: a negative resolution whose low byte is 0, here with tempo 0 as
    // well.
    seeds.push_back({"frames_low_0", SequenceWriter(int16_t(-7680), 0).Delta(0).EndOfTrack().Delta(0).Bytes()});
    // The last meta event announces 127 data bytes, but the sequence stops right after the length.
    seeds.push_back(
        {"no_end", SequenceWriter(96, 500000).Delta(0).NoteOn(0, 60, 90).Delta(3).Raw({0xFF, 0x01, 0x7F}).Bytes()});
    seeds.push_back({"tempo_event", SequenceWriter(96, 500000)
                                        .Delta(0)
                                        .Tempo(250000)
                                        .Delta(96)
                                        .NoteOn(0, 60, 90)
                                        .Delta(96)
                                        .EndOfTrack()
                                        .Delta(0)
                                        .Bytes()});
    // Two data bytes come first, with no earlier status byte for them to belong to.
    seeds.push_back({"no_status", SequenceWriter(96, 500000).Delta(0).Raw({0x3C, 0x40}).Bytes()});
    return seeds;
}
