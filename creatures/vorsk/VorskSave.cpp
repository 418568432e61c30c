// The Vorsk's 160-byte quick-save record, its rebuild from it, and the fix-ups of its first update after that.
#include "creatures/vorsk/VorskSave.h"
#include "creatures/vorsk/Vorsk.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Math.h"
#include "engine/input/PadInput.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"

#include <algorithm>
#include <new>

namespace {

// Turns a living Vorsk into a fixed-size record and builds a new one from such a record. The
// writer gathers the fields in a VorskSaveRecord and lays them out in the buffer; the restore
// constructs a fresh object and bounds many of the loaded values before they are used. Links to
// other creatures go through as original ids, and the floor goes through as a line type. Both stay
// unresolved in the new object until AfterRestore turns them into current ids and a line pointer.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
int32_t OriginalIdOf(const GameObject* o)
{
    return o ? o->originalId : -1;
}

} // namespace

int32_t Vorsk::WriteSaveRecord(uint8_t* b)
{
    // A dead Vorsk leaves the buffer untouched, and the 0 tells the caller that no bytes were
    // written.
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    VorskSaveRecord r;
    r.header = CreatureSaveHeader_Of(*this, ObjectType::Vorsk);
    // Replaces the header's own value. The shift takes a height of -1.5 to -2, where a division
    // would give -1.
    r.header.footing.floorY = int16_t(lastFloorY >> 16); // rounded down, not towards zero
    r.controlled = Controlled() ? 1 : 0;
    r.recordId = recordId;
    r.brain = brain;
    r.brainSubState = brainSubState;
    // Prey() and Rival() give null for a creature that is gone, so a stale id is saved as -1.
    r.prey = OriginalIdOf(Prey());
    r.rival = OriginalIdOf(Rival());
    r.brainTimer = brainTimer;
    r.chantTimer = chantTimer;
    r.slideDeceleration = slideDeceleration;
    r.animResource = animResource;
    r.giveUpTime = giveUpTime;
    r.pounceTime = pounceTime;
    r.lastCallTime = lastCallTime;
    r.voiceHandle = voiceHandle;
    r.chantLock = chantLock;
    r.possessLevel = possessLevel;
    r.possessPath = possessPath;
    r.possessCamera = possessCamera;
    r.recordedPadBits = recordedPadBits;
    r.creationFrame = creationFrame;
    r.charged = charged;
    r.wordsAnswered = wordsAnswered;
    r.xBeforeStep = xBeforeStep;
    r.yBeforeStep = yBeforeStep;
    r.heardWord = heardWord;
    r.savedValues = {savedValues[0], savedValues[1]};
    r.vorskFlags = uint16_t(vorskFlags & 0x3F);
    SaveLayout_Write(r, b);
    return kVorskSaveRecordSize;
}

// Gives the full record size on failure too, so a record that cannot be opened or allocated still
// counts as 160 bytes read.
int32_t Vorsk_Restore(const uint8_t* b, size_t size)
{
    const auto saved = CreatureSave_Open(b, size, kVorskSaveRecordSize, &VorskSaveRecord::recordId,
                                         {MapRecordType::Vorsk, MapRecordType::VorskSpawner});
    if (!saved) {
        return kVorskSaveRecordSize;
    }
    const VorskSaveRecord& r = saved->fields;
    // The file is requested only when the first slot animation is not in the heap, and the wait
    // finishes the load before the constructor runs.
    if (!ResourceHeap_Find(kAnim, kVorskSlotAnims[0], 0, 0) && gResourceLoader) {
        gResourceLoader->RequestFile(kVorskFile, nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
    }
    auto* v = new (std::nothrow) Vorsk(saved->record, saved->id, 0);
    if (!v) {
        return kVorskSaveRecordSize;
    }
    const CreatureSaveHeader& h = r.header;
    v->fromSpawner = saved->record.type() == MapRecordType::VorskSpawner;
    v->originalId = h.originalId;
    v->updateDelay = 0;
    CreaturePlace_Restore(h.place, *v);
    v->scale = std::clamp(h.place.scale, 0, kFixedOne);
    CreaturePicture_RestoreTint(h.picture, *v);

    // The order matters here: the motion selects the animation, and only then does GetFrameCount
    // give the count that RestoreFrame needs. A motion outside the table becomes Idle.
    const int16_t motion = h.picture.motion;
    v->currentMotion = motion >= 0 && motion < kVorskMotionCount ? motion : int16_t(VorskMotion::Idle);
    v->UpdateAnimationForMotion();
    const int16_t frames = int16_t(v->anim.GetFrameCount());
    CreaturePicture_RestoreFrame(h.picture, *v, frames, 0, INT16_MAX);
    v->health = h.footing.health;
    CreatureFooting_Restore(h.footing, *v, kVorskMotionCount);
    v->floorLine = nullptr;
    v->currentRecord = nullptr;
    if (r.controlled) {
        gControlledCharacter = v;
        v->creatureFlags |= CreatureFlag::Possessed;
    }
    const int32_t brain = r.brain;
    v->brain = brain >= 0 && brain < VorskBrain::Count ? int16_t(brain) : int16_t(VorskBrain::Patrol);
    if (v->brain == VorskBrain::Possessed && !r.controlled) {
        v->brain = VorskBrain::Patrol; // the pad is the hero's: nothing drives it
    }
    v->brainSubState = std::clamp<int16_t>(r.brainSubState, 0, 16);
    // Original ids until the first update finds them again.
    v->preyId = r.prey;
    v->rivalId = r.rival;
    v->brainTimer = r.brainTimer;
    v->chantTimer = r.chantTimer;
    v->slideDeceleration = std::clamp(r.slideDeceleration, 0, kFixedOne);
    v->giveUpTime = r.giveUpTime;
    v->pounceTime = r.pounceTime;
    v->lastCallTime = r.lastCallTime;
    // Voice masks of the saved game mean other voices now: nothing is held.
    v->voiceHandle = 0;
    v->chantLock = r.chantLock;
    v->possessLevel = r.possessLevel;
    v->possessPath = r.possessPath;
    v->possessCamera = r.possessCamera;
    v->recordedPadBits = r.recordedPadBits;
    v->creationFrame = r.creationFrame;
    v->charged = r.charged ? 1 : 0;
    // The upper limit is not in the record but comes from the newly built object, so this has to
    // follow construction.
    v->wordsAnswered = std::clamp<int16_t>(r.wordsAnswered, 0, v->maxAnswers);
    v->xBeforeStep = std::clamp(r.xBeforeStep, -kCreatureRestoreReach, kCreatureRestoreReach);
    v->yBeforeStep = std::clamp(r.yBeforeStep, -kCreatureRestoreReach, kCreatureRestoreReach);
    v->heardWord = r.heardWord;
    v->savedValues[0] = r.savedValues[0];
    v->savedValues[1] = r.savedValues[1];
    // Bits 0-5 come from the record and the higher ones stay as the new object has them: 0x141
    // with a saved 0x05 gives 0x145.
    v->vorskFlags = uint16_t((v->vorskFlags & ~0x3Fu) | (r.vorskFlags & 0x3Fu));
    return kVorskSaveRecordSize;
}

// Stops the build when the field layout no longer adds up to the size that both functions return.
static_assert(SaveLayout_Size<VorskSaveRecord>() == kVorskSaveRecordSize);

// Expects preyId and rivalId to hold original ids still, so it must run once per restore, before
// anything looks those creatures up by current id.
void Vorsk::AfterRestore()
{
    creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
    if (savedLineType != -1 && gCollisionLines) {
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        // A type outside 0 to 31 gives mask 0, which skips the search and leaves floorLine as it
        // was.
        const uint32_t mask = savedLineType >= 0 && savedLineType < 32 ? LineType_Mask(uint32_t(savedLineType)) : 0u;
        if (mask && CreatureSave_FloorNear(*this, mask, &line, &hx, &hy)) {
            floorLine = line;
            // Takes the height of the hit, so that the Vorsk stands on the line just found.
            y = hy.raw();
            if (line->type == 32 || line->type == 36) {
                BoardPlatform();
            }
        }
    }
    // Cleared even when no floor was found, so the search is not repeated.
    savedLineType = -1;
    // Kiv is accepted here although IsPreyType does not list it, because FindPrey picks the hero
    // in a branch of its own.
    preyId = CreatureSave_Relink(preyId, gCreatureList, [](const GameObject* c) {
        return c->type == uint16_t(ObjectType::Kiv) || c->type == uint16_t(ObjectType::Tessuk) ||
               c->type == uint16_t(ObjectType::TessukRecord) || c->type == uint16_t(ObjectType::Vorsk) ||
               c->type == kVorskExtraPreyType;
    });
    rivalId = CreatureSave_Relink(rivalId, gCreatureList,
                                  [](const GameObject* c) { return c->type == uint16_t(ObjectType::Vorsk); });
}
