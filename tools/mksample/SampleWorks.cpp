/*
 * Makes the works' gate hall in three independent parts: a description of the room, the encoded
 * pictures of its cameras, and the sprites of its fire and glow. The picture, the collision lines
 * and the records are all placed from the same constants, so what is drawn stays under what the
 * hero touches. The picture is computed point by point from world coordinates, and the flames and
 * the glow are computed as palette indices. The camera and art functions append to the caller's
 * list and return false at the first failure, leaving what was added before it.
 */
#include "tools/mksample/SampleWorks.h"

#include "engine/world/CollisionLines.h"
#include "engine/render/Vram.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/FireRecord.h"
#include "engine/world/records/LeverRecord.h"
#include "engine/world/records/SwitchFlareRecord.h"
#include "engine/world/records/TriggerZoneRecord.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/datakit/CameraEncoder.h"
#include "tools/mksample/SampleGates.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <algorithm>
#include <cmath>

using namespace sample;

namespace {

// Both the room's camera cell and the top of the drawn picture use this row, so the two move
// together.
constexpr int kRow = 0;

MapRect Rect(int left, int top, int right, int bottom)
{
    return MapRect{int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
}

// Rust-brown brick with soot above, a riveted iron floor, and the two pillars that close the hall.
SampleRgb GatePixel(double wx, double wy)
{
    // The noise is sampled in world units, so the grain does not depend on which camera is drawn.
    const double n = SampleNoise_Fractal(211, wx / 24.0, wy / 24.0, 3);
    // The floor is tested before the pillars, so it runs the full width and the pillars end on it.
    // Its first three rows, 200.5 to 202.5, get the light edge.
    if (wy >= kWorksFloorY) {
        const SampleRgb iron = SampleRgb_Mix({36, 34, 34}, {74, 70, 66}, n);
        return wy < kWorksFloorY + 3 ? SampleRgb{128, 120, 108} : iron;
    }
    if (wx < 24 || wx > kViewWidth - 24) {
        return SampleRgb_Mix({40, 36, 34}, {92, 84, 76}, n);
    }
    // Bricks are 32 by 14, and odd rows shift by half a brick. At wx 40, wy 20.5 the row is 1, bx
    // is 24 and by is 6.5, which is brick; at wy 14.5 by is 0.5, which is mortar.
    const int row = int(wy / 14.0);
    const double bx = SampleFmod(wx + (row % 2) * 16.0, 32.0), by = SampleFmod(wy, 14.0);
    SampleRgb brick = SampleRgb_Mix({88, 44, 30}, {146, 78, 48}, n);
    if (bx < 1.5 || by < 1.5) {
        brick = {52, 40, 36};
    }
    // The hearth of the big fire: a low ring of dark stones.
    if (wy >= kWorksFloorY - 7 && std::abs(wx - kWorksFireX) < 20) {
        // Joints fall every 10 units from the ring's left edge at 250, and the topmost row, 193.5,
        // is dark right across.
        const double sx = SampleFmod(wx + 20.0, 10.0);
        return sx < 1.2 || wy < kWorksFloorY - 6 ? SampleRgb{30, 26, 24} : SampleRgb_Mix({58, 52, 50}, {96, 90, 84}, n);
    }
    // Soot is full at the top and gone from 120 down; at wy 60 it is 0.5, which leaves the brick
    // at 0.7 of its colour.
    const double soot = std::clamp(1.0 - wy / 120.0, 0.0, 1.0);
    return SampleRgb_Scale(brick, 1.0 - 0.6 * soot);
}

RgbPicture GatePicture(int camera)
{
    constexpr int kWidth = 640, kHeight = 240;
    // Cameras count from 1 and cells from 0, so camera 1 starts at world x 0, as in
    // SampleWorks_GatePath.
    const int left = (camera - 1) * kCellWidth, top = kRow * kCellHeight;
    SamplePictureCanvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Each pixel is sampled at its centre. Across, 640 pixels cover kViewWidth world
            // units; down, one pixel is one unit.
            c.Plot(x, y, GatePixel(left + (x + 0.5) * kViewWidth / kWidth, top + y + 0.5));
        }
    }
    return c.Take();
}

} // namespace

PathDescription SampleWorks_GatePath()
{
    PathDescription d;
    d.level = kWorksLevel;
    d.path = kWorksGatePath;
    for (int camera : kWorksGateCameras) {
        d.cameras.push_back({camera - 1, kRow, camera, {}});
    }
    auto line = [&](int x1, int y1, int x2, int y2, LineType type) {
        PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
        l.type = uint8_t(type);
        d.lines.push_back(l);
    };
    line(0, kWorksFloorY, kCellWidth, kWorksFloorY, LineType::Floor);
    // The walls stand on the inner edges of the pillars that GatePixel draws, 24 units in from
    // each side of the view.
    line(24, 20, 24, kWorksFloorY, LineType::WallA);
    line(kViewWidth - 24, 20, kViewWidth - 24, kWorksFloorY, LineType::WallB);
    d.records.push_back(
        PathRecord_Plain(MapRecordType::HeroStart, Rect(60, kWorksFloorY - 30, 80, kWorksFloorY - 10)));

    // The big fire is lit as the hero comes in; the lever lights the small fire and its green flare.
    TriggerZoneRecord light;
    // The shared switch number is what ties this zone to the big fire. The zone, x 30 to 120,
    // takes in the hero's start at 60 to 80.
    light.switchId = kWorksFireSwitch;
    light.switchOp = 0;
    light.scaleFilter = 2;
    d.records.push_back(PathRecord_Of(MapRecordType::TriggerZone, Rect(30, 20, 120, kWorksFloorY), light));
    FireRecord big;
    big.switchId = kWorksFireSwitch;
    // The rectangle stands on the floor, 258 to 282 across, inside the drawn hearth of 250 to 290.
    d.records.push_back(
        PathRecord_Of(MapRecordType::Fire, Rect(kWorksFireX - 12, kWorksFloorY - 21, kWorksFireX + 12, kWorksFloorY), big));
    FireRecord small;
    // The small fire, the lever and the flare must all carry this one number, or the lever would
    // leave one of them behind.
    small.switchId = kWorksLeverSwitch;
    small.halfScale = 1;
    d.records.push_back(PathRecord_Of(MapRecordType::Fire,
                                      Rect(kWorksSmallFireX - 6, kWorksFloorY - 10, kWorksSmallFireX + 6, kWorksFloorY),
                                      small));
    LeverRecord lever;
    lever.switchOp = 2;
    lever.onSound = 3;
    lever.offSound = 3;
    lever.switchId = kWorksLeverSwitch;
    d.records.push_back(PathRecord_Of(MapRecordType::Lever,
                                      Rect(kWorksLeverX - 30, kWorksFloorY - 20, kWorksLeverX + 30, kWorksFloorY), lever));
    SwitchFlareRecord flare;
    flare.switchId = kWorksLeverSwitch;
    flare.kind = 1;
    d.records.push_back(PathRecord_Of(MapRecordType::SwitchFlare,
                                      Rect(kWorksLeverX - 12, kWorksFloorY - 70, kWorksLeverX + 12, kWorksFloorY - 40),
                                      flare));
    SampleGates_AddGateHallDoors(&d);
    return d;
}

bool SampleWorks_GateCameras(SampleFiles* out, std::string* error)
{
    for (int camera : kWorksGateCameras) {
        std::vector<uint8_t> bytes = CameraEncoder_CameraFile(GatePicture(camera), kWorksGatePath, camera);
        // An empty result is the encoder's sign of failure.
        if (bytes.empty()) {
            if (error) {
                *error = "works gate camera " + std::to_string(camera) + " was not encoded";
            }
            return false;
        }
        out->push_back({CameraEncoder_FileName("NE", kWorksGatePath, camera), std::move(bytes)});
    }
    return true;
}

namespace {

// A flame 22 x 21 whose tongues sway with the phase; its foot at the bottom middle, brightest in the core.
// The cooler colours blend with what is behind, the hot core does not.
SampleCanvas Flame(int phase)
{
    SampleCanvas c(22, 21);
    for (int y = 0; y < 21; ++y) {
        const double up = (20.0 - y) / 20.0; // 0 at the foot, 1 at the tip
        // The sway grows from nothing at the foot, so the flame stays rooted while its tip moves.
        const double sway = 2.2 * up * std::sin(phase * 0.8 + up * 4.0);
        const double half = 9.5 * std::sqrt(std::max(0.0, 1.0 - up)) * (0.85 + 0.15 * std::sin(phase * 1.3 + y));
        for (int x = 0; x < 22; ++x) {
            // At the tip the half width is 0; the floor of 0.5 prevents a division by zero and
            // leaves at most one pixel in that row.
            const double d = std::abs(x - 10.5 - sway) / std::max(half, 0.5);
            if (d >= 1.0) {
                continue;
            }
            // Heat falls towards the rim and the tip. On the centre line it is about 1 at the
            // foot, giving index 15, and 0.3 at the tip, giving 5.
            const double heat = (1.0 - d) * (1.0 - 0.7 * up);
            c.Put(x, y, uint8_t(std::clamp(int(1 + heat * 15.0), 1, 15)));
        }
    }
    return c;
}

// The glow: a soft oval 52 x 30, brightest in the middle.
SampleCanvas Glow()
{
    SampleCanvas c(52, 30);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 52; ++x) {
            // Dividing by half the size makes the rim r = 1 both ways, so the corners stay
            // unwritten.
            const double dx = (x - 25.5) / 26.0, dy = (y - 14.5) / 15.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r < 1.0) {
                c.Put(x, y, uint8_t(std::clamp(int(1 + (1.0 - r) * 15.0), 1, 15)));
            }
        }
    }
    return c;
}

} // namespace

bool SampleWorks_GateArt(SampleFiles* out, std::string* error)
{
    std::vector<uint16_t> fire(16, 0), glow(16, 0);
    // Entry 0 stays zero, as neither drawing writes that index. For 1 to 15 t runs from 0 to 1:
    // the fire goes from (120, 20, 10) to (255, 240, 160), with red full from entry 10. Entries 1
    // to 8 pass 1 as the last argument, the hotter ones 0.
    for (int i = 1; i < 16; ++i) {
        const double t = (i - 1) / 14.0;
        fire[size_t(i)] = Palette_PackColour(int(120 + 135 * std::min(1.0, t * 1.6)), int(20 + 220 * t * t),
                                             int(10 + 150 * t * t * t), i < 9 ? 1 : 0);
        glow[size_t(i)] = Palette_PackColour(int(40 + 200 * t), int(40 + 200 * t), int(40 + 200 * t), 1);
    }
    ArtSet flames{5156, 2, true, {}};
    // The sway turns 0.8 radian a frame, so eight frames make 6.4, just over a full circle, and
    // the last leads back into the first. The offset puts the foot of the 22 by 21 frame at the
    // origin.
    for (int f = 0; f < 8; ++f) {
        flames.frames.push_back({Flame(f), {-11, -21}});
    }
    ArtSet glowSet{1400, 1, true, {{Glow(), {-26, -22}}}};
    return SampleAnim_AddFile(out, "FIRE.BAN", 304, ArtAnim{"FIRE.BAN", 4, FrameCompression::Raw, fire, {flames}},
                              error) &&
           SampleAnim_AddFile(out, "GLOW1.BAN", 361, ArtAnim{"GLOW1.BAN", 4, FrameCompression::Raw, glow, {glowSet}},
                              error);
}
