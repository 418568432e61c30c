/*
 * Builds a two-camera hall with two crawling guards: the path's lines and records, the camera
 * pictures, and the art for the crawler and a locker. The path, camera and art functions are
 * called separately and share no changing state; they agree through the constants for floor,
 * walls, button and stop, which both the records and the painter read. The crawler's art goes from
 * key poses, chosen for each motion, through the pose rig into an animation file, while the locker
 * is painted directly as frames.
 */
#include "tools/mksample/SampleCrawlingGrel.h"

#include "creatures/crawling_grel/CrawlingGrel.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapRecordType.h"
#include "engine/world/records/CrawlingGrelButtonRecord.h"
#include "engine/world/records/CrawlingGrelRecord.h"
#include "engine/world/records/CreatureStopRecord.h"
#include "engine/world/records/GrelRecord.h"
#include "engine/world/records/StatusLightRecord.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/PoseRig.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SampleCameraFiles.h"
#include "tools/mksample/SampleFlyingLocker.h"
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

// The pictures and the path description both take this row. The lines and records below use world
// heights without adding a row offset, so they fit row 0; another row would need them moved too.
constexpr int kRow = 0;
constexpr int kWallLeft = 24;
// Camera 2's view begins at kCellWidth, so this is 24 units inside its right edge, as the left
// wall is inside camera 1's. The painted pillars and the collision walls both use these two values
// and so stay together.
constexpr int kWallRight = kCellWidth + kViewWidth - 24;

// ---- The crawling guard ----

// On hands and knees: the torso laid forward over the knees, the head raised to look ahead, the shins flat behind.
RigPose OnAllFours(int swing = 0)
{
    // The swing moves the front arm with the back leg, and the other pair the opposite way at half
    // the amount for the legs. A swing of 14 gives arms of 64 and 36 and legs of 1 and 15; a swing
    // of 0 is the rest pose that most motions start from.
    RigPose p;
    p.y = 0;
    p.lean = 88;
    p.head = -5;
    p.armFront = {int16_t(50 + swing), int16_t(-45)};
    p.armBack = {int16_t(50 - swing), int16_t(-45)};
    p.legFront = {int16_t(8 - swing / 2), int16_t(-88)};
    p.legBack = {int16_t(8 + swing / 2), int16_t(-88)};
    p.face = {RigMouth::Frown, RigEyes::Open, RigBrow::Cross};
    return p;
}

// Lying flat on its belly, as it sleeps or after a knock.
RigPose Flat(RigEyes eyes)
{
    // The sleeping, rising and landing motions share this body pose, so they can follow one
    // another without the limbs jumping; the eyes tell them apart, and callers change the mouth
    // afterwards.
    RigPose p;
    p.y = 8;
    p.lean = 92;
    p.head = -10;
    p.armFront = {80, 0};
    p.armBack = {70, 0};
    p.legFront = {-80, 0};
    p.legBack = {-85, 0};
    p.face = {RigMouth::Closed, eyes, RigBrow::Calm};
    return p;
}

// Turns a motion number into its set number, frame count and key poses. Loop starts out true, so a
// case that plays once has to clear it. Keys placed at last or last / 2 follow the length in the
// frame table, while plain numbers such as 6 and 10 do not.
RigMotion MotionFor(int motion)
{
    RigMotion m{uint32_t(kCrawlingGrelMotionSets[motion]), kCrawlingGrelMotionFrames[motion], {}, true};
    const int last = m.frames - 1;
    const RigPose rest = OnAllFours();
    switch (motion) {
    case CrawlingGrelMotion::Crawl: {
        // A still start, then the arms and knees shuffle forward: the spurts of its speed table.
        RigPose a = OnAllFours(-12), b = OnAllFours(14), c = OnAllFours(-12);
        b.y = -1;
        // The first and last keys hold the same pose, so the loop closes without a jump. Frames 2
        // and 7 are fixed, so the keys stay in order only while this set has more than eight
        // frames.
        m.keys = {{0, a}, {2, a}, {7, b}, {last, c}};
        break;
    }
    case CrawlingGrelMotion::Turn: {
        RigPose mid = rest, end = rest;
        mid.lean = 86;
        mid.y = 1;
        mid.armFront = {-10, 0};
        mid.armBack = {30, 0};
        // The last key is the rest pose mirrored, so the motion ends facing the other way. It
        // plays once, since a repeat would snap back to the old facing.
        end.flip = true;
        m.keys = {{0, rest}, {last / 2, mid}, {last, end}};
        m.loop = false;
        break;
    }
    case CrawlingGrelMotion::Activate: {
        // Up on its knees, the front hand raised to the button or the locker's latch.
        RigPose up = rest;
        up.lean = 80;
        up.y = 0;
        up.head = 5;
        up.armFront = {115, 0};
        up.armBack = {20, 10};
        up.face.mouth = RigMouth::Small;
        // The raised pose is keyed at both 6 and 10, which holds the hand up between them before
        // the guard goes back down to rest.
        m.keys = {{0, rest}, {6, up}, {10, up}, {last, rest}};
        m.loop = false;
        break;
    }
    case CrawlingGrelMotion::Sleep: {
        RigPose a = Flat(RigEyes::Shut), b = Flat(RigEyes::Shut);
        b.y = 9;
        b.face.mouth = RigMouth::Round;
        m.keys = {{0, a}, {last / 2, b}};
        break;
    }
    case CrawlingGrelMotion::GetUp:
    case CrawlingGrelMotion::Recover: {
        // Both go from lying flat to the rest pose and differ just in the eyes at the start: half
        // open after sleep, open after a knock.
        m.keys = {{0, Flat(motion == CrawlingGrelMotion::GetUp ? RigEyes::Half : RigEyes::Open)}, {last, rest}};
        m.loop = false;
        break;
    }
    case CrawlingGrelMotion::FallStart:
    case CrawlingGrelMotion::Fall: {
        RigPose p = rest;
        p.y = 0;
        p.lean = 88;
        p.armFront = {100, 10};
        p.armBack = {80, 20};
        p.legFront = {-30, -40};
        p.face = {RigMouth::Round, RigEyes::Wide, RigBrow::Raised};
        // A single key keeps one pose through the whole set, however many frames it has.
        m.keys = {{0, p}};
        break;
    }
    case CrawlingGrelMotion::Land: {
        RigPose hit = Flat(RigEyes::Half);
        hit.face.mouth = RigMouth::Wide;
        // The same pose at both ends keeps the guard still. It finishes lying flat, with the body
        // as it is at the start of GetUp and Recover.
        m.keys = {{0, hit}, {last, hit}};
        m.loop = false;
        break;
    }
    case CrawlingGrelMotion::Hit:
    case CrawlingGrelMotion::WallBump:
    case CrawlingGrelMotion::WallStart: {
        // The head knocked back, the mouth open.
        RigPose knocked = rest;
        knocked.x = -3;
        knocked.head = -12;
        knocked.face = {RigMouth::Wide, RigEyes::Shut, RigBrow::Sad};
        m.keys = {{0, rest}, {last / 2, knocked}, {last, rest}};
        // Three motions share these keys. They begin and end at rest, so Hit and WallBump can loop
        // smoothly, while WallStart plays once.
        m.loop = motion != CrawlingGrelMotion::WallStart;
        break;
    }
    case CrawlingGrelMotion::Speak: {
        RigPose talk = rest;
        talk.head = -15;
        talk.face.mouth = RigMouth::Wide;
        m.keys = {{0, rest}, {2, talk}, {last, rest}};
        m.loop = false;
        break;
    }
    case CrawlingGrelMotion::Tremble: {
        RigPose a = rest, b = rest;
        a.face = b.face = {RigMouth::Teeth, RigEyes::Wide, RigBrow::Raised};
        a.x = -1;
        b.x = 1;
        // One unit to the left, one to the right and back again, so the loop closes where it
        // began.
        m.keys = {{0, a}, {last / 2, b}, {last, a}};
        break;
    }
    default: {
        // Idle, the ends of crawling and bumping: breathing on all fours.
        RigPose b = rest;
        b.y = 1;
        b.head = 3;
        // In a one-frame set last is 0, and both keys fall on frame 0. Any motion without a case
        // of its own also lands here and plays once, as only Idle keeps the loop.
        m.keys = {{0, rest}, {std::max(last / 2, 0), b}};
        m.loop = motion == CrawlingGrelMotion::Idle;
        break;
    }
    }
    return m;
}

// Draws every crawler motion into one animation and adds it to the file list. The set numbers come
// from the same table in MotionFor and in the species, so a motion's frames and its number cannot
// drift apart.
bool CrawlerArt(SampleFiles* out, std::string* error)
{
    // Hit and Bitten share their set.
    const RigSpecies crawler{"CRAWLGRL",
                             "crawling guard",
                             kCrawlingGrelLargestWidth,
                             kCrawlingGrelLargestHeight,
                             CrawlingGrelMotion::Count,
                             MotionFor,
                             [](int m) { return kCrawlingGrelMotionSets[m]; }};
    // The animation starts with a palette and no sets. RigArt_AddMotions has to fill it before it
    // is written, and the && below keeps a failed drawing from being added as a file.
    ArtAnim art{crawler.animName, 8, FrameCompression::Lz, SamplePalette_Character(false), {}};
    return RigArt_AddMotions(PoseRig{SampleGrelArt_GuardLook()}, crawler, {}, &art, error) &&
           SampleAnim_AddFile(out, "CRAWLGRL.BND", kCrawlingGrelBodyAnim, art, error);
}

// ---- The locker ----

// A tall steel locker; its door swings open (narrowing as it turns towards the viewer) and shut again.
ArtFrame LockerFrame(double open)
{
    constexpr int kWidth = 37, kHeight = 70;
    SampleCanvas c(kWidth, kHeight);
    c.Rect(0, 0, kWidth - 1, kHeight - 1, 1);
    c.ShadedRect(2, 2, kWidth - 3, kHeight - 3, 2, 4);
    // The door's width follows the cosine of its angle: 31 pixels at open 0, 16 at 0.7, 8 at 0.9
    // and 4 at 1.0. The slots need more than 12 pixels and the handle more than 8, so at 0.7 both
    // are drawn and at 0.9 neither is.
    const int door = std::max(3, int(std::lround((kWidth - 6) * std::cos(open * 1.45))));
    // The dark inside is painted before the door, which then covers as much of it as its width
    // allows.
    c.Rect(3, 3, kWidth - 4, kHeight - 4, 1); // the dark inside
    c.ShadedRect(3, 3, 3 + door, kHeight - 4, 9, 4);
    for (int slot = 0; slot < 3 && door > 12; ++slot) {
        c.Rect(6, 8 + slot * 5, 3 + door - 4, 9 + slot * 5, 1);
    }
    if (door > 8) {
        c.Rect(door - 2, kHeight / 2 - 3, door, kHeight / 2 + 3, 14);
    }
    // The offset of -18, -70 puts the frame's origin at the middle of the locker's foot.
    return ArtFrame{std::move(c), {-kWidth / 2, -kHeight}};
}

bool LockerArt(SampleFiles* out, std::string* error)
{
    const std::vector<uint16_t> palette =
        SamplePalette_Small({28, 30, 34}, {150, 156, 168}, {40, 52, 60}, {120, 150, 170}, false);
    ArtSet closed{4352, 1, false, {LockerFrame(0)}};
    ArtSet opening{4364, 2, false, {}};
    // The door is held fully open for three frames, then shuts. The last value, 0.0, draws the
    // same picture as the closed set, so going back to that set shows no jump.
    for (double t : {0.2, 0.45, 0.7, 0.9, 1.0, 1.0, 1.0, 0.8, 0.5, 0.2, 0.0}) {
        opening.frames.push_back(LockerFrame(t));
    }
    return SampleAnim_AddFile(out, "LOCKER.BAN", 448, ArtAnim{"LOCKER", 4, FrameCompression::Raw, palette,
                                                                {std::move(closed), std::move(opening)}},
                              error);
}

// ---- The hall ----

// Soot-dark brick above a riveted iron floor, a steel pillar at each end, and the wall plate the button sits on.
SampleRgb HallPixel(double wx, double wy, double n)
{
    // The tests run from front to back and the first match wins, so floor, pillars, plate and post
    // each hide the brick behind them. The lighter strip on top of the floor is tested before the
    // rivets.
    if (wy >= kCrawlFloorY) {
        const SampleRgb iron = SampleRgb_Mix({34, 34, 38}, {72, 70, 70}, n);
        const bool rivet = SampleFmod(wx, 40.0) < 3 && wy > kCrawlFloorY + 6 && wy < kCrawlFloorY + 9;
        return wy < kCrawlFloorY + 3 ? SampleRgb{130, 122, 110} : (rivet ? SampleRgb{120, 116, 110} : iron);
    }
    if (wx < kWallLeft || wx > kWallRight) {
        return SampleRgb_Mix({42, 44, 50}, {96, 100, 110}, n);
    }
    if (std::abs(wx - kCrawlButtonX) < 18 && wy > 150 && wy < 182) {
        // The plate reaches 18 units to each side of the button and from 150 to 182 in height,
        // which leaves a margin around the button's record, 10 to each side and 160 to 176.
        return SampleRgb_Mix({70, 74, 80}, {120, 124, 132}, n); // the button's plate
    }
    // The stop: a yellow and black striped post.
    if (std::abs(wx - (kCrawlStopX + 10)) < 3 && wy > 150) {
        // Bands six units high alternate down the post, which stands at the middle of the stop's
        // 20-unit record.
        return (int(wy / 6) % 2) ? SampleRgb{200, 170, 40} : SampleRgb{30, 28, 24};
    }
    const int row = int(wy / 14.0);
    // Every odd row is shifted by 16, half a brick, so the upright joints are staggered; the first
    // 1.5 units of each brick's width and height are mortar.
    const double bx = SampleFmod(wx + (row % 2) * 16.0, 32.0), by = SampleFmod(wy, 14.0);
    SampleRgb brick = SampleRgb_Mix({70, 46, 36}, {128, 84, 58}, n);
    if (bx < 1.5 || by < 1.5) {
        brick = {46, 38, 36};
    }
    // Soot fades out downwards: brightness is 0.4 at the top, 0.7 at height 65 and full from 130
    // down.
    const double soot = std::clamp(1.0 - wy / 130.0, 0.0, 1.0);
    return SampleRgb_Scale(brick, 1.0 - 0.6 * soot);
}

RgbPicture HallPicture(int camera)
{
    return SampleCamera_RowPicture(camera, kRow, {317, 22.0, 22.0, 3}, HallPixel);
}

} // namespace

PathDescription SampleCrawlingGrel_Path()
{
    PathDescription d = SampleHall_Row(2, kCrawlPath, kCrawlCameras, kRow);
    auto line = [&](int x1, int y1, int x2, int y2, LineType type) {
        PathLineDesc l{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
        l.type = uint8_t(type);
        d.lines.push_back(l);
    };
    // One floor line spans both cells, so there is no join where the camera changes.
    line(0, kCrawlFloorY, 2 * kCellWidth, kCrawlFloorY, LineType::Floor);
    line(kWallLeft, 20, kWallLeft, kCrawlFloorY, LineType::WallA);
    line(kWallRight, 20, kWallRight, kCrawlFloorY, LineType::WallB);
    d.records.push_back(PathRecord_Plain(
        MapRecordType::HeroStart, WorldRect(kCrawlHeroX, kCrawlFloorY - 30, kCrawlHeroX + 20, kCrawlFloorY - 10)));

    // The awake crawler: its switch is the one that always reads on, so it crawls from the start; it turns at the
    // wall and at the stop before the camera's edge.
    CrawlingGrelRecord awake;
    awake.start = 2;
    awake.direction = 1;
    awake.wakeSwitch = 1;
    d.records.push_back(PathRecord_Of(MapRecordType::CrawlingGrel,
                                      WorldRect(kCrawlerX, kCrawlFloorY - 10, kCrawlerX + 20, kCrawlFloorY), awake));
    d.records.push_back(PathRecord_Of(MapRecordType::CreatureStop,
                                      WorldRect(kCrawlStopX, kCrawlFloorY - 40, kCrawlStopX + 20, kCrawlFloorY),
                                      CreatureStopRecord{.direction = 2, .switchId = 1})); // both ways, always

    // Camera 2: the button under its light, the sleeper it wakes, the locker.
    CrawlingGrelButtonRecord button;
    // The button, its light and the sleeper must name the same switch. As the button toggles it, a
    // second press turns it back.
    button.switchId = kCrawlButtonSwitch;
    button.switchOp = 2; // toggle
    button.onSound = 2;
    button.offSound = 1;
    button.pan = 2;
    d.records.push_back(PathRecord_Of(MapRecordType::CrawlingGrelButton,
                                      WorldRect(kCrawlButtonX - 10, 160, kCrawlButtonX + 10, 176), button));
    StatusLightRecord light;
    light.mainSwitchId = kCrawlButtonSwitch;
    light.freePlacement = 1;
    d.records.push_back(
        PathRecord_Of(MapRecordType::StatusLight, WorldRect(kCrawlButtonX - 5, 136, kCrawlButtonX + 5, 146), light));
    CrawlingGrelRecord sleeper;
    sleeper.start = 0;
    sleeper.direction = 0;
    sleeper.wakeSwitch = kCrawlButtonSwitch;
    d.records.push_back(PathRecord_Of(MapRecordType::CrawlingGrel,
                                      WorldRect(kCrawlSleeperX, kCrawlFloorY - 10, kCrawlSleeperX + 20, kCrawlFloorY),
                                      sleeper));
    // What comes out of the locker: a guard standing guard, facing into the hall.
    GrelRecord guard;
    // The locker's record uses the guard's own layout, filed under the GrelLocker type, so these
    // fields describe the guard and not the locker.
    guard.startKind = 1;
    guard.facing = 0;
    d.records.push_back(PathRecord_Of(MapRecordType::GrelLocker,
                                      WorldRect(kCrawlLockerX, kCrawlFloorY - 20, kCrawlLockerX + 40, kCrawlFloorY),
                                      guard));
    SampleFlyingLocker_AddRecord(&d);
    return d;
}

bool SampleCrawlingGrel_Cameras(SampleFiles* out, std::string* error)
{
    // The path number and camera list are the ones SampleCrawlingGrel_Path uses, so each camera of
    // the path gets its file.
    return SampleCamera_AddAll(out, "NE", kCrawlPath, kCrawlCameras, HallPicture, "crawlers' hall", error);
}

bool SampleCrawlingGrel_Art(SampleFiles* out, std::string* error)
{
    // If the crawler fails, the locker is not tried; if the locker fails, the crawler's file is
    // already in the list.
    return CrawlerArt(out, error) && LockerArt(out, error);
}
