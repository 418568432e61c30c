// Disc streaming: the sector ring, frame gathering and delivery pacing, and the hand-over of audio sectors.
#include "PSXEmu/LIBCD_stream.h"

#include "PSXEmu/ByteReader.h"
#include "PSXEmu/LIBCD.h"
#include "PSXEmu/LIBSND_stream.h"
#include "PSXEmu/PSXEMU_seams.h"
#include "platform/winapi.h"

#include <algorithm>
#include <cstring>
#include <new>

// Plays a movie from the current disc image at 15 frames a second. Sectors are read one after
// another and sorted by their tag: video sectors are gathered into frames in a ring, audio sectors
// go to the sound stream. StSetRing comes first, as it clears all this shared state but the audio
// flag; the start sector is set after it, then StStart fills part of the ring. Each StReadFrame
// then copies out one frame, reads on to replace it, and sleeps when it is ahead of time. StClear
// gives the ring back and stops the audio.
StreamState gStream;

namespace {

constexpr const char* kSource = "PSXEmu\\LIBCD";

bool IsVideoTag(const uint8_t* t)
{
    static const uint8_t kPlain[4] = {0x10, 0x10, 0x10, 0x10};
    return std::memcmp(t, kPlain, 4) == 0 || std::memcmp(t, "MOIR", 4) == 0;
}

bool IsAudioTag(const uint8_t* t)
{
    return std::memcmp(t, "VALE", 4) == 0;
}

// Headers a frame may have: what fits the ring from its first slot and what the destination takes.
int32_t FrameLimit(int32_t base)
{
    const int32_t ring = kStSlots - base;
    return gStream.headerArea > 0 ? std::min(ring, gStream.headerArea) : ring;
}

// Copies up to n bytes of the sector from offset, zero-filling what the sector does not hold.
void CopyPart(uint8_t* dst, const uint8_t* sector, uint32_t size, uint32_t offset, uint32_t n)
{
    const uint32_t have = offset < size ? std::min(n, size - offset) : 0;
    if (have) {
        std::memcpy(dst, sector + offset, have);
    }
    std::memset(dst + have, 0, n - have);
}

// Reads the next sector of the stream at its byte position through the disc's 2,048-byte sector reads,
// synchronously. False at the end of the image or on a failed read.
bool ReadStreamSector(uint8_t* dst, uint32_t size)
{
    // Disc sectors needed at worst: a 2,336-byte sector that starts at the last byte of a disc
    // sector ends within the third.
    constexpr uint32_t kCover = 3;
    static_assert(kStAudioSectorBytes + kCdSectorSize - 1 <= kCover * kCdSectorSize);
    // The second audio-mode sector starts at byte 2,336: first is 1, skip is 288 and count is 2.
    const uint64_t first = gStream.readPos / kCdSectorSize;
    const uint32_t skip = uint32_t(gStream.readPos % kCdSectorSize);
    const uint32_t count = uint32_t((skip + size + kCdSectorSize - 1) / kCdSectorSize);
    if (first + count > uint64_t(CdImageSectors())) {
        return false;
    }
    CdPos pos;
    CdSectorToPos(int32_t(first), &pos);
    uint8_t cover[kCover * kCdSectorSize];
    // The wait in mode 0 comes before the status check, so that the status belongs to this read.
    if (CdCommand(kCdSetLocation, &pos, nullptr) != 1 || CdReadSectors(int(count), cover, 0) != 1 ||
        CdReadWait(0, nullptr) != 0 || CdImageStatus() != 0) {
        return false;
    }
    std::memcpy(dst, cover + skip, size);
    gStream.readPos += size;
    return true;
}

// Mode 0 also settles a pending read, so this may block; a failed read still counts as having an
// image.
bool HaveImage()
{
    return CdReadWait(0, nullptr) >= 0;
}

} // namespace

namespace {

// A cleared ring's storage waits for the next StSetRing, zeroed again there: streams started one after another
// (each movie, each fuzz input) take no fresh pages.
uint8_t* gSpareRing = nullptr;

uint8_t* TakeRing()
{
    uint8_t* memory = gSpareRing;
    gSpareRing = nullptr;
    if (!memory) {
        // The empty parentheses zero the new block, matching the memset of a reused one.
        return new (std::nothrow) uint8_t[kStRingBytes]();
    }
    std::memset(memory, 0, kStRingBytes);
    return memory;
}

// Keeps at most one spare block and frees any other; null is accepted.
void GiveRing(uint8_t* memory)
{
    if (memory && !gSpareRing) {
        gSpareRing = memory;
    } else {
        delete[] memory;
    }
}

} // namespace

int StSetRing(uint8_t* destination, int32_t headerArea)
{
    // Must come before the state is wiped, which would lose the pointer. The block given back here
    // can be the one taken again below.
    GiveRing(gStream.ring.memory);
    const bool audioMode = gStream.audioMode; // a running audio stream is still stopped by StClear
    gStream = StreamState{};
    gStream.audioMode = audioMode;
    gStream.destination = destination;
    gStream.headerArea = headerArea;
    gStream.ring.memory = TakeRing();
    if (!gStream.ring.memory) {
        PsxSeam_ErrorPush(kSource, __LINE__, -1, "StSetRing: out of memory !!");
        return -1;
    }
    return 0;
}

// Leaves audioMode and the counters as they are, so a second call stops the audio stream again.
void StClear()
{
    GiveRing(gStream.ring.memory);
    gStream.ring.memory = nullptr;
    gStream.destination = nullptr;
    gStream.headerArea = 0;
    if (gStream.audioMode) {
        _LIBSND_stream_stop();
    }
}

int StSetEnd(int, int, int, int, int32_t value)
{
    gStream.endValue = value;
    // With delivered back at 0, the next StReadFrame counts as the first and restarts the clock.
    gStream.late = 0;
    gStream.delivered = 0;
    return 0;
}

void StSetStartSector(int32_t sector)
{
    gStream.startSector = std::max(sector, 0);
}

int StStart(int mode)
{
    StreamState& s = gStream;
    s.audioMode = (mode & kStAudioMode) != 0;
    s.startAudio = s.audioMode;
    s.sectorSize = s.audioMode ? kStAudioSectorBytes : kStVideoSectorBytes;
    // The start sector is counted in the stream's own sector size: sector 10 is byte 20,480 in
    // video mode but 23,360 in audio mode.
    s.readPos = uint64_t(s.startSector) * s.sectorSize;
    s.endOfStream = false;
    s.ring.slotCounter = 0;
    s.currentSlot = 0;
    s.delivered = 0;
    s.late = 0;
    int32_t frames = 0;
    // Each pass gathers one whole frame, so the ring may fill past 52 slots: frames of 5 sectors
    // stop at slot 55 with 11 frames. The end of the stream or a failure stops it earlier, and
    // StStart still returns 1.
    while (s.ring.slotCounter < kStPrefillSlots && StGetNext(&s.ring) == 0) {
        ++frames;
    }
    s.pending = frames;
    s.prefilled = frames;
    return 1;
}

int StParseSector(StreamRing* ring, const uint8_t* sector, uint32_t size)
{
    ByteReader r(sector, size);
    uint8_t tag[4];
    if (!r.Bytes(tag, 4)) {
        return 2;
    }
    if (IsAudioTag(tag)) {
        const int fed = StFeedAudio(sector, size);
        // Only a failure leaves the loop in StGetNext; a fed audio sector counts as "more needed".
        return fed < 0 ? fed : 2;
    }
    // Tested after the audio branch, so audio sectors are fed even without a ring.
    if (!IsVideoTag(tag) || !ring->memory) {
        return 2;
    }
    r.Seek(kStFrameHeaderAt);
    const uint16_t magic0 = r.U16(), magic1 = r.U16();
    r.Skip(2);
    const uint16_t count = r.U16();
    // One test covers all the reads above, since a read past the end leaves the reader failed.
    if (!r.Ok() || magic0 != kStFrameMagic0 || magic1 != kStFrameMagic1) {
        return 2;
    }
    if (ring->frameGot == 0) {
        // The first sector sizes the frame; a frame that would pass the ring or the destination is skipped.
        if (count == 0 || count > FrameLimit(ring->slotCounter)) {
            return 2;
        }
        ring->frameBase = ring->slotCounter;
        ring->frameSectors = count;
        ring->slotCounter += count;
    }
    // Sectors are placed in order of arrival; after the first one, their own counts are not looked
    // at.
    const int32_t slot = ring->frameBase + ring->frameGot;
    CopyPart(ring->memory + uint32_t(slot) * kStHeaderBytes, sector, size, kStFrameHeaderAt, kStHeaderBytes);
    CopyPart(ring->memory + kStPayloadStart + uint32_t(slot) * kStPayloadBytes, sector, size, kStPayloadAt,
             kStPayloadBytes);
    if (++ring->frameGot == ring->frameSectors) {
        ring->frameGot = 0;
        return 0;
    }
    return 2;
}

int StGetNext(StreamRing* ring)
{
    if (gStream.endOfStream) {
        return 1;
    }
    if (!HaveImage()) {
        PsxSeam_ErrorPush(kSource, __LINE__, -1, "StGetNext: unknown CD location !!");
        return -1;
    }
    if (!ring->memory) {
        return -1;
    }
    // The wrap happens between frames, so a frame lies in consecutive slots and can be copied in
    // one piece. Slot 121 is still used, as it leaves 11 slots; from 122 on the ring starts again
    // at 0. StNextSlot must use the same limit.
    if (ring->slotCounter > kStSlotLimit) {
        ring->slotCounter = 0;
    }
    ring->frameGot = 0;
    uint8_t sector[kStAudioSectorBytes];
    for (;;) {
        if (!ReadStreamSector(sector, gStream.sectorSize)) {
            // A failed read ends the stream just as the end of the image does; it isn't tried
            // again until StStart or StSetRing clears the flag.
            gStream.endOfStream = true;
            return 1;
        }
        const int r = StParseSector(ring, sector, gStream.sectorSize);
        if (r != 2) {
            return r;
        }
    }
}

// Reads the count that StParseSector checked, 6 bytes into the stored header; a slot out of range
// or a missing ring gives 0.
int StFrameSectors(int slot)
{
    const uint8_t* h = StFrameHeader(slot);
    return h ? LoadLE16(h + 6) : 0;
}

uint8_t* StFrameHeader(int slot)
{
    if (!gStream.ring.memory || slot < 0 || slot >= kStSlots) {
        return nullptr;
    }
    return gStream.ring.memory + uint32_t(slot) * kStHeaderBytes;
}

uint8_t* StFrameData(int slot)
{
    if (!gStream.ring.memory || slot < 0 || slot >= kStSlots) {
        return nullptr;
    }
    return gStream.ring.memory + kStPayloadStart + uint32_t(slot) * kStPayloadBytes;
}

// Follows the gathering side's wrap: a 3-sector frame at 118 leads to 121, a 5-sector one to 0. A
// count of 0 stays on the same slot.
int StNextSlot(int slot)
{
    const int next = slot + StFrameSectors(slot);
    return next > kStSlotLimit ? 0 : next;
}

int StFeedAudio(const uint8_t* sector, uint32_t size)
{
    if (gStream.startAudio) {
        if (_LIBSND_stream_init(kXaRate, 4, 16, 1) != 0) {
            return -1;
        }
        // Cleared only after a successful start, so a failed one is tried again with the next
        // audio sector.
        gStream.startAudio = false;
    }
    uint8_t data[kXaSectorDataBytes];
    CopyPart(data, sector, size, kStAudioDataAt, kXaSectorDataBytes);
    return _LIBSND_stream_feed(data);
}

int StReadFrame(uint8_t** data, uint8_t** headers)
{
    StreamState& s = gStream;
    if (s.pending <= 0) {
        return 0;
    }
    if (!HaveImage()) {
        s.late = 1;
        return 0;
    }
    uint8_t* outHeaders = s.destination;
    // The payloads follow the whole header area, not just the headers used: an area of 10 puts
    // them at byte 320.
    uint8_t* outData = s.destination ? s.destination + size_t(std::max(s.headerArea, 0)) * kStHeaderBytes : nullptr;
    if (headers) {
        *headers = outHeaders;
    }
    if (data) {
        *data = outData;
    }
    // The slot header may have been overwritten by a later frame's sector since: its count is checked again.
    int count = StFrameSectors(s.currentSlot);
    if (count > FrameLimit(s.currentSlot)) {
        // With a count that no longer fits, nothing is copied, yet timing and refilling go on and
        // the call still returns 1.
        count = 0;
    }
    if (s.destination && count > 0) {
        std::memcpy(outHeaders, StFrameHeader(s.currentSlot), size_t(count) * kStHeaderBytes);
        std::memcpy(outData, StFrameData(s.currentSlot), size_t(count) * kStPayloadBytes);
    }
    const bool first = s.delivered == 0;
    if (first) {
        s.startTime = timeGetTime();
        s.delivered = 1;
    }
    // The unsigned 32-bit difference stays right when the millisecond timer wraps.
    auto due = [&]() { return int64_t(uint64_t(uint32_t(timeGetTime() - s.startTime)) * kStFramesPerSecond / 1000); };
    // Frames behind schedule, at most 64 per call. With 10 delivered after 800 ms, 12 are due, so
    // two rounds run, one frame is dropped and late becomes 1.
    const int64_t n = std::clamp<int64_t>(due() - s.delivered, 0, kStMaxRounds);
    int32_t read = 0;
    for (int64_t round = 0; round < std::max<int64_t>(n, 1); ++round) {
        if (StGetNext(&s.ring) != 0) {
            // No new frame came in: one fewer waits in the ring.
            if (s.audioMode) {
                _LIBSND_stream_feed(nullptr);
            }
            // A successful read replaces the frame just used, so pending drops only when none came
            // in. The audio stops when the last one is used up.
            if (--s.pending <= 0 && s.audioMode) {
                _LIBSND_stream_stop();
            }
        }
        if (s.pending > 0) {
            s.currentSlot = StNextSlot(s.currentSlot);
        }
        // Counts the round that uses up the last frame, at pending 0, but none after it.
        if (s.pending >= 0) {
            ++read;
        }
    }
    if (n == 0) {
        while (due() <= s.delivered) {
            const uint32_t elapsed = timeGetTime() - s.startTime;
            const uint32_t wake = uint32_t((uint64_t(s.delivered) + 1) * 1000 / kStFramesPerSecond);
            // The division rounds down, so the wake time can fall just short: for delivered 1 it
            // is 133 ms, when due() still gives 1. The 1 ms sleep then carries it to 134, where
            // due() gives 2.
            Sleep(wake > elapsed ? wake - elapsed : 1); // asleep until the frame is due
        }
    }
    // Started after the first frame's wait, not when the audio is first fed.
    if (first) {
        _LIBSND_stream_play();
    }
    s.delivered += read;
    s.late = read > 1 ? read - 1 : 0;
    return 1;
}

int32_t StGetLate()
{
    return gStream.late;
}

// Negative until as many frames have been delivered as StStart read ahead.
int32_t StGetLag()
{
    return gStream.delivered - gStream.prefilled;
}
