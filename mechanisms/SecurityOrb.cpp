/*
 * Hums in place until chanting is heard, then strikes the hero with lightning after a short
 * charge. Update moves from Idle to Charging to Zapping and back, with one timer kept as a frame
 * number; Zap does the strike itself, and the frames after it play out the flashes and sounds.
 * TakeDamage ends the orb by flag and zeroes its health, which the destructor reads to tell
 * destruction from an ordinary removal.
 */
#include "mechanisms/SecurityOrb.h"

#include "effects/ColourFlicker.h"
#include "effects/LightningBolt.h"
#include "effects/ScreenFlash.h"
#include "effects/ScreenShake.h"
#include "effects/Spark.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/records/SecurityOrbRecord.h"
#include "hero/Kiv.h"
#include "mechanisms/Explosion.h"
#include "mechanisms/MechanismLinks.h"
#include "mechanisms/PlacedExplosive.h"

#include <new>

namespace {

constexpr uint8_t kTint[] = {2, 137, 137, 137, 255, 127, 127, 127};
constexpr int16_t kZapEndSound = 50;

void RedSparks(int32_t x, int32_t y, int32_t scale, int count)
{
    for (int i = 0; i < count; ++i) {
        // A spark that cannot be allocated is skipped; the effect is just thinner.
        if (auto* s = new (std::nothrow) Spark(x, y, scale)) {
            s->red = 255;
            s->green = 65;
            s->blue = 65;
        }
    }
}

void RedFlash(int16_t blend)
{
    new (std::nothrow) ScreenFlash(39, 255, 0, 0, 0, blend, 1);
}

} // namespace

SecurityOrb::SecurityOrb(MapRecord record, MapRecordId recordId_) : Creature(0)
{
    type = uint16_t(ObjectType::SecurityOrb);
    recordId = int32_t(recordId_);
    ResourceHandle art = AttachResource(kResourceTypeAnim, 2006);
    if (!art || !InitAnimation(kSecurityOrbSet, 53, 28, art, 1, 1)) {
        // Dead is set as well, so an orb without its art is marked for removal.
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::Visible;
    flags |= ObjectFlag::HitByThrowables;
    SetTintForLevel(kTint, gMapManager.level);
    renderFlags |= kRenderFlashBeforeMovie;
    const MapRect r = record.rect();
    // Shifting as unsigned keeps negative map positions well defined: -2 becomes -131072, which is
    // -2 in 16.16.
    x = int32_t(uint32_t(int32_t(r.left)) << 16);
    y = int32_t(uint32_t(int32_t(r.top)) << 16);
    PlacedExplosive_SetScale(this, RecordLayout_Read<SecurityOrbRecord>(record).scale == 1, 27, 8);
    state = SecurityOrbState::Idle;
}

SecurityOrb::~SecurityOrb()
{
    if (humVoices) {
        Sound_StopVoices(humVoices);
    }
    // The last argument is 1 for a destroyed orb. A reset sets Dead but leaves health alone, so it
    // passes 0.
    MapRecord_SetState(MapRecordId(recordId), -1, 0, health <= 0 ? 1 : 0);
}

// One hit is enough, whatever the attacker, and a second call returns 0 because Dead is already
// set. Only the three types below add an explosion and gibs; a null attacker counts as type 0 and
// brings neither.
int16_t SecurityOrb::TakeDamage(GameObject* attacker)
{
    if (Has(ObjectFlag::Dead)) {
        return 0;
    }
    flags |= ObjectFlag::Dead;
    const uint16_t by = attacker ? attacker->type : 0;
    if (by == uint16_t(ObjectType::MineCar) || by == uint16_t(ObjectType::ExpandingRing) ||
        by == uint16_t(ObjectType::Vantaxis)) {
        new (std::nothrow) Explosion(x, y - Math_FixedMul(5 * kFixedOne, scale), scale, 0);
        if (gMechanismLinks.gibs) {
            gMechanismLinks.gibs(5, Fx16(x), Fx16(y), 0, 0, scale, 0);
        }
    }
    health = 0;
    return 1;
}

void SecurityOrb::Hum()
{
    // The hum is started again on these three animation frames. The old voices are stopped first,
    // so that hums do not pile up.
    if (anim.frameIndex != 2 && anim.frameIndex != 6 && anim.frameIndex != 10) {
        return;
    }
    if (humVoices) {
        Sound_StopVoices(humVoices);
    }
    humVoices = scale == kFixedOne / 2 ? Sfx_PlayPitched(SfxId::ElectricHum, 35, 720, scale)
                                       : Sfx_PlayPitched(SfxId::ElectricHum, 55, 700, scale);
}

// Needs a real hero, which Charging checks before the call. The bolt runs from 8 scaled units
// above the orb's origin to the middle of the hero's bounding box.
void SecurityOrb::Zap()
{
    Kiv* hero = gHero;
    const ObjectBox box = hero->GetBoundingBox(1);
    const int32_t tx = (int32_t(box.left) + box.right) / 2 * kFixedOne;
    const int32_t ty = (int32_t(box.top) + box.bottom) / 2 * kFixedOne;
    const int32_t fromY = y - Math_FixedMul(8 * kFixedOne, scale);
    new (std::nothrow) LightningBolt(x, fromY, tx, ty, 8, 0, 28);
    new (std::nothrow) ColourFlicker(hero, 8, 255, 100, 100);
    // A hero already dead still gets the bolt and the flicker, but no further damage.
    if (hero->health > 0) {
        hero->TakeDamage(this);
    }
    timer = gFrameCounter + 8;
    state = SecurityOrbState::Zapping;
    new (std::nothrow) ScreenShake(1, 0);
    RedSparks(x, fromY, scale, 2);
    RedSparks(tx, ty, scale, 9);
}

void SecurityOrb::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    switch (state) {
    case SecurityOrbState::Idle:
        Hum();
        if (EventBoard_Get(Event::Chanting)) {
            const Kiv* hero = gHero;
            // The hero is spared only at full scale with both power fields nonzero. With no hero
            // the orb still charges, then waits in Charging for one to exist.
            const bool destroyer = hero != kNoHero && hero->powerExpiry != 0 && hero->destroyerPower != 0 &&
                                   hero->scale == kFixedOne;
            if (!destroyer) {
                state = SecurityOrbState::Charging;
                timer = gFrameCounter + 20;
            }
        }
        break;
    case SecurityOrbState::Charging:
        // The chant is not tested again, so stopping it during the 20 frames does not call off the
        // strike.
        if (gFrameCounter > timer && gHero != kNoHero) {
            Zap();
        }
        break;
    default: {
        // Counts down from the 8 frames set by Zap: flashes come 3, 4 and 7 frames after the bolt,
        // the zap sound at 4 and the end sound at 7. Idle returns at 9, as the test below is
        // strict.
        const int32_t d = timer - gFrameCounter;
        if (d == 5 || d == 1) {
            RedFlash(3);
        } else if (d == 4) {
            RedFlash(1);
            Sfx_Play(SfxId::Zap, 0, scale);
        }
        if (d == 1) {
            Sfx_Play(kZapEndSound, 0, scale);
        }
        if (gFrameCounter > timer) {
            state = SecurityOrbState::Idle;
        }
        break;
    }
    }
}
