/*
 * Builds one cave and the beast that lives in it: the path's lines and records, the camera
 * pictures, and an archive of animation data. Collision lines and painted pixels are made
 * separately from the same constants, so moving the slope, shelf or ledge there moves both, while
 * a new shape must be written into the pixel code and the path code alike. For the art, a motion
 * number is sorted into a kind, the kind gives a few key poses, and the rig builder makes frames
 * from them for each resource slot.
 */
#include "tools/mksample/SampleSkellion.h"

#include "creatures/skellion/Skellion.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/ClimbableWebRecord.h"
#include "engine/world/records/FloorTriggerRecord.h"
#include "engine/world/records/PullRingRecord.h"
#include "engine/world/records/SkellionRecord.h"
#include "engine/world/records/ThrowableDispenserRecord.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SamplePictureCanvas.h"
#include "tools/mksample/SampleRigArt.h"

#include <cmath>

using namespace sample;
using namespace sample_colour;

namespace {

// ---- The cave ----

// The top of the slope and the shelf at x, or the floor's height elsewhere.
double CaveGroundY(double wx)
{
    // The y axis points down, so the shelf's height is the smaller number and the slope's term is
    // negative: halfway along, the result is midway between floor and shelf. Both spans leave out
    // their right end, so the ground drops straight from shelf to floor at kCaveShelfEdgeX.
    if (wx >= kCaveSlopeLeftX && wx < kCaveShelfLeftX) {
        return kCaveFloorY + (wx - kCaveSlopeLeftX) * (kCaveShelfY - kCaveFloorY) / (kCaveShelfLeftX - kCaveSlopeLeftX);
    }
    return wx >= kCaveShelfLeftX && wx < kCaveShelfEdgeX ? kCaveShelfY : kCaveFloorY;
}

// Blue-grey rock, hanging spikes from the roof, a pale floor edge; daylight at the entrance on the left.
SampleRgb CavePixel(double wx, double wy, double n)
{
    const int top = kCaveRow * kCellHeight;
    // Rounding down to steps gives flat bands of rock instead of a smooth blend: an n of 0.7
    // becomes floor(3.5) / 4 = 0.75.
    const SampleRgb rock = SampleRgb_Mix({58, 60, 74}, {136, 140, 158}, std::floor(n * 5.0) / 4.0);
    // The tests run from front to back and the first match returns, so the walls cover the ledge,
    // the ledge covers the ground, and the backdrop gets what is left. Reordering them changes
    // what hides what.
    if (wx < kCaveLeftWallX || wx >= kCaveRightWallX) {
        return SampleRgb_Scale(rock, 1.2);
    }
    // The ledge the web hangs from, at the far end of camera 3.
    if (wx >= kCaveWebX && wy >= kCaveLedgeY && wy < kCaveLedgeY + 8) {
        return wy < kCaveLedgeY + 2 ? SampleRgb{150, 150, 160} : SampleRgb_Scale(rock, 0.8);
    }
    // The second condition leaves the level floor to the next test, which darkens with depth at
    // its own rate.
    if (const double ground = CaveGroundY(wx); wy >= ground && ground < kCaveFloorY) {
        return wy < ground + 2 ? SampleRgb{150, 150, 160} : SampleRgb_Scale(rock, 0.9 - 0.3 * (wy - ground) / 55.0);
    }
    if (wy >= kCaveFloorY) {
        return wy < kCaveFloorY + 2 ? SampleRgb{150, 150, 160}
                                    : SampleRgb_Scale(rock, 0.9 - 0.4 * (wy - kCaveFloorY) / 40.0);
    }
    // Spikes from the roof every 60 units, of varied length.
    const double cell = SampleFmod(wx + 6000.0, 60.0);
    // The noise is sampled by the spike's number and not by wx, so one spike has one length across
    // its whole width. As 6000 is a multiple of 60, adding it keeps the spikes centred on 30, 90,
    // 150 and so on.
    const double length = 30 + 40 * SampleNoise_Value(89, std::floor((wx + 6000.0) / 60.0), 0.5);
    // Ten units at the root, narrowing to zero at the tip. Above the root the value passes 10 but
    // has no effect, because the next test accepts those rows as solid roof first.
    const double halfWidth = 10.0 * (1.0 - (wy - top - 20) / length);
    if (wy < top + 20 || (wy < top + 20 + length && std::abs(cell - 30) < halfWidth)) {
        return SampleRgb_Scale(rock, 0.75);
    }
    SampleRgb back = SampleRgb_Scale(rock, 0.55);
    // Bones strewn at the back of the den in camera 2.
    const double bx = SampleFmod(wx + 6000.0, 47.0), by = wy - (kCaveFloorY - 8);
    if (wx > kCellWidth && wx < 2 * kCellWidth && by > -4 && by < 2 && bx > 10 && bx < 30) {
        return {200, 190, 160};
    }
    // The entrance's daylight falls off into the cave.
    const double light = std::exp(-std::max(0.0, wx - kCaveLeftWallX) / 140.0);
    // The cap holds the blend at 0.7 for about the first 19 units from the wall; 140 units in, the
    // factor is 0.8 / e, about 0.29.
    return SampleRgb_Mix(back, {210, 200, 170}, std::min(0.7, light * 0.8));
}

RgbPicture CavePicture(int camera)
{
    return SampleCamera_RowPicture(camera, kCaveRow, {83, 30.0, 22.0, 3}, CavePixel);
}

// ---- The beast ----

// A lean four-legged hunter in brown fur: the torso level, forelegs from the shoulders, a raised head with a
// pale snout and a lower jaw that opens, pointed ears and a long tail.
RigBody BeastBody()
{
    RigBody b = RigArt_Sized({10, 10, 5, 3}, {10, 10, 3, 3}, {26, 8, 10, 3, 7});
    RigArt_Coat(b, kWood, kWood, kStone);
    b.xStretch16 = 24;
    b.extras = {
        {RigAttach::Head, RigShape::Blob, 95, -1, 8, 5, kStone},               // snout
        {RigAttach::Head, RigShape::Stick, 115, 0, 11, 3, kStone},             // lower jaw
        {RigAttach::Head, RigShape::Stick, 190, -1, 7, 2, kWood, true},        // ear
        {RigAttach::Hips, RigShape::Stick, 70, 1, 20, 3, kWood, true},         // tail
    };
    return b;
}

// The other poses all start as a copy of this one, so a change here shows in every motion that
// does not overwrite the same field.
RigPose Stand()
{
    RigPose p;
    p.lean = 90;
    p.head = -35;
    p.armBack = {-4, 0};
    p.armFront = {6, 0};
    p.legBack = {-6, 4};
    p.legFront = {4, 0};
    p.face = {RigMouth::Teeth, RigEyes::Open, RigBrow::Cross};
    return p;
}

// Opposite corners move together: the front foreleg swings with the back hind leg, and the other
// two go the opposite way. A call with the swing negated gives the second half of the stride. For
// a swing of 22 the front foreleg gets {22, -11} and the front hind leg {-22, 7}. A positive bob
// lifts the body.
RigPose Gait(int swing, int bob, int jaw)
{
    RigPose p = Stand();
    p.y = int16_t(-bob);
    p.armFront = {int16_t(swing), int16_t(-swing / 2)};
    p.armBack = {int16_t(-swing), 0};
    p.legFront = {int16_t(-swing), int16_t(swing / 3)};
    p.legBack = {int16_t(swing), int16_t(-swing / 2)};
    p.extra[0] = int16_t(jaw);
    p.extra[1] = int16_t(swing / 3);
    return p;
}

enum class Kind { Stand, Walk, Run, Turn, Air, Bite, Talk, Eat, Dead, Climb };

// Sorts the motions into the few kinds that have poses of their own. The speaking motions are
// caught by range in the default case, so they must stay together in the enumeration between
// SpeakStart and ChantEnd; a motion that is neither listed nor in that range stands.
Kind KindOf(int motion)
{
    using M = SkellionMotion;
    switch (motion) {
    case M::WalkStart:
    case M::Walk:
    case M::WalkStop:
    case M::RunToWalk: return Kind::Walk;
    case M::Run:
    case M::WalkToRun:
    case M::RunStart:
    case M::RunStop: return Kind::Run;
    case M::Turn: return Kind::Turn;
    case M::Jump:
    case M::Fall:
    case M::JumpUpStart:
    case M::JumpUp:
    case M::JumpUpLand:
    case M::Land:
    case M::Knockback: return Kind::Air;
    case M::Bite:
    case M::Pounce:
    case M::Lunge:
    case M::Alert: return Kind::Bite;
    case M::Eat: return Kind::Eat;
    case M::Dead: return Kind::Dead;
    case M::HangOnRing:
    case M::Still32:
    case M::WebDescend:
    case M::WebHang:
    case M::WebClimbUp:
    case M::WebClimbDown:
    case M::WebGrab: return Kind::Climb;
    default: return motion >= M::SpeakStart && motion <= M::ChantEnd ? Kind::Talk : Kind::Stand;
    }
}

// The set number and frame count come from the motion table, so keys are placed relative to the
// last frame and not at fixed numbers. The motion indexes the table directly and must be one of
// its entries.
RigMotion MotionFor(int motion)
{
    const SkellionMotionDef& def = kSkellionMotions[size_t(motion)];
    RigMotion m{uint32_t(def.frameSet), def.frames, {}, true};
    const int last = def.frames - 1;
    // Puts a at both ends and b in the middle, so the loop closes on the pose it began with. With
    // 8 frames the keys fall on 0, 3 and 7.
    const auto cycle = [&m, last](RigPose a, RigPose b) {
        m.keys = {{0, a}, {last / 2 > 0 ? last / 2 : 0, b}};
        if (last >= 2) {
            m.keys.push_back({last, a});
        }
    };
    switch (KindOf(motion)) {
    case Kind::Walk: cycle(Gait(22, 0, 0), Gait(-22, 1, 0)); break;
    case Kind::Run: cycle(Gait(40, 3, 10), Gait(-40, 0, 10)); break;
    // The mirrored pose is the last key and looping is off, so the motion ends facing the other
    // way instead of swinging back.
    case Kind::Turn: {
        RigPose a = Stand(), b = Stand(), c = Stand();
        b.lean = 60;
        b.head = -60;
        c.flip = true;
        m.keys = {{0, a}, {last / 2, b}, {last, c}};
        m.loop = false;
        break;
    }
    // One key is enough: the beast holds this stretched pose for however many frames the motion
    // has.
    case Kind::Air: {
        RigPose p = Stand();
        p.armFront = {70, -30};
        p.armBack = {55, -20};
        p.legFront = {-55, 30};
        p.legBack = {-70, 30};
        p.y = -4;
        p.extra[0] = 20;
        m.keys = {{0, p}};
        break;
    }
    case Kind::Bite: {
        RigPose a = Stand(), b = Stand();
        a.head = -10;
        b.head = 5;
        b.lean = 100;
        b.extra[0] = 45;
        b.armFront = {40, -20};
        b.legBack = {-30, 10};
        cycle(a, b);
        break;
    }
    case Kind::Talk: {
        RigPose a = Stand(), b = Stand();
        a.head = -50;
        b.head = -60;
        b.extra[0] = 35;
        cycle(a, b);
        break;
    }
    // Both keys give the front foreleg the same angles, so it stays planted while the head dips
    // from 40 to 55.
    case Kind::Eat: {
        RigPose a = Stand(), b = Stand();
        a.head = 40;
        a.armFront = {-10, 0};
        b.head = 55;
        b.armFront = {-10, 0};
        b.extra[0] = 30;
        cycle(a, b);
        break;
    }
    // The offset of 14 lowers the body because the legs are folded and no longer hold it up.
    case Kind::Dead: {
        RigPose p = Stand();
        p.y = 14;
        p.head = 30;
        p.armFront = {80, -60};
        p.armBack = {70, -60};
        p.legFront = {-80, 60};
        p.legBack = {-70, 60};
        p.face.eyes = RigEyes::Shut;
        m.keys = {{0, p}};
        m.loop = false;
        break;
    }
    // The torso tilts to 35 instead of lying level at 90, and the two keys exchange the forelegs'
    // angles, which makes the climb hand over hand.
    case Kind::Climb: {
        RigPose a = Stand(), b = Stand();
        a.lean = 35;
        a.head = -20;
        a.armFront = {150, 0};
        a.armBack = {120, 10};
        a.legFront = {10, 0};
        a.legBack = {-10, 0};
        b = a;
        b.armFront = {120, 10};
        b.armBack = {150, 0};
        cycle(a, b);
        break;
    }
    case Kind::Stand: {
        RigPose a = Stand(), b = Stand();
        b.y = 1;
        b.head = -40;
        b.extra[1] = 12;
        cycle(a, b);
        break;
    }
    }
    return m;
}

// The 'Anim' data of one resource slot: every distinct frame set of its motions.
bool BuildSlot(int16_t slot, std::vector<uint8_t>* out, std::string* error)
{
    const RigSpecies beast = RigArt_TableSpecies("SKELLION", "beast", kSkellionLargestWidth, kSkellionLargestHeight,
                                                 kSkellionMotions, MotionFor);
    return RigArt_Build(PoseRig{BeastBody()}, beast, RigArt_InSlot(kSkellionMotions, slot), out, error);
}

// The web segment, at the frame set the strand and the web draw: a pale thread with a knot, 5 x 16.
bool BuildWeb(std::vector<uint8_t>* out, std::string* error)
{
    // The knots change side every 4 rows and repeat every 8. A height of 16 holds two whole
    // repeats, so segments stacked end to end continue the pattern; another height should stay a
    // multiple of 8.
    SampleCanvas c(5, 16);
    for (int y = 0; y < 16; ++y) {
        c.Put(2, y, uint8_t(kWhite));
        c.Put(y % 8 < 4 ? 1 : 3, y, uint8_t(kStone + 6));
    }
    ArtAnim art{"WEB", 8, FrameCompression::Lz, SamplePalette_Character(false), {}};
    // The offset is the thread's column and the full height, negated, which hangs the picture by
    // the middle of its bottom edge.
    art.sets.push_back({148, 1, true, {{std::move(c), {-2, -16}}}});
    return SampleAnim_Build(art, out, error);
}

} // namespace

// The numbers passed as previous and next are positions in the list of lines, so the five floor
// pieces have to be added first and in this order. The shelf's face, the walls, the ledge and the
// web come after them and are not referred to by number.
PathDescription SampleSkellion_CavePath()
{
    PathDescription d = SampleHall_Row(1, kCavePath, kCaveCameras, kCaveRow);
    // 0-4: the floor of camera 1, the slope, the shelf; the den's floor below its edge and that of camera 3.
    auto floor = [&](int x1, int y1, int x2, int y2, int previous, int next) {
        PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
        l.type = uint8_t(LineType::Floor);
        l.previous = int16_t(previous);
        l.next = int16_t(next);
        d.lines.push_back(l);
    };
    floor(0, kCaveFloorY, kCaveSlopeLeftX, kCaveFloorY, -1, 1);
    floor(kCaveSlopeLeftX, kCaveFloorY, kCaveShelfLeftX, kCaveShelfY, 0, 2);
    // No next line is given, and the den's floor names no previous one: the chain is broken at the
    // shelf's edge because the two lie at different heights.
    floor(kCaveShelfLeftX, kCaveShelfY, kCaveShelfEdgeX, kCaveShelfY, 1, -1);
    floor(kCaveShelfEdgeX, kCaveFloorY, 2 * kCellWidth, kCaveFloorY, -1, 4);
    floor(2 * kCellWidth, kCaveFloorY, 3 * kCellWidth, kCaveFloorY, 3, -1);
    // The shelf's face, for whoever walks back along the den's floor.
    PathLineDesc face{int16_t(kCaveShelfEdgeX), int16_t(kCaveShelfY), int16_t(kCaveShelfEdgeX), int16_t(kCaveFloorY)};
    face.type = uint8_t(LineType::WallA);
    d.lines.push_back(face);
    SampleHall_AddWalls(d, kCaveRow, kCaveFloorY, kCaveLeftWallX, kCaveRightWallX);

    d.records.push_back(PathRecord_Plain(
        MapRecordType::HeroStart, WorldRect(kCaveHeroX - 10, kCaveFloorY - 30, kCaveHeroX + 10, kCaveFloorY - 10)));
    // The meat sack by the entrance, its bottom at the hero's chest; it throws its meat into the cave.
    ThrowableDispenserRecord meat;
    meat.direction = 1;
    meat.speedX = 512;
    meat.speedUp = 1280;
    meat.countPerHit = 3;
    d.records.push_back(PathRecord_Of(
        MapRecordType::MeatSack, WorldRect(kCaveSackX, kCaveFloorY - 80, kCaveSackX + 40, kCaveFloorY - 40), meat));
    // The pack: three beasts on the den's floor, the last taunting its prey before it strikes.
    for (size_t i = 0; i < std::size(kCavePackX); ++i) {
        SkellionRecord beast;
        beast.attackPause = 20;
        beast.eatTime = 90;
        beast.chaseTime = 120;
        beast.tauntsPrey = i == 2 ? 1 : 0;
        const int x = kCavePackX[i];
        d.records.push_back(
            PathRecord_Of(MapRecordType::Skellion, WorldRect(x - 12, kCaveFloorY - 10, x + 13, kCaveFloorY), beast));
    }
    // Camera 3: the plate lets the beast under the roof down on its strand, right in front of the hero.
    FloorTriggerRecord plate;
    // The plate and the pull ring below use the same switch, and both turn it on instead of
    // toggling it, so using the second after the first does not undo it.
    plate.switchId = kCaveDescendSwitch;
    plate.switchOp = int16_t(SwitchOp::On);
    d.records.push_back(PathRecord_Of(MapRecordType::FloorTrigger,
                                      WorldRect(kCavePlateX - 20, kCaveFloorY - 10, kCavePlateX + 20, kCaveFloorY),
                                      plate));
    SkellionRecord descender;
    descender.attackPause = 20;
    descender.eatTime = 90;
    descender.chaseTime = 120;
    descender.startKind = 1;
    // This ties the beast to the plate and the ring; the next beast is given another start kind
    // and no switch.
    descender.switchId = kCaveDescendSwitch;
    descender.descendDelay = 12;
    d.records.push_back(PathRecord_Of(
        MapRecordType::Skellion,
        WorldRect(kCaveDescenderX - 12, kCaveDescenderFeetY - 10, kCaveDescenderX + 13, kCaveDescenderFeetY),
        descender));
    SkellionRecord hidden;
    hidden.attackPause = 20;
    hidden.eatTime = 90;
    hidden.chaseTime = 120;
    hidden.startKind = 3;
    d.records.push_back(PathRecord_Of(MapRecordType::Skellion,
                                      WorldRect(kCaveWebDescenderX - 12, kCaveWebDescenderFeetY - 10,
                                                kCaveWebDescenderX + 13, kCaveWebDescenderFeetY),
                                      hidden));
    PullRingRecord ring;
    ring.switchId = kCaveDescendSwitch;
    ring.switchOp = int16_t(SwitchOp::On);
    const int ringTop = kCaveRow * kCellHeight + 20;
    // The ring must hang more than 24 units below ringTop. The length is stored unsigned, so a
    // negative result would wrap to a huge rope.
    ring.ropeLength = uint16_t(kCaveRingY - ringTop - 24);
    ring.onSound = 3;
    d.records.push_back(PathRecord_Of(MapRecordType::PullRing,
                                      WorldRect(kCaveRingX - 12, ringTop, kCaveRingX + 12, ringTop + 10), ring));
    // The web: a Track line down from the ledge, the web record at its top.
    PathLineDesc ledge{int16_t(kCaveWebX), int16_t(kCaveLedgeY), int16_t(kCaveRightWallX), int16_t(kCaveLedgeY)};
    // The ledge starts at the web's x and ends at the right wall, the same span that CavePixel
    // paints.
    ledge.type = uint8_t(LineType::Floor);
    d.lines.push_back(ledge);
    PathLineDesc web{int16_t(kCaveWebX), int16_t(kCaveWebTop), int16_t(kCaveWebX), int16_t(kCaveWebBottom)};
    web.type = uint8_t(LineType::Track);
    d.lines.push_back(web);
    ClimbableWebRecord webFields;
    d.records.push_back(PathRecord_Of(MapRecordType::ClimbableWeb,
                                      WorldRect(kCaveWebX - 10, kCaveWebTop + 5, kCaveWebX, kCaveWebTop + 15),
                                      webFields));
    return d;
}

// The pictures are made for the same camera list and row that the path description uses, so a
// camera added to kCaveCameras appears in both.
bool SampleSkellion_AddCameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "MI", kCavePath, kCaveCameras, CavePicture, "beasts' cave", error);
}

// Slots become resources numbered from kSkellionFirstAnim, and the web is added under its own
// number. The archive joins the caller's list only after every part has been built, so a failure
// leaves the list as it was.
bool SampleSkellion_AddArt(SampleFiles* out, std::string* error)
{
    ResourceFileWriter file;
    for (int16_t slot : kSkellionSlotsUsed) {
        std::vector<uint8_t> data;
        if (!BuildSlot(slot, &data, error)) {
            return false;
        }
        file.Add("Anim", kSkellionFirstAnim + uint32_t(slot), data);
    }
    std::vector<uint8_t> web;
    if (!BuildWeb(&web, error)) {
        return false;
    }
    file.Add("Anim", kSkellionWebAnim, web);
    out->push_back({"SKELLION.BND", file.Bytes()});
    return true;
}
