// Movie file layout: the magic, the main, picture and sound headers, the record-size table and the records, with
// the checks that make every size in them safe to allocate and read by.
#pragma once

#include "PSXEmu/ByteReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint8_t kQvvMagic[4] = {'Q', 'V', 'V', 0};
inline constexpr int32_t kQvvHasVideo = 1;
inline constexpr int32_t kQvvHasAudio = 2;
inline constexpr int32_t kQvvStereo = 1;
inline constexpr int32_t kQvv16Bit = 2;

// Limits of what a movie may declare: the picture fits the 2x2 output of a 640x480 surface.
inline constexpr int32_t kQvvMaxWidth = 320;
inline constexpr int32_t kQvvMaxHeight = 240;
inline constexpr int32_t kQvvMaxRecords = 1 << 20;
inline constexpr int32_t kQvvMaxPart = 4 << 20;
inline constexpr int32_t kQvvMaxSamplesPerFrame = 1 << 16;

enum MovOpenCode : int32_t {
    kMovOpened = 0,
    kMovOpenFailed = 1,  // missing, or a read failed
    kMovOutOfMemory = 2, // also: sizes beyond the limits
    kMovNotAMovie = 3,
    kMovBadVersion = 4,
};

struct QvvHeader
{
    int32_t version = 1;
    int32_t flags = 0;
    int32_t fps = 0;
    int32_t frames = 0;
};
struct QvvVideoHeader
{
    int32_t reserved = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t largestPart = 0;
    int32_t runLengthWords = 0;
    int32_t keyInterval = 1;
};
struct QvvAudioHeader
{
    int32_t flags = 0;
    int32_t sampleRate = 0;
    int32_t largestPart = 0;
    int32_t samplesPerFrame = 0;
    int32_t leadIn = 0;
};

inline constexpr size_t kQvvHeaderSize = 4 + 16;
inline constexpr size_t kQvvVideoHeaderSize = 24;
inline constexpr size_t kQvvAudioHeaderSize = 20;

struct QvvInfo
{
    QvvHeader header;
    QvvVideoHeader video;
    QvvAudioHeader audio;
    std::vector<uint32_t> table; // record sizes, lead-in records first

    bool HasVideo() const { return header.flags & kQvvHasVideo; }
    bool HasAudio() const { return header.flags & kQvvHasAudio; }
    int32_t LeadIn() const { return HasAudio() ? audio.leadIn : 0; }
    int32_t Records() const { return header.frames + LeadIn(); }
    int32_t Channels() const { return (audio.flags & kQvvStereo) ? 2 : 1; }
    int32_t SampleBits() const { return (audio.flags & kQvv16Bit) ? 16 : 8; }
    // One half of the record buffer.
    size_t HalfSize() const;
    // Bytes the record takes in the file (the picture-length word included).
    size_t RecordBytes(int32_t record) const;
    int32_t MacroblocksWide() const { return (video.width + 15) / 16; }
    int32_t MacroblocksHigh() const { return (video.height + 15) / 16; }
};

// Reads the magic and the headers (code 1 when short, 3, 4, or 2 for sizes beyond the limits).
int32_t QvvReadHeaders(ByteReader& in, QvvInfo& info);
// Size of the frame table that follows the headers (valid once QvvReadHeaders gave 0).
inline size_t QvvTableBytes(const QvvInfo& info)
{
    return 4 * size_t(info.Records());
}
// Reads the frame table and checks every entry against a buffer half (1 when short, 2 when an entry is too big).
int32_t QvvReadTable(ByteReader& in, QvvInfo& info);

// The parts of one record, as offsets into its bytes.
struct QvvRecordParts
{
    size_t videoOffset = 0, videoSize = 0;
    size_t audioOffset = 0, audioSize = 0;
};
// Splits record (whose RecordBytes are at bytes) into its parts; false when a part is larger than its header allows.
bool QvvSplitRecord(const QvvInfo& info, int32_t record, const uint8_t* bytes, QvvRecordParts& parts);
