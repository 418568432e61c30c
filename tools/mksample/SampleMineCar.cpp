/*
 * Builds the car run: its collision lines and map records, its camera pictures, and the art for
 * the car, the destroyer form and the bolt. The path and the picture code read the same position
 * constants, so a floor or wall moved there moves in both. Pictures are worked out point by point
 * in world units. The car and spark are drawn on canvases, while the destroyer is posed on a rig.
 * The path, the cameras and the art are made by separate calls that share no state and can run in
 * any order.
 */
#include "tools/mksample/SampleMineCar.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/BirdPortalRecord.h"
#include "engine/world/records/LandMineRecord.h"
#include "engine/world/records/MineCarRecord.h"
#include "hero/MineCar.h"
#include "hero/Vantaxis.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SampleHeroArt.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SamplePictureCanvas.h"
#include "tools/mksample/SampleSentries.h"

#include <cmath>

using namespace sample;

namespace {

// Palette entries of SamplePalette_Small: 1 ink, 2-8 ramp A (rusty iron) dark to light, 9-15 ramp B (steel).
constexpr uint8_t kInk = 1, kRust = 2, kSteel = 9;

constexpr int kCarWidth = 120, kBodyHeight = 46, kFrontHeight = 30;

PathLineDesc Line(int x1, int y1, int x2, int y2, LineType type)
{
    PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
    l.type = uint8_t(type);
    return l;
}

// The tub seen from the side: its dark inside and back rim behind the rider; tilted up or down on a wall.
ArtFrame Body(bool occupied, int tilt)
{
    SampleCanvas c(kCarWidth, kBodyHeight);
    c.ShadedRect(6, 10, kCarWidth - 7, kBodyHeight - 8, kRust + 1, 4);
    // Tilt takes a row off the rim at top and bottom: rows 6 to 11 at 0, rows 7 to 10 at 1.
    // Swapping the two makes the rim shake as the car drives.
    c.Rect(2, 6 + tilt, kCarWidth - 3, 11 - tilt, uint8_t(kSteel + 5));
    if (occupied) {
        c.Rect(20, 12, kCarWidth - 21, 16, uint8_t(kRust + 1)); // the rider's shadow inside
    }
    c.Outline(kInk);
    // The offset puts the origin at the bottom middle, as in Front, so body and front line up when
    // drawn at one point.
    return {std::move(c), {int16_t(-kCarWidth / 2), int16_t(-kBodyHeight)}};
}

// The front panel with its rivets and two wheels; the spokes turn with the frame.
ArtFrame Front(int spoke)
{
    SampleCanvas c(kCarWidth, kFrontHeight);
    c.ShadedRect(4, 2, kCarWidth - 5, kFrontHeight - 12, kRust + 2, 5);
    c.Rect(4, 2, kCarWidth - 5, 4, uint8_t(kSteel + 5));
    // Seven rivets fit, at x 12 to 108, in a row near each edge of the panel.
    for (int rx = 12; rx < kCarWidth - 8; rx += 16) {
        c.Put(rx, 5, uint8_t(kSteel + 6));
        c.Put(rx, kFrontHeight - 15, uint8_t(kSteel + 6));
    }
    for (int wx : {26, kCarWidth - 27}) {
        // A wheel centred on row 21 with a radius of 8 touches row 29, the last of the frame.
        const int wy = kFrontHeight - 9;
        c.ShadedEllipse(wx, wy, 11, 8, kSteel, 4);
        c.Ellipse(wx, wy, 3, 2, uint8_t(kSteel + 6));
        // The step is an eighth of a turn. The spoke is a full line through the hub and looks the
        // same after half a turn, so four frames close the cycle without a jump.
        const double a = spoke * 0.785398;
        c.Line(wx - int(std::lround(9 * std::cos(a))), wy - int(std::lround(6 * std::sin(a))),
               wx + int(std::lround(9 * std::cos(a))), wy + int(std::lround(6 * std::sin(a))), 0, kInk);
    }
    c.Outline(kInk);
    return {std::move(c), {int16_t(-kCarWidth / 2), int16_t(-kFrontHeight)}};
}

// ---- The destroyer form: a tall blue figure with a crackling golden crest, arms raised to cast ----

RigBody VantaxisBody()
{
    using namespace sample_colour;
    RigBody b;
    b.thigh = 15;
    b.shin = 15;
    b.upperArm = 13;
    b.forearm = 12;
    b.torso = 19;
    b.headRadius = 10;
    b.chestRadius = 11;
    b.skin = kBlue;
    b.hair = kGold;
    b.shirt = kStone;
    b.trousers = kStone;
    b.shoes = kGold;
    b.ink = kInk;
    b.face = {kInk, kWhite, kRed, kMouth, kTongue, kGold};
    b.xStretch16 = 28;
    // The two crest sticks stand at 160 and 200, evenly to either side of 180, which keeps the
    // crest symmetric.
    b.extras = {{RigAttach::Head, RigShape::Stick, 160, -1, 12, 2, kGold},
                {RigAttach::Head, RigShape::Stick, 200, -1, 12, 2, kGold}};
    return b;
}

// Starts the appearing motion and ends the leaving one, so the form rises from and sinks back into
// the same crouch.
RigPose Crouched()
{
    RigPose p;
    p.y = 14;
    p.lean = 30;
    p.legBack = {60, -110};
    p.legFront = {70, -120};
    p.armBack = {20, 40};
    p.armFront = {30, 40};
    p.face.eyes = RigEyes::Shut;
    return p;
}

// Sway is added to one arm and taken from the other, so they move against each other: 20 turns 150
// and 165 into 170 and 145.
RigPose Casting(int sway)
{
    RigPose p;
    p.lean = -5;
    p.head = -10;
    p.armBack = {int16_t(150 + sway), 20};
    p.armFront = {int16_t(165 - sway), 15};
    p.legBack = {-12, 0};
    p.legFront = {12, 0};
    p.face.eyes = RigEyes::Wide;
    p.face.brow = RigBrow::Cross;
    p.face.mouth = RigMouth::Teeth;
    return p;
}

bool VantaxisArt(std::vector<uint8_t>* out, std::string* error)
{
    const PoseRig rig{VantaxisBody()};
    // The appearing set has 7 frames and the seeking one 26: their frame tables abut.
    RigMotion appear{uint32_t(kVantaxisAppearSet), 7, {{0, Crouched()}, {6, Casting(0)}}, false, 2};
    // Frames 0 and 25 hold the same pose, so the loop closes; it is also where the appearing set
    // ends and the leaving set begins, so the sets join without a jump.
    RigMotion seek{uint32_t(kVantaxisSeekSet), 26, {{0, Casting(0)}, {13, Casting(20)}, {25, Casting(0)}}, true, 1};
    RigMotion leave{uint32_t(kVantaxisLeaveSet), 8, {{0, Casting(0)}, {7, Crouched()}}, false, 2};
    ArtAnim art{"VANTAXIS", 8, FrameCompression::Lz, SamplePalette_Character(false), {}};
    art.sets = {rig.Render(appear), rig.Render(seek), rig.Render(leave)};
    return SampleAnim_Build(art, out, error);
}

// The bolt's piece: a small white-blue spark; the waving bolt's set flickers between two.
bool SparkArt(std::vector<uint8_t>* out, std::string* error)
{
    const std::vector<uint16_t> glow =
        SamplePalette_Small({20, 40, 160}, {220, 235, 255}, {60, 20, 140}, {240, 200, 255}, false);
    const auto spark = [](int r) {
        SampleCanvas c(12, 8);
        // kSteel - 7 is entry 2, the start of ramp A, and seven shades use that ramp up to entry
        // 8. A size of 4 gives radii of 5 and 3, a size of 3 gives 4 and 2.
        c.ShadedEllipse(6, 4, r + 1, r / 2 + 1, kSteel - 7, 7);
        return ArtFrame{std::move(c), {-6, -4}};
    };
    ArtAnim art{"SPLINE", 8, FrameCompression::Lz, glow, {}};
    art.sets = {{276, 1, true, {spark(4)}}, {288, 1, true, {spark(4), spark(3)}}};
    return SampleAnim_Build(art, out, error);
}

// ---- The pictures: a timbered mine gallery, rails along the floor, up the wall and along the ledge ----

bool NearTrack(double wx, double wy)
{
    // The rails lie on the open side of each surface: 3 units above the floor and the ledge, 4
    // units left of the climb. They follow the drawn ground, not the track lines of the path,
    // which run higher.
    const bool floor = wy >= kCarFloorY - 3 && wy < kCarFloorY && wx < kCarWallX;
    const bool wall = wx >= kCarWallX - 4 && wx < kCarWallX && wy >= kCarLedgeY && wy < kCarFloorY;
    const bool ledge = wy >= kCarLedgeY - 3 && wy < kCarLedgeY && wx >= kCarWallX && wx < kCarTrackEndX;
    return floor || wall || ledge;
}

SampleRgb CarPixel(double wx, double wy, double n)
{
    const int top = kCarRow * kCellHeight;
    // Rounding down turns the noise into flat steps of rock: for n from 0 up to just under 1 there
    // are five tones, and 0.5 gives the middle one.
    const SampleRgb rock = SampleRgb_Mix({48, 40, 34}, {104, 90, 74}, std::floor(n * 5.0) / 4.0);
    // Tested first, so that the rails pass in front of the timber props.
    if (NearTrack(wx, wy)) {
        return SampleRgb{170, 170, 180};
    }
    // The side walls and roof come before the ground test, so they stay dark rock all the way
    // down. The 20 units of roof match the top of the wall lines in SampleMineCar_Path.
    if (wx < kCarLeftWallX || wx >= kCarRightWallX || wy < top + 20) {
        return SampleRgb_Scale(rock, 0.7);
    }
    // The ground is higher right of the climb: at y 400 a point at x 500 is solid, while one at x
    // 400 is open.
    const bool solidBelow = (wy >= kCarFloorY) || (wx >= kCarWallX && wy >= kCarLedgeY);
    if (solidBelow) {
        const double d = SampleNoise_Value(59, wx / 5.0, wy / 4.0);
        return SampleRgb_Mix({58, 44, 30}, {100, 80, 56}, d);
    }
    // Timber props every 150 units.
    if (SampleFmod(wx + 40.0, 150.0) < 8.0) {
        return SampleRgb{110, 74, 40};
    }
    return SampleRgb_Scale(rock, 0.9);
}

RgbPicture CarPicture(int camera)
{
    return SampleCamera_RowPicture(camera, kCarRow, {57, 28.0, 19.0, 3}, CarPixel);
}

} // namespace

PathDescription SampleMineCar_Path()
{
    PathDescription d = SampleHall_Row(1, kCarPath, kCarCameras, kCarRow);
    const int top = kCarRow * kCellHeight + 20;
    d.lines.push_back(Line(0, kCarFloorY, kCarWallX, kCarFloorY, LineType::Floor));
    d.lines.push_back(Line(kCarWallX, kCarLedgeY, kCarWallX, kCarFloorY, LineType::WallA));
    d.lines.push_back(Line(kCarWallX, kCarLedgeY, 3 * kCellWidth, kCarLedgeY, LineType::Floor));
    d.lines.push_back(Line(kCarLeftWallX, top, kCarLeftWallX, kCarFloorY, LineType::WallA));
    // This wall stops at the ledge, which is the floor on this side of the climb.
    d.lines.push_back(Line(kCarRightWallX, top, kCarRightWallX, kCarLedgeY, LineType::WallB));
    // The tracks sit inside the car's body height: they only say where it may drive.
    d.lines.push_back(Line(kCarLeftWallX, kCarFloorY - 20, kCarWallX - 2, kCarFloorY - 20, LineType::CarTrackA));
    // The three tracks must cross for the car to have a joined route. This upright one stands at x
    // 473 from y 320 to 460; the floor track meets it at y 440, and the ledge track, which starts
    // at x 440, crosses it at y 340.
    d.lines.push_back(Line(kCarWallX - 2, kCarLedgeY - 40, kCarWallX - 2, kCarFloorY, LineType::CarTrackB));
    d.lines.push_back(Line(kCarWallX - 35, kCarLedgeY - 20, kCarTrackEndX, kCarLedgeY - 20, LineType::CarTrackA));

    d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart,
                                         MapRect{int16_t(kCarStartX - 10), int16_t(kCarFloorY - 20),
                                                 int16_t(kCarStartX + 10), int16_t(kCarFloorY)}));
    // Full scale (the word at 16 is 0); the car stands on the floor found below the record's top.
    d.records.push_back(PathRecord_Of(
        MapRecordType::MineCar,
        MapRect{int16_t(kCarParkX), int16_t(kCarFloorY - 10), int16_t(kCarParkX + 60), int16_t(kCarFloorY)},
        MineCarRecord{.halfScale = 0}));
    // The power portal on the ledge, beyond the track's end; the mines past it are what the destroyer strikes.
    BirdPortalRecord portal;
    portal.destinationLevel = 1;
    // The portal names its own path as the destination, so the hero stays in the car run.
    portal.destinationPath = kCarPath;
    portal.destinationCamera = 2;
    portal.kind = 2;
    portal.counter = 0;
    portal.appearSwitch = 1; // always on
    portal.doneSwitch = kCarPortalDoneSwitch;
    d.records.push_back(PathRecord_Of(MapRecordType::BirdPortal,
                                      MapRect{int16_t(kCarPortalX - 20), int16_t(kCarLedgeY + 5 - 60),
                                              int16_t(kCarPortalX + 20), int16_t(kCarLedgeY + 5)},
                                      portal));
    LandMineRecord mine;
    mine.size = 0;
    mine.flags = 2;
    // Both mines share one record and differ only in place. They cover x 687 to 723 and 712 to
    // 748, so they overlap, and both begin past the portal's right edge at 680.
    for (int mx : kCarMineXs) {
        d.records.push_back(PathRecord_Of(MapRecordType::LandMine,
                                          MapRect{int16_t(mx - 18), int16_t(kCarLedgeY - 12), int16_t(mx + 18),
                                                  int16_t(kCarLedgeY)},
                                          mine));
    }
    SampleSentries_AddOrb(&d);
    return d;
}

bool SampleMineCar_AddCameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "MI", kCarPath, kCarCameras, CarPicture, "car run", error);
}

bool SampleMineCar_AddArt(SampleFiles* out, std::string* error)
{
    const std::vector<uint16_t> iron =
        SamplePalette_Small({96, 44, 18}, {255, 178, 104}, {70, 76, 88}, {235, 240, 250}, false);
    // One frame for each eighth of a turn that Front draws.
    std::vector<ArtFrame> rolling;
    for (int spoke = 0; spoke < 4; ++spoke) {
        rolling.push_back(Front(spoke));
    }
    ArtAnim art{"BAYROLL", 8, FrameCompression::Lz, iron, {}};
    // Body and front are kept in separate sets so that a rider can be drawn between them. The
    // right and left sets hold the same two bodies in opposite order.
    art.sets = {{uint32_t(kMineCarParkedSet), 1, true, {Body(false, 0)}},
                {uint32_t(kMineCarFrontStandingSet), 1, true, {Front(0)}},
                {uint32_t(kMineCarOccupiedSet), 1, true, {Body(true, 0)}},
                {uint32_t(kMineCarFrontRollingSet), 2, true, rolling},
                {uint32_t(kMineCarRightSet), 2, true, {Body(true, 1), Body(true, 0)}},
                {uint32_t(kMineCarLeftSet), 2, true, {Body(true, 0), Body(true, 1)}}};
    if (!SampleAnim_AddFile(out, "BAYROLL.BAN", kMineCarAnimId, art, error)) {
        return false;
    }
    // The power portal loads the morph and the destroyer together, and the bolt's sparks.
    std::vector<uint8_t> morph, destroyer, spark;
    // All three pieces are built before either file below is added, so a failure here adds
    // neither, and the first one to fail ends the chain.
    if (!SampleHero_SetData(19, &morph, error) || !VantaxisArt(&destroyer, error) || !SparkArt(&spark, error)) {
        return false;
    }
    out->push_back({"VANTPORT.BND", ResourceFileWriter().Add("Anim", 117, morph).Add("Anim", 121, destroyer).Bytes()});
    out->push_back({"SPLINE.BAN", ResourceFileWriter().Add("Anim", 355, spark).Bytes()});
    return true;
}
