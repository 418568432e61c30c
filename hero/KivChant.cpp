// The hero's chant: it charges, sends a swarm of sparkles to the nearest creature that can be taken over and
// hands the pad to it; the hero stands in a trance until the pad comes back. The chant also spends the timed
// powers he holds.
#include "effects/ColourFlicker.h"
#include "effects/EffectAnimation.h"
#include "effects/SparkleSwarm.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/input/PadInput.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "hero/InvisibilityFader.h"
#include "hero/Kiv.h"
#include "hero/KivLinks.h"

#include <new>

namespace {

// Runs the chant as a chain of states kept in subState. Charging gathers sparkles until a target
// is ready, SparklesFly sends them, TakingOver hands over gControlledCharacter, Trance waits for
// it to come back and Waking leads to ChantEnd. Answered is entered from outside through
// ChantAnswered. The target and the swarm are held by id and looked up each step, because either
// may disappear in between. motionTimer is shared by the states, and each one that needs it sets
// it for the next.
struct ChantSub
{
    enum : int16_t { Charging, SparklesFly, TakingOver, Trance, Waking, Still, Answered };
};

GameObject* FindById(int32_t id)
{
    return id >= 0 && gObjectIds ? gObjectIds->Find(id) : nullptr;
}

// Death can be marked on the object or on the creature. The second flag is read only after
// IsCreature is confirmed, since the cast depends on it.
bool IsDead(const GameObject* o)
{
    if (o->Has(ObjectFlag::Dead)) {
        return true;
    }
    return o->Has(ObjectFlag::IsCreature) && (static_cast<const Creature*>(o)->creatureFlags & CreatureFlag::Dead);
}

Creature* AsCreature(GameObject* o)
{
    return o && o->Has(ObjectFlag::IsCreature) ? static_cast<Creature*>(o) : nullptr;
}

void PostChanting(Kiv* hero)
{
    EventBoard_Post(Event::LoudNoise, hero);
    EventBoard_Post(Event::Chanting, hero);
}

ObjectBox BoxOf(const AnimatedObject* o)
{
    return o->GetBoundingBox(1);
}

} // namespace

void Kiv_SpawnChantPuffAt(int32_t atX, int32_t atY, int32_t atScale)
{
    // The offsets are whole units; multiplying by the 16.16 scale gives a 16.16 distance. An
    // offset of 20 is 20.0 at full scale and 10.0 at half.
    const int32_t dx = Math_Random(-20, 20);
    const int32_t dy = Math_Random(30, 60);
    Effect_SpawnFlare(atX + dx * atScale, atY - dy * atScale, atScale, 0);
}

void Kiv_SpawnChantPuff(const AnimatedObject* creature)
{
    if (creature) {
        Kiv_SpawnChantPuffAt(creature->x, creature->y, creature->scale);
    }
}

// Picks what the chant would take over now. A FartCloud comes before everything, then a Morbath on
// screen, then the best of the other kinds. Returns null when nothing fits.
Creature* Kiv::FindChantTarget() const
{
    Creature* best = nullptr;
    int32_t bestScale = 0;
    int32_t bestDistance = 32767;
    Creature* cloud = nullptr;
    Creature* morbath = nullptr;
    for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
        auto* c = static_cast<Creature*>(gCreatureList->items[i]);
        if (!c) {
            break;
        }
        if (!(c->creatureFlags & CreatureFlag::Possessable) || c->Has(ObjectFlag::Dead)) {
            continue;
        }
        switch (ObjectType(c->type)) {
        case ObjectType::CrawlingGrel:
        case ObjectType::FlyingGrel:
        case ObjectType::Skellion:
        case ObjectType::Vorsk:
        case ObjectType::Grel: {
            if (c->GetOffscreenSide() != CameraSide(0) || c->health <= 0 || IsDead(c)) {
                break;
            }
            const int32_t d = Math_Distance(x >> 16, y >> 16, c->x >> 16, c->y >> 16);
            // A creature of his own layer always wins over one of the other; the nearest wins within a layer.
            const bool take = bestScale == scale ? (c->scale == scale && d < bestDistance)
                                                 : (c->scale == scale || d < bestDistance);
            if (take) {
                best = c;
                bestScale = c->scale;
                bestDistance = d;
            }
            break;
        }
        case ObjectType::FartCloud:
            cloud = c;
            break;
        case ObjectType::Morbath:
            if (c->GetOffscreenSide() == CameraSide(0)) {
                morbath = c;
            }
            break;
        default:
            break;
        }
    }
    return cloud ? cloud : morbath ? morbath : best;
}

void Kiv::TakeBackControl()
{
    gControlledCharacter = this;
    // The latch makes him let go of the chant button before a new chant can start.
    kivFlags |= KivFlag::ChantLatched;
}

// Has an effect only during a chant. A nonzero answer holds him in Answered and saves a remark for
// the end; zero puts him back to charging, or to the trance if another creature has the pad.
void Kiv::ChantAnswered(int16_t answered)
{
    if (currentMotion != KivMotion::Chant) {
        return;
    }
    if (answered) {
        kivFlags |= KivFlag::RemarkAfterChant;
        subState = ChantSub::Answered;
    } else {
        subState = gControlledCharacter == this ? ChantSub::Charging : ChantSub::Trance;
    }
}

void Kiv::EndChant()
{
    currentMotion = KivMotion::ChantEnd;
    chantTargetId = -1;
    // The cast gives null both for a missing object and for one of another type, so a stale id
    // does no harm here.
    if (auto* swarm = dynamic_cast<SparkleSwarm*>(FindById(sparkleSwarmId))) {
        swarm->Disperse();
    }
    sparkleSwarmId = -1;
}

// Spends the power he holds, and powerExpiry at 0 means there is none. Without one of the three
// named powers he sends out a ring. Invisibility is used at once, while TessukPower is kept until
// a fitting Tessuk is on screen.
void Kiv::ChantUsePowers()
{
    if (!powerExpiry) {
        return;
    }
    const ObjectBox box = BoxOf(this);
    const Fixed16 midX = Fx16(Units((box.left + box.right) / 2));
    const Fixed16 midY = Fx16(Units((box.top + box.bottom) / 2));
    if (!destroyerPower && !invisibilityPower && !(kivFlags & KivFlag::TessukPower)) {
        if (gKivLinks.expandingRing) {
            gKivLinks.expandingRing(midX, midY, 1, scale);
        }
        powerExpiry = 0;
        return;
    }
    if (invisibilityPower) {
        powerExpiry = 0;
        invisibilityPower = 0;
        // Using it again adds time instead of starting over. With a duration of 300, a use at
        // frame 1000 ends at 1300, and a second one at 1200 moves the end to 1600.
        invisibilityEnd = invisibilityEnd == 0 ? gFrameCounter + invisibilityDuration
                                               : invisibilityEnd + invisibilityDuration;
        chantReleased = 0;
        GameObject* held = FindById(faderId);
        // A fader still alive is used again. A new one is made only if the id leads to nothing, to
        // a dead object or to another type.
        auto* fader = held && !held->Has(ObjectFlag::Dead) && held->type == uint16_t(ObjectType::InvisibilityFader)
                          ? static_cast<InvisibilityFader*>(held)
                          : nullptr;
        if (!fader) {
            fader = new (std::nothrow) InvisibilityFader(this);
            faderId = fader ? fader->id : -1;
        }
        if (fader) {
            fader->FadeOut();
        }
        return;
    }
    if (kivFlags & KivFlag::TessukPower) {
        for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
            auto* c = static_cast<Creature*>(gCreatureList->items[i]);
            if (!c) {
                break;
            }
            if (c->type == uint16_t(ObjectType::Tessuk) && (c->creatureFlags & CreatureFlag::Possessable) &&
                c->GetOffscreenSide() == CameraSide(0) && c->health > 0) {
                if (gKivLinks.expandingRing) {
                    gKivLinks.expandingRing(midX, midY, 12, scale);
                }
                kivFlags &= uint16_t(~KivFlag::TessukPower);
                powerExpiry = 0;
                return;
            }
        }
    }
}

void Kiv::ChantCharge()
{
    PostChanting(this);
    Creature* target = FindChantTarget();
    ChantUsePowers();
    // Release is noticed at frame 3 and at the last frame, so a short tap still plays part of the
    // chant.
    if ((LastFrame() || anim.frameIndex == 3) && !Input_IsChantHeld()) {
        EndChant();
        return;
    }
    if (gFrameCounter % 4 == 0) {
        Kiv_SpawnChantPuff(this);
    }
    auto* swarm = dynamic_cast<SparkleSwarm*>(FindById(sparkleSwarmId));
    // The sparkles appear 70 frames before the charge is complete.
    if (gFrameCounter >= motionTimer - 70) {
        if (!target) {
            // Without a target the end stays 70 frames ahead. If this last happens at frame 1000,
            // the timer is 1070; a target at 1001 brings the swarm at once, and the charge
            // completes at 1071.
            motionTimer = gFrameCounter + 70; // the charge waits for something to take over
            if (swarm) {
                swarm->Disperse();
            }
            sparkleSwarmId = -1;
            swarm = nullptr;
        } else if (!swarm) {
            const int32_t toward = Math_FixedMul(4 * kFixedOne, scale);
            swarm = new (std::nothrow) SparkleSwarm(FacesLeft() ? x - toward : x + toward,
                                                    y - Math_FixedMul(38 * kFixedOne, scale), scale, 0);
            sparkleSwarmId = swarm ? swarm->id : -1;
        }
    }
    if (gFrameCounter > motionTimer && target) {
        chantTargetId = target->id;
        Sfx_PlayPitched(SfxId::PossessZap, 0, -600, kFixedOne);
        subState = ChantSub::SparklesFly;
        // Gives the sparkles 30 frames to reach the target before TakingOver.
        motionTimer = gFrameCounter + 30;
        if (swarm) {
            const ObjectBox box = BoxOf(target);
            swarm->Retarget(((box.right - box.left) / 2) << 16, ((box.bottom - box.top) / 2) << 16, target->scale,
                            target);
        }
        new (std::nothrow) ColourFlicker(this, 30, 128, 255, 255);
    }
}

void Kiv::M_Chant()
{
    Creature* target = AsCreature(FindById(chantTargetId));
    if (subState != ChantSub::Trance && subState != ChantSub::Waking) {
        Sound_PlaySequence(SeqId::Ohm, 0, 0);
    }
    // Forgets a swarm that has ended, so its id is not used again.
    if (!FindById(sparkleSwarmId)) {
        sparkleSwarmId = -1;
    }
    switch (subState) {
    case ChantSub::Charging:
        ChantCharge();
        break;
    case ChantSub::SparklesFly:
        PostChanting(this);
        // The timer is tested first, so a target that dies on the last step is dealt with in
        // TakingOver.
        if (gFrameCounter > motionTimer) {
            subState = ChantSub::TakingOver;
        } else if (!target || IsDead(target) || target->health <= 0 ||
                   target->GetOffscreenSide() != CameraSide(0)) {
            EndChant();
        }
        break;
    case ChantSub::TakingOver:
        PostChanting(this);
        // With the id dropped, a later EndChant does not disperse the swarm.
        sparkleSwarmId = -1; // the swarm finishes by itself
        if (target && IsDead(target)) {
            chantTargetId = -1;
            target = nullptr;
        }
        if (target && target->health > 0) {
            // The pad changes hands before OnPossessed runs, so the creature is already the
            // controlled one there.
            gControlledCharacter = target;
            target->OnPossessed();
            chantTargetId = -1;
            switch (ObjectType(target->type)) {
            case ObjectType::Grel:
            case ObjectType::FlyingGrel:
            case ObjectType::CrawlingGrel:
            case ObjectType::Morbath:
                kivFlags |= KivFlag::RemarkAfterChant;
                break;
            default:
                break;
            }
            new (std::nothrow) ColourFlicker(target, 60, 128, 255, 255);
            Sound_StopSequence(SeqId::Ohm);
            Sfx_PlayPitched(SfxId::PossessZap, 70, 400, kFixedOne);
            // If the target is lost instead, the chant ends at the last frame of the animation.
            subState = ChantSub::Trance;
        } else if (LastFrame()) {
            EndChant();
        }
        break;
    case ChantSub::Trance:
        // A creature that went away without giving the pad back leaves the pad with nobody: it comes back here.
        if (gControlledCharacter != this && !GameObject_IsLive(gControlledCharacter)) {
            ControlledCharacter_HandBack();
        }
        // Tested after the hand-back above, so he can begin to wake in the same step.
        if (gControlledCharacter == this) {
            // The button that released the creature is still held: it must be let go before the next chant.
            kivFlags |= KivFlag::ChantLatched;
            new (std::nothrow) ColourFlicker(this, 15, 128, 255, 255);
            subState = ChantSub::Waking;
            motionTimer = gFrameCounter + 15;
        }
        break;
    case ChantSub::Waking:
        if (gFrameCounter % 4 == 0) {
            Kiv_SpawnChantPuff(this);
        }
        if (gFrameCounter > motionTimer && LastFrame()) {
            // Goes to ChantEnd directly, without EndChant, since the target and swarm ids were
            // cleared in TakingOver.
            currentMotion = KivMotion::ChantEnd;
        }
        break;
    case ChantSub::Answered:
        PostChanting(this);
        if (gFrameCounter % 4 == 0) {
            Kiv_SpawnChantPuff(this);
        }
        break;
    default:
        break;
    }
}

void Kiv::M_ChantEnd()
{
    Sound_StopSequence(SeqId::Ohm);
    if (!LastFrame()) {
        return;
    }
    // The remark is spoken once and its flag cleared; otherwise every later chant would end with
    // it.
    if (kivFlags & KivFlag::RemarkAfterChant) {
        currentMotion = KivMotion::Speak3;
        Kiv_PlayVoice(8, 0, 0, this);
        kivFlags &= uint16_t(~KivFlag::RemarkAfterChant);
    } else {
        StandStill();
    }
}
