// Fuzz target for the disc-stream reader: byte 0 gives the destination's header count, bit 0 of byte 1 the sector
// size (2,048 or 2,336); the rest is cut into sectors (the last may be short), each taken into the ring as read
// and decoded as disc audio.
#include "PSXEmu/LIBCD_stream.h"
#include "PSXEmu/LIBSND_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const int32_t headerArea = data[0] % 16;
    const uint32_t sectorSize = (data[1] & 1) ? kStAudioSectorBytes : kStVideoSectorBytes;
    std::vector<uint8_t> destination(size_t(headerArea) * (kStHeaderBytes + kStPayloadBytes));
    if (StSetRing(destination.data(), headerArea) != 0) {
        return 0;
    }
    XaHistory left{}, right{};
    std::vector<int16_t> frames(2 * (kXaFramesPerSector + 1));
    for (size_t at = 2; at < size; at += sectorSize) {
        const uint32_t n = uint32_t(std::min<size_t>(sectorSize, size - at));
        StreamRing& ring = gStream.ring;
        if (ring.slotCounter > kStSlotLimit) {
            ring.slotCounter = 0;
        }
        if (StParseSector(&ring, data + at, n) == 0) {
            // A completed frame lies inside the ring and the destination.
            const int count = StFrameSectors(ring.frameBase);
            if (count <= 0 || ring.frameBase + count > kStSlots || (headerArea > 0 && count > headerArea)) {
                std::abort();
            }
            if (headerArea > 0) {
                std::memcpy(destination.data(), StFrameHeader(ring.frameBase), size_t(count) * kStHeaderBytes);
            }
        }
        StNextSlot(data[at] % kStSlots);
        uint8_t sound[kXaSectorDataBytes] = {};
        std::memcpy(sound, data + at, std::min<uint32_t>(n, kXaSectorDataBytes));
        XaDecodeSector(&left, &right, sound, frames.data() + 2);
        _LIBSND_stream_smooth(frames.data(), kXaFramesPerSector);
    }
    StClear();
    return 0;
}
