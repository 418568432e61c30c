/*
 * Paints a two-screen room, animates the figure that lives in it and lays out the path it plays
 * on. The pictures, art and path are made by separate entry points that can run in any order,
 * since they share constants and no state. What ties them together is agreement: the painter and
 * the collision lines use the same floor height, row and wall offsets. For the art, one body and a
 * few pose helpers feed the key lists in MotionFor, which the rig builder turns into an animated
 * resource; a second resource renders the same body in a single pose.
 */
#include "tools/mksample/SampleMorbath.h"

#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/DoorLockRecord.h"
#include "engine/world/records/MorbathRecord.h"
#include "engine/world/records/SecretDoorRecord.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SamplePictureCanvas.h"
#include "tools/mksample/SampleRigArt.h"
#include "tools/mksample/SampleWorks.h"

#include <algorithm>
#include <cmath>

using namespace sample;

namespace {

using namespace sample_colour;

// Both OfficePicture and SampleMorbath_Path pass this row, which keeps the scenery and the
// collision lines on the same row of the map.
constexpr int kRow = 0;
constexpr int kLargestWidth = 163, kLargestHeight = 79;

// ---- The office's pictures ----

// Dark oak panels under a cream wall with a picture rail, a wine-red carpet, and a brass lamp glow in each room.
SampleRgb OfficePixel(int camera, double wx, double wy, double n)
{
    // The floor test comes first so that the carpet runs unbroken under the side strips. Rows 200
    // to 202 become a light edging and the carpet starts at 203; returning here also keeps the
    // lamp glow off the floor.
    if (wy >= kOfficeFloorY) {
        const SampleRgb carpet = SampleRgb_Mix({70, 16, 22}, {112, 30, 36}, n);
        return wy < kOfficeFloorY + 3 ? SampleRgb{150, 118, 70} : carpet;
    }
    const double left = (camera - 1) * kCellWidth;
    const double lx = wx - left;
    // Both screens get a 24-pixel strip on the left, but the right-hand one appears in camera 2
    // alone, where the room ends. The two outer strips line up with the WallA and WallB lines in
    // SampleMorbath_Path, so a change to 24 has to be made in both places.
    if (lx < 24 || (camera == 2 && lx > kViewWidth - 24)) {
        return SampleRgb_Mix({44, 30, 20}, {84, 58, 36}, n);
    }
    SampleRgb c;
    if (wy > 120) {
        // Seams are two pixels wide and repeat every 46 across and every 40 down from 120. The
        // pattern is measured from lx, so it restarts at each screen's left edge.
        const double px = SampleFmod(lx, 46.0);
        c = SampleRgb_Mix({78, 48, 26}, {118, 76, 40}, n);
        if (px < 2.0 || SampleFmod(wy - 120, 40.0) < 2.0) {
            c = {52, 32, 18};
        }
    } else if (wy > 112) {
        c = {140, 104, 52};
    } else {
        c = SampleRgb_Mix({170, 150, 112}, {206, 188, 146}, n);
    }
    // A lamp's warm pool high on the wall.
    const double lampX = camera == 1 ? 180 : 200;
    // The glow is 1 at the lamp, 0.5 at 60 pixels and 0 from 120 outwards. The clamp matters
    // because d passes 1 in the far corners, which would otherwise give a negative mix weight.
    const double d = std::hypot(lx - lampX, wy - 60) / 120.0;
    const double glow = std::clamp(1.0 - d, 0.0, 1.0);
    c = SampleRgb_Mix(SampleRgb_Scale(c, 0.7), c, glow);
    return c;
}

RgbPicture OfficePicture(int camera)
{
    // The callback receives no camera number, so the lambda carries it; OfficePixel needs it to
    // turn the row-wide wx into a position within the screen.
    return SampleCamera_RowPicture(camera, kRow, {307, 20.0, 20.0, 3}, [camera](double wx, double wy, double n) {
        return OfficePixel(camera, wx, wy, n);
    });
}

// ---- The executive's figure ----

// A fat overseer: short legs, a round belly in a gold waistcoat under a blue coat, a bowler and a cane.
RigBody ExecutiveBody()
{
    RigBody b;
    b.thigh = 9;
    b.shin = 9;
    b.footLength = 7;
    b.legRadius = 4;
    b.upperArm = 10;
    b.forearm = 9;
    b.armRadius = 4;
    b.handRadius = 3;
    b.torso = 18;
    b.hipRadius = 17;
    b.chestRadius = 17;
    b.headRadius = 8;
    b.skin = kSkin;
    b.hair = kStone;
    b.shirt = kBlue;
    b.trousers = kStone;
    b.shoes = kWood;
    b.hairTuft = false;
    b.ink = kInk;
    b.face = {kInk, kWhite, kPupil, kMouth, kTongue, kInk};
    b.extras = {
        {RigAttach::Hips, RigShape::Blob, 60, -1, 12, 14, kGold},
        {RigAttach::Head, RigShape::Cap, 0, -1, 4, 10, kStone},
        {RigAttach::FrontHand, RigShape::Stick, 0, 0, 20, 2, kWood},
    };
    return b;
}

// The base for the other pose helpers and for most keys in MotionFor, so an edit here shifts
// nearly every motion as well as the single-frame resource.
RigPose Stand()
{
    RigPose p;
    p.armBack = {15, 20};
    p.armFront = {20, 30};
    p.face = {RigMouth::Flat, RigEyes::Half, RigBrow::Cross};
    return p;
}

// Arms move against the legs at half their swing. With swing 22 the back leg is at -22 and the
// front at 22, while the back arm goes to 15 + 11 = 26 and the front to 20 - 11 = 9. Swing 0 is
// the passing pose and still differs from Stand in the second leg angles.
RigPose Stride(int swing)
{
    RigPose p = Stand();
    p.legBack = {int16_t(-swing), int16_t(-8)};
    p.legFront = {int16_t(swing), int16_t(-4)};
    p.armBack = {int16_t(15 + swing / 2), 20};
    p.armFront = {int16_t(20 - swing / 2), 30};
    return p;
}

RigPose Talking(RigMouth mouth, int arm)
{
    RigPose p = Stand();
    p.face = {mouth, RigEyes::Open, RigBrow::Raised};
    p.armFront = {int16_t(arm), 40};
    p.head = -8;
    return p;
}

// Builds the key poses for one motion. Key frames are mostly fractions of the last frame index, so
// they follow kMorbathArtFrames when a count changes. Looping is on unless a case turns it off,
// and motion must be below kMorbathMotionCount because it indexes both tables unchecked.
RigMotion MotionFor(int motion)
{
    const int frames = kMorbathArtFrames[motion];
    const int last = frames - 1;
    RigMotion m{uint32_t(kMorbathMotionSets[0][motion]), frames, {}, true};
    switch (motion) {
    case MorbathMotion::Walk: {
        const RigPose a = Stride(22), b = Stride(0), c = Stride(-22);
        // The cycle ends on the pose it began with, so the loop closes without a jump. With Walk's
        // 18 frames, last is 17 and integer division puts the keys at 0, 4, 8, 12 and 17.
        m.keys = {{0, a}, {last / 4, b}, {last / 2, c}, {3 * last / 4, b}, {last, a}};
        break;
    }
    case MorbathMotion::Turn:
    case MorbathMotion::TurnBack: {
        RigPose a = Stand(), b = Stand();
        b.flip = true;
        b.x = -2;
        m.keys = {{0, a}, {last, b}};
        m.loop = false;
        break;
    }
    case MorbathMotion::Stagger:
    case MorbathMotion::KnockedBack:
    case MorbathMotion::Tremble: {
        RigPose a = Stand(), b = Stand();
        a.lean = -18;
        a.armBack = {120, 30};
        a.armFront = {140, 20};
        a.face = {RigMouth::Round, RigEyes::Wide, RigBrow::Raised};
        // The copy has to follow the edits to a, so that b inherits the raised arms and startled
        // face and differs just in x and lean.
        b = a;
        b.x = motion == MorbathMotion::Tremble ? 2 : -3;
        b.lean = -10;
        m.keys = {{0, a}, {last / 2, b}, {last, a}};
        m.loop = motion == MorbathMotion::Tremble;
        break;
    }
    case MorbathMotion::Leap:
    case MorbathMotion::WalkToLeap:
    case MorbathMotion::IdleToLeap: {
        RigPose a = Stand(), b = Stand();
        b.legBack = {60, -80};
        b.legFront = {80, -70};
        b.armBack = {150, 10};
        b.armFront = {160, 10};
        b.y = -4;
        b.face = {RigMouth::Wide, RigEyes::Wide, RigBrow::Raised};
        // The airborne pose is keyed twice to hold it through the middle third: with Leap's 16
        // frames it spans 5 to 10.
        m.keys = {{0, a}, {last / 3, b}, {2 * last / 3, b}, {last, a}};
        m.loop = motion == MorbathMotion::Leap;
        break;
    }
    case MorbathMotion::LeapFallStart:
    case MorbathMotion::WalkFallStart:
    case MorbathMotion::Fall: {
        RigPose p = Stand();
        p.armBack = {160, 10};
        p.armFront = {150, 20};
        p.legFront = {30, -30};
        p.face = {RigMouth::Round, RigEyes::Wide, RigBrow::Raised};
        // A lone key at frame 0 gives the whole set one pose, whatever its frame count.
        m.keys = {{0, p}};
        break;
    }
    case MorbathMotion::LandFatal: {
        RigPose a = Stand(), b = Stand();
        b.spin = -90;
        b.y = 14;
        b.face = {RigMouth::Round, RigEyes::Shut, RigBrow::Sad};
        m.keys = {{0, a}, {last, b}};
        m.loop = false;
        break;
    }
    case MorbathMotion::Land: {
        RigPose a = Stand(), b = Stand();
        b.y = 3;
        b.legBack = {40, -60};
        b.legFront = {50, -70};
        // The keys run from b to a, the reverse of most cases: the figure starts crouched at the
        // impact and rises to Stand.
        m.keys = {{0, b}, {last, a}};
        m.loop = false;
        break;
    }
    case MorbathMotion::SpeakA:
    case MorbathMotion::SpeakB:
    case MorbathMotion::SpeakC: {
        const int arm = motion == MorbathMotion::SpeakA ? 100 : motion == MorbathMotion::SpeakB ? 70 : 130;
        // Speech opens two frames in and closes two frames before the end, so the keys stay in
        // order only while the set has at least five frames.
        m.keys = {{0, Stand()},
                  {2, Talking(RigMouth::Wide, arm)},
                  {last - 2, Talking(RigMouth::Teeth, arm)},
                  {last, Stand()}};
        m.loop = false;
        break;
    }
    case MorbathMotion::Laugh: {
        RigPose a = Talking(RigMouth::Grin, 40), b = a;
        b.head = -20;
        b.lean = -6;
        b.face.eyes = RigEyes::Shut;
        // The middle keys are fixed frame numbers, not fractions of last, so a new frame count for
        // this set moves nothing but the final return to Stand.
        m.keys = {{0, Stand()}, {2, a}, {5, b}, {8, a}, {11, b}, {last, Stand()}};
        m.loop = false;
        break;
    }
    case MorbathMotion::WalkStart:
    case MorbathMotion::LeapToWalk:
        // Ends on Stride(22), the pose Walk starts with, so the walk picks up without a jump. The
        // stopping motions below begin at Stride(-22), Walk's halfway pose.
        m.keys = {{0, Stand()}, {last, Stride(22)}};
        break;
    case MorbathMotion::WalkStopA:
    case MorbathMotion::WalkStopB:
    case MorbathMotion::LeapStop:
        m.keys = {{0, Stride(-22)}, {last, Stand()}};
        break;
    default: {
        RigPose a = Stand(), b = Stand();
        b.y = 1;
        b.head = 6;
        b.armFront = {30, 40};
        m.keys = {{0, a}, {last / 2, b}, {last, a}};
        break;
    }
    }
    return m;
}

bool BuildAnimated(std::vector<uint8_t>* out, std::string* error)
{
    // The lambda reads set numbers from the same row 0 that MotionFor uses for its ids, so the two
    // have to be switched together.
    const RigSpecies executive{
        "MORBATH", "executive", kLargestWidth, kLargestHeight, kMorbathMotionCount, MotionFor, [](int m) {
            return kMorbathMotionSets[0][m];
        }};
    return RigArt_Build(PoseRig{ExecutiveBody()}, executive, {}, out, error);
}

// The attached resource: one standing frame, nothing reads it.
bool BuildAttached(std::vector<uint8_t>* out, std::string* error)
{
    const PoseRig rig{ExecutiveBody()};
    ArtAnim art{"MORBATH2", 8, FrameCompression::Lz, SamplePalette_Character(false), {}};
    RigMotion m{uint32_t(kMorbathMotionSets[0][MorbathMotion::Idle]), 1, {{0, Stand()}}, false};
    art.sets.push_back(rig.Render(m));
    return SampleAnim_Build(art, out, error);
}

} // namespace

PathDescription SampleMorbath_Path()
{
    PathDescription d = SampleHall_Row(kWorksLevel, kOfficePath, kOfficeCameras, kRow);
    // Captures d by reference so that each call appends to the description being built.
    // Coordinates are narrowed to int16_t and have to fit that range.
    auto line = [&](int x1, int y1, int x2, int y2, LineType type) {
        PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
        l.type = uint8_t(type);
        d.lines.push_back(l);
    };
    // The inner edge of the right-hand strip in camera 2, matching the painted one.
    const int right = kCellWidth + kViewWidth - 24;
    line(0, kOfficeFloorY, 2 * kCellWidth, kOfficeFloorY, LineType::Floor);
    line(24, 20, 24, kOfficeFloorY, LineType::WallA);
    line(right, 20, right, kOfficeFloorY, LineType::WallB);
    d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart, WorldRect(kOfficeHeroX - 10, kOfficeFloorY - 30,
                                                                             kOfficeHeroX + 10, kOfficeFloorY - 10)));
    // The pacer, walking between its bounds, facing the hero's side.
    MorbathRecord pacer;
    pacer.facesLeft = 1;
    pacer.paces = 1;
    pacer.alarmDelay = 30;
    // This switch links the two executives: the pacer's alarmSwitch is the ambusher's
    // appearSwitch, so giving one a different number breaks the ambush.
    pacer.alarmSwitch = kOfficeAlarmSwitch;
    pacer.calmDownTime = 150;
    d.records.push_back(
        PathRecord_Of(MapRecordType::Morbath,
                      WorldRect(kOfficePacerX - 10, kOfficeFloorY - 40, kOfficePacerX + 10, kOfficeFloorY), pacer));
    d.records.push_back(PathRecord_Plain(MapRecordType::BoundLeft, WorldRect(kOfficeBoundLeft - 5, kOfficeFloorY - 20,
                                                                             kOfficeBoundLeft + 5, kOfficeFloorY)));
    d.records.push_back(PathRecord_Plain(MapRecordType::BoundRight, WorldRect(kOfficeBoundRight - 5, kOfficeFloorY - 20,
                                                                              kOfficeBoundRight + 5, kOfficeFloorY)));
    // The second, hidden until the alarm: it bursts out of the wall and stands.
    MorbathRecord ambush;
    ambush.facesLeft = 1;
    ambush.alarmDelay = 40;
    ambush.calmDownTime = 150;
    ambush.appearSwitch = kOfficeAlarmSwitch;
    ambush.appearSide = 3;
    ambush.appearDelay = 20;
    d.records.push_back(
        PathRecord_Of(MapRecordType::Morbath,
                      WorldRect(kOfficeAmbushX - 10, kOfficeFloorY - 40, kOfficeAmbushX + 10, kOfficeFloorY), ambush));
    // The secret door: "hey!", then "mach schon!" toggles the answer switch, which drops the lock bar.
    SecretDoorRecord secret;
    secret.scale = 1;
    secret.answerSwitchId = kOfficeAnswerSwitch;
    secret.alarmSwitchId = kOfficeDoorAlarmSwitch;
    d.records.push_back(PathRecord_Of(MapRecordType::SecretDoor,
                                      WorldRect(kOfficeDoorLeft, 120, kOfficeDoorRight, kOfficeFloorY), secret));
    DoorLockRecord lock;
    // The lock listens to the id the secret door answers on, 61. The door's own alarm uses 62,
    // apart from the room's 60 that the ambusher waits for.
    lock.switchId = kOfficeAnswerSwitch;
    d.records.push_back(PathRecord_Of(MapRecordType::DoorLock,
                                      WorldRect(kOfficeLockX - 15, 150, kOfficeLockX + 15, kOfficeFloorY), lock));
    return d;
}

bool SampleMorbath_Cameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "NE", kOfficePath, kOfficeCameras, OfficePicture, "office", error);
}

bool SampleMorbath_Art(SampleFiles* out, std::string* error)
{
    std::vector<uint8_t> animated, attached;
    // Both resources are built before anything is packed, so a failure leaves out untouched. The
    // second build is skipped if the first fails, which keeps the first error.
    if (!BuildAnimated(&animated, error) || !BuildAttached(&attached, error)) {
        return false;
    }
    ResourceFileWriter file;
    // The two ids come from the same kMorbathAnims row, slot 0 for the single frame and slot 1 for
    // the full set; swapping them would file each under the other's id.
    file.Add("Anim", kMorbathAnims[0][0], attached);
    file.Add("Anim", kMorbathAnims[0][1], animated);
    out->push_back({"MORBATH.BND", file.Bytes()});
    return true;
}
