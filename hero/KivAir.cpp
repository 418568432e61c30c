// The hero in the air: the airborne step with its landing, smash and ledge rules, the three jumps (straight up,
// standing and running) with their landings, falling off edges, and the ledges he catches, hangs from, climbs
// and lowers himself from.
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/Shell.h"
#include "engine/core/SwitchTable.h"
#include "engine/input/PadInput.h"
#include "engine/render/CreatureShadow.h"
#include "engine/state/QuikSave.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/EdgeRecord.h"
#include "engine/world/records/HoistRecord.h"
#include "engine/world/records/SoftLandingRecord.h"
#include "engine/world/records/WellRecord.h"
#include "hero/Kiv.h"

namespace {

// Moves the hero while his feet are off the ground and settles how each flight ends: on a floor,
// against a wall, in a well or on a ledge. Each M_ method runs one step of its motion, and writing
// currentMotion hands control to the next. The take-offs store lastFloorY, from which AirborneStep
// later measures the drop, then clear floorLine. The flights move him through FallStep and read
// what it hit, and the later ones look for map records to catch. Ledge motions keep y at the
// ledge's top, so his body hangs below his y until he climbs or drops.
constexpr int32_t kGravity = 0x1CCCC;     // 1.8 a frame
constexpr int32_t kJumpUpSpeed = 0x80000; // 8.0
// 17 units, covered in a single step at frame 9 of the take-off, before the flight speed is set.
constexpr int32_t kStandingHop = 0x110000;
constexpr int32_t kStandingJumpVx = 0xD91EB;    // 13.57
constexpr int32_t kStandingJumpVy = 0x2B333;    // 2.7
constexpr int32_t kRunJumpVx = 0x79999;         // 7.6
// Against a gravity of 1.8 a frame this upward speed is used up after about 9.6 / 1.8 = 5.3 frames
// at full scale.
constexpr int32_t kRunJumpVy = 0x99999;         // 9.6
// Both drags are copied into airDrag when a jump turns into a fall, and AirborneStep multiplies
// them by his scale before use.
constexpr int32_t kStandingBounceDrag = 0x8CCC; // 0.55
constexpr int32_t kRunBounceDrag = 0xC000;      // 0.75

// The frames the motions below act on must be in their animations.
static_assert(kKivMotionFrames[KivMotion::StandingJumpStart] > 9 && kKivMotionFrames[KivMotion::StandingJumpLand] > 5);
static_assert(kKivMotionFrames[KivMotion::Land] > 2 && kKivMotionFrames[KivMotion::JumpUpLand] > 2);
// ClimbUp must be longer than 12 frames because short ledges enter it at frame 12.
static_assert(kKivMotionFrames[KivMotion::CatchLedge] > 2 && kKivMotionFrames[KivMotion::ClimbUp] > 12);
static_assert(kKivMotionFrames[KivMotion::HoistDown] > 21);

bool IsFloorType(uint8_t type)
{
    return type == 0 || type == 4 || type == 32 || type == 36;
}

bool IsWallType(uint8_t type)
{
    return type == 1 || type == 2 || type == 5 || type == 6;
}

bool IsPlatformLine(const CollisionLine* line)
{
    return line && (line->type == uint8_t(LineType::Platform) || line->type == uint8_t(LineType::BgPlatform));
}

// Rounds a 16.16 height to the nearest whole unit: 100.5 becomes 101.0 and 100.4 becomes 100.0.
// Landings use it so that he stands at a height without a fraction.
int32_t Rounded(int32_t y)
{
    return (y + 0x8000) & ~0xFFFF;
}

// The mask keeps the index at 0 or 1 whatever gActivePadIndex holds.
const PadState& Pad()
{
    return gPadInput.pads[gActivePadIndex & 1];
}

// Turns a distance meant for full scale into 16.16 at his own scale: 70 units stay 70.0 at full
// scale and become 35.0 at half.
int32_t Scaled(const Kiv& hero, int32_t units)
{
    return Math_FixedMul(kFixed(units), hero.scale);
}

// Both tests are needed: health can be left while the Dead flag is set, and the other way round.
bool Alive(const Kiv& hero)
{
    return hero.health > 0 && !(hero.creatureFlags & CreatureFlag::Dead);
}

// A record of the type over the vertical segment from dyTop to dyBottom units (16.16) around his feet.
MapRecord RecordAt(const Kiv& hero, MapRecordType type, int32_t dyTop, int32_t dyBottom)
{
    if (!gPathData) {
        return nullptr;
    }
    const int32_t wx = hero.x >> 16;
    return gPathData->FindRecordOfTypeAt(Units(wx), Fx16(hero.y + dyTop).ToWhole(), Units(wx),
                                         Fx16(hero.y + dyBottom).ToWhole(), type);
}

// Record layer words: 0 the foreground, anything else the background.
bool OfHisLayer(const Kiv& hero, int16_t word)
{
    // The two values run opposite ways: a nonzero hero.layer matches the word 0, and a hero.layer
    // of 0 matches any other word.
    return (word == 0) == (hero.layer != 0);
}

// Edge facing words: 0 facing left, 1 facing right, 2 either.
bool EdgeAllowsFacing(const Kiv& hero, int16_t word)
{
    return word == kEdgeEitherFacing || (word == 0 && hero.FacesLeft()) || (word == 1 && !hero.FacesLeft());
}

// Hoist facing words: 0 facing left, 1 facing right, other either.
bool HoistAllowsFacing(const Kiv& hero, int16_t word)
{
    return word == 0 ? hero.FacesLeft() : (word == 1 ? !hero.FacesLeft() : true);
}

// The limit shrinks with him: below 70 units at full scale, below 35 at half. A Hoist of exactly
// 70 is not short, so he hangs from it first.
bool IsShortHoist(const Kiv& hero, MapRecord hoist)
{
    return kFixed(hoist.rect().bottom - hoist.rect().top) < Scaled(hero, 70);
}

int32_t Middle(MapRecord record)
{
    // The halving is done in whole units, so edges at 100 and 125 give 112.0.
    return kFixed((record.rect().left + record.rect().right) / 2);
}

// Switches the shadow's FromBoxBottom flag. It is turned on while he hangs, when his y is at the
// ledge above his body, and has to be turned off again on every way off the ledge.
void SetShadowFromTop(Kiv& hero, bool on)
{
    if (!hero.shadow) {
        return;
    }
    if (on) {
        hero.shadow->flags |= CreatureShadow::Flag::FromBoxBottom;
    } else {
        hero.shadow->flags &= uint16_t(~CreatureShadow::Flag::FromBoxBottom);
    }
}

// A cast from 10 units above to 10 units below a ledge's top against the floor of his layer.
int16_t FindLedgeFloor(const Kiv& hero, MapRecord ledge, CollisionLine** line, Fixed16* hy)
{
    if (!gCollisionLines) {
        return 0;
    }
    const int32_t top = kFixed(ledge.rect().top);
    Fixed16 hx;
    // The ray is vertical at his present x, so a caller that wants the ledge's middle must move
    // him there first. The hit's x is dropped, and its height goes back through hy.
    return int16_t(gCollisionLines->Raycast(Fx16(hero.x), Fx16(top - kFixed(10)), Fx16(hero.x), Fx16(top + kFixed(10)),
                                            line, &hx, hy, hero.FloorMask()));
}

// Offers the objects of gPlatformList that overlap the area to TryBoardPlatform, one by one.
void BoardPlatformIn(Kiv& hero, const ObjectBox& area)
{
    hero.ForEachOverlapping(area, gPlatformList, 1,
                            static_cast<AnimatedObject::OverlapCallback>(&Creature::TryBoardPlatform));
}

// The platforms that overlap the 5-unit line under his feet.
void BoardPlatformUnderFeet(Kiv& hero)
{
    const int16_t wx = int16_t(hero.x >> 16), wy = int16_t(hero.y >> 16);
    BoardPlatformIn(hero, ObjectBox{wx, wy, wx, int16_t(wy + 5)});
}

bool WallAheadForRunJump(const Kiv& hero)
{
    // Probes at two heights along the distance of his next step. The first follows his scale, 50
    // units or 25 at half scale; the second stays at 10 units.
    return hero.IsWallAhead(Scaled(hero, 50), hero.vx) || hero.IsWallAhead(kFixed(10), hero.vx);
}

void SearchPortal(Kiv& hero, int16_t blocks)
{
    // When no portal is found, portalId and portalJumpStep keep their values, so a portal found
    // earlier is not lost.
    if (GameObject* portal = hero.FindPortalAhead(blocks)) {
        hero.portalJumpStep = 0;
        hero.portalId = portal->id;
    }
}

// Hangs him on a ledge found in the air: at its middle, on the floor at its top; a short Hoist is climbed at
// once. False (he goes on falling) when there is no floor at the ledge's top.
bool HangOn(Kiv& hero, MapRecord ledge, bool hoist)
{
    // The move to the middle comes before the floor search because that search casts at his x.
    hero.x = Middle(ledge);
    hero.CheckCameraEdge(1);
    CollisionLine* line = nullptr;
    Fixed16 hy;
    if (!FindLedgeFloor(hero, ledge, &line, &hy)) {
        return false;
    }
    hero.y = hy.raw();
    hero.floorLine = line;
    // With vx at 0, a later drop from this ledge goes straight down, and AirborneStep, which wants
    // sideways speed, does not catch the same ledge again.
    hero.vx = hero.vy = 0;
    if (hoist && IsShortHoist(hero, ledge)) {
        // Entering at frame 12 skips the hanging part of the climb along with what M_ClimbUp does
        // at frames 0 and 4.
        hero.ContinueAs(KivMotion::ClimbUp, 12);
    } else {
        hero.currentMotion = KivMotion::CatchLedge;
    }
    SetShadowFromTop(hero, true);
    return true;
}

// The Edge over the segment from `above` units (16.16) over his feet down to them, when it can be caught.
MapRecord CatchableEdge(const Kiv& hero, int32_t above, bool* found)
{
    // found reports that an Edge is there at all, even when the tests below refuse it.
    // AirborneStep relies on this to leave out the Hoist search wherever an Edge exists.
    const MapRecord edge = RecordAt(hero, MapRecordType::Edge, -above, 0);
    *found = bool(edge);
    const EdgeRecord e = RecordLayout_Read<EdgeRecord>(edge);
    if (edge && e.catchable != 0 && OfHisLayer(hero, e.layer) && EdgeAllowsFacing(hero, e.facing)) {
        return edge;
    }
    return nullptr;
}

void DropFromLedge(Kiv& hero)
{
    hero.LeavePlatform();
    hero.floorLine = nullptr;
    hero.currentMotion = KivMotion::LedgeDrop;
    // While he hangs, y is at the ledge's top, so letting go moves his feet 75 units down, or 37.5
    // at half scale. lastFloorY is taken after this move, and the hanging height does not count
    // towards the fall.
    hero.y += Scaled(hero, 75);
    SetShadowFromTop(hero, false);
    hero.lastFloorY = hero.y;
}

// Up held, or the creature flag 0x0200 that climbs him up without the pad.
bool ClimbAsked(const Kiv& hero)
{
    return hero.Held(KivAction::Up) || (hero.creatureFlags & CreatureFlag::Teleporting);
}

} // namespace

// One step of free fall: drag, movement, then the first outcome that applies, in the order well,
// floor or wall, ledge. It may replace currentMotion, so callers that set a motion of their own
// must do so before the call or look at the result afterwards.
void Kiv::AirborneStep()
{
    const int32_t drag = Math_FixedMul(airDrag, scale);
    if (vx > 0) {
        // Drag stops at 0 instead of turning him round: with a drag of 0.55, a speed of 0.5
        // becomes 0 and not -0.05.
        vx = vx > drag ? vx - drag : 0;
    } else if (vx < 0) {
        vx = -vx > drag ? vx + drag : 0;
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // FallStep does the moving, so the record searches below work from his new position.
    const int16_t hit = FallStep(&line, &hx, &hy, kGravity);
    FollowCamera();

    // Wells are tested before the hit is handled, so a hero over a fitting well falls in even if
    // this step also reached a floor. A well that does not fit his scale, or a dead hero, goes on
    // to the landing rules.
    MapRecord well = RecordAt(*this, MapRecordType::Well, 0, 0);
    if (!well) {
        well = RecordAt(*this, MapRecordType::ExpressWell, 0, 0);
    }
    if (well) {
        currentRecord = well;
        const int16_t scales = RecordLayout_Read<WellRecord>(well).scale; // 0 only at full scale, 1 only at half scale
        if (Alive(*this) && ((scales == 0 && scale == kFixedOne) || (scales == 1 && scale == kFixedOne / 2))) {
            kivFlags |= KivFlag::InWell;
            currentMotion = KivMotion::FallIntoWell;
            return;
        }
    }

    if (hit && line) {
        if (IsFloorType(line->type)) {
            x = hx.raw();
            y = Rounded(hy.raw());
            floorLine = line;
            CheckCameraEdge(1);
            motionTimer = gFrameCounter + 30;
            // The record is looked up only after x and y are set to the landing point, since the
            // search uses his feet.
            const MapRecord soft = RecordAt(*this, MapRecordType::SoftLanding, 0, 0);
            const bool softOn = soft && SwitchTable_Get(RecordLayout_Read<SoftLandingRecord>(soft).switchId) != 0;
            // The SoftLanding flag is enough by itself, whatever the height or his health. A
            // SoftLanding record counts only while its switch is on and he has health left.
            if ((kivFlags & KivFlag::SoftLanding) || (softOn && health > 0)) {
                // A landing must be under 180 scaled units below lastFloorY to be survived. At
                // half scale the limit is 90: a drop of 89 lands and one of 90 smashes.
                // gHeroInvulnerable replaces the test for being alive, not the one for height.
                currentMotion = KivMotion::Land;
            } else if (y - lastFloorY < Scaled(*this, 180) && (Alive(*this) || gHeroInvulnerable)) {
                currentMotion = KivMotion::Land;
            } else {
                health = 0;
                currentMotion = KivMotion::Smash;
                healFrame = gFrameCounter + 900;
            }
            // M_Land reads restoreMotion to choose its sound. M_LedgeDrop overwrites it after this
            // step returns.
            restoreMotion = KivMotion::Fall;
            const int16_t wx = int16_t(x >> 16), wy = int16_t(y >> 16);
            BoardPlatformIn(*this, ObjectBox{int16_t(wx - 10), int16_t(wy - 10), int16_t(wx + 10), int16_t(wy + 10)});
        } else if (IsWallType(line->type)) {
            x = hx.raw();
            y = hy.raw();
            KnockBack(true, true);
        }
        return;
    }
    // Reached when something was hit without a line, or nothing was hit. A dead hero stops here
    // and does not catch ledges.
    if (hit || !Alive(*this)) {
        return;
    }
    bool edgeFound = false;
    MapRecord ledge = CatchableEdge(*this, Scaled(*this, 75), &edgeFound);
    bool hoist = false;
    if (!edgeFound) {
        // A Hoist is looked for at one point 20 scaled units above his feet. Facing must be
        // exactly 0 or 1 and agree with him; the other values, which HoistAllowsFacing accepts, do
        // not count in this fall.
        const MapRecord h = RecordAt(*this, MapRecordType::Hoist, -Scaled(*this, 20), -Scaled(*this, 20));
        const int16_t facing = RecordLayout_Read<HoistRecord>(h).facing;
        if (h && ((facing == 0 && FacesLeft()) || (facing == 1 && !FacesLeft()))) {
            ledge = h;
            hoist = true;
        }
    }
    // A hero falling straight down passes ledges by; he needs some sideways speed left after the
    // drag.
    if (ledge && vx != 0) {
        HangOn(*this, ledge, hoist);
    }
}

void Kiv::M_Fall()
{
    AirborneStep();
}

void Kiv::M_EdgeFall()
{
    if (LastFrame()) {
        // Set before the step, so that a landing, a smash or a caught ledge found by the step
        // replaces it. Set afterwards, it would wipe out that result.
        currentMotion = KivMotion::FreeFall;
    }
    AirborneStep();
}

// Pushes him 5 units away from the side he faces and 4 down, scaled, on top of the normal step.
// This keeps him clear of what he bounced from while the fall plays.
void Kiv::M_JumpBounceFall()
{
    x += FacesLeft() ? Scaled(*this, 5) : -Scaled(*this, 5);
    y += Scaled(*this, 4);
    M_EdgeFall();
}

// A drop from a ledge does not kill him while this motion runs. AirborneStep may choose Smash and
// set health to 0, so both health and healFrame are saved first and put back when Smash is turned
// into Land. This still works on the last frame, because the test follows the step.
void Kiv::M_LedgeDrop()
{
    const int32_t oldHealth = health;
    const int32_t oldHealFrame = healFrame;
    if (LastFrame()) {
        currentMotion = KivMotion::FreeFall;
    }
    AirborneStep();
    if (currentMotion == KivMotion::Smash) {
        currentMotion = KivMotion::Land;
        health = oldHealth;
        healFrame = oldHealFrame;
    }
    if (currentMotion == KivMotion::Land) {
        // Any value other than Fall gives the landing sound 6 instead of 5 in M_Land.
        restoreMotion = KivMotion::LedgeDrop;
    }
}

void Kiv::M_Land()
{
    if (anim.frameIndex == 2) {
        // A soft landing makes no noise event. The flag is used up here, so it covers one landing.
        if (!(kivFlags & KivFlag::SoftLanding)) {
            PostNoise();
        }
        kivFlags &= uint16_t(~KivFlag::SoftLanding);
        Kiv_PlayMoveSound(restoreMotion == KivMotion::Fall ? 5 : 6, 0, 0, this);
        // The pad is with another creature, so after landing he returns to the chant instead of
        // standing.
        if (gControlledCharacter != this) {
            currentMotion = KivMotion::Chant;
            return;
        }
        if (Held(KivAction::Left) || Held(KivAction::Right)) {
            if (TryStartMoving()) {
                return;
            }
        }
    }
    if (LastFrame()) {
        StandStill();
    }
}

// ---- Straight up ----

void Kiv::StartJumpUp()
{
    currentMotion = KivMotion::JumpUpStart;
    // Looks for a Hoist just above his feet to learn which way he must face for it. If he faces
    // the other way he turns first, and nextMotion brings him back to the jump. A Hoist for either
    // facing needs no turn.
    const MapRecord hoist = RecordAt(*this, MapRecordType::Hoist, -kFixed(10), -kFixed(10));
    if (!hoist) {
        return;
    }
    currentRecord = hoist;
    const HoistRecord h = RecordLayout_Read<HoistRecord>(hoist);
    if (OfHisLayer(*this, h.layer) && ((h.facing == 0 && !FacesLeft()) || (h.facing == 1 && FacesLeft()))) {
        nextMotion = KivMotion::JumpUpStart;
        currentMotion = KivMotion::Turn;
    }
}

void Kiv::M_JumpUpStart()
{
    if (LastFrame()) {
        // The take-off height is stored before y changes, because the landing rules measure the
        // drop from it. The first 8 units of the rise, 4 at half scale, are taken in this same
        // step.
        lastFloorY = y;
        vy = -Math_FixedMul(kJumpUpSpeed, scale);
        y += vy;
        LeavePlatform();
        currentMotion = KivMotion::JumpUpRise;
        floorLine = nullptr;
    }
}

// Checks in order the ceiling, the movement, a floor, a pull ring and at last a Hoist. Each one
// that succeeds ends the step, so a landing in this frame rules out a ledge.
void Kiv::M_JumpUpRise()
{
    if (IsCeilingAbove()) {
        KnockBack(true, true);
        return;
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const int16_t hit = FallStep(&line, &hx, &hy, kGravity);
    FollowCamera();
    if (hit) {
        if (line && IsFloorType(line->type)) {
            x = hx.raw();
            y = Rounded(hy.raw());
            CheckCameraEdge(1);
            floorLine = line;
            currentMotion = KivMotion::JumpUpLand;
            restoreMotion = KivMotion::JumpUpRise;
            BoardPlatformUnderFeet(*this);
        }
        return;
    }
    if (GrabPullRing()) {
        return;
    }
    // A ledge can be taken only while he still moves up and the animation is on its first frame.
    if (vy >= 0 || anim.frameIndex != 0) {
        return;
    }
    const MapRecord hoist = RecordAt(*this, MapRecordType::Hoist, 0, 0);
    const HoistRecord h = RecordLayout_Read<HoistRecord>(hoist);
    // Sorts Hoists by height. At full scale one of 60 units is climbed at once, one of 80 is hung
    // from, and one of 91 is refused; at half scale the limits are 35 and 45.
    if (!hoist || kFixed(hoist.rect().bottom - hoist.rect().top) > Scaled(*this, 90) || !OfHisLayer(*this, h.layer) ||
        !HoistAllowsFacing(*this, h.facing)) {
        return;
    }
    const bool atCameraTop = h.kind == kHoistAtCameraTop;
    // When the camera change is accepted, the catch is left to M_GrabLedge, which looks the
    // records up again. When it is refused, he is handled here like on any other Hoist.
    if (atCameraTop && gMapManager.RequestCameraChange(EdgeDirection::Up, this, -1)) {
        Display_MarkFramePending();
        currentMotion = KivMotion::GrabLedge;
        return;
    }
    Kiv_PlayMoveSound(1, 0, 127, this);
    if (atCameraTop) {
        y -= Scaled(*this, 75);
        SetShadowFromTop(*this, true);
    }
    CollisionLine* ledgeLine = nullptr;
    Fixed16 ly;
    if (!FindLedgeFloor(*this, hoist, &ledgeLine, &ly)) {
        return;
    }
    if (IsShortHoist(*this, hoist)) {
        ContinueAs(KivMotion::ClimbUp, 12);
    } else {
        currentMotion = KivMotion::HangOnLedge;
    }
    y = Rounded(ly.raw());
    floorLine = ledgeLine;
    vy = 0;
    // A platformId of -1 means he is on no platform yet; without this test he could board a second
    // one.
    if (platformId == -1 && IsPlatformLine(ledgeLine)) {
        BoardPlatformUnderFeet(*this);
    }
    SetShadowFromTop(*this, true);
}

// Finishes a catch that began with a camera change. If either Hoist or the ledge's floor cannot be
// found, he goes back to JumpUpRise and falls on from there.
void Kiv::M_GrabLedge()
{
    const MapRecord hoist = RecordAt(*this, MapRecordType::Hoist, 0, 0);
    if (!hoist) {
        currentMotion = KivMotion::JumpUpRise;
        return;
    }
    currentRecord = hoist;
    y -= Scaled(*this, 75);
    SetShadowFromTop(*this, true);
    // Searches for the Hoist that continues above the first, at a point 40 scaled units over its
    // top. With a top at 200, that is height 160 at full scale and 180 at half.
    const MapRecord ledge =
        gPathData
            ? gPathData->FindRecordOfTypeAt(
                  Fx16(x).ToWhole(), Fx16(kFixed(hoist.rect().top) - Scaled(*this, 40)).ToWhole(), Fx16(x).ToWhole(),
                  Fx16(kFixed(hoist.rect().top) - Scaled(*this, 40)).ToWhole(), MapRecordType::Hoist)
            : MapRecord();
    CollisionLine* line = nullptr;
    Fixed16 hy;
    if (!ledge || !FindLedgeFloor(*this, ledge, &line, &hy)) {
        currentMotion = KivMotion::JumpUpRise;
        return;
    }
    y = Rounded(hy.raw());
    floorLine = line;
    vy = 0;
    if (platformId == -1 && IsPlatformLine(line)) {
        BoardPlatformUnderFeet(*this);
    }
    currentMotion = KivMotion::HangOnLedge;
}

void Kiv::M_JumpUpLand()
{
    PostNoise();
    if (anim.frameIndex == 2) {
        Kiv_PlayMoveSound(restoreMotion == KivMotion::Fall ? 5 : 6, 0, 0, this);
    }
    if (LastFrame()) {
        StandStill();
    }
}

// ---- Standing jump ----

void Kiv::M_StandingJumpStart()
{
    const int32_t facing = FacesLeft() ? -1 : 1;
    // The hop at frame 9 tests for a wall over its whole length before moving. With a portal
    // chosen the test is left out, since he means to jump into what is ahead.
    if (anim.frameIndex == 9) {
        vx = facing * Math_FixedMul(kStandingHop, scale);
        if (portalId == -1 && WallProbe(vx)) {
            PostNoise();
            vx = 0;
            KnockBack(true, true);
            return;
        }
        x += vx;
        FollowCamera();
    }
    if (LastFrame()) {
        lastFloorY = y;
        vx = facing * Math_FixedMul(kStandingJumpVx, scale);
        x += vx;
        vy = -Math_FixedMul(kStandingJumpVy, scale);
        y += vy;
        LeavePlatform();
        currentMotion = KivMotion::StandingJump;
        floorLine = nullptr;
        // A portal already chosen, for example by M_RunJumpLand, is kept and not searched for
        // again.
        if (portalId == -1) {
            SearchPortal(*this, 2);
        }
    }
}

void Kiv::M_StandingJump()
{
    if (WallProbe(vx)) {
        KnockBack(true, true);
        return;
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const int16_t hit = FallStep(&line, &hx, &hy, kGravity);
    FollowCamera();
    if (hit) {
        PostNoise();
        if (line && IsFloorType(line->type)) {
            Kiv_PlayMoveSound(6, 0, 0, this);
            floorLine = line;
            currentMotion = KivMotion::StandingJumpLand;
            x = hx.raw();
            y = Rounded(hy.raw());
            vx = vy = 0;
            BoardPlatformUnderFeet(*this);
            CheckCameraEdge(1);
            nextMotion = 0;
            return;
        }
    } else if (Alive(*this) && vx != 0) {
        bool found = false;
        // Passing false means an Edge is caught and hung from; this jump does not look for Hoists.
        if (const MapRecord edge = CatchableEdge(*this, Scaled(*this, 75), &found)) {
            HangOn(*this, edge, false);
        }
    }
    // The test of currentMotion matters because a landing or a catch above may have changed it in
    // this same frame. Otherwise the jump becomes a fall: half the speed, so 13.57 leaves about
    // 6.78, then worn down by 0.55 a frame.
    if (LastFrame() && currentMotion == KivMotion::StandingJump) {
        vx /= 2;
        x += FacesLeft() ? Scaled(*this, 5) : -Scaled(*this, 5);
        y += Scaled(*this, 2);
        airDrag = kStandingBounceDrag;
        currentMotion = KivMotion::JumpBounceFall;
        nextMotion = 0;
    }
}

void Kiv::M_StandingJumpLand()
{
    if (anim.frameIndex == 2 && Held(KivAction::Jump)) {
        // Holding jump chains the next one. Entering at frame 5 shortens the crouch but still
        // passes frame 9, where the hop is made.
        ContinueAs(KivMotion::StandingJumpStart, 5);
        return;
    }
    if (LastFrame()) {
        StandStill();
    }
}

// ---- Running jump ----

void Kiv::M_RunJumpStart()
{
    PostNoise();
    // Tested before each step of the run-up, so he does not move into a wall.
    if (WallAheadForRunJump(*this)) {
        KnockBack(true, true);
        return;
    }
    x += vx;
    if (anim.frameIndex == 0) {
        Kiv_PlayMoveSound(11, 0, 0, this);
    }
    if (LastFrame()) {
        lastFloorY = y;
        SetFacingVx(Math_FixedMul(kRunJumpVx, scale));
        vy = -Math_FixedMul(kRunJumpVy, scale);
        y += vy;
        LeavePlatform();
        currentMotion = KivMotion::RunJump;
        floorLine = nullptr;
    }
}

void Kiv::M_RunJump()
{
    PostNoise();
    if (WallAheadForRunJump(*this) || IsCeilingAbove()) {
        nextMotion = 0;
        KnockBack(true, true);
        return;
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const int16_t hit = FallStep(&line, &hx, &hy, kGravity);
    FollowCamera();
    if (hit) {
        if (line && IsFloorType(line->type)) {
            floorLine = line;
            currentMotion = KivMotion::RunJumpLand;
            x = hx.raw();
            y = Rounded(hy.raw());
            if (line->type == uint8_t(LineType::Platform)) {
                BoardPlatformUnderFeet(*this);
            }
            nextMotion = 0;
        }
    } else {
        MapRecord ledge;
        bool hoist = false;
        if (gPathData) {
            // Looks at the x he had one step earlier, at his present height. Hoists that lead to
            // the next camera are left out here.
            const MapRecord h =
                gPathData->FindRecordOfTypeAt(Fx16(x - vx).ToWhole(), Fx16(y).ToWhole(), Fx16(x - vx).ToWhole(),
                                              Fx16(y).ToWhole(), MapRecordType::Hoist);
            const HoistRecord fields = RecordLayout_Read<HoistRecord>(h);
            if (h && OfHisLayer(*this, fields.layer) && HoistAllowsFacing(*this, fields.facing) &&
                fields.kind != kHoistAtCameraTop) {
                ledge = h;
                hoist = true;
            }
        }
        if (!ledge) {
            bool found = false;
            // Edges are tried only when no Hoist fitted, and within 60 scaled units instead of the
            // 75 of the other falls.
            ledge = CatchableEdge(*this, Scaled(*this, 60), &found);
        }
        if (ledge && HangOn(*this, ledge, hoist)) {
            y = Rounded(y);
            nextMotion = 0;
            if (platformId == -1 && IsPlatformLine(floorLine)) {
                BoardPlatformUnderFeet(*this);
            }
        }
    }
    // Still in RunJump at the end means he neither landed nor caught anything. With SwitchMotion
    // set, the motion is left alone.
    if (LastFrame() && currentMotion == KivMotion::RunJump && !(kivFlags & KivFlag::SwitchMotion)) {
        airDrag = kRunBounceDrag;
        currentMotion = KivMotion::RunJumpBounceFall;
        nextMotion = 0;
    }
}

void Kiv::M_RunJumpLand()
{
    PostNoise();
    // A jump pressed while he lands starts the next one.
    latchedInput |= Pad().held;
    if (!LastFrame()) {
        return;
    }
    Kiv_PlayMoveSound(6, 0, 0, this);
    CheckCameraEdge(1);
    const bool jump = (latchedInput & kKivActionMask[KivAction::Jump]) != 0;
    const int32_t block = Grid_BlockWidth(scale);
    const bool left = Held(KivAction::Left), right = Held(KivAction::Right);
    if (left || right) {
        // With both directions held, left wins.
        const int32_t sign = left ? -1 : 1;
        const bool facingThatWay = left ? FacesLeft() : !FacesLeft();
        // A jump comes before turning, running and walking, whichever way he faces.
        if (jump) {
            latchedInput = 0;
            currentMotion = KivMotion::RunJumpStart;
            SearchPortal(*this, 3);
            return;
        }
        if (!facingThatWay) {
            // He keeps sliding the way he faces while he turns: holding left while facing right
            // gives sign -1 and a positive vx.
            vx = -sign * BlockSpeed(4);
            currentMotion = KivMotion::RunTurn;
        } else if (Held(KivAction::Run)) {
            vx = sign * BlockSpeed(4);
            currentMotion = KivMotion::RunJumpLandToRun;
        } else if (IsWallAhead(Scaled(*this, 50), sign * block)) {
            vx = sign * BlockSpeed(4);
            currentMotion = KivMotion::RunStop;
        } else {
            vx = sign * BlockSpeed(9);
            currentMotion = KivMotion::RunJumpLandToWalk;
        }
    } else if (jump) {
        latchedInput = 0;
        currentMotion = KivMotion::StandingJumpStart;
        SearchPortal(*this, 2);
        return;
    } else {
        SetFacingVx(BlockSpeed(4));
        currentMotion = KivMotion::RunStop;
    }
    latchedInput = 0;
    Kiv_PlayMoveSound(4, 0, 0, this);
}

void Kiv::M_RunJumpLandToMove()
{
    PostNoise();
    if (IsWallAhead(Scaled(*this, 50), vx)) {
        StandStill();
        return;
    }
    // MoveAlongFloor may choose another motion, such as a fall. The motion is remembered so that
    // Run or Walk follows only if nothing else took over.
    const int16_t motion = currentMotion;
    MoveAlongFloor();
    if (currentMotion == motion && LastFrame()) {
        currentMotion = motion == KivMotion::RunJumpLandToRun ? KivMotion::Run : KivMotion::Walk;
    }
}

// ---- Ledges ----

void Kiv::M_CatchLedge()
{
    const int16_t frame = anim.frameIndex;
    if (frame == 0 || frame == 2) {
        // A frame can last several steps, so the flag lets each sound start once. Frames other
        // than 0 and 2 clear it, which is why frame 2 can sound after frame 0.
        if (!(kivFlags & KivFlag::LedgeVoiceSaid)) {
            if (frame == 0) {
                Kiv_PlayMoveSound(1, 0, 127, this);
            } else {
                Kiv_PlayVoice(16, 45, -200, this);
            }
            kivFlags |= KivFlag::LedgeVoiceSaid;
        }
    } else {
        kivFlags &= uint16_t(~KivFlag::LedgeVoiceSaid);
    }
    if (ClimbAsked(*this)) {
        currentMotion = KivMotion::ClimbUp;
    } else if (Held(KivAction::Down)) {
        DropFromLedge(*this);
    } else if (LastFrame()) {
        currentMotion = KivMotion::HangOnLedge;
    }
    // Clears the flag on every way out, so the next catch starts with its sound.
    if (currentMotion != KivMotion::CatchLedge) {
        kivFlags &= uint16_t(~KivFlag::LedgeVoiceSaid);
    }
}

void Kiv::M_HangOnLedge()
{
    SetShadowFromTop(*this, true);
    if (ClimbAsked(*this)) {
        currentMotion = KivMotion::ClimbUp;
    } else if (Held(KivAction::Down)) {
        DropFromLedge(*this);
    }
}

void Kiv::M_ClimbUp()
{
    if (anim.frameIndex == 0) {
        Kiv_PlayMoveSound(10, 0, 0, this);
    } else if (anim.frameIndex == 4) {
        Kiv_PlayMoveSound(11, 0, 0, this);
        SetShadowFromTop(*this, false);
    }
    if (LastFrame()) {
        // Repeated here because a climb entered at frame 12 never passes frame 4, where the flag
        // is normally cleared.
        SetShadowFromTop(*this, false);
        CheckCameraEdge(1);
        StandStill();
    }
}

// Lowers him over a ledge. The usual end is hanging from it, but at frame 21 a short Hoist is
// stepped down to the floor below.
void Kiv::M_HoistDown()
{
    if (anim.frameIndex == 2) {
        Kiv_PlayMoveSound(11, 0, 0, this);
        SetShadowFromTop(*this, true);
    }
    if (anim.frameIndex == 21) {
        const MapRecord hoist = RecordAt(*this, MapRecordType::Hoist, kFixed(16), kFixed(16));
        if (hoist && IsShortHoist(*this, hoist) && gCollisionLines) {
            const int32_t oldY = y;
            // Tries him 60 scaled units lower and looks for a floor within 5 units of that. At
            // full scale the floor must be 55 to 65 units down, at half scale 25 to 35. If there
            // is none, y is put back and he goes on to hang.
            y += Scaled(*this, 60);
            CollisionLine* line = nullptr;
            Fixed16 hx, hy;
            if (gCollisionLines->Raycast(Fx16(x), Fx16(y - kFixed(5)), Fx16(x), Fx16(y + kFixed(5)), &line, &hx, &hy,
                                         FloorMask())) {
                floorLine = line;
                y = hy.raw();
                currentMotion = KivMotion::Land;
                SetShadowFromTop(*this, false);
                return;
            }
            y = oldY;
        }
    }
    if (LastFrame()) {
        currentMotion = KivMotion::HangOnLedge;
    }
}
