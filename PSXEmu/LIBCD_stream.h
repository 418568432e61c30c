// Disc streaming: a ring of sectors filled from the current disc image, video frames gathered sector by sector and
// delivered at 15 frames a second, and the interleaved audio sectors handed to the disc-audio stream.
#pragma once

#include <cstdint>

inline constexpr int kStSlots = 132;
inline constexpr int kStSlotLimit = kStSlots - 11; // past this slot the ring starts again at 0
inline constexpr int kStPrefillSlots = 52;         // 40% of the ring
inline constexpr uint32_t kStHeaderBytes = 32;
inline constexpr uint32_t kStPayloadBytes = 2016;
inline constexpr uint32_t kStPayloadStart = kStSlots * kStHeaderBytes; // 4,224
inline constexpr uint32_t kStRingBytes = kStSlots * 2048u;
inline constexpr uint32_t kStVideoSectorBytes = 2048;
inline constexpr uint32_t kStAudioSectorBytes = 2336;
inline constexpr uint32_t kStFrameHeaderAt = 8;
inline constexpr uint32_t kStPayloadAt = 40;
inline constexpr uint32_t kStAudioDataAt = 8;
inline constexpr uint16_t kStFrameMagic0 = 0x4B41;
inline constexpr uint16_t kStFrameMagic1 = 0x4B49;
inline constexpr int kStAudioMode = 0x40;
inline constexpr int kStFramesPerSecond = 15;
inline constexpr int kStMaxRounds = 64;

// The sector ring and the frame being gathered into it.
struct StreamRing
{
    uint8_t* memory;     // 132 slot headers of 32 bytes, then 132 payloads of 2,016 bytes; owned
    int32_t slotCounter; // first slot of the next frame
    int32_t frameBase;
    int32_t frameSectors;
    int32_t frameGot;
};

struct StreamState
{
    StreamRing ring;
    uint8_t* destination;
    int32_t headerArea; // headers the destination holds; its payloads follow them
    uint32_t sectorSize;
    bool audioMode;
    bool startAudio;
    bool endOfStream;
    int32_t currentSlot;
    int32_t pending;
    int32_t prefilled;
    int32_t delivered;
    uint32_t startTime;
    int32_t late;
    int32_t endValue;
    int32_t startSector; // where StStart reads from
    uint64_t readPos;    // byte offset of the next sector in the image
};
extern StreamState gStream;

// 0, or -1 with "StSetRing: out of memory !!" pushed.
int StSetRing(uint8_t* destination, int32_t headerArea);
void StClear();
int StSetEnd(int a, int b, int c, int d, int32_t value);
// The sector StStart begins at (the image's first sector unless set).
void StSetStartSector(int32_t sector);
int StStart(int mode);
// 0 when a frame is complete, 1 at the end of the stream, -1 without an open image or when a feed fails.
int StGetNext(StreamRing* ring);
// Delivers the current frame into the destination and keeps the ring filled at 15 frames a second. 1 when a
// frame was delivered, else 0.
int StReadFrame(uint8_t** data, uint8_t** headers);
int32_t StGetLate();
int32_t StGetLag();
uint8_t* StFrameHeader(int slot);
uint8_t* StFrameData(int slot);
int StFrameSectors(int slot);
int StNextSlot(int slot);
// Hands an audio sector (size bytes of it) to the disc-audio stream, starting the stream at the first one.
int StFeedAudio(const uint8_t* sector, uint32_t size);

// Takes one sector as read: 0 when it completes a frame, 2 when more are needed (or the sector was skipped),
// or the failing audio feed's result.
int StParseSector(StreamRing* ring, const uint8_t* sector, uint32_t size);
