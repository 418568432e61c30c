/*
 * Builds the sample data for a flying guard: its animation bundle, the puff under its wings, the
 * hall it patrols and that hall's camera pictures. The art starts from the ground guard's body,
 * and MotionFor, handed to the rig builder, turns each game motion into a few key poses made from
 * Hang and Beat. The path and the pictures are made separately but share the floor, wall and
 * flight line constants, so what is painted lines up with what the creature collides with and
 * flies along. The guard record is filled in one place, and the path then adjusts it for the
 * patrolling guard and the spawned one.
 */
#include "tools/mksample/SampleFlyingGrel.h"

#include "creatures/flying_grel/FlyingGrel.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/FlyingGrelRecord.h"
#include "engine/world/records/LeverRecord.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGrelArt.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SamplePictureCanvas.h"
#include "tools/mksample/SampleRigArt.h"

#include <algorithm>
#include <cmath>

using namespace sample;
using namespace sample_colour;

namespace {

constexpr int kRow = 0;
// Both walls serve twice, as collision lines in the path and as the edge where HallPixel changes
// its shading, so moving one here moves both.
constexpr int kLeftWallX = 24;
constexpr int kRightWallX = kCellWidth + kViewWidth - 24;
// The puff of the wings: its frame table and largest frame, as the guard's puff event sets it up.
constexpr uint32_t kPuffAnim = 305;
constexpr uint32_t kPuffSet = 5264;
constexpr int kPuffWidth = 61, kPuffHeight = 44;

// ---- The flying guard ----

// The guard of the works' floors, smaller and lighter for the air: grey-green skin, a stone-grey armour coat, a
// steel helmet, and two riveted steel wings on its back; its legs hang tucked under it.
RigBody FlyerBody()
{
    // Only the proportions set below differ from the ground guard; any other field of the look
    // carries over.
    RigBody b = SampleGrelArt_GuardLook();
    b.thigh = 6;
    b.shin = 6;
    b.footLength = 4;
    b.legRadius = 2;
    b.upperArm = 8;
    b.forearm = 7;
    b.torso = 9;
    b.chestRadius = 8;
    b.hipRadius = 6;
    b.headRadius = 5;
    b.armRadius = 2;
    b.handRadius = 2;
    // The assignment replaces the ground guard's whole list of extras instead of adding to it.
    b.extras = {
        {RigAttach::Chest, RigShape::Stick, -125, 0, 15, 4, kStone, true},
        {RigAttach::Chest, RigShape::Stick, -105, 0, 16, 4, kStone, false},
        {RigAttach::FrontHand, RigShape::Blob, 0, -1, 3, 3, kGreen},
    };
    return b;
}

// The base pose that MotionFor copies and changes for every motion.
RigPose Hang()
{
    RigPose p;
    p.y = -2;
    p.lean = 10;
    p.armBack = {20, 30};
    p.armFront = {40, 50};
    p.legBack = {80, -110};
    p.legFront = {90, -120};
    p.face = {RigMouth::Frown, RigEyes::Open, RigBrow::Cross};
    return p;
}

// Wings up (beat 0) or down (beat 1), the body rising a pixel on the down stroke.
RigPose Beat(RigPose p, int beat)
{
    // The wing value is set outright, but the height is taken relative to the pose: from Hang's -2
    // the down stroke gives -3. A pose passed through here twice with beat 1 would rise twice.
    p.extra[0] = int16_t(beat ? 40 : -35);
    p.y = int16_t(p.y - (beat ? 1 : 0));
    return p;
}

// The game's many motions, transitions included, share these few sets of key poses.
enum class Kind { Hover, Fly, Turn, Down, Up, Lever, Talk, Tremble, Bump };

// A motion without a case of its own falls through to the hovering poses.
Kind KindOf(int motion)
{
    switch (motion) {
    case FlyingGrelMotion::Fly:
    case FlyingGrelMotion::HoverToFly:
    case FlyingGrelMotion::AscendToFly:
    case FlyingGrelMotion::DescendToFly: return Kind::Fly;
    case FlyingGrelMotion::Turn:
    case FlyingGrelMotion::TurnToFly:
    case FlyingGrelMotion::TurnBackToFly:
    case FlyingGrelMotion::DescendTurn:
    case FlyingGrelMotion::AscendTurn:
    case FlyingGrelMotion::AscendTurnB:
    case FlyingGrelMotion::DescendTurnB: return Kind::Turn;
    case FlyingGrelMotion::Descend:
    case FlyingGrelMotion::FlyToDescend:
    case FlyingGrelMotion::HoverToDescend: return Kind::Down;
    case FlyingGrelMotion::Ascend:
    case FlyingGrelMotion::FlyToAscend:
    case FlyingGrelMotion::HoverToAscend: return Kind::Up;
    case FlyingGrelMotion::PullLever: return Kind::Lever;
    case FlyingGrelMotion::Speak: return Kind::Talk;
    case FlyingGrelMotion::Still: return Kind::Tremble;
    case FlyingGrelMotion::BumpFloor:
    case FlyingGrelMotion::BumpCeiling: return Kind::Bump;
    default: return Kind::Hover;
    }
}

// The puff event (entry 2 of the guard's events) under the wings as they beat down.
RigEvent Puff(int frame)
{
    // The offset is packed as two 16-bit halves, dx low and dy high: -8 is 0xFFF8 and -28 is
    // 0xFFE4, giving 0xFFE4FFF8. The cast to uint16_t comes first because a negative dx widened
    // directly would fill the upper half with ones and wipe out dy.
    constexpr int16_t dx = -8, dy = -28;
    return {frame, {2u, uint32_t(uint16_t(dx)) | (uint32_t(uint16_t(dy)) << 16)}};
}

// The index goes into the motion table unchecked, so it must be a valid motion. Frame set and
// length come from that table; only the keys, events and looping are decided here.
RigMotion MotionFor(int motion)
{
    const FlyingGrelMotionDef& def = kFlyingGrelMotions[size_t(motion)];
    RigMotion m{uint32_t(def.frameSet), def.frames, {}, true};
    const int last = def.frames - 1;
    // The key of the down stroke: 9 frames give last 8 and half 4. The minimum of 1 keeps it off
    // frame 0, where the first key sits.
    const int half = std::max(1, last / 2);
    RigPose base = Hang();
    switch (KindOf(motion)) {
    case Kind::Hover: m.keys = {{0, Beat(base, 0)}, {half, Beat(base, 1)}}; break;
    case Kind::Fly:
        base.lean = 40;
        base.legBack = {10, -40};
        base.legFront = {20, -50};
        m.keys = {{0, Beat(base, 0)}, {half, Beat(base, 1)}};
        // The transitions into flight share these poses but give off no puff. The event falls on
        // the down stroke's key.
        if (motion == FlyingGrelMotion::Fly) {
            m.events.push_back(Puff(half));
        }
        break;
    // The last pose is the first one flipped, so the turn ends facing the other way, with the spin
    // at its middle. It must not loop, as the wrap would snap the body back to its old side.
    case Kind::Turn: {
        RigPose a = Beat(base, 0), b = Beat(base, 1), c = Beat(base, 0);
        b.spin = 30;
        c.flip = true;
        m.keys = {{0, a}, {half, b}, {last, c}};
        m.loop = false;
        break;
    }
    case Kind::Down:
        base.lean = 0;
        base.legBack = {10, -20};
        base.legFront = {20, -30};
        m.keys = {{0, Beat(base, 0)}, {half, Beat(base, 0)}};
        // The wings are lowered by hand because Beat with 1 would also lift the body a pixel, and
        // here it is sinking.
        m.keys[1].pose.extra[0] = 40;
        break;
    case Kind::Up:
        base.lean = 20;
        m.keys = {{0, Beat(base, 0)}, {half, Beat(base, 1)}};
        // Unlike flight, the transitions into a climb puff as well.
        m.events.push_back(Puff(half));
        break;
    case Kind::Lever: {
        RigPose a = Beat(base, 0), b = Beat(base, 1);
        b.armFront = {110, -20};
        b.armBack = {90, -10};
        // Ends on the pose it began with, the arms reaching out only around the middle key.
        m.keys = {{0, a}, {half, b}, {last, a}};
        m.loop = false;
        break;
    }
    case Kind::Talk: {
        RigPose a = Beat(base, 0), b = Beat(base, 1);
        b.face.mouth = RigMouth::Wide;
        b.head = -10;
        // First and last keys are the same pose, so the loop closes without a jump.
        m.keys = {{0, a}, {half, b}, {last, a}};
        break;
    }
    case Kind::Tremble: {
        // Both poses keep the wings down; only the shift from -1 to 1 pixel makes the shake.
        RigPose a = Beat(base, 1), b = Beat(base, 1);
        a.x = -1;
        b.x = 1;
        a.face.eyes = b.face.eyes = RigEyes::Shut;
        a.face.mouth = b.face.mouth = RigMouth::Round;
        m.keys = {{0, a}, {1, b}};
        break;
    }
    case Kind::Bump: {
        RigPose p = Beat(base, 0);
        p.spin = motion == FlyingGrelMotion::BumpCeiling ? 20 : -20;
        p.face.eyes = RigEyes::Shut;
        p.face.mouth = RigMouth::Round;
        // A single key holds the pose for the whole motion; floor and ceiling bumps differ only in
        // the direction of the spin.
        m.keys = {{0, p}};
        break;
    }
    }
    return m;
}

bool BuildBody(std::vector<uint8_t>* out, std::string* error)
{
    const RigSpecies flyer{
        "FLYGREL", "flying guard", kFlyingGrelLargestWidth, kFlyingGrelLargestHeight, kFlyingGrelMotionCount,
        MotionFor};
    return RigArt_Build(PoseRig{FlyerBody()}, flyer, {}, out, error);
}

// A soft grey cloud that swells and thins out.
bool AddPuffFile(SampleFiles* out, std::string* error)
{
    ArtAnim art{"VAPOR", 8, FrameCompression::Lz, SamplePalette_Character(false), {}};
    ArtSet puff{kPuffSet, 2, false, {}};
    for (int f = 0; f < 6; ++f) {
        SampleCanvas c(kPuffWidth - 1, kPuffHeight - 1);
        const int cx = (kPuffWidth - 1) / 2, cy = (kPuffHeight - 1) / 2;
        // The radius grows from 6 to 26 over the six frames.
        const int r = 6 + f * 4;
        // Four overlapping blobs, one toward each corner. The first three frames draw them all;
        // then those with (k + f) % 3 equal to 2 drop out, k = 2 in frame 3, k = 1 in frame 4, and
        // both 0 and 3 in frame 5, which thins the cloud.
        for (int k = 0; k < 4; ++k) {
            const int ox = (k % 2 ? 1 : -1) * (r / 3), oy = (k / 2 ? 1 : -1) * (r / 5);
            if ((k + f) % 3 != 2 || f < 3) {
                c.ShadedEllipse(cx + ox, cy + oy, std::max(2, r - 3 * (k % 2)), std::max(2, (r * 2) / 3), kStone, 8);
            }
        }
        // The negative half size as origin centres each frame on the point where the puff is
        // drawn.
        puff.frames.push_back({std::move(c), {int16_t(-cx), int16_t(-cy)}});
    }
    art.sets = {std::move(puff)};
    return SampleAnim_AddFile(out, "VAPOR.BAN", kPuffAnim, art, error);
}

// ---- The hall ----

// Sooty iron plates on a high hall, gantry girders where the flight lines run, and an iron floor.
SampleRgb HallPixel(double wx, double wy, double n)
{
    // The tests run from front to back: floor, then the walls' outer sides, then girders over
    // plates. Each returns early, so the order decides what covers what.
    if (wy >= kFlyerFloorY) {
        const SampleRgb iron = SampleRgb_Mix({34, 34, 38}, {70, 70, 76}, n);
        return wy < kFlyerFloorY + 3 ? SampleRgb{126, 122, 118} : iron;
    }
    if (wx < kLeftWallX || wx > kRightWallX) {
        return SampleRgb_Mix({38, 36, 40}, {88, 84, 90}, n);
    }
    // Plates repeat every 46 by 34 units of hall position, not of picture position, so the pattern
    // runs on from one camera to the next.
    const double px = SampleFmod(wx, 46.0), py = SampleFmod(wy, 34.0);
    SampleRgb plate = SampleRgb_Mix({46, 52, 62}, {92, 100, 112}, n);
    if (px < 1.5 || py < 1.5) {
        plate = {30, 32, 38};
    } else if ((px < 5 || px > 41) && (py < 5 || py > 29)) {
        plate = {130, 132, 140}; // rivets
    }
    // A girder hangs 22 above each flight line's height and returns before the haze is mixed in,
    // so it stands out at full colour.
    for (int girder : {kFlyerHighLineY - 22, kFlyerLineY - 22}) {
        if (wy >= girder && wy < girder + 4) {
            return SampleFmod(wx, 12.0) < 6 ? SampleRgb{70, 58, 40} : SampleRgb{98, 82, 56};
        }
    }
    // Haze thickens downward from 90 to 200 and covers at most half: at 145 it is 0.5, which mixes
    // in a quarter.
    const double haze = std::clamp((wy - 90.0) / 110.0, 0.0, 1.0);
    return SampleRgb_Mix(plate, {64, 58, 52}, haze * 0.5);
}

RgbPicture HallPicture(int camera)
{
    return SampleCamera_RowPicture(camera, kRow, {307, 30.0, 20.0, 3}, HallPixel);
}

} // namespace

// The settings common to both guards. Start delay and switch id are left as the record has them,
// so the path sets those itself.
FlyingGrelRecord SampleFlyingGrel_Guard(int16_t startKind, int16_t grenadeSwitch)
{
    FlyingGrelRecord guard;
    guard.scale = 0;
    guard.startKind = startKind;
    guard.pauseMin = 30;
    guard.pauseMax = 70;
    guard.facing = 0;
    guard.chantLookTime = 40;
    guard.lostPause = 40;
    guard.alertDelay = 30;
    guard.listenTime = 60;
    guard.grenadeDelay = 70;
    guard.topSpeed = 3;
    guard.grenadeSwitch = grenadeSwitch;
    return guard;
}

PathDescription SampleFlyingGrel_Path()
{
    PathDescription d = SampleHall_Row(2, kFlyerPath, kFlyerCameras, kRow);
    // A neighbour is named by its position in d.lines, with -1 for a chain's open end. Adding or
    // reordering lines shifts these numbers, so previous and next must be changed along with them.
    auto line = [&](int x1, int y1, int x2, int y2, LineType type, int16_t previous = -1, int16_t next = -1) {
        PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
        l.type = uint8_t(type);
        l.previous = previous;
        l.next = next;
        d.lines.push_back(l);
    };
    const int right = kCellWidth + kViewWidth;
    line(0, kFlyerFloorY, right, kFlyerFloorY, LineType::Floor);                  // 0
    line(kLeftWallX, 0, kLeftWallX, kFlyerFloorY, LineType::WallA);              // 1
    line(kRightWallX, 0, kRightWallX, kFlyerFloorY, LineType::WallB);            // 2
    line(0, 4, right, 4, LineType::Ceiling);                                     // 3
    // The patrol's chain, from the right of camera 1 leftwards over the hero's start (lines 4-6).
    line(340, kFlyerLineY, 250, kFlyerLineY, LineType::Track, -1, 5);
    // Dips 10 units toward x = 150, and the next line climbs back; each line starts exactly where
    // the previous one ended.
    line(250, kFlyerLineY, 150, kFlyerLineY + 10, LineType::Track, 4, 6);
    line(150, kFlyerLineY + 10, 50, kFlyerLineY, LineType::Track, 5, -1);
    // The spawner's chain, higher up (lines 7-8).
    line(330, kFlyerHighLineY, 200, kFlyerHighLineY, LineType::Track, -1, 8);
    line(200, kFlyerHighLineY, 70, kFlyerHighLineY, LineType::Track, 7, -1);

    d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart, WorldRect(kFlyerStartX - 10, kFlyerFloorY - 30,
                                                                             kFlyerStartX + 10, kFlyerFloorY - 10)));
    FlyingGrelRecord guard = SampleFlyingGrel_Guard(1, 1); // grenades always
    guard.startDelay = kFlyerStartDelay;
    d.records.push_back(
        PathRecord_Of(MapRecordType::FlyingGrel, WorldRect(290, kFlyerLineY - 10, 310, kFlyerLineY + 10), guard));
    // Copied after the start delay is set, so the spawned guard keeps that delay and the grenade
    // setting; it differs in being slower, 2 against 3, and in an alert delay of 60 instead of 30.
    FlyingGrelRecord spawned = guard;
    spawned.startKind = 0;
    spawned.switchId = kFlyerSpawnerSwitch;
    spawned.topSpeed = 2;
    spawned.alertDelay = 60;
    d.records.push_back(PathRecord_Of(MapRecordType::FlyingGrelSpawner,
                                      WorldRect(300, kFlyerHighLineY - 10, 320, kFlyerHighLineY + 10), spawned));
    LeverRecord lever;
    lever.switchOp = 0;
    lever.onSound = 3;
    lever.offSound = 3;
    // The same switch id as the spawner's record is what ties the lever to it; change both
    // together.
    lever.switchId = kFlyerSpawnerSwitch;
    d.records.push_back(PathRecord_Of(
        MapRecordType::Lever, WorldRect(kFlyerLeverX - 30, kFlyerFloorY - 20, kFlyerLeverX + 30, kFlyerFloorY), lever));
    return d;
}

bool SampleFlyingGrel_Cameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "NE", kFlyerPath, kFlyerCameras, HallPicture, "flyers' hall", error);
}

// If the body fails, nothing is added to out. If only the puff fails, the bundle is already in the
// list when false comes back.
bool SampleFlyingGrel_Art(SampleFiles* out, std::string* error)
{
    std::vector<uint8_t> body;
    if (!BuildBody(&body, error)) {
        return false;
    }
    ResourceFileWriter file;
    // The resource id is read from the creature's own slot table, so the bundle follows it if that
    // id changes.
    file.Add("Anim", kFlyingGrelSlots[0].animId, body);
    out->push_back({"FLYGREL.BND", file.Bytes()});
    return AddPuffFile(out, error);
}
