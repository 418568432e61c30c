// The hero through doors, wells, express wells and bird portals: the door motions with the map change and the
// arrival at the matching door, the well jump and its aim, the express-well trip, and his side of a portal trip.
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CreatureShadow.h"
#include "engine/sound/Sound.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/DoorRecord.h"
#include "engine/world/records/WellRecord.h"
#include "hero/Kiv.h"
#include "hero/KivLinks.h"
#include "mechanisms/BirdPortal.h"
#include "mechanisms/DoorBase.h"

namespace {

// Runs the hero's trips as motion handlers that keep their place between calls in subState,
// motionTimer and portalJumpStep. TryEnterDoor, TryEnterWell and StartDoorOrWell test the record
// and choose the first motion; the M_ handlers then play it, request a map change where one is
// needed, and place him on the other side. travelWellId carries the wanted door or well id across
// the change, so the arrival code can search the new camera's records for it. When no match turns
// up, he is let go in free fall with SoftLanding set. Positions and speeds are 16.16 fixed point,
// and many distances are multiplied by his scale, which is one or one half.
constexpr int32_t kWellDropAllowance = kFixed(41);
constexpr int32_t kWellDropPerStep = kFixed(20);
constexpr int32_t kWellRiseExtra = kFixed(80);
// This and kWellRiseSteps are step counts, not speeds: AimWellJump adds them to the steps it has
// worked out before dividing the sideways distance by the total.
constexpr int32_t kWellDropSteps = 1311374;  // 20.01
constexpr int32_t kWellRiseSteps = 583270;   // 8.9
constexpr int32_t kWellStraightVx = 183238;  // 2.796
constexpr int32_t kWellDropVy = -1055129;    // -16.1
constexpr int32_t kWellGravityFull = 117964; // 1.8
constexpr int32_t kWellGravityHalf = 58982;  // 0.9
constexpr int32_t kLostWellVx = -175636;     // -2.68
constexpr int32_t kLostWellVy = -983040;     // -15.0

// Map-exit transition kinds by the door record's index; a bad index changes without a transition.
constexpr int16_t kDoorTransitions[9] = {5, 2, 1, 4, 3, 8, 6, 7, 11};

int16_t DoorTransition(int16_t index)
{
    return index >= 0 && index < 9 ? kDoorTransitions[index] : 0;
}

// Looks up a single point, his position cut to whole pixels, so a record counts only when it
// covers that exact point. Null also when no path data is loaded.
MapRecord RecordAtPoint(const Kiv& hero, MapRecordType type)
{
    if (!gPathData) {
        return nullptr;
    }
    const int32_t wx = hero.x >> 16, wy = hero.y >> 16;
    return gPathData->FindRecordOfTypeAt(Units(wx), Units(wy), Units(wx), Units(wy), type);
}

// A plain well wins over an express well when both cover his point.
MapRecord WellAtPoint(const Kiv& hero)
{
    MapRecord well = RecordAtPoint(hero, MapRecordType::Well);
    return well ? well : RecordAtPoint(hero, MapRecordType::ExpressWell);
}

// The halving is done in whole pixels, so an odd width rounds down: left 100 and right 125 give
// 112.
int32_t CentreX(MapRecord record)
{
    const MapRect r = record.rect();
    return kFixed(r.left + (r.right - r.left) / 2);
}

// Word 0 admits him at full size only and word 1 at half size only; any other word refuses him.
// SetScaleFromWord is looser and takes every word but 1 as full size.
bool ScaleAllows(int16_t word, int32_t scale)
{
    return (word == 0 && scale == kFixedOne) || (word == 1 && scale == kFixedOne / 2);
}

int16_t InWellLayer(const Kiv& hero)
{
    return hero.scale == kFixedOne ? 22 : 3;
}

void SetShadowShown(Kiv& hero, bool shown)
{
    if (hero.shadow) {
        hero.shadow->flags = uint16_t(shown ? hero.shadow->flags | CreatureShadow::Flag::Enabled
                                            : hero.shadow->flags & ~CreatureShadow::Flag::Enabled);
    }
}

// Scale, drawing layer and collision layer must change together: M_DoorEnter picks its floor-line
// mask from layer, and the well code derives drawing layers from scale.
void SetScaleFromWord(Kiv& hero, int16_t word)
{
    if (word == 1) {
        hero.scale = kFixedOne / 2;
        hero.anim.layer = 13;
        hero.layer = 0;
    } else {
        hero.scale = kFixedOne;
        hero.anim.layer = 32;
        hero.layer = 1;
    }
}

// Looks the portal up by id on every call rather than keeping a pointer, since it may die between
// frames. The type test has to come before the cast.
BirdPortal* PortalOf(int32_t id)
{
    GameObject* o = gObjectIds ? gObjectIds->Find(id) : nullptr;
    if (!o || o->type != uint16_t(ObjectType::BirdPortal) || o->Has(ObjectFlag::Dead)) {
        return nullptr;
    }
    return static_cast<BirdPortal*>(o);
}

} // namespace

// ---- Doors ----

// Whether the door drawn where he would stand to go through (atX, the door record's middle, which may lie a step
// from him) is open; where none is drawn he may.
int16_t Kiv::CanEnterDoor(int32_t atX) const
{
    // The list ends at its count or at the first empty slot, whichever comes first. The first
    // animated door strictly within 15 pixels across and 20 down decides, even if another door is
    // also in range.
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        auto* o = static_cast<GameObject*>(gObjectList->items[i]);
        if (o->type != uint16_t(ObjectType::Door) || !o->Has(ObjectFlag::Animated)) {
            continue;
        }
        auto* door = static_cast<DoorBase*>(o);
        const int32_t dx = door->x - atX, dy = door->y - y;
        if (dx > -kFixed(15) && dx < kFixed(15) && dy > -kFixed(20) && dy < kFixed(20)) {
            return door->IsOpen();
        }
    }
    return 1;
}

// Returns 1 when the record has been dealt with, which for a door includes a closed one: he then
// shrugs if up was pressed and otherwise does nothing. Wells return 0 when he is teleporting or
// the wrong size, leaving the caller free to go on. Unlike TryEnterDoor, it does not move him to
// the door's middle.
int16_t Kiv::StartDoorOrWell(MapRecord record, bool upPressed)
{
    switch (record.type()) {
    case MapRecordType::Door:
        if (CanEnterDoor(CentreX(record)) && !(creatureFlags & CreatureFlag::Dead)) {
            currentRecord = record;
            subState = 0;
            currentMotion = KivMotion::DoorEnter;
        } else if (upPressed) {
            currentMotion = KivMotion::Shrug;
        }
        return 1;
    case MapRecordType::Well:
    case MapRecordType::ExpressWell:
        if ((creatureFlags & CreatureFlag::Teleporting) || !ScaleAllows(record.S16(16), scale)) {
            return 0;
        }
        kivFlags &= uint16_t(~KivFlag::InWell);
        currentRecord = record;
        currentMotion = record.type() == MapRecordType::Well ? KivMotion::WellEnter : KivMotion::WellEnter2;
        return 1;
    default:
        return 0;
    }
}

// Taken only from the fifth animation frame on (frameIndex above 3) with up held. A closed door
// gives 0 and changes nothing, so there is no shrug here.
int16_t Kiv::TryEnterDoor()
{
    if (!Held(KivAction::Up) || (creatureFlags & CreatureFlag::Dead) || anim.frameIndex <= 3) {
        return 0;
    }
    const MapRecord door = RecordAtPoint(*this, MapRecordType::Door);
    if (!door || !CanEnterDoor(CentreX(door))) {
        return 0;
    }
    currentRecord = door;
    // M_DoorEnter resumes from whatever subState holds, so it must be cleared before the motion
    // starts.
    subState = 0;
    currentMotion = KivMotion::DoorEnter;
    x = CentreX(door);
    CheckCameraEdge(1);
    return 1;
}

// A state machine stepped once per call: 0 plays the entry and hides him, 2 and 3 wait three
// frames each, 4 requests the map change, 5 places him at the matching door, and 6 waits 30 frames
// before showing him. He stays invisible from the end of step 0 until step 6, unless step 4 finds
// no door or takes its fixed route.
void Kiv::M_DoorEnter()
{
    switch (subState) {
    case 0:
        if (LastFrame()) {
            anim.flags &= uint16_t(~AnimFlag::Visible);
            stepTimer = gFrameCounter + 3;
            subState = 2;
        }
        break;
    case 2:
        if (gFrameCounter >= stepTimer) {
            stepTimer = gFrameCounter + 3;
            subState = 3;
        }
        break;
    case 3:
        if (gFrameCounter >= stepTimer) {
            subState = 4;
        }
        break;
    case 4: {
        const MapRecord door = RecordAtPoint(*this, MapRecordType::Door);
        if (!door) {
            // Nowhere to go: he comes back out where he stands.
            subState = 0;
            anim.flags |= AnimFlag::Visible;
            currentMotion = floorLine ? KivMotion::DoorExit : KivMotion::FreeFall;
            break;
        }
        // The count is cleared only when the link is set, so the inventory and throwableCount
        // change together. It must be passed on before it is zeroed.
        currentRecord = door;
        // The door keeps what he carries: the inventory gives it up too, or the bags would never give again.
        if (door.S16(66) && throwableCount > 0 && gKivLinks.removeCarried) {
            gKivLinks.removeCarried(throwableCount);
            throwableCount = 0;
        }
        const int16_t lvl = gMapManager.level, pth = gMapManager.path, cam = gMapManager.camera;
        // Two particular cameras, each with its visited flag set, ignore the door's own
        // destination. He goes to a fixed spot in level 2, path 3 and falls in at full size. Step
        // 5 is skipped, so everything it would have set up is set here.
        if ((lvl == 11 && pth == 13 && cam == 14 && (kivFlags & KivFlag::VisitedLevel7)) ||
            (lvl == 7 && pth == 11 && cam == 2 && (kivFlags2 & KivFlag2::VisitedLevel11))) {
            gMapManager.RequestChange(2, 3, 10, 5, 22, 0);
            vx = vy = 0;
            x = kFixed(2287);
            y = kFixed(800);
            scale = kFixedOne;
            layer = 1;
            anim.layer = 32;
            kivFlags |= KivFlag::SoftLanding;
            anim.flags |= AnimFlag::Visible;
            currentMotion = KivMotion::FreeFall;
            break;
        }
        const DoorRecord r = RecordLayout_Read<DoorRecord>(door);
        // Raised before the request and lowered again in step 5, so it is set for the whole of the
        // change.
        gMapManager.arriveAtDoor = 1;
        // The record holds an index, not the kind itself: index 0 gives kind 5 and index 8 gives
        // kind 11, the two kinds that pass 1 as the last argument.
        const int16_t kind = DoorTransition(r.transition);
        gMapManager.RequestChange(r.destinationLevel, r.destinationPath, r.destinationCamera, kind,
                                  uint16_t(r.movie), (kind == 5 || kind == 11) ? 1 : 0);
        // Kept in the hero because the door record belongs to the map being left. Step 5 searches
        // with it, and M_DoorExit uses it again to find the door to close.
        travelWellId = r.targetDoorId;
        subState = 5;
        break;
    }
    case 5: {
        gMapManager.arriveAtDoor = 0;
        // The map manager must already hold the new level and path when this step runs, because
        // the search below works on the new camera's records.
        level = gMapManager.level;
        path = gMapManager.path;
        MapRecord arrival = gPathData ? gPathData->FindRecordOfTypeInCamera(MapRecordType::Door, 0) : nullptr;
        const MapRecord firstDoor = arrival;
        while (arrival && arrival.S16(24) != travelWellId) {
            arrival = gPathData->FindNextRecordOfType(arrival, MapRecordType::Door);
        }
        const bool matched = bool(arrival);
        if (!matched) {
            // No door with the id: he comes out once at the cell's first door or hero start and drops softly.
            arrival = firstDoor ? firstDoor
                                : (gPathData ? gPathData->FindRecordOfTypeInCamera(MapRecordType::HeroStart, 0)
                                             : nullptr);
        }
        if (arrival) {
            currentRecord = arrival;
            SetScaleFromWord(*this, arrival.S16(22));
            anim.flags = uint16_t((arrival.U8(62) & 1) ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
            x = CentreX(arrival);
        } else {
            int16_t cx = 0, cy = 0;
            gMapManager.GetCameraOrigin(&cx, &cy);
            x = kFixed(cx + 184);
            y = kFixed(cy + 80);
        }
        CheckCameraEdge(1);
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        const MapRect rect = arrival ? arrival.rect() : MapRect{0, int16_t(y >> 16), 0, int16_t(y >> 16)};
        // Casts a line straight down through the door's rectangle at his x to find the floor, with
        // mask 15 on layer 1 and 240 otherwise. Only a matched door is tried; a fallback arrival
        // leaves floorLine null, which makes step 6 choose FreeFall instead of DoorExit.
        if (matched && gCollisionLines &&
            gCollisionLines->Raycast(Fx16(x), Fx16(Units(rect.top)), Fx16(x), Fx16(Units(rect.bottom)), &line, &hx, &hy,
                                     layer == 1 ? 15u : 240u) &&
            line) {
            floorLine = line;
            y = hy.raw();
        } else {
            floorLine = nullptr;
            if (arrival) {
                y = kFixed(rect.top);
            }
            lastFloorY = y;
            kivFlags |= KivFlag::SoftLanding;
        }
        powerExpiry = 0;
        // Invisibility does not last through a door. A fader still alive is ended here, and the
        // flag, the id and the end time are cleared with it so that none of them outlives it.
        if (GameObject* fader = gObjectIds ? gObjectIds->Find(faderId) : nullptr) {
            if (!fader->Has(ObjectFlag::Dead)) {
                // The fader puts his palette back itself; without it, it just goes.
                if (gKivLinks.restoreFaderNow) {
                    gKivLinks.restoreFaderNow(fader);
                } else {
                    fader->flags |= ObjectFlag::Dead;
                }
                creatureFlags &= uint16_t(~CreatureFlag::Invisible);
                faderId = -1;
                invisibilityEnd = 0;
            }
        }
        // Going through a door also restores full health.
        health = kFixedOne;
        stepTimer = gFrameCounter + 30;
        subState = 6;
        break;
    }
    case 6:
        if (gFrameCounter >= stepTimer) {
            subState = 0;
            anim.flags |= AnimFlag::Visible;
            currentMotion = floorLine ? KivMotion::DoorExit : KivMotion::FreeFall;
        }
        break;
    default:
        break;
    }
}

void Kiv::M_DoorExit()
{
    if (!LastFrame()) {
        return;
    }
    const MapRecord here = RecordAtPoint(*this, MapRecordType::Door);
    // A nonzero word 64 asks for the door to shut behind him. The object to close is the first
    // animated door whose own record carries the id he arrived by.
    if (here && here.S16(64)) {
        for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (o->type != uint16_t(ObjectType::Door) || !o->Has(ObjectFlag::Animated) || !gPathData) {
                continue;
            }
            auto* door = static_cast<DoorBase*>(o);
            if (gPathData->RecordFromId(door->recordId).S16(24) == travelWellId) {
                door->Close();
                break;
            }
        }
    }
    if (gPathData) {
        // He was placed here by the door code, so the records at his new point are looked up and
        // handled now, before he stands still.
        currentRecord = gPathData->FindRecordAt(nullptr, Fx16(x), Fx16(y), Fx16(x), Fx16(y));
        OnMapRecords(currentRecord);
    }
    StandStill();
}

// ---- Wells ----

int16_t Kiv::TryEnterWell()
{
    if (!Held(KivAction::Up) || (creatureFlags & CreatureFlag::Dead) || anim.frameIndex <= 3) {
        return 0;
    }
    const MapRecord well = RecordAtPoint(*this, MapRecordType::Well);
    if (well && !(creatureFlags & CreatureFlag::Teleporting) &&
        ScaleAllows(RecordLayout_Read<WellRecord>(well).scale, scale)) {
        kivFlags &= uint16_t(~KivFlag::InWell);
        currentRecord = well;
        currentMotion = KivMotion::WellEnter;
        return 1;
    }
    const MapRecord express = RecordAtPoint(*this, MapRecordType::ExpressWell);
    if (express && !(creatureFlags & CreatureFlag::Teleporting) &&
        ScaleAllows(RecordLayout_Read<ExpressWellRecord>(express).scale, scale)) {
        kivFlags &= uint16_t(~KivFlag::InWell);
        currentRecord = express;
        currentMotion = KivMotion::WellEnter2;
        return 1;
    }
    return 0;
}

// After frame 10 the shadow goes and he is drawn towards the well's middle by one pixel a call, or
// half a pixel at half size, until the whole pixels agree. At frame 11 he moves to the in-well
// drawing layer. The last frame sets the wait and picks the next motion, where an express well at
// his point takes precedence.
void Kiv::M_WellEnter()
{
    if (anim.frameIndex > 10) {
        SetShadowShown(*this, false);
        const MapRecord well = WellAtPoint(*this);
        if (well) {
            currentRecord = well;
            const int32_t cx = CentreX(well) >> 16, hx = x >> 16;
            if (hx < cx) {
                x += scale;
            } else if (hx > cx) {
                x -= scale;
            }
        }
    }
    if (anim.frameIndex == 11) {
        anim.layer = InWellLayer(*this);
    }
    if (LastFrame()) {
        motionTimer = 15;
        Sfx_Play(21, 0, scale);
        currentMotion =
            RecordAtPoint(*this, MapRecordType::ExpressWell) ? KivMotion::ExpressWellTravel : KivMotion::InWell;
    }
}

// Coming from a fall, the shadow and layer change at once instead of waiting for frames 11 and
// later; the rest is the ordinary entry.
void Kiv::M_FallIntoWell()
{
    SetShadowShown(*this, false);
    anim.layer = InWellLayer(*this);
    M_WellEnter();
}

// Sets vx and vy so that the jump from atX, atY comes down at the target. Targets are in record
// coordinates, so the record origin is taken off: target 1500 with origin 1000 and atX 400 leaves
// 100 pixels to cover. A targetX of 0 means no aim and gives the fixed sideways speed; a targetY
// of 0 is treated as level with him.
void Kiv::AimWellJump(int16_t atX, int16_t atY, int16_t targetX, int16_t targetY)
{
    int16_t ox = 0, oy = 0;
    gMapManager.GetRecordOrigin(&ox, &oy);
    const int32_t s = scale;
    const int32_t dx = kFixed(targetX - atX - ox);
    if (targetY != 0 && targetY > atY + oy) {
        int32_t drop = kFixed(targetY - atY - oy);
        const int32_t allowance = Math_FixedMul(kWellDropAllowance, s);
        // Target below him: the upward speed is fixed and only the time is estimated. At full size
        // a drop of 141 loses the allowance of 41, and 100 at 20 a step makes 5 steps; with 20.01
        // added, 100 pixels across need a vx of about 4.
        drop = drop > allowance ? drop - allowance : 0;
        const int32_t steps = Math_FixedDiv(drop, Math_FixedMul(kWellDropPerStep, s));
        vx = targetX != 0 ? Math_FixedDiv(dx, steps + kWellDropSteps) : Math_FixedMul(kWellStraightVx, s);
        vy = Math_FixedMul(kWellDropVy, s);
        return;
    }
    const int32_t rise = targetY != 0 ? kFixed(atY + oy - targetY) : 0;
    // Equals the gravity M_WellExit adds per step at either size; the two must agree or the rise
    // will miss its height.
    const int32_t g = s == kFixedOne ? kWellGravityFull : kWellGravityHalf;
    // Solves v(v + g) / 2g = height for v, the sum of a rise that loses g each step. The height is
    // the rise plus 80 pixels times scale. For a level target at full size, g is 1.8 and the root
    // is about 33.99, so v is about 16.1.
    const int32_t inner =
        Math_FixedMul(g, g) + Math_FixedMul(Math_FixedMul(kFixed(8), g), rise + Math_FixedMul(kWellRiseExtra, s));
    const int32_t v = Math_FixedMul(int32_t(Math_SqrtFixed(uint32_t(inner))) - g, kFixedOne / 2);
    vy = -v;
    // v / g is the number of steps to the top, about 8.9 in the level case, and kWellRiseSteps
    // covers the rest. 100 pixels over about 17.8 steps give a vx near 5.6.
    vx = targetX != 0 ? Math_FixedDiv(dx, Math_FixedDiv(v, g) + kWellRiseSteps) : Math_FixedMul(kWellStraightVx, s);
}

void Kiv::M_InWell()
{
    // The old value is tested, so a timer of 15 throws him on the sixteenth call, and the 1 set by
    // M_ExpressWellTravel on the second.
    const int32_t before = motionTimer;
    --motionTimer;
    if (before != 0) {
        return;
    }
    const MapRecord well = WellAtPoint(*this);
    currentRecord = well;
    airDrag = 0;
    kivFlags &= uint16_t(~KivFlag::InWell);
    const WellRecord f = RecordLayout_Read<WellRecord>(well);
    // Only a plain well has a second target chosen by its switch; an express well always uses the
    // first pair.
    const bool switchedOn = well.type() == MapRecordType::Well && SwitchTable_Get(f.switchId) != 0;
    const int16_t tx = switchedOn ? f.throwOnX : f.throwX, ty = switchedOn ? f.throwOnY : f.throwY;
    AimWellJump(int16_t(x >> 16), int16_t(y >> 16), tx, ty);
    CheckCameraEdge(1);
    y += vy;
    anim.flags = uint16_t(vx < 0 ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    Sfx_Play(20, 0, scale);
    // Relies on the order of the motion numbers: the motion for leaving a well must directly
    // follow the one for being in it.
    currentMotion = int16_t(currentMotion + 1);
    lastFloorY = y;
    anim.layer = InWellLayer(*this);
    floorLine = nullptr;
}

// While he rises he is moved by plain addition with no line test of its own, so nothing here stops
// him on the way up. Once vy reaches zero or more, AirborneStep takes over.
void Kiv::M_WellExit()
{
    const int16_t before = currentMotion;
    if (vy < 0) {
        vy += Math_FixedMul(kWellGravityFull, scale);
        x += vx;
        y += vy;
        FollowCamera();
        if (gPathData) {
            currentRecord = gPathData->FindRecordAt(nullptr, Fx16(x), Fx16(y), Fx16(x), Fx16(y));
        }
    } else {
        AirborneStep();
        if (currentMotion == KivMotion::Smash) {
            // A jump out of a well never kills.
            health = kFixedOne;
            healFrame = gFrameCounter;
            currentMotion = KivMotion::Land;
        }
    }
    // Either the end of the animation or a change of motion, such as landing, brings back his
    // normal drawing layer and shadow.
    if ((anim.flags & AnimFlag::Ended) || currentMotion != before) {
        anim.layer = scale == kFixedOne ? 32 : 13;
        SetShadowShown(*this, true);
    }
}

// The well's switch picks one of two complete destinations. All four travel fields are set before
// either branch, because M_ExpressWellArrive searches by travelWellId.
void Kiv::M_ExpressWellTravel()
{
    const MapRecord well = WellAtPoint(*this);
    currentRecord = well;
    const ExpressWellRecord f = RecordLayout_Read<ExpressWellRecord>(well);
    const bool on = SwitchTable_Get(f.switchId) != 0;
    travelLevel = on ? f.onLevel : f.offLevel;
    travelPath = on ? f.onPath : f.offPath;
    travelCamera = on ? f.onCamera : f.offCamera;
    travelWellId = on ? f.onWell : f.offWell;
    airDrag = 0;
    lastFloorY = y;
    // A destination in the current camera needs no map change, so the arrival runs at once in the
    // same call.
    if (travelLevel == gMapManager.level && travelPath == gMapManager.path && travelCamera == gMapManager.camera) {
        M_ExpressWellArrive();
        if (currentMotion != KivMotion::InWell) {
            return; // no well to come out of here: thrown out once
        }
        y -= Math_FixedMul(vy, scale);
        vx = vy = 0;
        kivFlags |= KivFlag::InWell;
        currentMotion = KivMotion::InWell;
        return;
    }
    motionTimer = 1;
    const int16_t movie = f.movie;
    // A movie number other than 0 selects transition kind 5; without one the change has no
    // transition.
    gMapManager.RequestChange(travelLevel, travelPath, travelCamera, movie != 0 ? 5 : 0, uint16_t(movie), 0);
    // This one destination has no arrival well search: he is dropped at a fixed point facing right
    // and lands softly.
    if (travelLevel == 5 && travelPath == 1 && travelCamera == 1) {
        x = kFixed(1187);
        y = kFixed(270);
        anim.flags &= uint16_t(~AnimFlag::FlipX);
        vx = vy = 0;
        kivFlags |= KivFlag::SoftLanding;
        anim.layer = 32;
        currentMotion = KivMotion::FreeFall;
        return;
    }
    anim.flags &= uint16_t(~AnimFlag::Visible);
    currentMotion = KivMotion::ExpressWellArrive;
}

// Runs after the map change, or directly from M_ExpressWellTravel within one camera. It ends
// either in InWell, from where M_InWell throws him out, or in FreeFall, and the caller tells the
// two apart by currentMotion.
void Kiv::M_ExpressWellArrive()
{
    anim.flags |= AnimFlag::Visible;
    int16_t cx = 0, cy = 0;
    gMapManager.GetCameraOrigin(&cx, &cy);
    level = gMapManager.level;
    path = gMapManager.path;
    MapRecord found;
    if (gPathData) {
        const Fixed16 x1 = Fixed16::FromWhole(Units(cx)), y1 = Fixed16::FromWhole(Units(cy));
        const Fixed16 x2 = Fixed16::FromWhole(Units(cx + 368)), y2 = Fixed16::FromWhole(Units(cy + 240));
        // Walks the records touching the 368 by 240 camera area, and the first well of either type
        // with the id wins. Both types are read as WellRecord, so wellId and scale must sit at the
        // same place in the two layouts.
        for (MapRecord r = gPathData->FindRecordAt(nullptr, x1, y1, x2, y2); r;
             r = gPathData->FindRecordAt(r, x1, y1, x2, y2)) {
            if ((r.type() == MapRecordType::Well || r.type() == MapRecordType::ExpressWell) &&
                RecordLayout_Read<WellRecord>(r).wellId == travelWellId) {
                found = r;
                break;
            }
        }
    }
    if (found) {
        if (RecordLayout_Read<WellRecord>(found).scale == 1) {
            scale = kFixedOne / 2;
            layer = 0;
        } else {
            scale = kFixedOne;
            layer = 1;
        }
        x = CentreX(found);
        // He starts at the bottom of the well's rectangle, and the throw in M_InWell is aimed from
        // there.
        y = kFixed(found.rect().bottom);
        kivFlags |= KivFlag::InWell;
        currentRecord = found;
        currentMotion = KivMotion::InWell;
        return;
    }
    // No well with the id here: he is thrown out once from the camera's middle and lands softly.
    x = kFixed(cx + 184);
    y = kFixed(cy + 80);
    // Thrown up and to the left; at half size the speeds are halved to -1.34 and -7.5.
    vx = Math_FixedMul(kLostWellVx, scale);
    vy = Math_FixedMul(kLostWellVy, scale);
    lastFloorY = y;
    floorLine = nullptr;
    kivFlags |= KivFlag::SoftLanding;
    currentMotion = KivMotion::FreeFall;
}

// ---- Bird portals ----

int16_t Kiv::JumpIntoPortal()
{
    BirdPortal* portal = PortalOf(portalId);
    if (!portal) {
        // The portal went away: he is seen again and the jump carries on.
        portalId = -1;
        anim.flags |= AnimFlag::Visible;
        return 0;
    }
    switch (portalJumpStep) {
    case 0: {
        const ObjectBox box = GetBoundingBox(1);
        const int32_t px = portal->x >> 16;
        // He vanishes only when his whole box is past the portal's x: moving right with the portal
        // at 500, his left edge must reach 501.
        if ((vx > 0 && px < box.left) || (vx < 0 && box.right < px)) {
            anim.flags &= uint16_t(~AnimFlag::Visible);
            vx = vy = 0;
            portal->RemoveEdges();
            portal->Begin(1);
            portalJumpStep = 1;
        }
        vy += Math_FixedMul(kWellGravityFull, scale);
        x += vx;
        y += vy;
        break;
    }
    case 1:
        if (portal->IsDepartureDone()) {
            int16_t toLevel = 0, toPath = 0, toCamera = 0, kind = 0, movie = 0;
            portal->GetDestination(&toLevel, &toPath, &toCamera, &kind, &movie);
            // He is still hidden here, and step 4 expects the portal to be found again by portalId
            // after the change.
            gMapManager.RequestChange(toLevel, toPath, toCamera, kind, uint16_t(movie), 0);
            portalJumpStep = 4;
        }
        break;
    case 4: {
        portal->PlaceAtExit();
        portalJumpStep = 2;
        const bool left = portal->side == 1;
        anim.flags = uint16_t(left ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
        const int32_t block = Grid_BlockWidth(scale);
        // Starts one block behind the portal as he faces, so that the jump begun in step 2 carries
        // him out through it.
        x = left ? portal->x + block : portal->x - block;
        y = lastFloorY = portal->floorY;
        vy = 0;
        airDrag = 0;
        break;
    }
    case 2:
        if (portal->IsArrivalDone()) {
            portal->OpenEdges(0);
            anim.flags |= AnimFlag::Visible;
            currentMotion = KivMotion::StandingJumpStart;
            portal->Close();
            // Clearing the id hands control back: M_PortalJump tests it before calling here.
            portalId = -1;
        }
        break;
    default:
        break;
    }
    return 1;
}

// If the portal vanished during this call, the ordinary jump still runs in the same frame, so he
// does not hang in the air.
void Kiv::M_PortalJump()
{
    if (portalId != -1 && JumpIntoPortal()) {
        return;
    }
    if (currentMotion == KivMotion::RunJump) {
        M_RunJump();
    } else {
        M_StandingJump();
    }
}
