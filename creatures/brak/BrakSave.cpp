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
    StoreLE16(b, uint16_t(ObjectType::Brak));
    StoreLE32(b + 4, uint32_t(originalId));
    StoreLE32(b + 8, uint32_t(x));
    StoreLE32(b + 12, uint32_t(y));
    StoreLE32(b + 16, uint32_t(vx));
    StoreLE32(b + 20, uint32_t(vy));
    StoreLE16(b + 24, uint16_t(path));
    StoreLE16(b + 26, uint16_t(level));
    StoreLE32(b + 28, uint32_t(scale));
    StoreLE16(b + 32, uint16_t(red));
    StoreLE16(b + 34, uint16_t(green));
    StoreLE16(b + 36, uint16_t(blue));
    StoreLE16(b + 38, uint16_t(FacesLeft() ? 1 : 0));
    StoreLE16(b + 40, uint16_t(currentMotion));
    StoreLE16(b + 42, uint16_t(anim.frameIndex));
    StoreLE16(b + 44, uint16_t(int16_t(anim.delayCount)));
    b[46] = (anim.flags & AnimFlag::Visible) ? 1 : 0;
    b[47] = Has(ObjectFlag::Drawable) ? 1 : 0;
    StoreLE32(b + 48, uint32_t(health));
    StoreLE16(b + 52, uint16_t(currentMotion));
    StoreLE16(b + 54, uint16_t(nextMotion));
    StoreLE16(b + 56, uint16_t(lastFloorY / kFixedOne));
    StoreLE16(b + 58, uint16_t(floorLine ? floorLine->type : -1));
    StoreLE32(b + 60, uint32_t(platformId));
    StoreLE32(b + 64, uint32_t(recordId));
    StoreLE32(b + 68, uint32_t(OriginalIdOf(targetId)));
    StoreLE16(b + 72, uint16_t(brainIndex));
    StoreLE16(b + 74, uint16_t(brainSubState));
    StoreLE32(b + 76, uint32_t(brainTimer));
    StoreLE32(b + 80, uint32_t(deceleration));
    StoreLE32(b + 84, uint32_t(OriginalIdOf(masterId)));
    StoreLE16(b + 88, uint16_t(barkLatch));
    StoreLE16(b + 90, uint16_t(barksPending));
    StoreLE16(b + 92, uint16_t(sequenceRow));
    StoreLE16(b + 94, uint16_t(sequenceStep));
    StoreLE16(b + 96, uint16_t(anger));
    StoreLE16(b + 98, uint16_t(leapBudget));
    StoreLE32(b + 100, uint32_t(scratchTime));
    StoreLE32(b + 104, uint32_t(growlTime));
    StoreLE32(b + 108, uint32_t(OriginalIdOf(boneId)));
    StoreLE16(b + 112, uint16_t(chaseDelay));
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
    StoreLE16(b + 116, uint16_t(bits));
    return kBrakSaveRecordSize;
}

int32_t Brak_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kBrakSaveRecordSize)) {
        return kBrakSaveRecordSize;
    }
    const int32_t savedRecordId = LoadS32(b + 64);
    const uint16_t bits = LoadLE16(b + 116);
    const int32_t x = std::clamp(LoadS32(b + 8), -kRestoreReach, kRestoreReach);
    const int32_t y = std::clamp(LoadS32(b + 12), -kRestoreReach, kRestoreReach);
    // A dying dog shrinks: any scale up to full size comes back.
    const int32_t scale = std::clamp(LoadS32(b + 28), 0, kFixedOne);
    Brak* d = nullptr;
    if (savedRecordId == kBrakSpawnedRecordId) {
        EnsureArt();
        d = Brak::BrakAtPoint(x, y, scale, int16_t((bits >> 9) & 1), LoadS16(b + 112));
        if (d) {
            d->originalId = LoadS32(b + 4);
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
    d->platformId = LoadS32(b + 60);
    d->x = x;
    d->y = y;
    d->vx = std::clamp(LoadS32(b + 16), -kRestoreSpeed, kRestoreSpeed);
    d->vy = std::clamp(LoadS32(b + 20), -kRestoreSpeed, kRestoreSpeed);
    d->path = LoadS16(b + 24);
    d->level = LoadS16(b + 26);
    d->scale = scale;
    d->red = std::clamp<int16_t>(LoadS16(b + 32), 0, 255);
    d->green = std::clamp<int16_t>(LoadS16(b + 34), 0, 255);
    d->blue = std::clamp<int16_t>(LoadS16(b + 36), 0, 255);
    const int16_t motion = LoadS16(b + 40);
    d->currentMotion = motion >= 0 && motion < kBrakMotionCount ? motion : int16_t(BrakMotion::Idle);
    d->UpdateAnimationForMotion();
    SpriteAnim& anim = d->anim;
    const int16_t frames = int16_t(anim.GetFrameCount());
    anim.frameIndex = std::clamp<int16_t>(LoadS16(b + 42), 0, int16_t(frames > 0 ? frames - 1 : 0));
    anim.delayCount = uint16_t(std::max<int16_t>(LoadS16(b + 44), 0));
    anim.flags = uint16_t(LoadS16(b + 38) ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    d->flags = uint16_t(b[47] ? d->flags | ObjectFlag::Drawable : d->flags & ~ObjectFlag::Drawable);
    anim.flags = uint16_t(b[46] ? anim.flags | AnimFlag::Visible : anim.flags & ~AnimFlag::Visible);
    if (frames > 0 && anim.frameIndex == frames - 1) {
        anim.state |= AnimState::LastFrame;
    }
    d->health = LoadS32(b + 48);
    const int16_t next = LoadS16(b + 54);
    d->nextMotion = next >= -1 && next < kBrakMotionCount ? next : int16_t(-1);
    d->lastFloorY = LoadS16(b + 56) * kFixedOne;
    d->creatureFlags |= CreatureFlag::JustRestored;
    d->savedLineType = LoadS16(b + 58);
    d->recordId = savedRecordId;
    d->targetId = LoadS32(b + 68);
    d->masterId = LoadS32(b + 84);
    d->boneId = LoadS32(b + 108);
    const int16_t brain = LoadS16(b + 72);
    d->brainIndex = brain >= 0 && brain < BrakBrain::Count ? brain : int16_t(BrakBrain::Idle);
    d->brainSubState = LoadS16(b + 74);
    d->brainTimer = LoadS32(b + 76);
    d->deceleration = std::clamp(LoadS32(b + 80), 0, kFixedOne);
    d->barkLatch = LoadS16(b + 88);
    d->barksPending = LoadS16(b + 90);
    d->sequenceRow = LoadS16(b + 92);
    d->sequenceStep = LoadS16(b + 94);
    d->anger = LoadS16(b + 96);
    d->leapBudget = LoadS16(b + 98);
    d->scratchTime = LoadS32(b + 100);
    d->growlTime = LoadS32(b + 104);
    d->chaseDelay = LoadS16(b + 112);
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
        if (gCollisionLines->Raycast(Fx16(x), Fx16(y - 20 * kFixedOne), Fx16(x), Fx16(y + 20 * kFixedOne), &line, &hx,
                                     &hy, mask)) {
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
