// Writes ".qvv" movie files: headers, record-size table and records, with pictures coded by the movie encoder
// from Y, U, V planes and sound coded per frame.
#pragma once

#include "tools/datakit/TestPicture.h"

#include <cstdint>
#include <vector>

// Planes padded to whole macroblocks: luminance 0-255 at 16-pixel multiples, colour differences -127..127 at half
// that in each direction.
struct QvvPicture
{
    int width = 0; // picture size, as the header gives it
    int height = 0;
    int lumaWidth = 0; // padded
    int lumaHeight = 0;
    std::vector<int16_t> y, u, v; // luminance 0-255, colour differences -127..127

    int32_t Y(int x, int yy) const { return y[size_t(yy) * size_t(lumaWidth) + size_t(x)]; }
    int32_t U(int x, int yy) const { return u[size_t(yy) * size_t(lumaWidth / 2) + size_t(x)]; }
    int32_t V(int x, int yy) const { return v[size_t(yy) * size_t(lumaWidth / 2) + size_t(x)]; }
};
// Y = (2R + 4G + B) / 7, U = (B - Y) / 2, V = (R - Y) / 2, colour averaged over 2x2 pixels, edges repeated.
QvvPicture QvvPicture_FromRgb(const RgbPicture& rgb);
// The same planes worked out pixel by pixel: the reference QvvPicture_FromRgb is held to.
QvvPicture QvvPicture_FromRgbReference(const RgbPicture& rgb);
// Planes given directly (Y, U and V constant over the picture).
QvvPicture QvvPicture_Flat(int width, int height, int32_t y, int32_t u, int32_t v);

struct QvvMovieSpec
{
    int32_t fps = 15;
    bool video = true;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t quant = 1;
    int32_t keyInterval = 1;
    bool audio = false;
    int32_t channels = 1;
    int32_t bits = 16;
    int32_t sampleRate = 22050;
    int32_t samplesPerFrame = 1470;
    int32_t leadIn = 0;
    bool companding = false;
};

// The whole file. sound holds (leadIn + frames) x samplesPerFrame interleaved samples (signed 8-bit values for
// 8-bit sound); a sound-only movie takes its frame count from it.
std::vector<uint8_t> QvvWriter_Write(const QvvMovieSpec& spec, const std::vector<QvvPicture>& frames,
                                     const std::vector<int16_t>& sound);

// The same file a frame at a time: each frame is coded as it is added (against the one before, which is kept
// until the next), so a maker need not hold the whole movie's planes.
class QvvWriter
{
public:
    explicit QvvWriter(const QvvMovieSpec& spec);
    void Add(QvvPicture picture);
    // The whole file, with the sound QvvWriter_Write takes.
    std::vector<uint8_t> Finish(const std::vector<int16_t>& sound);

private:
    friend std::vector<uint8_t> QvvWriter_Write(const QvvMovieSpec&, const std::vector<QvvPicture>&,
                                                const std::vector<int16_t>&);
    void Code(const QvvPicture& picture, const QvvPicture* before);

    QvvMovieSpec spec_;
    QvvPicture previous_;
    int32_t frames_ = 0;
    std::vector<std::vector<uint8_t>> pictures_;
    std::vector<int32_t> levels_, dcs_;
    size_t largestVideo_ = 0, runWords_ = 0;
};

// Offsets of the fields a fuzz seed or a test may want to change.
inline constexpr size_t kQvvOffsetFps = 12;
inline constexpr size_t kQvvOffsetFrames = 16;
inline constexpr size_t kQvvOffsetWidth = 24;
inline constexpr size_t kQvvOffsetHeight = 28;
inline constexpr size_t kQvvOffsetLargestVideo = 32;
inline constexpr size_t kQvvOffsetRunLengthWords = 36;
