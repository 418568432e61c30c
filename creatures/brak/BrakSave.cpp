// The guard dog's 120-byte quick-save record, its rebuild from it, and the fix-ups of its first update after.
#include "creatures/brak/BrakSave.h"
#include "creatures/brak/Brak.h"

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
// Turns a saved original id into the id the object has now; -1 stays -1 for no link.
int32_t IdOfOriginal(int32_t originalId)
{
    return originalId == -1 ? -1 : GameObject::FindIdByOriginalId(originalId);
}

// Bits 2-8 of the saved bit word hold these flags in this order.
constexpr uint16_t kSavedFlags[] = {BrakFlag::StepLatch,  BrakFlag::Spare,        BrakFlag::StoppedLeft,
                                    BrakFlag::CountedOut, BrakFlag::WatchesThrow, BrakFlag::OnCommand,
                                    BrakFlag::Shaken};

// Loads the bundle and the death file only where a sample animation of each is absent from the
// heap, and waits for the load, so that the dog built next finds its art in place.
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
    // A dead dog writes nothing and reports a size of 0.
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    BrakSaveRecord r;
    r.header = CreatureSaveHeader_Of(*this, ObjectType::Brak);
    r.platformId = platformId;
    r.recordId = recordId;
    // Links are saved as original ids, which AfterRestore turns back into current ones.
    r.target = CreatureSave_OriginalIdOf(targetId);
    r.brainIndex = brainIndex;
    r.brainSubState = brainSubState;
    r.brainTimer = brainTimer;
    r.deceleration = deceleration;
    r.master = CreatureSave_OriginalIdOf(masterId);
    r.barkLatch = barkLatch;
    r.barksPending = barksPending;
    r.sequenceRow = sequenceRow;
    r.sequenceStep = sequenceStep;
    r.anger = anger;
    r.leapBudget = leapBudget;
    r.scratchTime = scratchTime;
    r.growlTime = growlTime;
    r.bone = CreatureSave_OriginalIdOf(boneId);
    r.chaseDelay = chaseDelay;
    // The index is one global for all dogs, so each restored record sets it again.
    r.randomIndex = gBrakRandomIndex;
    // Bit 0 is the landed bite and bit 1 the player's control; the table fills bits 2 to 8 and
    // AnswersHeel is bit 9. StepLatch with WatchesThrow gives 4 + 64 = 68. Reordering the table
    // would change the meaning of existing saves.
    uint16_t bits = uint16_t((biteLanded & 1) | (gControlledCharacter == this ? 2 : 0));
    for (size_t i = 0; i < std::size(kSavedFlags); ++i) {
        if (brakFlags & kSavedFlags[i]) {
            bits = uint16_t(bits | (4u << i));
        }
    }
    if (brakFlags & BrakFlag::AnswersHeel) {
        bits |= 0x200;
    }
    r.bits = bits;
    SaveLayout_Write(r, b);
    return kBrakSaveRecordSize;
}

// Rebuilds one dog and returns the record size on every path, even when no dog is made. Links and
// floor are left unfinished until AfterRestore.
int32_t Brak_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kBrakSaveRecordSize)) {
        return kBrakSaveRecordSize;
    }
    const BrakSaveRecord r = SaveLayout_Read<BrakSaveRecord>(b);
    const CreatureSaveHeader& h = r.header;
    const int32_t savedRecordId = r.recordId;
    const uint16_t bits = r.bits;
    const int32_t x = std::clamp(h.place.x, -kCreatureRestoreReach, kCreatureRestoreReach);
    const int32_t y = std::clamp(h.place.y, -kCreatureRestoreReach, kCreatureRestoreReach);
    // A dying dog shrinks: any scale up to full size comes back.
    const int32_t scale = std::clamp(h.place.scale, 0, kFixedOne);
    Brak* d = nullptr;
    // A dog that was spawned has no map record to be built from, so it is made at its saved point.
    // Bit 9 supplies the heel flag here; a dog with a record does not read that bit.
    if (savedRecordId == kBrakSpawnedRecordId) {
        EnsureArt();
        d = Brak::BrakAtPoint(x, y, scale, int16_t((bits >> 9) & 1), r.chaseDelay);
        if (d) {
            d->originalId = h.originalId;
        }
    } else {
        // A record of another path or of another type (a damaged or foreign save) makes no dog.
        MapRecord record =
            gPathData && gPathData->IsBound() ? gPathData->RecordFromId(MapRecordId(savedRecordId)) : MapRecord();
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
    d->platformId = r.platformId;
    CreaturePlace_Restore(h.place, *d);
    // Comes after the place is restored, so the clamped scale is the one that stays.
    d->scale = scale;
    CreaturePicture_RestoreTint(h.picture, *d);
    const int16_t motion = h.picture.motion;
    d->currentMotion = motion >= 0 && motion < kBrakMotionCount ? motion : int16_t(BrakMotion::Idle);
    // Must run between setting the motion and restoring the frame: the frame is checked against
    // the frame count of the animation chosen here.
    d->UpdateAnimationForMotion();
    CreaturePicture_RestoreFrame(h.picture, *d, int16_t(d->anim.GetFrameCount()), 0, INT16_MAX);
    d->health = h.footing.health;
    CreatureFooting_Restore(h.footing, *d, kBrakMotionCount);
    d->recordId = savedRecordId;
    // These three hold original ids until AfterRestore runs and must not be looked up as current
    // ids before then.
    d->targetId = r.target;
    d->masterId = r.master;
    d->boneId = r.bone;
    const int16_t brain = r.brainIndex;
    d->brainIndex = brain >= 0 && brain < BrakBrain::Count ? brain : int16_t(BrakBrain::Idle);
    d->brainSubState = r.brainSubState;
    d->brainTimer = r.brainTimer;
    d->deceleration = std::clamp(r.deceleration, 0, kFixedOne);
    d->barkLatch = r.barkLatch;
    d->barksPending = r.barksPending;
    d->sequenceRow = r.sequenceRow;
    d->sequenceStep = r.sequenceStep;
    d->anger = r.anger;
    d->leapBudget = r.leapBudget;
    d->scratchTime = r.scratchTime;
    d->growlTime = r.growlTime;
    d->chaseDelay = r.chaseDelay;
    gBrakRandomIndex = r.randomIndex;
    d->biteLanded = int16_t(bits & 1);
    // Only AnswersHeel and Asleep survive from construction; the other flags come from the saved
    // bits alone.
    uint16_t restored = uint16_t(d->brakFlags & (BrakFlag::AnswersHeel | BrakFlag::Asleep));
    for (size_t i = 0; i < std::size(kSavedFlags); ++i) {
        if (bits & (4u << i)) {
            restored = uint16_t(restored | kSavedFlags[i]);
        }
    }
    d->brakFlags = restored;
    // A dog saved as already counted out must not add to the live count again.
    if (restored & BrakFlag::CountedOut) {
        --gLiveBrakCount;
    }
    return kBrakSaveRecordSize;
}

// The fields fill 118 of the 120 bytes, so adding or resizing a field without changing the record
// size fails the build.
static_assert(SaveLayout_Size<BrakSaveRecord>() == kBrakSaveRecordSize - 2);

// Finishes the restore on the first update, when creatures restored after this dog can be found
// too. It must run once only: the ids are replaced in place, and a second pass would treat current
// ids as original ones.
void Brak::AfterRestore()
{
    creatureFlags = uint16_t(creatureFlags & ~CreatureFlag::JustRestored);
    if (savedLineType != -1 && gCollisionLines) {
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        const uint32_t mask = LineType_Mask(uint32_t(uint16_t(savedLineType)));
        // If no floor is near, floorLine stays null and the next MoveAlongFloor starts a fall.
        if (CreatureSave_FloorNear(*this, mask, &line, &hx, &hy)) {
            floorLine = line;
            x = hx.raw();
            y = hy.raw();
        }
    }
    savedLineType = 0;
    targetId = IdOfOriginal(targetId);
    masterId = IdOfOriginal(masterId);
    boneId = IdOfOriginal(boneId);
}
