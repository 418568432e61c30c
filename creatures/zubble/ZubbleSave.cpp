// The Zubble's 180-byte quick-save record, its rebuild from it, and the fix-ups of its first update after that.
#include "creatures/zubble/ZubbleSave.h"
#include "creatures/zubble/Zubble.h"

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"

#include <algorithm>
#include <new>

namespace {

// Saving copies the live creature into a ZubbleSaveRecord and lays that out as bytes; loading
// builds a new Zubble from its map record and copies the fields back, most of them forced into a
// range first. Object ids change between sessions, so references travel as original ids.
// Zubble_Restore leaves those in platformId, targetId and beastId, and AfterRestore must run once
// the other objects exist to turn them into current ids and to find the floor line. The random
// index and the tongue claim are globals shared by the Zubbles, yet they travel in each record.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int16_t kRestoreCoordinate = 0x3000; // whole units of the anchors, goals and noises
constexpr int32_t kRestoreLevel = 30000;       // alertness and the levels it is compared with

// Limits a saved position to 12288 units either way, so 20000 comes back as 12288 and -500 stays
// as it is.
int16_t Coordinate(int16_t saved)
{
    return std::clamp<int16_t>(saved, -kRestoreCoordinate, kRestoreCoordinate);
}

} // namespace

// Returns the bytes used: 0 for a dead Zubble, which leaves the buffer untouched, otherwise 180.
// The buffer must have room for the full record.
int32_t Zubble::WriteSaveRecord(uint8_t* b)
{
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    // The layout has gaps between fields and two spare bytes at the end; clearing first gives them
    // a fixed value.
    std::fill(b, b + kZubbleSaveRecordSize, uint8_t(0));
    ZubbleSaveRecord r;
    r.header = CreatureSaveHeader_Of(*this, ObjectType::Zubble);
    // A shift keeps the floor of negative heights: -1.5 is stored as -2, where a division would
    // give -1.
    r.header.footing.floorY = int16_t(lastFloorY >> 16); // rounded down, not towards zero
    r.platform = platformId != -1 ? CreatureSave_OriginalIdOf(platformId) : -1;
    r.recordId = recordId;
    r.target = CreatureSave_OriginalIdOf(targetId);
    r.tongueState = tongue.state;
    r.tongueStep = tongue.step;
    r.tongueTargetX = tongue.targetX;
    r.tongueTargetY = tongue.targetY;
    r.tongueMouthX = tongue.mouthX;
    r.tongueMouthY = tongue.mouthY;
    r.tongueBendX = tongue.bendX;
    r.tongueBendY = tongue.bendY;
    r.tongueWobble = tongue.wobble;
    r.tongueBusy = (tongue.flags & kTongueBusy) ? 1 : 0;
    r.tongueDrawn = (tongue.flags & kTongueDrawn) ? 1 : 0;
    r.brainIndex = brainIndex;
    r.brainSubState = brainSubState;
    r.restorePending = restorePending;
    // Stored as a distance because the frame counter differs after loading: a timer of 1050 at
    // frame 1000 is saved as 50, and at frame 200 it becomes 250.
    r.brainTimeLeft = int32_t(brainTimer - gFrameCounter);
    r.randomIndex = gZubbleRandomIndex;
    r.edgeChecked = edgeChecked;
    r.standTimer = standTimer;
    r.fallDrag = fallDrag;
    r.alertness = alertness;
    r.wakeLevel = wakeLevel;
    r.attackLevel = attackLevel;
    r.alertSwitchId = alertSwitchId;
    r.switchAlert = switchAlert;
    r.lastSwitchValue = lastSwitchValue;
    r.wakeSwitchId = wakeSwitchId;
    r.noiseX = noiseX;
    r.beastX = beastX;
    r.wanderRange = wanderRange;
    r.homeX = homeX;
    r.wanderTargetX = wanderTargetX;
    r.wanderPause = wanderPause;
    r.attackDelay = attackDelay;
    r.attackCount = attackCount;
    r.searchTime = searchTime;
    r.searchCount = searchCount;
    r.anchorX = anchorX;
    r.anchorY = anchorY;
    r.climbDamping = climbDamping;
    r.swingPhase = swingPhase;
    r.climbHeight = climbHeight;
    r.swingWidth = swingWidth;
    r.beast = CreatureSave_OriginalIdOf(beastId);
    // The claim is a global holding a current id, so the record notes it just for the Zubble that
    // holds it.
    r.tongueHolder = gZubbleTongueHolder == id ? originalId : -1;
    r.zubbleFlags = uint16_t(zubbleFlags & 0x3F);
    SaveLayout_Write(r, b);
    return kZubbleSaveRecordSize;
}

// Returns the full record size on each path, also when no Zubble is made, so the size reported
// does not depend on success.
int32_t Zubble_Restore(const uint8_t* b, size_t size)
{
    const auto saved =
        CreatureSave_Open(b, size, kZubbleSaveRecordSize, &ZubbleSaveRecord::recordId, {MapRecordType::Zubble});
    if (!saved) {
        return kZubbleSaveRecordSize;
    }
    const ZubbleSaveRecord& r = saved->fields;
    // One missing animation is enough to request both files. The wait comes before the constructor
    // and before SetAnimationForMotion, which select from these resources.
    if ((!ResourceHeap_Find(kAnim, kZubbleAnimId, 0, 0) || !ResourceHeap_Find(kAnim, kZubbleBlowAnimId, 0, 0)) &&
        gResourceLoader) {
        gResourceLoader->RequestFile(kZubbleFile, nullptr, 0, nullptr, 0);
        gResourceLoader->RequestFile(kZubbleBlowFile, nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
    }
    auto* z = new (std::nothrow) Zubble(saved->record, saved->id);
    if (!z) {
        return kZubbleSaveRecordSize;
    }
    // A Zubble whose constructor failed is marked dead rather than deleted here, and none of the
    // saved fields are applied to it.
    if (z->Has(ObjectFlag::ConstructionFailed)) {
        z->flags |= ObjectFlag::Dead;
        return kZubbleSaveRecordSize;
    }
    const CreatureSaveHeader& h = r.header;
    z->originalId = h.originalId;
    z->updateDelay = 0;
    CreaturePlace_Restore(h.place, *z);
    // Sets the scale again after the place was restored, this time held between 0 and full size.
    z->scale = std::clamp(h.place.scale, 0, kFixedOne);
    CreaturePicture_RestoreTint(h.picture, *z);

    const int16_t motion = h.picture.motion;
    // The motion must be a valid index before SetAnimationForMotion uses it; anything out of range
    // becomes Stand.
    z->currentMotion = motion >= 0 && motion < kZubbleMotionCount ? motion : int16_t(ZubbleMotion::Stand);
    z->SetAnimationForMotion();
    SpriteAnim& anim = z->anim;
    const int16_t frames = int16_t(anim.GetFrameCount());
    // The frame count belongs to the animation chosen just above, so this must follow it. With 8
    // frames a saved 12 becomes 7; with no frames the result is 0.
    anim.SetFrame(std::clamp<int16_t>(h.picture.frame, 0, int16_t(frames > 0 ? frames - 1 : 0)));
    anim.delayCount = uint16_t(std::clamp<int16_t>(h.picture.delay, 0, 255));
    CreaturePicture_RestoreFlags(h.picture, *z);
    z->health = std::clamp(h.footing.health, -kFixedOne, kFixedOne);
    CreatureFooting_Restore(h.footing, *z, kZubbleMotionCount, 0x3000);
    // Pointers are not part of the record. AfterRestore searches for the floor line using
    // savedLineType.
    z->floorLine = nullptr;
    z->currentRecord = nullptr;
    // Original ids until the first update finds them again.
    z->platformId = r.platform;
    z->targetId = r.target;
    // Relies on Idle and Retracting being the lowest and highest state values; a state numbered
    // beyond them would be changed by loading.
    z->tongue.state = std::clamp<int16_t>(r.tongueState, ZubbleTongueState::Idle, ZubbleTongueState::Retracting);
    z->tongue.step = std::clamp<int16_t>(r.tongueStep, 0, 100);
    z->tongue.targetX = Coordinate(r.tongueTargetX);
    z->tongue.targetY = Coordinate(r.tongueTargetY);
    z->tongue.mouthX = Coordinate(r.tongueMouthX);
    z->tongue.mouthY = Coordinate(r.tongueMouthY);
    z->tongue.bendX = Coordinate(r.tongueBendX);
    z->tongue.bendY = Coordinate(r.tongueBendY);
    z->tongue.wobble = std::clamp<int16_t>(r.tongueWobble, -64, 64);
    z->tongue.flags = uint16_t((r.tongueBusy ? kTongueBusy : 0) | (r.tongueDrawn ? kTongueDrawn : 0));
    const int16_t brain = r.brainIndex;
    // An unknown brain falls back to Patrol, since the index selects the behaviour to run.
    z->brainIndex = brain >= 0 && brain < ZubbleBrain::Count ? brain : int16_t(ZubbleBrain::Patrol);
    z->brainSubState = std::clamp<int16_t>(r.brainSubState, 0, 100);
    z->restorePending = r.restorePending ? 1 : 0;
    z->brainTimer = gFrameCounter + std::clamp(r.brainTimeLeft, -0x1000000, 0x1000000);
    // One index serves all Zubbles, so when several are restored the last record decides it.
    gZubbleRandomIndex = r.randomIndex;
    z->edgeChecked = r.edgeChecked ? 1 : 0;
    z->standTimer = r.standTimer;
    z->fallDrag = std::clamp(r.fallDrag, -kCreatureRestoreSpeed, kCreatureRestoreSpeed);
    auto level = [](int16_t value) {
        return std::clamp<int16_t>(value, int16_t(-kRestoreLevel), int16_t(kRestoreLevel));
    };
    z->alertness = level(r.alertness);
    z->wakeLevel = std::clamp<int16_t>(r.wakeLevel, 0, 1000);
    z->attackLevel = std::clamp<int16_t>(r.attackLevel, 0, 1000);
    z->alertSwitchId = r.alertSwitchId;
    z->switchAlert = std::clamp<int16_t>(r.switchAlert, -1000, 1000);
    z->lastSwitchValue = r.lastSwitchValue;
    z->wakeSwitchId = r.wakeSwitchId;
    z->noiseX = Coordinate(r.noiseX);
    z->beastX = Coordinate(r.beastX);
    z->wanderRange = std::clamp<int16_t>(r.wanderRange, 0, 4000);
    z->homeX = Coordinate(r.homeX);
    z->wanderTargetX = Coordinate(r.wanderTargetX);
    z->wanderPause = std::clamp<int16_t>(r.wanderPause, 0, 255);
    z->attackDelay = std::clamp<int16_t>(r.attackDelay, 0, 1000);
    z->attackCount = std::clamp<int16_t>(r.attackCount, 0, 1000);
    z->searchTime = r.searchTime;
    z->searchCount = std::clamp<int16_t>(r.searchCount, 0, 30000);
    z->anchorX = Coordinate(r.anchorX);
    z->anchorY = Coordinate(r.anchorY);
    z->climbDamping = std::clamp<int16_t>(r.climbDamping, 0, 1000);
    z->swingPhase = r.swingPhase;
    z->climbHeight = std::clamp(r.climbHeight, -kCreatureRestoreReach, kCreatureRestoreReach);
    z->swingWidth = std::clamp(r.swingWidth, 0, kCreatureRestoreSpeed * 4);
    z->beastId = r.beast;
    // Any value but -1 means this Zubble held the claim. The global takes the new id, as
    // ReleaseTongueClaim compares it with id; -1 leaves another holder's claim alone.
    if (r.tongueHolder != -1) {
        gZubbleTongueHolder = z->id;
    }
    z->zubbleFlags = uint16_t(r.zubbleFlags & 0x3F);
    return kZubbleSaveRecordSize;
}

// Finishes what needs other objects and the collision lines. It reads platformId, targetId and
// beastId as original ids and replaces them, so it must run once per restore; clearing
// JustRestored marks it done.
void Zubble::AfterRestore()
{
    creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
    if (savedLineType != -1 && gCollisionLines) {
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        // Line types outside 0 to 63 give an empty mask, which skips the search and keeps the
        // saved y.
        const uint32_t mask = savedLineType >= 0 && savedLineType < 64 ? LineType_Mask(uint32_t(savedLineType)) : 0u;
        if (mask && CreatureSave_FloorNear(*this, mask, &line, &hx, &hy)) {
            // On a hit the Zubble is put exactly on the line, so floorLine and y agree.
            floorLine = line;
            y = hy.raw();
        }
    }
    savedLineType = 0;
    // The filter limits matches to the four types a target may have; the beast below accepts just
    // the two that the Zubble flees.
    targetId = CreatureSave_Relink(targetId, gCreatureList, [](const GameObject* o) {
        return o->type == uint16_t(ObjectType::Kiv) || o->type == uint16_t(ObjectType::Tessuk) ||
               o->type == uint16_t(ObjectType::Vorsk) || o->type == uint16_t(ObjectType::Skellion);
    });
    beastId = CreatureSave_Relink(beastId, gCreatureList, [](const GameObject* o) {
        return o->type == uint16_t(ObjectType::Vorsk) || o->type == uint16_t(ObjectType::Skellion);
    });
    const int32_t platform = CreatureSave_Relink(platformId, gPlatformList, [](const GameObject*) { return true; });
    // Cleared before the lookup so that platformId is set only together with AddRider. A platform
    // that cannot be found leaves the Zubble riding none.
    platformId = -1;
    if (platform != -1) {
        if (Platform* p = Platform_FromId(platform)) {
            p->AddRider(this);
            platformId = platform;
        }
    }
}
// The last field ends at byte 178; the remaining two bytes of the 180 are the zeros written by the
// fill.
static_assert(SaveLayout_Size<ZubbleSaveRecord>() == kZubbleSaveRecordSize - 2);
