#include "tools/mksample/SampleGates.h"

#include "engine/world/MapRecordType.h"
#include "engine/world/records/SlamDoorRecord.h"
#include "engine/world/records/TrainDoorRecord.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleHazards.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SampleWorks.h"

#include <algorithm>

using namespace sample;

namespace {

// Palette entries of SamplePalette_Small: 1 ink, 2-8 ramp A dark to light, 9-15 ramp B.
constexpr uint8_t kInk = 1, kRampA = 2, kRampB = 9;
constexpr int kDoorHeight = 68;
constexpr int kSlamSteps = 5;

MapRect StandingRect(int x, int halfWidth, int floorY)
{
    // The door finds the floor below its top.
    return MapRect{int16_t(x - halfWidth), int16_t(floorY - 10), int16_t(x + halfWidth), int16_t(floorY)};
}

// An iron slab with rivets and a cross brace, in its frame; drop 0 (up in the lintel) to kSlamSteps (down).
SampleCanvas IronDoor(int width, int drop)
{
    SampleCanvas c(width, kDoorHeight);
    const int bottom = 4 + (kDoorHeight - 5) * drop / kSlamSteps;
    c.ShadedRect(0, 0, width - 1, 3, kRampA, 4); // the lintel
    if (bottom > 4) {
        c.ShadedRect(2, 4, width - 3, bottom, kRampB, 7);
        c.Line(3, 5, width - 4, bottom - 1, 0, uint8_t(kRampB + 1));
        c.Line(width - 4, 5, 3, bottom - 1, 0, uint8_t(kRampB + 1));
        for (int y = bottom - 4; y > 6; y -= 12) {
            c.Put(4, y, uint8_t(kRampB + 6));
            c.Put(width - 5, y, uint8_t(kRampB + 6));
        }
        c.Rect(2, bottom - 2, width - 3, bottom, uint8_t(kRampA + 2)); // the hazard edge
    }
    c.Outline(kInk);
    return c;
}

// A vault gate of round bars between two posts; drop as above.
SampleCanvas VaultGate(int width, int drop)
{
    SampleCanvas c(width, kDoorHeight);
    const int bottom = 4 + (kDoorHeight - 5) * drop / kSlamSteps;
    c.ShadedRect(0, 0, width - 1, 3, kRampA + 1, 4);
    if (bottom > 4) {
        for (int bx = 4; bx < width - 3; bx += 6) {
            c.Line(bx, 4, bx, bottom, 1, uint8_t(kRampB + 4));
        }
        for (int rail = bottom - 6; rail > 6; rail -= 20) {
            c.Rect(2, rail, width - 3, rail + 2, uint8_t(kRampB + 2));
        }
        c.ShadedRect(2, std::max(4, bottom - 3), width - 3, bottom, kRampB, 3);
    }
    c.Outline(kInk);
    return c;
}

// The three frame sets a slam door reads: closing (dropping), closed still, opening (rising to its last frame, up).
std::vector<ArtSet> SlamSets(uint32_t closing, uint32_t closed, uint32_t opening, int width,
                             SampleCanvas (*draw)(int, int))
{
    const AnimWriterPoint origin{int16_t(-width / 2), int16_t(-kDoorHeight)};
    ArtSet down{closing, 2, false, {}}, still{closed, 8, true, {{draw(width, kSlamSteps), origin}}},
        up{opening, 3, false, {}};
    // It slams in two frames (the sets' table leaves room for no more) and rises in five.
    for (int step : {3, kSlamSteps}) {
        down.frames.push_back({draw(width, step), origin});
    }
    for (int step = 1; step <= kSlamSteps; ++step) {
        up.frames.push_back({draw(width, kSlamSteps - step), origin});
    }
    return {down, still, up};
}

// The rows of the vault levels (32 wide) and of the others (29 wide), drawn alike.
std::vector<ArtSet> BothRows(SampleCanvas (*draw)(int, int))
{
    std::vector<ArtSet> sets = SlamSets(2672, 2688, 2640, 29, draw);
    for (ArtSet& set : SlamSets(2368, 2384, 2396, 32, draw)) {
        sets.push_back(std::move(set));
    }
    return sets;
}

// The train's door: a riveted panel with a round window that slides across from the left; open 0 (shut) to 4.
SampleCanvas TrainPanel(int open)
{
    SampleCanvas c(44, 56);
    c.ShadedRect(0, 0, 43, 3, kRampA, 4);
    c.ShadedRect(0, 0, 3, 55, kRampA, 4);
    c.ShadedRect(40, 0, 43, 55, kRampA, 4);
    const int right = 39 - open * 9;
    if (right > 4) {
        c.ShadedRect(4, 4, right, 55, kRampB, 7);
        const int wx = right - 17;
        if (wx > 8) {
            c.ShadedEllipse(wx, 20, 7, 7, kRampA + 2, 5);
        }
        for (int y = 8; y < 54; y += 11) {
            c.Put(6, y, uint8_t(kRampB + 6));
            c.Put(right - 2, y, uint8_t(kRampB + 6));
        }
        c.Rect(right - 5, 30, right - 3, 36, uint8_t(kRampA + 5)); // the handle
    }
    c.Outline(kInk);
    return c;
}

} // namespace

void SampleGates_AddPowerWorksDoor(PathDescription* powerWorks)
{
    // Open until the trigger of his first steps turns the lights' switch on; then shut while it stays on.
    SlamDoorRecord door;
    door.closedWhenOff = 0;
    door.scale = 0;
    door.switchId = kHazardsSparkSwitch;
    powerWorks->records.push_back(PathRecord_Of(MapRecordType::SlamDoor,
                                                StandingRect(kHazardsSlamDoorX, 14, kHazardsFloorY), door));
}

void SampleGates_AddGateHallDoors(PathDescription* gateHall)
{
    // Shut while the lever is off; the first pull opens it for good.
    SlamDoorRecord gate;
    gate.closedWhenOff = 1;
    gate.scale = 0;
    gate.switchId = int16_t(kWorksLeverSwitch);
    gate.goesAway = 1;
    gateHall->records.push_back(
        PathRecord_Of(MapRecordType::SlamDoor, StandingRect(kWorksSlamGateX, 16, kWorksFloorY), gate));
    // Its picture's top left is the record's; the hero's start lies in front of it.
    gateHall->records.push_back(PathRecord_Of(MapRecordType::TrainDoor,
                                              MapRect{int16_t(kWorksTrainDoorLeft), int16_t(kWorksFloorY - 56),
                                                      int16_t(kWorksTrainDoorLeft + 44), int16_t(kWorksFloorY)},
                                              TrainDoorRecord{.flags = 0}));
}

bool SampleGates_AddArt(SampleFiles* out, std::string* error)
{
    const std::vector<uint16_t> iron =
        SamplePalette_Small({120, 100, 20}, {250, 220, 80}, {44, 40, 38}, {170, 160, 150}, false);
    const std::vector<uint16_t> steel =
        SamplePalette_Small({60, 60, 70}, {200, 200, 215}, {40, 46, 60}, {170, 190, 220}, false);
    const std::vector<uint16_t> train =
        SamplePalette_Small({30, 60, 40}, {170, 230, 200}, {70, 30, 24}, {210, 120, 80}, false);
    ArtSet shut{4740, 8, true, {{TrainPanel(0), {-12, -24}}}};
    ArtSet closing{4752, 3, false, {}};
    for (int open = 4; open >= 0; --open) {
        closing.frames.push_back({TrainPanel(open), {-12, -24}});
    }
    // The sheet a door finds may be the other one, still in memory from another level: each carries both rows.
    return SampleAnim_AddFile(out, "SLAM.BAN", 2020,
                              ArtAnim{"SLAM.BAN", 8, FrameCompression::Lz, iron, BothRows(IronDoor)}, error) &&
           SampleAnim_AddFile(out, "SLAMVLTS.BAN", 2020,
                              ArtAnim{"SLAMVLTS.BAN", 8, FrameCompression::Lz, steel, BothRows(VaultGate)},
                              error) &&
           SampleAnim_AddFile(out, "TRAINDOR.BAN", 2013,
                              ArtAnim{"TRAINDOR.BAN", 8, FrameCompression::Lz, train, {shut, closing}}, error);
}
