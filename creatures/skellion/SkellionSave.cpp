// The beast's 120-byte quick-save record and its rebuild from it. A record that names no beast record of the
// path, or whose values are out of range, makes nothing or is brought into range.
#include "creatures/skellion/SkellionSave.h"
#include "creatures/skellion/Skellion.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/ObjectType.h"
#include "engine/input/PadInput.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
} // namespace

// Gathers the live state into a record and lays it out in b, which must have room for all 120
// bytes. Returns the bytes written, so a beast flagged Dead gives 0 and leaves b untouched. Other
// objects are named by original id, and Skellion_Restore puts them back in that form.
int32_t Skellion::WriteSaveRecord(uint8_t* b)
{
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    // The layout has no field at bytes 84 to 87 and 90 to 91; clearing first keeps old buffer
    // contents out of them.
    std::fill(b, b + kSkellionSaveRecordSize, uint8_t(0));
    SkellionSaveRecord r;
    r.header = CreatureSaveHeaderNoId_Of(*this, ObjectType::Skellion);
    r.recordId = recordId;
    r.meat = CreatureSave_OriginalIdOf(meatId);
    r.webStrand = CreatureSave_OriginalIdOf(webStrandId);
    r.target = CreatureSave_OriginalIdOf(targetId);
    r.pullRing = CreatureSave_OriginalIdOf(pullRingId);
    r.brain = brain >= 0 && brain < SkellionBrain::Count ? brain : 0;
    r.brainSubState = brainSubState;
    r.brainTimer = brainTimer;
    r.idleTimer = idleTimer;
    r.fallDrag = fallDrag;
    r.chaseUntil = chaseUntil;
    r.possessedLevel = possessedLevel;
    r.possessedPath = possessedPath;
    r.possessedCamera = possessedCamera;
    r.bufferedInput = Input_ToRecordedBits(bufferedInput);
    r.afterAnswerState = afterAnswerState;
    // One bit for each yes-or-no state: a controlled, possessable beast with nothing else set
    // gives 0x01 | 0x40 = 0x41. Skellion_Restore tests the same masks, so the two lists must
    // change together.
    uint16_t bits = 0;
    bits |= gControlledCharacter == this ? 0x01 : 0;
    bits |= (skellionFlags & SkellionFlag::RestorePending) ? 0x02 : 0;
    bits |= (skellionFlags & SkellionFlag::FrameActionDone) ? 0x04 : 0;
    bits |= (skellionFlags & SkellionFlag::ChantHeld) ? 0x08 : 0;
    bits |= (skellionFlags & SkellionFlag::Awakened) ? 0x10 : 0;
    bits |= (skellionFlags & SkellionFlag::Chosen) ? 0x20 : 0;
    bits |= (creatureFlags & CreatureFlag::Possessable) ? 0x40 : 0;
    r.bits = bits;
    SaveLayout_Write(r, b);
    return kSkellionSaveRecordSize;
}

// Returns the record size on every path, so the result does not tell whether a beast was made. The
// checks come first, then the art, the object, its place and picture, and last the brain and
// flags.
int32_t Skellion_Restore(const uint8_t* b, size_t size)
{
    const auto saved =
        CreatureSave_Open(b, size, kSkellionSaveRecordSize, &SkellionSaveRecord::recordId, {MapRecordType::Skellion});
    if (!saved) {
        return kSkellionSaveRecordSize;
    }
    const SkellionSaveRecord& r = saved->fields;
    if (r.header.type != uint16_t(ObjectType::Skellion)) {
        return kSkellionSaveRecordSize;
    }
    // The art is fetched and waited for before the constructor runs. Without a loader the beast is
    // built with whatever the heap holds.
    if (!ResourceHeap_Find(kAnim, kSkellionFirstAnim, 0, 0) && gResourceLoader) {
        gResourceLoader->RequestFile("SKELLION.BND", nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
    }
    auto* s = new (std::nothrow) Skellion(saved->record, saved->id);
    if (!s) {
        return kSkellionSaveRecordSize;
    }
    const CreatureSaveHeaderNoId& h = r.header;
    const uint16_t bits = r.bits;
    if (bits & 0x01) {
        gControlledCharacter = s;
        s->creatureFlags |= CreatureFlag::Possessed;
    }
    s->floorLine = nullptr;
    s->currentRecord = MapRecord();
    CreaturePlace_Restore(h.place, *s);
    s->fallDrag = std::clamp(r.fallDrag, 0, kFixedOne);
    // Only two scales come out of here: exactly half stays half, and every other value becomes
    // full. The layers below follow from the result.
    s->scale = h.place.scale == kFixedOne / 2 ? kFixedOne / 2 : kFixedOne;
    s->anim.layer = s->scale == kFixedOne ? 27 : 8;
    s->layer = s->scale == kFixedOne ? 1 : 0;
    CreaturePicture_RestoreTint(h.picture, *s);

    int16_t motion = h.picture.motion;
    if (motion < 0 || motion >= kSkellionMotionCount) {
        motion = SkellionMotion::Stand;
    }
    // The picture's motion stands in currentMotion while the frame set is chosen and the frame
    // restored, because the frame count must belong to that set. The footing's motion then takes
    // its place, or the picture's stays when that one is out of range.
    s->currentMotion = motion;
    s->UpdateAnimationForMotion();
    CreaturePicture_RestoreFrame(h.picture, *s, int16_t(s->anim.GetFrameCount()), 0, 255);

    s->health = std::clamp(h.footing.health, 0, kFixedOne);
    const int16_t current = h.footing.currentMotion;
    s->currentMotion = current >= 0 && current < kSkellionMotionCount ? current : motion;
    CreatureFooting_Restore(h.footing, *s, kSkellionMotionCount);
    const int16_t lineType = h.footing.floorLine;
    s->savedLineType = lineType >= -1 && lineType < 64 ? lineType : int16_t(-1);
    // These are still original ids; this function does not turn them into live ones.
    s->meatId = r.meat;
    s->webStrandId = r.webStrand;
    s->targetId = r.target;
    s->pullRingId = r.pullRing;
    const int32_t brain = r.brain;
    s->brain = brain >= 0 && brain < SkellionBrain::Count ? int16_t(brain) : int16_t(SkellionBrain::Patrol);
    s->brainSubState = r.brainSubState;
    s->brainTimer = r.brainTimer;
    s->idleTimer = r.idleTimer;
    s->recordId = int32_t(saved->id);
    s->chaseUntil = r.chaseUntil;
    s->possessedLevel = r.possessedLevel;
    s->possessedPath = r.possessedPath;
    s->possessedCamera = r.possessedCamera;
    s->bufferedInput = Input_FromRecordedBits(r.bufferedInput);
    const int16_t after = r.afterAnswerState;
    s->afterAnswerState = after >= -1 && after <= 11 ? after : int16_t(-1);
    // The five saved flags are cleared first, because the constructor may have set some and the
    // lines below only add bits. Other flags keep the constructor's values.
    uint16_t flags =
        uint16_t(s->skellionFlags & ~(SkellionFlag::RestorePending | SkellionFlag::FrameActionDone |
                                      SkellionFlag::ChantHeld | SkellionFlag::Awakened | SkellionFlag::Chosen));
    flags |= (bits & 0x02) ? SkellionFlag::RestorePending : 0;
    flags |= (bits & 0x04) ? SkellionFlag::FrameActionDone : 0;
    flags |= (bits & 0x08) ? SkellionFlag::ChantHeld : 0;
    flags |= (bits & 0x10) ? SkellionFlag::Awakened : 0;
    flags |= (bits & 0x20) ? SkellionFlag::Chosen : 0;
    s->skellionFlags = flags;
    // A pending switch takes the frame set's motion at its own frame: nothing else was saved for it.
    s->restoreMotion = s->currentMotion;
    s->restoreFrame = s->anim.frameIndex;
    s->creatureFlags = uint16_t((bits & 0x40) ? s->creatureFlags | CreatureFlag::Possessable
                                              : s->creatureFlags & ~CreatureFlag::Possessable);
    return kSkellionSaveRecordSize;
}

static_assert(SaveLayout_Size<SkellionSaveRecord>() == kSkellionSaveRecordSize);
