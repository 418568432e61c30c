// Camera picture codec: decodes the 640x240 'Bits' picture of a camera file into 16-bit native pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

constexpr int kCameraImageWidth = 640;
constexpr int kCameraImageHeight = 240;
constexpr int kCameraImageStripWidth = 16;
constexpr int kCameraImageStripCount = kCameraImageWidth / kCameraImageStripWidth;
constexpr int kCameraImageBlockSize = 16;
constexpr int kCameraImageBlocksPerStrip = kCameraImageHeight / kCameraImageBlockSize;
// Three start values, then nine values for each of the 85 quadtree nodes of a 16x16 block.
constexpr int kCameraImageValuesPerBlock = 3 + 85 * 9;
constexpr int kCameraImageValuesPerStrip = kCameraImageBlocksPerStrip * kCameraImageValuesPerBlock;

// The 'VLC ' work block that holds one strip's decoded coefficient words.
constexpr size_t kCameraImageWorkBytes = 32256;
constexpr size_t kCameraImageWorkWords = kCameraImageWorkBytes / 2;
// Row stride of the emulated video memory, in pixels; the picture lives at lines 272-511 of it.
constexpr size_t kCameraImageVramStride = 1024;
constexpr int kCameraImageVramTop = 272;

// Coefficient words: bits 7-15 a run of zeros, bits 0-6 a signed value that follows them.
constexpr uint16_t kCameraImageEndWord = 1;            // a literal 1 ends the strip
constexpr uint16_t kCameraImageEscapeWord = 0x1F80;    // 63 zeros, then 0
constexpr uint16_t kCameraImageLiteralMarker = 0xFFFF; // lookup entry: a 13-bit literal word follows
constexpr uint16_t kCameraImageEscapeCode = 0b011001;
constexpr int kCameraImageEscapeLength = 6;
constexpr uint16_t kCameraImageLiteralCode = 0b0111;
constexpr int kCameraImageLiteralLength = 4;
constexpr int kCameraImageLiteralBits = 13;
constexpr int kCameraImageLookupBits = 11;
constexpr int kCameraImageRuns = 16;   // run/level codes exist for runs 0-15
constexpr int kCameraImageLevels = 16; // and levels 1-16

// One run/level code, written most significant bit first; length 0 when the pair has no code.
struct CameraImageCode
{
    uint16_t bits;
    uint8_t length;
};

// [run][level - 1]; every code is followed by a sign bit (1 = negative).
extern const std::array<std::array<CameraImageCode, kCameraImageLevels>, kCameraImageRuns> CameraImage_VlcTable;

// What one 11-bit prefix of the stream decodes to: the bits its symbols use and up to three words.
struct CameraImageLookupEntry
{
    std::array<uint16_t, 3> words;
    uint8_t bitCount;
    uint8_t wordCount;
};

extern std::array<CameraImageLookupEntry, 1 << kCameraImageLookupBits> CameraImage_LookupTable;
// Red, green and blue: entry v + 32 is component value v clamped to 0-31, shifted into place.
extern std::array<std::array<uint16_t, 96>, 3> CameraImage_ColourTables;

// Builds the lookup table and the colour tables for the given component positions.
void CameraImage_BuildTables(uint32_t redShift, uint32_t greenShift, uint32_t blueShift);
// The same for the current layout of the emulated video memory (PSXEMU_ComponentShifts).
void CameraImage_BuildTables();

enum class CameraImageStatus : uint8_t {
    Ok,
    Truncated,      // the strip stream ended without its end word
    InvalidCode,    // a prefix matched no symbol (tables not built)
    WorkBlockFull,  // more words than the work block holds
    TooFewValues,   // the strip's words gave fewer values than its 15 blocks need
    BadStripLength, // a strip length is odd or runs past the picture
    MissingStrips,  // the picture ends before its 40th strip
    BadTarget,      // the pixel buffer, its stride or the strip column does not fit
};
const char* CameraImage_StatusText(CameraImageStatus status);

struct CameraImageVlcResult
{
    size_t wordCount; // words written, the end word included
    CameraImageStatus status;
};

// Decodes a strip stream into coefficient words through the lookup table, up to three symbols per lookup.
// Stops at the end word, at the end of the stream and when words is full.
CameraImageVlcResult CameraImage_DecodeVlc(std::span<const uint8_t> stream, std::span<uint16_t> words);
// The same result, one symbol at a time from the code table (the reference for the table decoder).
CameraImageVlcResult CameraImage_DecodeVlcReference(std::span<const uint8_t> stream, std::span<uint16_t> words);

// One channel of one quadtree node: start value s and details d1-d3 to the four quadrant values
// (top left, top right, bottom left, bottom right).
std::array<int32_t, 4> CameraImage_InverseStep(int32_t s, int32_t d1, int32_t d2, int32_t d3);

// Where decoded pixels go: pixel (x, y) of the picture is pixels[y * stride + x].
struct CameraImageTarget
{
    std::span<uint16_t> pixels;
    size_t stride = kCameraImageVramStride;
};

// Decodes one strip stream into the picture column x (0-624). Words and values are decoded together through
// a wider private table, so work is left unwritten: only its size counts (more words than it holds is
// WorkBlockFull). Before the tables are built it takes the plain path. A damaged strip still fills its whole
// column: missing values count as 0.
CameraImageStatus CameraImage_DecodeStrip(std::span<const uint8_t> stream, std::span<uint16_t> work,
                                          const CameraImageTarget& target, int x);
// Decodes a whole 'Bits' picture: 40 strips, each a u16 byte length and its stream. Strips that cannot be
// found are cleared to black. Returns the first problem met, or Ok.
CameraImageStatus CameraImage_DecodePicture(std::span<const uint8_t> bits, std::span<uint16_t> work,
                                            const CameraImageTarget& target);

// The same two results by the plain algorithm (the reference for the decoders above): the words through
// CameraImage_DecodeVlc into work, the value reader in reading order, the recursive transform through the
// colour tables.
CameraImageStatus CameraImage_DecodeStripReference(std::span<const uint8_t> stream, std::span<uint16_t> work,
                                                   const CameraImageTarget& target, int x);
CameraImageStatus CameraImage_DecodePictureReference(std::span<const uint8_t> bits, std::span<uint16_t> work,
                                                     const CameraImageTarget& target);
