#include "tools/mksample/SampleYard.h"

#include "engine/world/records/StoryStoneRecord.h"
#include "engine/world/records/SwitchResetRecord.h"
#include "tools/mksample/SampleArt.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/DoorRecord.h"
#include "engine/world/records/GrelRecord.h"
#include "engine/world/records/LeverRecord.h"
#include "engine/world/records/ThrowableDispenserRecord.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <cmath>

using namespace sample;

namespace {

constexpr int kRow = 0;

MapRect Standing(int x, int halfWidth, int height)
{
    return WorldRect(x - halfWidth, kYardFloorY - height, x + halfWidth, kYardFloorY);
}

// A door between the store and the yard's far end: always open, the centred change (index 5) onto the door it
// leads to.
PathRecordDesc YardDoor(int x, int16_t id, int16_t toCamera, int16_t toId, bool takesThrowables)
{
    DoorRecord door;
    door.destinationLevel = kYardLevel;
    door.destinationPath = kYardPath;
    door.destinationCamera = toCamera;
    door.doorId = id;
    door.targetDoorId = toId;
    door.openWhenOn = 0; // open while its switch (0) reads 0
    door.transition = 5;
    door.takesThrowables = takesThrowables ? 1 : 0;
    return PathRecord_Of(MapRecordType::Door, Standing(x, 30, 70), door); // from the steps either side too
}

// ---- The pictures ----

// Brick walls over a paved floor; a stencilled sign over the store door, a crate in camera 2 and the stone
// under its spotlight in camera 3.
SampleRgb YardPixel(double wx, double wy, double n)
{
    if (wx < kYardLeftWallX || wx >= kYardRightWallX) {
        return SampleRgb_Mix({50, 40, 36}, {90, 74, 64}, n);
    }
    if (wy >= kYardFloorY) {
        const bool joint = SampleFmod(wx, 30.0) < 1.5 || SampleFmod(wy - kYardFloorY, 14.0) < 1.2;
        return wy < kYardFloorY + 3 ? SampleRgb{150, 140, 120}
                                    : (joint ? SampleRgb{50, 48, 44} : SampleRgb_Mix({84, 80, 72}, {120, 114, 100}, n));
    }
    // Bricks: rows 10 high, every other row shifted half a brick.
    const int row = int(wy / 10.0);
    const double bx = wx + (row % 2 ? 12.0 : 0.0);
    const bool mortar = SampleFmod(wy, 10.0) < 1.2 || SampleFmod(bx, 24.0) < 1.5;
    SampleRgb back = mortar ? SampleRgb{70, 66, 60} : SampleRgb_Mix({96, 44, 34}, {150, 74, 52}, n);
    if (wy < 24) {
        back = SampleRgb_Scale(back, 0.55);
    }
    // The walkway at the back of camera 2: a dark rail and its planks.
    if (wx >= kCellWidth && wx < 2 * kCellWidth - 8 && wy >= kYardWalkwayY - 2 && wy < kYardWalkwayY + 6) {
        return wy < kYardWalkwayY ? SampleRgb{60, 56, 50} : SampleRgb_Mix({70, 60, 44}, {110, 92, 64}, n);
    }
    // The store door and the far door: a timber frame round a dark way through, the sign over the store's.
    for (const int doorX : {kYardStoreDoorX, kYardFarDoorX}) {
        const double dx = std::abs(wx - doorX), up = kYardFloorY - wy;
        if (dx < 26 && up <= 80) {
            if (dx < 19 && up <= 72) {
                const int shade = int(10 + 10 * dx / 19);
                return SampleRgb{uint8_t(shade), uint8_t(shade - 2), uint8_t(shade - 4)};
            }
            const bool edge = dx > 24 || up > 78 || dx < 20.5;
            return edge ? SampleRgb{60, 38, 20} : SampleRgb_Mix({128, 88, 48}, {152, 104, 56}, n);
        }
    }
    // The store's sign: a pale board over the door with a dark band.
    if (std::abs(wx - kYardStoreDoorX) < 34 && wy > kYardFloorY - 104 && wy < kYardFloorY - 84) {
        return std::abs(wy - (kYardFloorY - 94)) < 3 ? SampleRgb{40, 40, 46} : SampleRgb{210, 200, 170};
    }
    // The crate: planks with a diagonal brace.
    if (wx >= kYardCrateLeft && wx < kYardCrateRight && wy >= kYardCrateTop) {
        const double u = wx - kYardCrateLeft, v = wy - kYardCrateTop;
        const bool edge = u < 3 || u > kYardCrateRight - kYardCrateLeft - 4 || v < 3;
        const bool brace = std::abs(u - v * (kYardCrateRight - kYardCrateLeft) / (kYardFloorY - kYardCrateTop)) < 3;
        return edge || brace ? SampleRgb{90, 60, 30} : SampleRgb_Mix({150, 110, 60}, {190, 150, 90}, n);
    }
    // The stone, a grey slab with carved rings, in a cone of light from above.
    const double sx = wx - kYardStoneX;
    if (std::abs(sx) < 16 && wy > kYardFloorY - 46) {
        const double ring = SampleFmod(std::hypot(sx, (wy - (kYardFloorY - 24)) * 1.2), 6.0);
        return ring < 1.2 ? SampleRgb{90, 96, 110} : SampleRgb_Mix({150, 156, 170}, {200, 206, 220}, n);
    }
    if (std::abs(sx) < 10 + (wy - 20) * 0.25 && wy > 20) {
        back = SampleRgb_Mix(back, {255, 240, 190}, 0.35);
    }
    return back;
}

RgbPicture YardPicture(int camera)
{
    return SampleCamera_RowPicture(camera, kRow, {141, 24.0, 16.0, 3}, YardPixel);
}

} // namespace

PathDescription SampleYard_Path()
{
    PathDescription d = SampleHall_Row(kYardLevel, kYardPath, kYardCameras, kRow);
    for (int i = 0; i < 3; ++i) {
        PathLineDesc floor{int16_t(i * kCellWidth), int16_t(kYardFloorY), int16_t((i + 1) * kCellWidth),
                           int16_t(kYardFloorY)};
        floor.type = uint8_t(LineType::Floor);
        floor.previous = int16_t(i > 0 ? i - 1 : -1);
        floor.next = int16_t(i < 2 ? i + 1 : -1);
        d.lines.push_back(floor);
    }
    PathLineDesc left{int16_t(kYardLeftWallX), 10, int16_t(kYardLeftWallX), int16_t(kYardFloorY)};
    left.type = uint8_t(LineType::WallA);
    PathLineDesc right{int16_t(kYardRightWallX), 10, int16_t(kYardRightWallX), int16_t(kYardFloorY)};
    right.type = uint8_t(LineType::WallB);
    d.lines.push_back(left);
    d.lines.push_back(right);
    for (int x : {kYardStartX, kCellWidth + 8, 2 * kCellWidth + 10}) {
        d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart, Standing(x, 10, 30)));
    }

    // Camera 1: rocks to carry, and the store door that keeps them.
    ThrowableDispenserRecord sack;
    sack.direction = 1;
    sack.speedX = 512;
    sack.speedUp = 1280;
    sack.countPerHit = 4;
    d.records.push_back(PathRecord_Of(MapRecordType::RockSack,
                                      WorldRect(kYardSackX - 20, kYardFloorY - 80, kYardSackX + 20, kYardFloorY - 40),
                                      sack));
    d.records.push_back(YardDoor(kYardStoreDoorX, kYardStoreDoorId, 3, kYardFarDoorId, true));

    // Camera 2: a guard at half scale on the walkway at the back, watching the yard; the crate is cover.
    PathLineDesc walkway{int16_t(kCellWidth), int16_t(kYardWalkwayY), int16_t(2 * kCellWidth - 8),
                         int16_t(kYardWalkwayY)};
    walkway.type = uint8_t(LineType::BgFloor);
    d.lines.push_back(walkway);
    GrelRecord guard;
    guard.scale = 1;
    guard.startKind = 1; // stands guard
    guard.startWait = 60;
    guard.facing = 0;
    guard.group = 9;
    guard.challengeWait = 20;
    guard.burstShots = 2;
    guard.listenTime = 60;
    guard.foregroundShotWait = 40;
    guard.pauseLeftMin = guard.pauseRightMin = 40;
    guard.pauseLeftMax = guard.pauseRightMax = 90;
    d.records.push_back(PathRecord_Of(
        MapRecordType::Grel, WorldRect(kYardGuardX, kYardWalkwayY - 30, kYardGuardX + 10, kYardWalkwayY), guard));
    // The zone has to hold his whole picture, whose feet reach a little below the floor.
    d.records.push_back(PathRecord_Plain(MapRecordType::CoverZone,
                                         WorldRect(kYardCoverLeft, kYardCoverTop, kYardCoverRight, kYardFloorY + 12)));

    // Camera 3: the far door back to the store; the counting lever, and the reset that clears its count whenever
    // he walks back past it; the spotlit stone that shows cameras 1 and 2.
    d.records.push_back(YardDoor(kYardFarDoorX, kYardFarDoorId, 1, kYardStoreDoorId, false));
    LeverRecord lever;
    lever.switchOp = 3; // increment
    lever.onSound = 3;
    lever.offSound = 3;
    lever.switchId = kYardCountSwitch;
    // Wide enough to hold him a block before it, where he reaches it.
    d.records.push_back(PathRecord_Of(MapRecordType::Lever, Standing(kYardLeverX, 30, 20), lever));
    SwitchResetRecord reset;
    reset.clears = 1;
    reset.firstSwitch = reset.lastSwitch = kYardCountSwitch;
    reset.everyTime = 1;
    d.records.push_back(PathRecord_Of(
        MapRecordType::SwitchReset, WorldRect(kYardResetLeft, kYardFloorY - 80, kYardResetRight, kYardFloorY), reset));
    SpotlitStoryStoneRecord stone;
    stone.cameras = {1, 2, 0};
    stone.switchId = kYardStoneSwitch;
    d.records.push_back(PathRecord_Of(MapRecordType::SpotlitStoryStone, Standing(kYardStoneX, 15, 50), stone));
    return d;
}

bool SampleYard_Cameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "FD", kYardPath, kYardCameras, YardPicture, "store yard", error);
}

bool SampleYard_Art(SampleFiles* out, std::string* error)
{
    return SampleArt_Spotlight(out, error);
}
