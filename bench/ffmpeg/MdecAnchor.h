// The movie benchmark's public anchor: Debian's FFmpeg decoder of the console's intra-only movie frames plus
// swscale to 16-bit RGB, fed the coefficients of one of our frames re-coded into that decoder's bitstream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Our picture part (quantiser word, coded blocks, end of frame) re-coded for the anchor: the same run-length
// words and coefficient codes, the DC words in its 10-bit form, the colour blocks in its order (Cr first), its
// 8-byte header with qscale. Empty for a part that does not decode or holds refined blocks.
std::vector<uint8_t> MdecAnchor_Recode(const uint8_t* part, size_t size, int macroblocks, uint16_t qscale);

struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwsContext;

// One decoder and scaler: a frame of width x height decoded and scaled to 2 x width by 2 x height RGB565.
class MdecAnchor
{
public:
    MdecAnchor(int width, int height);
    ~MdecAnchor();
    MdecAnchor(const MdecAnchor&) = delete;
    MdecAnchor& operator=(const MdecAnchor&) = delete;

    bool Ok() const { return context && packet && frame; }
    // Makes packet the frame that Decode decodes.
    bool SetPacket(const std::vector<uint8_t>& bytes);
    // Decodes the packet and scales it into out (2w x 2h pixels, pitch 4w bytes); false on a decoder error.
    bool Decode(uint16_t* out);

private:
    int width;
    int height;
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
};
