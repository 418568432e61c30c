#include "tools/mksample/SampleRocks.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/DoorRecord.h"
#include "engine/world/records/FallingRockRecord.h"
#include "engine/world/records/GhostTrapRecord.h"
#include "engine/world/records/HoistRecord.h"
#include "engine/world/records/RockFallControllerRecord.h"
#include "engine/world/records/RollingBallRecord.h"
#include "engine/world/records/TriggerZoneRecord.h"
#include "mechanisms/FallingPebbles.h"
#include "mechanisms/FallingRock.h"
#include "mechanisms/GhostTrap.h"
#include "mechanisms/RollingBall.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleDoorSheets.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <algorithm>
#include <cmath>

using namespace sample;

namespace {

constexpr int kRow = 0;
// Palette entries of SamplePalette_Small: 1 ink, 2-8 ramp A dark to light, 9-15 ramp B.
constexpr uint8_t kInk = 1, kRampA = 2, kRampB = 9;

MapRect Standing(int x, int halfWidth, int height)
{
    return WorldRect(x - halfWidth, kRocksFloorY - height, x + halfWidth, kRocksFloorY);
}

PathRecordDesc Zone(int x, int16_t switchId, int bottom = kRocksFloorY)
{
    TriggerZoneRecord zone;
    zone.switchId = switchId;
    zone.switchOp = 0; // on
    zone.scaleFilter = 1;
    return PathRecord_Of(MapRecordType::TriggerZone, WorldRect(x, bottom - 60, x + 20, bottom), zone);
}

// The height of the slope of camera 3 at x.
double SlopeY(double x)
{
    return kRocksFloorY + (x - kRocksSlopeLeft) * (kRocksLedgeY - kRocksFloorY) / (kRocksLedgeX - kRocksSlopeLeft);
}

// ---- Art ----

// Frame pixels are half as tall as they are wide on the screen: a round thing is drawn twice as wide as tall.

// A round boulder with cracks that turn with it; frame f of six shows it turned by f sixths of a turn.
SampleCanvas Boulder(int turn)
{
    SampleCanvas c(72, 40);
    c.ShadedEllipse(36, 20, 35, 19, kRampA, 7);
    for (int k = 0; k < 3; ++k) {
        const double a = (turn / 6.0 + k / 3.0) * 2.0 * 3.14159265358979;
        const int x0 = 36 + int(std::lround(8 * std::cos(a))), y0 = 20 + int(std::lround(4 * std::sin(a)));
        const int x1 = 36 + int(std::lround(29 * std::cos(a + 0.4))),
                  y1 = 20 + int(std::lround(15 * std::sin(a + 0.4)));
        c.Line(x0, y0, x1, y1, 1, kRampA + 1);
    }
    c.Ellipse(36 + int(std::lround(16 * std::cos(turn * 1.047))), 20 + int(std::lround(8 * std::sin(turn * 1.047))), 5,
              3, kRampA + 6);
    c.Outline(kInk);
    return c;
}

// A jagged lump of rock; tumbling, it shows its other side.
SampleCanvas FallingStone(bool other)
{
    SampleCanvas c(40, 20);
    c.ShadedEllipse(20, 11, 18, 8, kRampA, 7);
    c.ShadedEllipse(other ? 11 : 29, 7, 8, 4, kRampA + 1, 5);
    c.Rect(other ? 23 : 9, 15, other ? 30 : 16, 16, kRampA + 1);
    c.Outline(kInk);
    return c;
}

// A bundle of bones under a skull, as the bone vale's ceiling sheds them; tumbling, the bundle turns over.
SampleCanvas FallingBones(bool other)
{
    SampleCanvas c(64, 32);
    const int tilt = other ? -1 : 1;
    for (int k = 0; k < 3; ++k) {
        const int y = 12 + k * 6, dy = tilt * (k - 1) * 6;
        c.Line(8, y - dy, 56, y + dy, 2, kRampA + 4 + k);
        c.ShadedEllipse(7, y - dy, 4, 3, kRampA + 3, 4);
        c.ShadedEllipse(57, y + dy, 4, 3, kRampA + 3, 4);
    }
    const int sx = other ? 44 : 20;
    c.ShadedEllipse(sx, 10, 11, 8, kRampA + 2, 5);
    c.Ellipse(sx - 4, 9, 2, 2, kInk);
    c.Ellipse(sx + 4, 9, 2, 2, kInk);
    c.Outline(kInk);
    return c;
}

// A chip of rock for the debris; the turns show its faces.
SampleCanvas Chip(int face)
{
    SampleCanvas c(16, 8);
    c.ShadedEllipse(8, 4, 7 - face % 2 * 2, 3 - face / 2, kRampA + 1, 6);
    c.Outline(kInk);
    return c;
}

// A pebble of 2 to 5 pixels.
SampleCanvas Pebble(int size)
{
    SampleCanvas c(7, 4);
    c.Rect(3 - size / 2, 1, 3 + (size - 1) / 2, size > 3 ? 3 : 2, uint8_t(kRampA + 6));
    return c;
}

// The cage: an iron frame with bars and a green spirit inside; glow 0-6 brightens the spirit, lift moves it.
SampleCanvas Cage(int glow, int lift, bool broken)
{
    SampleCanvas c(56, 42);
    if (!broken) {
        c.ShadedEllipse(28, 22 - lift, 12, 12, uint8_t(kRampB + std::min(glow, 3)), 7 - std::min(glow, 3));
        c.Ellipse(24, 19 - lift, 2, 1, kInk);
        c.Ellipse(32, 19 - lift, 2, 1, kInk);
        c.Ellipse(28, 26 - lift, 3, 1, kInk);
    }
    c.ShadedRect(4, 0, 51, 3, kRampA + 2, 4);
    c.ShadedRect(2, 38, 53, 41, kRampA + 1, 4);
    for (int bar = 0; bar < 7; ++bar) {
        const int bx = 7 + bar * 7;
        if (broken && (bar == 3 || bar == 4)) {
            c.Line(bx, 38, bx + (bar == 3 ? -6 : 6), 26, 0, kRampA + 5);
            continue;
        }
        c.Line(bx, 3, bx, 38, 0, kRampA + 5);
    }
    c.Outline(kInk);
    return c;
}

bool Add(SampleFiles* out, const char* file, uint32_t id, const std::vector<uint16_t>& palette,
         std::vector<ArtSet> sets, std::string* error)
{
    return SampleAnim_AddFile(out, file, id, ArtAnim{file, 8, FrameCompression::Lz, palette, std::move(sets)}, error);
}

// ---- Pictures ----

bool SolidAt(double wx, double wy)
{
    if (wx < kRocksLeftWallX || wx >= kRocksRightWallX || wy >= kRocksLowerY) {
        return true;
    }
    if (wx < kRocksSlopeLeft) {
        return wy >= kRocksFloorY;
    }
    if (wx < kRocksLedgeX) {
        // Under the slope: rock, but for the recess above the lower floor right of its back wall.
        const bool recess = wx >= kRocksRecessX && wy >= SlopeY(wx) + 14;
        return wy >= SlopeY(wx) && !recess;
    }
    return false;
}

// Grey-brown cave rock; the open cave behind is darker stone with faint layers; warning stripes above the
// boulder's zone, a crack in the roof over the rocks, and green moss around the traps.
SampleRgb CavePixel(double wx, double wy, double n)
{
    if (SolidAt(wx, wy)) {
        const SampleRgb rock = SampleRgb_Mix({58, 52, 44}, {118, 106, 88}, std::floor(n * 5.0) / 4.0);
        const bool edge = !SolidAt(wx, wy - 3) || !SolidAt(wx - 3, wy) || !SolidAt(wx + 3, wy);
        return edge ? SampleRgb_Scale(rock, 1.35) : rock;
    }
    SampleRgb back = SampleRgb_Mix({30, 28, 30}, {66, 60, 58}, n);
    back = SampleRgb_Scale(back, 0.9 + 0.1 * std::sin(wy / 9.0 + n * 3.0));
    if (wy < 14) {
        back = SampleRgb_Scale(back, 0.6);
    }
    for (int rx : kRocksRockXs) {
        if (wy < 16 && std::abs(wx - rx) < 8 - wy / 3.0) {
            return {14, 12, 12};
        }
    }
    if (std::abs(wx - kRocksPebbleX) < 3 && wy < 22) {
        return {18, 16, 16};
    }
    if (wx > kRocksBallZoneX - 10 && wx < kRocksBallZoneX + 30 && wy > 60 && wy < 70) {
        return SampleFmod(wx + wy, 10.0) < 5.0 ? SampleRgb{220, 190, 40} : SampleRgb{30, 28, 24};
    }
    for (int tx : {kRocksBeaconTrapX, kRocksPowerTrapX}) {
        const double d = std::hypot(wx - tx, (wy - (kRocksFloorY - 25)) * 1.4);
        if (d < 40) {
            return SampleRgb_Mix(back, {40, 90, 50}, 0.5 * (1.0 - d / 40.0));
        }
    }
    return back;
}

RgbPicture CavePicture(int camera)
{
    return SampleCamera_RowPicture(camera, kRow, {307, 22.0, 18.0, 3}, CavePixel);
}

std::vector<uint16_t> StonePalette()
{
    return SamplePalette_Small({54, 46, 38}, {176, 160, 134}, {40, 44, 48}, {150, 156, 160}, false);
}

} // namespace

PathDescription SampleRocks_Path()
{
    PathDescription d = SampleHall_Row(2, kRocksPath, kRocksCameras, kRow);
    auto line = [&](int x1, int y1, int x2, int y2, LineType type, int previous, int next) {
        PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
        l.type = uint8_t(type);
        l.previous = int16_t(previous);
        l.next = int16_t(next);
        d.lines.push_back(l);
    };
    // 0-3: the floor from the left wall to the ledge, chained; 4: the lower floor; 5-7: the walls.
    line(kRocksLeftWallX, kRocksFloorY, kCellWidth, kRocksFloorY, LineType::Floor, -1, 1);
    line(kCellWidth, kRocksFloorY, 2 * kCellWidth, kRocksFloorY, LineType::Floor, 0, 2);
    line(2 * kCellWidth, kRocksFloorY, kRocksSlopeLeft, kRocksFloorY, LineType::Floor, 1, 3);
    line(kRocksSlopeLeft, kRocksFloorY, kRocksLedgeX, kRocksLedgeY, LineType::Floor, 2, -1);
    line(kRocksRecessX, kRocksLowerY, kRocksRightWallX, kRocksLowerY, LineType::Floor, -1, -1);
    line(kRocksLeftWallX, 10, kRocksLeftWallX, kRocksFloorY, LineType::WallA, -1, -1);
    line(kRocksRecessX, int(SlopeY(kRocksRecessX)), kRocksRecessX, kRocksLowerY, LineType::WallA, -1, -1);
    line(kRocksRightWallX, 120, kRocksRightWallX, kRocksLowerY, LineType::WallB, -1, -1);

    for (int x : {50, kCellWidth + 8, 2 * kCellWidth + 10}) {
        d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart, Standing(x, 10, 30)));
    }

    // Camera 1: the beacon's trap and door, and the power trap.
    GhostTrapRecord beacon;
    beacon.doorId = kRocksDoorId;
    beacon.beaconSwitch = kRocksBeaconSwitch;
    beacon.sendsBeacon = 1;
    beacon.toggleSwitch = kRocksBeaconToggle;
    d.records.push_back(PathRecord_Of(MapRecordType::GhostTrap, Standing(kRocksBeaconTrapX, 15, 44), beacon));
    GhostTrapRecord power;
    power.powerTrap = 1;
    power.invisibilityDuration = kRocksInvisibleFrames;
    power.toggleSwitch = kRocksPowerToggle;
    d.records.push_back(PathRecord_Of(MapRecordType::GhostTrap, Standing(kRocksPowerTrapX, 15, 44), power));
    DoorRecord door;
    door.destinationLevel = 2;
    door.destinationPath = kRocksPath;
    door.destinationCamera = 1;
    door.doorId = kRocksDoorId;
    door.targetDoorId = kRocksDoorId;
    door.switchId = kRocksBeaconSwitch;
    door.openWhenOn = 1;
    d.records.push_back(PathRecord_Of(MapRecordType::Door, Standing(kRocksDoorX, 30, 70), door));

    // Camera 2: three rocks on one switch (the middle one falls three times), the pebbles, the rock fall. The
    // rocks keep one beat, so that they crash down together and leave a runner time to pass under all three.
    d.records.push_back(Zone(kRocksRockZoneX, kRocksRockSwitch));
    const int16_t delays[] = {50, 50, 50};
    const int16_t counts[] = {0, 3, 0};
    for (size_t i = 0; i < std::size(kRocksRockXs); ++i) {
        FallingRockRecord rock;
        rock.switchId = kRocksRockSwitch;
        rock.delay = delays[i];
        rock.count = counts[i];
        const int x = kRocksRockXs[i];
        d.records.push_back(PathRecord_Of(MapRecordType::FallingRock, WorldRect(x, 0, x + 2, kRocksFloorY), rock));
    }
    HoistRecord crack;
    crack.kind = kHoistAtCameraTop;
    d.records.push_back(
        PathRecord_Of(MapRecordType::Hoist, WorldRect(kRocksPebbleX - 4, 20, kRocksPebbleX + 4, 24), crack));
    RockFallControllerRecord fall;
    fall.switchId = kRocksFallSwitch;
    fall.dropRocks = 1;
    fall.firstWait = 10;
    fall.interval = 35;
    fall.startOffset = 2;
    fall.spacing = 3;
    d.records.push_back(PathRecord_Of(MapRecordType::RockFallController,
                                      WorldRect(kRocksFallLeft, 0, kRocksFallLeft + kRocksFallWidth, 240), fall));
    d.records.push_back(Zone(kRocksFallZoneX, kRocksFallSwitch));

    // Camera 3: the boulder at the top of the slope and the zone past it that lets it go.
    RollingBallRecord ball;
    ball.direction = 1;
    ball.switchId = kRocksBallSwitch;
    ball.topSpeed = 640;    // 2.5 units a frame
    ball.acceleration = 13; // about 0.05 units a frame more each frame
    d.records.push_back(PathRecord_Of(MapRecordType::RollingBall,
                                      WorldRect(kRocksBallX, kRocksFloorY - 20, kRocksBallX + 4, kRocksFloorY), ball));
    d.records.push_back(Zone(kRocksBallZoneX, kRocksBallSwitch, kRocksLedgeY));
    return d;
}

bool SampleRocks_Cameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "NE", kRocksPath, kRocksCameras, CavePicture, "cave of stones", error);
}

bool SampleRocks_Art(SampleFiles* out, std::string* error)
{
    const std::vector<uint16_t> stone = StonePalette();
    const std::vector<uint16_t> spirit =
        SamplePalette_Small({70, 66, 60}, {210, 204, 190}, {60, 200, 90}, {210, 255, 220}, false);

    std::vector<ArtFrame> rolling;
    for (int turn = 0; turn < 6; ++turn) {
        rolling.push_back({Boulder(turn), {-36, -40}});
    }
    std::vector<ArtFrame> tumbling = {{FallingStone(false), {-20, -20}}, {FallingStone(true), {-20, -20}}};
    std::vector<ArtFrame> chips;
    for (int face = 0; face < 4; ++face) {
        chips.push_back({Chip(face), {-8, -4}});
    }
    std::vector<ArtFrame> idle, calling;
    for (int lift : {0, 1, 2, 1}) {
        idle.push_back({Cage(0, lift, false), {-28, -42}});
    }
    for (int glow = 0; glow < 8; ++glow) {
        calling.push_back({Cage(glow < 4 ? glow : 7 - glow, 2 + (glow & 1), false), {-28, -42}});
    }
    // The door of the works, with the frame sets its level's doors read.
    if (!SampleDoorSheets_Works(out, error)) {
        return false;
    }
    const int fallingSet = FallingRockArt[2].fallingSet, waitingSet = FallingRockArt[2].waitingSet;
    return Add(out, "ROLLROCK.BAN", 2002, stone,
               {{uint32_t(kRollingBallStillSet), 1, true, {{Boulder(0), {-23, -46}}}},
                {uint32_t(kRollingBallRollingSet), 2, true, rolling}},
               error) &&
           Add(out, "FALLROCK.BAN", 2007, stone,
               {{uint32_t(waitingSet), 1, true, {{FallingStone(false), {-15, -24}}}},
                {uint32_t(fallingSet), 3, true, tumbling}},
               error) &&
           Add(out, "DEBRIS00.BAN", 1105, stone, {{6484, 2, true, chips}}, error) &&
           Add(out, "GHOSTTRP.BAN", 1053, spirit,
               {{uint32_t(kGhostTrapCallingSet), 3, false, calling},
                {uint32_t(kGhostTrapBreakingSet), 8, false, {{Cage(6, 4, true), {-22, -46}}}},
                {uint32_t(kGhostTrapIdleSet), 6, true, idle}},
               error);
}

bool SampleRocks_FallingBonesArt(SampleFiles* out, std::string* error)
{
    const std::vector<uint16_t> bone =
        SamplePalette_Small({92, 80, 58}, {236, 226, 196}, {70, 60, 50}, {200, 190, 170}, false);
    std::vector<ArtFrame> tumbling = {{FallingBones(false), {-32, -32}}, {FallingBones(true), {-32, -32}}};
    std::vector<ArtFrame> chips;
    for (int face = 0; face < 4; ++face) {
        chips.push_back({Chip(face), {-8, -4}});
    }
    const int fallingSet = FallingRockArt[8].fallingSet, waitingSet = FallingRockArt[8].waitingSet;
    // The vale's end reads the same archive and the same frame sets under the common name.
    for (const char* file : {"FALLBONZ.BAN", "FALLROCK.BAN"}) {
        if (!Add(out, file, 2007, bone,
                 {{uint32_t(waitingSet), 1, true, {{FallingBones(false), {-32, -32}}}},
                  {uint32_t(fallingSet), 3, true, tumbling}},
                 error)) {
            return false;
        }
    }
    return Add(out, "DEBRIS00.BAN", 1105, bone, {{6484, 2, true, chips}}, error);
}

bool SampleRocks_PebbleArt(SampleFiles* out, std::string* error)
{
    return Add(out, "DRPROCK.BAN", 357, StonePalette(),
               {{uint32_t(PebbleFrameTables[1]), 1, true, {{Pebble(3), {-3, -4}}}},
                {uint32_t(PebbleFrameTables[2]), 1, true, {{Pebble(5), {-3, -4}}}},
                {uint32_t(PebbleFrameTables[0]), 1, true, {{Pebble(2), {-3, -4}}}}},
               error);
}
