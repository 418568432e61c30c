// The destroyer form: appear, strike every target on screen once, in list order, and hand back to the hero.
#include "hero/Vantaxis.h"

#include "effects/ColourFlicker.h"
#include "effects/DebrisBurst.h"
#include "effects/LightningBolt.h"
#include "effects/PaletteFlash.h"
#include "effects/ScreenFlash.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/CreatureShadow.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "hero/KivLinks.h"

#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
// One whole unit in 16.16: a centre at 3 becomes 0x30000 for the bolt's endpoints.
constexpr int32_t kUnit = 0x10000;
constexpr int16_t kCrackleLow = 85;
constexpr int16_t kCrackleHigh = 86;
constexpr int16_t kStrikeSound = 18;
// The strike ends once the frame counter has passed strikeEnd, not when it reaches it: begun at
// frame 100, strikeEnd is 112 and the strike ends at 113.
constexpr int32_t kStrikeFrames = 12;

// Turns the kNoHero marker into null, so that callers need a single test before using the hero.
Kiv* HeroOrNull()
{
    return gHero == kNoHero ? nullptr : gHero;
}

struct Centre
{
    int32_t x, y; // whole units
};

// Halves the sum of opposite box edges in whole numbers, so edges 10 and 15 give 12.
Centre CentreOf(const AnimatedObject* o)
{
    const ObjectBox box = o->GetBoundingBox(1);
    return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

// An ExpandingRing of kind 5 at a 16.16 point, made through the hero's link to the rings.
void Ring(Fixed16 x, Fixed16 y, int32_t scale)
{
    if (gKivLinks.expandingRing) {
        gKivLinks.expandingRing(x, y, 5, scale);
    }
}

// Bolt and target are kept as ids and looked up afresh on each use, so one that has been removed
// meanwhile comes back as null instead of a stale pointer. The id -1 stands for none.
GameObject* FindId(int32_t id)
{
    return id == -1 || !gObjectIds ? nullptr : gObjectIds->Find(id);
}

} // namespace

Vantaxis::Vantaxis() : Creature(0)
{
    flags |= ObjectFlag::HitByThrowables;
    type = uint16_t(ObjectType::Vantaxis);
    boltId = targetId = -1;
    ResourceHandle art = AttachResource(kAnim, kVantaxisAnimId);
    // A failure only sets flags; the rest of the constructor still runs, and the destructor still
    // hands back to the hero.
    if (!art || !InitAnimation(kVantaxisAppearSet, 123, 79, art, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
    }
    anim.flags |= AnimFlag::Visible;
    if (Kiv* hero = HeroOrNull()) {
        x = hero->x;
        y = hero->y;
        scale = hero->scale;
        layer = hero->layer;
        // Takes over only the hero's facing; the other flags, such as Visible set above, stay as
        // they are.
        anim.flags = uint16_t((anim.flags & ~AnimFlag::FlipX) | (hero->anim.flags & AnimFlag::FlipX));
        anim.layer = hero->anim.layer;
    }
    anim.scale = scale;
    state = VantaxisState::Appearing;
    used = 0;
    shadow = new (std::nothrow) CreatureShadow();
}

// The bolt is marked Dead, not deleted here. The hero is released only if Leaving has not already
// done it and he is still in the morph motion, so a hero who has moved on to another motion is
// left alone.
Vantaxis::~Vantaxis()
{
    if (GameObject* bolt = FindId(boltId)) {
        bolt->flags |= ObjectFlag::Dead;
    }
    boltId = targetId = -1;
    if (!handedBack_) {
        Kiv* hero = HeroOrNull();
        if (hero && hero->currentMotion == KivMotion::MorphToVantaxis) {
            hero->EndVantaxis(used);
        }
    }
}

Vantaxis* Vantaxis_Create()
{
    return new (std::nothrow) Vantaxis();
}

void Vantaxis_InstallLinks()
{
    gKivLinks.createVantaxis = [](Kiv*) { Vantaxis_Create(); };
}

// The IsCreature test must come before the cast to Creature below. Beyond the listed types, a
// target must be visible and have its position inside the current camera.
bool Vantaxis::IsTarget(const GameObject* object)
{
    if (!object || !object->Has(ObjectFlag::IsCreature) || object->Has(ObjectFlag::Dead)) {
        return false;
    }
    switch (ObjectType(object->type)) {
    case ObjectType::Bomb:
    case ObjectType::LandMine:
    case ObjectType::PatternMine:
    case ObjectType::Grel:
    case ObjectType::FlyingGrel:
    case ObjectType::CrawlingGrel:
    case ObjectType::Brak:
    case ObjectType::Morbath:
    case ObjectType::HoveringCreature:
    case ObjectType::SecurityOrb:
        break;
    default:
        return false;
    }
    const auto* c = static_cast<const Creature*>(object);
    return (c->anim.flags & AnimFlag::Visible) &&
           gMapManager.IsPointInCamera(c->level, c->path, Fx16(c->x), Fx16(c->y), 0);
}

// Sorts targets by how they are struck: an accepted one gets the palette flash and later the burst
// of sparks, while the others take damage when the strike ends.
bool Vantaxis::IsAccepted(const GameObject* object)
{
    if (!object) {
        return false;
    }
    switch (object->type) {
    case 26:
    case 40:
    case 54:
    case 67:
    case 81:
    case 96:
    case 110:
    case 112:
    case 125:
    case 126:
        return true;
    default:
        return false;
    }
}

// A camera change within the same level and area leaves the form alive; otherwise it dies and its
// destructor hands back to the hero.
void Vantaxis::OnCameraChange()
{
    if (gMapManager.nextLevel != gMapManager.level || gMapManager.GetNextAreaId() != gMapManager.areaId) {
        flags |= ObjectFlag::Dead;
    }
}

void Vantaxis::Crackle()
{
    if (anim.frameIndex == 0) {
        Sfx_PlayPitched(gRandomTable[gRandomIndex++] < 128 ? kCrackleLow : kCrackleHigh, 127, 0, kUnit);
    }
}

// Picks the first target in list order not yet marked Zapped and starts one strike on it. With two
// targets, the first two calls strike one each and the third finds none, drops the bolt and moves
// on to Finishing.
void Vantaxis::Seek()
{
    const int32_t now = gFrameCounter;
    Creature* target = nullptr;
    for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
        auto* c = static_cast<Creature*>(static_cast<GameObject*>(gCreatureList->items[i]));
        if (c && c != this && IsTarget(c) && !(c->creatureFlags & CreatureFlag::Zapped)) {
            target = c;
            break;
        }
    }
    auto* bolt = static_cast<LightningBolt*>(FindId(boltId));
    if (!target) {
        if (bolt) {
            bolt->flags |= ObjectFlag::Dead;
        }
        boltId = -1;
        state = VantaxisState::Finishing;
        return;
    }
    targetId = target->id;
    const Centre own = CentreOf(this), aim = CentreOf(target);
    // One bolt serves successive strikes and is merely re-aimed; a new one is made only when the
    // old one is gone.
    if (bolt) {
        bolt->SetEndpoints(own.x * kUnit, own.y * kUnit, aim.x * kUnit, aim.y * kUnit);
    } else {
        bolt = new (std::nothrow) LightningBolt(own.x * kUnit, own.y * kUnit, aim.x * kUnit, aim.y * kUnit, 0, 1, 28);
        // A bolt that was not made or came out Dead is recorded as -1, and the strike goes on
        // without it.
        boltId = bolt && !bolt->Has(ObjectFlag::Dead) ? bolt->id : -1;
    }
    accepted = IsAccepted(target) ? 1 : 0;
    if (accepted) {
        new (std::nothrow) PaletteFlash(target, 0, 1);
        flashFrame = now + 3;
        // Damage is dealt here because the end of the strike skips accepted targets.
        if (target->type == uint16_t(ObjectType::Morbath)) {
            target->TakeDamage(this);
        }
    }
    new (std::nothrow) ColourFlicker(target, 8, 255, 255, 255);
    Ring(Fx16(Units(aim.x)), Fx16(Units(aim.y)), target->scale);
    new (std::nothrow) ColourFlicker(this, 8, 255, 255, 255);
    Ring(Fx16(Units(own.x)), Fx16(Units(own.y)), scale);
    target->creatureFlags |= CreatureFlag::Zapped; // never picked again
    Sfx_PlayPitched(kStrikeSound, 100, 2000, kUnit);
    Sfx_Play(SfxId::Zap, 0, kUnit);
    state = VantaxisState::Striking;
    strikeEnd = now + kStrikeFrames;
    used = 1;
}

// Runs Appearing, then alternates Seeking and Striking until Seek finds nothing, then Finishing
// and Leaving.
void Vantaxis::Update()
{
    const int32_t now = gFrameCounter;
    auto* bolt = static_cast<LightningBolt*>(FindId(boltId));
    GameObject* found = FindId(targetId);
    auto* target = found && found->Has(ObjectFlag::IsCreature) ? static_cast<Creature*>(found) : nullptr;
    switch (state) {
    case VantaxisState::Appearing:
        if (anim.frameIndex == 0) {
            Sfx_PlayPitched(kCrackleLow, 127, -2000, kUnit);
            Sfx_PlayPitched(kCrackleHigh, 127, 0, kUnit);
            Sfx_Play(SfxId::Swell, 127, kUnit);
        }
        if (anim.flags & AnimFlag::Ended) {
            anim.SetAnimation(kVantaxisSeekSet, nullptr);
            state = VantaxisState::Seeking;
        }
        break;
    case VantaxisState::Seeking:
        Crackle();
        Seek();
        break;
    case VantaxisState::Striking:
        Crackle();
        if (target) {
            // A target that dies during the strike is forgotten, so it gets no damage at the end,
            // but the strike still runs its full time.
            if (target->Has(ObjectFlag::Dead)) {
                targetId = -1;
                target = nullptr;
            } else {
                const Centre own = CentreOf(this), aim = CentreOf(target);
                // Comes three frames into an accepted strike: one begun at frame 100 bursts at
                // 103.
                if (now == flashFrame) {
                    new (std::nothrow) DebrisBurst(aim.x * kUnit, aim.y * kUnit, 20, scale, DebrisKind::WhiteSparks, 13);
                    new (std::nothrow) ScreenFlash(39, 255, 255, 255, 1, 3, 1);
                }
                if (bolt) {
                    bolt->SetEndpoints(own.x * kUnit, own.y * kUnit, aim.x * kUnit, aim.y * kUnit);
                }
            }
        }
        if (strikeEnd < now) {
            state = VantaxisState::Seeking;
            if (target && !accepted) {
                target->TakeDamage(this);
            }
            targetId = -1;
        }
        break;
    case VantaxisState::Finishing:
        // Seek leaves the seek animation running, so this state plays out what remains of it. If
        // the search ended at frame 15, frame 7 has passed and only the sounds of frame 20 are
        // heard.
        if (anim.frameIndex == 7) {
            Sfx_PlayPitched(gRandomTable[gRandomIndex++] < 128 ? kCrackleLow : kCrackleHigh, 127, -512, kUnit);
        } else if (anim.frameIndex == 20) {
            Sfx_PlayPitched(kCrackleLow, 127, -2000, kUnit);
            Sfx_PlayPitched(kCrackleHigh, 127, 0, kUnit);
        }
        if (anim.state & AnimState::LastFrame) {
            anim.SetAnimation(kVantaxisLeaveSet, nullptr);
            state = VantaxisState::Leaving;
        }
        break;
    case VantaxisState::Leaving:
        if (anim.flags & AnimFlag::Ended) {
            if (Kiv* hero = HeroOrNull()) {
                hero->EndVantaxis(used);
            }
            // Keeps the destructor from calling EndVantaxis a second time.
            handedBack_ = true;
            flags |= ObjectFlag::Dead;
        }
        break;
    }
}
