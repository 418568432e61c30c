// The beast's 120-byte quick-save record and its rebuild from it. A record that names no beast record of the
// path, or whose values are out of range, makes nothing or is brought into range.
#include "creatures/skellion/Skellion.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/ObjectType.h"
#include "engine/input/PadInput.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/state/SaveRecordFields.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
// Far beyond any level and any speed, well inside 16.16 arithmetic.
constexpr int32_t kRestoreReach = 0x30000000;
constexpr int32_t kRestoreSpeed = 0x400000;

using SaveRecordFields::Get16;
using SaveRecordFields::Get32;
using SaveRecordFields::Put16;
using SaveRecordFields::Put32;

int32_t OriginalIdOf(int32_t id)
{
    const GameObject* o = id != -1 && gObjectIds ? gObjectIds->Find(id) : nullptr;
    return o ? o->originalId : -1;
}

} // namespace

int32_t Skellion::WriteSaveRecord(uint8_t* b)
{
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    std::fill(b, b + kSkellionSaveRecordSize, uint8_t(0));
    Put16(b, 0, uint16_t(ObjectType::Skellion));
    Put32(b, 4, x);
    Put32(b, 8, y);
    Put32(b, 12, vx);
    Put32(b, 16, vy);
    Put16(b, 20, path);
    Put16(b, 22, level);
    Put32(b, 24, scale);
    Put16(b, 28, red);
    Put16(b, 30, green);
    Put16(b, 32, blue);
    Put16(b, 34, FacesLeft() ? 1 : 0);
    Put16(b, 36, currentMotion);
    Put16(b, 38, anim.frameIndex);
    Put16(b, 40, int16_t(anim.delayCount));
    b[42] = (anim.flags & AnimFlag::Visible) ? 1 : 0;
    b[43] = Has(ObjectFlag::Drawable) ? 1 : 0;
    Put32(b, 44, health);
    Put16(b, 48, currentMotion);
    Put16(b, 50, nextMotion);
    Put16(b, 52, lastFloorY / kFixedOne);
    Put16(b, 54, floorLine ? floorLine->type : -1);
    Put32(b, 60, recordId);
    Put32(b, 64, OriginalIdOf(meatId));
    Put32(b, 68, OriginalIdOf(webStrandId));
    Put32(b, 72, OriginalIdOf(targetId));
    Put32(b, 76, OriginalIdOf(pullRingId));
    Put32(b, 80, brain >= 0 && brain < SkellionBrain::Count ? brain : 0);
    Put16(b, 88, brainSubState);
    Put32(b, 92, brainTimer);
    Put32(b, 96, idleTimer);
    Put32(b, 100, fallDrag);
    Put32(b, 104, chaseUntil);
    Put16(b, 108, possessedLevel);
    Put16(b, 110, possessedPath);
    Put16(b, 112, possessedCamera);
    Put16(b, 114, Input_ToRecordedBits(bufferedInput));
    Put16(b, 116, afterAnswerState);
    uint16_t bits = 0;
    bits |= gControlledCharacter == this ? 0x01 : 0;
    bits |= (skellionFlags & SkellionFlag::RestorePending) ? 0x02 : 0;
    bits |= (skellionFlags & SkellionFlag::FrameActionDone) ? 0x04 : 0;
    bits |= (skellionFlags & SkellionFlag::ChantHeld) ? 0x08 : 0;
    bits |= (skellionFlags & SkellionFlag::Awakened) ? 0x10 : 0;
    bits |= (skellionFlags & SkellionFlag::Chosen) ? 0x20 : 0;
    bits |= (creatureFlags & CreatureFlag::Possessable) ? 0x40 : 0;
    Put16(b, 118, bits);
    return kSkellionSaveRecordSize;
}

int32_t Skellion_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kSkellionSaveRecordSize) || LoadLE16(b) != uint16_t(ObjectType::Skellion)) {
        return kSkellionSaveRecordSize;
    }
    const auto id = MapRecordId(uint32_t(Get32(b, 60)));
    MapRecord record = gPathData && gPathData->IsBound() ? gPathData->RecordFromId(id) : MapRecord();
    if (!record || record.type() != MapRecordType::Skellion) {
        return kSkellionSaveRecordSize;
    }
    if (!ResourceHeap_Find(kAnim, kSkellionFirstAnim, 0, 0) && gResourceLoader) {
        gResourceLoader->RequestFile("SKELLION.BND", nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
    }
    auto* s = new (std::nothrow) Skellion(record, id);
    if (!s) {
        return kSkellionSaveRecordSize;
    }
    const uint16_t bits = LoadLE16(b + 118);
    if (bits & 0x01) {
        gControlledCharacter = s;
        s->creatureFlags |= CreatureFlag::Possessed;
    }
    s->floorLine = nullptr;
    s->currentRecord = MapRecord();
    s->x = std::clamp(Get32(b, 4), -kRestoreReach, kRestoreReach);
    s->y = std::clamp(Get32(b, 8), -kRestoreReach, kRestoreReach);
    s->vx = std::clamp(Get32(b, 12), -kRestoreSpeed, kRestoreSpeed);
    s->vy = std::clamp(Get32(b, 16), -kRestoreSpeed, kRestoreSpeed);
    s->fallDrag = std::clamp(Get32(b, 100), 0, kFixedOne);
    s->path = Get16(b, 20);
    s->level = Get16(b, 22);
    s->scale = Get32(b, 24) == kFixedOne / 2 ? kFixedOne / 2 : kFixedOne;
    s->anim.layer = s->scale == kFixedOne ? 27 : 8;
    s->layer = s->scale == kFixedOne ? 1 : 0;
    s->red = std::clamp<int16_t>(Get16(b, 28), 0, 255);
    s->green = std::clamp<int16_t>(Get16(b, 30), 0, 255);
    s->blue = std::clamp<int16_t>(Get16(b, 32), 0, 255);

    int16_t motion = Get16(b, 36);
    if (motion < 0 || motion >= kSkellionMotionCount) {
        motion = SkellionMotion::Stand;
    }
    s->currentMotion = motion;
    s->UpdateAnimationForMotion();
    SpriteAnim& anim = s->anim;
    const int16_t frames = int16_t(anim.GetFrameCount());
    anim.frameIndex = std::clamp<int16_t>(Get16(b, 38), 0, int16_t(frames > 0 ? frames - 1 : 0));
    anim.delayCount = uint16_t(std::clamp<int16_t>(Get16(b, 40), 0, 255));
    anim.flags = uint16_t(Get16(b, 34) ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    s->flags = uint16_t(b[43] ? s->flags | ObjectFlag::Drawable : s->flags & ~ObjectFlag::Drawable);
    anim.flags = uint16_t(b[42] ? anim.flags | AnimFlag::Visible : anim.flags & ~AnimFlag::Visible);
    if (frames > 0 && anim.frameIndex == frames - 1) {
        anim.state |= AnimState::LastFrame;
    }

    s->health = std::clamp(Get32(b, 44), 0, kFixedOne);
    const int16_t current = Get16(b, 48);
    s->currentMotion = current >= 0 && current < kSkellionMotionCount ? current : motion;
    const int16_t next = Get16(b, 50);
    s->nextMotion = next >= -1 && next < kSkellionMotionCount ? next : int16_t(-1);
    s->lastFloorY = int32_t(Get16(b, 52)) * kFixedOne;
    s->creatureFlags |= CreatureFlag::JustRestored;
    const int16_t lineType = Get16(b, 54);
    s->savedLineType = lineType >= -1 && lineType < 64 ? lineType : int16_t(-1);
    s->meatId = Get32(b, 64);
    s->webStrandId = Get32(b, 68);
    s->targetId = Get32(b, 72);
    s->pullRingId = Get32(b, 76);
    const int32_t brain = Get32(b, 80);
    s->brain = brain >= 0 && brain < SkellionBrain::Count ? int16_t(brain) : int16_t(SkellionBrain::Patrol);
    s->brainSubState = Get16(b, 88);
    s->brainTimer = Get32(b, 92);
    s->idleTimer = Get32(b, 96);
    s->recordId = int32_t(id);
    s->chaseUntil = Get32(b, 104);
    s->possessedLevel = Get16(b, 108);
    s->possessedPath = Get16(b, 110);
    s->possessedCamera = Get16(b, 112);
    s->bufferedInput = Input_FromRecordedBits(LoadLE16(b + 114));
    const int16_t after = Get16(b, 116);
    s->afterAnswerState = after >= -1 && after <= 11 ? after : int16_t(-1);
    uint16_t flags = uint16_t(s->skellionFlags & ~(SkellionFlag::RestorePending | SkellionFlag::FrameActionDone |
                                                   SkellionFlag::ChantHeld | SkellionFlag::Awakened |
                                                   SkellionFlag::Chosen));
    flags |= (bits & 0x02) ? SkellionFlag::RestorePending : 0;
    flags |= (bits & 0x04) ? SkellionFlag::FrameActionDone : 0;
    flags |= (bits & 0x08) ? SkellionFlag::ChantHeld : 0;
    flags |= (bits & 0x10) ? SkellionFlag::Awakened : 0;
    flags |= (bits & 0x20) ? SkellionFlag::Chosen : 0;
    s->skellionFlags = flags;
    // A pending switch takes the frame set's motion at its own frame: nothing else was saved for it.
    s->restoreMotion = s->currentMotion;
    s->restoreFrame = anim.frameIndex;
    s->creatureFlags = uint16_t((bits & 0x40) ? s->creatureFlags | CreatureFlag::Possessable
                                              : s->creatureFlags & ~CreatureFlag::Possessable);
    return kSkellionSaveRecordSize;
}
