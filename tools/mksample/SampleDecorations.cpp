// The mines' decorations drawn by code: four-pointed star glints, green and red hub lenses, and an iron fan
// whose blades turn, with the records that place them.
#include "tools/mksample/SampleDecorations.h"

#include "engine/render/Vram.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/BackgroundAnimationRecord.h"
#include "engine/world/records/GlowLampRecord.h"
#include "tools/datakit/PathWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SamplePalette.h"

#include <cmath>

using namespace sample;

namespace {

constexpr int kFanSize = 44;
constexpr uint32_t kFanSet = 400;

// A glint 19 x 12: a long cross of light, shorter diagonals, a white centre; size 0-2 by the frame.
SampleCanvas StarFrame(int size)
{
    SampleCanvas c(19, 12);
    const int reachX = 5 + size * 2, reachY = 3 + size;
    c.Line(9 - reachX, 6, 9 + reachX, 6, 0, 8);
    c.Line(9, 6 - reachY, 9, 6 + reachY, 0, 8);
    c.Line(7, 4, 11, 8, 0, 5);
    c.Line(11, 4, 7, 8, 0, 5);
    c.Ellipse(9, 6, 1 + size / 2, 1, 15);
    return c;
}

// A hub lens 16 x 10, lit from the side it faces: a dark rim, a bright crescent toward that side.
SampleCanvas HubFrame(bool towardsRight)
{
    SampleCanvas c(16, 10);
    c.Ellipse(8, 5, 7, 4, 4);
    c.Ellipse(8, 5, 5, 3, 9);
    c.Ellipse(towardsRight ? 10 : 6, 4, 2, 2, 15);
    return c;
}

// The fan at a turn of its four blades: a round iron frame, the blades, a hub.
SampleCanvas FanFrame(double turn)
{
    SampleCanvas c(kFanSize, kFanSize);
    const int m = kFanSize / 2;
    c.Ellipse(m, m, m - 1, m - 1, 3);
    c.Ellipse(m, m, m - 4, m - 4, 1);
    for (int b = 0; b < 4; ++b) {
        const double a = turn + b * 3.14159265 / 2;
        c.Line(m, m, m + int(std::cos(a) * (m - 6)), m + int(std::sin(a) * (m - 6)), 3, 9);
        c.Line(m, m, m + int(std::cos(a + 0.25) * (m - 8)), m + int(std::sin(a + 0.25) * (m - 8)), 1, 12);
    }
    c.Ellipse(m, m, 4, 4, 6);
    c.Ellipse(m - 1, m - 1, 1, 1, 14);
    return c;
}

bool FanArt(std::vector<uint8_t>* out, std::string* error)
{
    ArtSet turning{kFanSet, 2, true, {}};
    for (int f = 0; f < 6; ++f) {
        turning.frames.push_back({FanFrame(f * 3.14159265 / 12), {-kFanSize / 2, -kFanSize / 2}});
    }
    std::vector<uint16_t> iron = SamplePalette_Ramp16(30, 32, 36, 190, 195, 200, false);
    iron[1] = Palette_PackColour(8, 8, 10, 0); // the shaft behind the blades
    if (!SampleAnim_Build(ArtAnim{"fan", 4, FrameCompression::Raw, iron, {turning}}, out, error)) {
        return false;
    }
    // A background animation reads its largest frame and the set to play from the first words of its data.
    const uint8_t head[8] = {uint8_t(kFanSize), 0, uint8_t(kFanSize), 0, uint8_t(kFanSet & 0xFF),
                             uint8_t(kFanSet >> 8), 0, 0};
    std::copy(std::begin(head), std::end(head), out->begin());
    return true;
}

} // namespace

bool SampleDecorations_AddArt(SampleFiles* out, std::string* error)
{
    ArtSet star{772, 1, true, {}};
    for (int size : {0, 2, 1}) {
        star.frames.push_back({StarFrame(size), {-9, -6}});
    }
    std::vector<uint8_t> stars, fan, green, red;
    const auto hubSets = [] {
        return std::vector<ArtSet>{{244, 1, true, {{HubFrame(true), {0, 0}}}},
                                   {256, 1, true, {{HubFrame(false), {0, 0}}}}};
    };
    if (!SampleAnim_Build(
            ArtAnim{
                "STAR.BAN", 4, FrameCompression::Raw, SamplePalette_Ramp16(70, 80, 110, 255, 255, 255, true), {star}},
            &stars, error) ||
        !FanArt(&fan, error) ||
        !SampleAnim_Build(ArtAnim{"HUBLIGHT.BAN", 4, FrameCompression::Raw,
                                  SamplePalette_Ramp16(0, 50, 10, 170, 255, 180, true), hubSets()},
                          &green, error) ||
        !SampleAnim_Build(ArtAnim{"HUBRED.BAN", 4, FrameCompression::Raw,
                                  SamplePalette_Ramp16(60, 0, 0, 255, 170, 150, true), hubSets()},
                          &red, error)) {
        return false;
    }
    out->push_back({"STAR.BAN", ResourceFileWriter().Add("Anim", 1039, stars).Add("Anim", kSampleFanAnim, fan).Bytes()});
    out->push_back({"HUBLIGHT.BAN", ResourceFileWriter().Add("Anim", 6031, green).Bytes()});
    out->push_back({"HUBRED.BAN", ResourceFileWriter().Add("Anim", 6032, red).Bytes()});
    return true;
}

void SampleDecorations_AddRecords(PathDescription* path)
{
    const int left4 = MinesCellLeft(4);
    // Glints in the dark back wall right of the lamp.
    static const int kStars[][2] = {{236, 52}, {262, 70}, {250, 96}, {330, 62}, {306, 88}};
    for (const auto& at : kStars) {
        GlowLampRecord star;
        star.kind = 0;
        path->records.push_back(PathRecord_Of(
            MapRecordType::GlowLamp,
            MapRect{int16_t(left4 + at[0]), int16_t(kMinesCellTop + at[1]), int16_t(left4 + at[0] + 4),
                    int16_t(kMinesCellTop + at[1] + 4)},
            star));
    }
    // The fan in the back wall, behind everything else.
    BackgroundAnimationRecord fan;
    fan.animId = uint16_t(kSampleFanAnim);
    fan.depth = 0;
    path->records.push_back(PathRecord_Of(MapRecordType::BackgroundAnimation,
                                          MapRect{int16_t(left4 + 300), int16_t(kMinesCellTop + 110),
                                                  int16_t(left4 + 310), int16_t(kMinesCellTop + 120)},
                                          fan));
    // Hub lights either side above the door of camera 5: red while its switch is off, green once on.
    for (int side = 0; side < 2; ++side) {
        GlowLampRecord hub;
        hub.kind = 4;
        hub.switchId = kMinesDoorSwitch;
        hub.notMirrored = int16_t(side);
        const int x = kMinesDoorX + (side ? 14 : -30);
        path->records.push_back(PathRecord_Of(MapRecordType::GlowLamp,
                                              MapRect{int16_t(x), int16_t(kMinesFloorY - 96), int16_t(x + 16),
                                                      int16_t(kMinesFloorY - 86)},
                                              hub));
    }
}
