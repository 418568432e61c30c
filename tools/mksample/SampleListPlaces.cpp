/*
 * Turns a table of nine closed rooms into level data: a painted camera picture, path records and
 * finished archives. One table row feeds both RoomPicture and RoomPath, and both take the door's
 * place from DoorX, so the painted door and its record agree. SampleListPlaces_Rooms picks the
 * rows whose level reads the named archive and files them under the archive's first level. Rooms
 * on the route get their doors from the SampleRoute calls; the others get them from PaintDoor and
 * a Door record. SampleListPlaces_Archive calls SampleListPlaces_Rooms first, then adds the path
 * bundle, the art and the renamed sounds, and packs the list.
 */
#include "tools/mksample/SampleListPlaces.h"

#include "engine/sound/SoundBankEntry.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/BarMeterRecord.h"
#include "engine/world/records/CheckpointRecord.h"
#include "engine/world/records/DoorRecord.h"
#include "engine/world/records/LeverRecord.h"
#include "engine/world/records/RockFallControllerRecord.h"
#include "engine/world/records/ThrowableDispenserRecord.h"
#include "tools/datakit/CameraEncoder.h"
#include "tools/datakit/LvlArchiveWriter.h"
#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleDoorSheets.h"
#include "tools/mksample/SampleFrontEnd.h"
#include "tools/mksample/SampleFrontEndPictures.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SamplePictureCanvas.h"
#include "tools/mksample/SampleRocks.h"
#include "tools/mksample/SampleRoute.h"
#include "tools/mksample/SampleSound.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace sample;

namespace {

// Returns false so that a caller can report and leave in one statement. The error pointer may be
// null, and then the text is dropped.
bool Fail(std::string* error, const std::string& text)
{
    if (error) {
        *error = text;
    }
    return false;
}

// Chooses the furniture in PaintMotif and the wall pattern in PaintWalls. Tomb and Barracks have a
// wall pattern of their own; Bones and Brewery show the bare noise.
enum class Motif { Tomb, Barracks, Bones, Brewery };

// Where a room's door leads: a door of the route, which he comes out of.
struct Onward
{
    // The table's constants fill these by position, so the order matters: {1, 6, 1, 241} is level
    // 1, path 6, camera 1, door 241.
    int16_t level, path, camera, doorId;
};
constexpr Onward kToTheMines{1, 6, 1, 241};  // the kennel's start, past the guard's beat
constexpr Onward kToTheDepot{5, 2, 1, kDepotHallArrivalId};  // the depot's workers' hall

// One row per room. The level is the one the list names, which need not be the number the path is
// filed under: the row for level 11 goes into the bundle of level 3.
struct Room
{
    int level, path, camera;
    // The cell in the path's camera grid. RoomPath multiplies it by the cell size to get world
    // coordinates, while the painters work from the cell's own left and top.
    int cellX, cellY;
    int landX; // the list's place in the cell, whole units from its left
    bool half; // he comes at half size, into the background
    Motif motif;
    SampleRgb dark, light, accent;
    const char* title;
    // Read only for rooms off the route, as is the door number below; on a routed room RoomPath
    // returns before it reaches them.
    Onward onward;
    int16_t doorId;
};

// The cells follow the list's places through each path's record origin (the engine's path table).
constexpr Room kRooms[] = {
    {3, 1, 1, 0, 1, 110, false, Motif::Tomb, {34, 46, 40}, {90, 112, 98}, {150, 200, 170}, "ISHTAL", kToTheMines, 300},
    {11, 13, 1, 1, 1, 62, false, Motif::Tomb, {28, 40, 44}, {80, 104, 112}, {120, 220, 230}, "ISHTAL ENDE",
     kToTheMines, 301},
    {4, 6, 3, 2, 1, 86, false, Motif::Tomb, {58, 34, 26}, {130, 82, 60}, {230, 170, 90}, "PELLACORE", kToTheMines,
     302},
    {7, 9, 4, 1, 1, 100, true, Motif::Tomb, {66, 30, 34}, {140, 72, 70}, {250, 130, 110}, "PELLACORE ENDE",
     kToTheMines, 303},
    {6, 1, 4, 1, 1, 62, false, Motif::Barracks, {36, 42, 50}, {86, 96, 110}, {200, 170, 40}, "BARRACKS",
     kToTheDepot, 304},
    {13, 11, 5, 2, 1, 211, false, Motif::Barracks, {44, 46, 40}, {100, 104, 88}, {210, 70, 50}, "BARRACKS ENDE",
     kToTheDepot, 305},
    {8, 1, 1, 2, 1, 63, false, Motif::Bones, {52, 48, 40}, {120, 112, 96}, {226, 218, 196}, "OSSUVALE",
     kToTheDepot, 306},
    {14, 14, 10, 2, 2, 60, false, Motif::Bones, {40, 36, 48}, {96, 90, 118}, {214, 208, 230}, "OSSUVALE ENDE",
     kToTheDepot, 307},
    {9, 16, 6, 2, 1, 87, false, Motif::Brewery, {50, 36, 22}, {118, 86, 50}, {220, 140, 70}, "BRAUEREI",
     kToTheDepot, 308},
};

// Units below the cell's top. It also serves as a picture row, because the picture has one row per
// unit of height.
constexpr int kFloorFromTop = 200;
constexpr int kWallInset = 20;
constexpr int kPictureWidth = 640, kPictureHeight = 240;
// Only widths are scaled by this; heights go from units to rows unchanged. A shape drawn from
// units therefore needs the factor across and must not have it down.
constexpr double kPixelsPerUnit = double(kPictureWidth) / kViewWidth;

// The door stands on the side away from where he lands, on the step of the hero's walk nearest that side.
int DoorX(const Room& r)
{
    // The snapping is done on the world position and the cell's left is taken off again, so the
    // result counts from the cell's left like landX. RoomPath adds the left back for the record.
    const int left = r.cellX * kCellWidth;
    const int side = r.landX < kViewWidth / 2 ? 312 : 62;
    return Grid_SnapX(r.half ? kScaleHalf : kScaleFull, left + side) - left;
}

// A room on the route has the route's doors: one where he lands, the way on where its own door would stand.
bool Routed(const Room& r)
{
    // Asks with the room's own level, not the archive's first one.
    return SampleRoute_Reaches(r.level, r.path);
}

// Both distances are in units from the cell's left, so a caller holding a pixel column must divide
// by kPixelsPerUnit first. On a routed room the landing place is kept clear too, since a door
// stands there.
bool NearADoor(const Room& r, double unitsFromLeft, double within)
{
    return std::abs(unitsFromLeft - DoorX(r)) < within || (Routed(r) && std::abs(unitsFromLeft - r.landX) < within);
}

int Px(double unitsFromLeft)
{
    // Rounds to the nearest column, so that neighbouring shapes worked out from units don't drift
    // by truncation.
    return int(std::lround(unitsFromLeft * kPixelsPerUnit));
}

// Rock or panelling round a light in the middle, the floor below.
void PaintWalls(SamplePictureCanvas& c, const Room& r)
{
    // Gives the rooms different grain: level 3 path 1 has 497, level 11 path 13 has 765. Paths
    // below 32 can't collide between levels.
    const uint32_t seed = 400 + uint32_t(r.level * 32 + r.path);
    double xs[kPictureWidth], noise[kPictureWidth];
    for (int x = 0; x < kPictureWidth; ++x) {
        // Taken at the pixel's centre, with 30 units to one step of the noise across; the rows
        // below use 24 units to a step.
        xs[x] = (x + 0.5) / kPixelsPerUnit / 30.0;
    }
    // The light round the middle is every room's: worked out once for all of them.
    static const std::vector<double> lights = [] {
        // Stored row by row, and indexed the same way in the loop below. It may be shared between
        // rooms because it depends on constants alone; anything taken from the room would freeze
        // at the first room painted.
        std::vector<double> l(size_t(kPictureWidth) * kPictureHeight);
        for (int y = 0; y < kPictureHeight; ++y) {
            for (int x = 0; x < kPictureWidth; ++x) {
                const double ux = (x + 0.5) / kPixelsPerUnit, uy = y + 0.5;
                const double dx = ux - kViewWidth / 2.0, dy = uy - 90.0;
                // Full light at the middle of the view 90 units down, falling towards one half. At
                // 110 units away it is 0.5 + 0.5 * exp(-0.5), about 0.80.
                l[size_t(y) * kPictureWidth + size_t(x)] =
                    0.5 + 0.5 * std::exp(-(dx * dx + dy * dy) / (2.0 * 110.0 * 110.0));
            }
        }
        return l;
    }();
    for (int y = 0; y < kPictureHeight; ++y) {
        // Fills a whole row of noise in one call, so the pixel loop only looks it up.
        SampleNoise_FractalRow(seed, xs, kPictureWidth, (y + 0.5) / 24.0, 3, noise);
        for (int x = 0; x < kPictureWidth; ++x) {
            const double ux = (x + 0.5) / kPixelsPerUnit, uy = y + 0.5;
            const double n = noise[x];
            SampleRgb p;
            // Tested before the side walls, so the floor runs the full width of the picture under
            // them. Its first two rows, centres 200.5 and 201.5, form the bright edge he walks on.
            if (uy >= kFloorFromTop) {
                p = uy < kFloorFromTop + 2 ? SampleRgb_Mix(r.light, r.accent, 0.5)
                                           : SampleRgb_Scale(SampleRgb_Mix(r.dark, r.light, n), 0.8);
            } else if (ux < kWallInset || ux >= kViewWidth - kWallInset) {
                // The strips outside the wall lines are darker and take no light from the middle.
                // They use the same inset as the collision walls in RoomPath, so he stops where
                // the rock begins.
                p = SampleRgb_Scale(SampleRgb_Mix(r.dark, r.light, n * 0.6), 0.6);
            } else {
                const double light = lights[size_t(y) * kPictureWidth + size_t(x)];
                double t = n;
                if (r.motif == Motif::Barracks) {
                    // Riveted plates: a seam every 40 units across and 50 down.
                    const bool seam = SampleFmod(ux, 40.0) < 1.2 || SampleFmod(uy, 50.0) < 1.2;
                    // The noise moves a plate's tone by just 0.15 of its value, which keeps the
                    // metal flat next to the dark seams.
                    t = seam ? 0.05 : 0.55 + 0.15 * n;
                } else if (r.motif == Motif::Tomb) {
                    // Dressed blocks, each row offset by half a block.
                    const int row = int(uy / 22.0);
                    // The shift of 18 is half the block width of 36. In row 1 (22 to 44 units
                    // down) the upright joints therefore fall at 18 and 54 instead of 0 and 36.
                    const double bx = SampleFmod(ux + (row % 2) * 18.0, 36.0);
                    t = (bx < 1.0 || SampleFmod(uy, 22.0) < 1.0) ? 0.1 : 0.35 + 0.5 * n;
                }
                p = SampleRgb_Scale(SampleRgb_Mix(r.dark, r.light, t), light);
            }
            c.Plot(x, y, p);
        }
    }
}

// Draws over the finished walls, and leaves out the large pieces that would stand where DoorX puts
// the door. Places are given in units and turned into columns with Px; heights are rows already.
void PaintMotif(SamplePictureCanvas& c, const Room& r)
{
    const SampleRgb shadow = SampleRgb_Scale(r.dark, 0.5);
    const int floorY = kFloorFromTop;
    switch (r.motif) {
    case Motif::Tomb:
        // Arched niches with a coffin slab in each, and an urn between them; the door takes the place of one.
        for (int i = 0; i < 3; ++i) {
            // The niches stand at 70, 185 and 300. Before snapping, a door at 312 is 12 from the
            // last and drops it, and a door at 62 is 8 from the first; the middle one is over 120
            // from either and stays.
            if (std::abs(70 + i * 115 - DoorX(r)) < 60) {
                continue;
            }
            const double cx = Px(70 + i * 115);
            c.FillRect(int(cx) - 44, 70, int(cx) + 44, floorY - 20, shadow);
            c.FillEllipse(cx, 70, 44, 30, shadow);
            c.FillRect(int(cx) - 36, floorY - 44, int(cx) + 36, floorY - 20, SampleRgb_Mix(r.light, r.accent, 0.3));
            c.FillRect(int(cx) - 36, floorY - 44, int(cx) + 36, floorY - 41, r.accent);
        }
        // The urns need no door test: at 127 and 242 they are 65 and 70 units from the two
        // possible door places before snapping, well outside a frame of 26 to a side.
        for (int i = 0; i < 2; ++i) {
            const double cx = Px(127 + i * 115);
            c.FillEllipse(cx, floorY - 12, 9, 12, r.accent, 0.8);
            c.FillRect(int(cx) - 5, floorY - 26, int(cx) + 5, floorY - 21, r.accent, 0.8);
        }
        break;
    case Motif::Barracks:
        // Bunks against the wall, a warning stripe along its foot.
        for (int i = 0; i < 3; ++i) {
            // Tests the bunk's middle: the first spans 40 to 120, so its middle is 80. A door at
            // 62 removes that one, a door at 312 the one at 300.
            if (std::abs(80 + i * 110 - DoorX(r)) < 60) {
                continue;
            }
            const int x0 = Px(40 + i * 110), x1 = Px(40 + i * 110 + 80);
            for (int level = 0; level < 2; ++level) {
                // The lower bunk comes out at row 170 and the upper at 124. The posts are drawn
                // afterwards from row 110 down, so they cover the bunks' ends.
                const int y = floorY - 30 - level * 46;
                c.FillRect(x0, y, x1, y + 8, SampleRgb_Scale(r.light, 1.2));
                c.FillRect(x0, y - 6, x1, y, {150, 140, 120});
            }
            c.FillRect(x0, floorY - 90, x0 + 5, floorY, shadow);
            c.FillRect(x1 - 5, floorY - 90, x1, floorY, shadow);
        }
        // Slanted bars 12 pixels wide every 24, so bar and gap are equal. They run on across the
        // door's place, and PaintDoor covers them there later.
        for (int x = Px(kWallInset); x < Px(kViewWidth - kWallInset); x += 24) {
            c.FillPolygon(std::array<SamplePoint, 4>{SamplePoint{double(x), double(floorY - 10)},
                                                     {double(x + 12), double(floorY - 10)},
                                                     {double(x + 4), double(floorY)},
                                                     {double(x - 8), double(floorY)}},
                          r.accent);
        }
        break;
    case Motif::Bones:
        // Heaps of bones along the floor, skulls on them.
        for (int i = 0; i < 60; ++i) {
            // One hash per bone supplies its place, height, length and tone from different bits,
            // so no random state is carried from bone to bone.
            const uint32_t h = SampleNoise_Hash(900 + uint32_t(r.path), i, r.level);
            const double cx = Px(kWallInset + 10 + double(h % 320));
            // The lift of 0 to 25 rows counts in full at the middle of the picture and by half at
            // its edges, which makes the heap rise inwards. A lift of 20 puts a bone at row 176 in
            // the middle and at 186 at the very edge.
            const double cy = floorY - 4 - double((h >> 9) % 26) * (1.0 - std::abs(cx / kPictureWidth - 0.5));
            // Half the bone's length, 10 to 23 pixels, as it is drawn to both sides of cx.
            const double len = 10 + (h >> 14) % 14;
            if (NearADoor(r, cx / kPixelsPerUnit, 36)) {
                continue;
            }
            c.FillRoundRect(int(cx - len), int(cy - 2), int(cx + len), int(cy + 2), 2,
                            SampleRgb_Scale(r.accent, 0.7 + 0.3 * ((h >> 20) % 4) / 3.0));
            c.FillEllipse(cx - len, cy, 3, 3, r.accent);
            c.FillEllipse(cx + len, cy, 3, 3, r.accent);
        }
        // Skulls stand every 62 units from 60 to 308, alternately at rows 166 and 158. They come
        // after the bones so that they lie on top.
        for (int i = 0; i < 5; ++i) {
            if (NearADoor(r, 60 + i * 62, 36)) {
                continue;
            }
            const double cx = Px(60 + i * 62), cy = floorY - 34 - (i % 2) * 8;
            c.FillEllipse(cx, cy, 14, 12, r.accent);
            c.FillRect(int(cx) - 8, int(cy) + 6, int(cx) + 8, int(cy) + 14, r.accent);
            c.FillEllipse(cx - 5, cy, 3.5, 3.5, shadow);
            c.FillEllipse(cx + 5, cy, 3.5, 3.5, shadow);
        }
        break;
    case Motif::Brewery:
        // Copper vats with their hoops, a pipe along the top feeding them.
        c.FillRect(Px(kWallInset), 30, Px(kViewWidth - kWallInset), 38, SampleRgb_Scale(r.accent, 0.8));
        for (int i = 0; i < 3; ++i) {
            // Vats stand at 75, 185 and 295. A door at 312 takes the place of the last and one at
            // 62 that of the first; skipping leaves out the feeding pipe as well.
            if (std::abs(75 + i * 110 - DoorX(r)) < 60) {
                continue;
            }
            const double cx = Px(75 + i * 110);
            c.FillRect(int(cx) - 4, 38, int(cx) + 4, 80, SampleRgb_Scale(r.accent, 0.8));
            c.FillRoundRect(int(cx) - 70, 80, int(cx) + 70, floorY, 30, r.accent);
            c.Glow(cx - 25, 120, 30, 50, {255, 220, 170}, 0.5);
            for (int hoop = 0; hoop < 3; ++hoop) {
                const int y = 100 + hoop * 32;
                c.FillRect(int(cx) - 70, y, int(cx) + 70, y + 4, shadow);
            }
        }
        break;
    }
    // The place's name on a plaque over the middle.
    const int width = SampleFrontEnd_TextWidth(r.title, 2) * 3 / 4;
    // The width was measured with 2 and cut to three quarters to match the 1.5 the title is drawn
    // with below, so change both together. A measured 200 gives 150, x0 of 245 and a plaque from
    // 235 to 405. It is painted last, over whatever the motif put there.
    const int x0 = (kPictureWidth - width) / 2;
    c.FillRect(x0 - 10, 6, x0 + width + 10, 34, shadow, 0.85);
    c.FillRect(x0 - 10, 6, x0 + width + 10, 8, r.accent, 0.6);
    c.FillRect(x0 - 10, 32, x0 + width + 10, 34, r.accent, 0.6);
    SampleFrontEnd_DrawCentredText(c, r.title, kPictureWidth / 2, 20, 1.5, 0.9, SampleRgb_Mix(r.accent, {255, 255, 255}, 0.3),
                                   1.0);
}

// A timber frame with the dark way through and a lamp over the lintel, as the route's doors have; half size for
// a room he stands in at half size.
void PaintDoor(SamplePictureCanvas& c, const Room& r)
{
    const double s = r.half ? 0.5 : 1.0;
    const double cx = DoorX(r) * kPixelsPerUnit;
    const int floorY = kFloorFromTop;
    // The frame is 52 units wide and 80 high, and half that at half size. Widths take the pixel
    // factor and heights don't. The three rectangles are nested, so they must be drawn from the
    // outside in: outline, timber, opening.
    const double halfWidth = 26 * s * kPixelsPerUnit, height = 80 * s;
    const double openHalf = 19 * s * kPixelsPerUnit, openHeight = 72 * s;
    c.FillRect(int(cx - halfWidth), int(floorY - height), int(cx + halfWidth), floorY, {60, 38, 20});
    c.FillRect(int(cx - halfWidth + 2), int(floorY - height + 2), int(cx + halfWidth - 2), floorY, {140, 96, 52});
    c.FillRect(int(cx - openHalf), int(floorY - openHeight), int(cx + openHalf), floorY, {14, 12, 10});
    c.Glow(cx, floorY - height - 6 * s, 16 * s, 10 * s, {255, 214, 120}, 0.6);
    c.FillEllipse(cx, floorY - height - 6 * s, 7 * s, 4 * s, {255, 214, 120});
}

// The order is walls, furniture, door, each covering what lies under it; the door last hides the
// stripe and bones at its foot.
RgbPicture RoomPicture(const Room& r)
{
    SamplePictureCanvas c(kPictureWidth, kPictureHeight);
    PaintWalls(c, r);
    PaintMotif(c, r);
    if (!Routed(r)) {
        PaintDoor(c, r); // the route's doors are painted with the others of the route
    }
    return c.Take();
}

// The bone vale: the bag tosses a bone to the right; the lever opens the way on and starts the count down to the
// rock fall; the bar meter over the lever fills in one pull and shows the time left.
void AddBoneValePuzzle(PathDescription* d)
{
    // The puzzle is placed by world constants of the route rather than from the room's row, so
    // moving the room's cell means moving these too.
    const int floor = kBoneValeFloorY;
    ThrowableDispenserRecord bag;
    bag.direction = 1;
    bag.speedX = 256; // a unit a frame: the bone rolls to rest two steps on
    bag.speedUp = 1280;
    bag.countPerHit = 3;
    d->records.push_back(PathRecord_Of(MapRecordType::BoneBag,
                                       WorldRect(kBoneValeBagX - 20, floor - 80, kBoneValeBagX + 20, floor - 40), bag));
    LeverRecord lever;
    lever.switchOp = 0;
    lever.onSound = 3;
    lever.offSound = 3;
    lever.switchId = kBoneValeSwitch;
    d->records.push_back(PathRecord_Of(
        MapRecordType::Lever, WorldRect(kBoneValeLeverX - 30, floor - 20, kBoneValeLeverX + 30, floor), lever));
    // Tied to the lever by sharing its switch number; both records must name the same one.
    BarMeterRecord meter;
    meter.switchId = kBoneValeSwitch;
    meter.activationsNeeded = 1;
    meter.countdownSeconds = kBoneValeCountdownSeconds;
    d->records.push_back(PathRecord_Of(
        MapRecordType::BarMeter, WorldRect(kBoneValeLeverX - 22, floor - 80, kBoneValeLeverX + 22, floor - 70), meter));
    // Its area runs from side wall to side wall, using the same inset as the collision lines.
    RockFallControllerRecord fall;
    fall.dropRocks = 1;
    fall.firstWait = 0;
    fall.interval = 12;
    fall.startOffset = 1;
    fall.spacing = 2;
    d->records.push_back(PathRecord_Of(MapRecordType::RockFallController,
                                       WorldRect(kBoneValeLeft + kWallInset, kBoneValeTop,
                                                 kBoneValeLeft + kViewWidth - kWallInset, kBoneValeTop + 240),
                                       fall));
}

// Builds the path under the archive's first level, while the route and puzzle tests still go by
// the room's own level.
PathDescription RoomPath(const Room& r, int bundleLevel)
{
    PathDescription d;
    d.level = bundleLevel;
    d.path = r.path;
    d.cameras.push_back({r.cellX, r.cellY, r.camera, {}});
    const int left = r.cellX * kCellWidth, top = r.cellY * kCellHeight, floor = top + kFloorFromTop;
    const auto line = [&](int x1, int y1, int x2, int y2, LineType type) {
        // Map coordinates are 16 bits wide, so a cell placed too far out on the grid would be cut
        // off silently by these casts.
        PathLineDesc pl{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
        pl.type = uint8_t(type);
        d.lines.push_back(pl);
    };
    // The floor and both walls must be of the same kind: a half-size hero is in the background and
    // gets the Bg types, a full-size one the plain types. The floor spans the whole view, and the
    // walls reach down to it.
    line(left, floor, left + kViewWidth, floor, r.half ? LineType::BgFloor : LineType::Floor);
    line(left + kWallInset, top + 20, left + kWallInset, floor, r.half ? LineType::BgWallA : LineType::WallA);
    line(left + kViewWidth - kWallInset, top + 20, left + kViewWidth - kWallInset, floor,
         r.half ? LineType::BgWallB : LineType::WallB);

    // Where a hero is made when none comes with him, as when the place is entered straight away (KIV_GOTO).
    if (!r.half) {
        // Spans 12 units to the left of the landing place and 8 to the right. With landX 110 in
        // the leftmost cell that is 98 to 118.
        d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart,
                                             WorldRect(left + r.landX - 12, floor - 30, left + r.landX + 8, floor)));
    }
    if (Routed(r)) {
        // The route supplies this room's exits, so the return below skips the checkpoint and door
        // that the other rooms get.
        SampleRoute_AddExits(&d);
        if (r.level == kBoneValeLevel && r.path == kBoneValePath) {
            AddBoneValePuzzle(&d);
        }
        return d;
    }
    const int landX = left + r.landX;
    d.records.push_back(PathRecord_Of(MapRecordType::Checkpoint,
                                      MapRect{int16_t(landX - 16), int16_t(floor - 60), int16_t(landX + 16),
                                              int16_t(floor)},
                                      CheckpointRecord{.scales = 0, .continuePoint = 1}));
    // doorId names this door, and targetDoorId the one he comes out of in the destination path.
    DoorRecord door;
    door.destinationLevel = r.onward.level;
    door.destinationPath = r.onward.path;
    door.destinationCamera = r.onward.camera;
    door.doorId = r.doorId;
    door.targetDoorId = r.onward.doorId;
    const int doorX = left + DoorX(r);
    // Halved for a half-size room just as PaintDoor halves its picture. The record, 40 by 70 at
    // full size, stays inside the painted frame of 52 by 80.
    const int halfWidth = r.half ? 10 : 20, height = r.half ? 35 : 70;
    d.records.push_back(PathRecord_Of(
        MapRecordType::Door,
        MapRect{int16_t(doorX - halfWidth), int16_t(floor - height), int16_t(doorX + halfWidth), int16_t(floor)}, door));
    return d;
}

struct ArchiveOf
{
    const char* file;
    // The first entry must be a real level, because it is used as an index into kLevelInfo without
    // a test.
    int levels[2]; // the levels reading it; the first one's table names the paths (0: none)
};
constexpr ArchiveOf kArchives[] = {
    {"pv.lvl", {3, 11}}, {"sv.lvl", {4, 7}}, {"ba.lvl", {6, 13}}, {"bw.lvl", {8, 14}}, {"br.lvl", {9, 0}},
};

} // namespace

const std::vector<std::string>& SampleListPlaces_Files()
{
    // Filled on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<std::string> kFiles = [] {
        std::vector<std::string> files;
        for (const ArchiveOf& a : kArchives) {
            files.emplace_back(a.file);
        }
        return files;
    }();
    return kFiles;
}

// Appends to the three lists without clearing them, so a caller may collect several archives.
// After a failure they can hold part of the work.
bool SampleListPlaces_Rooms(const std::string& file, std::vector<PathDescription>* paths, SampleFiles* cameras,
                            SampleFiles* art, std::string* error)
{
    const auto of = std::find_if(std::begin(kArchives), std::end(kArchives),
                                 [&](const ArchiveOf& a) { return file == a.file; });
    if (of == std::end(kArchives)) {
        return Fail(error, file + " is not an archive of the level list's places");
    }
    const int bundleLevel = of->levels[0];
    const LevelInfo& info = kLevelInfo[bundleLevel];
    // Marks where this call's cameras begin, so that earlier entries are left out of the exit
    // painting.
    const size_t first = cameras->size();
    for (const Room& r : kRooms) {
        // An archive with a single level has 0 as its second, which matches no row in kRooms.
        if (r.level != of->levels[0] && r.level != of->levels[1]) {
            continue;
        }
        paths->push_back(RoomPath(r, bundleLevel));
        std::vector<uint8_t> bytes = CameraEncoder_CameraFile(RoomPicture(r), r.path, r.camera);
        if (bytes.empty()) {
            return Fail(error, std::string("the level list's room ") + r.title + " was not encoded");
        }
        // The name uses the first level's code, so two levels sharing an archive need different
        // path numbers: 1 and 13 for "pv.lvl", for example.
        cameras->push_back({CameraEncoder_FileName(info.code, r.path, r.camera), std::move(bytes)});
    }
    // Moves this call's cameras into a list of their own, because the exit painter should get only
    // those. The emptied entries are cut off by the resize, and the painted files are put back
    // after it.
    SampleFiles own(std::make_move_iterator(cameras->begin() + ptrdiff_t(first)),
                    std::make_move_iterator(cameras->end()));
    cameras->resize(first);
    if (!SampleRoute_PaintExits(bundleLevel, &own, error)) {
        return false;
    }
    cameras->insert(cameras->end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    // The tombs' doors read the works' sheet; the brewery, the barracks and the bone vale have their own.
    if ((bundleLevel == 3 || bundleLevel == 4) && !SampleDoorSheets_Works(art, error)) {
        return false;
    }
    if (bundleLevel == 9 && !SampleDoorSheets_Brewery(art, error)) {
        return false;
    }
    if (bundleLevel == 6 && !SampleDoorSheets_Barracks(art, error)) {
        return false;
    }
    // The bone vale needs art for its rock fall besides its door sheet; AddBoneValePuzzle places
    // the record that goes with it.
    if (bundleLevel == 8 &&
        (!SampleDoorSheets_BoneVale(art, error) || !SampleRocks_FallingBonesArt(art, error))) {
        return false;
    }
    return true;
}

// Gathers everything into one list before packing. The output is written only at the very end, so
// it is unchanged when any step fails.
bool SampleListPlaces_Archive(const std::string& file, const SampleSoundSet& sound, const SampleFiles& playArt,
                              std::vector<uint8_t>* out, std::string* error)
{
    std::vector<PathDescription> paths;
    SampleFiles files, art;
    if (!SampleListPlaces_Rooms(file, &paths, &files, &art, error)) {
        return false;
    }
    // No test for a missing entry is needed: SampleListPlaces_Rooms searched the same table and
    // has already failed for an unknown name.
    const ArchiveOf* of = std::find_if(std::begin(kArchives), std::end(kArchives),
                                       [&](const ArchiveOf& a) { return file == a.file; });
    const int bundleLevel = of->levels[0];
    const LevelInfo& info = kLevelInfo[bundleLevel];
    std::vector<uint8_t> bundle;
    if (!PathWriter_WriteBundle(bundleLevel, paths, &bundle, error)) {
        return false;
    }
    files.push_back({info.pathBundle, std::move(bundle)});
    // The play art belongs to the caller and is copied; the rooms' own art is local and can be
    // moved.
    files.insert(files.end(), playArt.begin(), playArt.end());
    files.insert(files.end(), std::make_move_iterator(art.begin()), std::make_move_iterator(art.end()));
    // The mines' bank and tunes under each reading level's names; the shared bank once.
    const LevelInfo& mines = kLevelInfo[1];
    // Stops at the 0 that marks an absent second level. For "pv.lvl" it runs for levels 3 and 11.
    for (size_t i = 0; i < std::size(of->levels) && of->levels[i] != 0; ++i) {
        const LevelInfo& as = kLevelInfo[of->levels[i]];
        for (const SampleFile& f : sound.mines) {
            std::string name = f.name;
            if (name == mines.soundBanks[0].headerFile) {
                name = as.soundBanks[0].headerFile;
            } else if (name == mines.soundBanks[0].bodyFile) {
                name = as.soundBanks[0].bodyFile;
            } else if (name == mines.sequenceBundle) {
                name = as.sequenceBundle;
            } else if (i > 0) {
                // Files that keep their name go in with the first level only, or the archive would
                // hold them twice. The three renamed ones go in once for each level.
                continue;
            }
            // The bytes are copied, since the same sound set is read again for the next level.
            files.push_back({name, f.bytes});
        }
    }
    if (!SampleFrontEnd_Mines(&files, error)) {
        return false;
    }
    LvlArchiveWriter archive;
    // The list is complete by now and isn't changed until the archive's bytes have been taken.
    for (const SampleFile& f : files) {
        if (!archive.AddView(f.name, f.bytes)) {
            return Fail(error, file + " is full at " + f.name);
        }
    }
    *out = archive.Bytes();
    return true;
}
