#include "tools/mksample/SamplePaths.h"

#include "engine/world/records/CheckpointRecord.h"
#include "engine/world/records/DoorRecord.h"
#include "engine/world/records/EdgeRecord.h"
#include "engine/world/records/HoistRecord.h"
#include "engine/world/records/LeverRecord.h"
#include "engine/world/records/SoftLandingRecord.h"
#include "engine/world/records/TessukRecord.h"

#include "engine/world/CollisionLines.h"
#include "tools/mksample/SampleAmbience.h"
#include "tools/mksample/SampleDoors.h"
#include "tools/mksample/SampleEffectsArt.h"
#include "tools/mksample/SampleFrontEndDemos.h"
#include "tools/mksample/SampleTessuk2.h"
#include "tools/mksample/SampleWallLight.h"
#include "tools/mksample/SampleChant.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGrelArt.h"
#include "tools/mksample/SampleGrenade.h"
#include "tools/mksample/SampleTessukArt.h"
#include "tools/mksample/SampleWelcome.h"
#include "tools/mksample/SampleHeroPlaces.h"
#include "tools/mksample/SampleItems.h"
#include "tools/mksample/SampleLift.h"
#include "tools/mksample/SampleMechanisms.h"
#include "tools/mksample/SampleRescue.h"

#include <iterator>
#include <utility>
#include <vector>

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

// The scaffolds, the gallery above the tunnel and what the hero meets on the way round (SampleGeometry.h).
void AddWayRound(PathDescription& d)
{
    for (const MinesFloor& f : kMinesUpperFloors) {
        PathLineDesc line{int16_t(f.left), int16_t(f.y), int16_t(f.right), int16_t(f.y)};
        line.type = uint8_t(LineType::Floor);
        d.lines.push_back(line);
    }
    // The end walls go on up past the gallery.
    PathLineDesc leftWall{int16_t(kMinesLeftWallX), int16_t(kMinesUpperRow * kCellHeight + 20),
                          int16_t(kMinesLeftWallX), int16_t(kMinesWallTop)};
    leftWall.type = uint8_t(LineType::WallA);
    PathLineDesc rightWall{int16_t(kMinesRightWallX), int16_t(kMinesUpperRow * kCellHeight + 20),
                           int16_t(kMinesRightWallX), int16_t(kMinesWallTop)};
    rightWall.type = uint8_t(LineType::WallB);
    d.lines.push_back(leftWall);
    d.lines.push_back(rightWall);

    std::vector<MinesLedge> ledges(std::begin(kMinesLedges), std::end(kMinesLedges));
    ledges.insert(ledges.end(), std::begin(kMinesTunnelEdges), std::end(kMinesTunnelEdges));
    for (const MinesLedge& l : ledges) {
        const MapRect r = WorldRect(l.left, l.top, l.right, l.bottom);
        if (l.edge) {
            d.records.push_back(PathRecord_Of(MapRecordType::Edge, r,
                                              EdgeRecord{.facing = int16_t(l.facing), .catchable = 1, .layer = 0}));
        } else {
            HoistRecord hoist;
            hoist.kind = l.cameraTop ? kHoistAtCameraTop : 0;
            hoist.facing = int16_t(l.facing);
            d.records.push_back(PathRecord_Of(MapRecordType::Hoist, r, hoist));
        }
    }
    for (const MinesArea& drop : kMinesDeadlyDrops) {
        d.records.push_back(
            PathRecord_Plain(MapRecordType::DeadlyDrop, WorldRect(drop.left, drop.top, drop.right, drop.bottom)));
    }
    // Switch 1 always reads on.
    const MinesArea& soft = kMinesSoftLanding;
    d.records.push_back(PathRecord_Of(MapRecordType::SoftLanding,
                                      WorldRect(soft.left, soft.top, soft.right, soft.bottom),
                                      SoftLandingRecord{.switchId = 1}));
    // A checkpoint at either scale, continue point 1.
    d.records.push_back(PathRecord_Of(MapRecordType::Checkpoint, OnFloor(kMinesCheckpointX, 10, 60),
                                      CheckpointRecord{.scales = 0, .continuePoint = 1}));
    // Past the guard, before the gap: a fall there starts him again here, not back under the guard's gun. And
    // at the gallery's end, where the shaft brings him up, before the sleeping guard and the machine.
    d.records.push_back(PathRecord_Of(MapRecordType::Checkpoint, OnFloor(kMinesGapCheckpointX, 10, 60),
                                      CheckpointRecord{.scales = 0, .continuePoint = 1}));
    d.records.push_back(PathRecord_Of(MapRecordType::Checkpoint,
                                      WorldRect(kMinesGalleryCheckpointX - 10, kMinesGalleryY - 60,
                                                kMinesGalleryCheckpointX + 10, kMinesGalleryY),
                                      CheckpointRecord{.scales = 0, .continuePoint = 1}));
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
    for (int i = 0; i < kMinesCameraCount; ++i) {
        d.cameras.push_back({kMinesFirstColumn + i, kMinesUpperRow, kMinesUpperFirstCamera + i, {}});
    }

    // The floor, one line per cell (camera 6's in two around the gap), each linked to the neighbour it
    // touches; then a wall at each end.
    std::vector<std::pair<int, int>> pieces;
    for (int i = 0; i < kMinesCameraCount; ++i) {
        const int left = MinesCellLeft(kMinesFirstCamera + i), right = left + kCellWidth;
        if (left < kMinesTunnelGapLeft && right > kMinesTunnelGapRight) {
            pieces.push_back({left, kMinesTunnelGapLeft});
            pieces.push_back({kMinesTunnelGapRight, right});
        } else {
            pieces.push_back({left, right});
        }
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        PathLineDesc floor{int16_t(pieces[i].first), int16_t(kMinesFloorY), int16_t(pieces[i].second),
                           int16_t(kMinesFloorY)};
        floor.type = uint8_t(LineType::Floor);
        floor.previous = int16_t(i > 0 && pieces[i - 1].second == pieces[i].first ? int(i) - 1 : -1);
        floor.next = int16_t(i + 1 < pieces.size() && pieces[i + 1].first == pieces[i].second ? int(i) + 1 : -1);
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
    // Its top within reach of the floor, which the lever stands on.
    d.records.push_back(PathRecord_Of(MapRecordType::Lever, OnFloor(kMinesLeverX, 15, 20), lever));

    // The door opens on the switch (shut while it is off) and leads to door 2 in camera 7, which leads back.
    DoorRecord door;
    door.openWhenOn = 1;
    door.destinationLevel = 1;
    door.destinationPath = 1;
    door.destinationCamera = 7;
    door.doorId = 1;
    door.switchId = kMinesDoorSwitch;
    door.targetDoorId = 2;
    door.movie = 2; // the passage behind it, one film
    d.records.push_back(PathRecord_Of(MapRecordType::Door, OnFloor(kMinesDoorX, 20, 70), door));
    DoorRecord target;
    target.destinationLevel = 1;
    target.destinationPath = 1;
    target.destinationCamera = 5;
    target.doorId = 2;
    target.targetDoorId = 1;
    target.movie = 302; // the way back: down the stair, then the passage
    d.records.push_back(PathRecord_Of(MapRecordType::Door, OnFloor(kMinesTargetDoorX, 20, 70), target));

    // A Tessuk chiselling, full scale, facing right, in a calm mood.
    TessukRecord tessuk;
    tessuk.kind = 0; // chiseller
    tessuk.facing = 1;
    d.records.push_back(PathRecord_Of(MapRecordType::Tessuk, OnFloor(kMinesTessukX, 20, 60), tessuk));
    AddWayRound(d);
    SampleEffectsArt_AddRecords(&d);
    SampleGrelArt_AddRecords(&d, MinesCellLeft(5), kMinesFloorY);
    SampleAmbience_MinesTransitions(d);
    SampleDoors_AddWells(&d);
    SampleTessukArt_AddRecords(&d, MinesCellLeft(4), kMinesFloorY);
    SampleHeroPlaces_AddRecords(&d);
    SampleDemos_AddPlayerRecords(&d);
    SampleItems_AddRecords(&d);
    SampleWallLight_AddRecords(&d);
    SampleMechanisms_AddMinesRecords(&d);
    SampleChant_AddRecords(&d);
    SampleLift_AddRecords(&d);
    SampleWelcome_AddRecords(&d);
    SampleGrenade_AddRecords(&d);
    SampleTessuk2_AddRecords(&d);
    SampleRescue_AddRecords(&d);
    return d;
}
