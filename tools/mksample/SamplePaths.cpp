#include "tools/mksample/SamplePaths.h"

#include "engine/world/records/DoorRecord.h"
#include "engine/world/records/LeverRecord.h"
#include "engine/world/records/TessukRecord.h"

#include "engine/world/CollisionLines.h"
#include "tools/mksample/SampleAmbience.h"
#include "tools/mksample/SampleEffectsArt.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGrelArt.h"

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

    // The hero's start where a new game puts him; the attract demos' player in the same camera.
    d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart, MapRect{827, 1290, 847, 1310}));
    d.records.push_back(PathRecord_Plain(MapRecordType::DemoPlayer, MapRect{760, 1310, 780, 1330}));

    // The lever toggles the switch (sound kind 3, the metal clank, both ways).
    LeverRecord lever;
    lever.switchOp = 2; // toggle
    lever.onSound = 3;
    lever.offSound = 3;
    lever.switchId = kMinesDoorSwitch;
    d.records.push_back(PathRecord_Of(MapRecordType::Lever, OnFloor(kMinesLeverX, 15, 40), lever));

    // The door opens on the switch and leads to door 2 in camera 7, which leads back.
    DoorRecord door;
    door.destinationLevel = 1;
    door.destinationPath = 1;
    door.destinationCamera = 7;
    door.doorId = 1;
    door.switchId = kMinesDoorSwitch;
    door.targetDoorId = 2;
    d.records.push_back(PathRecord_Of(MapRecordType::Door, OnFloor(kMinesDoorX, 20, 70), door));
    DoorRecord target;
    target.destinationLevel = 1;
    target.destinationPath = 1;
    target.destinationCamera = 5;
    target.doorId = 2;
    target.targetDoorId = 1;
    d.records.push_back(PathRecord_Of(MapRecordType::Door, OnFloor(kMinesTargetDoorX, 20, 70), target));

    // A Tessuk chiselling, full scale, facing right, in a calm mood.
    TessukRecord tessuk;
    tessuk.kind = 0; // chiseller
    tessuk.facing = 1;
    d.records.push_back(PathRecord_Of(MapRecordType::Tessuk, OnFloor(kMinesTessukX, 20, 60), tessuk));
    SampleEffectsArt_AddRecords(&d);
    SampleGrelArt_AddRecords(&d, MinesCellLeft(5), kMinesFloorY);
    SampleAmbience_MinesTransitions(d);
    return d;
}
