// Writers for the sound data: synthesised 16-bit samples, the shared "sounds.dat" pool, bank headers and
// bodies, and 'pQES' sequences.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- Synthesised samples (44,100 Hz mono) ----
std::vector<int16_t> SoundSynth_Tone(double hertz, uint32_t frames, int16_t amplitude);
std::vector<int16_t> SoundSynth_Noise(uint32_t frames, uint32_t seed, int16_t amplitude);
std::vector<int16_t> SoundSynth_Constant(uint32_t frames, int16_t value);

// One body entry: size in bytes, loop value (negative = loops), offset in "sounds.dat" (0xFFFFFFFF = none).
struct SoundBodyEntry
{
    int32_t size = 0;
    int32_t loop = 0;
    uint32_t offset = 0xFFFFFFFFu;
};

// The one "sounds.dat" shared by every bank: offsets are absolute.
class SoundPool
{
public:
    SoundBodyEntry Add(const std::vector<int16_t>& samples, bool loops);
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> SoundBank_WriteBody(const std::vector<SoundBodyEntry>& entries);

// Envelope words from the times they should give (the nearest the format can express).
void SoundEnvelope_Words(uint32_t attackMs, uint32_t decayMs, uint32_t sustain, uint32_t releaseMs, uint16_t* w1,
                         uint8_t* w2);

struct SoundToneSpec
{
    int block = 0;    // tone block (program position) in the header
    int position = 0; // 0..15 within the block
    uint8_t priority = 0;
    uint8_t volume = 127;
    uint8_t centreNote = 60;
    uint8_t fine = 0;
    uint8_t lowKey = 0;
    uint8_t highKey = 127;
    uint16_t w1 = 0x00FF; // attack 0, decay 0, sustain 16
    uint8_t w2 = 0;
    int16_t program = -1;     // -1: the block number
    int16_t sampleNumber = 1; // counted from 1
};

// A header: bank slot, program count (tone blocks written), sample count, and the tones.
std::vector<uint8_t> SoundBank_WriteHeader(uint32_t slot, uint16_t programs, uint16_t samples,
                                           const std::vector<SoundToneSpec>& tones);

// A 'pQES' sequence: header fields, then events with their delta times.
class SequenceWriter
{
public:
    SequenceWriter(int16_t resolution, uint32_t tempo, uint32_t version = 1, uint8_t numerator = 4,
                   uint8_t denominator = 2);

    SequenceWriter& Delta(uint32_t ticks);
    SequenceWriter& NoteOn(int channel, int note, int velocity);
    SequenceWriter& NoteOff(int channel, int note);
    SequenceWriter& Program(int channel, int program);
    SequenceWriter& Control(int channel, int controller, int value);
    SequenceWriter& PitchBend(int channel, int value14);
    SequenceWriter& Tempo(uint32_t microsecondsPerQuarter);
    SequenceWriter& EndOfTrack();
    SequenceWriter& Raw(const std::vector<uint8_t>& bytes);
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Fuzz seeds for the bank and sequence targets.
struct SoundFuzzSeed
{
    std::string name;
    std::vector<uint8_t> bytes;
};
// Bank input: u32 header length, the header, then the body; the fuzz target supplies a small "sounds.dat".
std::vector<SoundFuzzSeed> SoundFuzz_BankSeeds();
std::vector<SoundFuzzSeed> SoundFuzz_SequenceSeeds();
// The "sounds.dat" the bank fuzz target writes for itself.
std::vector<uint8_t> SoundFuzz_SoundsDat();
