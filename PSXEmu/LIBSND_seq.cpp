// Sequencer of the sound library: 'pQES' headers, 32 slots, and the event interpreter run by the library clock.
#include "PSXEmu/LIBSND.h"

#include "platform/winapi_mm.h"

#include <algorithm>
#include <cstring>

// Turns pQES sequence data into notes on the bank voices, one state record per slot. SeqOpen
// checks the header and claims a slot, SeqPlay reads the first delay and starts the clock, and
// each SeqTick then handles the events whose time has come until the next one lies in the future.
// Notes started here are tagged with slot and channel in gSndVoices, which is how note-offs and
// SeqStop find them again. A slot keeps only a pointer to the caller's data, so that buffer must
// stay valid until the slot is closed.
SeqState gSeq[kSeqSlots];
// The selection made by controller 99, shared by all slots and channels; 0 means nothing is
// selected.
uint8_t gSeqNrpn = 0;

namespace {

// Bounds one pass, whatever the data: a pass never handles more events than this.
constexpr int kMaxEventsPerPass = 65536;

bool ValidSlot(int slot)
{
    return slot >= 0 && slot < kSeqSlots;
}
bool Open(int slot)
{
    return ValidSlot(slot) && gSeq[slot].data != nullptr;
}

// Reads from the slot's data at its position; reading past the end fails and leaves the position alone.
struct SeqReader
{
    // A reference to the slot itself, so each read moves the real position and a jump made by
    // Control is seen by the next read.
    SeqState& s;
    // Once false it stays false, so a caller may make several reads and test it once afterwards.
    bool ok = true;

    uint8_t Byte()
    {
        if (s.pos >= s.size) {
            ok = false;
            return 0;
        }
        return s.data[s.pos++];
    }
    // At most four bytes of 7 bits, high bit = more follows.
    uint32_t VarLen()
    {
        // The bytes 0x81 0x48 give 1 * 128 + 72 = 200. A fourth byte that still has its high bit
        // set fails the read.
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = Byte();
            if (!ok) {
                return 0;
            }
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) {
                return v;
            }
        }
        ok = false;
        return 0;
    }
    void Skip(uint32_t n)
    {
        // The position never passes the size, so the subtraction cannot wrap, whereas adding a
        // huge n to the position could.
        if (n > s.size - s.pos) {
            ok = false;
            return;
        }
        s.pos += n;
    }
};

void AddDelta(SeqState& s, uint32_t delta)
{
    // Delta ticks times microseconds per tick, cut down to whole milliseconds: 96 ticks of 5000
    // give 480 ms. The product needs 64 bits because a delta can have 28. Adding to the due time
    // rather than to the current time keeps a late pass from shifting the rest of the tune.
    s.nextTime += uint32_t(uint64_t(delta) * s.tickLength / 1000);
}

int16_t TagOf(int slot, int channel)
{
    // Slot 2, channel 3 gives 35, and dividing by 16 gives the slot back, which SeqStop relies on.
    return int16_t(slot * 16 + channel);
}

bool SeqVoiceMatches(const SndVoice& v, const SeqState& s, int16_t tag, int channel, int note)
{
    return v.state != kSndVoiceFree && v.bank == s.bank && v.program == s.channels[channel].program && v.tag == tag &&
           v.note == note;
}

void NoteOff(int slot, int channel, int note)
{
    SeqState& s = gSeq[slot];
    const int16_t tag = TagOf(slot, channel);
    for (int i = 0; i < kSndLibVoices; ++i) {
        SndVoice& v = gSndVoices[i];
        if (!SeqVoiceMatches(v, s, tag, channel, note)) {
            continue;
        }
        // A note struck twice leaves voices counting 1 and 2. The first note-off releases the
        // former and lowers the latter to 1, and the second note-off releases that one too.
        if (v.noteCount > 0) {
            --v.noteCount;
        }
        if (v.noteCount == 0) {
            SndVoiceRelease(i);
            v.tag = 0;
        }
    }
}

void NoteOn(int slot, int channel, int note, int velocity)
{
    SeqState& s = gSeq[slot];
    const int16_t tag = TagOf(slot, channel);
    // The highest count among voices already sounding this note has to be taken before the new
    // voices are tagged, since they would match as well.
    int m = 0;
    for (const SndVoice& v : gSndVoices) {
        if (SeqVoiceMatches(v, s, tag, channel, note)) {
            m = std::max<int>(m, v.noteCount);
        }
    }
    const SeqChannel& c = s.channels[channel];
    // The key carries the note in its high byte. Sequence and channel volume are multiplied and
    // scaled by 128, so the defaults give 112 * 112 / 128 = 98. Bit i of the result stands for
    // voice i.
    const uint32_t mask = SndNoteOnPan(s.bank, c.program, note * 256, s.volume * c.volume / 128, c.pan, velocity);
    for (int i = 0; i < kSndLibVoices; ++i) {
        if (mask & (1u << i)) {
            gSndVoices[i].tag = tag;
            gSndVoices[i].noteCount = uint8_t(std::min(m + 1, 255));
        }
    }
}

// Returns true when the read position went back to a loop start.
bool Control(int slot, int controller, int value)
{
    SeqState& s = gSeq[slot];
    if (controller == 99) {
        gSeqNrpn = uint8_t(value);
        return false;
    }
    if (controller != 6 && controller != 38) {
        return false;
    }
    bool jumped = false;
    switch (gSeqNrpn) {
    case 20:
        // The position is already past this event, so a later jump lands on the delay that follows
        // it and does not run the loop start again, which would reset the count.
        s.nrpnLoopStart = s.pos;
        s.nrpnLoopCount = uint8_t(value);
        gSeqNrpn = 0;
        break;
    case 30:
        // A count of 2 jumps back twice, so the passage is heard three times. A count of 127 is
        // not lowered and loops without end.
        if (s.nrpnLoopStart != 0 && s.nrpnLoopCount > 0) {
            s.pos = s.nrpnLoopStart;
            jumped = true;
            if (s.nrpnLoopCount < 127) {
                --s.nrpnLoopCount;
            }
        }
        gSeqNrpn = 0;
        break;
    case 40:
        if (s.callback) {
            // The callback may stop or close this very slot; SeqTick checks for that before it
            // reads on.
            s.callback(slot, 0, value);
        }
        gSeqNrpn = 0;
        break;
    default:
        break;
    }
    return jumped;
}

} // namespace

void Seq_Reset()
{
    std::memset(gSeq, 0, sizeof gSeq);
    for (SeqState& s : gSeq) {
        // Zero is a valid slot number, so the cleared value would chain to slot 0.
        s.next = -1;
        for (SeqChannel& c : s.channels) {
            c.volume = 112;
            c.pan = 64;
        }
    }
    gSeqNrpn = 0;
}

bool Seq_TickLength(int32_t resolution, uint32_t tempo, int32_t* outResolution, uint32_t* outTick)
{
    if (resolution < 0) {
        // This form does not depend on the tempo. The result is stored negative so that
        // SeqSetTempo and the tempo event can tell it apart.
        const int32_t frames = (-resolution) >> 8;
        const int32_t sub = resolution & 0xFF;
        if (frames * sub == 0) {
            return false;
        }
        *outResolution = -(frames * sub);
        *outTick = uint32_t(1000000 / (frames * sub));
        return true;
    }
    if (resolution == 0 || tempo / uint32_t(resolution) == 0) {
        return false;
    }
    const uint32_t h = tempo / uint32_t(resolution);
    // Rounds the tick so that a whole number of them fills 15000 microseconds. Tempo 500000 at
    // resolution 96 gives h = 5208, n = 3 and a tick of 5000. When h is above 30000, n is 0 and h
    // is used as it is.
    const uint32_t n = (h / 2 + 15000) / h;
    *outResolution = resolution;
    *outTick = n == 0 ? h : (n / 2 + 15000) / n;
    return true;
}

int32_t SeqOpen(const uint8_t* data, uint32_t size, int bank)
{
    if (!data || size < kSeqHeaderSize || std::memcmp(data, "pQES", 4) != 0) {
        return -1;
    }
    const uint32_t version = (uint32_t(data[4]) << 24) | (uint32_t(data[5]) << 16) | (uint32_t(data[6]) << 8) | data[7];
    if (version > 1) {
        return -1;
    }
    // Header numbers are big-endian, and the resolution is signed because its sign picks the
    // timing form in Seq_TickLength.
    const int32_t resolution = int16_t(uint16_t((data[8] << 8) | data[9]));
    const uint32_t tempo = (uint32_t(data[10]) << 16) | (uint32_t(data[11]) << 8) | data[12];
    int32_t res = 0;
    uint32_t tick = 0;
    if (!Seq_TickLength(resolution, tempo, &res, &tick)) {
        return -1; // timing that would divide by zero
    }
    int slot = 0;
    while (slot < kSeqSlots && gSeq[slot].data) {
        ++slot;
    }
    if (slot == kSeqSlots) {
        // With all slots taken, slot 0 is given up. Closing it goes through SeqStop, so its voices
        // are released and its chained sequence, if set, starts.
        SeqClose(0);
        slot = 0;
    }
    SeqState& s = gSeq[slot];
    s = {};
    for (SeqChannel& c : s.channels) {
        c.volume = 112;
        c.pan = 64;
    }
    s.next = -1;
    s.resolution = res;
    s.tickLength = tick;
    s.rhythmNumerator = data[13];
    s.rhythmDenominator = data[14];
    s.data = data;
    s.size = size;
    s.pos = kSeqHeaderSize;
    s.loopPoint = kSeqHeaderSize;
    s.volume = 112;
    s.bank = uint16_t(bank);
    s.state = kSeqStopped;
    return slot;
}

int SeqPlay(int slot, int mode, uint32_t repeat)
{
    if (!Open(slot)) {
        return -1;
    }
    SeqState& s = gSeq[slot];
    const uint32_t now = timeGetTime();
    s.startTime = now;
    s.nextTime = now;
    s.repeat = repeat;
    // A paused slot keeps its position and its next event becomes due at once; any other state
    // starts again from the loop point.
    if (s.state != kSeqPaused) {
        s.pos = s.loopPoint;
        s.runningStatus = 0;
        SeqReader r{s};
        const uint32_t delta = r.VarLen();
        if (!r.ok) {
            s.state = kSeqStopped;
            return -1;
        }
        AddDelta(s, delta);
    }
    // Mode 0 leaves the slot ready but paused, so a later call with mode 1 carries on from here.
    s.state = mode == 1 ? kSeqPlaying : (mode == 0 ? kSeqPaused : kSeqStopped);
    return 0;
}

void SeqStop(int slot)
{
    if (!Open(slot)) {
        return;
    }
    SeqState& s = gSeq[slot];
    s.state = kSeqStopped;
    if (s.next >= 0) {
        const int next = s.next;
        // Cleared before use, so the link is followed once.
        s.next = -1;
        SeqPlay(next, 1, 1);
    }
    for (int i = 0; i < kSndLibVoices; ++i) {
        SndVoice& v = gSndVoices[i];
        // The test for -1 is needed because -1 / 16 is 0 in C++, which would make slot 0 release
        // notes that were played directly.
        if (v.tag != -1 && v.tag / 16 == slot) {
            SndVoiceRelease(i);
            v.tag = 0;
        }
    }
}

void SeqClose(int slot)
{
    if (!Open(slot)) {
        return;
    }
    // Must come before the pointer is cleared, since SeqStop ignores a slot that is not open.
    SeqStop(slot);
    gSeq[slot].data = nullptr;
    gSeq[slot].volume = 0;
    gSeq[slot].loopPoint = 0;
}

void SeqPause(int slot)
{
    if (Open(slot)) {
        gSeq[slot].state = kSeqPaused;
    }
}

void SeqResume(int slot)
{
    if (Open(slot)) {
        // Just the state changes; the due time is not moved to the present as SeqPlay does.
        gSeq[slot].state = kSeqPlaying;
    }
}

int SeqIsPlaying(int slot, int flag)
{
    if (flag) {
        return 0;
    }
    // A paused sequence also counts as playing.
    return Open(slot) && gSeq[slot].state != kSeqStopped ? 1 : 0;
}

void SeqSetVolume(int slot, int32_t left, int32_t right)
{
    if (ValidSlot(slot)) {
        // Full volume on both sides gives 127 * 112 / 128 = 111. NoteOn reads this value, so it
        // applies to notes started afterwards.
        gSeq[slot].volume = ((left + right) / 2) * 112 / 128;
    }
}

void SeqSetTempo(int slot, int flag, uint32_t value)
{
    if (!ValidSlot(slot) || flag) {
        return;
    }
    SeqState& s = gSeq[slot];
    // The value is the tick length in microseconds, not a tempo; with a negative resolution it is
    // ignored and the fixed rate is set again.
    s.tickLength = s.resolution < 0 ? uint32_t(-1000000 / s.resolution) : value;
}

uint32_t SeqGetPosition(int slot)
{
    if (!ValidSlot(slot)) {
        return 0;
    }
    const SeqState& s = gSeq[slot];
    return uint32_t(uint64_t(s.nextTime - s.startTime) * s.tickLength / 1000000);
}

void SeqSetRepeat(int slot, uint32_t repeat)
{
    if (ValidSlot(slot)) {
        gSeq[slot].repeat = repeat;
    }
}

void SeqSetCallback(int slot, SeqCallback callback)
{
    if (ValidSlot(slot)) {
        gSeq[slot].callback = callback;
    }
}

void SeqSetNext(int slot, int16_t next)
{
    if (ValidSlot(slot)) {
        gSeq[slot].next = next >= 0 && next < kSeqSlots ? next : int16_t(-1);
    }
}

void SeqSetTable(void*, int, int) {}

void SeqTick(int slot)
{
    if (!Open(slot) || gSeq[slot].state != kSeqPlaying) {
        return;
    }
    SeqState& s = gSeq[slot];
    const uint32_t now = timeGetTime();
    // The signed difference stays right when the millisecond counter wraps past 32 bits.
    if (int32_t(s.nextTime - now) > 0) {
        return;
    }
    // A jump back to a loop start that finds the time where it was at the pass start (or at the last jump that
    // moved on) counts as a stall; the second stall ends the pass, so a loop that takes no time cannot hang it.
    uint32_t markTime = s.nextTime;
    int stalls = 0;
    for (int events = 0; events < kMaxEventsPerPass; ++events) {
        if (!s.data || s.state != kSeqPlaying) {
            return;
        }
        SeqReader r{s};
        const uint32_t at = s.pos;
        uint8_t status = r.Byte();
        uint8_t d1 = 0, d2 = 0;
        if (!r.ok) {
            SeqStop(slot); // the data ended without an end of track
            return;
        }
        if (status < 0x80) {
            if (s.runningStatus == 0) {
                s.pos = at; // stays where it is
                return;
            }
            d1 = status;
            status = s.runningStatus;
        } else if (status < 0xF0) {
            s.runningStatus = status;
            d1 = r.Byte();
        }
        // The mask matches 0xC0 and 0xD0, the channel messages with a single data byte. Events
        // that are not acted on must still be read whole, or the following delay would be read
        // from the wrong place.
        if (status < 0xF0 && (status & 0xE0) != 0xC0) {
            d2 = r.Byte();
        }
        if (!r.ok) {
            SeqStop(slot); // an event cut off by the end of the data
            return;
        }
        bool jumped = false;
        const int channel = status & 0x0F;
        // Channel messages lose their channel bits here, while system bytes are compared whole.
        switch (status < 0xF0 ? status & 0xF0 : status) {
        case 0x80:
            NoteOff(slot, channel, d1);
            break;
        case 0x90:
            if (d2 == 0) {
                NoteOff(slot, channel, d1);
            } else {
                NoteOn(slot, channel, d1, d2);
            }
            break;
        case 0xB0:
            jumped = Control(slot, d1, d2);
            break;
        case 0xC0:
            s.channels[channel].program = d1;
            break;
        case 0xE0:
            // Data bytes 0 and 64 mean no bend, as 64 * 256 - 16384 is 0. With 7-bit data the
            // result runs from -1024 to 1015.
            SndProgramPitchBend(s.channels[channel].program, (d1 + d2 * 256 - 16384) / 16);
            break;
        case 0xF0:
        case 0xF7:
            r.Skip(r.VarLen());
            break;
        case 0xFF: {
            const uint8_t type = r.Byte();
            if (!r.ok) {
                break;
            }
            if (type == 0x2F) {
                // A repeat of 3 plays the track three times; 0 skips the countdown and repeats for
                // ever.
                if (s.repeat != 0 && --s.repeat == 0) {
                    SeqStop(slot);
                    return;
                }
                s.pos = s.loopPoint;
                jumped = true;
                break;
            }
            const uint32_t length = r.VarLen();
            const uint32_t body = s.pos;
            r.Skip(length);
            // The length test and the successful skip together ensure that the three tempo bytes
            // lie inside the data.
            if (r.ok && type == 0x51 && length >= 3 && s.resolution > 0) {
                // The tick length comes from the whole 24-bit tempo, as at open.
                const uint32_t tempo =
                    (uint32_t(s.data[body]) << 16) | (uint32_t(s.data[body + 1]) << 8) | s.data[body + 2];
                int32_t res = 0;
                uint32_t tick = 0;
                if (Seq_TickLength(s.resolution, tempo, &res, &tick)) {
                    s.tickLength = tick;
                }
            }
            break;
        }
        default:
            break; // 0xA0, 0xD0 and other system bytes
        }
        if (!r.ok) {
            SeqStop(slot);
            return;
        }
        // A callback can have stopped, paused or closed the slot, and then no delay may be read
        // from it.
        if (!Open(slot) || s.state != kSeqPlaying) {
            return;
        }
        // After a jump this is the delay stored at the loop start. A tempo event handled just
        // above already applies to it.
        const uint32_t delta = r.VarLen();
        if (!r.ok) {
            SeqStop(slot);
            return;
        }
        if (delta != 0) {
            AddDelta(s, delta);
        }
        if (jumped) {
            if (s.nextTime != markTime) {
                markTime = s.nextTime;
                stalls = 0;
            } else if (++stalls >= 2) {
                return; // the rest waits for the next pass
            }
        }
        if (int32_t(s.nextTime - now) > 0) {
            return;
        }
    }
}
