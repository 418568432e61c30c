// The sample mines' portals, the deep mine of path 2 with its wheel and door, and the art of the blasts, the
// portal and the wheel, drawn by code at the frame-set offsets their classes read.
#include "tools/mksample/SampleMechanisms.h"
#include "engine/world/records/BirdPortalExitRecord.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleFrontEndDemos.h"

#include "engine/render/FrameCodec.h"
#include "engine/render/Vram.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/BirdPortalRecord.h"
#include "engine/world/records/DoorRecord.h"
#include "engine/world/records/WorkWheelRecord.h"
#include "hero/Kiv.h"
#include "hero/KivAnimTable.h"
#include "tools/datakit/AnimWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleArtCanvas.h"
#include "tools/mksample/SampleEffectsArt.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SampleHeroArt.h"
#include "tools/mksample/SampleMech3.h"
#include "tools/mksample/SampleParticleArt.h"
#include "tools/mksample/SamplePictureCanvas.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace sample;

namespace {

// ---- Records ----

MapRect Standing(int x, int floorY, int halfWidth, int height)
{
    // The rectangle is centred on x with its bottom edge at floorY: a half width of 20 and a
    // height of 60 give 40 by 60. Results are narrowed to 16 bits unchecked.
    return MapRect{int16_t(x - halfWidth), int16_t(floorY - height), int16_t(x + halfWidth), int16_t(floorY)};
}

// Makes a portal to another path of level 1. Side 0 is the one jumped into walking left, side 1
// walking right. It names only a path and a camera, so a matching PortalExit has to stand in that
// camera.
PathRecordDesc TravelPortal(int x, int floorY, int16_t side, int16_t toPath, int16_t toCamera)
{
    BirdPortalRecord r;
    r.side = side;
    r.destinationLevel = 1;
    r.destinationPath = toPath;
    r.destinationCamera = toCamera;
    r.kind = 0;
    r.appearSwitch = 1; // switch 1 always reads on
    // The floor is passed 5 lower than it is, so the area runs from 55 above the floor to 5 below
    // it. PortalExit uses the same rectangle.
    return PathRecord_Of(MapRecordType::BirdPortal, Standing(x, floorY + 5, 20, 60), r);
}

PathRecordDesc PortalExit(int x, int floorY, int16_t side)
{
    // The exit's side goes with that of the portal leading to it: both are 0 on the way into the
    // deep mine and both 1 on the way back.
    return PathRecord_Of(MapRecordType::BirdPortalExit, Standing(x, floorY + 5, 20, 60),
                         BirdPortalExitRecord{.side = side, .scale = 0});
}

int DeepCellLeft(int camera)
{
    // Cameras count from 1, so camera 1 starts at 0 and camera 3 at two cell widths.
    return (camera - 1) * kCellWidth;
}

// ---- Pictures of the deep mine: blue-grey rock with glowing crystals ----

double Crystal(double wx, double wy)
{
    // Each entry is a centre in world units and a half width. The half height is 1.6 times that,
    // so the first crystal reaches 14 sideways and 22.4 up and down.
    static constexpr double kCrystals[][3] = {{70, 330, 14},  {260, 350, 10}, {430, 320, 12}, {590, 345, 9},
                                              {820, 325, 13}, {1040, 340, 11}, {180, 420, 7},  {880, 415, 8}};
    double glow = 0;
    for (const auto& c : kCrystals) {
        const double dx = (wx - c[0]) / c[2], dy = (wy - c[1]) / (c[2] * 1.6);
        // Adding the two distances, not their squares, gives the crystals their diamond shape.
        const double d = std::abs(dx) + std::abs(dy);
        if (d < 1.0) {
            // Inside, the result runs from just over 1 at the edge to 2 at the centre. Outside, d
            // is at least 1, so the glow is at most 0.35 / 2 = 0.175. The gap between the two
            // ranges is what lets DeepPixel tell crystal from glow by testing against 1.
            return 2.0 - d; // inside the crystal
        }
        // The strongest glow wins instead of the sum, so crystals close together do not brighten
        // the rock beyond that limit.
        glow = std::max(glow, 0.35 / (1.0 + d * d));
    }
    return glow;
}

// Colours one point of the deep mine by testing from front to back and returning at the first
// match: walls, floor, ceiling, door, wheel post, portal rings, then crystals over the back wall.
// Moving a test changes what covers what.
SampleRgb DeepPixel(double wx, double wy, double n)
{
    // Points come in world units, so the ceiling is measured from the top of this row of the grid
    // and not from 0.
    const int top = kDeepRow * kCellHeight;
    SampleRgb rock = SampleRgb_Mix({34, 40, 56}, {78, 88, 110}, std::floor(n * 5.0) / 4.0);
    if (wx < kDeepLeftWallX || wx >= kDeepRightWallX) {
        return SampleRgb_Scale(rock, 1.2);
    }
    if (wy >= kDeepFloorY) {
        if (wy < kDeepFloorY + 2) {
            return {150, 170, 190};
        }
        // The rock darkens with depth, from 0.9 of its shade at the floor to 0.5 at 40 units
        // below.
        return SampleRgb_Scale(rock, 0.9 - 0.4 * (wy - kDeepFloorY) / 40.0);
    }
    // The ragged edge depends on the world x alone, so the ceiling meets itself where two cameras
    // join.
    if (wy < top + 24 + 10 * SampleNoise_Value(61, wx / 50.0, 0.5)) {
        return SampleRgb_Scale(rock, 0.7); // the ceiling
    }
    // The door's stone frame and dark opening.
    if (std::abs(wx - kDeepDoorX) < 26 && wy > kDeepFloorY - 78) {
        // The opening is 40 wide and 72 high within a frame 6 thick. The door's record is 40 by 70
        // at the same x, so change the two together.
        if (std::abs(wx - kDeepDoorX) < 20 && wy > kDeepFloorY - 72) {
            return {12, 12, 18};
        }
        return {120, 116, 110};
    }
    // The wheel's post and mount.
    if (std::abs(wx - kDeepWheelX) < 3 && wy > kDeepFloorY - 52) {
        return {110, 74, 40};
    }
    // A ring of pale stones where the portals stand.
    for (int px : {kDeepExitX, kDeepPortalX}) {
        // An upright ellipse, 26 by 52, centred 50 above the floor. The band from 0.86 to 1 of its
        // radius is the ring, about 3.6 thick at the sides.
        const double dx = (wx - px) / 26.0, dy = (wy - (kDeepFloorY - 50)) / 52.0;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d > 0.86 && d < 1.0 && wy < kDeepFloorY) {
            return {170, 160, 140};
        }
    }
    // The back wall is dimmed so that the full-strength rock of the side walls stands out from it.
    SampleRgb back = SampleRgb_Scale(rock, 0.75);
    const double c = Crystal(wx, wy);
    if (c >= 1.0) {
        return SampleRgb_Mix({60, 160, 200}, {200, 250, 255}, std::min(1.0, c - 1.0));
    }
    // With c at most 0.175 here, the blue is only a faint tint that fades with distance.
    return SampleRgb_Mix(back, {80, 200, 230}, c);
}

RgbPicture DeepPicture(int camera)
{
    return SampleCamera_Picture(DeepCellLeft(camera), kDeepRow * kCellHeight, {53, 40.0, 28.0, 3}, DeepPixel);
}

// ---- Art ----

using Frame = ArtFrame;
using Set = ArtSet;

// Spreads the stops evenly over entries 1 to count - 1 and leaves entry 0 at 0 for the undrawn
// parts. It needs at least two stops and a count of at least 3, since it divides by count - 2.
// With 16 entries and three stops, entry 1 is the first stop, entry 8 the middle one (7 / 14 * 2 =
// 1) and entry 15 the last.
std::vector<uint16_t> Ramp(int count, std::initializer_list<SampleRgb> stops, bool semi)
{
    std::vector<SampleRgb> s(stops);
    std::vector<uint16_t> colours(size_t(count), 0);
    for (int i = 1; i < count; ++i) {
        const double t = double(i - 1) / (count - 2) * double(s.size() - 1);
        // The last entry lands exactly on the last stop; holding k at the last pair keeps s[k + 1]
        // inside the list and gives a full mix there.
        const size_t k = std::min(size_t(t), s.size() - 2);
        const SampleRgb c = SampleRgb_Mix(s[k], s[k + 1], t - double(k));
        colours[size_t(i)] = Palette_PackColour(c.r, c.g, c.b, semi ? 1 : 0);
    }
    return colours;
}

// Builds the bytes of one animation without filing them, so that AddFile can bundle several under
// one name. Each has a single palette, which is why the portal's parts in different colours are
// built apart.
bool MakeAnim(const char* name, int bitsPerPixel, FrameCompression kind, const std::vector<uint16_t>& palette,
              std::vector<Set> sets, std::vector<uint8_t>* out, std::string* error)
{
    return SampleAnim_Build(ArtAnim{name, bitsPerPixel, kind, palette, std::move(sets)}, out, error);
}

// Writes one resource file holding each animation as an 'Anim' under its id, and adds it to the
// end of the list.
void AddFile(SampleFiles* out, const char* name, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& anims)
{
    ResourceFileWriter file;
    for (const auto& [id, bytes] : anims) {
        file.Add("Anim", id, bytes);
    }
    out->push_back({name, file.Bytes()});
}

// A fire ball: a billowing core that flares, then cools to embers and smoke; values 1-63 of the fire ramp.
Set Blast(uint32_t offset, int w, int h, int frames, uint32_t seed, bool fromFloor)
{
    Set s{offset, 1, false, {}};
    for (int f = 0; f < frames; ++f) {
        SampleCanvas c(w, h);
        // Full size comes after 40 per cent of the frames: with 14, the first is at 1 / 5.6 of its
        // growth and the sixth is the first at full size.
        const double grow = std::min(1.0, (f + 1) / (frames * 0.4));
        // Full heat lasts through the fourth frame, as f = 3 still gives 1, then falls evenly: the
        // last of 14 frames has 1 - 10 / 12, about 0.17. The 0.15 keeps a longer blast from going
        // out entirely.
        const double heat = f < 3 ? 1.0 : std::max(0.15, 1.0 - (f - 3) / double(frames - 2));
        // A blast from the floor is the upper half of an ellipse: its centre is on the bottom row
        // and it may use the whole height. The other kind is centred and gets half of it.
        const double rx = (w / 2 - 2) * (0.3 + 0.7 * grow), ry = (fromFloor ? h - 2 : h / 2 - 2) * (0.3 + 0.7 * grow);
        const double cx = w / 2.0, cy = fromFloor ? h - 1.0 : h / 2.0;
        std::vector<double> xs(static_cast<size_t>(w)), billows(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x) {
            xs[size_t(x)] = x / 9.0;
        }
        for (int y = 0; y < h; ++y) {
            // The seed moves on with each frame, so the billows change from one to the next, yet
            // the same seed gives the same art on every build. Noise is read a row at a time into
            // a buffer as wide as the frame.
            SampleNoise_FractalRow(seed + uint32_t(f), xs.data(), w, y / 7.0, 3, billows.data());
            for (int x = 0; x < w; ++x) {
                const double dx = (x - cx) / rx, dy = (y - cy) / ry;
                const double billow = billows[size_t(x)];
                // Noise above a half pulls a point inward and noise below it pushes the point out,
                // which makes the edge ragged.
                const double d = std::sqrt(dx * dx + dy * dy) - 0.35 * (billow - 0.5);
                if (d >= 1.0) {
                    continue;
                }
                const double v = (1.0 - d) * 1.4 * heat + 0.25 * billow * heat;
                // The brightest points go past the ramp and are held at 63. The lower limit of 1
                // keeps cooled smoke from becoming entry 0, which the ramp leaves empty.
                c.Put(x, y, uint8_t(std::clamp(int(v * 62.0), 1, 63)));
            }
        }
        // The origin puts the animation's point at the bottom of a floor blast and at the middle
        // of the other kind.
        s.frames.push_back({std::move(c), {int16_t(-w / 2), int16_t(fromFloor ? -h : -h / 2)}});
    }
    return s;
}

// A glowing lens of the portal half, size 0-1 of its frame; values of the 16-entry glow ramp.
SampleCanvas Lens(double size, int shimmer)
{
    SampleCanvas c(32, 18);
    const double rx = 15 * size, ry = 8 * size;
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The lower limit of 0.5 on the radii keeps a size of 0 from dividing by zero.
            const double dx = (x - 15.5) / std::max(rx, 0.5), dy = (y - 8.5) / std::max(ry, 0.5);
            const double d = dx * dx + dy * dy;
            if (d < 1.0) {
                // Every seventh diagonal is two steps darker, and each step of shimmer shifts the
                // diagonals by 3, so they seem to run across the lens.
                const int wave = ((x + y + shimmer * 3) % 7 == 0) ? 2 : 0;
                // The value falls from 14 near the middle to 4 at the rim, or 2 on a dark
                // diagonal.
                c.Put(x, y, uint8_t(std::clamp(int(15 - d * 11) - wave, 1, 15)));
            }
        }
    }
    return c;
}

// A small white bird with its wings up or down, rising up the 69-high frame.
SampleCanvas RisingBird(int f)
{
    SampleCanvas c(32, 69);
    // The bird climbs 7 rows a frame, from row 60 to row 11 over the eight frames used. The
    // caller's origin of -60 puts its start on the animation's point.
    const int y = 60 - f * 7;
    c.Ellipse(16, y, 4, 2, 12);
    c.Ellipse(19, y - 2, 2, 2, 14);
    // Rows count downward, so odd frames have the wings up and even ones down.
    const int tip = (f & 1) ? y - 6 : y + 4;
    c.Line(14, y, 5, tip, 0, 13);
    c.Line(18, y, 27, tip, 0, 13);
    return c;
}

// A burst of light: rays and a round core.
SampleCanvas Burst(int w, int h, double size)
{
    SampleCanvas c(w, h);
    const int cx = w / 2, cy = h / 2;
    for (int r = 0; r < 8; ++r) {
        const double a = r * 3.14159265 / 4;
        // The rays end on an ellipse fitted to the frame, not a circle, and size shortens them all
        // alike.
        c.Line(cx, cy, cx + int(std::cos(a) * w / 2 * size), cy + int(std::sin(a) * h / 2 * size), 0, 9);
    }
    // The core is drawn from its largest ellipse to its smallest, each brighter than the one
    // before. The other way round, the dim outer ones would cover the bright centre. At full size
    // it starts at k = 14 with value 1 and ends at k = 1 with value 14.
    for (int k = int(12 * size) + 2; k > 0; --k) {
        c.Ellipse(cx, cy, k * 2, k, uint8_t(std::clamp(15 - k, 1, 15)));
    }
    return c;
}

// The work wheel from the front: a rim, a hub and four spokes at the angle.
SampleCanvas Wheel(double angle)
{
    SampleCanvas c(49, 24);
    c.Ellipse(24, 11, 23, 11, 6);
    // Value 0 clears the inside of the disc so that only a rim is left. It has to come before the
    // spokes and the hub, or it would wipe them out.
    c.Ellipse(24, 11, 20, 9, 0);
    for (int k = 0; k < 4; ++k) {
        const double a = angle + k * 3.14159265 / 2;
        c.Line(24, 11, 24 + int(std::cos(a) * 21), 11 + int(std::sin(a) * 10), 0, 10);
    }
    c.Ellipse(24, 11, 4, 2, 13);
    c.Put(24 + int(std::cos(angle) * 21), 11 + int(std::sin(angle) * 10), 15); // a handle to see it turn
    return c;
}

} // namespace

// Adds to a description the caller has already begun. The portal names camera 1 of the deep path,
// where SampleMechanisms_DeepPath puts its exit, and the exit here serves the portal in that
// path's camera 3.
void SampleMechanisms_AddMinesRecords(PathDescription* d)
{
    // Gallery camera 9: a portal the hero walking left jumps into; camera 10: where the way back opens.
    d->records.push_back(TravelPortal(kMinesPortalX, kMinesGalleryY, 0, kDeepPath, 1));
    d->records.push_back(PortalExit(kMinesReturnExitX, kMinesGalleryY, 1));
}

PathDescription SampleMechanisms_DeepPath()
{
    PathDescription d = SampleHall_Path(kDeepPath, kDeepCameras, kDeepRow, kDeepFloorY, kDeepLeftWallX, kDeepRightWallX);

    // Camera 1: the exit he comes out of, facing right.
    d.records.push_back(PortalExit(kDeepExitX, kDeepFloorY, 0));
    // Camera 2: the wheel turns switch 11 on once turned for a second; the door opens on it and leads to the
    // workshop's first camera.
    WorkWheelRecord wheel;
    // The wheel and the door below share this switch id, and that is all that links them.
    wheel.switchId = kDeepWheelSwitch;
    wheel.threshold = kDeepWheelThreshold;
    d.records.push_back(PathRecord_Of(MapRecordType::WorkWheel, Standing(kDeepWheelX, kDeepFloorY, 20, 10), wheel));
    DoorRecord door;
    door.destinationLevel = 1;
    // Camera and door id must fit the workshop: its entry door has id 33 and stands at x = 112 in
    // camera 1.
    door.destinationPath = int16_t(kShopPath);
    door.destinationCamera = 1;
    door.doorId = kDeepDoorId;
    door.switchId = kDeepWheelSwitch;
    door.openWhenOn = 1;
    door.targetDoorId = kShopEntryDoorId;
    d.records.push_back(PathRecord_Of(MapRecordType::Door, Standing(kDeepDoorX, kDeepFloorY, 20, 70), door));
    // Camera 3: the portal back to the gallery, jumped into walking right.
    d.records.push_back(TravelPortal(kDeepPortalX, kDeepFloorY, 1, 1, int16_t(kMinesReturnCamera)));
    SampleDemos_AddPlayerRecords(&d);
    return d;
}

bool SampleMechanisms_AddDeepCameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "MI", kDeepPath, kDeepCameras, DeepPicture, "deep mine", error);
}

// Builds every animation in memory first and adds files only when all have succeeded, so a failure
// leaves the caller's list as it was.
bool SampleMechanisms_AddArt(SampleFiles* out, std::string* error)
{
    // The fire ramp has 64 entries, for the values 1 to 63 that Blast draws, and so needs 8 bits
    // per pixel. The 16-entry ramps go with the 4-bit animations.
    const std::vector<uint16_t> fire =
        Ramp(64, {{60, 10, 0}, {190, 50, 0}, {250, 140, 20}, {255, 230, 120}, {255, 255, 240}}, true);
    const std::vector<uint16_t> glow = Ramp(16, {{80, 40, 20}, {230, 170, 110}, {255, 250, 230}}, true);
    const std::vector<uint16_t> white = Ramp(16, {{60, 60, 70}, {200, 210, 230}, {255, 255, 255}}, true);
    const std::vector<uint16_t> wood = Ramp(16, {{50, 30, 14}, {140, 92, 48}, {230, 200, 150}}, false);

    std::vector<uint8_t> big, small, bomb, handling, half, birds, perching, flash, wheel, rubble;
    Set opening{4144, 1, false, {}}, open{4068, 2, true, {}}, closing{4168, 1, false, {}};
    for (int f = 0; f < 4; ++f) {
        // Opening grows through sizes 0.25, 0.5, 0.75 and 1. Closing starts at full size and
        // shrinks to 0.34, so both meet the full-size open set without a jump.
        opening.frames.push_back({Lens(0.25 + 0.25 * f, 0), {-16, -9}});
        closing.frames.push_back({Lens(1.0 - 0.22 * f, 0), {-16, -9}});
    }
    for (int f = 0; f < 6; ++f) {
        open.frames.push_back({Lens(1.0, f), {-16, -9}});
    }
    Set rising{4256, 1, false, {}};
    for (int f = 0; f < 8; ++f) {
        rising.frames.push_back({RisingBird(f), {-16, -60}});
    }
    Set burst{13576, 1, false, {}};
    for (int f = 0; f < 5; ++f) {
        // The sizes run 0.5, 1, 0.75, 0.5, 0.25: a quick flare and a slower fade.
        burst.frames.push_back({Burst(145, 74, f < 2 ? 0.5 + 0.5 * f : 1.0 - 0.25 * (f - 1)), {-72, -37}});
    }
    Set still{2716, 1, false, {{Wheel(0), {-24, -60}}}};
    Set turning{2728, 2, true, {}};
    for (int f = 0; f < 8; ++f) {
        // Eight steps of a sixteenth of a half turn make a quarter turn. With four spokes a
        // quarter turn apart, the spokes after the last frame fall where they began.
        turning.frames.push_back({Wheel(f * 3.14159265 / 16), {-24, -60}});
    }
    // The chain stops at the first failure. The numbers given to Blast are the set's offset,
    // width, height, frame count and noise seed, and the flag marks the one that rises from the
    // floor.
    if (!MakeAnim("EXPLO2.BAN", 8, FrameCompression::Runs6, fire, {Blast(51156, 202, 91, 14, 71, false)}, &big,
                  error) ||
        !MakeAnim("SMEXP.BAN", 8, FrameCompression::Runs6, fire, {Blast(14108, 99, 46, 12, 83, false)}, &small,
                  error) ||
        !MakeAnim("EXPLODE.BND", 8, FrameCompression::Runs6, fire, {Blast(51588, 214, 49, 10, 97, true)}, &bomb,
                  error) ||
        // 'Anim' 13 of the bundle is the hero's bomb handling, which no file of his own brings into a place.
        !SampleHero_SetData(KivAnimSet_ForMotion(KivMotion::HandleBomb), &handling, error) ||
        !MakeAnim("PORTAL.BND", 4, FrameCompression::Raw, glow, {opening, open, closing}, &half, error) ||
        !MakeAnim("PORTAL.BND", 4, FrameCompression::Raw, white, {rising}, &birds, error) ||
        !MakeAnim("PORTAL.BND", 4, FrameCompression::Raw, white, {burst}, &flash, error) ||
        !MakeAnim("WORKWHEL.BAN", 4, FrameCompression::Raw, wood, {still, turning}, &wheel, error) ||
        !SampleParticleArt_Rubble(&rubble, error) || !SampleEffectsArt_BirdAnim(&perching, error)) {
        return false;
    }
    AddFile(out, "EXPLO2.BAN", {{301, std::move(big)}});
    AddFile(out, "SMEXP.BAN", {{372, std::move(small)}});
    AddFile(out, "EXPLODE.BND", {{13, std::move(handling)}, {300, std::move(bomb)}, {1105, std::move(rubble)}});
    // The portal's perched birds (60) come with it, for a camera the hero has not brought them to.
    AddFile(out, "PORTAL.BND",
            {{313, std::move(half)}, {60, std::move(perching)}, {351, std::move(birds)}, {353, std::move(flash)}});
    AddFile(out, "WORKWHEL.BAN", {{320, std::move(wheel)}});
    return true;
}
