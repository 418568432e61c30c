// The sample world's paths as the engine reads them: the new game's start point stands over a floor in the
// right camera, every camera is named, and the door, lever and Tessuk records sit where the world puts them.
#include "engine/world/CollisionLines.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/PathData.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SamplePaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct BoundPath
{
    std::vector<uint8_t> bytes;
    PathData data;
    const PathEntry* entry = nullptr;

    bool Bind(const PathDescription& desc, int camera)
    {
        std::string error;
        if (!PathWriter_WriteData(desc, &bytes, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        entry = LevelInfo_GetPathEntry(desc.level, desc.path);
        return entry && data.Bind(entry->pathInfo, desc.level, desc.path, camera, bytes.data(), bytes.size());
    }

    std::string CellOf(int x, int y) const
    {
        const char* name = data.CellName(x / sample::kCellWidth, y / sample::kCellHeight);
        return name ? std::string(name, strnlen(name, 8)) : std::string();
    }
};

constexpr int32_t Fixed(int v)
{
    return int32_t(v) * 65536;
}

} // namespace

TEST(SampleWorldTest, NewGameStartStandsOverTheFloorOfCameraFour)
{
    BoundPath path;
    ASSERT_TRUE(path.Bind(SamplePath_Mines(), 4));
    // A new game puts the hero at (837, 1300) with his last floor at 1400; the floor must be below him
    // within the camera.
    EXPECT_EQ(path.CellOf(837, 1300), "MIP01C04");
    CollisionLines lines(path.entry->collisionInfo, path.bytes.data(), path.bytes.size());
    ASSERT_FALSE(lines.Failed()) << lines.Error();
    CollisionLine* hit = nullptr;
    Fixed16 x, y;
    ASSERT_EQ(lines.Raycast(Fx16(Units(837)), Fx16(Units(1400)), Fx16(Units(837)), Fx16(Units(1540)), &hit, &x, &y,
                            kLineMaskFloor),
              1);
    EXPECT_NEAR(y.raw() / 65536.0, sample::kMinesFloorY, 1.0);

    // The floor runs from wall to wall, so walking crosses every camera, but for the gap in camera 6, which
    // is open right down.
    for (int wx = sample::kMinesLeftWallX + 1; wx < sample::kMinesRightWallX; wx += 23) {
        SCOPED_TRACE(wx);
        const bool gap = wx > sample::kMinesTunnelGapLeft && wx < sample::kMinesTunnelGapRight;
        EXPECT_EQ(lines.Raycast(Fx16(Units(wx)), Fx16(Units(1460)), Fx16(Units(wx)), Fx16(Units(1540)), &hit, &x, &y,
                                kLineMaskFloor),
                  gap ? 0 : 1);
    }
    for (int wx : {sample::kMinesTunnelGapLeft + 1, sample::kMinesTunnelGapRight - 1}) {
        EXPECT_EQ(lines.Raycast(Fx16(Units(wx)), Fx16(Units(1460)), Fx16(Units(wx)), Fx16(Units(1540)), &hit, &x, &y,
                                kLineMaskFloor),
                  0);
    }
    EXPECT_EQ(lines.Raycast(Fx16(Units(sample::kMinesLeftWallX - 10)), Fx16(Units(1490)),
                            Fx16(Units(sample::kMinesLeftWallX + 10)), Fx16(Units(1490)), &hit, &x, &y, kLineMaskWalls),
              1);
    EXPECT_EQ(lines.Raycast(Fx16(Units(sample::kMinesRightWallX - 10)), Fx16(Units(1490)),
                            Fx16(Units(sample::kMinesRightWallX + 10)), Fx16(Units(1490)), &hit, &x, &y,
                            kLineMaskWalls),
              1);
}

TEST(SampleWorldTest, MinesRecordsSitInTheirCameras)
{
    BoundPath path;
    ASSERT_TRUE(path.Bind(SamplePath_Mines(), 4));
    struct Expect
    {
        MapRecordType type;
        int camera;
        int count;
    };
    const Expect expected[] = {{MapRecordType::HeroStart, 4, 1},
                               {MapRecordType::Lever, 4, 1},
                               {MapRecordType::Door, 5, 1},
                               {MapRecordType::Tessuk, 6, 1},
                               {MapRecordType::Door, 7, 1}};
    for (const Expect& e : expected) {
        SCOPED_TRACE(int(e.camera));
        const int cellX = sample::kMinesFirstColumn + e.camera - sample::kMinesFirstCamera;
        int count = 0;
        for (MapRecord r = path.data.FirstRecordOfCell(cellX, sample::kMinesRow); r; r = path.data.NextRecord(r)) {
            count += r.type() == e.type;
        }
        EXPECT_EQ(count, e.count);
    }

    // The lever works the switch the door reads, and each door leads to the other by its id.
    MapRecord lever = path.data.FirstRecordOfCell(sample::kMinesFirstColumn, sample::kMinesRow);
    while (lever && lever.type() != MapRecordType::Lever) {
        lever = path.data.NextRecord(lever);
    }
    ASSERT_TRUE(lever);
    MapRecord door = path.data.FirstRecordOfCell(sample::kMinesFirstColumn + 1, sample::kMinesRow);
    MapRecord target = path.data.FirstRecordOfCell(sample::kMinesFirstColumn + 3, sample::kMinesRow);
    ASSERT_TRUE(door);
    ASSERT_TRUE(target);
    EXPECT_EQ(lever.S16(26), door.S16(26));
    EXPECT_EQ(door.S16(20), 7);
    EXPECT_EQ(door.S16(28), target.S16(24));
    EXPECT_EQ(target.S16(20), 5);
    EXPECT_EQ(target.S16(28), door.S16(24));
}

TEST(SampleWorldTest, StartPathNamesEveryFrontEndCamera)
{
    BoundPath path;
    ASSERT_TRUE(path.Bind(SamplePath_Start(), 25));
    for (int camera : sample::kStartCameras) {
        SCOPED_TRACE(camera);
        char name[16];
        std::snprintf(name, sizeof name, "STP01C%02d", camera);
        EXPECT_EQ(path.data.CameraOfCell(camera % sample::kStartGridWidth, camera / sample::kStartGridWidth), camera);
        EXPECT_GE(path.data.FindCameraCell(name), 0);
    }
    for (int camera : sample::kStartMenuCameras) {
        SCOPED_TRACE(camera);
        MapRecord r = path.data.FirstRecordOfCell(camera % sample::kStartGridWidth, camera / sample::kStartGridWidth);
        ASSERT_TRUE(r);
        EXPECT_EQ(r.type(), MapRecordType::FrontEndMenu);
    }
}

TEST(SampleWorldTest, EveryLedgeOfTheWayRoundHasItsFloorAndTheShaftLeadsUp)
{
    BoundPath path;
    ASSERT_TRUE(path.Bind(SamplePath_Mines(), 7));
    CollisionLines lines(path.entry->collisionInfo, path.bytes.data(), path.bytes.size());
    ASSERT_FALSE(lines.Failed()) << lines.Error();
    CollisionLine* hit = nullptr;
    Fixed16 x, y;
    std::vector<sample::MinesLedge> ledges(std::begin(sample::kMinesLedges), std::end(sample::kMinesLedges));
    ledges.insert(ledges.end(), std::begin(sample::kMinesTunnelEdges), std::end(sample::kMinesTunnelEdges));
    for (const sample::MinesLedge& l : ledges) {
        SCOPED_TRACE(std::to_string(l.left) + "," + std::to_string(l.top));
        // The hero hangs at the middle and finds the floor with a ray 10 units about the top (a grab at the
        // camera's top hangs from the Hoist above it instead).
        const int mid = (l.left + l.right) / 2;
        if (!l.cameraTop) {
            ASSERT_EQ(lines.Raycast(Fx16(Units(mid)), Fx16(Units(l.top - 10)), Fx16(Units(mid)),
                                    Fx16(Units(l.top + 10)), &hit, &x, &y, kLineMaskFloor),
                      1);
            EXPECT_NEAR(y.raw() / 65536.0, l.top, 1.0);
        }
        // A Hoist is grabbed from the floor below it, at most 90 high; the one at the camera's top has the
        // gallery's Hoist 40 above its top.
        if (!l.edge) {
            EXPECT_LE(l.bottom - l.top, 90);
            const bool floorBelow = lines.Raycast(Fx16(Units(mid)), Fx16(Units(l.bottom - 5)), Fx16(Units(mid)),
                                                  Fx16(Units(l.bottom + 5)), &hit, &x, &y, kLineMaskFloor) == 1;
            EXPECT_TRUE(floorBelow || l.bottom == sample::kMinesCellTop);
        }
        if (l.cameraTop) {
            EXPECT_EQ(l.top, sample::kMinesCellTop);
            bool above = false;
            for (const sample::MinesLedge& o : sample::kMinesLedges) {
                above = above || (!o.edge && mid >= o.left && mid < o.right && l.top - 40 >= o.top &&
                                  l.top - 40 < o.bottom);
            }
            EXPECT_TRUE(above);
        }
    }
    // The gaps kill, the drop down the shaft lands softly; checkpoints stand on the tunnel's floor at camera 4's
    // end and before the gap, and on the gallery where the shaft comes up.
    int drops = 0, soft = 0, checkpoints = 0, galleryCheckpoints = 0;
    for (int cellY : {sample::kMinesUpperRow, sample::kMinesRow}) {
        for (int cellX = sample::kMinesFirstColumn; cellX < sample::kMinesFirstColumn + 4; ++cellX) {
            for (MapRecord r = path.data.FirstRecordOfCell(cellX, cellY); r; r = path.data.NextRecord(r)) {
                drops += r.type() == MapRecordType::DeadlyDrop;
                soft += r.type() == MapRecordType::SoftLanding && r.S16(16) == 1;
                checkpoints += r.type() == MapRecordType::Checkpoint && r.rect().bottom == sample::kMinesFloorY;
                galleryCheckpoints +=
                    r.type() == MapRecordType::Checkpoint && r.rect().bottom == sample::kMinesGalleryY;
            }
        }
    }
    EXPECT_EQ(drops, 2);
    EXPECT_EQ(soft, 1);
    EXPECT_EQ(checkpoints, 2);
    EXPECT_EQ(galleryCheckpoints, 1);
}

// The well in camera 6 aims at a ledge floor; the express well in camera 4 leads to a well of its id in camera 7.
TEST(SampleWorldTest, MinesWellsLeadSomewhere)
{
    BoundPath path;
    ASSERT_TRUE(path.Bind(SamplePath_Mines(), 4));
    const int16_t originX = int16_t(path.entry->pathInfo->recordOriginX);
    const auto first = [&](int camera, MapRecordType type) {
        MapRecord r = path.data.FirstRecordOfCell(sample::kMinesFirstColumn + camera - sample::kMinesFirstCamera,
                                                  sample::kMinesRow);
        while (r && r.type() != type) {
            r = path.data.NextRecord(r);
        }
        return r;
    };
    const MapRecord well = first(6, MapRecordType::Well);
    ASSERT_TRUE(well);
    CollisionLines lines(path.entry->collisionInfo, path.bytes.data(), path.bytes.size());
    CollisionLine* hit = nullptr;
    Fixed16 x, y;
    const int tx = well.S16(24) - originX, ty = well.S16(26);
    ASSERT_EQ(lines.Raycast(Fx16(Units(tx)), Fx16(Units(ty - 5)), Fx16(Units(tx)), Fx16(Units(ty + 5)), &hit, &x, &y,
                            kLineMaskFloor),
              1);
    EXPECT_LT(ty, sample::kMinesFloorY) << "a ledge above the floor";

    const MapRecord express = first(4, MapRecordType::ExpressWell);
    ASSERT_TRUE(express);
    EXPECT_EQ(express.S16(32), 7);
    const MapRecord arrival = first(7, MapRecordType::Well);
    ASSERT_TRUE(arrival);
    EXPECT_EQ(arrival.S16(20), express.S16(34));
}
