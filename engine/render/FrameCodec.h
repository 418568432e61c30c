// Decoders of the compressed frame images of 'Anim' resources, each bounded by its input and its output buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The byte at offset 7 of an AnimImage.
enum class FrameCompression : uint8_t {
    Raw = 0,        // the decoded rows as they are
    ByteRuns = 1,   // u32 input length, then copy/skip runs
    Packed6 = 2,    // u32 (not read), then four 6-bit pixels in three bytes
    Runs6 = 3,      // s16 width, s16 rows, then 6-bit skip/count/pixel fields
    Lz = 4,         // u32 output length, then the LZ stream
    LzAlt = 5,      // decoded exactly as Lz
    NibbleRuns = 6, // s16 width, s16 rows, then 4-bit skip/count/pixel fields
    Dict8 = 7,      // u32 symbol count, then the dictionary stream with 8-bit symbols
    Dict6 = 8,      // the same with 6-bit symbols
};
inline constexpr int kFrameCompressionKinds = 9;

enum class FrameCodecStatus : uint8_t {
    Ok,
    InputEnds,    // the data ends before the frame does
    OutputFull,   // the frame is larger than the output buffer
    BadHeader,    // negative width or row count, bad pixel depth or symbol width
    BadReference, // an LZ copy reaches back before the start of the output
    BadPairTable, // a dictionary pair table runs past its last entry
    ChainTooDeep, // a dictionary symbol expands deeper than the stack (a cycle or a corrupt table)
    UnknownKind,
};

struct FrameCodecResult
{
    FrameCodecStatus status = FrameCodecStatus::Ok;
    // Bytes of output produced (the end of the decoded frame); on failure how far decoding got.
    uint32_t size = 0;

    bool Ok() const { return status == FrameCodecStatus::Ok; }
};

// Short English text for logs and error messages.
const char* FrameCodec_StatusText(FrameCodecStatus status);

// Bytes of one decoded row: 4-bit rows hold a multiple of 8 pixels, 8-bit rows a multiple of 4, 16-bit rows a
// multiple of 2. 0 for a depth other than 4, 8 or 16 or a negative width.
uint32_t FrameCodec_RowBytes(int width, int bitsPerPixel);

// Decoding a run of 'inputLength' control and literal bytes into the first 'outputLength' bytes of output, which
// are cleared first; a run that passes the output length is cut there. Refused when the input length passes the
// input, the output length passes the output buffer, or a literal run passes the input length.
FrameCodecResult FrameCodec_DecodeByteRuns(std::span<const uint8_t> input, uint32_t inputLength,
                                           std::span<uint8_t> output, uint32_t outputLength);

// Four 6-bit pixels from every three input bytes; the last outputLength % 4 bytes are copied as they are.
FrameCodecResult FrameCodec_Unpack6(std::span<const uint8_t> input, std::span<uint8_t> output, uint32_t outputLength);

// Input starts at the s16 width. Output: 8-bit rows padded to 4 bytes; the padding is skipped, not written.
FrameCodecResult FrameCodec_DecodeRuns6(std::span<const uint8_t> input, std::span<uint8_t> output);

// Input starts at the s16 width. Output: 4-bit rows padded with zero pixels to a multiple of 8 pixels.
FrameCodecResult FrameCodec_DecodeNibbleRuns(std::span<const uint8_t> input, std::span<uint8_t> output);

// The u32 output length at the start of an LZ block (InputEnds when the block is shorter than 4 bytes).
FrameCodecResult FrameCodec_LzOutputSize(std::span<const uint8_t> block);

// Decodes a whole LZ block (u32 output length, then the stream); result size is that length.
FrameCodecResult FrameCodec_DecompressLz(std::span<const uint8_t> block, std::span<uint8_t> output);

// Dictionary decoder with 6- or 8-bit symbols; the stream is symbolCount symbols long. The caller zero-fills
// the frame after the bytes produced.
FrameCodecResult FrameCodec_DecompressDict(std::span<const uint8_t> input, std::span<uint8_t> output,
                                           uint32_t symbolCount, int symbolBits);

// What an AnimImage describes about its own data (bytes 4 to 7).
struct FrameImageInfo
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 8;
    FrameCompression kind = FrameCompression::Raw;
};

// Decodes one frame image whose data (the AnimImage from offset 8) is 'data'. Raw, byte-run, packed and
// dictionary frames produce exactly height rows of FrameCodec_RowBytes (dictionary frames are zero-filled up to
// there), the run kinds as many rows as their own header names, LZ frames their stored output length.
FrameCodecResult FrameCodec_DecodeImage(const FrameImageInfo& image, std::span<const uint8_t> data,
                                        std::span<uint8_t> output);
