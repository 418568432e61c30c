// The guard dog's 120-byte quick-save record, its rebuild from it, and the fix-ups of its first update after.
#include "creatures/brak/Brak.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"

#include <algorithm>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
// Far beyond any level and any speed, well inside 16.16 arithmetic.
constexpr int32_t kRestoreReach = 0x30000000;
constexpr int32_t kRestoreSpeed = 0x400000;

void Put16(uint8_t* b, size_t at, int32_t v)
{
    StoreLE16(b + at, uint16_t(v));
}
void Put32(uint8_t* b, size_t at, int32_t v)
{
    StoreLE32(b + at, uint32_t(v));
}
int16_t Get16(const uint8_t* b, size_t at)
{
    return int16_t(LoadLE16(b + at));
}
int32_t Get32(const uint8_t* b, size_t at)
{
    return int32_t(LoadLE32(b + at));
}

int32_t OriginalIdOf(int32_t objectId)
{
    const GameObject* o = objectId != -1 && gObjectIds ? gObjectIds->Find(objectId) : nullptr;
    return o ? o->originalId : -1;
}

int32_t IdOfOriginal(int32_t originalId)
{
    return originalId == -1 ? -1 : GameObject::FindIdByOriginalId(originalId);
}

// Bits 2-8 of the saved bit word hold these flags in this order.
constexpr uint16_t kSavedFlags[] = {BrakFlag::StepLatch,    BrakFlag::Spare,     BrakFlag::StoppedLeft,
                                    BrakFlag::CountedOut,   BrakFlag::WatchesThrow, BrakFlag::OnCommand,
                                    BrakFlag::Shaken};

void EnsureArt()
{
    for (uint32_t animId : {kBrakAnimIds[0], kBrakAnimIds[3]}) {
        if (!ResourceHeap_Find(kAnim, animId, 0, 0) && gResourceLoader) {
            gResourceLoader->RequestFile(animId == kBrakAnimIds[3] ? kBrakDeathFile : kBrakBundleFile, nullptr, 0,
                                         nullptr, 0);
            gResourceLoader->WaitUntilIdle(0);
        }
    }
}

} // namespace

int32_t Brak::WriteSaveRecord(uint8_t* b)
{
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    Put16(b, 0, uint16_t(ObjectType::Brak));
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
    Put16(b, 38, FacesLeft() ? 1 : 0);
    Put16(b, 40, currentMotion);
    Put16(b, 42, anim.frameIndex);
    Put16(b, 44, int16_t(anim.delayCount));
    b[46] = (anim.flags & AnimFlag::Visible) ? 1 : 0;
    b[47] = Has(ObjectFlag::Drawable) ? 1 : 0;
    Put32(b, 48, health);
    Put16(b, 52, currentMotion);
    Put16(b, 54, nextMotion);
    Put16(b, 56, lastFloorY / kFixedOne);
    Put16(b, 58, floorLine ? floorLine->type : -1);
    Put32(b, 60, platformId);
    Put32(b, 64, recordId);
    Put32(b, 68, OriginalIdOf(targetId));
    Put16(b, 72, brainIndex);
    Put16(b, 74, brainSubState);
    Put32(b, 76, brainTimer);
    Put32(b, 80, deceleration);
    Put32(b, 84, OriginalIdOf(masterId));
    Put16(b, 88, barkLatch);
    Put16(b, 90, barksPending);
    Put16(b, 92, sequenceRow);
    Put16(b, 94, sequenceStep);
    Put16(b, 96, anger);
    Put16(b, 98, leapBudget);
    Put32(b, 100, scratchTime);
    Put32(b, 104, growlTime);
    Put32(b, 108, OriginalIdOf(boneId));
    Put16(b, 112, chaseDelay);
    b[114] = gBrakRandomIndex;
    uint16_t bits = uint16_t((biteLanded & 1) | (gControlledCharacter == this ? 2 : 0));
    for (size_t i = 0; i < std::size(kSavedFlags); ++i) {
        if (brakFlags & kSavedFlags[i]) {
            bits = uint16_t(bits | (4u << i));
        }
    }
    if (brakFlags & BrakFlag::AnswersHeel) {
        bits |= 0x200;
    }
    Put16(b, 116, bits);
    return kBrakSaveRecordSize;
}

int32_t Brak_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kBrakSaveRecordSize)) {
        return kBrakSaveRecordSize;
    }
    const int32_t savedRecordId = Get32(b, 64);
    const uint16_t bits = LoadLE16(b + 116);
    const int32_t x = std::clamp(Get32(b, 8), -kRestoreReach, kRestoreReach);
    const int32_t y = std::clamp(Get32(b, 12), -kRestoreReach, kRestoreReach);
    const int32_t scale = Get32(b, 28) == kFixedOne ? kFixedOne : kFixedOne / 2;
    Brak* d = nullptr;
    if (savedRecordId == kBrakSpawnedRecordId) {
        EnsureArt();
        d = Brak::BrakAtPoint(x, y, scale, int16_t((bits >> 9) & 1), Get16(b, 112));
        if (d) {
            d->originalId = Get32(b, 4);
        }
    } else {
        // A record of another path or of another type (a damaged or foreign save) makes no dog.
        MapRecord record = gPathData && gPathData->IsBound() ? gPathData->RecordFromId(MapRecordId(savedRecordId))
                                                             : MapRecord();
        if (!record || record.type() != MapRecordType::Brak) {
            return kBrakSaveRecordSize;
        }
        EnsureArt();
        d = new (std::nothrow) Brak(record, MapRecordId(savedRecordId), true);
    }
    if (!d || d->Has(ObjectFlag::ConstructionFailed)) {
        return kBrakSaveRecordSize;
    }
    d->currentRecord = MapRecord();
    d->floorLine = nullptr;
    d->platformId = Get32(b, 60);
    d->x = x;
    d->y = y;
    d->vx = std::clamp(Get32(b, 16), -kRestoreSpeed, kRestoreSpeed);
    d->vy = std::clamp(Get32(b, 20), -kRestoreSpeed, kRestoreSpeed);
    d->path = Get16(b, 24);
    d->level = Get16(b, 26);
    d->scale = scale;
    d->red = std::clamp<int16_t>(Get16(b, 32), 0, 255);
    d->green = std::clamp<int16_t>(Get16(b, 34), 0, 255);
    d->blue = std::clamp<int16_t>(Get16(b, 36), 0, 255);
    const int16_t motion = Get16(b, 40);
    d->currentMotion = motion >= 0 && motion < kBrakMotionCount ? motion : int16_t(BrakMotion::Idle);
    d->UpdateAnimationForMotion();
    SpriteAnim& anim = d->anim;
    const int16_t frames = int16_t(anim.GetFrameCount());
    anim.frameIndex = std::clamp<int16_t>(Get16(b, 42), 0, int16_t(frames > 0 ? frames - 1 : 0));
    anim.delayCount = uint16_t(std::max<int16_t>(Get16(b, 44), 0));
    anim.flags = uint16_t(Get16(b, 38) ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    d->flags = uint16_t(b[47] ? d->flags | ObjectFlag::Drawable : d->flags & ~ObjectFlag::Drawable);
    anim.flags = uint16_t(b[46] ? anim.flags | AnimFlag::Visible : anim.flags & ~AnimFlag::Visible);
    if (frames > 0 && anim.frameIndex == frames - 1) {
        anim.state |= AnimState::LastFrame;
    }
    d->health = Get32(b, 48);
    const int16_t next = Get16(b, 54);
    d->nextMotion = next >= -1 && next < kBrakMotionCount ? next : int16_t(-1);
    d->lastFloorY = Get16(b, 56) * kFixedOne;
    d->creatureFlags |= CreatureFlag::JustRestored;
    d->savedLineType = Get16(b, 58);
    d->recordId = savedRecordId;
    d->targetId = Get32(b, 68);
    d->masterId = Get32(b, 84);
    d->boneId = Get32(b, 108);
    const int16_t brain = Get16(b, 72);
    d->brainIndex = brain >= 0 && brain < BrakBrain::Count ? brain : int16_t(BrakBrain::Idle);
    d->brainSubState = Get16(b, 74);
    d->brainTimer = Get32(b, 76);
    d->deceleration = std::clamp(Get32(b, 80), 0, kFixedOne);
    d->barkLatch = Get16(b, 88);
    d->barksPending = Get16(b, 90);
    d->sequenceRow = Get16(b, 92);
    d->sequenceStep = Get16(b, 94);
    d->anger = Get16(b, 96);
    d->leapBudget = Get16(b, 98);
    d->scratchTime = Get32(b, 100);
    d->growlTime = Get32(b, 104);
    d->chaseDelay = Get16(b, 112);
    gBrakRandomIndex = b[114];
    d->biteLanded = int16_t(bits & 1);
    uint16_t restored = uint16_t(d->brakFlags & (BrakFlag::AnswersHeel | BrakFlag::Asleep));
    for (size_t i = 0; i < std::size(kSavedFlags); ++i) {
        if (bits & (4u << i)) {
            restored = uint16_t(restored | kSavedFlags[i]);
        }
    }
    d->brakFlags = restored;
    if (restored & BrakFlag::CountedOut) {
        --gLiveBrakCount;
    }
    return kBrakSaveRecordSize;
}

void Brak::AfterRestore()
{
    creatureFlags = uint16_t(creatureFlags & ~CreatureFlag::JustRestored);
    if (savedLineType != -1 && gCollisionLines) {
        CollisionLine* line = nullptr;
        int32_t hx = 0, hy = 0;
        const uint32_t mask = LineType_Mask(uint32_t(uint16_t(savedLineType)));
        if (gCollisionLines->Raycast(x, y - 20 * kFixedOne, x, y + 20 * kFixedOne, &line, &hx, &hy, mask)) {
            floorLine = line;
            x = hx;
            y = hy;
        }
    }
    savedLineType = 0;
    targetId = IdOfOriginal(targetId);
    masterId = IdOfOriginal(masterId);
    boneId = IdOfOriginal(boneId);
}
