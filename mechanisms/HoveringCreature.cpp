/*
 * Moves a hovering guardian and runs its cycle of watching, charging, striking and recovering. The
 * base point drifts towards the hero, a small circling offset is added to it, and the second
 * sprite is then set to the result. Chanting starts a charge that ends in a strike, after which
 * timed flashes and sounds play before it watches again. Being hit clears alive and marks it Dead,
 * and the destructor turns that into the record's lasting state and removes the sprite and buzz.
 */
#include "mechanisms/HoveringCreature.h"

#include "effects/Alarm.h"
#include "effects/ColourFlicker.h"
#include "effects/Gibs.h"
#include "effects/LightningBolt.h"
#include "effects/ScreenFlash.h"
#include "effects/ScreenShake.h"
#include "effects/Spark.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/sound/Sound.h"
#include "hero/Kiv.h"
#include "mechanisms/Explosion.h"
#include "mechanisms/HoveringCreatureSprite.h"

#include <new>

namespace {

constexpr int32_t kReach = 16000;
constexpr int32_t kDrift = kFixedOne / 2;

int32_t Fixed(int32_t units)
{
    // The clamp comes before the shift so the result fits a signed 16.16 number with room left for
    // the bobbing: 20000 becomes 16000, well under the limit of about 32767.
    return int32_t(uint32_t(units < -kReach ? -kReach : units > kReach ? kReach : units) << 16);
}

void RedSparks(int32_t x, int32_t y, int32_t scale, int count)
{
    for (int i = 0; i < count; ++i) {
        if (auto* s = new (std::nothrow) Spark(x, y, scale)) {
            s->red = 255;
            s->green = 65;
            s->blue = 65;
        }
    }
}

} // namespace

HoveringCreature::HoveringCreature(MapRecord record, MapRecordId recordId_) : Creature(0)
{
    type = uint16_t(ObjectType::HoveringCreature);
    flags |= ObjectFlag::HitByThrowables;
    recordId = int32_t(recordId_);
    originalId = recordId;
    ResourceHandle art = AttachResource(kResourceTypeAnim, kHoveringCreatureAnimId);
    if (!art || !InitAnimation(kHoveringCreatureSet, 154, 31, art, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::Visible;
    red = green = blue = 127;
    const bool half = record.S16(16) == 1;
    scale = half ? kFixedOne / 2 : kFixedOne;
    layer = half ? 0 : 1;
    anim.scale = scale;
    alarmSwitch = record.S16(18);
    alarmDuration = record.S16(20);
    const MapRect rect = record.rect();
    rangeLeft = rect.left;
    rangeRight = rect.right;
    baseX = Fixed((int32_t(rect.left) + rect.right) / 2);
    baseY = Fixed(rect.top);
    bobAngle = 0;
    // Gives x and y their first values, which the sprite made below copies.
    Bob();
    auto* sprite = new (std::nothrow) HoveringCreatureSprite(int16_t(anim.layer + 1), scale);
    if (sprite && !sprite->Has(ObjectFlag::Dead)) {
        // A sprite that could not load its art is never linked, so spriteId stays -1 and the
        // guardian carries on alone.
        spriteId = sprite->id;
        sprite->x = x;
        sprite->y = y;
    }
    // Lets the first update run even in a frozen game; state 0 takes the flag away again.
    flags |= ObjectFlag::UpdateWhenFrozen;
}

HoveringCreature::~HoveringCreature()
{
    // Only a guardian that was destroyed writes 1; one removed by a reset or camera change writes
    // 0.
    MapRecord_SetState(MapRecordId(recordId), -1, 0, alive == 0 ? 1 : 0);
    if (HoveringCreatureSprite* sprite = Sprite()) {
        sprite->flags |= ObjectFlag::Dead;
    }
    Sound_StopVoices(buzzVoices);
    buzzVoices = 0;
}

HoveringCreatureSprite* HoveringCreature::Sprite() const
{
    GameObject* o = spriteId >= 0 && gObjectIds ? gObjectIds->Find(spriteId) : nullptr;
    // The type is checked before the cast, so an id that now names another kind of object gives
    // null.
    return o && o->type == uint16_t(ObjectType::PortalHalf) ? static_cast<HoveringCreatureSprite*>(o) : nullptr;
}

void HoveringCreature::PlaySprite(int32_t set)
{
    if (HoveringCreatureSprite* sprite = Sprite()) {
        sprite->anim.SetAnimation(set, nullptr);
    }
}

void HoveringCreature::Bob()
{
    // The offset reaches 2 units sideways and 8 up and down at full scale, 1 and 4 at half. It is
    // added to the base afresh each time, so it never builds up.
    x = baseX + Math_FixedMul(Math_FixedMul(Math_Cos(bobAngle), scale), 2 * kFixedOne);
    y = baseY + Math_FixedMul(Math_FixedMul(Math_Sin(bobAngle), scale), 8 * kFixedOne);
}

void HoveringCreature::Update()
{
    const int32_t now = gFrameCounter;
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (now % 20 == 0) {
        // The old voices are stopped before the buzz restarts every 20 frames, since buzzVoices
        // can hold only the latest ones for the destructor to stop.
        Sound_StopVoices(buzzVoices);
        buzzVoices = Sfx_PlayPitched(48, 55, -300, scale);
    }
    // The guardian stays put while the player controls another character.
    if (gHero != kNoHero && Hero_Object() == gControlledCharacter) {
        const int32_t heroX = gHero->x;
        // The range is tested in whole units before the half-unit step. With a range of 100 to
        // 200, a base at 101 moves to 100.5 and stops there, as that already reads as 100; to the
        // right it stops at 200.
        if (heroX < baseX && baseX / kFixedOne > rangeLeft) {
            baseX -= kDrift;
        } else if (heroX > baseX && baseX / kFixedOne < rangeRight) {
            baseX += kDrift;
        }
    }
    Bob();
    // The angle wraps at 256, so in steps of 2 it repeats after 128 updates.
    bobAngle = uint8_t(bobAngle + 2);
    if (HoveringCreatureSprite* sprite = Sprite()) {
        sprite->x = x;
        sprite->y = y;
    }
    switch (state) {
    case 0:
        flags &= uint16_t(~ObjectFlag::UpdateWhenFrozen);
        state = 1;
        break;
    case 1:
        if (EventBoard_Get(Event::Chanting)) {
            // A chant heard at frame 100 leads to the strike at 121, the first frame past the
            // timer.
            timer = now + 20;
            state = 2;
            PlaySprite(kHoveringChargeSet);
            Sfx_Play(78, 60, scale);
            Sfx_PlayPitched(78, 90, -1000, scale);
        }
        // Noise is heeded only while watching, and only when no alarm is counted, so a burst of
        // shots does not stack alarms.
        if (EventBoard_Get(Event::ShotOrExplosion) && gAlarmCount == 0) {
            Alarm::AlarmTimed(uint16_t(alarmDuration), alarmSwitch, 30, 39);
        }
        break;
    case 2:
        if (now > timer) {
            Strike();
        }
        break;
    case 3:
        // A strike at frame 121 sets the timer to 129, so the flashes come at 124, 125 and 128,
        // the sounds at 125 and 128, and watching resumes at 130. The exact comparisons mean a
        // frame without an update would skip its effect.
        if (now == timer - 5 || now == timer - 1) {
            new (std::nothrow) ScreenFlash(39, 255, 0, 0, 0, 3, 1);
        } else if (now == timer - 4) {
            new (std::nothrow) ScreenFlash(39, 255, 0, 0, 0, 1, 1);
        }
        if (now == timer - 4) {
            Sfx_Play(49, 0, scale);
        } else if (now == timer - 1) {
            Sfx_Play(50, 0, scale);
        }
        if (now > timer) {
            state = 1;
            PlaySprite(kHoveringRestSet);
            Sfx_Play(80, 0, kFixedOne);
        }
        break;
    default:
        state = 1;
        break;
    }
}

void HoveringCreature::Strike()
{
    const int32_t now = gFrameCounter;
    // With no hero the bolt and damage are left out, but the recovery below still runs, so the
    // state can't stay at charging.
    if (gHero != kNoHero) {
        Kiv* hero = gHero;
        const ObjectBox box = hero->GetBoundingBox(1);
        const int32_t cx = (int32_t(box.left) + box.right) / 2 * kFixedOne;
        const int32_t cy = (int32_t(box.top) + box.bottom) / 2 * kFixedOne;
        new (std::nothrow) ScreenShake(1, 0);
        new (std::nothrow) LightningBolt(x - Math_FixedMul(3 * kFixedOne, scale), y + Math_FixedMul(5 * kFixedOne, scale),
                                         cx, cy, 8, 0, 28);
        new (std::nothrow) ColourFlicker(hero, 8, 255, 100, 100);
        hero->TakeDamage(this);
        RedSparks(x, y - Math_FixedMul(8 * kFixedOne, scale), scale, 2);
        RedSparks(cx, cy, scale, 9);
    }
    state = 3;
    timer = now + 8;
}

int16_t HoveringCreature::TakeDamage(GameObject* attacker)
{
    // A second hit before the object is removed returns 0 and makes no further debris.
    if (Has(ObjectFlag::Dead)) {
        return 0;
    }
    alive = 0;
    flags |= ObjectFlag::Dead;
    const bool blast = attacker && (attacker->type == uint16_t(ObjectType::ExpandingRing) ||
                                    attacker->type == uint16_t(ObjectType::Vantaxis));
    if (blast) {
        new (std::nothrow) Explosion(x, y - Math_FixedMul(5 * kFixedOne, scale), scale, 0);
    }
    // A blast makes an explosion and one lot of gibs; any other hit, or a null attacker, makes two
    // lots and no explosion.
    for (int i = blast ? 1 : 2; i > 0; --i) {
        new (std::nothrow) Gibs(GibsKind::Metal, x, y + 50 * kFixedOne, 0, 0, scale, 0);
    }
    return 1;
}
