/*
 * Draws the Zubble and its torn parts, paints the three-camera pit it lives in and lays out that
 * pit's path, from code alone. MotionArt turns a motion number into key poses built on Crouch;
 * BuildZubbleAnim passes it to the rig renderer and calls it again to work out the mouth position
 * for the drawn frames. PitPixel colours the pit point by point, while SampleZubble_Path puts
 * collision lines and records at the same named coordinates, so picture and collision agree only
 * while both use those constants. The public functions share no state beyond the caller's file
 * list.
 */
#include "tools/mksample/SampleZubble.h"

#include "creatures/zubble/ZubbleAnimTable.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/CreatureStopRecord.h"
#include "engine/world/records/HoistRecord.h"
#include "engine/world/records/LeverRecord.h"
#include "engine/world/records/SkellionRecord.h"
#include "engine/world/records/ZubbleRecord.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleHall.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SamplePictureCanvas.h"
#include "tools/mksample/SampleRigArt.h"

#include <algorithm>
#include <cmath>

using namespace sample;
using namespace sample_colour;

namespace {

// The path and the camera pictures are both made for this row; they have to use the same one to
// line up.
constexpr int kRow = 0;

// ---- The Zubble ----

// A squat blue crawler: a fat body laid along the ground on four stubby legs, a broad flat head with a wide mouth
// (the tongue is drawn by the game), gold spots down its back and a short tail.
RigBody ZubbleBody()
{
    RigBody b = RigArt_Sized({4, 4, 4, 3}, {5, 4, 3, 3}, {22, 9, 10, 1, 8});
    RigArt_Coat(b, kBlue, kGold, kStone, {kInk, kGold, kInk, kMouth, kTongue, kInk});
    // The order matters: the tail has to stay first, because Gait swings it as extra[0].
    b.extras = {
        {RigAttach::Hips, RigShape::Stick, -75, 0, 9, 4, kBlue, true},
        {RigAttach::Chest, RigShape::Blob, 180, -1, 3, 3, kGold},
        {RigAttach::Hips, RigShape::Blob, 170, -1, 3, 3, kGold},
        {RigAttach::Head, RigShape::Blob, 150, -1, 2, 2, kGold},
    };
    return b;
}

// The base of the other poses, which override only what differs. The lean of 88 degrees lays an
// upright rig nearly flat, and the negative head angle turns the face up again from the ground.
RigPose Crouch()
{
    RigPose p;
    p.x = -10;
    p.lean = 88;
    p.head = -60;
    p.armBack = {-10, 0};
    p.armFront = {10, 0};
    p.legBack = {10, 0};
    p.legFront = {-10, 0};
    p.face = {RigMouth::Closed, RigEyes::Open, RigBrow::Calm, 2};
    return p;
}

// Limbs move in diagonal pairs: the back leg and front arm take swing, the other two take its
// negative, and the tail follows at half. Gait(30, 0) gives legs 30 and -30 and tail 15. A
// positive lift becomes a negative y, which raises the body.
RigPose Gait(int swing, int lift)
{
    RigPose p = Crouch();
    p.y = int16_t(-lift);
    p.legBack = {int16_t(swing), 0};
    p.legFront = {int16_t(-swing), 0};
    p.armBack = {int16_t(-swing), 0};
    p.armFront = {int16_t(swing), 0};
    p.extra[0] = int16_t(swing / 2);
    return p;
}

// Sits 4 lower than Crouch with the limbs stretched out along the ground. LieDown ends on this
// pose and Sleep starts from it, so the one runs into the other without a jump.
RigPose Lying()
{
    RigPose p = Crouch();
    p.y = 4;
    p.head = -80;
    p.legBack = {-80, 0};
    p.legFront = {-80, 0};
    p.armBack = {80, 0};
    p.armFront = {80, 0};
    p.face = {RigMouth::Closed, RigEyes::Shut, RigBrow::Calm, 0};
    return p;
}

// The open-mouthed pose shared by the tongue motions and by Eat.
RigPose Gaping()
{
    RigPose p = Crouch();
    p.head = -75;
    p.y = -1;
    p.face = {RigMouth::Wide, RigEyes::Wide, RigBrow::Cross, 3};
    return p;
}

// Hanging by its tongue: the body level, the head tipped up to the ceiling, the legs dangling.
RigPose Hanging(int sway)
{
    RigPose p = Crouch();
    p.head = -100;
    p.legBack = {int16_t(sway), 0};
    p.legFront = {int16_t(-sway), 0};
    p.armBack = {int16_t(-sway), 0};
    p.armFront = {int16_t(sway), 0};
    p.face = {RigMouth::Round, RigEyes::Shut, RigBrow::Calm, 0};
    return p;
}

// Frame set and frame count come from kZubbleMotions, so a changed count there stretches the keys
// that are placed by last and half. The case numbers are indices into that table and have to
// follow its order.
RigMotion MotionArt(int motion)
{
    const ZubbleMotionDef& def = kZubbleMotions[size_t(motion)];
    RigMotion m{uint32_t(def.frameSet), def.frames, {}, false};
    const int last = def.frames - 1;
    // At least 1, so that the middle key does not fall on frame 0 with the first one in a very
    // short motion.
    const int half = std::max(1, last / 2);
    switch (motion) {
    case 4: // Crawl
    case 7: // TurnAndCrawl
    case 8: { // CrawlStop
        RigPose a = Gait(30, 0), b = Gait(0, 2), c = Gait(-30, 0);
        // With fewer than four frames the thirds would collide: for 3 frames last is 2 and last /
        // 3 is 0, the first key's frame. From four frames on the keys spread out, as 0, 3, 6 and 9
        // for 10 frames, and the last repeats the first so that the crawl loops smoothly.
        m.keys = def.frames < 4 ? std::vector<RigKey>{{0, a}, {last, c}}
                                : std::vector<RigKey>{{0, a}, {last / 3, b}, {2 * last / 3, c}, {last, a}};
        m.loop = motion == 4;
        if (motion == 7) {
            // Only the last key is mirrored, so the motion ends facing the other way.
            m.keys.back().pose.flip = true;
        }
        break;
    }
    case 0: // Sleep
    case 2: { // LieDown
        RigPose a = Lying(), b = Lying();
        // One lower than Lying's 4: the sleeper sinks and rises again as it breathes.
        b.y = 5;
        b.face.mouth = RigMouth::Small;
        m.keys = motion == 2 ? std::vector<RigKey>{{0, Crouch()}, {last, Lying()}}
                             : std::vector<RigKey>{{0, a}, {half, b}, {last, a}};
        m.loop = motion == 0;
        m.delay = motion == 0 ? 4 : 2;
        break;
    }
    case 1: // WakeUp
        // A single key: one wide-eyed pose held for the whole motion.
        m.keys = {{0, Crouch()}};
        m.keys[0].pose.face.eyes = RigEyes::Wide;
        m.delay = 6;
        break;
    case 5: { // Sniff
        RigPose a = Crouch(), b = Crouch();
        b.head = -45;
        b.face.mouth = RigMouth::Small;
        m.keys = {{0, a}, {half, b}, {last, a}};
        m.delay = 3;
        break;
    }
    case 6: { // Turn
        RigPose a = Crouch();
        a.spin = 10;
        m.keys = {{0, a}};
        m.delay = 4;
        break;
    }
    case 9: // Fall
    case 16: { // FallDeath
        // The crawl's stride spread wider, to 50, makes the limbs flail. Both falls use it, but
        // only Fall loops, since a drop can last any time.
        RigPose a = Gait(50, 0);
        a.face = {RigMouth::Round, RigEyes::Wide, RigBrow::Raised, 0};
        m.keys = {{0, a}};
        m.loop = motion == 9;
        break;
    }
    case 10: // Land
    case 13: { // PullUpLand
        RigPose a = Crouch(), b = Crouch();
        // Starts 3 lower than the crouch, as if the landing pressed it down, and rises to the
        // normal pose by the last frame.
        b.y = 3;
        m.keys = {{0, b}, {last, a}};
        break;
    }
    case 11: // TongueToLedge
    case 12: // PullUp
    case 14: // LashStart
    case 15: { // LashHold
        // TongueToLedge, PullUp and LashHold keep one pose from first to last key. LashStart alone
        // moves, from the crouch to the gape that LashHold then holds.
        RigPose a = Gaping();
        if (motion == 11 || motion == 12) {
            a.head = -95;
            a.lean = motion == 12 ? 100 : 92;
        }
        m.keys = {{0, motion == 14 ? Crouch() : a}, {last, a}};
        m.loop = motion == 12 || motion == 15;
        break;
    }
    case 17: // Hang
        m.keys = {{0, Hanging(-10)}, {half, Hanging(10)}, {last, Hanging(-10)}};
        m.loop = true;
        m.delay = 4;
        break;
    case 18: { // Eat: the mouth works, then it swallows
        RigPose a = Gaping(), b = Crouch(), c = Crouch();
        b.face.mouth = RigMouth::Teeth;
        c.y = 2;
        c.face = {RigMouth::Smile, RigEyes::Half, RigBrow::Calm, 0};
        // These keys sit at fixed frames, unlike those placed by last and half. They stay in
        // rising order only while the motion has at least 18 frames, which puts last at 17 or
        // later.
        m.keys = {{0, a}, {4, b}, {8, a}, {12, b}, {16, c}, {last, Crouch()}};
        break;
    }
    // Motion 3 comes here, as does any number without a case of its own.
    default: { // Stand: breathing
        RigPose a = Crouch(), b = Crouch();
        b.y = 1;
        b.head = -55;
        m.keys = {{0, a}, {half, b}, {last, a}};
        m.loop = true;
        m.delay = 2;
        break;
    }
    }
    return m;
}

// The mouth's offset from the Zubble's feet in world units (23 units a 40 pixels across), packed as the frame
// event's word: dx in the low half, dy in the high half.
uint32_t MouthWord(const PoseRig& rig, const RigPose& pose)
{
    // The mouth lies on the head's front edge, one radius from its centre, and on the opposite
    // edge when the pose is flipped. Only dx is scaled: 20 pixels become 20 * 23 / 40 = 11 units,
    // while dy stays in pixels.
    const PoseRig::Joints j = rig.Place(pose);
    const int radius = rig.Body().headRadius;
    const int px = pose.flip ? j.headX - radius : j.headX + radius;
    const int dx = px * 23 / 40;
    const int dy = j.headY + radius / 3;
    // The step through uint16_t keeps a negative dx from spreading its sign bits over the high
    // half. For example dx 11 and dy -6 pack to 0xFFFA000B.
    return uint32_t(uint16_t(int16_t(dx))) | (uint32_t(uint16_t(int16_t(dy))) << 16);
}

bool BuildZubbleAnim(std::vector<uint8_t>* out, std::string* error)
{
    const PoseRig rig{ZubbleBody()};
    const RigSpecies zubble{"ZUBBLE",           "zubble", kZubbleLargestWidth, kZubbleLargestHeight,
                            kZubbleMotionCount, MotionArt};
    ArtAnim art{zubble.animName, 8, FrameCompression::Lz, SamplePalette_Character(false), {}};
    for (int m = 0; m < kZubbleMotionCount; ++m) {
        ArtSet set;
        if (!RigArt_Render(rig, zubble, m, &set, error)) {
            return false;
        }
        // The same keys the renderer got through zubble, so the pose worked out for frame f is the
        // one drawn in it. MotionArt must therefore give the same result on each call.
        const RigMotion motion = MotionArt(m);
        for (size_t f = 0; f < set.frames.size(); ++f) {
            set.frames[f].events.push_back({kZubbleMouthEvent, MouthWord(rig, PoseRig::PoseAt(motion, int(f)))});
        }
        art.sets.push_back(std::move(set));
    }
    return SampleAnim_Build(art, out, error);
}

// ---- Its torn parts ----

SampleCanvas Part(int w, int h, int f, bool spotted)
{
    // Frame f stands for f eighths of a turn. The blob narrows as it turns: at width 19 its half
    // width is 7 for f = 0 and 4 for f = 2. The spot follows the signed cosine, 3 pixels right at
    // f = 0 and 3 left at f = 4, so a spotted part needs the full eight frames to repeat.
    SampleCanvas c(w, h);
    const double a = f * 6.2831853 / 8;
    const int rx = int(std::lround(w * 0.35 * (0.6 + 0.4 * std::fabs(std::cos(a)))));
    c.ShadedEllipse(w / 2, h / 2, std::max(2, rx), h / 3, kBlue, kShades);
    if (spotted) {
        c.Put(w / 2 + int(std::lround(rx * 0.4 * std::cos(a))), h / 2 - 1, kGold);
    }
    // The torn end, drawn over the blob's left edge. The outline comes last so that it is drawn
    // round the finished shape.
    c.Ellipse(w / 2 - rx + 1, h / 2, 2, 2, kRed);
    c.Outline(kInk);
    return c;
}

// Eight frames match the eighths in Part, so the last leads back into the first. The offsets come
// to -9 and -4, which puts the origin on the blob's centre.
ArtSet Tumbling(uint32_t offset, bool spotted)
{
    constexpr int kW = 19, kH = 8;
    ArtSet s{offset, 2, true, {}};
    for (int f = 0; f < 8; ++f) {
        s.frames.push_back({Part(kW, kH, f, spotted), {int16_t(-kW / 2), int16_t(-kH / 2)}});
    }
    return s;
}

// ---- The pictures ----

// Works brick under soot, an iron floor, the riveted walkway with its girder, the low wall under it, and a pipe
// along the ceiling of camera 3.
SampleRgb PitPixel(double wx, double wy, double n)
{
    // The first test that matches decides the colour, so the order below is also the order of
    // depth: the floor runs on under the side walls, and the walkway and low wall cover the brick.
    if (wy >= kZubbleFloorY) {
        const SampleRgb iron = SampleRgb_Mix({34, 32, 34}, {70, 66, 68}, n);
        return wy < kZubbleFloorY + 3 ? SampleRgb{120, 116, 110} : iron;
    }
    if (wx < kZubbleLeftWallX || wx > kZubbleRightWallX) {
        return SampleRgb_Mix({36, 34, 40}, {86, 82, 90}, n);
    }
    // The walkway: a plank of riveted iron.
    if (wx >= kZubbleWalkwayLeft && wx <= kZubbleWalkwayRight && wy >= kZubbleWalkwayY &&
        wy < kZubbleWalkwayY + 8) {
        const bool rivet = SampleFmod(wx, 16.0) < 2.0 && wy > kZubbleWalkwayY + 2 && wy < kZubbleWalkwayY + 5;
        return rivet ? SampleRgb{180, 170, 150} : SampleRgb_Mix({70, 74, 84}, {120, 124, 136}, n);
    }
    // Its posts.
    for (int post : {kZubbleWalkwayLeft + 6, 600, kZubbleWalkwayRight - 6}) {
        // The posts begin 8 below the walkway's top, just where the plank ends.
        if (std::fabs(wx - post) < 3.0 && wy >= kZubbleWalkwayY + 8 && wy < kZubbleFloorY) {
            return SampleRgb{60, 62, 70};
        }
    }
    if (std::fabs(wx - kZubbleLowWallX) < 6.0 && wy >= kZubbleLowWallTop) {
        return SampleRgb_Mix({58, 52, 48}, {98, 88, 80}, n);
    }
    // The pipe's underside is at kZubbleCeilingY, where the hanging Zubble's record begins, so the
    // picture shows something for the tongue to hold.
    if (wx > 2 * kCellWidth && wy >= kZubbleCeilingY - 6 && wy < kZubbleCeilingY) {
        return SampleRgb_Mix({60, 70, 60}, {110, 128, 110}, n);
    }
    if (wy < kZubbleCeilingY - 6) {
        return SampleRgb_Scale(SampleRgb_Mix({36, 34, 40}, {86, 82, 90}, n), 0.6);
    }
    const int row = int(wy / 14.0);
    // Odd rows shift by 16, half of a 32 wide brick.
    const double bx = SampleFmod(wx + (row % 2) * 16.0, 32.0), by = SampleFmod(wy, 14.0);
    SampleRgb brick = SampleRgb_Mix({60, 50, 78}, {104, 88, 126}, n);
    if (bx < 1.5 || by < 1.5) {
        brick = {40, 36, 48};
    }
    // Soot is full at the top and gone from 140 down: the brick keeps 0.725 of its brightness at
    // 70 and all of it at 140. Without the clamp the rows below 140 would come out brighter than
    // the brick itself.
    const double soot = std::clamp(1.0 - wy / 140.0, 0.0, 1.0);
    return SampleRgb_Scale(brick, 1.0 - 0.55 * soot);
}

RgbPicture PitPicture(int camera)
{
    return SampleCamera_RowPicture(camera, kRow, {307, 22.0, 22.0, 3}, PitPixel);
}

} // namespace

PathDescription SampleZubble_Path()
{
    PathDescription d = SampleHall_Row(2, kZubblePath, kZubbleCameras, kRow);
    // Narrows the coordinates to 16 bits and appends the line; its links to neighbouring lines
    // keep their defaults.
    auto line = [&](int x1, int y1, int x2, int y2, LineType type) {
        PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
        l.type = uint8_t(type);
        d.lines.push_back(l);
    };
    line(0, kZubbleFloorY, 3 * kCellWidth, kZubbleFloorY, LineType::Floor);
    line(kZubbleLeftWallX, kZubbleCeilingY, kZubbleLeftWallX, kZubbleFloorY, LineType::WallA);
    line(kZubbleRightWallX, kZubbleCeilingY, kZubbleRightWallX, kZubbleFloorY, LineType::WallB);
    line(kZubbleWalkwayLeft, kZubbleWalkwayY, kZubbleWalkwayRight, kZubbleWalkwayY, LineType::Floor);
    // The low wall stops whatever walks the floor from either side.
    line(kZubbleLowWallX, kZubbleLowWallTop, kZubbleLowWallX, kZubbleFloorY, LineType::WallB);
    // The pit's left wall is a WallA and its right wall a WallB, so one line stops only one
    // direction. The low wall needs both types, set one unit apart.
    line(kZubbleLowWallX + 1, kZubbleLowWallTop, kZubbleLowWallX + 1, kZubbleFloorY, LineType::WallA);

    d.records.push_back(PathRecord_Plain(MapRecordType::HeroStart, WorldRect(kZubbleStartX, kZubbleFloorY - 30,
                                                                             kZubbleStartX + 20, kZubbleFloorY - 10)));
    // Up onto the walkway at its left end, facing right.
    HoistRecord up;
    up.facing = 1;
    d.records.push_back(
        PathRecord_Of(MapRecordType::Hoist,
                      WorldRect(kZubbleWalkwayLeft - 15, kZubbleWalkwayY, kZubbleWalkwayLeft + 39, kZubbleFloorY), up)); // from the steps either side too

    // Camera 2: a Zubble waits on the floor, facing the way the hero comes, wandering a little.
    ZubbleRecord waiting;
    waiting.facing = 0;
    waiting.attackLevel = 6;
    waiting.searchTime = 200;
    waiting.wanderRange = 2;
    waiting.wakeSwitch = 1;
    d.records.push_back(
        PathRecord_Of(MapRecordType::Zubble,
                      WorldRect(kZubbleWaitingX, kZubbleFloorY - 20, kZubbleWaitingX + 20, kZubbleFloorY), waiting));
    // It may not crawl left past the stop, so it never reaches the ledge up to the walkway.
    d.records.push_back(PathRecord_Of(
        MapRecordType::CreatureStop, WorldRect(kZubbleStopX - 10, kZubbleFloorY - 20, kZubbleStopX + 10, kZubbleFloorY),
        CreatureStopRecord{.direction = 0, .switchId = 1}));
    // Camera 3: one hangs asleep from the ceiling pipe by its tongue.
    ZubbleRecord hanging;
    hanging.facing = 0;
    // This sets it apart from the waiting one; its record also hangs down from the ceiling instead
    // of standing on the floor, and it has a wake switch of its own.
    hanging.hanging = 1;
    hanging.attackLevel = 6;
    hanging.searchTime = 200;
    hanging.wakeSwitch = kZubbleHangingWakeSwitch;
    d.records.push_back(PathRecord_Of(
        MapRecordType::Zubble, WorldRect(kZubbleHangingX - 10, kZubbleCeilingY, kZubbleHangingX + 10, 90), hanging));
    // Camera 1: the lever by the start lets the beast under the roof down on its strand.
    LeverRecord lever;
    lever.switchOp = 0;
    lever.onSound = 3;
    lever.offSound = 3;
    // The beast's record names the same switch, which is the only link between the two; change
    // them together.
    lever.switchId = kZubbleBeastSwitch;
    d.records.push_back(
        PathRecord_Of(MapRecordType::Lever,
                      WorldRect(kZubbleLeverX - 30, kZubbleFloorY - 20, kZubbleLeverX + 30, kZubbleFloorY), lever));
    SkellionRecord beast;
    beast.attackPause = 20;
    beast.eatTime = 90;
    beast.chaseTime = 120;
    beast.startKind = 1;
    beast.switchId = kZubbleBeastSwitch;
    beast.descendDelay = 12;
    d.records.push_back(PathRecord_Of(
        MapRecordType::Skellion,
        WorldRect(kZubbleBeastX - 12, kZubbleBeastFeetY - 10, kZubbleBeastX + 13, kZubbleBeastFeetY), beast));
    return d;
}

// Uses the same camera list as the path, so there is a picture for each camera the path lays out.
bool SampleZubble_AddCameras(SampleFiles* out, std::string* error)
{
    return SampleCamera_AddAll(out, "NE", kZubblePath, kZubbleCameras, PitPicture, "zubble", error);
}

// Adds two files: the Zubble's own animation and its torn parts. If the first cannot be built, out
// is left as it was.
bool SampleZubble_AddArt(SampleFiles* out, std::string* error)
{
    std::vector<uint8_t> anim;
    if (!BuildZubbleAnim(&anim, error)) {
        return false;
    }
    ResourceFileWriter file;
    file.Add("Anim", kZubbleAnimId, anim);
    out->push_back({kZubbleFile, file.Bytes()});
    // The spotted and the plain part share the character palette with the body, so their colours
    // match it.
    const ArtAnim parts{"ZUBBBLOW", 8, FrameCompression::Lz, SamplePalette_Character(false),
                        {Tumbling(1088, true), Tumbling(1128, false)}};
    // The first file is already in out by now, so a failure here can leave the caller with only
    // half of the art.
    return SampleAnim_AddFile(out, kZubbleBlowFile, kZubbleBlowAnimId, parts, error);
}
