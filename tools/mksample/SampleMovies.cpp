// Sample movies.
#include "tools/mksample/SampleMovies.h"

#include "tools/datakit/QvvWriter.h"

#include <cmath>
#include <numbers>

namespace {

// Macroblock-sized checker squares that move one macroblock every step frames, over a gradient, with a flat band.
QvvPicture LogoFrame(int width, int height, int frame, int step)
{
    RgbPicture rgb(width, height);
    const int shift = frame / step;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (y >= height * 3 / 4) {
                rgb.Set(x, y, 40, 60, 200); // flat band
                continue;
            }
            const bool square = ((x / 16 + shift) + (y / 16)) % 4 == 0;
            if (square) {
                rgb.Set(x, y, 240, 220, 40);
            } else {
                rgb.Set(x, y, uint8_t(x * 255 / width), uint8_t(60 + y * 120 / height), uint8_t(255 - x * 255 / width));
            }
        }
    }
    return QvvPicture_FromRgb(rgb);
}

} // namespace

double SampleMovie_ToneHz(int second)
{
    return 330.0 * (1 + second % 4);
}

SampleFile SampleMovie_PictureLogo()
{
    QvvMovieSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.fps = 15;
    spec.quant = 1;
    std::vector<QvvPicture> frames;
    for (int f = 0; f < 30; ++f) {
        frames.push_back(LogoFrame(spec.width, spec.height, f, 1));
    }
    return {"PXNLOGO.qvv", QvvWriter_Write(spec, frames, {})};
}

SampleFile SampleMovie_SoundLogo()
{
    QvvMovieSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.fps = 15;
    spec.quant = 1;
    spec.keyInterval = 4;
    spec.audio = true;
    spec.sampleRate = 22050;
    spec.samplesPerFrame = 1470;
    spec.leadIn = 2;
    const int frames = 45;
    std::vector<QvvPicture> pictures;
    for (int f = 0; f < frames; ++f) {
        pictures.push_back(LogoFrame(spec.width, spec.height, f, 3));
    }
    // The sound starts with the lead-in; the phase runs on across the pitch changes.
    std::vector<int16_t> sound(size_t(frames + spec.leadIn) * 1470);
    double phase = 0;
    for (size_t i = 0; i < sound.size(); ++i) {
        phase += 2 * std::numbers::pi * SampleMovie_ToneHz(int(i / 22050)) / 22050;
        sound[i] = int16_t(std::lround(9000 * std::sin(phase)));
    }
    return {"QVLOGO.qvv", QvvWriter_Write(spec, pictures, sound)};
}
