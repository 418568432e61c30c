// The executive's 144-byte quick-save record, its rebuild from it, and the fix-ups of its first update after.
#include "creatures/morbath/MorbathSave.h"
#include "creatures/morbath/Morbath.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/ObjectType.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"

#include <algorithm>
#include <new>

namespace {

// Packs a live executive into a flat byte record and builds a new one from such a record. Writing
// gathers the shared creature header and the executive's own fields into one struct, then lays
// that out as bytes. Restoring opens the record, loads the art if it is absent, constructs the
// object and overwrites what the constructor set. The floor line, kept as a line type, and the
// fade, kept as an original id, wait for AfterRestore to turn them back into live references.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
} // namespace

// Returns the bytes used: the full record size, or 0 with the buffer untouched when the executive
// is dead.
int32_t Morbath::WriteSaveRecord(uint8_t* b)
{
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    MorbathSaveRecord r;
    r.header = CreatureSaveHeader_Of(*this, ObjectType::Morbath);
    // Saved again before its first update, it keeps the floor it has yet to find.
    if (creatureFlags & CreatureFlag::JustRestored) {
        r.header.footing.floorLine = savedLineType;
    }
    r.controlled = gControlledCharacter == this ? 1 : 0;
    r.recordId = recordId;
    // An index outside the brain table is stored as 0, so the record holds a value that
    // Morbath_Restore accepts.
    r.brain = brain >= 0 && brain < MorbathBrain::Count ? brain : 0;
    r.brainSubState = brainSubState;
    r.brainTimer = brainTimer;
    r.drag = drag;
    r.chantLatch = chantLatch;
    r.possessLevel = possessLevel;
    r.possessPath = possessPath;
    r.possessCamera = possessCamera;
    r.pendingVoice = pendingVoice;
    r.reserved = reserved;
    r.lastY = lastY;
    r.chatCooldown = chatCooldown;
    r.turnCooldown = turnCooldown;
    r.lastSeenFrame = lastSeenFrame;
    r.callFlag = callFlag;
    r.hitTimer = hitTimer;
    r.knockTimer = knockTimer;
    r.fade = CreatureSave_OriginalIdOf(fadeId);
    r.possessable = (creatureFlags & CreatureFlag::Possessable) ? 1 : 0;
    r.objectType = type;
    SaveLayout_Write(r, b);
    return kMorbathSaveRecordSize;
}

// Each path returns the full record size, even when nothing is built, so the result does not tell
// success from failure.
int32_t Morbath_Restore(const uint8_t* b, size_t size)
{
    // An executive saved on another path (taken across while steered) has no record here: it is not rebuilt.
    const auto saved =
        CreatureSave_Open(b, size, kMorbathSaveRecordSize, &MorbathSaveRecord::recordId, {MapRecordType::Morbath});
    if (!saved) {
        return kMorbathSaveRecordSize;
    }
    const MorbathSaveRecord& r = saved->fields;
    const uint32_t animId = Morbath_LevelAnim();
    // The request must be finished before the object is constructed, hence the wait until the
    // loader is idle.
    if (!ResourceHeap_Find(kAnim, animId, 0, 0) && gResourceLoader) {
        gResourceLoader->RequestFile(Morbath_LevelBundle(), nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
    }
    auto* m = new (std::nothrow) Morbath(saved->record, saved->id);
    if (!m) {
        return kMorbathSaveRecordSize;
    }
    if (m->Has(ObjectFlag::ConstructionFailed)) {
        return kMorbathSaveRecordSize;
    }
    const CreatureSaveHeader& h = r.header;
    m->originalId = h.originalId;
    if (r.controlled) {
        gControlledCharacter = m;
        m->creatureFlags |= CreatureFlag::Possessed;
    }
    m->currentRecord = MapRecord();
    m->floorLine = nullptr;
    CreaturePlace_Restore(h.place, *m);
    m->drag = std::clamp(r.drag, 0, kFixedOne);
    // A saved scale of 0 becomes 0x800, so a bad record cannot shrink the executive to nothing.
    m->scale = std::clamp(h.place.scale, 0x800, kFixedOne);
    m->red = m->lastTint[0] = h.picture.red;
    m->green = m->lastTint[1] = h.picture.green;
    m->blue = m->lastTint[2] = h.picture.blue;

    // The motion's frames come first, because the saved frame is restored against this animation's
    // frame count.
    m->SetMotionAnim(h.picture.motion, 0);
    CreaturePicture_RestoreFrame(h.picture, *m, int16_t(m->anim.GetFrameCount()), 0, 255);
    m->health = h.footing.health;
    const int16_t current = h.footing.currentMotion;
    if (current >= 0 && current < kMorbathMotionCount) {
        m->currentMotion = current;
    }
    CreatureFooting_Restore(h.footing, *m, kMorbathMotionCount);
    m->recordId = r.recordId;
    const int32_t brain = r.brain;
    m->brain = brain >= 0 && brain < MorbathBrain::Count ? int16_t(brain) : int16_t(MorbathBrain::Calm);
    m->brainSubState = r.brainSubState;
    m->brainTimer = r.brainTimer;
    m->chantLatch = r.chantLatch;
    m->possessLevel = r.possessLevel;
    m->possessPath = r.possessPath;
    m->possessCamera = r.possessCamera;
    const int16_t voice = r.pendingVoice;
    // Voices 0 to 11 are kept; others, such as 12 or -1, become kMorbathNoVoice. The test runs
    // before the narrowing, as 256 cast to uint8_t would pass for voice 0.
    m->pendingVoice = voice >= 0 && voice <= 11 ? uint8_t(voice) : kMorbathNoVoice;
    m->reserved = r.reserved;
    m->lastY = std::clamp(r.lastY, -kCreatureRestoreReach, kCreatureRestoreReach);
    m->chatCooldown = r.chatCooldown;
    m->turnCooldown = r.turnCooldown;
    m->lastSeenFrame = r.lastSeenFrame;
    m->callFlag = r.callFlag;
    m->hitTimer = r.hitTimer;
    m->knockTimer = r.knockTimer;
    // Still an original id here; AfterRestore looks up the live one.
    m->fadeId = r.fade;
    if (r.possessable) {
        m->creatureFlags |= CreatureFlag::Possessable;
    } else {
        m->creatureFlags &= uint16_t(~CreatureFlag::Possessable);
    }
    m->type = r.objectType == uint16_t(ObjectType::None) ? r.objectType : uint16_t(ObjectType::Morbath);
    return kMorbathSaveRecordSize;
}

// The last field starts at 142 and takes two bytes, which gives 144.
static_assert(SaveLayout_Size<MorbathSaveRecord>() == kMorbathSaveRecordSize);

void Morbath::AfterRestore()
{
    creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
    floorLine = nullptr;
    if (savedLineType >= 0 && savedLineType < 256 && gCollisionLines) {
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        // Looks only for lines of the saved type and moves the executive onto the point found. On
        // a miss it keeps its place and has no floor line.
        if (CreatureSave_FloorNear(*this, LineType_Mask(uint32_t(savedLineType)), &line, &hx, &hy)) {
            floorLine = line;
            x = hx.raw();
            y = hy.raw();
            if (line->type == 32 || line->type == 36) {
                CreatureSave_BoardPlatformUnder(*this);
            }
        }
    }
    // -1 means no fade and is passed through without a lookup.
    fadeId = fadeId == -1 ? -1 : GameObject::FindIdByOriginalId(fadeId);
}
