// Every thing of the sample world that the hero uses stands where his steps stop: on the grid of his walk
// (12 + 25k at full scale, 6 + 13k in each camera at half scale). A record the hero finds by the point he
// stands on covers a step; a thing drawn at one place (a door, a bag, a machine) is centred on a step,
// so walking or sneaking up to it and pressing the key works from where he stops, whichever way he came (he
// comes out of a door, a well and a lip at its middle, and every step after that keeps to the same grid).
// Each failure names its level, path, camera, record and the nearest steps.
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapRecordType.h"
#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleWorld.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace sample_grid {
namespace {

using sample::kCellHeight;
using sample::kCellWidth;

// What the hero does with a record: stands inside it (found by his point), and/or finds the thing it makes
// drawn at its centre.
struct UsedKind
{
    MapRecordType type;
    const char* name;
    bool standIn;  // he must stand inside the rectangle: a step lies in it
    bool centred;  // the thing is drawn at the centre: the centre is a step
};

constexpr UsedKind kUsed[] = {
    {MapRecordType::Door, "door", true, true},
    {MapRecordType::TrainDoor, "train door", true, true},
    {MapRecordType::Well, "well", true, true},
    {MapRecordType::ExpressWell, "express well", true, true},
    {MapRecordType::Lever, "lever", true, false}, // the lever snaps itself to a step; he stands a step beside it
    {MapRecordType::PullRing, "pull ring", true, true},
    {MapRecordType::StoryStone, "story stone", true, true},
    {MapRecordType::SpotlitStoryStone, "spotlit story stone", true, true},
    {MapRecordType::GrenadeMachine, "grenade machine", true, true},
    {MapRecordType::BrewMachine, "brew machine", false, true},
    // A wheel is turned from any step under it.
    {MapRecordType::WorkWheel, "work wheel", true, false},
    {MapRecordType::LiftWheel, "lift wheel", true, true},
    // He hangs at a lip's middle and stands there when he has climbed up: the middle is a step.
    {MapRecordType::Hoist, "lip (hoist)", true, true},
    {MapRecordType::Edge, "lip (edge)", true, true},
    {MapRecordType::FloorTrigger, "pad", true, false},
    {MapRecordType::CrawlingGrelButton, "button", false, true},
    {MapRecordType::RockSack, "rock sack", false, true},
    {MapRecordType::MeatSack, "meat sack", false, true},
    {MapRecordType::BoneBag, "bone bag", false, true},
    // He climbs into the car from a step under it.
    {MapRecordType::MineCar, "mine car", true, false},
};

const UsedKind* KindOf(MapRecordType t)
{
    for (const UsedKind& k : kUsed) {
        if (k.type == t) {
            return &k;
        }
    }
    return nullptr;
}

// The paths as the world writes them, made once for the whole program (they do not change).
const std::vector<PathDescription>& Paths()
{
    static const std::vector<PathDescription> paths = [] {
        std::vector<PathDescription> p;
        std::string error;
        if (!SampleWorld_PlayPaths(&p, &error)) {
            ADD_FAILURE() << error;
        }
        return p;
    }();
    return paths;
}

bool IsFloor(uint8_t type, bool* half)
{
    switch (LineType(type)) {
    case LineType::Floor:
    case LineType::Platform:
        *half = false;
        return true;
    case LineType::BgFloor:
    case LineType::BgPlatform:
        *half = true;
        return true;
    default:
        return false;
    }
}

// The scale he uses the record at: that of the nearest floor line under or through the record's column.
int32_t ScaleAt(const PathDescription& d, const MapRect& r)
{
    const int cx = (r.left + r.right) / 2;
    int best = INT_MAX;
    bool bestHalf = false;
    for (const PathLineDesc& l : d.lines) {
        bool half = false;
        if (!IsFloor(l.type, &half) || cx < std::min(l.x1, l.x2) || cx > std::max(l.x1, l.x2)) {
            continue;
        }
        const int y = std::max(l.y1, l.y2);
        if (y < r.top - 40 || y > r.bottom + 160) {
            continue;
        }
        const int distance = std::abs(y - r.bottom);
        if (distance < best) {
            best = distance;
            bestHalf = half;
        }
    }
    return bestHalf ? kScaleHalf : kScaleFull;
}

int CameraOf(const PathDescription& d, int x, int y)
{
    for (const PathCameraDesc& c : d.cameras) {
        if (c.cellX == x / kCellWidth && c.cellY == y / kCellHeight) {
            return c.camera;
        }
    }
    return -1;
}

int Block(int32_t scale)
{
    return Grid_BlockWidth(scale) >> 16;
}

// The steps (grid lines) from left to right inclusive.
std::vector<int> StepsIn(int32_t scale, int left, int right)
{
    std::vector<int> steps;
    for (int x = Grid_SnapX(scale, left) - Block(scale); x <= right + Block(scale); ++x) {
        if (Grid_SnapX(scale, x) == x && x >= left && x <= right) {
            steps.push_back(x);
        }
    }
    return steps;
}

// The faults of one record, empty when it is on the grid.
std::string Check(const PathDescription& d, const PathRecordDesc& rec)
{
    const UsedKind* kind = KindOf(rec.type);
    if (!kind) {
        return {};
    }
    const MapRect& r = rec.rect;
    const int32_t scale = ScaleAt(d, r);
    const int tolerance = scale == kScaleHalf ? 1 : 2;
    const int centre = r.left + (r.right - r.left) / 2;
    std::ostringstream why;
    if (kind->standIn && StepsIn(scale, r.left + 1, r.right - 1).empty()) {
        why << " no step inside x " << r.left << ".." << r.right << ";";
    }
    const int snapped = Grid_SnapX(scale, centre);
    if (kind->centred && std::abs(centre - snapped) > tolerance) {
        why << " centre " << centre << " is " << centre - snapped << " off the step at " << snapped << ";";
    }
    if (rec.type == MapRecordType::Lever) {
        // He pulls it from a step on either side, facing it: at least one of them lies in the record.
        const bool left = r.left <= snapped - Block(scale) && snapped - Block(scale) <= r.right;
        const bool right = r.left <= snapped + Block(scale) && snapped + Block(scale) <= r.right;
        if (!left && !right) {
            why << " neither step beside the lever at " << snapped << " lies in x " << r.left << ".." << r.right
                << ";";
        }
    }
    const std::string text = why.str();
    if (text.empty()) {
        return {};
    }
    std::ostringstream line;
    const std::vector<int> near = StepsIn(scale, r.left - Block(scale), r.right + Block(scale));
    line << "level " << d.level << " path " << d.path << " camera " << CameraOf(d, centre, r.top + 1) << ": "
         << kind->name << " at (" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ") "
         << (scale == kScaleHalf ? "half" : "full") << " scale:" << text << " steps near:";
    for (int s : near) {
        line << ' ' << s;
    }
    return line.str();
}

class SampleGridTest : public ::testing::TestWithParam<int>
{
};

// One case per level, so that each place's engineer can run the levels of theirs; every failure is listed.
TEST_P(SampleGridTest, EveryUsedThingStandsOnTheHerosSteps)
{
    const int level = GetParam();
    int checked = 0;
    std::string failures;
    for (const PathDescription& d : Paths()) {
        if (d.level != level) {
            continue;
        }
        for (const PathRecordDesc& rec : d.records) {
            checked += KindOf(rec.type) != nullptr;
            const std::string fault = Check(d, rec);
            if (!fault.empty()) {
                failures += fault + "\n";
            }
        }
    }
    EXPECT_GT(checked, 0) << "no used thing in level " << level;
    EXPECT_TRUE(failures.empty()) << "off the hero's steps:\n" << failures;
}

// The list's rooms sit under the first level of their archive (3, 4, 6, 8, 9).
INSTANTIATE_TEST_SUITE_P(Levels, SampleGridTest, ::testing::Values(1, 2, 3, 4, 5, 6, 8, 9, 10),
                         [](const ::testing::TestParamInfo<int>& level) {
                             return "Level" + std::to_string(level.param);
                         });

// The check itself against the walk's own grid: a door a step wide on a step passes, one between steps fails,
// and the scale follows the floor line under it.
TEST(SampleGridCheck, CentredAndStandInRulesFollowTheFloorsScale)
{
    PathDescription d;
    d.level = 1;
    d.path = 1;
    d.lines.push_back(PathLineDesc{0, 200, 375, 200, uint8_t(LineType::Floor)});
    d.lines.push_back(PathLineDesc{375, 200, 750, 200, uint8_t(LineType::BgFloor)});
    struct Case
    {
        int left, right;
        bool ok;
    } cases[] = {
        {87 - 20, 87 + 20, true},   // full scale, centred on 87 = 12 + 3 * 25
        {100 - 20, 100 + 20, false}, // between 87 and 112
        {381 - 10, 381 + 10, true},  // half scale: 375 + 6
        {387 - 10, 387 + 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        PathRecordDesc door = PathRecord_Plain(MapRecordType::Door, MapRect{int16_t(c.left), 130, int16_t(c.right), 200});
        EXPECT_EQ(Check(d, door).empty(), c.ok) << Check(d, door);
    }
}

} // namespace
} // namespace sample_grid
