// The guard's 164-byte quick-save record, its rebuild from it, and the fix-ups of its first update after that.
#include "creatures/grel/GrelSave.h"
#include "creatures/grel/Grel.h"

#include "effects/PaletteFlash.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/ObjectType.h"
#include "engine/input/PadInput.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"

#include <algorithm>
#include <new>

namespace {

// Turns a living guard into a fixed-size record and builds a new guard from it in two stages.
// WriteSaveRecord gathers the live state into a GrelSaveRecord and lays that into the caller's
// buffer. Grel_Restore creates the guard from its map record, checks the ranged fields and copies
// the state back, but leaves the floor line empty and commanderId holding an original id.
// AfterRestore then finds the line and swaps in the live id. Restoring a guard zeroes
// gGrelFollowerCount and AfterRestore counts followers up again, so the restores have to come
// before the fix-ups.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
// The colours a palette flash attached to the guard keeps to give back: those are the guard's own.
bool FlashColours(const Grel* g, int16_t out[3])
{
    // The scan ends at the first empty slot, and the first flash aimed at this guard wins.
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        const auto* o = static_cast<const GameObject*>(gObjectList->items[i]);
        const auto* flash =
            o->type == uint16_t(ObjectType::PaletteFlash) ? dynamic_cast<const PaletteFlash*>(o) : nullptr;
        if (flash && flash->target == g->id) {
            out[0] = flash->savedRed;
            out[1] = flash->savedGreen;
            out[2] = flash->savedBlue;
            return true;
        }
    }
    // The output is untouched here, so WriteSaveRecord, which ignores the result, keeps the live
    // colours it put there beforehand.
    return false;
}

} // namespace

// Returns the bytes written, or 0 for a dead guard, whose buffer is left as it was.
int32_t Grel::WriteSaveRecord(uint8_t* b)
{
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    GrelSaveRecord r;
    r.type = uint16_t(ObjectType::Grel);
    r.place = CreaturePlace_Of(*this);
    r.layer = layer;
    r.picture = CreaturePicture_Of(*this);
    int16_t colours[3] = {red, green, blue};
    // While a flash is on, the live colours are its tint; saving them would make that tint the
    // guard's own after a restore.
    if (creatureFlags & CreatureFlag::ColourOverridden) {
        FlashColours(this, colours);
    }
    // Has to follow the assignment of r.picture, which would overwrite these three.
    r.picture.red = colours[0];
    r.picture.green = colours[1];
    r.picture.blue = colours[2];
    r.footing = CreatureFooting_Of(*this);
    r.controlled = gControlledCharacter == this ? 1 : 0;
    r.brainSubState = brainSubState;
    r.voicePitch = voicePitch;
    r.brainTimer = brainTimer;
    r.switchPending = switchPending;
    r.stepLatch = stepLatch;
    r.pendingInput = Input_ToRecordedBits(pendingInput);
    r.motionTimer = motionTimer;
    r.deceleration = deceleration;
    r.recordId = recordId;
    r.animSet = animSet;
    r.deathMotion = deathMotion;
    r.patrolLeft = patrolLeft;
    r.patrolRight = patrolRight;
    r.reserved = {reserved[0], reserved[1], reserved[2]};
    r.possessLevel = possessLevel;
    r.possessPath = possessPath;
    r.possessCamera = possessCamera;
    r.burstFrame = burstFrame;
    r.fallOverFrame = fallOverFrame;
    r.brain = brain >= 0 && brain < GrelBrain::Count ? brain : 0;
    r.shotCount = shotCount;
    r.keepInView = keepInView;
    r.sawGrel = sawGrel;
    // A live id is looked up and stored as the commander's original id; no commander, or one that
    // is no longer found, gives -1.
    const GameObject* commander = gObjectIds && commanderId ? gObjectIds->Find(commanderId) : nullptr;
    r.commander = commander ? commander->originalId : -1;
    r.scriptNext = scriptNext;
    r.followIdleCount = followIdleCount;
    r.reserved3 = reserved[3];
    r.scriptRow = scriptRow;
    r.scriptStep = scriptStep;
    // Bit 0 stays as the buffer holds it; the command flags go above it.
    const uint16_t keep = uint16_t(SaveLayout_Read<GrelSaveRecord>(b).commandBits & 1u);
    // With command flags 5 and bit 0 set in the buffer this gives 0x0B; Grel_Restore shifts right
    // by one and masks to get 5 back. The buffer has to be read before SaveLayout_Write replaces
    // it.
    r.commandBits = uint16_t(keep | ((commandFlags & 0xFu) << 1));
    SaveLayout_Write(r, b);
    return kGrelSaveRecordSize;
}

// Returns the record size on every path, even when no guard is built.
int32_t Grel_Restore(const uint8_t* b, size_t size)
{
    // A guard saved on another path (a possessed one taken across) has no record here: it is not rebuilt, and
    // the pad stays with the hero.
    const auto saved = CreatureSave_Open(b, size, kGrelSaveRecordSize, &GrelSaveRecord::recordId,
                                         {MapRecordType::Grel, MapRecordType::GrelSpawner, MapRecordType::GrelLocker});
    if (!saved) {
        return kGrelSaveRecordSize;
    }
    const GrelSaveRecord& r = saved->fields;
    const GrelRecord fields = RecordLayout_Read<GrelRecord>(saved->record);
    // Requests the animation files not yet in the heap before the guard is built, since choosing
    // its motion and reading the frame count below depend on them. Slots that the map record marks
    // as unneeded are skipped.
    for (const GrelSlotDef& def : kGrelSlots) {
        if (!def.animId || !def.file || (def.unlessBits & fields.unneededAnims)) {
            continue;
        }
        if (!ResourceHeap_Find(kAnim, def.animId, 0, 0) && gResourceLoader) {
            gResourceLoader->RequestFile(def.file, nullptr, 0, nullptr, 0);
            gResourceLoader->WaitUntilIdle(0);
        }
    }
    auto* g = new (std::nothrow) Grel(saved->record, saved->id);
    if (!g) {
        return kGrelSaveRecordSize;
    }
    if (r.controlled) {
        gControlledCharacter = g;
        g->creatureFlags |= CreatureFlag::Possessed;
    }
    g->currentRecord = nullptr;
    g->floorLine = nullptr;
    CreaturePlace_Restore(r.place, *g);
    // The scale is held between a quarter and double size, and the drawing layer is then picked
    // from the clamped value.
    g->scale = std::clamp(r.place.scale, kFixedOne / 4, kFixedOne * 2);
    g->anim.layer = g->scale == kFixedOne ? 33 : 14;
    g->layer = r.layer;
    g->red = g->lastTint[0] = r.picture.red;
    g->green = g->lastTint[1] = r.picture.green;
    g->blue = g->lastTint[2] = r.picture.blue;

    int16_t motion = r.picture.motion;
    if (motion < 0 || motion >= kGrelMotionCount) {
        motion = GrelMotion::Idle;
    }
    // The picture's motion selects the animation first, because the frame count passed to
    // CreaturePicture_RestoreFrame must belong to that animation.
    g->currentMotion = motion;
    g->UpdateAnimationForMotion();
    CreaturePicture_RestoreFrame(r.picture, *g, int16_t(g->anim.GetFrameCount()), INT16_MIN, INT16_MAX);

    g->health = r.footing.health;
    // The footing holds a motion of its own, which replaces currentMotion without choosing the
    // animation again. An index out of range leaves the picture's motion in place.
    const int16_t current = r.footing.currentMotion;
    if (current >= 0 && current < kGrelMotionCount) {
        g->currentMotion = current;
    }
    CreatureFooting_Restore(r.footing, *g, kGrelMotionCount);
    g->brainSubState = r.brainSubState;
    g->voicePitch = r.voicePitch;
    g->brainTimer = r.brainTimer;
    g->switchPending = r.switchPending;
    g->stepLatch = r.stepLatch;
    g->pendingInput = Input_FromRecordedBits(r.pendingInput);
    g->motionTimer = r.motionTimer;
    g->deceleration = std::clamp(r.deceleration, 0, kFixedOne);
    g->recordId = r.recordId;
    g->animSet = std::clamp<int16_t>(r.animSet, 0, int16_t(kGrelResourceSlots - 1));
    const int16_t death = r.deathMotion;
    // Besides a valid motion index, -1 is accepted, and anything else becomes -1.
    g->deathMotion = death >= -1 && death < kGrelMotionCount ? death : int16_t(-1);
    g->patrolLeft = r.patrolLeft;
    g->patrolRight = r.patrolRight;
    for (size_t i = 0; i < r.reserved.size(); ++i) {
        g->reserved[i] = r.reserved[i];
    }
    g->possessLevel = r.possessLevel;
    g->possessPath = r.possessPath;
    g->possessCamera = r.possessCamera;
    g->burstFrame = r.burstFrame;
    g->fallOverFrame = r.fallOverFrame;
    // Checked at full width before narrowing: 65537 cast to 16 bits first would pass as 1.
    const int32_t brain = r.brain;
    g->brain = brain >= 0 && brain < GrelBrain::Count ? int16_t(brain) : int16_t(GrelBrain::Patrol);
    g->shotCount = r.shotCount;
    g->keepInView = r.keepInView;
    g->sawGrel = r.sawGrel;
    // Still an original id here; AfterRestore resolves it once the other objects can be looked up.
    g->commanderId = r.commander;
    g->scriptNext = r.scriptNext;
    g->followIdleCount = r.followIdleCount;
    g->reserved[3] = r.reserved3;
    g->scriptRow = r.scriptRow;
    g->scriptStep = r.scriptStep;
    g->commandFlags = uint16_t((g->commandFlags & ~0xFu) | ((r.commandBits >> 1) & 0xFu));
    gGrelFollowerCount = 0;
    return kGrelSaveRecordSize;
}

static_assert(SaveLayout_Size<GrelSaveRecord>() == kGrelSaveRecordSize);

// Must run once per restore: a second pass would look up a live id as if it were an original one
// and count a follower twice.
void Grel::AfterRestore()
{
    // A saved line type of -1 leaves the guard without a floor line, at its saved position.
    if (savedLineType != -1 && gCollisionLines) {
        CollisionLine* line = nullptr;
        Fixed16 hx, hy;
        const uint32_t mask = savedLineType >= 0 ? LineType_Mask(uint32_t(savedLineType)) : 0u;
        const bool found = CreatureSave_FloorNear(*this, mask, &line, &hx, &hy);
        // Platform lines share the floor's mask bit: a platform just above the floor it stood on (a lift at its
        // bottom stop) is passed over for a line of the type it was saved on.
        if (found && savedLineType >= 0 && line->type != savedLineType && hy.raw() < y + 20 * kFixedOne) {
            CollisionLine* below = nullptr;
            Fixed16 bx, by;
            // The ray starts one unit under the line already found, so as not to hit it again.
            // With a saved y of 400 and a lift at 398 it runs from 399 to 420, and a floor of the
            // saved type at 400 is taken instead.
            if (gCollisionLines->Raycast(Fx16(x), Fx16(hy.raw() + kFixedOne), Fx16(x), Fx16(y + 20 * kFixedOne), &below, &bx,
                                         &by, mask) &&
                below->type == savedLineType) {
                line = below;
                hx = bx;
                hy = by;
            }
        }
        if (found) {
            floorLine = line;
            x = hx.raw();
            y = hy.raw();
            if (line->type == 32 || line->type == 36) {
                CreatureSave_BoardPlatformUnder(*this);
            }
        }
    }
    // -1 becomes 0, the value WriteSaveRecord reads as no commander.
    commanderId = commanderId == -1 ? 0 : GameObject::FindIdByOriginalId(commanderId);
    if (brain == GrelBrain::FollowCommander) {
        ++gGrelFollowerCount;
    }
    creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
    savedLineType = 0;
}
