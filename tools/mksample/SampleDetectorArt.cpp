#include "tools/mksample/SampleDetectorArt.h"

#include "mechanisms/MotionDetector.h"
#include "mechanisms/MotionDetectorBeam.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SamplePalette.h"

namespace {

constexpr uint8_t kRampA = sample_colour::kRampA, kRampB = sample_colour::kRampB;

// The lamp's flare: a bright red core in a wide, soft halo, 55 x 22; it pulses over four frames.
SampleCanvas Flare(int pulse)
{
    SampleCanvas c(55, 22);
    c.ShadedEllipse(27, 11, 26, 10, kRampB, 4);
    c.ShadedEllipse(27, 11, 14 + pulse, 7, kRampA + 2, 4);
    c.ShadedEllipse(27, 11, 4 + pulse, 3, kRampA + 5, 2);
    return c;
}

// The beam: a curtain of red light, 37 wide and 60 high: a bright thread down its middle and a dither that thins
// toward its edges and its top, so that what stands behind it shows through.
SampleCanvas Beam(int flicker)
{
    SampleCanvas c(37, 60);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 37; ++x) {
            const int d = x < 18 ? 18 - x : x - 18;
            if (d <= 1) {
                c.Put(x, y, uint8_t(kRampA + 6 - d - ((y + flicker) % 7 == 0 ? 1 : 0)));
                continue;
            }
            // Every second, third, then fourth pixel lit, staggered row by row.
            const int step = d < 6 ? 2 : d < 12 ? 3 : 4;
            if ((x + y + flicker) % step != 0 || (y < 12 && (y + x) % 3 != 0)) {
                continue;
            }
            c.Put(x, y, uint8_t(kRampA + (d < 6 ? 4 : d < 12 ? 2 : 0)));
        }
    }
    return c;
}

} // namespace

bool SampleDetectorArt_Add(SampleFiles* out, std::string* error)
{
    // Added to what lies behind: dark entries add little, bright ones light it red.
    const std::vector<uint16_t> red =
        SamplePalette_Small({40, 0, 0}, {255, 70, 50}, {16, 0, 0}, {90, 10, 10}, true);
    std::vector<ArtFrame> flare, beam;
    for (int f : {0, 1, 2, 1}) {
        flare.push_back({Flare(f), {-27, -11}});
    }
    for (int f = 0; f < 5; ++f) {
        beam.push_back({Beam(f), {-18, -60}});
    }
    return SampleAnim_AddFile(out, "MFLARE.BAN", 6002,
                              ArtAnim{"MFLARE.BAN", 8, FrameCompression::Lz, red,
                                      {{uint32_t(kMotionLampSet), 3, true, flare}}},
                              error) &&
           SampleAnim_AddFile(out, "MOTION.BAN", 6001,
                              ArtAnim{"MOTION.BAN", 8, FrameCompression::Lz, red,
                                      {{uint32_t(kMotionBeamSet), 2, true, beam}}},
                              error);
}
