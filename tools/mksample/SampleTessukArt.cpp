/*
 * Turns the worker's motion table into drawn frame sets and packs them, with five tinted palettes,
 * into resource files. KindOf sorts a motion number into a drawing recipe, MotionFor fills that
 * recipe with key poses spread over the table's frame count, and SetsOf has the rig render the
 * distinct frame sets of one 'Anim'. Those sets either join the hero's art through
 * SampleTessukArt_AddToHeroSet or go into the worker's own files through AddOwnFile. Offsets and
 * frame counts are read from the table, so a change there carries over to the art.
 */
#include "tools/mksample/SampleTessukArt.h"

#include "creatures/tessuk/Tessuk.h"
#include "tools/datakit/ByteWriter.h"
#include "tools/datakit/PathWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleHeroArt.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SampleRigArt.h"

#include <map>
#include <set>

namespace {

using namespace sample_colour;

// A stocky, stooped labourer: broad hips and chest, short legs, a bald head under a brass miner's cap with a
// big nose, a leather shirt over stone-grey breeches and a sack on his back.
RigBody WorkerBody()
{
    // Starts from the hero's body, so a field not set below keeps the hero's value and changes
    // with it.
    RigBody b = SampleHero_Body();
    b.thigh = 11;
    b.shin = 11;
    b.torso = 16;
    b.hipRadius = 11;
    b.chestRadius = 12;
    b.headRadius = 9;
    b.armRadius = 3;
    b.handRadius = 4;
    b.hairTuft = false;
    b.skin = kGreen;
    b.shirt = kWood;
    b.trousers = kStone;
    b.shoes = kWood;
    b.extras = {
        {RigAttach::Head, RigShape::Cap, 0, -1, 5, 8, kGold},
        {RigAttach::Head, RigShape::Blob, 95, -1, 9, 3, kGreen},
        {RigAttach::Chest, RigShape::Blob, -120, -1, 10, 7, kStone, true},
        {RigAttach::FrontHand, RigShape::Stick, 90, 0, 0, 2, kGold},
    };
    return b;
}

// Stand, Crouch and Stride all come through here, so they share one calm face and a motion sets a
// face only where it differs.
RigPose Pose(int x, int y, int lean, int head, RigLimb armB, RigLimb armF, RigLimb legB, RigLimb legF)
{
    RigPose p = RigArt_Pose(x, y, lean, head, armB, armF, legB, legF);
    p.face = {RigMouth::Small, RigEyes::Open, RigBrow::Calm};
    return p;
}

RigPose Stand()
{
    return Pose(0, 0, 12, 5, {-5, 20}, {10, 25}, {0, 0}, {0, 0});
}

RigPose Crouch()
{
    return Pose(0, 9, 35, 0, {30, 40}, {45, 35}, {50, -95}, {70, -100});
}

// One extreme of a step. Each arm swings against the leg of its own side, and a negative swing
// gives the opposite step. The front leg's second angle follows the swing: 24 gives -12 - 8 = -20,
// 0 gives -8, and -24 gives 12 - 8 = 4.
RigPose Stride(int swing, int lean)
{
    return Pose(0, 0, lean, 5, {int16_t(-swing), 25}, {int16_t(swing), 25}, {int16_t(swing), -15},
                {int16_t(-swing), int16_t(-swing / 2 - 8)});
}

// Works on a copy, so the caller's pose keeps its own face; limbs and lean pass through unchanged.
RigPose Faced(RigPose p, RigMouth mouth, RigEyes eyes, RigBrow brow)
{
    p.face = {mouth, eyes, brow};
    return p;
}

// The drawing recipes. Many motions share one, and MotionFor then tells them apart by frame set
// and frame count, or by the motion number where a pose must differ.
enum class Kind { Stand, Walk, Run, Sneak, Turn, Talk, Crouch, Chisel, Scrub, Duck, Air, Down, Slap, Shrug, Chant,
                  Hurt, Wheel, Pull };

// A motion not listed falls to Stand, so a new entry in the table still gets drawn, as a breathing
// idle, until it has a case here.
Kind KindOf(int m)
{
    using M = TessukMotion;
    switch (m) {
    case M::Walk:
    case M::IdleToWalk:
    case M::WalkToIdle:
    case M::WalkToIdle2:
    case M::RunToWalk:
    case M::RunToWalk2:
    case M::SneakToWalk:
    case M::SneakToWalk2: return Kind::Walk;
    case M::Run:
    case M::WalkToRun:
    case M::WalkToRun2:
    case M::IdleToRun:
    case M::RunStop:
    case M::RunTurn:
    case M::RunTurnToRun:
    case M::RunJumpStart: return Kind::Run;
    case M::Sneak:
    case M::WalkToSneak:
    case M::WalkToSneak2:
    case M::IdleToSneak:
    case M::SneakToIdle:
    case M::SneakToIdle2: return Kind::Sneak;
    case M::Turn:
    case M::CrouchTurn: return Kind::Turn;
    case M::Speak1:
    case M::Speak2:
    case M::Speak3:
    case M::Speak4: return Kind::Talk;
    case M::Crouch:
    case M::StandToCrouch:
    case M::CrouchToStand:
    case M::ChiselStop:
    case M::ChiselStart: return Kind::Crouch;
    case M::Chisel: return Kind::Chisel;
    case M::Scrub: return Kind::Scrub;
    case M::DuckStart:
    case M::Duck:
    case M::DuckEnd:
    case M::Cower: return Kind::Duck;
    case M::RunJump:
    case M::JumpUpStart:
    case M::JumpUpRise:
    case M::JumpUpLand:
    case M::Land:
    case M::WalkOffEdge:
    case M::Fall: return Kind::Air;
    case M::KnockForward:
    case M::KnockedDown:
    case M::KnockedDownGetUp: return Kind::Down;
    case M::Slap: return Kind::Slap;
    case M::Shrug:
    case M::ShrugEnd: return Kind::Shrug;
    case M::Chant:
    case M::ChantEnd: return Kind::Chant;
    case M::HurtSelf: return Kind::Hurt;
    case M::WheelStart:
    case M::TurnWheel:
    case M::WheelEnd: return Kind::Wheel;
    case M::PullLever: return Kind::Pull;
    default: return Kind::Stand;
    }
}

// Builds the key poses of one motion, which must be a valid index into kTessukMotions. Keys are
// frame numbers from 0 to last, mostly worked out from the table's count, so the same recipe fits
// short and long motions. Looping is the default, and recipes that play through once clear it.
RigMotion MotionFor(int motion)
{
    const TessukMotionDef& def = kTessukMotions[size_t(motion)];
    RigMotion m{uint32_t(def.frameSet), def.frames, {}, true, 1};
    const int last = def.frames - 1;
    const int half = last / 2;
    switch (KindOf(motion)) {
    case Kind::Walk:
    case Kind::Run:
    case Kind::Sneak: {
        const Kind k = KindOf(motion);
        // A run swings widest and a sneak least, while both lean further forward than a walk.
        const int swing = k == Kind::Run ? 38 : k == Kind::Sneak ? 14 : 24;
        const int lean = k == Kind::Run ? 28 : k == Kind::Sneak ? 30 : 14;
        RigPose a = Stride(swing, lean), b = Stride(0, lean), c = Stride(-swing, lean);
        b.y = -1;
        if (k == Kind::Sneak) {
            a.y = b.y = c.y = 6;
            a.face.eyes = b.face.eyes = c.face.eyes = RigEyes::Half;
        }
        // The cycle goes through one step, the upright middle, the opposite step and back, and
        // ends on its first pose so that the loop closes without a jump. With 18 frames, last is
        // 17 and the keys fall on 0, 4, 8, 12 and 17. Under four frames there is no room for the
        // middle poses, so only the two steps remain.
        m.keys = def.frames >= 4 ? std::vector<RigKey>{{0, a}, {last / 4, b}, {half, c}, {3 * last / 4, b}, {last, a}}
                                 : std::vector<RigKey>{{0, a}, {last, c}};
        break;
    }
    // Ends half spun and mirrored. It plays once, since a loop would snap from the mirrored pose
    // back to the first.
    case Kind::Turn: {
        RigPose b = Stand();
        b.spin = 50;
        b.flip = true;
        m.keys = {{0, Stand()}, {last, b}};
        m.loop = false;
        break;
    }
    case Kind::Talk: {
        // Speaking: the mouth works and the hands open out.
        const RigPose a = Faced(Stand(), RigMouth::Wide, RigEyes::Wide, RigBrow::Raised);
        RigPose b = Faced(Stand(), RigMouth::Round, RigEyes::Open, RigBrow::Raised);
        b.armFront = {70, 30};
        b.head = -5;
        // The fixed key at 1 must not pass the one at half, which needs a count of at least three:
        // last is then 2 and half is 1.
        m.keys = {{0, Stand()}, {1, a}, {half, b}, {last, Stand()}};
        m.loop = false;
        break;
    }
    case Kind::Crouch: m.keys = {{0, Crouch()}}; break;
    case Kind::Chisel: {
        // The chisel (the brass stick in the front hand) swings up and strikes the rock ahead.
        RigPose up = Crouch(), hit = Crouch();
        up.armFront = {120, 20};
        up.armBack = {100, 30};
        up.extra[0] = -60;
        hit.armFront = {80, 0};
        hit.armBack = {70, 10};
        hit.face = {RigMouth::Teeth, RigEyes::Half, RigBrow::Cross};
        m.keys = {{0, up}, {last, hit}};
        break;
    }
    case Kind::Scrub: {
        RigPose a = Crouch(), b = Crouch();
        a.armFront = {70, 10};
        a.armBack = {60, 20};
        b.armFront = {100, -10};
        b.armBack = {90, 0};
        m.keys = {{0, a}, {half, b}, {last, a}};
        break;
    }
    // A lower, further bent crouch with the arms over the head. One key is enough, as the pose is
    // held for all its frames.
    case Kind::Duck: {
        RigPose p = Crouch();
        p.y = 14;
        p.lean = 60;
        p.armFront = {150, 60};
        p.armBack = {140, 70};
        p.face = {RigMouth::Frown, RigEyes::Shut, RigBrow::Sad};
        m.keys = {{0, p}};
        break;
    }
    case Kind::Air: {
        RigPose p = Stand();
        p.armBack = {150, 10};
        p.armFront = {160, 20};
        p.legFront = {40, -50};
        p.face = {RigMouth::Round, RigEyes::Wide, RigBrow::Raised};
        m.keys = {{0, p}};
        break;
    }
    case Kind::Down: {
        RigPose p = Stand();
        // KnockForward tips him one way, and the other two motions of this kind tip him the
        // opposite way.
        p.spin = motion == TessukMotion::KnockForward ? 90 : -90;
        p.y = 20;
        p.face = {RigMouth::Frown, RigEyes::Shut, RigBrow::Sad};
        // The fall is over by frame 4 and the second key of the same pose keeps him lying to the
        // end. The minimum keeps the keys inside a motion shorter than that. Getting up replaces
        // these keys with the way back from lying to standing.
        m.keys = {{0, Stand()}, {std::min(4, last), p}, {last, p}};
        if (motion == TessukMotion::KnockedDownGetUp) {
            m.keys = {{0, p}, {last, Stand()}};
        }
        m.loop = false;
        break;
    }
    case Kind::Slap: {
        RigPose back = Faced(Stand(), RigMouth::Teeth, RigEyes::Open, RigBrow::Cross);
        RigPose hit = back;
        back.armFront = {160, 30};
        hit.armFront = {90, 0};
        hit.lean = 25;
        // The wind-up and the blow sit on fixed frames, so the keys stay in order only while the
        // table gives this motion at least six frames.
        m.keys = {{0, Stand()}, {3, back}, {5, hit}, {last, Stand()}};
        m.loop = false;
        break;
    }
    case Kind::Shrug: {
        RigPose p = Faced(Stand(), RigMouth::Flat, RigEyes::Half, RigBrow::Raised);
        p.armFront = {40, 100};
        p.armBack = {30, 100};
        p.head = -10;
        // Shrug ends with the hands still open, while ShrugEnd brings them back down to standing.
        m.keys = {{0, Stand()}, {half, p}, {last, motion == TessukMotion::ShrugEnd ? Stand() : p}};
        m.loop = false;
        break;
    }
    case Kind::Chant: {
        RigPose p = Faced(Stand(), RigMouth::Round, RigEyes::Shut, RigBrow::Calm);
        p.armFront = {170, 10};
        p.armBack = {165, 15};
        RigPose q = p;
        q.y = -2;
        m.keys = {{0, p}, {half, q}, {last, p}};
        break;
    }
    case Kind::Hurt: {
        RigPose a = Faced(Stand(), RigMouth::Wide, RigEyes::Shut, RigBrow::Sad);
        RigPose b = a;
        a.armFront = {150, 60};
        b.armFront = {130, 100};
        b.head = 20;
        m.keys = {{0, a}, {5, b}, {last, a}};
        break;
    }
    case Kind::Wheel: {
        // Both hands up on the spokes above, pushing round.
        RigPose a = Faced(Stand(), RigMouth::Teeth, RigEyes::Half, RigBrow::Cross);
        RigPose b = a;
        a.armFront = {150, 10};
        a.armBack = {130, 20};
        b.armFront = {110, 10};
        b.armBack = {160, 10};
        b.lean = 20;
        m.keys = {{0, a}, {half, b}, {last, a}};
        break;
    }
    case Kind::Pull: {
        RigPose a = Stand(), b = Stand();
        a.armFront = {150, 10};
        b.armFront = {60, 10};
        b.lean = 30;
        m.keys = {{0, a}, {half, b}, {last, Stand()}};
        m.loop = false;
        break;
    }
    case Kind::Stand: {
        RigPose b = Stand();
        b.y = 1;
        b.head = 12;
        RigPose blink = b;
        blink.face.eyes = RigEyes::Shut;
        // With two frames half is 0, so the maximum moves the second key to 1 and keeps it off the
        // first pose.
        m.keys = {{0, Stand()}, {std::max(1, half), b}, {last, blink}};
        break;
    }
    }
    // With a single frame last and half are both 0 and several keys may claim frame 0, so only the
    // first is kept.
    if (def.frames == 1) {
        m.keys.resize(1);
    }
    return m;
}

// Every distinct frame set of the worker's motions in one 'Anim'.
std::vector<ArtSet> SetsOf(uint32_t animId)
{
    const PoseRig rig{WorkerBody()};
    std::vector<ArtSet> out;
    std::set<int32_t> done;
    for (int m = 0; m < kTessukMotionCount; ++m) {
        const TessukMotionDef& def = kTessukMotions[size_t(m)];
        // The 'Anim' is tested first, so a frame set is marked as done only when it belongs to
        // this one, and an equal offset in another 'Anim' cannot hide it. When motions share a
        // frame set, the one with the lowest number decides its poses and frame count.
        if (kTessukSlots[size_t(def.slot)].animId != animId || !done.insert(def.frameSet).second) {
            continue;
        }
        out.push_back(rig.Render(MotionFor(m)));
    }
    return out;
}

// Packs one 'Anim' per id into a single file. The file is added to the list only after every id
// has been built, so a failure leaves out as it was.
bool AddOwnFile(SampleFiles* out, const char* name, const std::vector<uint32_t>& animIds, std::string* error)
{
    ResourceFileWriter file;
    for (uint32_t id : animIds) {
        ArtAnim art{name, 8, FrameCompression::Lz, SamplePalette_Character(false), SetsOf(id)};
        std::vector<uint8_t> data;
        if (!SampleAnim_Build(art, &data, error)) {
            return false;
        }
        file.Add("Anim", id, data);
    }
    out->push_back({name, file.Bytes()});
    return true;
}

// The mood palettes: the character colours pulled towards a hue (angry red, sad blue, giddy gold, blind grey,
// sick green). Entry 0 stays the transparent one.
std::vector<uint8_t> MoodPalette(int kind)
{
    struct Pull
    {
        int r, g, b, amount; // target in 0-31, amount of 16
    };
    static constexpr Pull kPulls[5] = {{31, 6, 4, 7}, {6, 10, 28, 7}, {31, 27, 8, 6}, {16, 16, 16, 16},
                                       {10, 26, 6, 7}};
    const Pull& p = kPulls[kind];
    const std::vector<uint16_t> base = SamplePalette_Character(false);
    ByteWriter w;
    w.U32(uint32_t(base.size()));
    for (size_t i = 0; i < base.size(); ++i) {
        const uint16_t c = base[i];
        // A colour word of 0 is also copied as it is, wherever it stands, so no tint reaches it.
        if (i == 0 || c == 0) {
            w.U16(c);
            continue;
        }
        // Five bits a channel with red lowest; the top bit is carried over unchanged when the word
        // is put together again.
        int r = c & 31, g = (c >> 5) & 31, b = (c >> 10) & 31;
        if (kind == 3) {
            const int grey = (r + g + b) / 3;
            r = g = b = grey;
        } else {
            // Each channel goes amount sixteenths of the way to its target. For the first kind a
            // red of 10 gains 21 * 7 / 16 = 9 and becomes 19, and a green of 20 loses 14 * 7 / 16
            // = 6 and becomes 14. The division drops the remainder, so a channel cannot pass its
            // target or leave 0-31.
            r += (p.r - r) * p.amount / 16;
            g += (p.g - g) * p.amount / 16;
            b += (p.b - b) * p.amount / 16;
        }
        w.U16(uint32_t((c & 0x8000) | (b << 10) | (g << 5) | r));
    }
    return w.Bytes();
}

} // namespace

PoseRig SampleTessukArt_Rig()
{
    return PoseRig{WorkerBody()};
}

// Appends to the sets already in art and leaves those alone; the caller builds and writes the
// file.
void SampleTessukArt_AddToHeroSet(uint32_t animId, ArtAnim* art)
{
    for (ArtSet& s : SetsOf(animId)) {
        art->sets.push_back(std::move(s));
    }
}

bool SampleTessukArt_Add(SampleFiles* out, std::string* error)
{
    // Stops at the first file that fails; files finished before it stay in out.
    if (!AddOwnFile(out, "TSKCHSL.BAN", {511}, error) || !AddOwnFile(out, "TSKSCRUB.BAN", {510}, error) ||
        !AddOwnFile(out, "TSKWORK.BND", {514, 517}, error) || !AddOwnFile(out, "TSKIDLE.BAN", {512}, error)) {
        return false;
    }
    ResourceFileWriter palettes;
    for (int kind = 0; kind < 5; ++kind) {
        palettes.Add("Palt", uint32_t(530 + kind), MoodPalette(kind));
    }
    out->push_back({"TSKPAL.BND", palettes.Bytes()});
    return true;
}

void SampleTessukArt_AddRecords(PathDescription* path, int cameraLeft, int floorY)
{
    // Left of the lever, facing the way the hero comes in: a worker who waits to be spoken to.
    TessukRecord idle;
    idle.kind = 3; // gives its power only when asked
    idle.facing = 0;
    idle.voicePitch = -200;
    // The centre of a box 20 wide and 60 high that stands on the floor: a camera at 1000 gives
    // 1160 to 1180.
    const int16_t x = int16_t(cameraLeft + 170);
    path->records.push_back(PathRecord_Of(MapRecordType::Tessuk,
                                          MapRect{int16_t(x - 10), int16_t(floorY - 60), int16_t(x + 10),
                                                  int16_t(floorY)},
                                          idle));
}
