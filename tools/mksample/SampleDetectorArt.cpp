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

// The beam: a column of red light, 37 wide and 60 high, brightest along its middle and fading at the top.
SampleCanvas Beam(int flicker)
{
    SampleCanvas c(37, 60);
    for (int y = 0; y < 60; ++y) {
        const int fade = y < 20 ? (20 - y) / 7 : 0;
        for (int x = 0; x < 37; ++x) {
            const int d = x < 18 ? 18 - x : x - 18;
            int shade = 6 - d / 3 - fade - ((x + y + flicker) % 5 == 0 ? 1 : 0);
            if (shade < 0) {
                continue;
            }
            c.Put(x, y, uint8_t(kRampA + shade));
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
