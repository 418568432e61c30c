#include "tools/mksample/SampleHazards.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/BrewMachineRecord.h"
#include "engine/world/records/DrillRecord.h"
#include "engine/world/records/ElectricWallRecord.h"
#include "engine/world/records/LeverRecord.h"
#include "engine/world/records/SparkLightRecord.h"
#include "engine/world/records/TeleporterRecord.h"
#include "engine/world/records/TriggerZoneRecord.h"
#include "mechanisms/Drill.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleGates.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGoodsLift.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <cmath>
#include <cstdlib>

using namespace sample;

namespace {

// Palette entries of SamplePalette_Small: 1 ink, 2-8 ramp A dark to light, 9-15 ramp B.
constexpr uint8_t kInk = 1, kRampA = 2, kRampB = 9;

MapRect Standing(int x, int halfWidth, int height)
{
    return MapRect{int16_t(x - halfWidth), int16_t(kHazardsFloorY - height), int16_t(x + halfWidth),
                   int16_t(kHazardsFloorY)};
}

PathRecordDesc Pad(int x, int16_t id, int16_t target, int16_t camera, int16_t switchId)
{
    TeleporterRecord t;
    t.teleporterId = id;
    t.targetId = target;
    t.camera = camera;
    t.path = int16_t(kHazardsPath);
    t.level = 1;
    t.switchId = switchId;
    t.halfScale = 0;
    t.transition = 5; // the centred change
    t.movie = 0;
    // The sparks about the pad's middle, from its top down (the path's record origin is 0, 0).
    t.sparkX = int16_t(x);
    t.sparkY = int16_t(kHazardsFloorY - 60);
    return PathRecord_Of(MapRecordType::Teleporter, MapRect{int16_t(x - 30), int16_t(kHazardsFloorY - 60),
                                                            int16_t(x + 30), int16_t(kHazardsFloorY + 2)},
                         t);
}

PathRecordDesc PadLever(int x, int16_t switchId)
{
    LeverRecord lever;
    lever.switchOp = 2; // toggle: every pull is a change the pad answers
    lever.onSound = 3;
    lever.offSound = 3;
    lever.switchId = switchId;
    return PathRecord_Of(MapRecordType::Lever, Standing(x, 30, 20), lever);
}

// ---- The drill's art ----

// Pointing down: a steel collar and a fluted bit whose flutes wind down as the frames run; the tip at the
// bottom middle.
SampleCanvas DrillDown(int phase)
{
    SampleCanvas c(24, 33);
    c.ShadedRect(0, 0, 23, 10, kRampB, 6);
    c.Rect(2, 11, 21, 13, kRampB + 2);
    for (int y = 14; y < 33; ++y) {
        const int half = std::max(1, (33 - y) * 8 / 19);
        for (int x = 12 - half; x < 12 + half; ++x) {
            const bool flute = ((x - 12 + y + phase * 3) % 6 + 6) % 6 < 2;
            c.Put(x, y, flute ? uint8_t(kRampB + 1) : uint8_t(kRampB + 5));
        }
    }
    c.Outline(kInk);
    return c;
}

// Pointing left: the bit at the left, the motor housing behind it; the tip 12 units left of the position.
SampleCanvas DrillSide(int phase)
{
    SampleCanvas c(60, 26);
    c.ShadedRect(26, 2, 59, 23, kRampB, 6);
    c.Rect(22, 5, 25, 20, kRampB + 2);
    c.Rect(40, 6, 52, 9, kRampA + 4); // a warning stripe
    for (int x = 0; x < 22; ++x) {
        const int half = std::max(1, x * 8 / 22);
        for (int y = 13 - half; y < 13 + half; ++y) {
            const bool flute = ((y - 13 + x + phase * 3) % 6 + 6) % 6 < 2;
            c.Put(x, y, flute ? uint8_t(kRampB + 1) : uint8_t(kRampB + 5));
        }
    }
    c.Outline(kInk);
    return c;
}

ArtSet Frames(uint32_t offset, bool side, int count)
{
    ArtSet set{offset, 1, true, {}};
    for (int f = 0; f < count; ++f) {
        if (side) {
            set.frames.push_back({DrillSide(f), {-12, -26}});
        } else {
            set.frames.push_back({DrillDown(f), {-12, -33}});
        }
    }
    return set;
}

// The guard dog's blow-up pieces, which the drill's factory loads with the hero's.
SampleCanvas Scrap(int w, int h, int f)
{
    SampleCanvas c(w, h);
    const double a = f * 0.8;
    c.Line(int(w / 2 - std::cos(a) * w * 0.3), int(h / 2 - std::sin(a) * h * 0.3),
           int(w / 2 + std::cos(a) * w * 0.3), int(h / 2 + std::sin(a) * h * 0.3), 3, kRampA + 3);
    c.Outline(kInk);
    return c;
}

// ---- The pictures ----

bool NearPad(double wx, double wy, int padX)
{
    return std::abs(wx - padX) < 30 && wy >= kHazardsFloorY - 4 && wy < kHazardsFloorY + 6;
}

// Concrete walls with cable runs over a steel-plate floor; a slot in the ceiling over the drill, a hole in the
// right wall for the other, glowing pads for the teleporters and hazard stripes before the electric wall.
SampleRgb HazardsPixel(double wx, double wy, double n)
{
    const int top = kHazardsRow * kCellHeight;
    const SampleRgb wall = SampleRgb_Mix({58, 60, 64}, {110, 112, 116}, std::floor(n * 5.0) / 4.0);
    if (wx < kHazardsLeftWallX || wx >= kHazardsRightWallX) {
        const bool hole = wx >= kHazardsRightWallX && wy >= kHazardsFloorY - 30 && wy < kHazardsFloorY - 2;
        return hole ? SampleRgb{12, 12, 14} : SampleRgb_Scale(wall, 1.1);
    }
    if (wy < kHazardsCeilingY) {
        const bool slot = std::abs(wx - kHazardsDrillX) < 14 && wy > kHazardsCeilingY - 20;
        return slot ? SampleRgb{16, 16, 18} : SampleRgb_Scale(wall, 0.6);
    }
    for (int padX : {kHazardsPadAX, kHazardsPadBX}) {
        if (NearPad(wx, wy, padX)) {
            const double glow = 1.0 - std::abs(wx - padX) / 30.0;
            return SampleRgb_Mix({40, 50, 70}, {120, 210, 255}, glow);
        }
    }
    if (wy >= kHazardsFloorY) {
        const bool seam = SampleFmod(wx + 400.0, 64.0) < 2.0;
        return seam ? SampleRgb{50, 52, 56} : (wy < kHazardsFloorY + 3 ? SampleRgb{150, 152, 150}
                                                                        : SampleRgb{82, 84, 88});
    }
    if (wy >= kHazardsFloorY - 8 && wx > kHazardsWallX - 40 && wx < kHazardsWallX - 10) {
        return SampleFmod(wx + wy + 400.0, 10.0) < 5.0 ? SampleRgb{230, 190, 30} : SampleRgb{30, 28, 24};
    }
    if (std::abs(std::abs(wx - kHazardsDrillX) - 15) < 2 && wy < kHazardsDrillBottom - 20) {
        return SampleRgb{150, 140, 60}; // the drill's guide rails
    }
    if (std::fabs(wy - (kHazardsCeilingY + 6)) < 2.0) {
        return SampleRgb{34, 30, 26}; // the cable run the spark lights hang from
    }
    (void)top;
    return SampleRgb_Scale(wall, 0.85);
}

RgbPicture HazardsPicture(int camera)
{
    return SampleCamera_RowPicture(camera, kHazardsRow, {131, 40.0, 25.0, 3}, HazardsPixel);
}

} // namespace

PathDescription SampleHazards_Path()
{
    PathDescription d = SampleHall_Path(kHazardsPath, kHazardsCameras, kHazardsRow, kHazardsFloorY, kHazardsLeftWallX, kHazardsRightWallX);

    d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart, Standing(kHazardsStartX, 10, 20)));

    // His first steps put the power on the faulty lights.
    TriggerZoneRecord zone;
    zone.switchId = kHazardsSparkSwitch;
    zone.switchOp = 0;
    zone.scaleFilter = 2;
    d.records.push_back(PathRecord_Of(MapRecordType::TriggerZone,
                                      MapRect{int16_t(kHazardsStartX + 40), int16_t(kHazardsFloorY - 80), 200,
                                              int16_t(kHazardsFloorY)},
                                      zone));
    const uint16_t kinds[] = {0, 3, 1, 4};
    for (size_t i = 0; i < std::size(kHazardsSparkXs); ++i) {
        SparkLightRecord light;
        light.switchId = kHazardsSparkSwitch;
        light.kind = kinds[i];
        const int x = kHazardsSparkXs[i];
        d.records.push_back(PathRecord_Of(MapRecordType::SparkLight,
                                          MapRect{int16_t(x), int16_t(kHazardsCeilingY + 8), int16_t(x + 4),
                                                  int16_t(kHazardsCeilingY + 12)},
                                          light));
    }

    BrewMachineRecord brew;
    brew.initialBrews = 3;
    d.records.push_back(PathRecord_Of(MapRecordType::BrewMachine,
                                      MapRect{int16_t(kHazardsBrewX - 20), int16_t(kHazardsFloorY - 45),
                                              int16_t(kHazardsBrewX + 20), int16_t(kHazardsFloorY + 1)},
                                      brew));

    // The wall is live while its switch is clear; the lever before it cuts the power.
    LeverRecord lever;
    lever.switchOp = 2;
    lever.onSound = 3;
    lever.offSound = 3;
    lever.switchId = kHazardsWallSwitch;
    d.records.push_back(PathRecord_Of(MapRecordType::Lever, Standing(kHazardsWallLeverX, 30, 20), lever));
    ElectricWallRecord wall;
    wall.size = 0;
    wall.switchId = kHazardsWallSwitch;
    wall.offValue = 1;
    d.records.push_back(PathRecord_Of(MapRecordType::ElectricWall,
                                      MapRect{int16_t(kHazardsWallX), int16_t(kHazardsFloorY),
                                              int16_t(kHazardsWallX + 10), int16_t(kHazardsFloorY + 10)},
                                      wall));

    // A drill that punches down to chest height, resting one to three seconds between runs.
    DrillRecord down;
    down.restMin = 30;
    down.restMax = 90;
    down.mode = 0;
    down.speed = 4;
    down.orientation = 0;
    d.records.push_back(PathRecord_Of(MapRecordType::Drill,
                                      MapRect{int16_t(kHazardsDrillX - 12), int16_t(kHazardsDrillTop),
                                              int16_t(kHazardsDrillX + 12), int16_t(kHazardsDrillBottom)},
                                      down));

    d.records.push_back(Pad(kHazardsPadAX, 1, 2, 3, kHazardsPadASwitch));
    // Each pad's lever stands at its right end: pulling it, the hero stands on the pad.
    d.records.push_back(PadLever(kHazardsPadAX + 15, kHazardsPadASwitch));
    d.records.push_back(Pad(kHazardsPadBX, 2, 1, 2, kHazardsPadBSwitch));
    d.records.push_back(PadLever(kHazardsPadBX + 15, kHazardsPadBSwitch));

    // The drill in the right wall runs out along the floor, slower, resting longer.
    DrillRecord side;
    side.restMin = 45;
    side.restMax = 120;
    side.mode = 0;
    side.speed = 3;
    side.orientation = 1;
    d.records.push_back(PathRecord_Of(MapRecordType::Drill,
                                      MapRect{int16_t(kHazardsSideDrillLeft), int16_t(kHazardsFloorY - 30),
                                              int16_t(kHazardsSideDrillRight), int16_t(kHazardsFloorY - 4)},
                                      side));
    SampleGates_AddPowerWorksDoor(&d);
    SampleGoodsLift_AddRecords(&d);
    return d;
}

bool SampleHazards_AddCameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "MI", kHazardsPath, kHazardsCameras, HazardsPicture, "power works", error);
}

bool SampleHazards_AddArt(SampleFiles* out, std::string* error)
{
    const std::vector<uint16_t> steel =
        SamplePalette_Small({120, 90, 10}, {255, 220, 60}, {40, 42, 46}, {200, 205, 210}, false);
    const ArtAnim drill{"DRILL.BAN", 8, FrameCompression::Lz, steel,
                        {Frames(uint32_t(kDrillDownStillSet), false, 1), Frames(uint32_t(kDrillDownRunSet), false, 4),
                         Frames(uint32_t(kDrillSideRunSet), true, 4), Frames(uint32_t(kDrillSideStillSet), true, 1)}};
    std::vector<ArtFrame> scraps;
    for (int f = 0; f < 4; ++f) {
        scraps.push_back({Scrap(20, 14, f), {-10, -7}});
    }
    const ArtAnim dog{"DOGBLOW.BAN", 8, FrameCompression::Lz,
                      SamplePalette_Small({90, 40, 20}, {220, 160, 110}, {40, 30, 20}, {160, 120, 90}, false),
                      {{1000, 2, true, scraps}}};
    return SampleAnim_AddFile(out, "DRILL.BAN", kDrillAnimId, drill, error) &&
           SampleAnim_AddFile(out, "DOGBLOW.BAN", 576, dog, error);
}
