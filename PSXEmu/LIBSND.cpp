// Emulated sound library: bank parsing and sample loading, notes, the 24 voices with their envelopes, the clock.
#include "PSXEmu/LIBSND.h"

#include "POS/SYS.h"
#include "PSXEmu/ByteReader.h"
#include "platform/ErrorOutput.h"
#include "platform/winapi_kernel.h"
#include "platform/winapi_mm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

// Plays bank notes on a fixed set of voices and shapes their loudness in software. SndBankOpen
// turns a bank header into tone tables, and SndBankLoadSamples fills the bank's samples from
// "sounds.dat". SndNoteOn then takes a voice for each tone that covers the note and starts its
// sample. SndTick, which has to be called again and again, refreshes the shared clock in
// gSndLib.now, steps the playing sequences and moves each voice through attack, decay, sustain and
// release. SndLibInit comes before the rest, and a bank's header has to be parsed before its
// samples load, because loading also adjusts the parsed tones.
SndLibState gSndLib;
SndBank gSndBanks[kSndBankSlots];
// A voice's index here is also its bit in the masks SndNoteOn returns.
SndVoice gSndVoices[kSndLibVoices];

namespace {

// The twelfth root of two: twelve steps double the frequency.
constexpr double kSemitone = 1.059463094359;
// A sample longer than "sounds.dat" itself cannot be real; no sample gets more than this many bytes either.
constexpr int64_t kMaxSampleBytes = 64 << 20;

// Also stores the time, which SndVoiceTick reads instead of asking the clock itself.
uint32_t ClockNow()
{
    gSndLib.now = timeGetTime();
    return gSndLib.now;
}

int32_t Clamp127(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, 0, 127));
}

bool ValidSlot(int slot)
{
    return slot >= 0 && slot < kSndBankSlots;
}

// Limits the value before the conversion, since converting a double outside the int range is
// undefined. The negated test also sends a NaN to 0.
int32_t CapEnvelope(double v)
{
    if (!(v > 0.0)) {
        return 0;
    }
    return v >= 32767.0 ? 32767 : int32_t(v);
}

// The program a tone belongs to comes from the record itself, not from the block it sits in; j is
// just its column. A rejected record leaves its place cleared, and volume 0 marks a place as
// unused for the rest of the code.
void ParseTone(ByteReader r, SndBank& bank, int j)
{
    const uint8_t priority = r.U8();
    r.Skip(1);
    const uint8_t volume = r.U8();
    r.Skip(1);
    const uint8_t note = r.U8();
    const uint8_t fine = r.U8();
    const uint8_t lowKey = r.U8();
    const uint8_t highKey = r.U8();
    r.Seek(16);
    const uint16_t w1 = r.U16();
    const uint8_t w2 = r.U8();
    r.Seek(20);
    const int16_t program = r.S16();
    const int16_t sampleNumber = r.S16();
    if (!r.Ok() || volume == 0) {
        return;
    }
    // Tones that point outside the program table or the bank's samples are skipped.
    if (program < 0 || program >= kSndPrograms || sampleNumber < 1 || sampleNumber > bank.sampleCount) {
        return;
    }
    SndTone& t = bank.tones[program][j];
    t = {};
    t.lowKey = lowKey;
    t.highKey = highKey;
    t.volume = volume;
    t.priority = priority;
    t.program = uint8_t(program);
    // Sample numbers in the record count from 1, the bank's table from 0.
    t.sampleIndex = uint8_t(sampleNumber - 1);
    t.flags = 0;
    // In 1/256 semitones, the unit of the key given to SndNoteOn; fine counts 1/128. Note 60 with
    // fine 0 gives 15360.
    t.centrePitch = uint16_t((note * 128 + fine) * 2);
    // Milliseconds, doubling every four steps: 40 gives 1024 * 0.09 = 92, and 0 gives no attack.
    t.attack = CapEnvelope(std::pow(2.0, double((w1 >> 8) & 0x7F) * 0.25) * 0.09);
    // The low four bits count downwards: 15 means no decay, and smaller values lengthen it to
    // about 1200 ms.
    t.decay = CapEnvelope(double((~w1) & 0xF) * 2.0 * (1.0 / 15.0) * 600.0);
    // The level held after decay, in sixteenths of the peak. In float, 15 * 0.06666667 rounds to
    // exactly 1, so 15 reaches 16 (the full peak); 8 gives 8.53, cut to 8.
    t.sustain = CapEnvelope(double(float(float((w1 >> 4) & 0xF) * 0.06666667f) * 16.0f));
    // At the full peak there is nothing to fall to, and a decay of 0 lets the tone count as plain
    // in SndNoteOn.
    if (t.sustain == 16) {
        t.decay = 0;
    }
    // Milliseconds, doubling with each step: 13 gives 8192 * 0.045 = 368; from 20 upwards the cap
    // of 32767 applies.
    t.release = CapEnvelope(std::pow(2.0, double(w2 & 31)) * 0.045);
}

// Leaves the file at its start. A failure gives 0, which makes SndBankLoadSamples skip each
// sample.
int64_t FileSize(FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0) {
        return 0;
    }
    const long n = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return n > 0 ? n : 0;
}

// Body entry i as a reader of its 12 bytes; a failed, empty reader when the body does not hold all of them.
ByteReader Entry(const uint8_t* body, uint32_t size, int i)
{
    ByteReader r(body, size);
    if (i < 0 || !r.Seek(size_t(i) * kSndBodyEntrySize)) {
        return ByteReader(nullptr, 0).Sub(1);
    }
    return r.Sub(kSndBodyEntrySize);
}

// A voice that is fading out still matches, as its state is not free yet.
bool NoteMatches(const SndVoice& v, int bank, int program, int note)
{
    return v.state != kSndVoiceFree && v.bank == bank && v.program == program && v.note == note;
}

} // namespace

// ---- Start and stop ----

void SndLibInit()
{
    gSndLib.masterLeft = 127;
    gSndLib.masterRight = 127;
    // This value stands for "no pass yet" and lets the first SndTick run at once.
    gSndLib.lastPass = 0xFFFFFFFFu;
    gSndLib.keyOnGuard = 0;
    gSndLib.suspended = 0;
    SND_Init(22050, 16, 1);
    // The sample records are zeroed without being freed, so banks loaded earlier must have been
    // closed, as SndLibQuit does.
    for (SndBank& b : gSndBanks) {
        b.header = nullptr;
        b.headerSize = 0;
        b.programCount = 0;
        b.sampleCount = 0;
        std::memset(b.tones, 0, sizeof b.tones);
        std::memset(b.samples, 0, sizeof b.samples);
    }
    std::memset(gSndVoices, 0, sizeof gSndVoices);
    Seq_Reset();
}

void SndLibQuit()
{
    // Voices stop before the banks go, so that none is still playing a sample when SndBankClose
    // frees it.
    for (SndVoice& v : gSndVoices) {
        if (v.state != kSndVoiceFree) {
            SND_VoiceStop(v.handle);
            v.state = kSndVoiceFree;
        }
    }
    for (int slot = 0; slot < kSndBankSlots; ++slot) {
        if (gSndBanks[slot].sampleCount > 0) {
            SndBankClose(slot);
        }
    }
    // The sequences end with the library: their data is the caller's and may go now, and the sound tick that
    // drawing and VSync still run must not walk them.
    Seq_Reset();
    SND_Shutdown();
}

void SndClockStart()
{
    gSndLib.clockRunning = true;
    // Brings gSndLib.now up to date without waiting for a tick.
    ClockNow();
}

void SndClockStart2()
{
    SndClockStart();
}

void SndClockStop()
{
    gSndLib.clockRunning = false;
}

// SndNoteOn reads these when a note starts, so voices already sounding keep their loudness.
void SndSetMasterVolume(int32_t left, int32_t right)
{
    gSndLib.masterLeft = int16_t(left);
    gSndLib.masterRight = int16_t(right);
}

uint32_t SndGetMasterVolume()
{
    // Left in the low half, right in the high half. The cast to uint16_t keeps a negative left
    // value from spreading its sign into the right half.
    return uint16_t(gSndLib.masterLeft) | (uint32_t(uint16_t(gSndLib.masterRight)) << 16);
}

void SndMute(int32_t on)
{
    if (on == 1) {
        gSnd.masterFactor = 0;
    } else if (on == 0) {
        // Unmuting takes the mean of the current master volumes: 100 and 50 give 75. Values of on
        // other than 0 and 1 do nothing.
        gSnd.masterFactor = (gSndLib.masterLeft + gSndLib.masterRight) / 2;
    }
}

void SndSuspendSequencer(int32_t flag)
{
    if (flag == 1) {
        if (gSndLib.suspended) {
            return;
        }
        // The voices are stopped but their states stay. SndTick does nothing while suspended, so
        // the entries come free after that, through the tick or through the status check in
        // SndVoiceAlloc.
        for (SndVoice& v : gSndVoices) {
            if (v.state != kSndVoiceFree) {
                SND_VoiceStop(v.handle);
            }
        }
        gSndLib.suspended = 1;
    } else if (flag == 0) {
        gSndLib.suspended = 0;
    }
}

// ---- Banks ----

int SndBankOpen(const uint8_t* header, uint32_t size)
{
    if (!header) {
        return -1;
    }
    SYS_SoundTick();
    ByteReader r(header, size);
    r.Seek(8);
    const uint32_t slotValue = r.U32();
    r.Seek(18);
    const uint16_t programs = r.U16();
    r.Seek(22);
    const uint16_t samples = r.U16();
    // One check covers the seeks and reads above it.
    if (!r.Ok() || slotValue >= uint32_t(kSndBankSlots)) {
        return -1;
    }
    const int slot = int(slotValue);
    // Closed after the new header has passed its checks, so a bad header leaves the bank already
    // in the slot untouched.
    SndBankClose(slot);
    SndBank& bank = gSndBanks[slot];
    // The pointer is kept, not the bytes.
    bank.header = header;
    bank.headerSize = size;
    // Has to be set before the tones are parsed, because ParseTone checks sample numbers against
    // it.
    bank.sampleCount = std::min<uint16_t>(samples, kSndBankSamples);
    // Stored as given, without the limit applied to blocks below, since SndBankOpenCopy uses it to
    // find where the body starts.
    bank.programCount = programs;
    std::memset(bank.tones, 0, sizeof bank.tones);
    // Only the tone blocks that lie inside the header are read.
    const uint32_t blockBytes = kSndToneRecordSize * kSndTonesPerProgram;
    // Counts whole blocks; the size test keeps the unsigned subtraction from wrapping on a short
    // header.
    const uint32_t room = size > kSndHeaderToneStart ? (size - kSndHeaderToneStart) / blockBytes : 0;
    const uint32_t blocks = std::min<uint32_t>(programs, room);
    for (uint32_t k = 0; k < blocks * kSndTonesPerProgram; ++k) {
        ByteReader tone(header + kSndHeaderToneStart + k * kSndToneRecordSize, kSndToneRecordSize);
        // k runs over the records of all blocks, so the remainder is the tone's column within its
        // program.
        ParseTone(tone, bank, int(k % kSndTonesPerProgram));
    }
    return slot;
}

// An entry holds the length in bytes at 0, the loop value at 4 and the offset into "sounds.dat" at
// 8. The result is in 16-bit frames, so 1000 bytes give 500; a missing, non-positive or oversized
// length gives 0.
int32_t SndBankSampleLength(const uint8_t* body, uint32_t size, int i)
{
    ByteReader r = Entry(body, size, i);
    const int32_t bytes = r.S32();
    if (!r.Ok() || bytes <= 0 || bytes > kMaxSampleBytes) {
        return 0;
    }
    return int32_t(int64_t(bytes) * 8 / 16);
}

int32_t SndBankSampleLoop(const uint8_t* body, uint32_t size, int i)
{
    ByteReader r = Entry(body, size, i);
    r.Skip(4);
    return r.S32();
}

// The sign alone decides: a negative loop value marks a looped sample.
bool SndBankSampleLooped(const uint8_t* body, uint32_t size, int i)
{
    return SndBankSampleLoop(body, size, i) < 0;
}

uint32_t SndBankSampleRate()
{
    return kSndSampleRate;
}

// Needs gSndLib.soundsFile open, which holds during SndBankLoadSamples. Returns the frames read,
// and 0 for a missing entry, an offset of 0xFFFFFFFF or a failed seek.
int SndBankReadSample(const uint8_t* body, uint32_t size, int i, int16_t* dst, uint32_t frames)
{
    ByteReader r = Entry(body, size, i);
    r.Skip(8);
    const uint32_t offset = r.U32();
    if (!r.Ok() || offset == 0xFFFFFFFFu || !gSndLib.soundsFile || !dst) {
        return 0;
    }
    if (std::fseek(gSndLib.soundsFile, long(offset), SEEK_SET) != 0) {
        return 0;
    }
    // A short read leaves the rest of the (zeroed) buffer silent.
    const size_t got = std::fread(dst, 2, frames, gSndLib.soundsFile);
    // The file is little-endian; each frame is converted in place for the host.
    for (size_t k = 0; k < got; ++k) {
        const auto* p = reinterpret_cast<const uint8_t*>(dst + k);
        dst[k] = int16_t(LoadLE16(p));
    }
    return int(got);
}

// Returns the slot even when "sounds.dat" is missing or samples fail; -1 is kept for a bad slot.
int SndBankLoadSamples(const uint8_t* body, uint32_t size, int slot)
{
    if (!ValidSlot(slot)) {
        return -1;
    }
    SndBank& bank = gSndBanks[slot];
    gSndLib.soundsFile = kiv_fopen("sounds.dat", "rb");
    // SndNoteOnPan and SndPlayNote read this flag and start nothing while it is set.
    gSndLib.soundsMissing = gSndLib.soundsFile == nullptr;
    const int64_t fileBytes = gSndLib.soundsFile ? FileSize(gSndLib.soundsFile) : 0;
    int cutShort = 0; // samples that reach past the end of a "sounds.dat" that is there
    for (int i = 0; i < bank.sampleCount; ++i) {
        if (i % 8 == 0) {
            SYS_SoundTick();
        }
        SND_t& rec = bank.samples[i];
        rec = {};
        // Reset before the checks, so a skipped sample keeps an empty record with index -1.
        rec.index = -1;
        const int32_t length = SndBankSampleLength(body, size, i);
        // Without "sounds.dat" nothing can sound, and no sample can be longer than the file.
        if (length <= 0 || int64_t(length) * 2 > fileBytes) {
            cutShort += length > 0 && gSndLib.soundsFile;
            continue;
        }
        const bool loops = SndBankSampleLooped(body, size, i);
        // A one-shot shorter than 4000 frames gets a buffer twice its length, the second half
        // silent: 3000 frames become 6000.
        const uint32_t frames = uint32_t(!loops && length < 4000 ? length * 2 : length);
        // Whether a sample loops is known from the body, not the header, so its tones learn it
        // here. SndNoteOn relies on the flag.
        for (auto& program : bank.tones) {
            for (SndTone& t : program) {
                if (t.volume == 0 || t.sampleIndex != i) {
                    continue;
                }
                t.flags = loops ? kSndToneLoops : 0;
                // Without a release such a tone can pass the plain test in SndNoteOn and play with
                // no envelope.
                if (!loops && t.attack == 0 && t.release != 0) {
                    t.release = 0;
                }
            }
        }
        if (SND_New(&rec, frames, kSndSampleRate, 16, 0) != 0) {
            continue;
        }
        // The parentheses zero the buffer; the silent tail and any part the file cannot fill
        // depend on that.
        auto* pcm = new (std::nothrow) int16_t[frames]();
        if (!pcm) {
            SND_Free(&rec);
            continue;
        }
        // Asks for length, not frames, so the added silence is not counted as a cut.
        cutShort += SndBankReadSample(body, size, i, pcm, uint32_t(length)) < length;
        SND_Load(&rec, pcm, frames);
        delete[] pcm;
    }
    if (gSndLib.soundsFile) {
        std::fclose(gSndLib.soundsFile);
        // Null again, so SndBankReadSample returns 0 instead of using a closed file.
        gSndLib.soundsFile = nullptr;
    }
    if (cutShort > 0) {
        ErrorOutput_Printf("sounds.dat: %d samples of a sound bank reach past its end: they sound cut short\n",
                           cutShort);
    }
    return slot;
}

int SndBankOpenCopy(const uint8_t* header, uint32_t size, uint8_t* copy)
{
    if (!header) {
        return -1;
    }
    // Copies the first 32 bytes alone; copy has to have room for them.
    if (copy && size >= 32) {
        std::memcpy(copy, header, 32);
    }
    const int slot = SndBankOpen(header, size);
    if (slot < 0) {
        return -1;
    }
    // The body follows a fixed part and 512 bytes per program: 10 programs put it at 2592 + 5120 =
    // 7712.
    const uint64_t bodyAt = 2592 + 512ull * gSndBanks[slot].programCount;
    // A header with no body behind it still opens: the tones are there, the samples are not
    // loaded.
    if (bodyAt >= size) {
        return slot;
    }
    return SndBankLoadSamples(header + bodyAt, uint32_t(size - bodyAt), slot);
}

void SndBankClose(int slot)
{
    if (!ValidSlot(slot)) {
        return;
    }
    // Releases the voices of every bank, not just those of this one.
    SndAllVoicesRelease();
    SndBank& bank = gSndBanks[slot];
    for (int i = kSndBankSamples - 1; i >= 0; --i) {
        // Untouched records are passed over.
        if (bank.samples[i].buffer || bank.samples[i].data) {
            SND_Free(&bank.samples[i]);
        }
    }
    // A count of 0 is how SndNoteOn and SndNoteOffMatching recognise a closed bank; the tones
    // themselves stay in place.
    bank.sampleCount = 0;
    bank.programCount = 0;
}

// ---- Notes and voices ----

int32_t SndVoicePriority(int32_t volume)
{
    // The quieter the voice, the higher the value: volume 100 gives 27, volume 20 gives 107.
    return 127 - volume;
}

// Tries three sources in turn: a free entry, an entry whose sound has ended, then the quietest
// voice. The entry returned is still marked free, so the caller has to claim it by setting its
// state. Returns -1 when no voice may be taken.
int SndVoiceAlloc(int32_t priority)
{
    for (int i = 0; i < kSndLibVoices; ++i) {
        if (gSndVoices[i].state == kSndVoiceFree) {
            return i;
        }
    }
    // One-shots come free this way, because SndVoiceTick leaves them alone.
    for (int i = 0; i < kSndLibVoices; ++i) {
        if (SND_VoiceStatus(gSndVoices[i].handle) == 0) {
            gSndVoices[i].state = kSndVoiceFree;
            return i;
        }
    }
    int candidate = 0;
    for (int i = 1; i < kSndLibVoices; ++i) {
        // The strict comparison keeps the lowest index among equally quiet voices.
        if (SndVoicePriority(gSndVoices[i].volume) > SndVoicePriority(gSndVoices[candidate].volume)) {
            candidate = i;
        }
    }
    // Just the quietest voice is considered. An equal priority is enough to take it over.
    if (priority < gSndVoices[candidate].priority) {
        return -1;
    }
    SND_VoiceStop(gSndVoices[candidate].handle);
    gSndVoices[candidate].state = kSndVoiceFree;
    return candidate;
}

void SndKeyOnGuardWait()
{
    // Waits at most the 10 ms the guard is ever set ahead, sleeping so a virtual clock moves on.
    for (int n = 0; n < 64 && gSndLib.keyOnGuard != 0; ++n) {
        // The signed difference holds across a wrap of the timer: a guard of 5 seen at 0xFFFFFFFE
        // leaves 7 ms. More than 10 left means the guard is stale.
        const int32_t left = int32_t(gSndLib.keyOnGuard - timeGetTime());
        if (left <= 0 || left > 10) {
            break;
        }
        Sleep(1);
    }
    gSndLib.keyOnGuard = 0;
}

uint32_t SndNoteOn(int bankSlot, int program, int key, int32_t a, int32_t b, int32_t velocity,
                   int32_t /*priority: the tones carry their own*/)
{
    // Passes when neither side is negative and at least one is above zero.
    if (!(a > 0 || (a == 0 && b != 0)) || b < 0 || velocity == 0) {
        return 0;
    }
    if (!ValidSlot(bankSlot) || program < 0 || program >= kSndPrograms || gSndBanks[bankSlot].sampleCount == 0) {
        return 0;
    }
    SndBank& bank = gSndBanks[bankSlot];
    // key is in 1/256 semitones: 15360 is note 60.
    const int note = (key / 256) & 0x7F;
    uint32_t mask = 0;
    // Several tones may cover the same note; each takes its own voice and adds its bit to the
    // mask.
    for (const SndTone& tone : bank.tones[program]) {
        if (tone.volume == 0 || note < tone.lowKey || note > tone.highKey) {
            continue;
        }
        const bool loops = (tone.flags & kSndToneLoops) != 0;
        // Four factors of about 7 bits are multiplied and three of them divided out (2^21 =
        // 128^3): 127 four times gives 124.
        int64_t va = (int64_t(tone.volume) * gSndLib.masterLeft * a * velocity) >> 21;
        int64_t vb = (int64_t(tone.volume) * gSndLib.masterRight * b * velocity) >> 21;
        if (va < 0 || vb < 0 || (va == 0 && vb == 0)) {
            continue;
        }
        // Looped tones are held to 90 on each side.
        if (loops) {
            va = std::min<int64_t>(va, 90);
            vb = std::min<int64_t>(vb, 90);
        }
        int64_t w = std::max(va, vb);
        const int slot = SndVoiceAlloc(tone.priority);
        // One tone without a voice does not stop the others from being tried.
        if (slot < 0) {
            continue;
        }
        SndVoice& v = gSndVoices[slot];
        // Taken before the attack lowers w, since the envelope climbs to this value.
        const int32_t peak = int32_t(w);
        // Nothing to shape: such a tone plays at one volume and the tick does not alter it.
        const bool plain = tone.attack == 0 && tone.decay == 0 && tone.sustain == 16 && tone.release <= 32;
        if (!plain) {
            v.state = kSndVoiceAttack;
            // Harder notes rise faster: an attack of 92 becomes 31 * 92 / 64 = 44 at velocity 96
            // and 0 at velocity 127.
            v.attack = (127 - velocity) * tone.attack / 64;
            v.decay = tone.decay;
            v.sustain = tone.sustain;
            v.release = tone.release;
            // Starts almost silent; SndVoiceTick raises it from there. With no attack the note
            // starts at its peak.
            if (v.attack > 0) {
                va = vb = w = 2;
            }
        } else {
            v.state = loops ? kSndVoiceLooped : kSndVoiceOneShot;
            v.attack = v.decay = v.release = 0;
            v.sustain = 16;
        }
        v.peak = peak;
        v.volume = int32_t(w);
        v.priority = tone.priority;
        v.start = ClockNow();
        v.looped = loops ? 1 : 0;
        v.bank = uint8_t(bankSlot);
        v.program = uint8_t(program);
        v.note = uint8_t(note);
        v.tag = 0;
        v.noteCount = 0;
        // The distance from the tone's centre, in semitones: key 18432 over centre 15360 is 12, so
        // the sample plays about twice as fast. Kept in the voice because SndProgramPitchBend
        // starts from it.
        v.pitch = float(std::pow(kSemitone, double(key - int(tone.centrePitch)) / 256.0));
        if (gSndLib.keyOnGuard != 0) {
            SndKeyOnGuardWait();
        }
        v.handle = 0xFFFFFFFFu; // stale until the play below hands out a real one
        SND_PlayEx(&bank.samples[tone.sampleIndex], int32_t(va), int32_t(vb), v.pitch, &v.handle,
                   loops ? kSndPlayLoop : 0, tone.priority);
        // After a note of these programs, the next tone started waits in SndKeyOnGuardWait until
        // up to 10 ms have passed.
        if (program == 4 || program == 5 || program == 8 || program == 23 || program == 24 || program == 25) {
            gSndLib.keyOnGuard = timeGetTime() + 10;
            // 0 means no guard, so a time that wraps to exactly 0 is moved to 1.
            if (gSndLib.keyOnGuard == 0) {
                gSndLib.keyOnGuard = 1;
            }
        }
        mask |= 1u << slot;
    }
    return mask;
}

namespace {

// a feeds the left side and b the right. Pan 0 gives a = volume and b = 0, pan 127 the reverse;
// pan 64 with volume 100 gives 98 and 100.
void PanVolumes(int32_t volume, int32_t pan, int32_t* a, int32_t* b)
{
    if (pan >= 64) {
        *a = (127 - pan) * volume / 64;
        *b = volume;
    } else {
        *a = volume;
        *b = volume * pan / 64;
    }
}

} // namespace

uint32_t SndNoteOnPan(int bank, int program, int key, int32_t volume, int32_t pan, int32_t velocity)
{
    if (gSndLib.soundsMissing) {
        return 0;
    }
    int32_t a = 0, b = 0;
    PanVolumes(volume, pan, &a, &b);
    return SndNoteOn(bank, program, key, a, b, velocity, 0);
}

uint32_t SndPlayNote(int bankProgram, int key, int32_t a, int32_t b)
{
    // Lets go of a voice already playing this note before the new one starts, even when no new one
    // can.
    SndNoteOffMatching(bankProgram, key);
    if (gSndLib.soundsMissing) {
        return 0;
    }
    // The bank is in the bits above the low byte: 0x0105 is bank 1, program 5.
    const uint32_t mask = SndNoteOn(bankProgram >> 8, bankProgram & 0xFF, key, a, b, 96, 1);
    for (int i = 0; i < kSndLibVoices; ++i) {
        if (mask & (1u << i)) {
            // Replaces the zeros SndNoteOn has just stored, so this has to follow it.
            gSndVoices[i].tag = -1;
            gSndVoices[i].noteCount = 255;
        }
    }
    return mask;
}

uint32_t SndPlayNotePan(int bankProgram, int key, int32_t volume, int32_t pan)
{
    int32_t a = 0, b = 0;
    PanVolumes(volume, pan, &a, &b);
    return SndPlayNote(bankProgram, key, a, b);
}

void SndNoteOffMatching(int bankProgram, int key)
{
    const int bank = bankProgram >> 8;
    if (!ValidSlot(bank) || gSndBanks[bank].sampleCount == 0) {
        return;
    }
    const int program = bankProgram & 0xFF;
    const int note = (key / 256) & 0x7F;
    for (int i = 0; i < kSndLibVoices; ++i) {
        if (NoteMatches(gSndVoices[i], bank, program, note)) {
            SndVoiceRelease(i);
            // One call releases one voice, the matching one with the lowest index.
            return;
        }
    }
}

void SndVoiceRelease(int voice)
{
    if (voice < 0 || voice >= kSndLibVoices || gSndVoices[voice].state == kSndVoiceFree) {
        return;
    }
    SndVoice& v = gSndVoices[voice];
    v.state = kSndVoiceRelease;
    // The fade starts from the present volume, so a note released during its attack does not jump
    // to its peak.
    v.peak = v.volume;
    // At least 300 ms, which also gives plain tones, stored with a release of 0, a fade.
    v.release = std::max<int32_t>(v.release, 300);
    // SndVoiceTick measures the fade from this moment.
    v.start = ClockNow();
}

void SndAllVoicesRelease()
{
    for (int i = kSndLibVoices - 1; i >= 0; --i) {
        SndVoiceRelease(i);
    }
}

void SndVoiceSetPitch(int voice, int centreNote, int centreFine, int note, int fine)
{
    if (voice < 0 || voice >= kSndLibVoices) {
        return;
    }
    // In semitones: from note 60 fine 0 to note 62 fine 64 is (256 + 64) / 128 = 2.5.
    const double e = double((note - centreNote) * 128 + fine - centreFine) / 128.0;
    SND_VoiceScalePitch(gSndVoices[voice].handle, float(std::pow(kSemitone, e)));
}

// Works from the pitch stored at note-on, so repeated bends do not add up and a bend of 0 restores
// it. 128 is one semitone. Voices match by program number, whatever their bank.
void SndProgramPitchBend(int program, int32_t bend)
{
    const double factor = std::pow(kSemitone, double(bend) / 128.0);
    for (SndVoice& v : gSndVoices) {
        if (v.state != kSndVoiceFree && v.program == program) {
            SND_VoiceSetPitch(v.handle, float(double(v.pitch) * factor));
        }
    }
}

// Returns 0 when the volume could not be set, and the voice has then been marked free; callers
// must not go on with it. The voice index is not checked.
int SndVoiceApplyVolume(int voice, int32_t volume)
{
    SndVoice& v = gSndVoices[voice];
    volume = Clamp127(volume);
    // An unchanged volume costs no call to the voice.
    if (volume == v.volume) {
        return 1;
    }
    v.volume = volume;
    if (SND_VoiceSetVolume(v.handle, volume) != 0) {
        v.state = kSndVoiceFree;
        return 0;
    }
    return 1;
}

void SndVoiceTick()
{
    const uint32_t now = gSndLib.now;
    for (int i = 0; i < kSndLibVoices; ++i) {
        SndVoice& v = gSndVoices[i];
        if (v.state == kSndVoiceFree) {
            continue;
        }
        // The signed difference survives a timer wrap, and a start later than now counts as no
        // time passed.
        int64_t t = std::max<int64_t>(int32_t(now - v.start), 0);
        const int64_t tt = t * t;
        int64_t p = v.peak;
        if (v.state == kSndVoiceLooped) {
            // A looped tone would otherwise sound on until released; it is let go after 90
            // seconds.
            if (t >= 90000) {
                SndVoiceRelease(i);
            }
            continue;
        }
        if (v.state == kSndVoiceOneShot) {
            continue;
        }
        if (v.state == kSndVoiceAttack) {
            if (t < v.attack) {
                const double x = double(t) / double(v.attack);
                // Rises fast and then flattens: halfway through, 2 * 0.5 - 0.25 = 0.75 of the
                // peak.
                SndVoiceApplyVolume(i, int32_t((2.0 * x - x * x) * double(p)));
                continue;
            }
            v.state = kSndVoiceDecay;
            // Moves the start on by the attack time, not to now, so a late tick does not stretch
            // the envelope.
            v.start += uint32_t(v.attack);
            t -= v.attack;
        }
        if (v.state == kSndVoiceDecay) {
            if (t < v.decay) {
                const int64_t d2 = int64_t(v.decay) * v.decay;
                // Falls slowly at first: with peak 100, sustain 8 and 200 of 400 ms gone, 50 *
                // 40000 / 160000 = 12 is taken off, leaving 88. The products need 64 bits.
                SndVoiceApplyVolume(i, int32_t(p - ((16 - v.sustain) * p / 16) * tt / d2));
                continue;
            }
            // Set before the volume call, which may mark the voice free; the other order would
            // overwrite that.
            v.state = kSndVoiceSustain;
            v.start += uint32_t(v.decay);
            t -= v.decay;
            if (!SndVoiceApplyVolume(i, int32_t(v.sustain * p / 16))) {
                continue;
            }
        }
        int64_t releaseT = t;
        int64_t releaseTT = tt;
        if (v.state == kSndVoiceSustain) {
            // A held note fades by itself after 15 seconds of sustain.
            if (t <= 15000) {
                continue;
            }
            v.state = kSndVoiceRelease;
            v.start = now;
            // The fade begins at the level now sounding, with its time at zero. The 300 ms minimum
            // of SndVoiceRelease is not applied here, so a release of 0 ends the voice in this
            // same pass.
            v.peak = v.volume;
            p = v.peak;
            releaseT = releaseTT = 0;
        }
        if (v.state == kSndVoiceRelease) {
            // Passing this test means release is above 0, so the division below is defined.
            if (releaseT < v.release) {
                const int64_t r2 = int64_t(v.release) * v.release;
                // Halfway through a 300 ms release, peak 100 is at 100 - 100 * 22500 / 90000 = 75.
                SndVoiceApplyVolume(i, int32_t(p - p * releaseTT / r2));
            } else {
                v.state = kSndVoiceFree;
                SND_VoiceStop(v.handle);
            }
        }
    }
}

void SndTick()
{
    if (gSndLib.suspended) {
        return;
    }
    // Refreshes gSndLib.now even when the pass is skipped; SndVoiceTick depends on it.
    const uint32_t now = ClockNow();
    // Calls that come too early return here, so the caller may call as often as it likes. The
    // unsigned difference holds across a timer wrap.
    if (gSndLib.lastPass != 0xFFFFFFFFu && now - gSndLib.lastPass < kSndTickMs) {
        return;
    }
    gSndLib.lastPass = now;
    for (int slot = 0; slot < kSeqSlots; ++slot) {
        if (gSeq[slot].data && gSeq[slot].state == kSeqPlaying) {
            SeqTick(slot);
        }
    }
    SndVoiceTick();
}

// Mirrors the test in SndTick without running anything: 0 means a pass is due, UINT32_MAX that
// none will come while suspended.
uint32_t SndTickDueIn(uint32_t now)
{
    if (gSndLib.suspended) {
        return UINT32_MAX;
    }
    if (gSndLib.lastPass == 0xFFFFFFFFu) {
        return 0;
    }
    const uint32_t since = now - gSndLib.lastPass;
    return since >= kSndTickMs ? 0 : kSndTickMs - since;
}

// ---- Console calls that do nothing here ----

int32_t SndClearEffectArea(int32_t)
{
    return 0;
}
// Does not look at gSndVoices, so it is no way to learn whether a voice is sounding.
int32_t SndVoiceIsOn(int32_t)
{
    return 0;
}
// Loading is finished by the time SndBankLoadSamples returns, so there is nothing to wait for.
int32_t SndBankLoadDone()
{
    return 1;
}
// The interval between passes stays at kSndTickMs whatever is asked for.
void SndSetTickMode(int32_t) {}
void SndOptionOn(int32_t) {}
void SndOptionOff(int32_t) {}
void SndEffectOn() {}
void SndEffectOff() {}
int32_t SndSetEffectType(int32_t)
{
    return 0;
}
void SndSetEffectDepth(int32_t, int32_t) {}
