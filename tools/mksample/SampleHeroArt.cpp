// The hero's motions as rig keyframes. Frame numbers here follow what the motions act on: transitions start
// from the pose of the frame they leave at and end in the pose of the frame they continue at, so a walk stopped
// at frame 2 or 11, or a run entered at frame 8, does not jump.
#include "tools/mksample/SampleHeroArt.h"

#include "hero/Kiv.h"
#include "hero/KivAnimTable.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/mksample/SampleAnimFile.h"
#include "tools/mksample/SamplePalette.h"
#include "tools/mksample/SampleRigArt.h"
#include "tools/mksample/SampleTessukArt.h"

#include <map>
#include <mutex>

using namespace sample_colour;

namespace {

using M = KivMotion;

// Frame-event entry of the footstep: one word, dx in the low half, dy in the high half.
constexpr uint32_t kFootstepEvent = 3;

// The inner cast to 16 bits keeps a negative dx from running into the high half: -1 packs as
// 0x0000FFFF. The high half stays zero, so a footstep always carries dy 0.
RigEvent Footstep(int frame, int dx)
{
    return {frame, {kFootstepEvent, uint32_t(uint16_t(int16_t(dx)))}};
}

// The throw's release: the item leaves the hand at (dx, dy) from his feet.
constexpr uint32_t kThrowEvent = 2;

// Both offsets share one word, each cut to 16 bits before it is packed, so that the sign of dx
// cannot spoil dy. The standing throw's (18, -45) gives 0x0012 and 0xFFD3, together 0xFFD30012.
// Negative dy is above the feet.
RigEvent Release(int frame, int dx, int dy)
{
    return {frame, {kThrowEvent, uint32_t(uint16_t(int16_t(dx))) | uint32_t(uint16_t(int16_t(dy))) << 16}};
}

// ---- Poses (facing right) ----
// P(x, y, lean, head, back arm, front arm, back leg, front leg): hips shifted by (x, y); limbs {upper, lower}.
constexpr auto P = &RigArt_Pose;

// Takes the pose by value, as do the helpers below, so the pose handed in stays as it was and one
// pose can serve several keys. The whole face is replaced, nothing is blended.
RigPose With(RigPose p, RigFace face)
{
    p.face = face;
    return p;
}
// Sets the spin outright, where Moved adds to what is there: a pose already spun loses its earlier
// angle.
RigPose Spun(RigPose p, int spin)
{
    p.spin = int16_t(spin);
    return p;
}
// Sets the flag and does not toggle it: flipping a pose twice leaves it flipped.
RigPose Flipped(RigPose p)
{
    p.flip = true;
    return p;
}
// Adds to the shift the pose already has, with positive y downwards: the ball at y 9 moved by 20
// stands at y 29.
RigPose Moved(RigPose p, int dx, int dy)
{
    p.x = int16_t(p.x + dx);
    p.y = int16_t(p.y + dy);
    return p;
}

constexpr RigFace kOuch{RigMouth::Wide, RigEyes::Shut, RigBrow::Cross, 0};
constexpr RigFace kScared{RigMouth::Round, RigEyes::Wide, RigBrow::Raised, 0};
constexpr RigFace kEffort{RigMouth::Teeth, RigEyes::Half, RigBrow::Cross, 0};
// The speaking motions alternate this face with kTalk2 from key to key, so the mouth goes between
// wide and small while he talks.
constexpr RigFace kTalk{RigMouth::Wide, RigEyes::Open, RigBrow::Raised, 0};
constexpr RigFace kTalk2{RigMouth::Small, RigEyes::Open, RigBrow::Calm, 0};
constexpr RigFace kSad{RigMouth::Frown, RigEyes::Half, RigBrow::Sad, 0};
constexpr RigFace kHappy{RigMouth::Smile, RigEyes::Open, RigBrow::Calm, 1};
constexpr RigFace kChant{RigMouth::Round, RigEyes::Shut, RigBrow::Calm, 0};
constexpr RigFace kDead{RigMouth::Flat, RigEyes::Shut, RigBrow::Sad, 0};

// Carries its own happy face, so a motion that ends in Stand() also ends smiling. Talk builds on
// this pose, and a change here shifts every gesture made from it.
RigPose Stand()
{
    return With(P(0, 0, 3, 0, {-6, 8}, {6, 10}, {-3, 0}, {4, 0}), kHappy);
}
// Sets no face of its own; motions that need an expression wrap it in With. The hips sit 14 below
// the standing height.
RigPose Crouch()
{
    return P(2, 14, 28, -14, {30, 40}, {50, 40}, {55, -118}, {72, -114});
}
// Low and tucked, the shape a roll turns.
RigPose Ball()
{
    return P(0, 9, 50, 30, {70, 70}, {80, 60}, {100, -160}, {110, -160});
}
// The jump up winds down into this pose and the landings begin at it, so both ends of a jump share
// one shape.
RigPose JumpCrouch()
{
    return P(1, 9, 18, -8, {-40, 15}, {-30, 20}, {35, -75}, {45, -80});
}
// JumpUpRise holds this pose and GrabLedge starts from it, moved down. Its arms are close to those
// of Hang, which keeps the hands from jumping when the ledge is caught.
RigPose Reach()
{
    return With(P(0, -3, 0, -10, {168, 4}, {176, 0}, {-8, -6}, {4, -10}), kEffort);
}
RigPose FallPose()
{
    return With(P(0, -2, -5, -6, {140, 30}, {120, 40}, {-15, -35}, {25, -45}), kScared);
}
RigPose FallPose2()
{
    return With(P(0, -2, -2, -6, {120, 40}, {150, 20}, {20, -45}, {-10, -30}), kScared);
}
// Hanging by the hands from a ledge whose top is at the owner's position, the wall in front.
RigPose Hang()
{
    return With(P(-3, 68, -2, -6, {168, 6}, {176, 0}, {-4, -6}, {6, -10}), kEffort);
}
// The spin stops at 88 degrees, just short of flat, here to the back and in LyingFront to the
// front. The knocks and shots end in one of these two poses.
RigPose LyingBack()
{
    return With(Spun(P(4, 24, 0, -10, {40, 30}, {60, 20}, {10, -10}, {25, -20}), -88), kDead);
}
RigPose LyingFront()
{
    return With(Spun(P(-4, 24, 0, -20, {150, 20}, {130, 20}, {-10, 10}, {0, 10}), 88), kDead);
}
// Mind the order of the arms: the front one comes first here, while P takes the back one first.
// Talk(face, {160, 10}, {150, 10}) therefore puts 160 on the front arm. With no second limb given,
// the back arm hangs as in Stand. It also serves gestures without speech, such as pressing and
// throwing.
RigPose Talk(RigFace face, RigLimb armF, RigLimb armB = {-6, 8})
{
    RigPose p = Stand();
    p.armFront = armF;
    p.armBack = armB;
    p.face = face;
    return p;
}

// The cycles, keyed at the frames the motions act on.
RigMotion Cycle(int motion, std::vector<RigKey> keys, std::vector<RigEvent> events = {})
{
    // Offset and frame count both come from the hero's tables, so a motion has as many frames as
    // the game expects whatever the keys say. The motion number indexes the count table unchecked
    // and must be a valid one.
    return RigMotion{uint32_t(KivAnimSet_Offset(motion)), kKivMotionFrames[size_t(motion)], std::move(keys), true, 1,
                     std::move(events)};
}
RigMotion Once(int motion, std::vector<RigKey> keys, std::vector<RigEvent> events = {})
{
    // Built as a cycle first, then the loop is switched off; the events go through unchanged.
    RigMotion m = Cycle(motion, std::move(keys), std::move(events));
    m.loop = false;
    return m;
}

// Walk: the front foot lands at 5, the back one at 14 (the steps), passing in between.
RigMotion Walk()
{
    // The second half of the walk is the first with the limbs swapped, nine frames on: keys 1 and
    // 10, 5 and 14. The transitions count on this distance, leaving or entering at pairs such as 2
    // and 11, 5 and 14 or 0 and 9. Move one key and its partner has to move too.
    const RigPose contact = P(0, 2, 6, 0, {26, 14}, {-26, 14}, {-28, -8}, {28, -4});
    const RigPose passing = P(0, -1, 6, 0, {0, 10}, {0, 10}, {8, -55}, {-2, -2});
    const RigPose contact2 = P(0, 2, 6, 0, {-26, 14}, {26, 14}, {28, -4}, {-28, -8});
    const RigPose passing2 = P(0, -1, 6, 0, {0, 10}, {0, 10}, {-2, -2}, {8, -55});
    return Cycle(M::Walk,
                 {{1, With(passing2, kHappy)},
                  {5, With(contact, kHappy)},
                  {10, With(passing, kHappy)},
                  {14, With(contact2, kHappy)}},
                 {Footstep(5, 10), Footstep(14, 10)});
}

// Run: airborne at 0 and 8, a foot down at 4 and 12 (the steps).
RigMotion Run()
{
    const RigFace f{RigMouth::Closed, RigEyes::Open, RigBrow::Cross, 1};
    // The halves lie eight frames apart, 0 and 8 in the air, 4 and 12 on the ground, with arms and
    // legs swapped between them. The hips are 3 above the standing height in flight and 1 below it
    // on the step.
    return Cycle(M::Run,
                 {{0, With(P(0, -3, 20, -12, {40, 70}, {-45, 85}, {-35, -45}, {50, -75}), f)},
                  {4, With(P(0, 1, 20, -12, {40, 70}, {-45, 85}, {-30, -25}, {30, -15}), f)},
                  {8, With(P(0, -3, 20, -12, {-45, 85}, {40, 70}, {50, -75}, {-35, -45}), f)},
                  {12, With(P(0, 1, 20, -12, {-45, 85}, {40, 70}, {30, -15}, {-30, -25}), f)}},
                 {Footstep(4, 14), Footstep(12, 14)});
}

// Sneak: on tiptoe with the hands up, a foot down at 6 and 16.
RigMotion Sneak()
{
    const RigFace f{RigMouth::Small, RigEyes::Half, RigBrow::Raised, 2};
    // Here the halves are ten frames apart, so the paired transitions leave and enter at 6 and 16,
    // 3 and 13, 0 and 10. The footstep events sit on the keys where the body is lowest.
    return Cycle(M::Sneak,
                 {{1, With(P(0, 4, 14, -12, {40, 90}, {70, 70}, {-5, -15}, {20, -80}), f)},
                  {6, With(P(0, 5, 14, -12, {45, 85}, {65, 75}, {-18, -30}, {28, -20}), f)},
                  {11, With(P(0, 4, 14, -12, {40, 90}, {70, 70}, {20, -80}, {-5, -15}), f)},
                  {16, With(P(0, 5, 14, -12, {45, 85}, {65, 75}, {28, -20}, {-18, -30}), f)}},
                 {Footstep(6, 8), Footstep(16, 8)});
}

RigMotion Roll()
{
    // Tumbling forward about the middle of the ball.
    const auto at = [](int spin) { return PoseRig::SpunAbout(Ball(), spin, 9, -6); };
    // The last key is 360 and not 0, although the pose looks the same: the angle has to go on
    // rising from 270, or the last quarter would turn backwards. The ball is lifted by 4, 9 and 4
    // on the way, highest when it is upside down.
    return Cycle(M::Roll, {{0, at(0)},
                           {3, Moved(at(90), 0, -4)},
                           {6, Moved(at(180), 0, -9)},
                           {9, Moved(at(270), 0, -4)},
                           {12, at(360)}});
}

// Reads the pose out of the cycle itself instead of repeating its numbers, so transitions follow
// when the walk's keys are changed. RunAt and SneakAt do the same for their cycles.
RigPose WalkAt(int frame)
{
    return PoseRig::PoseAt(Walk(), frame);
}
RigPose RunAt(int frame)
{
    return PoseRig::PoseAt(Run(), frame);
}
RigPose SneakAt(int frame)
{
    return PoseRig::PoseAt(Sneak(), frame);
}

// From one pose to another over the motion's frames.
RigMotion Between(int motion, RigPose from, RigPose to)
{
    // The end pose belongs on the last frame. For a motion of a single frame last is 0, and the
    // second key goes to 1 so that the two keys never share a frame; only the start pose is then
    // shown.
    const int last = kKivMotionFrames[size_t(motion)] - 1;
    return Once(motion, {{0, from}, {std::max(last, 1), to}});
}

// A turn: the figure turns towards the viewer and ends facing the other way, just before the facing flips.
RigMotion TurnFrom(int motion, RigPose from, RigPose to)
{
    const int last = kKivMotionFrames[size_t(motion)] - 1;
    // The middle pose keeps the start's face, head and hip position; only the limbs and the lean
    // are set to an upright, even stance that looks much the same from either side.
    RigPose mid = from;
    mid.armBack = {-40, 20};
    mid.armFront = {40, 20};
    mid.lean = 0;
    mid.legBack = {-6, 0};
    mid.legFront = {6, 0};
    // The mirror image takes over in a single frame between half and half + 1. With last = 7 the
    // keys are 0, 3, 4 and 7. For very short motions the limits keep the keys rising, at the price
    // of running past the end: last = 2 gives 0, 1, 2 and 3. The end pose is flipped as well, so
    // that it looks the same once the facing has changed and the next motion is drawn unflipped.
    const int half = std::max(1, last / 2);
    return Once(motion, {{0, from}, {half, mid}, {half + 1, Flipped(mid)}, {std::max(last, half + 2), Flipped(to)}});
}

RigMotion Motion(int m)
{
    // The last frame follows from the motion table, while most keys in between are fixed numbers.
    // Those count on the motion being longer than they are: the climb's key at 12, for example,
    // needs a last frame above 12.
    const int last = kKivMotionFrames[size_t(m)] - 1;
    switch (m) {
    // These motions show the plain standing pose, the same that the default at the end gives to a
    // motion without a case.
    case M::Idle:
    case M::Restore:
    case M::Unused12:
    case M::Unused36:
    case M::Unused59:
        return Cycle(m, {{0, Stand()}});
    case M::Walk:
        return Walk();
    case M::Turn:
        return TurnFrom(m, Stand(), Stand());
    // The two poses swap which arm and leg reach out, so the loop makes him flail. FreeFall uses
    // the same pair, keyed at 0 and 4 instead of 0 and 2.
    case M::Fall:
        return Cycle(m, {{0, FallPose()}, {2, FallPose2()}});
    case M::WalkToIdle:
        return Between(m, WalkAt(11), Stand());
    case M::WalkToIdle2:
        return Between(m, WalkAt(2), Stand());
    case M::IdleToWalk:
        return Between(m, Stand(), WalkAt(0));
    case M::Speak1:
        return Once(m, {{0, Talk(kTalk, {60, 70})}, {3, Talk(kTalk2, {80, 50})}, {6, Talk(kTalk, {60, 70})},
                        {last, Stand()}});
    // The first limb is the front arm, so the arms go to opposite sides: -40 in front, 40 at the
    // back.
    case M::Speak2:
        return Once(m, {{0, Talk(kTalk, {-40, 100}, {40, 100})}, {4, Talk(kTalk2, {-30, 110}, {30, 110})},
                        {last, Stand()}});
    case M::Speak3:
        return Once(m, {{0, Talk(kTalk2, {90, 0})}, {3, Talk(kTalk, {95, 0})}, {6, Talk(kTalk2, {90, 0})},
                        {last, Stand()}});
    case M::Speak4:
        return Once(m, {{0, Talk({RigMouth::Wide, RigEyes::Wide, RigBrow::Raised, 0}, {160, 10}, {150, 10})},
                        {4, Talk(kTalk, {150, 20}, {140, 20})},
                        {last, Stand()}});
    case M::SpeakStart:
        return Between(m, Stand(), Talk(kTalk2, {40, 60}));
    case M::JumpUpStart:
        return Between(m, Stand(), JumpCrouch());
    case M::JumpUpRise:
        // Reaching from the first frame: a ledge above is grabbed only at frame 0.
        return Once(m, {{0, Reach()}, {5, Reach()}, {last, Moved(FallPose2(), 0, 2)}});
    case M::JumpUpLand:
    case M::Land:
    case M::ExpressWellArrive:
        // Three motions share these keys whatever their lengths, so the middle one is held to the
        // last frame at most. He gives by another 2 units before he straightens.
        return Once(m, {{0, JumpCrouch()}, {std::min(2, last), Moved(JumpCrouch(), 0, 2)}, {last, Stand()}});
    case M::Crouch:
        return Cycle(m, {{0, Crouch()}});
    case M::CrouchToStand:
        return Between(m, Crouch(), Stand());
    case M::StandToCrouch:
        return Between(m, Stand(), Crouch());
    case M::CrouchSpeak1:
        return Once(m, {{0, With(Crouch(), kTalk)}, {3, With(Crouch(), kTalk2)}, {last, Crouch()}});
    case M::CrouchSpeak2:
        return Once(m, {{0, With(Crouch(), kTalk2)}, {3, With(Crouch(), kTalk)}, {last, Crouch()}});
    case M::RollStart:
        return Between(m, Crouch(), Ball());
    case M::Roll:
        return Roll();
    case M::RollEnd:
        return Between(m, Ball(), Crouch());
    case M::RunStop: {
        // The skid keeps him leaning back with the front leg out; from 3 to 11 he only sinks by 2
        // units, then he straightens up.
        const RigPose skid = With(P(-2, 6, -14, 6, {60, 30}, {80, 20}, {-20, -70}, {45, -10}), kEffort);
        return Once(m, {{0, RunAt(4)}, {3, skid}, {11, Moved(skid, 0, 2)}, {last, Stand()}});
    }
    case M::RunTurn: {
        const RigPose skid = With(P(-2, 6, -14, 6, {60, 30}, {80, 20}, {-20, -70}, {45, -10}), kEffort);
        return TurnFrom(m, skid, RunAt(0));
    }
    case M::StandingJumpStart: {
        // Down into a crouch, the hop at 9, off the ground on the last frame.
        const RigPose deep = P(2, 11, 26, -14, {-50, 20}, {-40, 25}, {40, -90}, {55, -95});
        // The crouch is held from 5 to 8, so the spring up takes a single frame. The push ends at
        // y -2 - 2 = -4, the height at which the tuck of StandingJump begins.
        const RigPose push = P(2, -2, 14, -6, {120, 20}, {135, 15}, {-25, -5}, {-10, -10});
        return Once(m, {{0, Stand()}, {5, deep}, {8, deep}, {9, push}, {last, Moved(push, 0, -2)}});
    }
    case M::StandingJump: {
        const RigPose tuck = With(P(0, -4, 12, -8, {130, 20}, {145, 10}, {60, -100}, {75, -95}), kHappy);
        const RigPose reachDown = P(0, 0, 8, -4, {90, 30}, {100, 20}, {15, -30}, {30, -25});
        return Once(m, {{0, tuck}, {6, Moved(tuck, 0, -1)}, {last, reachDown}});
    }
    case M::StandingJumpLand:
        // Frame 5 is where a held jump continues a new standing jump: the crouch.
        return Once(m, {{0, JumpCrouch()}, {2, Moved(JumpCrouch(), 0, 2)}, {last, Stand()}});
    case M::RunJumpStart:
        // Ends with the hips at -4, where the flight of RunJump starts, so the two join without a
        // jump in height.
        return Once(m, {{0, RunAt(0)}, {last, P(0, -4, 20, -12, {-60, 30}, {120, 20}, {-40, -10}, {80, -90})}});
    case M::RunJump: {
        const RigPose fly = With(P(0, -4, 18, -10, {-60, 40}, {130, 20}, {-35, -50}, {65, -60}), kHappy);
        return Once(m, {{0, fly}, {4, Moved(fly, 0, -1)}, {last, P(0, -2, 10, -6, {60, 30}, {90, 20}, {35, -40}, {50, -40})}});
    }
    case M::RunJumpLand:
        return Once(m, {{0, Moved(JumpCrouch(), 0, 2)}, {last, RunAt(4)}});
    case M::RunJumpLandToRun:
        return Between(m, JumpCrouch(), RunAt(0));
    case M::RunJumpLandToWalk:
        return Between(m, JumpCrouch(), WalkAt(0));
    case M::Run:
        return Run();
    case M::Shrug:
        // Ends in the very pose from which ShrugEnd starts. Several other pairs work alike, among
        // them Sympathize, PressButton and Chant with their ends: change the pose in one and the
        // other must follow.
        return Between(m, Stand(), Talk(kSad, {-25, 115}, {25, 105}));
    case M::ShrugEnd:
        return Between(m, Talk(kSad, {-25, 115}, {25, 105}), Stand());
    case M::CrouchTurnAround:
        return TurnFrom(m, Crouch(), Crouch());
    case M::RunToRoll:
        return Between(m, RunAt(4), Ball());
    case M::IdleToRun:
        return Between(m, Stand(), RunAt(0));
    case M::Sneak:
        return Sneak();
    case M::WalkToSneak:
        return Between(m, WalkAt(5), SneakAt(0));
    // The other half of the same change: nine frames on in the walk, ten on in the sneak.
    // SneakToWalk2 goes back by the same two distances.
    case M::WalkToSneak2:
        return Between(m, WalkAt(14), SneakAt(10));
    case M::SneakToWalk:
        return Between(m, SneakAt(6), WalkAt(0));
    case M::SneakToWalk2:
        return Between(m, SneakAt(16), WalkAt(9));
    case M::IdleToSneak:
        return Between(m, Stand(), SneakAt(0));
    case M::SneakToIdle:
        return Between(m, SneakAt(3), Stand());
    case M::SneakToIdle2:
        return Between(m, SneakAt(13), Stand());
    // The legs pass each other on the way: at walk frame 14 the back leg is ahead (28), at run
    // frame 0 the front one (50). WalkToRun2 does the same from the opposite step, 5 to 8.
    case M::WalkToRun:
        return Between(m, WalkAt(14), RunAt(0));
    case M::WalkToRun2:
        return Between(m, WalkAt(5), RunAt(8));
    case M::RunToWalk:
        return Between(m, RunAt(4), WalkAt(0));
    case M::RunToWalk2:
        return Between(m, RunAt(12), WalkAt(9));
    case M::RunTurnToRun:
        return Between(m, P(-2, 6, -10, 6, {60, 30}, {80, 20}, {-20, -70}, {45, -10}), RunAt(0));
    case M::RunTurnToWalk:
        return Between(m, P(-2, 6, -10, 6, {60, 30}, {80, 20}, {-20, -70}, {45, -10}), WalkAt(0));
    // Sinks to the knees first and ends in LyingFront, the pose Dead holds, so the body does not
    // shift when the one follows the other.
    case M::Dying:
        return Once(m, {{0, With(Stand(), kOuch)}, {3, With(P(0, 12, 30, 20, {20, 20}, {30, 20}, {40, -110}, {60, -110}), kOuch)},
                        {last, LyingFront()}});
    case M::Dead:
    case M::LyingForward:
        return Cycle(m, {{0, LyingFront()}});
    case M::ZubbleHeld:
        return Cycle(m, {{0, With(P(0, -6, 0, 0, {160, 10}, {150, 20}, {-20, -20}, {30, -30}), kScared)},
                         {4, With(P(0, -6, 0, 0, {150, 20}, {160, 10}, {30, -30}, {-20, -20}), kScared)}});
    case M::TurnToRun:
        return Between(m, Talk(kHappy, {40, 20}, {-40, 20}), RunAt(0));
    case M::Slap:
        return Once(m, {{0, Stand()}, {3, Talk(kEffort, {150, 30})}, {5, Talk(kEffort, {70, 10})}, {last, Stand()}});
    case M::Sympathize:
        return Once(m, {{0, Stand()}, {3, Talk(kSad, {80, 20})}, {5, Talk(kSad, {70, 30})}, {last, Talk(kSad, {80, 20})}});
    case M::SympathizeEnd:
        return Between(m, Talk(kSad, {80, 20}), Stand());
    // His position is at the ledge's top throughout, and the climb is all in the hips' shift: 68
    // while hanging, then 44, 20 and 8, and 0 when he stands.
    case M::ClimbUp:
        // Pulled up by 4, chest over the edge by 8, a knee on the top by 12 (where a short ledge starts), up.
        return Once(m, {{0, Hang()},
                        {4, With(P(-2, 44, 5, -10, {60, 165}, {65, 160}, {-5, -10}, {10, -20}), kEffort)},
                        {8, With(P(0, 20, 40, -10, {-5, 0}, {0, 0}, {-30, -20}, {20, -40}), kEffort)},
                        {12, With(P(2, 8, 35, -10, {-20, 10}, {-10, 10}, {-20, -40}, {100, -130}), kEffort)},
                        {last, Stand()}});
    // The climb's way back, again from a position at the ledge's top: the hips go from 0 through
    // 14, 18 and 44 down to the hang's 68. The keys at 21 and at the end are equal, so he hangs
    // still for the remaining frames.
    case M::HoistDown:
        // Kneels at the edge, lets the legs down behind, lowers himself; hanging by frame 21.
        return Once(m, {{0, Stand()},
                        {4, Crouch()},
                        {8, P(-4, 18, 45, -10, {60, 20}, {80, 10}, {-70, -20}, {-50, -30})},
                        {13, With(P(-4, 44, 10, -8, {150, -40}, {160, -50}, {-10, -10}, {0, -20}), kEffort)},
                        {18, Moved(Hang(), 1, 0)},
                        {21, Hang()},
                        {last, Hang()}});
    case M::HangOnLedge:
        return Cycle(m, {{0, Hang()}});
    // Hang is drawn from a position at the ledge's top, so the reach is brought down by 60 to
    // match: its hips go from -3 to 57 and settle at 68.
    case M::GrabLedge:
        return Between(m, Moved(Reach(), 0, 60), Hang());
    case M::CatchLedge: {
        // The body swings in under the hands and settles.
        RigPose forward = Hang(), back = Hang();
        forward.legBack = {20, -20};
        forward.legFront = {35, -30};
        forward.lean = 8;
        back.legBack = {-20, -10};
        back.legFront = {-10, -15};
        back.lean = -8;
        // The legs swing forward, back and forward again before they hang. The shift by (0, 0)
        // changes nothing; the key at 5 is the first pose once more.
        return Once(m, {{0, forward}, {3, back}, {5, Moved(forward, 0, 0)}, {last, Hang()}});
    }
    // Sways by one unit sideways, the hips at x -1 and 0, with the height of the hang unchanged.
    case M::HangOnRing:
        return Cycle(m, {{0, Moved(Hang(), 2, 0)}, {4, Moved(Hang(), 3, 0)}});
    case M::KnockBack:
        // The last pose here is written out again as the start of KnockBackGetUp; the two have to
        // stay equal or he jerks as he gets up.
        return Once(m, {{0, With(P(-4, 4, -30, -10, {80, 20}, {90, 10}, {30, -20}, {40, -30}), kOuch)},
                        {last, With(P(-6, 10, -20, -10, {60, 20}, {70, 20}, {20, -60}, {50, -70}), kOuch)}});
    case M::KnockBackGetUp:
        return Between(m, With(P(-6, 10, -20, -10, {60, 20}, {70, 20}, {20, -60}, {50, -70}), kOuch), Stand());
    case M::BumpWall:
        return Once(m, {{0, With(P(-3, 2, -15, -15, {40, 20}, {60, 30}, {-10, 0}, {15, -10}), kOuch)},
                        {last, Stand()}});
    case M::KnockedDown:
    case M::ShotCrouched:
    case M::ShotStanding:
        return Once(m, {{0, With(P(-3, 4, -25, -10, {70, 20}, {80, 10}, {30, -20}, {40, -30}), kOuch)},
                        {last, LyingBack()}});
    case M::KnockForward:
    case M::ShotForward:
        return Once(m, {{0, With(P(3, 4, 40, 10, {-60, 20}, {-40, 20}, {-30, -10}, {20, -10}), kOuch)},
                        {last, LyingFront()}});
    // Begins in the hang, so the falling pose is moved down by 60, its hips at -2 + 60 = 58 near
    // the hang's 68. Unmoved, the figure would leap up to the ledge.
    case M::ShotOffLedge:
        return Between(m, With(Hang(), kOuch), Moved(FallPose(), 0, 60));
    case M::FallIntoWell:
        return Once(m, {{0, FallPose()}, {last, Moved(FallPose2(), 0, 30)}});
    // The ball at this depth is also the last pose of the two ways into a well and the first of
    // the two ways out.
    case M::InWell2:
    case M::InWell:
    case M::ExpressWellTravel:
        return Cycle(m, {{0, Moved(Ball(), 0, 20)}});
    case M::WellEnter:
    case M::WellEnter2:
        return Once(m, {{0, JumpCrouch()}, {3, Reach()}, {last, Moved(Ball(), 0, 20)}});
    case M::WellExit:
    case M::WellExit2:
        return Once(m, {{0, Moved(Ball(), 0, 20)}, {4, Reach()}, {last, Stand()}});
    case M::Smash:
        return Once(m, {{0, With(Moved(JumpCrouch(), 0, 6), kOuch)}, {3, LyingFront()}, {last, LyingFront()}});
    case M::FreeFall:
    case M::JumpBounceFall:
    case M::RunJumpBounceFall:
        return Cycle(m, {{0, FallPose()}, {4, FallPose2()}});
    case M::WalkOffEdge:
    case M::RunOffEdge:
    case M::StepOffEdge:
    case M::RollOffEdge: {
        const RigPose stumble = With(P(3, 0, 30, -10, {100, 30}, {-30, 40}, {-40, -30}, {20, -20}), kScared);
        // Only the first pose depends on how he came to the edge: rolled up, in the run's step or
        // in the walk's. The stumble and the fall after it are shared, and the end is the pose
        // from which FreeFall starts.
        return Once(m, {{0, m == M::RollOffEdge ? Ball() : m == M::RunOffEdge ? RunAt(4) : WalkAt(5)},
                        {3, stumble},
                        {last, FallPose()}});
    }
    // The hang's hips at 68 less 75 come to -7, close to the -2 of the falling pose. So the figure
    // stays in place on the screen although his position has changed.
    case M::LedgeDrop:
        // He lets go: his position is already at his feet, 75 below the ledge.
        return Once(m, {{0, Moved(Hang(), 0, -75)}, {last, FallPose2()}});
    case M::StoryStone:
        return Cycle(m, {{0, With(Crouch(), {RigMouth::Closed, RigEyes::Half, RigBrow::Raised, 2})},
                         {4, With(Crouch(), {RigMouth::Small, RigEyes::Half, RigBrow::Raised, 2})}});
    case M::StoryStoneEnd:
        return Between(m, Crouch(), Stand());
    case M::UseMachine:
    case M::PressButton:
        return Once(m, {{0, Stand()}, {3, Talk(kEffort, {85, 10})}, {5, Talk(kEffort, {90, 0})}, {last, Talk(kEffort, {85, 10})}});
    case M::PressButtonEnd:
        return Between(m, Talk(kEffort, {85, 10}), Stand());
    case M::PullLever:
        return Once(m, {{0, Talk(kEffort, {90, 10}, {80, 20})},
                        {4, With(P(-3, 3, -15, 0, {60, 40}, {70, 30}, {-20, 0}, {20, -5}), kEffort)},
                        {last, Stand()}});
    case M::HandleBomb:
        return Once(m, {{0, Crouch()}, {3, P(4, 14, 40, -14, {60, 20}, {70, 10}, {55, -118}, {72, -114})}, {last, Crouch()}});
    case M::ThrowStart:
        return Between(m, Stand(), Talk(kEffort, {-150, 40}, {40, 30}));
    case M::Throw:
        // The release sits on the key where the front arm is stretched out, so the item appears at
        // the hand, 18 ahead of his feet and 45 above them. Moving the key means moving the event.
        return Once(m, {{0, Talk(kEffort, {-150, 40}, {40, 30})},
                        {3, With(P(2, 1, 15, 0, {-40, 20}, {120, 0}, {-20, 0}, {20, -5}), kEffort)},
                        {last, With(P(2, 1, 15, 0, {-30, 20}, {60, 10}, {-20, 0}, {20, -5}), kHappy)}},
                    {Release(3, 18, -45)});
    case M::ThrowEnd:
        return Between(m, P(2, 1, 15, 0, {-30, 20}, {60, 10}, {-20, 0}, {20, -5}), Stand());
    case M::CrouchThrow: {
        RigPose wind = Crouch(), out = Crouch();
        wind.armFront = {-150, 40};
        out.armFront = {110, 0};
        // This motion has no release of its own; the item leaves at frame 1 of CrouchThrowEnd.
        return Once(m, {{0, wind}, {3, out}, {last, Crouch()}});
    }
    case M::CrouchThrowEnd: {
        // Both ends are the same crouch, so the figure keeps still; what matters is the release,
        // 22 above his feet where the standing throw has 45.
        RigMotion end = Between(m, Crouch(), Crouch());
        end.events.push_back(Release(1, 16, -22));
        return end;
    }
    case M::PickUp:
        return Once(m, {{0, Stand()}, {3, P(0, 6, 60, -30, {20, 10}, {30, 0}, {-5, -10}, {30, -50})}, {last, Stand()}});
    case M::Chant:
        return Cycle(m, {{0, Talk(kChant, {150, -20}, {140, -10})}, {4, Moved(Talk(kChant, {145, -15}, {135, -5}), 0, 1)}});
    // Starts from the chant's pose at frame 0. At the cycle's other key the arms are 5 degrees
    // away and the body 1 unit lower, a difference small enough to leave from either.
    case M::ChantEnd:
        return Between(m, Talk(kChant, {150, -20}, {140, -10}), Stand());
    case M::DoorEnter:
        return Once(m, {{0, WalkAt(5)}, {4, WalkAt(14)}, {last, Talk(kHappy, {0, 10}, {0, 10})}});
    case M::DoorExit:
        return Once(m, {{0, Talk(kHappy, {0, 10}, {0, 10})}, {4, WalkAt(5)}, {last, Stand()}});
    // Ends with the crouch raised by 10, its hips at 14 - 10 = 4. MineCarExit begins there and
    // goes through the same raised reach.
    case M::MineCarEnter:
        return Once(m, {{0, JumpCrouch()}, {3, Moved(Reach(), 0, -4)}, {last, Moved(Crouch(), 0, -10)}});
    case M::MineCarDrive:
        return Cycle(m, {{0, Talk(kHappy, {70, 30}, {60, 30})}, {4, Moved(Talk(kHappy, {70, 30}, {60, 30}), 0, 1)}});
    case M::MineCarExit:
        return Once(m, {{0, Moved(Crouch(), 0, -10)}, {3, Moved(Reach(), 0, -4)}, {last, Stand()}});
    case M::MorphToVantaxis:
        return Once(m, {{0, Stand()}, {4, Talk(kScared, {100, 0}, {-100, 0})}, {last, With(Crouch(), kEffort)}});
    case M::MorphBack:
        return Once(m, {{0, With(Crouch(), kEffort)}, {4, Talk(kScared, {100, 0}, {-100, 0})}, {last, Stand()}});
    case M::LiftStart:
        return Between(m, Stand(), Talk(kHappy, {170, 0}, {165, 5}));
    case M::LiftLeave:
        return Between(m, Talk(kHappy, {170, 0}, {165, 5}), Stand());
    case M::LiftStand:
    case M::LiftUp:
    case M::LiftDown:
        return Cycle(m, {{0, Talk(kHappy, {170, 0}, {165, 5})}, {4, Moved(Talk(kHappy, {170, 0}, {165, 5}), 0, 1)}});
    case M::WheelStart:
        return Between(m, Stand(), Talk(kEffort, {80, -10}, {70, 0}));
    case M::TurnWheel:
        return Cycle(m, {{0, Talk(kEffort, {60, 30}, {110, -20})}, {4, Talk(kEffort, {110, -20}, {60, 30})}});
    case M::WheelEnd:
        return Between(m, Talk(kEffort, {80, -10}, {70, 0}), Stand());
    case M::GasDeath:
        return Once(m, {{0, Talk(kScared, {140, -130}, {130, -120})}, {3, With(P(0, 10, 30, 10, {140, -130}, {130, -120}, {40, -100}, {60, -110}), kOuch)},
                        {last, LyingFront()}});
    // A motion without a case still gets its full number of frames, all of them standing, so its
    // place in the set is filled.
    default:
        return Cycle(m, {{0, Stand()}});
    }
}

// One rendering of every set, shared by every archive that holds the hero's files.
const std::map<int, ArtAnim>& Sets()
{
    // A function's static is set up once even when several threads arrive together; the others
    // wait. The map is const afterwards, so the reference can be read from any thread.
    static const std::map<int, ArtAnim> kSets = [] {
        // Every set gets its entry before any motion is drawn, even one that no motion belongs to,
        // because SetData looks sets up with at(), which throws on a missing number.
        std::map<int, ArtAnim> sets;
        const PoseRig rig(SampleHero_Body());
        for (int set = 0; set < kKivAnimSetCount; ++set) {
            // One depth and one palette for all: the hero plays every set through one animation.
            sets[set] = ArtAnim{kKivAnimSets[size_t(set)].file, 8, FrameCompression::Lz, SamplePalette_Character(false),
                                {}};
        }
        for (int m = 0; m < kKivMotionCount; ++m) {
            // Motions are appended in rising order of their numbers. A set number outside the
            // table would quietly make a new entry here, one without file name or palette.
            sets[KivAnimSet_ForMotion(m)].sets.push_back(rig.Render(Motion(m)));
        }
        for (int set = 0; set < kKivAnimSetCount; ++set) {
            // Runs after the hero's own motions are in and works on the set in place, by its
            // 'Anim' number and not by its index.
            SampleTessukArt_AddToHeroSet(kKivAnimSets[size_t(set)].animId, &sets[set]);
        }
        return sets;
    }();
    return kSets;
}

// Each set's 'Anim' data, encoded once: several files and bundles of several archives hold the same sets.
bool SetData(int set, std::vector<uint8_t>* out, std::string* error)
{
    // Holds the outcome as well as the bytes: a set that failed to encode is not tried again, and
    // later callers get the same error text.
    struct Encoded
    {
        std::once_flag once;
        bool ok = false;
        std::vector<uint8_t> data;
        std::string error;
    };
    // One flag for each set, so different sets can be encoded at the same time while two callers
    // of the same set share one run. The set number is an index and must lie below
    // kKivAnimSetCount.
    static Encoded encoded[kKivAnimSetCount];
    Encoded& e = encoded[size_t(set)];
    std::call_once(e.once, [&] { e.ok = SampleAnim_Build(Sets().at(set), &e.data, &e.error); });
    if (!e.ok) {
        // The error pointer may be null. On failure the caller's data is left as it was; on
        // success it gets a copy, so it may change the bytes without touching the stored ones.
        if (error) {
            *error = e.error;
        }
        return false;
    }
    *out = e.data;
    return true;
}

// The file name is given separately from the set, since one set can go out under several names;
// the number inside is the set's own animId in each case. Nothing is added to out when the
// encoding fails.
bool AddSet(SampleFiles* out, const char* file, int set, std::string* error)
{
    std::vector<uint8_t> data;
    if (!SetData(set, &data, error)) {
        return false;
    }
    ResourceFileWriter resource;
    resource.Add("Anim", kKivAnimSets[size_t(set)].animId, data);
    out->push_back({file, resource.Bytes()});
    return true;
}

} // namespace

RigBody SampleHero_Body()
{
    // The poses do not follow from these lengths. Hang's 68 and the 75 of the ledge drop are fixed
    // numbers, so longer arms or legs would move the hands off the ledge and the feet off the
    // floor until those are adjusted.
    RigBody b;
    b.thigh = 13;
    b.shin = 13;
    b.upperArm = 11;
    b.forearm = 10;
    b.torso = 17;
    b.headRadius = 10;
    b.skin = kSkin;
    b.hair = kHair;
    b.shirt = kGreen;
    b.trousers = kBlue;
    b.shoes = kWood;
    b.ink = kInk;
    b.face = {kInk, kWhite, kPupil, kMouth, kTongue, kHair};
    b.xStretch16 = 28; // the screen's pixels are narrower than its lines
    return b;
}

// Gives the keyframes without rendering them. The number must be one of the hero's motions,
// because the frame table is read before any case is chosen.
RigMotion SampleHero_Motion(int motion)
{
    return Motion(motion);
}

bool SampleHero_ConstructorFiles(SampleFiles* out, std::string* error)
{
    // 'Anim' 10 is loaded as "KIVBSIC.BAN" by the constructor and the bank loader, and as "KIVBASIC.BAN", the
    // set's own name, when a saved hero is restored: both files hold it.
    if (!AddSet(out, "KIVBSIC.BAN", 0, error) || !AddSet(out, "KIVBASIC.BAN", 0, error) ||
        !AddSet(out, "KIVBSIC1.BAN", 1, error)) {
        return false;
    }
    // AllFiles has the same four numbers in its list of sets to leave out. A set added here has to
    // be added there too, or its file is written twice.
    for (int set : {13, 10, 16, 9}) {
        if (!AddSet(out, kKivAnimSets[size_t(set)].file, set, error)) {
            return false;
        }
    }
    // The smash and the fall come in one bundle.
    std::vector<uint8_t> smash, fall;
    // Both are fetched before the bundle is begun, so a failure leaves no half bundle. Files added
    // earlier in this call do stay in out, so a caller that gets false should not use the list.
    if (!SetData(6, &smash, error) || !SetData(7, &fall, error)) {
        return false;
    }
    ResourceFileWriter bundle;
    // Two 'Anim' resources in one file, told apart by their numbers.
    bundle.Add("Anim", kKivAnimSets[7].animId, fall).Add("Anim", kKivAnimSets[6].animId, smash);
    out->push_back({"KIVNOOXB.BND", bundle.Bytes()});
    return true;
}

bool SampleHero_AllFiles(SampleFiles* out, std::string* error)
{
    if (!SampleHero_ConstructorFiles(out, error)) {
        return false;
    }
    // Starts at 2 because sets 0 and 1 are already written. Sets 6 and 7 are not left out: they go
    // out here as files of their own besides their place in the bundle.
    for (int set = 2; set < kKivAnimSetCount; ++set) {
        if (set == 9 || set == 10 || set == 13 || set == 16) {
            continue; // among the constructor's
        }
        if (!AddSet(out, kKivAnimSets[size_t(set)].file, set, error)) {
            return false;
        }
    }
    return true;
}

// The bare 'Anim' data without the resource file around it, for callers that pack it themselves.
// It comes from the same store, so asking again costs a copy and no new encoding.
bool SampleHero_SetData(int set, std::vector<uint8_t>* out, std::string* error)
{
    return SetData(set, out, error);
}
