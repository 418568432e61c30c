// The mine car: boarding, driving along the tracks and round their corners, coasting, falling, running over.
#include "hero/MineCar.h"

#include "effects/DebrisBurst.h"
#include "effects/Gibs.h"
#include "effects/ScreenShake.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/input/PadInput.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/CreatureShadow.h"
#include "engine/services/MechanismServices.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/MineCarRecord.h"
#include "hero/Kiv.h"
#include "hero/KivLinks.h"
#include "hero/MineCarSave.h"
#include "mechanisms/Explosion.h"

#include <algorithm>
#include <new>

namespace {

// Runs a rideable car that moves along floors, walls and ceilings by track lines. Update
// dispatches on the state (Parked, Stopped, Rolling, Falling) and Tail then checks whether the car
// should drop. The hero's MineCarDrive motion boards and leaves it, and gControlledCharacter tells
// whether it is occupied. From Stopped the Try methods call Start; UpdateRolling runs until
// TurnCorner, a lost track or a released button ends the run, and the nextDirection left by a
// corner lets the held button carry on. Saving stores the line type under the car, and the first
// update after a restore finds the line again.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kUnit = 0x10000;
// Taken off the car's own animation sets when they are saved and added back on restore: 20788 is
// stored as 10860.
constexpr int32_t kSaveNumberShift = 9928;
constexpr int32_t kSavedSets[7] = {20788, kMineCarParkedSet, kMineCarFrontStandingSet, kMineCarOccupiedSet,
                                   kMineCarFrontRollingSet, kMineCarRightSet, kMineCarLeftSet};
// Far beyond any level and any speed, well inside 16.16 arithmetic once the car's reach is added.
constexpr int32_t kRestoreReach = 0x30000000;
// 32 units a frame in 16.16.
constexpr int32_t kRestoreSpeed = 0x200000;
// Record coordinates past this (whole units) are clamped so the probes cannot overflow.
constexpr int32_t kRecordReach = 0x3000;
constexpr int16_t kRollSound = 100;
constexpr int16_t kStopSound = 101;
constexpr int16_t kBumpSound = 102;

// Takes whole units and returns 16.16 at the given scale.
int32_t Scaled(int32_t units, int32_t scale)
{
    return Math_FixedMul(units * kUnit, scale);
}

// kNoHero is a marker and not a null pointer, so it is turned into null here for callers to test
// simply.
Kiv* HeroOrNull()
{
    return gHero == kNoHero ? nullptr : gHero;
}

uint32_t PadHeld()
{
    return gPadInput.pads[0].held;
}

// Expects a single direction bit. Anything else gives 0, including the Throw bit that the
// constructor stores as a neutral direction.
uint32_t Opposite(uint32_t direction)
{
    switch (direction) {
    case PadBit::Right:
        return PadBit::Left;
    case PadBit::Left:
        return PadBit::Right;
    case PadBit::Up:
        return PadBit::Down;
    case PadBit::Down:
        return PadBit::Up;
    default:
        return 0;
    }
}

bool OnWall(MineCarSurface s)
{
    return s == MineCarSurface::LeftWall || s == MineCarSurface::RightWall;
}

// Edges are inclusive: a box ending at 10 overlaps one starting at 10.
bool Overlap(const ObjectBox& a, const ObjectBox& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool IsSavedSet(int32_t set)
{
    return std::find(std::begin(kSavedSets), std::end(kSavedSets), set) != std::end(kSavedSets);
}

} // namespace

// A set outside kSavedSets is stored unshifted, and the way back then normally yields 0.
int32_t MineCar_SaveNumber(int32_t animSet)
{
    return IsSavedSet(animSet) ? animSet - kSaveNumberShift : animSet;
}

int32_t MineCar_AnimSetOfSaveNumber(int32_t stored)
{
    // Stored values far outside the table must not overflow on the way back.
    if (stored < 0 || stored > 0x100000) {
        // Zero means no known set, and RestoreSprite then keeps the animation the constructor
        // chose.
        return 0;
    }
    return IsSavedSet(stored + kSaveNumberShift) ? stored + kSaveNumberShift : 0;
}

MineCar::MineCar(MapRecord record, MapRecordId recordIdOf) : Creature(0)
{
    type = uint16_t(ObjectType::MineCar);
    ResourceHandle art = AttachResource(kAnim, kMineCarAnimId);
    if (!art || !InitAnimation(kMineCarParkedSet, 128, 62, art, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::Visible;
    const MapRect rect = record ? record.rect() : MapRect{0, 0, 0, 0};
    // The reach is 12288 whole units, which times 0x10000 is 0x30000000 and still fits a signed
    // 32-bit value.
    x = std::clamp<int32_t>(rect.left, -kRecordReach, kRecordReach) * kUnit;
    y = std::clamp<int32_t>(rect.top, -kRecordReach, kRecordReach) * kUnit;
    renderFlags |= kRenderFlashBeforeMovie;
    // The size is checked before the layout is read. A missing or shorter record makes a
    // full-scale car.
    halfScale = record && record.Size() >= 18 ? RecordLayout_Read<MineCarRecord>(record).halfScale : 0;
    if (halfScale) {
        scale = kScaleHalf;
        layer = 0;
        anim.layer = 7;
    } else {
        scale = kScaleFull;
        layer = 1;
        anim.layer = 26;
    }
    anim.scale = scale;
    CheckCameraEdge(1);
    if (gCollisionLines) {
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        // Looks up to 24 units below the record's position and sets the car down on the floor it
        // hits; with no hit y stays as recorded.
        if (gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y + 24 * kUnit), &line, &hx, &hy, FloorMask())) {
            floorLine = line;
            y = hy.raw();
        }
    }
    recordId = int32_t(recordIdOf);
    state = MineCarState::Parked;
    InitFront();
    flags |= ObjectFlag::HitByThrowables;
    shadow = new (std::nothrow) CreatureShadow();
    // These must be in the heap too. MineCar_Restore loads files for the same four ids before it
    // constructs a car.
    for (uint32_t held : {113u, 365u, 301u, 25u}) {
        AttachResource(kAnim, held);
    }
    spare1 = spare2 = 0;
    fallFrames = 0;
    // Throw is no travel direction, so no corner can be carried through until Start and TurnCorner
    // have stored real ones.
    heldDirection = nextDirection = uint16_t(PadBit::Throw);
    rememberedPath = gMapManager.path;
    rememberedCamera = gMapManager.camera;
    rollingSound = 0;
    coastStep = 0;
    // A parked car stands on the floor found below it; it has not started yet.
    surface = MineCarSurface::Floor;
    startPhase = 0;
}

// The front is a second sprite beside the inherited one. frontReady_ guards later uses such as
// drawing and Release, because Init may fail.
void MineCar::InitFront()
{
    ResourceHandle art = ResourceHeap_Find(kAnim, kMineCarAnimId, 0, 0);
    frontReady_ = art && front.Init(kMineCarFrontStandingSet, this, 130, 62, art, 1);
    if (!frontReady_) {
        flags |= ObjectFlag::ConstructionFailed;
        return;
    }
    front.layer = anim.layer;
    front.flags = uint16_t((front.flags & ~AnimFlag::RawTexture) | AnimFlag::Visible);
    front.scale = scale;
    front.colour[0] = front.colour[1] = front.colour[2] = 128;
}

MineCar::~MineCar()
{
    MapRecord_SetState(MapRecordId(recordId), -1, 0, 1);
    StopRollingSound();
    if (frontReady_) {
        front.Release();
        frontReady_ = false;
    }
    // A car removed with the hero inside (a reset, or the path left) lets him out.
    if (gControlledCharacter == this) {
        // Control must leave the car before it is gone, or gControlledCharacter would point at
        // freed memory.
        ControlledCharacter_HandBack();
    }
}

// Null means out of memory. A car that failed to build is still returned, so the caller has to
// test ConstructionFailed.
MineCar* MineCar_Create(MapRecord record, MapRecordId recordId)
{
    return new (std::nothrow) MineCar(record, recordId);
}

// A hit does no harm to the car. The result only says whether it is still there to be hit.
int16_t MineCar::TakeDamage(GameObject*)
{
    return Has(ObjectFlag::Dead) ? 0 : 1;
}

void MineCar::StopRollingSound()
{
    if (rollingSound) {
        Sound_StopVoices(rollingSound);
        // Zero stands for no voice playing, which is what lets Start and UpdateRolling begin the
        // sound again.
        rollingSound = 0;
    }
}

void MineCar::SilenceSounds()
{
    StopRollingSound();
}

void MineCar::OnCameraChange()
{
    // The sound is not lost for a car still rolling: UpdateRolling starts it again when it finds
    // rollingSound at zero.
    StopRollingSound();
    GameObject::OnCameraChange();
}

void MineCar::SetLayers(int16_t full, int16_t half)
{
    // Callers pass 26 and 7 for an empty car, 35 and 16 for one in use.
    anim.layer = scale == kScaleHalf ? half : full;
    front.layer = anim.layer;
}

// ---- Probes ----

int16_t MineCar::ProbeFloor(int32_t dx, int32_t dy)
{
    if (!gCollisionLines) {
        return 0;
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    // The ray begins 4 units above y, so a floor the car has sunk slightly into is still found.
    if (!gCollisionLines->Raycast(Fx16(x + dx), Fx16(y - 4 * kUnit), Fx16(x + dx), Fx16(y + dy), &line, &hx, &hy,
                                  FloorMask())) {
        return 0;
    }
    // This probe can move the car. With y at 100, a floor at 98 lifts it to 98, while a floor at
    // 101 is reported and y stays.
    if (hy.raw() < y) {
        y = hy.raw();
    }
    return 1;
}

// Callers pass a negative dy to look upwards. Unlike ProbeFloor it never changes the position.
int16_t MineCar::ProbeCeiling(int32_t dx, int32_t dy) const
{
    if (!gCollisionLines) {
        return 0;
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const uint32_t mask = layer == 1 ? kLineMaskCeiling : 0x80u;
    return gCollisionLines->Raycast(Fx16(x + dx), Fx16(y), Fx16(x + dx), Fx16(y + dy), &line, &hx, &hy, mask) ? 1 : 0;
}

int16_t MineCar::ProbeSide(MineCarSurface side)
{
    const int32_t bw = Grid_BlockWidth(scale);
    // Throughout the car's code w is the reach from its centre to either side and h its height
    // above y, both scaled.
    const int32_t w = Scaled(12, scale) + bw, h = Scaled(60, scale);
    if (side == MineCarSurface::Ceiling) {
        // The probes sit 4 units inside the two edges, and a hit at either one is enough.
        return (ProbeCeiling(4 * kUnit - w, -h - kUnit) || ProbeCeiling(w - 4 * kUnit, -h - kUnit)) ? 1 : 0;
    }
    if (side == MineCarSurface::Floor) {
        // The floor is also probed 10 units either side of the centre, so a short piece of floor
        // between the edges counts. ProbeFloor may raise y here.
        return (ProbeFloor(4 * kUnit - w, kUnit) || ProbeFloor(w - 4 * kUnit, kUnit) || ProbeFloor(-10 * kUnit, kUnit) ||
                ProbeFloor(10 * kUnit, kUnit))
                   ? 1
                   : 0;
    }
    // Walls are not handled here; the callers use IsWallAhead for them.
    return 0;
}

// trackType 0 floor track, 1 wall track, 2 ceiling track.
bool MineCar::Track(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t trackType, int32_t* hitX) const
{
    if (!gCollisionLines) {
        return false;
    }
    // trackType is added to the first of the layer's track types, so the three types of each layer
    // must stay consecutive in LineType.
    const uint32_t lineType = uint32_t(layer == 1 ? LineType::CarTrackA : LineType::BgCarTrackA) + uint32_t(trackType);
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    const bool hit =
        gCollisionLines->Raycast(Fx16(x1), Fx16(y1), Fx16(x2), Fx16(y2), &line, &hx, &hy, LineType_Mask(lineType)) != 0;
    // hitX is written only on a hit, so callers give it a starting value.
    if (hit && hitX) {
        *hitX = hx.raw();
    }
    return hit;
}

bool MineCar::WallTrackAt(int32_t atY) const
{
    const int32_t w = Scaled(12, scale) + Grid_BlockWidth(scale);
    // The ray crosses the car's full width, half of w above the given height, and finds a wall
    // track on either side.
    return Track(x - w, atY - w / 2, x + w, atY - w / 2, 1, nullptr);
}

// ---- Start and stop ----

void MineCar::Start(int32_t animSet, int32_t startVx, int32_t startVy, uint32_t direction, MineCarSurface onSurface,
                    int16_t reverseFront)
{
    // The callers have already checked track and solid ground; nothing is checked again here.
    anim.SetAnimation(animSet, nullptr);
    state = MineCarState::Rolling;
    startPhase = gFrameCounter % 16;
    if (!rollingSound) {
        rollingSound = Sfx_Play(kRollSound, 127, scale);
    }
    if (frontReady_) {
        front.SetAnimation(kMineCarFrontRollingSet, nullptr);
    }
    vx = startVx;
    vy = startVy;
    // When a corner is taken with the old button still down, heldDirection keeps that button.
    // UpdateRolling then sees it held and does not stop the car.
    if (PadHeld() & direction) {
        heldDirection = uint16_t(direction);
    }
    surface = onSurface;
    // Reverse makes the wheels turn the other way, matching both the travel direction and the
    // surface they run on.
    front.state = uint16_t(reverseFront ? front.state | AnimState::Reverse : front.state & ~AnimState::Reverse);
}

// Leaves surface and nextDirection alone, since UpdateStopped needs both to carry on round a
// corner. The x is snapped to the grid so that the next run starts from a grid position.
void MineCar::Stop()
{
    state = MineCarState::Stopped;
    StopRollingSound();
    Sfx_Play(kStopSound, 127, scale);
    anim.SetAnimation(kMineCarOccupiedSet, nullptr);
    if (frontReady_) {
        front.SetAnimation(kMineCarFrontStandingSet, nullptr);
    }
    coastStep = 0;
    x = Grid_SnapX(scale, Whole(x)) * kUnit;
}

void MineCar::Bump()
{
    // Limits the sound to one frame in six while a button is held against an obstacle.
    if (gFrameCounter % 6 == 0) {
        Sfx_Play(kBumpSound, 127, scale);
    }
}

// ---- Update ----

void MineCar::Update()
{
    // The record holds a line type and no line, so the line is searched for 20 units either way of
    // the restored position. This waits for the first update, and -1 means the car had no line.
    if (creatureFlags & CreatureFlag::JustRestored) {
        creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
        if (savedLineType == -1) {
            floorLine = nullptr;
        } else if (gCollisionLines) {
            CollisionLine* line = nullptr;
            Fixed16 hx, hy;
            if (gCollisionLines->Raycast(Fx16(x), Fx16(y - 20 * kUnit), Fx16(x), Fx16(y + 20 * kUnit), &line, &hx, &hy,
                                         LineType_Mask(uint32_t(uint16_t(savedLineType))))) {
                floorLine = line;
                x = hx.raw();
                y = hy.raw();
            }
        }
        savedLineType = 0;
    }
    // The state code below still runs once more in this update.
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    switch (state) {
    case MineCarState::Parked:
        UpdateParked();
        break;
    case MineCarState::Stopped:
        UpdateStopped();
        break;
    case MineCarState::Rolling:
        UpdateRolling();
        break;
    case MineCarState::Falling:
        UpdateFalling();
        break;
    }
    // Runs after every state, so a fall that it starts is first moved by UpdateFalling on the next
    // update.
    Tail(PadHeld());
}

void MineCar::UpdateParked()
{
    Kiv* hero = HeroOrNull();
    // Boarding is asked for by the hero's motion. He must also be at the same scale and his box
    // must meet the car's.
    if (!hero || hero->currentMotion != KivMotion::MineCarDrive || hero->scale != scale ||
        !Overlap(hero->GetBoundingBox(1), GetBoundingBox(1))) {
        return;
    }
    anim.SetAnimation(kMineCarOccupiedSet, nullptr);
    state = MineCarState::Stopped;
    gControlledCharacter = this;
    SetLayers(35, 16);
    Sfx_PlayPitched(SfxId::MetalClank, 100, 500, scale);
}

void MineCar::UpdateStopped()
{
    RefindFloor(10);
    Kiv* hero = HeroOrNull();
    // Leaving works the same way: as soon as his motion is no longer MineCarDrive the car parks.
    if (!hero || hero->currentMotion != KivMotion::MineCarDrive) {
        // He climbs out.
        if (hero) {
            // He is put at the car's position first because his own RefindFloor below searches
            // from there.
            hero->x = x;
            hero->y = y;
        }
        state = MineCarState::Parked;
        if (frontReady_) {
            front.SetAnimation(kMineCarFrontStandingSet, nullptr);
        }
        anim.SetAnimation(kMineCarParkedSet, nullptr);
        if (gControlledCharacter == this) {
            ControlledCharacter_HandBack();
        }
        rememberedPath = gMapManager.path;
        rememberedCamera = gMapManager.camera;
        if (hero) {
            hero->RefindFloor(10);
        }
        SetLayers(26, 7);
        Sfx_PlayPitched(SfxId::MetalClank, 100, 500, scale);
        return;
    }
    // A stopped car has no speed of its own; only a successful Start below gives it one.
    vx = vy = 0;
    const uint32_t pad = PadHeld();
    // The held button carries the car on through a corner onto the next surface.
    const auto wanted = [&](uint32_t d) {
        if (pad & d) {
            return true;
        }
        // Example: Right is held on the floor and a wall stops the car, so nextDirection is Up.
        // The pad still has heldDirection, Right is not the opposite of Up, and the surface is the
        // floor, so Up counts as wanted and the car climbs.
        const bool crossing = (d == PadBit::Right || d == PadBit::Left) ? OnWall(surface)
                                                                        : (surface == MineCarSurface::Floor ||
                                                                           surface == MineCarSurface::Ceiling);
        return (pad & heldDirection) != 0 && nextDirection == d && heldDirection != Opposite(d) && crossing;
    };
    // True needs the real button. A start made by the carry returns false, so the later directions
    // are still tried and may replace it.
    if (TryRight(pad, wanted(PadBit::Right))) {
        return;
    }
    if (TryLeft(pad, wanted(PadBit::Left))) {
        return;
    }
    TryUp(pad, wanted(PadBit::Up));
    TryDown(pad, wanted(PadBit::Down));
}

bool MineCar::TryRight(uint32_t pad, bool wanted)
{
    const int32_t bw = Grid_BlockWidth(scale);
    const int32_t w = Scaled(12, scale) + bw, h = Scaled(60, scale);
    const bool wallMid = IsWallAhead(h / 2, w + kUnit) != 0;
    // Besides the middle, a point 8 units below the top must be free, so a low overhang also keeps
    // the car from starting.
    if (wanted && !wallMid && !IsWallAhead(h - 8 * kUnit, w + kUnit)) {
        bool started = false;
        // Two things are needed at the next position: a track line crossing the car's height, and
        // solid floor below one of its edges. The ceiling case below asks the same of the ceiling.
        if (Track(x + bw / 4, y - h, x + bw / 4, y, 0, nullptr) &&
            (ProbeFloor(w + 2 * kUnit, 4 * kUnit) || ProbeFloor(4 * kUnit - w, 4 * kUnit))) {
            // A quarter of a block per frame puts the car back on a grid position every fourth
            // frame, which is where UpdateRolling lets coasting begin.
            Start(kMineCarRightSet, bw / 4, 0, PadBit::Right, MineCarSurface::Floor, 0);
            started = true;
        } else if (Track(x + bw / 4, y - h, x + bw / 4, y, 2, nullptr) &&
                   (ProbeCeiling(w + 2 * kUnit, -h) || ProbeCeiling(4 * kUnit - w, -h))) {
            Start(kMineCarRightSet, bw / 4, 0, PadBit::Right, MineCarSurface::Ceiling, 1);
            started = true;
        }
        return started && (pad & PadBit::Right);
    }
    // No bump on the right wall's own track, where a wall on that side is what the car rides on.
    if (wallMid && (pad & PadBit::Right) && surface != MineCarSurface::RightWall) {
        Bump();
    }
    return false;
}

bool MineCar::TryLeft(uint32_t pad, bool wanted)
{
    const int32_t bw = Grid_BlockWidth(scale);
    const int32_t w = Scaled(12, scale) + bw, h = Scaled(60, scale);
    // Only the middle height is tested on this side. The wheel directions are the mirror of those
    // in TryRight.
    const bool wall = IsWallAhead(h / 2, -w) != 0;
    if (wanted && !wall) {
        bool started = false;
        if (Track(x - bw / 4, y - h, x - bw / 4, y, 0, nullptr) &&
            (ProbeFloor(w - 4 * kUnit, 4 * kUnit) || ProbeFloor(-(w + 2 * kUnit), 4 * kUnit))) {
            Start(kMineCarLeftSet, -bw / 4, 0, PadBit::Left, MineCarSurface::Floor, 1);
            started = true;
        } else if (Track(x - bw / 4, y - h, x - bw / 4, y, 2, nullptr) &&
                   (ProbeCeiling(w - 4 * kUnit, -h) || ProbeCeiling(-(w + 2 * kUnit), -h))) {
            Start(kMineCarLeftSet, -bw / 4, 0, PadBit::Left, MineCarSurface::Ceiling, 0);
            started = true;
        }
        return started && (pad & PadBit::Left);
    }
    if (wall && (pad & PadBit::Left) && surface != MineCarSurface::LeftWall) {
        Bump();
    }
    return false;
}

void MineCar::TryUp(uint32_t pad, bool wanted)
{
    const int32_t w = Scaled(12, scale) + Grid_BlockWidth(scale), h = Scaled(60, scale);
    const int32_t s5 = Scaled(5, scale);
    if (wanted && !ProbeSide(MineCarSurface::Ceiling)) {
        int32_t hitX = 0;
        // The same height that WallTrackAt(y + vy) tests in UpdateRolling once vy is -s5, so a
        // climb that starts here does not fall on its first rolling update.
        const int32_t atY = y - s5 - w / 2;
        if (Track(x - w, atY, x + w, atY, 1, &hitX)) {
            // The wall must be solid just outside a lower or an upper corner, and the track must
            // lie on that side of the centre. As hitX cannot be on both sides of x, at most one of
            // the two starts happens.
            if ((IsWallAhead(kUnit, w + 4 * kUnit) || IsWallAhead(h + kUnit, w + 4 * kUnit)) && x < hitX) {
                Start(kMineCarOccupiedSet, 0, -s5, PadBit::Up, MineCarSurface::RightWall, 0);
            }
            if ((IsWallAhead(kUnit, -(w + 4 * kUnit)) || IsWallAhead(h + kUnit, -(w + 4 * kUnit))) && hitX < x) {
                Start(kMineCarOccupiedSet, 0, -s5, PadBit::Up, MineCarSurface::LeftWall, 1);
            }
        }
        return;
    }
    if (ProbeSide(MineCarSurface::Ceiling) && (pad & PadBit::Up) && surface != MineCarSurface::Ceiling) {
        Bump();
    }
}

void MineCar::TryDown(uint32_t pad, bool wanted)
{
    const int32_t w = Scaled(12, scale) + Grid_BlockWidth(scale), h = Scaled(60, scale);
    const int32_t s5 = Scaled(5, scale);
    if (wanted && !ProbeSide(MineCarSurface::Floor)) {
        int32_t hitX = 0;
        // One step down instead of up; the wheels then turn opposite to the climb on the same
        // wall.
        const int32_t atY = y + s5 - w / 2;
        if (Track(x - w, atY, x + w, atY, 1, &hitX)) {
            if ((IsWallAhead(-2 * kUnit, w + 4 * kUnit) || IsWallAhead(h - kUnit, w + 4 * kUnit)) && x < hitX) {
                Start(kMineCarOccupiedSet, 0, s5, PadBit::Down, MineCarSurface::RightWall, 1);
            }
            if ((IsWallAhead(-2 * kUnit, -(w + 4 * kUnit)) || IsWallAhead(h - kUnit, -(w + 4 * kUnit))) && hitX < x) {
                Start(kMineCarOccupiedSet, 0, s5, PadBit::Down, MineCarSurface::LeftWall, 0);
            }
        }
        return;
    }
    // On the floor track itself the floor is expected, so pressing Down there makes no bump.
    if (ProbeSide(MineCarSurface::Floor) && (pad & PadBit::Down) && surface != MineCarSurface::Floor) {
        Bump();
    }
}

// Returns 1 where the present surface ends or is blocked, and stores the direction that leads onto
// the next one. It does not stop the car; UpdateRolling decides that.
int16_t MineCar::TurnCorner()
{
    const int32_t w = Scaled(12, scale) + Grid_BlockWidth(scale), h = Scaled(60, scale);
    const int32_t w4 = w + 4 * kUnit;
    // Inner corner: a wall in front turns a floor run upwards and a ceiling run downwards.
    if ((vx > 0 && IsWallAhead(h / 2, w + kUnit)) || (vx < 0 && IsWallAhead(h / 2, -w))) {
        nextDirection = uint16_t(surface == MineCarSurface::Floor ? PadBit::Up : PadBit::Down);
        return 1;
    }
    // A wall run that meets floor or ceiling turns away from its wall: off the right wall to the
    // left, off the left wall to the right.
    if ((vy > 0 && ProbeFloor(0, kUnit)) || (vy < 0 && ProbeCeiling(0, -h))) {
        nextDirection = uint16_t(surface == MineCarSurface::RightWall ? PadBit::Left : PadBit::Right);
        return 1;
    }
    // Outer corner: both the trailing and the leading probe must miss, so the car goes on until no
    // floor is left under either edge, then turns down the side.
    if (surface == MineCarSurface::Floor &&
        ((vx > 0 && !ProbeFloor(4 * kUnit - w, 4 * kUnit) && !ProbeFloor(w + 2 * kUnit, 4 * kUnit)) ||
         (vx < 0 && !ProbeFloor(-w - 2 * kUnit, 4 * kUnit) && !ProbeFloor(w - 4 * kUnit, 4 * kUnit)))) {
        nextDirection = uint16_t(PadBit::Down);
        return 1;
    }
    // The ceiling has ended over both edges, so the way on is up round its end.
    if (surface == MineCarSurface::Ceiling &&
        ((vx > 0 && !ProbeCeiling(4 * kUnit - w, -h) && !ProbeCeiling(w + 2 * kUnit, -h)) ||
         (vx < 0 && !ProbeCeiling(-w - 2 * kUnit, -h) && !ProbeCeiling(w - 4 * kUnit, -h)))) {
        nextDirection = uint16_t(PadBit::Up);
        return 1;
    }
    // The wall beside the car has ended at both heights, so the car turns towards that side, over
    // or under the wall's end.
    if (surface == MineCarSurface::RightWall &&
        ((vy > 0 && !IsWallAhead(h - 2 * kUnit, w4) && !IsWallAhead(-2 * kUnit, w4)) ||
         (vy < 0 && !IsWallAhead(h + kUnit, w4) && !IsWallAhead(kUnit, w4)))) {
        nextDirection = uint16_t(PadBit::Right);
        return 1;
    }
    if (surface == MineCarSurface::LeftWall &&
        ((vy > 0 && !IsWallAhead(h - 2 * kUnit, -w4) && !IsWallAhead(-2 * kUnit, -w4)) ||
         (vy < 0 && !IsWallAhead(h + kUnit, -w4) && !IsWallAhead(kUnit, -w4)))) {
        nextDirection = uint16_t(PadBit::Left);
        return 1;
    }
    return 0;
}

void MineCar::UpdateRolling()
{
    const int32_t h = Scaled(60, scale);
    // The hero is carried along only while the car is the controlled character.
    if (Kiv* hero = HeroOrNull(); hero && gControlledCharacter == this) {
        hero->x = x;
        hero->y = y;
    }
    if (!rollingSound) {
        rollingSound = Sfx_Play(kRollSound, 127, scale);
    }
    // TurnCorner runs on every rolling update and may change nextDirection, but a coasting car
    // does not stop for it.
    if (TurnCorner() && coastStep == 0) {
        Stop();
        return;
    }
    // A wall or ceiling car without track ahead has nothing to hold it and falls. A floor car in
    // the same case, tested last, simply stops.
    if (!WallTrackAt(y + vy) && vy != 0) {
        state = MineCarState::Falling;
        return;
    }
    if (!Track(x + vx, y, x + vx, y - h, 2, nullptr) && surface == MineCarSurface::Ceiling) {
        state = MineCarState::Falling;
        return;
    }
    if (!Track(x + vx, y, x + vx, y - h, 0, nullptr) && surface == MineCarSurface::Floor) {
        Stop();
        return;
    }
    if (coastStep != 0) {
        // Also keeps the index below seven. Releasing the button moves the car once at speed 0,
        // the next six updates use speeds 1 to 6, and the one after that stops it.
        if (coastStep >= 7) {
            Stop();
            return;
        }
        const int32_t speed = kMineCarCoastSpeeds[coastStep];
        vx = vx <= 0 ? -speed : speed;
        ++coastStep;
        if (coastStep == 2) {
            ++front.frameDelay; // the wheels slow down
        }
    }
    if (!(PadHeld() & heldDirection)) {
        // On a wall a released button stops the car at once, without coasting.
        if (OnWall(surface)) {
            Stop();
            return;
        }
        // Coasting begins only on a grid position; until the car reaches one it keeps its full
        // speed.
        if (x == Grid_SnapX(scale, Whole(x)) * kUnit && coastStep == 0) {
            vx = vx <= 0 ? -kMineCarCoastSpeeds[0] : kMineCarCoastSpeeds[0];
            coastStep = 1;
        }
    }
    // Moved only after every check has passed, so the camera and the crushing below work from the
    // new position.
    x += vx;
    y += vy;
    FollowCamera();
    CrushRun();
}

void MineCar::UpdateFalling()
{
    const int32_t w = Scaled(12, scale) + Grid_BlockWidth(scale), h = Scaled(60, scale);
    // An empty car that falls (off a broken floor) lands empty and leaves the hero where he is.
    const bool occupied = gControlledCharacter == this;
    const MineCar* debrisAt = this;
    FollowCamera();
    ++fallFrames;
    StopRollingSound();
    // Tested near the top and at the foot of the leading side. A hit ends the sideways speed but
    // the fall goes on.
    if (vx > 0 && (IsWallAhead(h, w) || IsWallAhead(0, w))) {
        vx = 0;
        new (std::nothrow) DebrisBurst(debrisAt->x + w, debrisAt->y - w / 2, 4, scale, DebrisKind::OrangeSparks, 9);
        Sfx_Play(SfxId::Crunch, 80, scale);
    } else if (vx < 0 && (IsWallAhead(h, -w) || IsWallAhead(0, -w))) {
        vx = 0;
        new (std::nothrow) DebrisBurst(debrisAt->x - w, debrisAt->y - w / 2, 4, scale, DebrisKind::OrangeSparks, 9);
        Sfx_Play(SfxId::Crunch, 80, scale);
    }
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    if (FallStep(&line, &hx, &hy, 0x1CCCC)) {
        y = hy.raw();
        lastFloorY = y;
        // About a fifth of the landing speed is returned upwards. Landing at 10 units a frame
        // gives -2 and another bounce; landing at 4 gives -0.8, which is within the limit below
        // and settles the car.
        vy = -Math_FixedMul(vy, 0x3333);
        new (std::nothrow) DebrisBurst(debrisAt->x, y, 5, kUnit, DebrisKind::OrangeSparks, 9);
        // Short drops and small bounces stay quiet, because fallFrames starts again from zero at
        // each landing.
        if (fallFrames > 4) {
            Sfx_PlayPitched(kStopSound, 127, 0, scale);
            Sfx_PlayPitched(SfxId::Crunch, 127, 0, scale);
            new (std::nothrow) ScreenShake(0, 0);
        }
        fallFrames = 0;
        if (vy >= -0xFFFF) {
            Sfx_PlayPitched(kStopSound, 120, 0, scale);
            Sfx_PlayPitched(SfxId::Crunch, 70, -800, scale);
            vy = 0;
            floorLine = line;
            y = hy.raw();
            if (Whole(vx) != 0) {
                x = Grid_SnapX(scale, Whole(x)) * kUnit;
            }
            lastFloorY = y;
            surface = MineCarSurface::Floor;
            if (occupied) {
                Stop();
                // Copied after Stop, which snaps x, so that the hero stands exactly where the car
                // came to rest and on the same line.
                if (Kiv* hero = HeroOrNull()) {
                    hero->floorLine = floorLine;
                    hero->x = x;
                    hero->y = y;
                }
            } else {
                // An empty car skips Stop, which would show it occupied, and so does its own
                // snapping here.
                state = MineCarState::Parked;
                vx = 0;
                x = Grid_SnapX(scale, Whole(x)) * kUnit;
            }
        }
    }
    CrushRun();
}

void MineCar::Tail(uint32_t pad)
{
    // The Action button lets go of a wall or ceiling. With floor below the car it does nothing
    // here.
    if ((pad & PadBit::Action) && state != MineCarState::Parked && gControlledCharacter == this &&
        !ProbeSide(MineCarSurface::Floor)) {
        state = MineCarState::Falling; // dropped off a wall or a ceiling
    }
    // This holds for a parked car too, so it falls when its floor is gone. A wall track beside the
    // car still holds it.
    if (surface == MineCarSurface::Floor && state != MineCarState::Falling && !ProbeSide(MineCarSurface::Floor) &&
        !WallTrackAt(y + vy)) {
        state = MineCarState::Falling;
    }
}

void MineCar::CrushRun()
{
    if (!gObjectList) {
        return;
    }
    ObjectBox area = GetBoundingBox(1);
    // Reaches 6 units below the car, so creatures standing slightly lower than its wheels are run
    // over as well.
    area.bottom = int16_t(area.bottom + 6);
    for (int16_t i = 0; i < gObjectList->count; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (!o || o == this || !o->Has(ObjectFlag::IsCreature) || o->Has(ObjectFlag::Dead) ||
            o->type == uint16_t(ObjectType::Kiv)) {
            continue;
        }
        auto* c = static_cast<Creature*>(o);
        // Creatures must share the car's scale, except that a full-scale car also hits a Brak at
        // another scale.
        const bool brak = o->type == uint16_t(ObjectType::Brak) && scale != kScaleHalf;
        if ((c->scale != scale && !brak) || !Overlap(c->GetBoundingBox(1), area)) {
            continue;
        }
        c->TakeDamage(this);
    }
}

void MineCar::SelfDestructStep()
{
    // Zero means idle. Once nonzero it rises by one per call, so a count begun at 1 sets off the
    // explosion on the 160th call.
    if (spare2 == 0) {
        return;
    }
    ++spare2;
    if (spare2 <= 160) {
        return;
    }
    new (std::nothrow) Explosion(x, y - Math_FixedMul(5 * kUnit, scale), scale, 0);
    new (std::nothrow) Gibs(GibsKind::Metal, x, y + 50 * kUnit, 0, 0, scale, 0);
    if (gControlledCharacter == this) {
        ControlledCharacter_HandBack();
        if (Kiv* hero = HeroOrNull()) {
            hero->anim.flags |= AnimFlag::Visible;
            hero->flags |= ObjectFlag::UpdateEnabled;
            hero->TakeDamage(this);
        }
    }
    flags |= ObjectFlag::Dead;
}

// ---- Render ----

void MineCar::Render(uint32_t* orderingTable)
{
    if (!(anim.flags & AnimFlag::Visible)) {
        return;
    }
    if (frontReady_) {
        // Copies, so that the shadow zones tint only what is drawn and the car keeps its own
        // colours.
        int16_t r = red, g = green, b = blue;
        const ObjectBox box = GetBoundingBox(1);
        if ((renderFlags & kRenderTintByShadowZones) && gMechanismServices.applyShadowZones) {
            gMechanismServices.applyShadowZones(Fx16(x).ToWhole(), Units((box.top + box.bottom) / 2), layer, &r, &g,
                                                &b);
        }
        // Clamped before the narrowing, since 260 would otherwise wrap round to 4.
        front.colour[0] = uint8_t(std::clamp<int16_t>(r, 0, 255));
        front.colour[1] = uint8_t(std::clamp<int16_t>(g, 0, 255));
        front.colour[2] = uint8_t(std::clamp<int16_t>(b, 0, 255));
        // The front is drawn if its left, its right or its top point lies in the camera, so a car
        // partly off the screen still shows.
        const bool seen = gMapManager.IsPointInCamera(level, path, Fx16(x + 30 * kUnit), Fx16(y), 0) ||
                          gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y - Scaled(60, scale)), 0) ||
                          gMapManager.IsPointInCamera(level, path, Fx16(x - 30 * kUnit), Fx16(y), 0);
        if (seen) {
            front.flags = uint16_t((front.flags & ~AnimFlag::FlipX) | (anim.flags & AnimFlag::FlipX));
            front.scale = scale;
            front.Render(Whole(x - gMapManager.cameraX), Whole(y - gMapManager.cameraY), orderingTable, 0, 0);
            if (gCameraBackground) {
                const SpriteRect rect = front.GetScreenRect();
                // The front is drawn by its own call, so it marks its own screen area for the
                // background to repaint.
                gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
            }
        }
    }
    AnimatedObject::Render(orderingTable);
}

// ---- Quick save ----

int32_t MineCar::WriteSaveRecord(uint8_t* b)
{
    MineCarSaveRecord r;
    r.type = uint16_t(ObjectType::MineCar);
    r.x = x;
    r.y = y;
    r.vx = vx;
    r.vy = vy;
    r.scale = scale;
    r.path = path;
    r.level = level;
    r.red = red;
    r.green = green;
    r.blue = blue;
    r.facesLeft = (anim.flags & AnimFlag::FlipX) ? 1 : 0;
    r.bodySet = MineCar_SaveNumber(anim.animSetOffset);
    r.motion = currentMotion;
    r.frame = anim.frameIndex;
    r.delay = int16_t(anim.delayCount);
    r.visible = (anim.flags & AnimFlag::Visible) ? 1 : 0;
    r.drawable = Has(ObjectFlag::Drawable) ? 1 : 0;
    r.frontVisible = (front.flags & AnimFlag::Visible) ? 1 : 0;
    r.frontFacesLeft = (front.flags & AnimFlag::FlipX) ? 1 : 0;
    r.frontFrame = front.frameIndex;
    r.frontDelay = int16_t(front.delayCount);
    r.frontSet = MineCar_SaveNumber(front.animSetOffset);
    r.footing = CreatureFooting_Of(*this);
    // Before its first update a restored car still holds the saved line type.
    if ((creatureFlags & CreatureFlag::JustRestored) && !floorLine) {
        r.footing.floorLine = savedLineType;
    }
    r.recordId = recordId;
    r.state = int16_t(state);
    r.surface = int16_t(surface);
    r.spare1 = spare1;
    r.spare2 = spare2;
    r.fallFrames = fallFrames;
    // MineCar_Restore gives control back to the car from this value.
    r.controlled = gControlledCharacter == this ? 1 : 0;
    r.startPhase = startPhase;
    r.rememberedPath = rememberedPath;
    r.rememberedCamera = rememberedCamera;
    r.heldDirection = heldDirection;
    r.nextDirection = nextDirection;
    // coastStep has no field of its own; MineCar_Restore sets it from the saved speed.
    SaveLayout_Write(r, b);
    return kMineCarRecordSize;
}

namespace {

// A saved frame of one of the car's sprites: the set it stands for (the constructed one when none), its frame.
void RestoreSprite(SpriteAnim& sprite, int32_t stored, int16_t frame, uint16_t delay, bool flip, bool visible)
{
    const int32_t set = MineCar_AnimSetOfSaveNumber(stored);
    if (set != 0 && sprite.SetAnimation(set, nullptr)) {
        const uint16_t frames = sprite.GetFrameCount();
        // The saved frame may not exist in the set, so it is held between -1 and the last one.
        sprite.frameIndex = int16_t(std::clamp<int32_t>(frame, -1, frames > 0 ? frames - 1 : 0));
    }
    sprite.delayCount = delay;
    sprite.flags = uint16_t(flip ? sprite.flags | AnimFlag::FlipX : sprite.flags & ~AnimFlag::FlipX);
    sprite.flags = uint16_t(visible ? sprite.flags | AnimFlag::Visible : sprite.flags & ~AnimFlag::Visible);
    const uint16_t frames = sprite.GetFrameCount();
    // The last-frame mark is not saved and is worked out again from the frame number.
    if (frames > 0 && sprite.frameIndex == frames - 1) {
        sprite.state |= AnimState::LastFrame;
    }
}

} // namespace

int32_t MineCar_Restore(const uint8_t* b, size_t size)
{
    // Zero is returned only here. A car that cannot be made still returns the record size, so its
    // record counts as read.
    if (!b || size < size_t(kMineCarRecordSize)) {
        return 0;
    }
    const MineCarSaveRecord r = SaveLayout_Read<MineCarSaveRecord>(b);
    const auto id = MapRecordId(uint32_t(r.recordId));
    MapRecord record = gPathData && gPathData->IsBound() ? gPathData->RecordFromId(id) : MapRecord();
    if (record && record.type() != MapRecordType::MineCar) {
        record = MapRecord(); // an id that names another record: the car is made from the saved values alone
    }
    static constexpr struct {
        const char* file;
        uint32_t id;
    } kFiles[] = {{"BAYROLL.BAN", 6013}, {"KIVCAR.BAN", 113}, {"METAL.BAN", 365}, {"EXPLO2.BAN", 301},
                  {"KIVBLOW.BAN", 25}};
    for (const auto& f : kFiles) {
        // The constructor attaches these by id, so they have to be loaded before the car is
        // created.
        if (!ResourceHeap_Find(kAnim, f.id, 0, 0)) {
            ResourceHeap_LoadFile(f.file, nullptr);
        }
    }
    auto* car = MineCar_Create(record, id);
    if (!car) {
        return kMineCarRecordSize;
    }
    if (car->Has(ObjectFlag::ConstructionFailed)) {
        car->flags |= ObjectFlag::Dead;
        return kMineCarRecordSize;
    }
    const bool controlled = r.controlled != 0;
    if (controlled) {
        // Set only once the car is known to be built, so a failed one never takes control.
        gControlledCharacter = car;
    }
    car->currentRecord = nullptr;
    // The constructor may have found a floor at the map record's position, which is not where the
    // saved car stands. Update finds the right one.
    car->floorLine = nullptr;
    car->x = std::clamp(r.x, -kRestoreReach, kRestoreReach);
    car->y = std::clamp(r.y, -kRestoreReach, kRestoreReach);
    car->vx = std::clamp(r.vx, -kRestoreSpeed, kRestoreSpeed);
    car->vy = std::clamp(r.vy, -kRestoreSpeed, kRestoreSpeed);
    car->scale = r.scale == kScaleHalf ? kScaleHalf : kScaleFull;
    car->anim.scale = car->front.scale = car->scale;
    car->layer = car->scale == kScaleHalf ? 0 : 1;
    car->path = r.path;
    car->level = r.level;
    car->red = std::clamp<int16_t>(r.red, 0, 255);
    car->green = std::clamp<int16_t>(r.green, 0, 255);
    car->blue = std::clamp<int16_t>(r.blue, 0, 255);
    car->currentMotion = r.motion;
    RestoreSprite(car->anim, r.bodySet, r.frame, uint16_t(r.delay), r.facesLeft != 0, r.visible != 0);
    car->flags = uint16_t(r.drawable ? car->flags | ObjectFlag::Drawable : car->flags & ~ObjectFlag::Drawable);
    RestoreSprite(car->front, r.frontSet, r.frontFrame, uint16_t(r.frontDelay), r.frontFacesLeft != 0,
                  r.frontVisible != 0);
    // The car's own checks of the footing: motions as saved, the floor height within the record reach, a line
    // type of the car's tracks.
    car->health = r.footing.health;
    car->currentMotion = r.footing.currentMotion;
    car->nextMotion = r.footing.nextMotion;
    // Stored in whole units and clamped before the multiplication so that the product fits 32
    // bits.
    car->lastFloorY = std::clamp<int32_t>(r.footing.floorY, -kRecordReach, kRecordReach) * kUnit;
    car->creatureFlags |= CreatureFlag::JustRestored;
    const int16_t lineType = r.footing.floorLine;
    // The type later becomes a bit in a 32-bit line mask, so only 0 to 31 are accepted. Anything
    // else counts as no line.
    car->savedLineType = lineType >= -1 && lineType < 32 ? lineType : int16_t(-1);
    car->recordId = r.recordId;
    const int16_t state = r.state;
    car->state = state >= 0 && state <= 3 ? MineCarState(state) : MineCarState::Parked;
    if (car->state != MineCarState::Parked && !controlled) {
        // Nobody drives it: it rests where it is.
        car->state = car->state == MineCarState::Falling ? MineCarState::Falling : MineCarState::Parked;
    }
    const int16_t surface = r.surface;
    car->surface = surface >= 0 && surface <= 3 ? MineCarSurface(surface) : MineCarSurface::Floor;
    car->spare1 = r.spare1;
    car->spare2 = r.spare2;
    car->fallFrames = std::clamp<int16_t>(r.fallFrames, 0, 1000);
    car->startPhase = r.startPhase;
    car->rememberedPath = r.rememberedPath;
    car->rememberedCamera = r.rememberedCamera;
    car->heldDirection = r.heldDirection;
    car->nextDirection = r.nextDirection;
    if (car->state == MineCarState::Parked || car->state == MineCarState::Stopped) {
        car->SetLayers(car->state == MineCarState::Parked ? 26 : 35, car->state == MineCarState::Parked ? 7 : 16);
    } else {
        car->SetLayers(35, 16);
    }
    // A car restored while rolling stops at its next update unless it was driving right at full speed.
    if (car->vx < Grid_BlockWidth(kScaleFull) / 4) {
        // Seven is the step at which UpdateRolling calls Stop. Leftward and vertical runs fall
        // under the limit as well, since their vx is negative or zero.
        car->coastStep = 7;
    }
    return kMineCarRecordSize;
}

void MineCar_InstallLinks()
{
    gKivLinks.mineCarOnFloor = [](GameObject* object) -> int16_t {
        // The type is checked before the cast; null and other objects answer 0.
        if (!object || object->type != uint16_t(ObjectType::MineCar)) {
            return 0;
        }
        auto* car = static_cast<MineCar*>(object);
        return car->state == MineCarState::Stopped && car->surface == MineCarSurface::Floor ? 1 : 0;
    };
}

// Fails the build if the fields no longer add up to the size that saving and restoring both
// return.
static_assert(SaveLayout_Size<MineCarSaveRecord>() == kMineCarRecordSize);
