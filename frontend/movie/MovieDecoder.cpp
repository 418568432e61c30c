// Movie decoder.
#include "frontend/movie/MovieDecoder.h"

#include "frontend/movie/MovieAudio.h"
#include "frontend/movie/MovieBitstream.h"
#include "frontend/movie/MovieFileBackEnd.h"
#include "frontend/movie/MovieTransform.h"
#include "platform/ErrorOutput.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

// Reads n bytes synchronously through the back-end.
bool ReadNow(MOV_t* m, void* into, size_t n)
{
    // The back-end's read only starts the transfer; the wait makes the buffer usable, and lets
    // callers pass local storage.
    return gMovFileBackEnd.read(m->file, into, n) && gMovFileBackEnd.wait(m->file);
}

// Reads in the order of the file: the fixed header, the optional headers, then the table. Each
// size is known only from the piece before it. On success the file stands at the first record.
int32_t ReadHeaders(MOV_t* m)
{
    uint8_t fixed[kQvvHeaderSize];
    if (!ReadNow(m, fixed, sizeof fixed)) {
        return kMovOpenFailed;
    }
    // The optional headers follow as the flags say; read them before checking everything at once.
    std::vector<uint8_t> bytes(fixed, fixed + sizeof fixed);
    ByteReader peek(fixed, sizeof fixed);
    QvvInfo probe;
    const int32_t first = QvvReadHeaders(peek, probe);
    // Only these two codes count at this point, since the probe has just the fixed header and may
    // fail for want of the optional ones.
    if (first == kMovNotAMovie || first == kMovBadVersion) {
        return first;
    }
    const int32_t flags = LoadS32(fixed + 8);
    const size_t more =
        ((flags & kQvvHasVideo) ? kQvvVideoHeaderSize : 0) + ((flags & kQvvHasAudio) ? kQvvAudioHeaderSize : 0);
    bytes.resize(sizeof fixed + more);
    if (more && !ReadNow(m, bytes.data() + sizeof fixed, more)) {
        return kMovOpenFailed;
    }
    ByteReader in(bytes.data(), bytes.size());
    const int32_t code = QvvReadHeaders(in, m->info);
    if (code != kMovOpened) {
        return code;
    }
    std::vector<uint8_t> table(QvvTableBytes(m->info));
    if (!table.empty() && !ReadNow(m, table.data(), table.size())) {
        return kMovOpenFailed;
    }
    ByteReader tableIn(table.data(), table.size());
    return QvvReadTable(tableIn, m->info);
}

// Ends the movie early: it was cut short or a record of it is damaged. Said once, on stderr.
void EndEarly(MOV_t* m, const char* why)
{
    // recordOk doubles as the "already reported" mark: later calls find it false and print
    // nothing.
    if (m->recordOk) {
        ErrorOutput_Printf("movie %s ends early at record %d of %d: %s\n", m->name.c_str(), int(m->tableCursor),
                           int(m->info.Records()), why);
    }
    m->recordOk = false;
}

// Points the parts at the record in the current half.
void PointAtCurrent(MOV_t* m, int32_t record)
{
    // Cleared first, so a record of -1, a damaged record or a missing part leaves null pointers
    // that the decoders test for.
    m->picture = m->sound = nullptr;
    m->pictureSize = m->soundSize = 0;
    if (record < 0 || record >= m->info.Records()) {
        return;
    }
    // The parts point into the record buffer rather than being copied, so they hold only until
    // that half is read into again.
    const uint8_t* bytes = m->records.data() + m->currentHalf;
    QvvRecordParts parts;
    if (!QvvSplitRecord(m->info, record, bytes, parts)) {
        EndEarly(m, "a frame record is damaged");
        return;
    }
    if (parts.videoSize) {
        m->picture = bytes + parts.videoOffset;
        m->pictureSize = parts.videoSize;
    }
    if (m->info.HasAudio()) {
        m->sound = bytes + parts.audioOffset;
        m->soundSize = parts.audioSize;
    }
}

// Decodes the current picture's coefficients, and with pixels also transforms and converts them.
bool DecodePicture(MOV_t* m, uint8_t* pixels)
{
    if (!m->picture) {
        return false;
    }
    const MovVlcResult vlc = MOV_VlcDecode(m->picture, m->pictureSize, m->runLength.data(), m->runLength.size());
    // Checked before any coefficient changes, so a damaged picture leaves the stored ones as the
    // last good frame left them.
    if (!vlc.complete) {
        return false; // a frame that ends early or overflows its words stops here
    }
    MOV_SetQuant(vlc.quant);
    const uint16_t* words = m->runLength.data();
    const uint16_t* end = words + vlc.words;
    int32_t samples[6][64];
    // One sample block for each of the six blocks of a macroblock, converted together once all are
    // transformed.
    const int32_t* blocks[6] = {samples[0], samples[1], samples[2], samples[3], samples[4], samples[5]};
    int32_t* store = m->coefficients.data();
    // Macroblocks are stored column by column, each from top to bottom, so the word pointer must
    // run through the rows first.
    for (int32_t col = 0; col < m->columns; ++col) {
        uint8_t* at = pixels ? pixels + ptrdiff_t(col) * gMovOutput.columnStep : nullptr;
        for (int32_t row = 0; row < m->rows; ++row) {
            for (int b = 0; b < 6; ++b) {
                // With a step of 0 all blocks share one 64-entry scratch block; with 64 each keeps
                // its own for refining.
                int32_t* coef = store + ptrdiff_t(b) * m->coefficientStep;
                // The first two blocks are the colour differences and the other four are
                // luminance.
                words = MOV_DecodeBlock(words, end, coef, b >= 2);
                if (pixels) {
                    (gMovOutput.simd ? MOV_IDCT_SIMD : MOV_IDCT)(coef, samples[b]);
                }
            }
            if (pixels) {
                MOV_ConvertYCbCr(blocks, at);
                // A macroblock is 16 lines high, or 32 when the output is doubled.
                at += ptrdiff_t(gMovOutput.pitch) * ((gMovOutput.flags & kMovOut2x2) ? 32 : 16);
            }
            store += ptrdiff_t(6) * m->coefficientStep;
        }
    }
    return true;
}

} // namespace

// On failure this returns null with the reason in code, and the file and the object are already
// released. On success the caller owns the movie and ends it with MOV_Close.
MOV_t* MOV_Open(const char* name, int32_t* code)
{
    auto* m = new (std::nothrow) MOV_t;
    if (!m) {
        *code = kMovOutOfMemory;
        return nullptr;
    }
    m->name = name ? name : "";
    m->file = gMovFileBackEnd.open(name);
    if (!m->file) {
        *code = kMovOpenFailed;
        delete m;
        return nullptr;
    }
    *code = ReadHeaders(m);
    if (*code != kMovOpened) {
        // The file is open by now, so MOV_Close is needed here; the branch above has only the
        // object to delete.
        MOV_Close(m);
        return nullptr;
    }
    const QvvInfo& info = m->info;
    m->channels = info.HasAudio() ? info.Channels() : 1;
    m->bits = info.HasAudio() ? info.SampleBits() : 8;
    m->halfSize = info.HalfSize();
    // Two halves let one record be decoded while the next is read into the other.
    m->records.assign(2 * m->halfSize, 0);
    if (info.HasVideo()) {
        m->columns = info.MacroblocksWide();
        m->rows = info.MacroblocksHigh();
        m->runLength.assign(size_t(info.video.runLengthWords), 0);
        // Coefficients outlive a frame only if some frames are refined. A picture of 20 by 15
        // macroblocks then keeps 20 * 15 * 6 * 64 = 115200 of them; otherwise one block is enough.
        m->coefficientStep = info.video.keyInterval > 1 ? 64 : 0;
        m->coefficients.assign(m->coefficientStep ? size_t(m->columns) * size_t(m->rows) * 6 * 64 : 64, 0);
    }
    if (info.HasAudio()) {
        m->soundBuffer.assign(size_t(m->channels) * size_t(m->bits / 8) * size_t(info.audio.samplesPerFrame), 0);
    }
    return m;
}

void MOV_Close(MOV_t* movie)
{
    if (!movie) {
        return;
    }
    if (movie->file) {
        gMovFileBackEnd.close(movie->file);
    }
    delete movie;
}

// Runs one record ahead: each call starts reading a record into one half, then hands out the
// record that the previous call started in the other. The first call after a seek therefore leaves
// no picture or sound.
bool MOV_ReadFrame(MOV_t* m)
{
    const int32_t frames = m->info.header.frames;
    // The record the previous call started must have arrived whole before it is decoded or its half reused.
    // A movie whose read failed once stays ended.
    if (!m->recordOk || !gMovFileBackEnd.wait(m->file)) {
        EndEarly(m, "the file is cut short or cannot be read");
        return false;
    }
    int32_t started = -1;
    if (m->readIndex < frames && m->tableCursor < m->info.Records()) {
        const int32_t record = m->tableCursor++;
        const size_t size = m->info.RecordBytes(record);
        // The half being filled is the one handed out last time, so that picture and sound must
        // have been decoded before this call.
        if (size && !gMovFileBackEnd.read(m->file, m->records.data() + m->currentHalf, size)) {
            EndEarly(m, "the file is cut short or cannot be read");
            return false;
        }
        started = record;
    }
    // Flip: the other half holds the record the previous call started.
    m->currentHalf = m->halfSize - m->currentHalf;
    PointAtCurrent(m, m->pendingRecord);
    m->pendingRecord = started;
    const int32_t old = m->readIndex++;
    // The extra call hands out the last record after reading has stopped. With 3 frames and
    // readIndex starting at 0, four calls return true, the fourth starting no read, and the fifth
    // returns false.
    return m->recordOk && old + 1 < frames + 2;
}

// Steps through the lead-in records one at a time, waiting for each, and returns false once they
// are used up.
bool MOV_NextFrame(MOV_t* m)
{
    if (m->tableCursor >= m->info.LeadIn()) {
        return false;
    }
    const int32_t record = m->tableCursor++;
    const size_t size = m->info.RecordBytes(record);
    if (size && !ReadNow(m, m->records.data(), size)) {
        return false;
    }
    const size_t saved = m->currentHalf;
    // The record was read into the first half, so PointAtCurrent is aimed there for this call and
    // the old half is put back afterwards.
    m->currentHalf = 0;
    PointAtCurrent(m, record);
    m->currentHalf = saved;
    return m->recordOk;
}

bool MOV_DecodeFrame(MOV_t* m, uint8_t* pixels)
{
    if (!m->info.HasVideo()) {
        return false;
    }
    // Counted even if the decode fails, so that MOV_SkipFrame keeps its place relative to the key
    // frames.
    ++m->pictureIndex;
    return DecodePicture(m, pixels);
}

void MOV_SkipFrame(MOV_t* m)
{
    if (!m->info.HasVideo()) {
        return;
    }
    ++m->pictureIndex;
    // Refined frames build on every earlier one, so their coefficients are kept up to date unseen.
    if (m->coefficientStep && m->pictureIndex % m->info.video.keyInterval != 0) {
        DecodePicture(m, nullptr);
    }
}

const uint8_t* MOV_NextAudio(MOV_t* m)
{
    if (!m->info.HasAudio() || m->soundIndex >= m->info.header.frames || !m->sound) {
        ++m->soundIndex;
        return nullptr;
    }
    // The sound format is global, so it is set again before each decode in case another movie
    // changed it.
    MOV_SetAudioFormat(m->channels, m->bits);
    MOV_DecodeAudio(m->sound, m->soundSize, m->soundBuffer.data(), m->info.audio.samplesPerFrame);
    ++m->soundIndex;
    // The buffer belongs to the movie and is overwritten by the next call.
    return m->soundBuffer.data();
}

bool MOV_Seek(MOV_t* m, int32_t frame)
{
    const int32_t frames = m->info.header.frames;
    // Refined frames need every frame since their key frame, so only key frames are reachable.
    const int32_t interval = m->info.HasVideo() ? std::max(1, m->info.video.keyInterval) : 1;
    if (frame < 0 || frame >= frames || frame % interval != 0) {
        return false;
    }
    // A read still under way must finish before the file position moves and its half is reused.
    if (!gMovFileBackEnd.wait(m->file)) {
        return false;
    }
    const int32_t target = m->info.LeadIn() + frame;
    long offset = 0;
    // Records differ in size, so the offset is the sum of those before the target, plus the
    // headers and the table.
    for (int32_t r = 0; r < target; ++r) {
        offset += long(m->info.RecordBytes(r));
    }
    offset += long(kQvvHeaderSize + (m->info.HasVideo() ? kQvvVideoHeaderSize : 0) +
                   (m->info.HasAudio() ? kQvvAudioHeaderSize : 0) + QvvTableBytes(m->info));
    if (gMovFileBackEnd.seek(m->file, offset, SEEK_SET) != 0) {
        return false;
    }
    m->pictureIndex = frame;
    m->readIndex = frame;
    // The sound index also counts the lead-in records, unlike the picture index.
    m->soundIndex = frame + m->info.LeadIn();
    m->tableCursor = target;
    m->pendingRecord = -1;
    m->currentHalf = 0;
    // The first call starts the target record and the second hands it out, so the frame is ready
    // to decode on return.
    return MOV_ReadFrame(m) && MOV_ReadFrame(m);
}
