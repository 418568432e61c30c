// What hits a worker does, by the attacker's type; the slap and its answer; the deadly drop; the two dying brains.
#include "creatures/tessuk/Tessuk.h"

#include "creatures/tessuk/TessukLinks.h"
#include "effects/BloodSpray.h"
#include "effects/ScreenShake.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/sound/Sound.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "hero/Kiv.h"
#include "hero/KivLinks.h"

#include <algorithm>
#include <new>

namespace {

// Turns contact with an attacker or a map record into the worker's loss of health, change of brain
// or death. TakeDamage picks the outcome from the attacker's type and passes slaps to OnSlapped,
// which also chooses the answer and the new mood. Most deaths go through the Dying brain, where
// B_Dying shrinks the body until it raises the Dead flag; gibs and the instant deaths raise that
// flag at once. OnMapRecords starts the separate FallToDeath brain. Deaths are posted on the event
// board, from where other workers can react.
constexpr int32_t kSlapDamage = 5046;     // 0.077
// Four bites from full health leave 65536 - 4 * 13172 = 12848, so the fifth one kills.
constexpr int32_t kZubbleBite = 13172;    // 0.2
constexpr int32_t kControlledHit = 3932;  // 0.06
constexpr int32_t kShrinkStep = 524;
constexpr int16_t kKivMotionSlap = 62;
constexpr int16_t kKivMotionSympathize = 63;

// The Animated flag is tested before the downcast, so a plain object or null gives null and
// callers must check the result.
const AnimatedObject* AsAnimated(const GameObject* o)
{
    return o && (o->flags & ObjectFlag::Animated) ? static_cast<const AnimatedObject*>(o) : nullptr;
}

void Blood(int32_t x, int32_t y, int32_t vx, int32_t scale)
{
    // With nothrow a failed allocation only loses the spray; the hit that asked for it still runs
    // to its end.
    new (std::nothrow) BloodSpray(x, y, vx, 0, scale, 50);
}

} // namespace

// The common death: still, knocked forward, dying in 90 frames.
void Tessuk::Kill(int16_t voice)
{
    // A negative voice means a death without a cry, as for gas, which plays its own sound first.
    if (voice >= 0) {
        Kiv_PlayVoice(voice, 0, int16_t(Math_Random(-127, 127)), this);
    }
    StartDying(TessukMotion::KnockForward);
    UpdateAnimationForMotion();
    EventBoard_Post(Event::TessukDied, this);
}

// Sets state only. The caller must still refresh the animation and post the death, because the
// sound, the motion and the event's source differ from one death to another.
void Tessuk::StartDying(int16_t motion)
{
    health = 0;
    flagsA &= uint16_t(~TessukFlagA::KeepsAcrossCameras);
    brain = TessukBrain::Dying;
    // B_Dying measures from this mark: with the timer at now + 90, shrinking starts at now + 11
    // and the puffs end before now + 66.
    brainTimer = gFrameCounter + 90;
    currentMotion = motion;
    nextMotion = -1;
}

// Returns 0 when the hit is ignored (no attacker, no health left, a bullet that is kept off, an
// expanding ring) and 1 when it was dealt with, even if it did no harm.
int16_t Tessuk::TakeDamage(GameObject* attacker)
{
    if (!attacker) {
        return 0;
    }
    const auto attackerType = ObjectType(attacker->type);
    if (health <= 0 && attackerType != ObjectType::ElectricWall) {
        return 0;
    }
    // Blood starts 30 units above the feet at full scale and 15 at half scale, so it stays at the
    // same place on the body.
    const int32_t bloodY = y - Math_FixedMul(kFixed(30), scale);
    switch (attackerType) {
    case ObjectType::Bullet: {
        creatureFlags |= CreatureFlag::ClassBit1;
        // These defaults stand when the link slot is empty, which makes the bullet one of the
        // kinds that kill without a cover test.
        int16_t bulletKind = 0, direction = 1;
        if (gTessukLinks.bulletInfo) {
            gTessukLinks.bulletInfo(attacker, &bulletKind, &direction);
        }
        // Kinds 0 and 2 kill wherever the worker is, with blood thrown the way the bullet flies.
        // Other kinds must first pass the cover and camera tests.
        if (bulletKind == 0 || bulletKind == 2) {
            Blood(x, bloodY, direction > 0 ? kFixed(24) : -kFixed(24), scale);
        } else {
            const ObjectBox box = GetBoundingBox(1);
            bool covered = false;
            if (gPathData && gPathData->IsBound()) {
                // The lookup only asks for a zone at the box's top left corner, so the whole box
                // is compared afterwards. With a zone from 100 to 200 across, a box from 110 to
                // 150 can be covered, but one from 180 to 210 is not.
                const MapRecord zone = gPathData->FindRecordOfTypeAt(Units(box.left), Units(box.top), Units(box.left),
                                                                     Units(box.top), MapRecordType::CoverZone);
                if (zone) {
                    const MapRect r = zone.rect();
                    covered = box.left >= r.left && box.top >= r.top && box.right <= r.right && box.bottom <= r.bottom;
                }
            }
            // A worker in cover or off camera is spared: the bit set on entry is taken back,
            // health returns to full and the hit counts as ignored.
            if (covered || !InCamera()) {
                creatureFlags &= uint16_t(~CreatureFlag::ClassBit1);
                health = kFixedOne;
                return 0;
            }
            Blood(x, bloodY, 0, scale);
        }
        SetPalette(0);
        Kill(9);
        return 1;
    }
    case ObjectType::GasCountdown:
        Sfx_PlayPitched(81, 127, 128, scale);
        Kill(-1);
        return 1;
    case ObjectType::FallingRock:
    case ObjectType::MineCar:
    case ObjectType::Skellion:
    case ObjectType::Vorsk: Kill(9); return 1;
    case ObjectType::Drill:
    case ObjectType::BombExplosion:
    case ObjectType::Unused86:
    case ObjectType::Explosion: {
        // A sick worker with a tortured one at the point 50 scaled units above it is unharmed by
        // blasts and drills. With the slot empty there is no such protection.
        const bool shielded =
            brain == TessukBrain::Sick && gTessukLinks.torturedAt &&
            gTessukLinks.torturedAt(Fx16(x), Fx16(y - Math_FixedMul(kFixed(50), scale)));
        if (shielded) {
            return 1;
        }
        health = 0;
        flagsA &= uint16_t(~TessukFlagA::KeepsAcrossCameras);
        const int16_t gibsKind = (flagsA & TessukFlagA::Blind) ? 4 : 3;
        if (gTessukLinks.gibs) {
            gTessukLinks.gibs(Fx16(x), Fx16(y), gibsKind, scale);
            // The second set of gibs is dropped under heavy load: at 3846 it still comes, at 3847
            // it does not. Without a load reading it is made.
            if (!gTessukLinks.particleLoad || gTessukLinks.particleLoad() <= 3846) {
                gTessukLinks.gibs(Fx16(x), Fx16(y), gibsKind, scale);
            }
        }
        flags |= ObjectFlag::Dead;
        SetPalette(0);
        EventBoard_Post(Event::TessukDied, Hero_Object());
        return 1;
    }
    case ObjectType::ElectricWall:
        Kiv_PlayVoice(15, 0, 0, this);
        EventBoard_Post(Event::TessukDied, this);
        return 1;
    case ObjectType::Zubble: {
        health -= kZubbleBite;
        if (health > 0) {
            PlayHurtVoice();
            return 1;
        }
        const AnimatedObject* zubble = AsAnimated(attacker);
        health = 0;
        Kiv_PlayVoice(16, 0, 1000, this);
        flagsA &= uint16_t(~TessukFlagA::KeepsAcrossCameras);
        brain = TessukBrain::Dying;
        brainTimer = gFrameCounter + 90;
        currentMotion = TessukMotion::KnockedDown;
        nextMotion = -1;
        EventBoard_Post(Event::TessukDied, this);
        SetPalette(0);
        const ObjectBox box = GetBoundingBox(1);
        // Blood flies away from the Zubble; if the attacker is not an animated object, it goes to
        // the right.
        const bool rightOfIt = !zubble || x >= zubble->x;
        Blood(x, kFixed((box.top + box.bottom) / 2), rightOfIt ? kFixed(24) : -kFixed(24), scale);
        // A Zubble on the side the worker faces changes the fall to KnockForward. This has to come
        // before the animation update, which shows the motion finally chosen.
        if (zubble && (FacesLeft() ? zubble->x < x : zubble->x > x)) {
            currentMotion = TessukMotion::KnockForward;
        }
        UpdateAnimationForMotion();
        Sfx_Play(64, 127, scale);
        Sfx_Play(47, 90, scale);
        return 1;
    }
    case ObjectType::Kiv: {
        const auto* hero = static_cast<const Creature*>(AsAnimated(attacker));
        // Touching the hero does nothing by itself; his current motion decides between a slap and
        // sympathy. Sympathy is only noted here and is answered later by the listening brain.
        if (hero && hero->currentMotion == kKivMotionSlap) {
            SetPalette(0);
            OnSlapped(attacker);
        } else if (hero && hero->currentMotion == kKivMotionSympathize) {
            pendingStimulus = TessukStimulus::Consoled;
        }
        return 1;
    }
    case ObjectType::ExpandingRing: return 0;
    case ObjectType::Tessuk: {
        const auto* other = static_cast<const Tessuk*>(attacker);
        if (other->currentMotion == TessukMotion::Slap) {
            SetPalette(0);
            OnSlapped(attacker);
        }
        return 1;
    }
    case ObjectType::Vantaxis:
    case ObjectType::PaletteFlash:
        health = 0;
        flagsA &= uint16_t(~TessukFlagA::KeepsAcrossCameras);
        EventBoard_Post(Event::TessukDied, this);
        SetPalette(0);
        flags |= ObjectFlag::Dead;
        return 1;
    case ObjectType::SlamDoor:
        // The door knocks the worker back without costing health, and a worker in the middle of a
        // running jump is left alone.
        if (currentMotion != TessukMotion::RunJump) {
            KnockBack();
            UpdateAnimationForMotion();
        }
        return 1;
    case ObjectType::Brak: Kill(-1); return 1;
    default: break;
    }
    // Anything else knocks it over and sends it back to work.
    PlayHurtVoice();
    currentMotion = TessukMotion::KnockForward;
    nextMotion = -1;
    brainTimer = gFrameCounter + 30;
    UpdateAnimationForMotion();
    if (resources.items[2]) {
        brain = TessukBrain::Chiselling;
        brainSubState = 8;
    } else {
        brain = TessukBrain::Scrubbing;
        brainSubState = 7;
    }
    drawOffsetX = homeDrawOffset;
    StopListening();
    // Only the character under the player's control takes health in this general case. From full
    // health 16 hits leave 2624 and the seventeenth kills.
    if (attacker == gControlledCharacter) {
        health -= kControlledHit;
        if (health > 0) {
            EventBoard_Post(Event::TessukHurt, this);
        } else {
            health = 0;
            flagsA &= uint16_t(~TessukFlagA::KeepsAcrossCameras);
            // Replaces the work brain chosen above. The KnockForward motion is already showing, so
            // no further animation update is needed.
            brain = TessukBrain::Dying;
            brainTimer = gFrameCounter + 90;
            EventBoard_Post(Event::TessukDied, this);
        }
    }
    SetPalette(0);
    return 1;
}

void Tessuk::OnSlapped(GameObject* slapper)
{
    // A sick mood takes no damage from slaps. Otherwise twelve slaps from full health leave 65536
    // - 12 * 5046 = 4984, and the thirteenth kills.
    if (mood != TessukMood::Sick) {
        health -= kSlapDamage;
    }
    if (health <= 0) {
        Kiv_PlayVoice(9, 0, 1000, this);
        Kiv_PlayMoveSound(7, 0, 0, this);
        EventBoard_Post(Event::TessukDied, Hero_Object());
        StartDying(TessukMotion::KnockForward);
        UpdateAnimationForMotion();
        return;
    }
    PlayHurtVoice();
    drawOffsetX = homeDrawOffset;
    // The answer is looked up by the mood before the slap; the mood that the answer brings is
    // stored only at the end.
    response = Tessuk_ResponseEntry(mood, TessukStimulus::Slapped);
    brainTimer = gFrameCounter + 30;
    pendingStimulus = TessukStimulus::None;
    // Sub-state 0 means there is no spoken answer, so the current brain carries on. Otherwise the
    // worker listens, and only a giddy or Reserved5 follower keeps following afterwards.
    if (response->subState != 0) {
        StartListening();
        if ((flagsA & TessukFlagA::Following) && (mood == TessukMood::Reserved5 || mood == TessukMood::Giddy)) {
            resumeSubState = 4;
        } else {
            resumeSubState = 7;
            flagsA &= uint16_t(~TessukFlagA::Following);
        }
        brain = TessukBrain::Listening;
        brainSubState = response->subState;
    }
    const bool byHero = slapper && slapper->type == uint16_t(ObjectType::Kiv);
    // A sad worker slapped by another worker stays sad; a slap from the hero changes its mood as
    // the answer says.
    if (!(mood == TessukMood::Sad && !byHero)) {
        mood = response->mood;
    }
}

void Tessuk::OnMapRecords(MapRecord first)
{
    if (!gPathData) {
        return;
    }
    for (MapRecord r = first; r; r = gPathData->FindRecordAt(r, Fx16(x), Fx16(y), Fx16(x), Fx16(y))) {
        // Health is zeroed inside, so this test lets the fall start and the death be posted only
        // once, even with several such records at the point.
        if (r.type() == MapRecordType::DeadlyDrop && health != 0) {
            brain = TessukBrain::FallToDeath;
            brainSubState = 0;
            health = 0;
            flagsA &= uint16_t(~TessukFlagA::KeepsAcrossCameras);
            EventBoard_Post(Event::TessukDied, this);
        }
    }
}

// Shrinks and darkens, with grey puffs, until the scale is gone.
int16_t Tessuk::B_Dying()
{
    if (gFrameCounter > brainTimer - 80) {
        // From full scale 125 steps leave 36 and the next goes below zero, so the body shrinks for
        // 126 calls, well past brainTimer itself.
        scale -= kShrinkStep;
        red = int16_t(std::max(0, red - 2));
        green = int16_t(std::max(0, green - 2));
        blue = int16_t(std::max(0, blue - 2));
    }
    // A puff comes on every fourth frame and stops 24 frames before the timer; its size and pitch
    // fall with the scale.
    if (gFrameCounter < brainTimer - 24 && gFrameCounter % 4 == 0) {
        if (gKivLinks.sparkSpray) {
            gKivLinks.sparkSpray(Fx16(x + Math_FixedMul(kFixed(Math_Random(-24, 24)), scale)), Fx16(y - kFixed(6)),
                                 scale / 2, 2, 128, 128, 128);
        }
        Sfx_PlayPitched(79, 25, int16_t(Math_FixedMul(2200, scale)), kFixedOne);
    }
    if (scale < 0) {
        scale = 0;
        flags |= ObjectFlag::Dead;
    }
    return 100;
}

int16_t Tessuk::B_FallToDeath()
{
    switch (brainSubState) {
    case 0:
        Kiv_PlayVoice(15, 0, 0, this);
        brainTimer = gFrameCounter + 60;
        return 1;
    case 1:
        // An exact match plays the sequence once, 54 frames into the fall. The crash, the shake
        // and the Dead flag follow on the first frame after the full 60.
        if (gFrameCounter + 6 == brainTimer) {
            Sound_PlaySequenceStereo(9, 1, 65, 65);
        }
        if (gFrameCounter > brainTimer) {
            Kiv_PlayMoveSound(15, 0, 0, this);
            new (std::nothrow) ScreenShake(0, 0);
            flags |= ObjectFlag::Dead;
        }
        return 1;
    default: return int16_t(brainSubState - 1);
    }
}
