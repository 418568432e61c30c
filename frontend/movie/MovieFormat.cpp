// Movie file layout checks.
#include "frontend/movie/MovieFormat.h"

#include <cstring>

// Reads a movie's headers and record table, and finds the picture and sound inside a record.
// QvvReadHeaders must succeed first, because the table's length comes from its counts;
// QvvReadTable then holds each entry to HalfSize. RecordBytes and QvvSplitRecord index the table
// without a check, so they come last and need a record number below Records().
size_t QvvInfo::HalfSize() const
{
    const size_t v = HasVideo() ? size_t(video.largestPart) : 0;
    const size_t a = HasAudio() ? size_t(audio.largestPart) : 0;
    // The 8 leaves room for the picture-length word, and the rest rounds up to even: parts of 1000
    // and 501 bytes make 1509, so a half is 1510.
    return (8 + v + a + 1) & ~size_t(1);
}

size_t QvvInfo::RecordBytes(int32_t record) const
{
    const size_t size = table[size_t(record)];
    const bool frameWithBoth = record >= LeadIn() && HasVideo() && HasAudio();
    // The table entry leaves out the length word of a frame with both parts: an entry of 1000
    // means 1004 bytes in the file.
    return size + (frameWithBoth ? 4 : 0);
}

int32_t QvvReadHeaders(ByteReader& in, QvvInfo& info)
{
    uint8_t magic[4];
    if (!in.Bytes(magic, 4)) {
        return kMovOpenFailed;
    }
    if (std::memcmp(magic, kQvvMagic, 4) != 0) {
        return kMovNotAMovie;
    }
    QvvHeader& h = info.header;
    h.version = in.S32();
    h.flags = in.S32();
    h.fps = in.S32();
    h.frames = in.S32();
    if (!in.Ok()) {
        return kMovOpenFailed;
    }
    if (h.version != 1) {
        return kMovBadVersion;
    }
    if (info.HasVideo()) {
        QvvVideoHeader& v = info.video;
        v.reserved = in.S32();
        v.width = in.S32();
        v.height = in.S32();
        v.largestPart = in.S32();
        v.runLengthWords = in.S32();
        v.keyInterval = in.S32();
    }
    if (info.HasAudio()) {
        QvvAudioHeader& a = info.audio;
        a.flags = in.S32();
        a.sampleRate = in.S32();
        a.largestPart = in.S32();
        a.samplesPerFrame = in.S32();
        a.leadIn = in.S32();
    }
    if (!in.Ok()) {
        return kMovOpenFailed;
    }
    // Every size below decides an allocation or a read; refuse what no movie of ours needs.
    bool fits = h.fps > 0 && h.frames >= 0 && h.frames <= kQvvMaxRecords && (info.HasVideo() || info.HasAudio());
    if (info.HasVideo()) {
        const QvvVideoHeader& v = info.video;
        fits = fits && v.width >= 1 && v.width <= kQvvMaxWidth && v.height >= 1 && v.height <= kQvvMaxHeight &&
               v.largestPart >= 2 && v.largestPart <= kQvvMaxPart && v.runLengthWords >= 0 &&
               v.runLengthWords <= kQvvMaxPart;
    }
    if (info.HasAudio()) {
        const QvvAudioHeader& a = info.audio;
        // With the lead-in no longer than the frame count, there are at most 2 x 2^20 records, so
        // Records() cannot overflow and the table stays within 8 MiB.
        fits = fits && a.sampleRate > 0 && a.largestPart >= 0 && a.largestPart <= kQvvMaxPart &&
               a.samplesPerFrame >= 3 && a.samplesPerFrame <= kQvvMaxSamplesPerFrame && a.leadIn >= 0 &&
               a.leadIn <= h.frames;
    }
    return fits ? kMovOpened : kMovOutOfMemory;
}

int32_t QvvReadTable(ByteReader& in, QvvInfo& info)
{
    const int32_t records = info.Records();
    if (!in.Has(4 * size_t(records))) {
        return kMovOpenFailed;
    }
    info.table.resize(size_t(records));
    for (uint32_t& size : info.table) {
        size = in.U32();
    }
    const size_t half = info.HalfSize();
    for (int32_t r = 0; r < records; ++r) {
        // The bare entry is tested first because adding 4 could wrap a 32-bit size: 0xFFFFFFFE
        // would become 2 and pass.
        if (info.table[size_t(r)] > half || info.RecordBytes(r) > half) {
            return kMovOutOfMemory;
        }
    }
    return kMovOpened;
}

bool QvvSplitRecord(const QvvInfo& info, int32_t record, const uint8_t* bytes, QvvRecordParts& parts)
{
    const size_t size = info.RecordBytes(record);
    parts = QvvRecordParts{};
    if (record < info.LeadIn() || !info.HasVideo()) {
        parts.audioSize = size;
        return size <= size_t(info.audio.largestPart);
    }
    if (!info.HasAudio()) {
        parts.videoSize = size;
        return size <= size_t(info.video.largestPart);
    }
    const size_t length = LoadLE32(bytes);
    // RecordBytes has added 4 here, so size - 4 cannot wrap. With size 1004 and length 600, the
    // picture is at 4 and the sound at 604 with 400 bytes.
    if (length > size - 4 || length > size_t(info.video.largestPart)) {
        return false;
    }
    parts.videoOffset = 4;
    parts.videoSize = length;
    parts.audioOffset = 4 + length;
    parts.audioSize = size - 4 - length;
    return parts.audioSize <= size_t(info.audio.largestPart);
}
