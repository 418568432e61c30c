// The executive's 144-byte quick-save record, its rebuild from it, and the fix-ups of its first update after.
#include "creatures/morbath/Morbath.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/ObjectType.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/state/SaveRecordFields.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"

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

} // namespace

int32_t Morbath::WriteSaveRecord(uint8_t* b)
{
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    Put16(b, 0, uint16_t(ObjectType::Morbath));
    Put32(b, 4, originalId);
    Put32(b, 8, x);
    Put32(b, 12, y);
    Put32(b, 16, vx);
    Put32(b, 20, vy);
    Put16(b, 24, path);
    Put16(b, 26, level);
    Put32(b, 28, scale);
    Put16(b, 32, red);
    Put16(b, 34, green);
    Put16(b, 36, blue);
    Put16(b, 38, (anim.flags & AnimFlag::FlipX) ? 1 : 0);
    Put16(b, 40, currentMotion);
    Put16(b, 42, anim.frameIndex);
    Put16(b, 44, int16_t(anim.delayCount));
    b[46] = (anim.flags & AnimFlag::Visible) ? 1 : 0;
    b[47] = Has(ObjectFlag::Drawable) ? 1 : 0;
    Put32(b, 48, health);
    Put16(b, 52, currentMotion);
    Put16(b, 54, nextMotion);
    Put16(b, 56, lastFloorY / kFixedOne);
    // Saved again before its first update, it keeps the floor it has yet to find.
    Put16(b, 58, (creatureFlags & CreatureFlag::JustRestored) ? savedLineType : floorLine ? floorLine->type : -1);
    b[64] = gControlledCharacter == this ? 1 : 0;
    Put32(b, 68, recordId);
    Put32(b, 72, brain >= 0 && brain < MorbathBrain::Count ? brain : 0);
    Put16(b, 80, brainSubState);
    Put32(b, 84, brainTimer);
    Put32(b, 88, drag);
    Put16(b, 94, chantLatch);
    Put16(b, 96, possessLevel);
    Put16(b, 98, possessPath);
    Put16(b, 100, possessCamera);
    Put16(b, 102, pendingVoice);
    Put16(b, 104, reserved);
    Put32(b, 108, lastY);
    Put32(b, 112, chatCooldown);
    Put32(b, 116, turnCooldown);
    Put32(b, 120, lastSeenFrame);
    Put16(b, 124, callFlag);
    Put32(b, 128, hitTimer);
    Put32(b, 132, knockTimer);
    const GameObject* fade = gObjectIds && fadeId != -1 ? gObjectIds->Find(fadeId) : nullptr;
    Put32(b, 136, fade ? fade->originalId : -1);
    Put16(b, 140, (creatureFlags & CreatureFlag::Possessable) ? 1 : 0);
    Put16(b, 142, type);
    return kMorbathSaveRecordSize;
}

int32_t Morbath_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kMorbathSaveRecordSize)) {
        return kMorbathSaveRecordSize;
    }
    const auto id = MapRecordId(uint32_t(Get32(b, 68)));
    // An executive saved on another path (taken across while steered) has no record here: it is not rebuilt.
    MapRecord record = gPathData && gPathData->IsBound() ? gPathData->RecordFromId(id) : MapRecord();
    if (!record || record.type() != MapRecordType::Morbath) {
        return kMorbathSaveRecordSize;
    }
    const uint32_t animId = Morbath_LevelAnim();
    if (!ResourceHeap_Find(kAnim, animId, 0, 0) && gResourceLoader) {
        gResourceLoader->RequestFile(Morbath_LevelBundle(), nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
    }
    auto* m = new (std::nothrow) Morbath(record, id);
    if (!m) {
        return kMorbathSaveRecordSize;
    }
    if (m->Has(ObjectFlag::ConstructionFailed)) {
        return kMorbathSaveRecordSize;
    }
    m->originalId = Get32(b, 4);
    if (b[64]) {
        gControlledCharacter = m;
        m->creatureFlags |= CreatureFlag::Possessed;
    }
    m->currentRecord = MapRecord();
    m->floorLine = nullptr;
    m->x = std::clamp(Get32(b, 8), -kRestoreReach, kRestoreReach);
    m->y = std::clamp(Get32(b, 12), -kRestoreReach, kRestoreReach);
    m->vx = std::clamp(Get32(b, 16), -kRestoreSpeed, kRestoreSpeed);
    m->vy = std::clamp(Get32(b, 20), -kRestoreSpeed, kRestoreSpeed);
    m->drag = std::clamp(Get32(b, 88), 0, kFixedOne);
    m->path = Get16(b, 24);
    m->level = Get16(b, 26);
    m->scale = std::clamp(Get32(b, 28), 0x800, kFixedOne);
    m->red = m->lastTint[0] = Get16(b, 32);
    m->green = m->lastTint[1] = Get16(b, 34);
    m->blue = m->lastTint[2] = Get16(b, 36);

    SpriteAnim& anim = m->anim;
    m->SetMotionAnim(Get16(b, 40), 0);
    const int16_t frames = int16_t(anim.GetFrameCount());
    anim.frameIndex = std::clamp<int16_t>(Get16(b, 42), 0, int16_t(frames > 0 ? frames - 1 : 0));
    anim.delayCount = uint16_t(std::clamp<int16_t>(Get16(b, 44), 0, 255));
    anim.flags = uint16_t(Get16(b, 38) ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    m->flags = uint16_t(b[47] ? m->flags | ObjectFlag::Drawable : m->flags & ~ObjectFlag::Drawable);
    anim.flags = uint16_t(b[46] ? anim.flags | AnimFlag::Visible : anim.flags & ~AnimFlag::Visible);
    if (frames > 0 && anim.frameIndex == frames - 1) {
        anim.state |= AnimState::LastFrame;
    }
    m->health = Get32(b, 48);
    const int16_t current = Get16(b, 52);
    if (current >= 0 && current < kMorbathMotionCount) {
        m->currentMotion = current;
    }
    const int16_t next = Get16(b, 54);
    m->nextMotion = next >= -1 && next < kMorbathMotionCount ? next : int16_t(-1);
    m->lastFloorY = Get16(b, 56) * kFixedOne;
    m->creatureFlags |= CreatureFlag::JustRestored;
    m->savedLineType = Get16(b, 58);
    m->recordId = Get32(b, 68);
    const int32_t brain = Get32(b, 72);
    m->brain = brain >= 0 && brain < MorbathBrain::Count ? int16_t(brain) : int16_t(MorbathBrain::Calm);
    m->brainSubState = Get16(b, 80);
    m->brainTimer = Get32(b, 84);
    m->chantLatch = Get16(b, 94);
    m->possessLevel = Get16(b, 96);
    m->possessPath = Get16(b, 98);
    m->possessCamera = Get16(b, 100);
    const int16_t voice = Get16(b, 102);
    m->pendingVoice = voice >= 0 && voice <= 11 ? uint8_t(voice) : kMorbathNoVoice;
    m->reserved = Get16(b, 104);
    m->lastY = std::clamp(Get32(b, 108), -kRestoreReach, kRestoreReach);
    m->chatCooldown = Get32(b, 112);
    m->turnCooldown = Get32(b, 116);
    m->lastSeenFrame = Get32(b, 120);
    m->callFlag = Get16(b, 124);
    m->hitTimer = Get32(b, 128);
    m->knockTimer = Get32(b, 132);
    m->fadeId = Get32(b, 136);
    if (Get16(b, 140)) {
        m->creatureFlags |= CreatureFlag::Possessable;
    } else {
        m->creatureFlags &= uint16_t(~CreatureFlag::Possessable);
    }
    const uint16_t savedType = uint16_t(Get16(b, 142));
    m->type = savedType == uint16_t(ObjectType::None) ? savedType : uint16_t(ObjectType::Morbath);
    return kMorbathSaveRecordSize;
}

void Morbath::AfterRestore()
{
    creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
    floorLine = nullptr;
    if (savedLineType >= 0 && savedLineType < 256 && gCollisionLines) {
        CollisionLine* line = nullptr;
        int32_t hx = 0, hy = 0;
        if (gCollisionLines->Raycast(Fx16(x), Fx16(y - 20 * kFixedOne), Fx16(x), Fx16(y + 20 * kFixedOne), &line, &hx,
                                     &hy, LineType_Mask(uint32_t(savedLineType)))) {
            floorLine = line;
            x = hx;
            y = hy;
            if (line->type == 32 || line->type == 36) {
                ObjectBox box = GetBoundingBox(1);
                box.top = int16_t(box.top + 5);
                box.bottom = int16_t(box.bottom + 5);
                ForEachOverlapping(box, gPlatformList, 1, static_cast<OverlapCallback>(&Creature::TryBoardPlatform));
            }
        }
    }
    fadeId = fadeId == -1 ? -1 : GameObject::FindIdByOriginalId(fadeId);
}
