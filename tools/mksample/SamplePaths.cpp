#include "tools/mksample/SamplePaths.h"

#include "engine/CollisionLines.h"
#include "tools/mksample/SampleGeometry.h"

using namespace sample;

namespace {

MapRect CellView(int cellX, int cellY)
{
    const int x = cellX * kCellWidth;
    const int y = cellY * kCellHeight;
    return MapRect{int16_t(x), int16_t(y), int16_t(x + kViewWidth), int16_t(y + kViewHeight)};
}

// A rectangle standing on the mines floor, centred on x.
MapRect OnFloor(int x, int halfWidth, int height)
{
    return MapRect{int16_t(x - halfWidth), int16_t(kMinesFloorY - height), int16_t(x + halfWidth),
                   int16_t(kMinesFloorY)};
}

} // namespace

PathDescription SamplePath_Start()
{
    PathDescription d;
    d.level = 0;
    d.path = 1;
    for (int camera : kStartCameras) {
        d.cameras.push_back({camera % kStartGridWidth, camera / kStartGridWidth, camera, {}});
    }
    for (int camera : kStartMenuCameras) {
        d.records.push_back(PathRecord_Plain(MapRecordType::FrontEndMenu,
                                             CellView(camera % kStartGridWidth, camera / kStartGridWidth)));
    }
    return d;
}

PathDescription SamplePath_Mines()
{
    PathDescription d;
    d.level = 1;
    d.path = 1;
    for (int i = 0; i < kMinesCameraCount; ++i) {
        d.cameras.push_back({kMinesFirstColumn + i, kMinesRow, kMinesFirstCamera + i, {}});
    }

    // The floor, one line per cell, each linked to its neighbours; then a wall at each end.
    for (int i = 0; i < kMinesCameraCount; ++i) {
        const int left = MinesCellLeft(kMinesFirstCamera + i);
        PathLineDesc floor{int16_t(left), int16_t(kMinesFloorY), int16_t(left + kCellWidth), int16_t(kMinesFloorY)};
        floor.type = uint8_t(LineType::Floor);
        floor.previous = int16_t(i == 0 ? -1 : i - 1);
        floor.next = int16_t(i + 1 == kMinesCameraCount ? -1 : i + 1);
        d.lines.push_back(floor);
    }
    PathLineDesc leftWall{int16_t(kMinesLeftWallX), int16_t(kMinesWallTop), int16_t(kMinesLeftWallX),
                          int16_t(kMinesFloorY)};
    leftWall.type = uint8_t(LineType::WallA);
    PathLineDesc rightWall{int16_t(kMinesRightWallX), int16_t(kMinesWallTop), int16_t(kMinesRightWallX),
                           int16_t(kMinesFloorY)};
    rightWall.type = uint8_t(LineType::WallB);
    d.lines.push_back(leftWall);
    d.lines.push_back(rightWall);

    // The hero's start where a new game puts him.
    d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart, MapRect{827, 1290, 847, 1310}));

    // The lever toggles the switch (sound kind 3, the metal clank, both ways).
    PathRecordDesc lever = PathRecord_Plain(MapRecordType::Lever, OnFloor(kMinesLeverX, 15, 40));
    lever.S16(16, 2).S16(18, 0).S16(20, 3).S16(22, 3).S16(24, 0).S16(26, kMinesDoorSwitch).S16(28, 0);
    d.records.push_back(lever);

    // The door opens on the switch and leads to door 2 in camera 7, which leads back.
    PathRecordDesc door = PathRecord_Plain(MapRecordType::Door, OnFloor(kMinesDoorX, 20, 70));
    door.S16(16, 1).S16(18, 1).S16(20, 7).S16(22, 0).S16(24, 1).S16(26, kMinesDoorSwitch).S16(28, 2);
    door.S16(30, 0).S16(32, 0).S16(64, 0);
    d.records.push_back(door);
    PathRecordDesc target = PathRecord_Plain(MapRecordType::Door, OnFloor(kMinesTargetDoorX, 20, 70));
    target.S16(16, 1).S16(18, 1).S16(20, 5).S16(22, 0).S16(24, 2).S16(26, 0).S16(28, 1);
    target.S16(30, 0).S16(32, 0).S16(64, 0);
    d.records.push_back(target);

    // A Tessuk chiselling, full scale, facing right, in a calm mood.
    PathRecordDesc tessuk = PathRecord_Plain(MapRecordType::Tessuk, OnFloor(kMinesTessukX, 20, 60));
    tessuk.S16(16, 0).S16(18, 0).S16(20, 1).S16(22, 0).S16(24, 0).S16(32, 0).S16(36, 0).S16(44, 0);
    d.records.push_back(tessuk);
    return d;
}
