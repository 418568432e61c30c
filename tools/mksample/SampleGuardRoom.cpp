#include "tools/mksample/SampleGuardRoom.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/GrelRecord.h"
#include "engine/world/records/MorbathRecord.h"
#include "engine/world/records/ShadowZoneRecord.h"
#include "engine/world/records/TessukRecord.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGrelArt.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SamplePictureCanvas.h"
#include "tools/mksample/SampleWorks.h"

#include <algorithm>
#include <cmath>

using namespace sample;

namespace {

constexpr int kRow = 0;
constexpr int kWallLeft = 24;
constexpr int kWallRight = kCellWidth + kViewWidth - 24;
constexpr int kDrillRow = 1;
constexpr int kDrillWallRight = 2 * kCellWidth + kViewWidth - 24;
constexpr int kDrillGroup = 61;

// Grey-green stone blocks under a row of barred windows, a plank floor, and racks of batons on the back wall.
SampleRgb GuardRoomPixel(double wx, double wy, double n)
{
    const bool drill = wy >= kDrillRow * kCellHeight;
    const double floorY = drill ? kDrillFloorY : kGuardRoomFloorY;
    if (drill) {
        // The back gallery's rail, the crates in front, then the walls as above.
        if (wy >= kDrillGalleryY - 4 && wy < kDrillGalleryY && wx > kCellWidth && wx < 2 * kCellWidth) {
            return {120, 96, 60};
        }
        if (wx >= kDrillCoverLeft && wx < kDrillCoverRight && wy > floorY - 70 && wy < floorY) {
            const double cx = SampleFmod(wx - kDrillCoverLeft, 45.0), cy = SampleFmod(floorY - wy, 35.0);
            return cx < 3 || cy < 3 || std::abs(cx - cy * 45.0 / 35.0) < 2 ? SampleRgb{70, 48, 24}
                                                                           : SampleRgb_Mix({130, 94, 52}, {160, 120, 70}, n);
        }
        if (wx < kDrillRecessRight && wy > kDrillRecessTop && wy < floorY) {
            // The recess round the arrival door, nearly black under a lintel.
            return wy < kDrillRecessTop + 5 ? SampleRgb{70, 50, 30} : SampleRgb_Mix({14, 16, 14}, {26, 30, 26}, n);
        }
        wy -= kDrillFloorY - kGuardRoomFloorY; // the walls as above, moved down to this floor
    }
    if (wy >= kGuardRoomFloorY) {
        const SampleRgb wood = SampleRgb_Mix({66, 46, 28}, {100, 72, 44}, n);
        return wy < kGuardRoomFloorY + 3 ? SampleRgb{140, 112, 72}
                                         : (SampleFmod(wx, 60.0) < 2.0 ? SampleRgb{40, 28, 18} : wood);
    }
    if (wx < kWallLeft || wx > (drill ? kDrillWallRight : kWallRight)) {
        return SampleRgb_Mix({40, 44, 40}, {70, 76, 68}, n);
    }
    const double row = std::floor(wy / 22.0);
    const double bx = SampleFmod(wx + (int(row) % 2) * 24.0, 48.0);
    SampleRgb c = SampleRgb_Mix({74, 84, 76}, {112, 124, 110}, n);
    if (bx < 2.0 || SampleFmod(wy, 22.0) < 2.0) {
        c = {48, 54, 48};
    }
    // Barred windows high up, letting in a cold light.
    const double wxm = SampleFmod(wx, 150.0);
    if (wy > 40 && wy < 90 && wxm > 55 && wxm < 95) {
        c = SampleFmod(wxm, 10.0) < 2.5 ? SampleRgb{30, 30, 34} : SampleRgb{150, 170, 190};
    }
    // Baton racks at waist height.
    if (wy > 130 && wy < 136 && wxm > 20 && wxm < 130) {
        c = {90, 60, 30};
    }
    if (wy > 110 && wy < 160 && wxm > 30 && wxm < 120 && SampleFmod(wxm, 14.0) < 3.0) {
        c = {60, 40, 24};
    }
    return c;
}

RgbPicture GuardRoomPicture(int camera)
{
    return SampleCamera_Picture(((camera - 1) % 3) * kCellWidth, (camera > 3 ? kDrillRow : kRow) * kCellHeight,
                                {419, 18.0, 18.0, 3}, GuardRoomPixel);
}

GrelRecord GuardFields(int16_t startKind, int16_t facing)
{
    GrelRecord g = SampleGrelArt_Patrol(startKind, facing, 0, 30, 60);
    g.startWait = 30000; // the watch stands until it is called
    return g;
}

PathRecordDesc Guard(int16_t startKind, int16_t facing, int atX)
{
    return PathRecord_Of(MapRecordType::Grel, WorldRect(atX, kGuardRoomFloorY - 10, atX + 20, kGuardRoomFloorY),
                         GuardFields(startKind, facing));
}

PathRecordDesc DrillGuard(const GrelRecord& g, int atX, int floorY)
{
    return PathRecord_Of(MapRecordType::Grel, WorldRect(atX, floorY - 10, atX + 20, floorY), g);
}

// Cameras 4-6 below the guard room.
void AddDrillHall(PathDescription* d)
{
    for (int camera : kDrillCameras) {
        d->cameras.push_back({(camera - 1) % 3, kDrillRow, camera, {}});
    }
    auto line = [&](int x1, int y1, int x2, int y2, LineType type) {
        PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
        l.type = uint8_t(type);
        d->lines.push_back(l);
    };
    const int top = kDrillRow * kCellHeight + 20;
    line(0, kDrillFloorY, 3 * kCellWidth, kDrillFloorY, LineType::Floor);
    line(kWallLeft, top, kWallLeft, kDrillFloorY, LineType::WallA);
    line(kDrillWallRight, top, kDrillWallRight, kDrillFloorY, LineType::WallB);
    line(kCellWidth, kDrillGalleryY, 2 * kCellWidth, kDrillGalleryY, LineType::BgFloor);
    d->records.push_back(PathRecord_Plain(
        MapRecordType::HeroStart, WorldRect(kDrillHeroX - 10, kDrillFloorY - 30, kDrillHeroX + 10, kDrillFloorY - 10)));
    // The arrival door's recess hides him from the beat's guard, which faces the door at every turn of its beat.
    // A zone hides only a figure wholly inside it, so it reaches from the hall's top to below the floor.
    d->records.push_back(PathRecord_Plain(MapRecordType::HidingZone,
                                          WorldRect(0, kDrillRow * kCellHeight, kDrillRecessRight, kDrillFloorY + 30)));
    ShadowZoneRecord shade;
    shade.red = shade.green = -60;
    shade.blue = -40;
    shade.layerFilter = 2;
    d->records.push_back(PathRecord_Of(MapRecordType::ShadowZone,
                                       WorldRect(kWallLeft, kDrillRecessTop, kDrillRecessRight, kDrillFloorY), shade));

    // The beat: a walker that reacts to alarms and chanting and beats the worker it meets at every chance.
    GrelRecord beat = GuardFields(1, 1);
    beat.startWait = 40;
    beat.group = kDrillGroup;
    beat.alarmReaction = 90;
    beat.beatChance = 255;
    beat.listenTime = 40;
    beat.grumbleChance = 50;
    d->records.push_back(DrillGuard(beat, kDrillBeatGuardX, kDrillFloorY));
    SampleGrelArt_AddBounds(d, kDrillGroup, 110, 360, kDrillFloorY);
    TessukRecord worker;
    worker.kind = 0;
    worker.facing = 0;
    worker.voicePitch = 60;
    d->records.push_back(
        PathRecord_Of(MapRecordType::Tessuk,
                      WorldRect(kDrillWorkerX - 10, kDrillFloorY - 60, kDrillWorkerX + 10, kDrillFloorY), worker));

    // The gallery at the back: a half-size guard that shoots across the planes at him, unless the crates cover him.
    // It aims long enough for a run from the crates out of the camera.
    GrelRecord back = GuardFields(0, 0);
    back.scale = 1;
    back.foregroundShotWait = 50;
    back.burstShots = 2;
    d->records.push_back(DrillGuard(back, kDrillBackGuardX, kDrillGalleryY));
    d->records.push_back(PathRecord_Plain(
        MapRecordType::CoverZone, WorldRect(kDrillCoverLeft, kDrillFloorY - 120, kDrillCoverRight, kDrillFloorY + 30)));

    // The far end: a guard watching the door with its back to the hall (a chant from behind takes it over); once it
    // faces him, a long halt, then the chase once he is out of its view, and a search; and one that runs past.
    GrelRecord halt = GuardFields(0, 1);
    halt.challengeWait = 150;
    halt.chaseWhenOutOfView = 1;
    halt.chaseWait = 30;
    halt.searchWait = 90;
    d->records.push_back(DrillGuard(halt, kDrillHaltGuardX, kDrillFloorY));
    GrelRecord runner = GuardFields(4, 0);
    runner.startWait = 60;
    d->records.push_back(DrillGuard(runner, kDrillRunnerX, kDrillFloorY));
}

} // namespace

PathDescription SampleGuardRoom_Path()
{
    PathDescription d = SampleHall_Row(kWorksLevel, kGuardRoomPath, kGuardRoomCameras, kRow);
    auto line = [&](int x1, int y1, int x2, int y2, LineType type) {
        PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
        l.type = uint8_t(type);
        d.lines.push_back(l);
    };
    line(0, kGuardRoomFloorY, 2 * kCellWidth, kGuardRoomFloorY, LineType::Floor);
    line(kWallLeft, 20, kWallLeft, kGuardRoomFloorY, LineType::WallA);
    line(kWallRight, 20, kWallRight, kGuardRoomFloorY, LineType::WallB);
    d.records.push_back(
        PathRecord_Plain(MapRecordType::HeroStart, WorldRect(kGuardRoomHeroX - 10, kGuardRoomFloorY - 30,
                                                             kGuardRoomHeroX + 10, kGuardRoomFloorY - 10)));
    // The executive comes first: the follower looks for it as it is made.
    MorbathRecord executive;
    executive.facesLeft = 0;
    executive.alarmDelay = 60;
    executive.calmDownTime = 150;
    d.records.push_back(PathRecord_Of(
        MapRecordType::Morbath,
        WorldRect(kGuardRoomExecutiveX - 10, kGuardRoomFloorY - 40, kGuardRoomExecutiveX + 10, kGuardRoomFloorY),
        executive));
    d.records.push_back(Guard(6, 1, kGuardRoomFollowerX));
    d.records.push_back(Guard(1, 0, kGuardRoomWatchX));
    AddDrillHall(&d);
    return d;
}

bool SampleGuardRoom_Cameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "NE", kGuardRoomPath, std::initializer_list<int>{1, 2, 4, 5, 6}, GuardRoomPicture,
                               "guard room", error);
}

bool SampleGuardRoom_Art(SampleFiles*, std::string*)
{
    return true;
}
