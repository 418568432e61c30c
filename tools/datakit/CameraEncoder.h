// Encoder of the camera picture codec: turns a 640x240 RGB picture into the 'Bits' resource the decoder reads.
#pragma once

#include "tools/datakit/TestPicture.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Bits most significant first into u16 words, stored little-endian.
class CameraBitWriter
{
public:
    // The low count bits of bits, most significant first.
    void Put(uint32_t bits, int count)
    {
        if (count <= 0) {
            return;
        }
        if (count > 32) {
            // The bits above the 32 given are zeros.
            Put(0, count - 32);
            count = 32;
        }
        // The bits not yet in whole words sit at the bottom of a 64-bit register, fewer than 16 of them between
        // calls; the register's higher bits are never read.
        const uint64_t v = uint64_t(bits) & ((uint64_t(1) << count) - 1);
        pending_ = (pending_ << count) | v;
        pendingBits_ += count;
        bitCount_ += size_t(count);
        while (pendingBits_ >= 16) {
            pendingBits_ -= 16;
            words_.push_back(uint16_t(pending_ >> pendingBits_));
        }
    }
    size_t BitCount() const { return bitCount_; }
    // Room for words of 16 bits without growing.
    void Reserve(size_t words) { words_.reserve(words); }
    // The stream so far, padded with zero bits to a whole word.
    std::vector<uint8_t> Finish() const;

private:
    std::vector<uint16_t> words_;
    uint64_t pending_ = 0;
    int pendingBits_ = 0;
    size_t bitCount_ = 0;
};

struct CameraEncoderOptions
{
    // Code every word as a 13-bit literal where the codec allows it (run 0 value +1 keeps its code).
    bool literalsOnly = false;
};

// The forward lifting step of one channel of one node: quadrant values (top left, top right, bottom left,
// bottom right) to start value and details {s, d1, d2, d3}; the exact inverse of CameraImage_InverseStep.
std::array<int32_t, 4> CameraEncoder_ForwardStep(int32_t q0, int32_t q1, int32_t q2, int32_t q3);

// The 11,520 values of the strip at column x: for each 16x16 block its start values and its quadtree details,
// depth first, from the picture's 5-bit components (the top five bits of each 8-bit one).
std::vector<int8_t> CameraEncoder_StripValues(const RgbPicture& picture, int x);
// The same values node by node, depth first: the reference the level-by-level form is held to.
std::vector<int8_t> CameraEncoder_StripValuesReference(const RgbPicture& picture, int x);

// One coefficient word (run zeros, then value) as its symbol: a run/level code with sign, the escape for
// (63, 0), or a literal. run 0-63, value -64-63.
void CameraEncoder_PutWord(CameraBitWriter& out, int run, int value, const CameraEncoderOptions& options = {});
// The end word: the literal 1.
void CameraEncoder_PutEnd(CameraBitWriter& out);

// A strip stream of the values (each -64-63), closed by the end word.
std::vector<uint8_t> CameraEncoder_EncodeValues(std::span<const int8_t> values,
                                                const CameraEncoderOptions& options = {});
// The whole 'Bits' resource: 40 strips, each a u16 byte length and its stream. Empty unless 640x240.
std::vector<uint8_t> CameraEncoder_EncodePicture(const RgbPicture& picture, const CameraEncoderOptions& options = {});

// A camera file's name: level code, path and camera, as "STP01C25.CAM".
std::string CameraEncoder_FileName(std::string_view level, int path, int camera);
// The id of a camera's 'Bits' picture resource.
constexpr uint32_t CameraEncoder_BitsId(int path, int camera)
{
    return uint32_t(path * 100 + camera);
}
// A camera file: a resource file holding the picture as its 'Bits' resource. Empty unless 640x240.
std::vector<uint8_t> CameraEncoder_CameraFile(const RgbPicture& picture, int path, int camera,
                                              const CameraEncoderOptions& options = {});

// The native pixel the decoder yields for an 8-bit colour: each component's top five bits in place.
uint16_t CameraEncoder_NativePixel(const uint8_t* rgb, uint32_t redShift, uint32_t greenShift, uint32_t blueShift);
