/*
 * Sweeps a beam back and forth under a lamp and reacts when a creature moves inside it. A detector
 * placed by a map record raises a timed alarm; one carried by a Welcomer tells its carrier on
 * which side it saw movement. The beam is a separate object, held by id and looked up again on
 * each use, as is the carrier. Update detects first, then follows the carrier, then sweeps, so
 * detection uses the beam's position from the update before. Render joins lamp and beam with a
 * translucent triangle.
 */
#include "mechanisms/MotionDetector.h"

#include "PSXEmu/Arena.h"
#include "creatures/welcomer/Welcomer.h"
#include "effects/Alarm.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/records/MotionDetectorRecord.h"
#include "hero/Kiv.h"
#include "mechanisms/MotionDetectorBeam.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int16_t kHeroNearSound = 50;

// Whole units to 16.16 at the given scale: 75 at half scale gives 37.5 units, or 2457600.
int32_t Units(int32_t v, int32_t scale)
{
    return Math_FixedMul(v * kFixedOne, scale);
}

// World units to screen pixels across, at 40 pixels for 23 units. Adding 11, about half of 23,
// rounds to the nearest pixel for values from 0 up: 1 unit is 1.74 pixels and gives 2. Heights are
// used unscaled.
int16_t ScreenX(int32_t units)
{
    return int16_t((units * 40 + 11) / 23);
}

} // namespace

// A carrier decides the mode: with one, the map record is not read at all, and scale, layer and
// sweep limits come from the Welcomer.
MotionDetector::MotionDetector(MapRecord record, MapRecordId recordId_, Welcomer* carrier) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::MotionDetector);
    if (carrier) {
        scale = carrier->scale;
        layer = carrier->layer;
    } else {
        scale = RecordLayout_Read<MotionDetectorRecord>(record).halfScale ? kFixedOne / 2 : kFixedOne;
        layer = scale == kFixedOne ? 1 : 0;
    }
    ResourceHandle art = AttachResource(kResourceTypeAnim, 6002);
    if (!art || !InitAnimation(kMotionLampSet, 55, 22, art, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::SemiTransparent;
    anim.blendMode = 1;
    anim.layer = 36;
    anim.scale = scale;
    red = 64;
    green = 0;
    blue = 0;
    sawMovement = 0;
    int32_t beamX = 0, beamY = 0;
    bool lampShown = true, beamShown = true;
    if (carrier) {
        carried = 1;
        // The sweep reaches 75 scaled units to either side, but the speed below is not scaled, so
        // a half-scale detector crosses its span in half the time.
        left = carrier->x - Units(75, scale);
        right = carrier->x + Units(75, scale);
        top = carrier->y - Units(20, scale);
        bottom = carrier->y;
        x = carrier->x;
        y = carrier->y - Units(20, scale);
        speed = 2 * kFixedOne;
        state = DetectorState::SweepRight;
        beamX = carrier->x;
        beamY = carrier->y;
        carrierId = carrier->id;
        alarmSwitch = alarmDuration = 0;
    } else {
        carried = 0;
        carrierId = -1;
        recordId = int32_t(recordId_);
        const MotionDetectorRecord f = RecordLayout_Read<MotionDetectorRecord>(record);
        const MapRect r = record.rect();
        // The shift goes through an unsigned value so that a negative coordinate keeps its bits:
        // -3 becomes 0xFFFD0000, which is -3.0 in 16.16.
        left = int32_t(uint32_t(int32_t(r.left)) << 16);
        top = int32_t(uint32_t(int32_t(r.top)) << 16);
        right = int32_t(uint32_t(int32_t(r.right)) << 16);
        bottom = int32_t(uint32_t(int32_t(r.bottom)) << 16);
        // A lamp x of 0 means the record gives no lamp position, and the lamp goes to the top left
        // corner of the sweep area.
        if (f.lampX == 0) {
            x = left;
            y = top;
        } else {
            int16_t ox = 0, oy = 0;
            gMapManager.GetRecordOrigin(&ox, &oy);
            x = int32_t(uint32_t(int32_t(f.lampX) - ox) << 16);
            y = int32_t(uint32_t(int32_t(f.lampY) - oy) << 16);
        }
        // The record's speed is in 1/256 unit a frame: 128 becomes 32768, half a unit.
        speed = int32_t(f.speed) * 256;
        state = f.startsRight ? DetectorState::SweepLeft : DetectorState::SweepRight;
        beamX = state == DetectorState::SweepLeft ? right : left;
        beamY = bottom;
        lampShown = (f.lampFlags & 1) != 0;
        switchId = f.offSwitch;
        beamShown = SwitchTable_Get(switchId) == 0;
        alarmSwitch = f.alarmSwitch;
        alarmDuration = f.alarmDuration;
    }
    if (lampShown) {
        anim.flags |= AnimFlag::Visible;
    } else {
        anim.flags &= uint16_t(~AnimFlag::Visible);
    }
    // Without a beam the detector stays alive but idle: Update returns early and Render draws no
    // triangle.
    auto* beam = new (std::nothrow) MotionDetectorBeam(beamX, beamY, scale, 36);
    if (beam && !beam->Has(ObjectFlag::Dead)) {
        beamId = beam->id;
        if (!beamShown) {
            beam->anim.flags &= uint16_t(~AnimFlag::Visible);
        }
    }
    // One set for each display buffer, so that building this frame's triangle does not overwrite
    // the one still being drawn.
    sets_ = Arena_As<DrawSet>(Arena_Alloc(uint32_t(2 * sizeof(DrawSet)), 16));
    if (sets_) {
        std::memset(static_cast<void*>(sets_), 0, 2 * sizeof(DrawSet));
        for (int b = 0; b < 2; ++b) {
            InitPolyFlat3(&sets_[b].triangle);
            SetPrimSemiTrans(&sets_[b].triangle, 1);
        }
    }
}

MotionDetector::~MotionDetector()
{
    if (!carried && recordId != -1) {
        MapRecord_SetState(MapRecordId(recordId), -1, 0, 0);
    }
    if (AnimatedObject* beam = Beam()) {
        beam->flags |= ObjectFlag::Dead;
    }
    if (sets_) {
        Arena_Free(Arena_AddrOf(sets_));
    }
}

// The type is checked before the cast, so an id that now finds some other object gives null.
AnimatedObject* MotionDetector::Beam() const
{
    GameObject* o = beamId != -1 && gObjectIds ? gObjectIds->Find(beamId) : nullptr;
    return o && o->type == uint16_t(ObjectType::MotionDetectorBeam) ? static_cast<AnimatedObject*>(o) : nullptr;
}

void MotionDetector::OnCameraChange()
{
    GameObject::OnCameraChange();
    // A carried detector outlives the camera change and depends on its Welcomer instead.
    if (!carried) {
        flags |= ObjectFlag::Dead;
    }
}

// The hero is judged by his motion, not his speed: the listed motions count as still. Tessuk is
// seen at any speed at all. Other creatures are seen by a detector without a carrier, and only
// from one whole unit a frame: a vx of 65535 divides to 0 and goes unseen.
int16_t MotionDetector::IsMovementSeen(const Creature* c, const Welcomer* carrier) const
{
    if (!(anim.flags & AnimFlag::Visible) || !c) {
        return 0;
    }
    switch (ObjectType(c->type)) {
    case ObjectType::Kiv: {
        switch (c->currentMotion) {
        case KivMotion::Idle:
        case KivMotion::Crouch:
        case KivMotion::Dead:
        case KivMotion::Restore:
        case KivMotion::HangOnLedge:
        case KivMotion::MineCarDrive:
            return 0;
        default:
            break;
        }
        return (c->creatureFlags & CreatureFlag::Dead) || gKivFreeMove ? 0 : 1;
    }
    case ObjectType::Tessuk:
        return !gKivFreeMove && (c->vx != 0 || c->vy != 0) ? 1 : 0;
    default:
        if (carrier) {
            return 0;
        }
        return c->vx / 65536 != 0 || c->vy / 65536 != 0 ? 1 : 0;
    }
}

void MotionDetector::ShowLampAndBeam(AnimatedObject* beam, bool shown)
{
    for (AnimatedObject* o : {static_cast<AnimatedObject*>(this), beam}) {
        if (!o) {
            continue;
        }
        if (shown) {
            o->anim.flags |= AnimFlag::Visible;
        } else {
            o->anim.flags &= uint16_t(~AnimFlag::Visible);
        }
    }
}

// The first creature seen moving ends the scan, so one update reports at most one. The beam must
// not be null; Update checks that.
void MotionDetector::Detect(AnimatedObject* beam, Welcomer* carrier)
{
    const ObjectBox b = beam->GetBoundingBox(1);
    sawMovement = 0;
    for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
        auto* c = static_cast<Creature*>(gCreatureList->items[i]);
        if (!c) {
            break;
        }
        const auto t = ObjectType(c->type);
        if (t == ObjectType::Bomb || (carrier && t != ObjectType::Kiv && t != ObjectType::Tessuk)) {
            continue;
        }
        const ObjectBox cb = c->GetBoundingBox(1);
        // The creature's box is narrowed by 8 on each side, so one from 100 to 120 is hit between
        // 108 and 112. Creatures at another scale are not in the beam's plane and are passed over.
        if (!(b.left <= cb.right - 8 && b.right >= cb.left + 8 && b.bottom >= cb.top && b.top <= cb.bottom) ||
            c->scale != scale) {
            continue;
        }
        // Comes before the movement test, so a hero standing still in the beam sets off the sound
        // too, on odd frames.
        if (c == static_cast<const Creature*>(gHero) && (gFrameCounter & 1)) {
            Sfx_Play(kHeroNearSound, 45, kFixedOne);
        }
        if (!IsMovementSeen(c, carrier)) {
            continue;
        }
        sawMovement = 1;
        if (carrier) {
            if (beam->x > carrier->x) {
                carrier->motionRight = 1;
            } else {
                carrier->motionLeft = 1;
            }
            // FollowCarrier runs next in the same update and shows both again if the Welcomer is
            // still patrolling or turning.
            ShowLampAndBeam(beam, false);
            return;
        }
        // An alarm already running is not restarted and the hero does not speak again, though
        // sawMovement stays set for Render.
        if (gAlarmCount != 0) {
            return;
        }
        Alarm::AlarmTimed(uint16_t(alarmDuration), alarmSwitch, 0, 39);
        if (c == static_cast<const Creature*>(gHero) && c->health > 0) {
            Kiv_PlayVoice(14, 0, 0, nullptr);
        }
        return;
    }
}

void MotionDetector::FollowCarrier(AnimatedObject* beam, const Welcomer* carrier)
{
    x = carrier->x;
    y = carrier->y - Units(20, scale);
    // The limits are rebuilt from the carrier's position, so the beam must move along by the
    // carrier's step to keep its place in the sweep.
    beam->x += carrier->vx;
    left = carrier->x - Units(75, scale);
    right = carrier->x + Units(75, scale);
    top = carrier->y - Units(20, scale);
    bottom = carrier->y;
    switch (carrier->state) {
    case WelcomerState::Patrol:
    case WelcomerState::Turn:
        ShowLampAndBeam(beam, true);
        beam->y = carrier->y;
        break;
    case WelcomerState::Scan:
    case WelcomerState::TurnToGreet:
        ShowLampAndBeam(beam, false);
        break;
    default:
        break;
    }
}

// The limit is tested before the step, so the beam can pass it by up to one step: with the limit
// at 100 and a speed of 2, a beam at 99 goes to 101 and pauses on the next update.
void MotionDetector::Sweep(AnimatedObject* beam)
{
    auto pause = [&](int16_t next) {
        state = next;
        // A pause begun on frame 200 sets 215; the state changes on frame 216 and the beam moves
        // again on 217.
        timer = gFrameCounter + 15;
        Sfx_PlayAtSide(SfxId::MenuTick, 0, gMapManager.DirectionOfPoint(level, path, Fx16(x), Fx16(y)), scale);
    };
    switch (state) {
    case DetectorState::SweepRight:
        if (beam->x < right) {
            beam->x += speed;
        } else {
            pause(DetectorState::PauseRight);
        }
        break;
    case DetectorState::PauseRight:
        if (gFrameCounter > timer) {
            state = DetectorState::SweepLeft;
        }
        break;
    case DetectorState::SweepLeft:
        if (beam->x > left) {
            beam->x -= speed;
        } else {
            pause(DetectorState::PauseLeft);
        }
        break;
    default:
        if (gFrameCounter > timer) {
            state = DetectorState::SweepRight;
        }
        break;
    }
}

void MotionDetector::Update()
{
    AnimatedObject* beam = Beam();
    GameObject* found = carrierId != -1 && gObjectIds ? gObjectIds->Find(carrierId) : nullptr;
    auto* carrier = found && found->type == uint16_t(ObjectType::Welcomer) ? static_cast<Welcomer*>(found) : nullptr;
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (carried && !carrier) {
        flags |= ObjectFlag::Dead;
        return;
    }
    // A freeze stops detection and sweep alike, but the reset and lost-carrier checks above still
    // run.
    if (!beam || gFreezeCounter != 0) {
        return;
    }
    if (!carrier) {
        // While the off switch is set the beam is hidden and stays where it is; once it clears,
        // the sweep goes on from there.
        if (SwitchTable_Get(switchId) != 0) {
            beam->anim.flags &= uint16_t(~AnimFlag::Visible);
            return;
        }
        beam->anim.flags |= AnimFlag::Visible;
    }
    Detect(beam, carrier);
    if (carrier) {
        FollowCarrier(beam, carrier);
    }
    Sweep(beam);
}

void MotionDetector::Render(uint32_t* orderingTable)
{
    AnimatedObject::Render(orderingTable);
    AnimatedObject* beam = Beam();
    if (!(anim.flags & AnimFlag::Visible) || !beam || !sets_ || !orderingTable) {
        return;
    }
    DrawSet& s = sets_[gDisplayBuffers.currentBuffer & 1];
    const int16_t lx = ScreenX((x - gMapManager.cameraX) / 65536);
    const int16_t ly = int16_t((y - gMapManager.cameraY) / 65536);
    const int16_t bx = ScreenX((beam->x - gMapManager.cameraX) / 65536);
    const int16_t by = int16_t((beam->y - gMapManager.cameraY) / 65536);
    const ObjectBox box = beam->GetBoundingBox(1);
    // The triangle runs from the lamp to an upright edge as tall as the beam's box, rising from
    // the beam's position.
    const int16_t topY = int16_t(by - (box.bottom - box.top));
    s.triangle.c.r = 80;
    s.triangle.c.g = 0;
    s.triangle.c.b = 0;
    s.triangle.p[0] = PrimXY{lx, ly};
    s.triangle.p[1] = PrimXY{bx, by};
    s.triangle.p[2] = PrimXY{bx, topY};
    AddPrimToList(orderingTable + anim.layer, &s.triangle);
    // Added after the triangle but drawn before it, since a primitive goes to the front of its
    // list entry. Blend mode 1 adds the full colour when movement was seen; mode 3 adds a quarter
    // of it.
    SetTPagePrim(&s.mode, 0, 0, MakeTPage(2, sawMovement ? 1 : 3, 0, 0));
    AddPrimToList(orderingTable + anim.layer, &s.mode);
    if (gCameraBackground) {
        // The lamp may lie on either side of the beam, so the bounds are taken from all the
        // corners.
        gCameraBackground->MarkDirty(std::min(lx, bx), std::min({ly, by, topY}), std::max(lx, bx),
                                     std::max({ly, by, topY}));
    }
}
