// The guard's 164-byte quick-save record, its rebuild from it, and the fix-ups of its first update after that.
#include "creatures/grel/Grel.h"

#include "PSXEmu/ByteReader.h"
#include "effects/PaletteFlash.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/core/ObjectType.h"
#include "engine/input/PadInput.h"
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

// The colours a palette flash attached to the guard keeps to give back: those are the guard's own.
bool FlashColours(const Grel* g, int16_t out[3])
{
    for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
        const auto* o = static_cast<const GameObject*>(gObjectList->items[i]);
        const auto* flash = o->type == uint16_t(ObjectType::PaletteFlash) ? dynamic_cast<const PaletteFlash*>(o)
                                                                            : nullptr;
        if (flash && flash->target == g->id) {
            out[0] = flash->savedRed;
            out[1] = flash->savedGreen;
            out[2] = flash->savedBlue;
            return true;
        }
    }
    return false;
}

} // namespace

int32_t Grel::WriteSaveRecord(uint8_t* b)
{
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    Put16(b, 0, uint16_t(ObjectType::Grel));
    Put32(b, 4, x);
    Put32(b, 8, y);
    Put32(b, 12, vx);
    Put32(b, 16, vy);
    Put16(b, 20, path);
    Put16(b, 22, level);
    Put32(b, 24, scale);
    Put16(b, 28, layer);
    int16_t colours[3] = {red, green, blue};
    if (creatureFlags & CreatureFlag::ColourOverridden) {
        FlashColours(this, colours);
    }
    Put16(b, 30, colours[0]);
    Put16(b, 32, colours[1]);
    Put16(b, 34, colours[2]);
    Put16(b, 36, FacesLeft() ? 1 : 0);
    Put16(b, 38, currentMotion);
    Put16(b, 40, anim.frameIndex);
    Put16(b, 42, int16_t(anim.delayCount));
    b[44] = (anim.flags & AnimFlag::Visible) ? 1 : 0;
    b[45] = Has(ObjectFlag::Drawable) ? 1 : 0;
    Put32(b, 48, health);
    Put16(b, 52, currentMotion);
    Put16(b, 54, nextMotion);
    Put16(b, 56, lastFloorY / kFixedOne);
    Put16(b, 58, floorLine ? floorLine->type : -1);
    b[64] = gControlledCharacter == this ? 1 : 0;
    Put16(b, 66, brainSubState);
    Put16(b, 68, voicePitch);
    Put32(b, 72, brainTimer);
    Put16(b, 76, switchPending);
    Put16(b, 78, stepLatch);
    Put16(b, 80, Input_ToRecordedBits(pendingInput));
    Put32(b, 84, motionTimer);
    Put32(b, 88, deceleration);
    Put32(b, 92, recordId);
    Put16(b, 96, animSet);
    Put16(b, 98, deathMotion);
    Put32(b, 100, patrolLeft);
    Put32(b, 104, patrolRight);
    for (size_t i = 0; i < 3; ++i) {
        Put16(b, 108 + i * 2, reserved[i]);
    }
    Put16(b, 114, possessLevel);
    Put16(b, 116, possessPath);
    Put16(b, 118, possessCamera);
    Put32(b, 120, burstFrame);
    Put32(b, 124, fallOverFrame);
    Put32(b, 128, brain >= 0 && brain < GrelBrain::Count ? brain : 0);
    Put32(b, 136, 0);
    Put32(b, 140, shotCount);
    Put16(b, 144, keepInView);
    Put16(b, 146, sawGrel);
    const GameObject* commander = gObjectIds && commanderId ? gObjectIds->Find(commanderId) : nullptr;
    Put32(b, 148, commander ? commander->originalId : -1);
    Put16(b, 152, scriptNext);
    Put16(b, 154, followIdleCount);
    Put16(b, 156, reserved[3]);
    Put16(b, 158, scriptRow);
    Put16(b, 160, scriptStep);
    const uint16_t keep = uint16_t(LoadLE16(b + 162) & 1u);
    Put16(b, 162, uint16_t(keep | ((commandFlags & 0xFu) << 1)));
    return kGrelSaveRecordSize;
}

int32_t Grel_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kGrelSaveRecordSize)) {
        return kGrelSaveRecordSize;
    }
    const auto id = MapRecordId(uint32_t(Get32(b, 92)));
    // A guard saved on another path (a possessed one taken across) has no record here: it is not rebuilt, and
    // the pad stays with the hero.
    MapRecord record = gPathData && gPathData->IsBound() ? gPathData->RecordFromId(id) : MapRecord();
    if (!record || (record.type() != MapRecordType::Grel && record.type() != MapRecordType::GrelSpawner &&
                    record.type() != MapRecordType::GrelLocker)) {
        return kGrelSaveRecordSize;
    }
    const GrelRecord fields = RecordLayout_Read<GrelRecord>(record);
    for (const GrelSlotDef& def : kGrelSlots) {
        if (!def.animId || !def.file || (def.unlessBits & fields.unneededAnims)) {
            continue;
        }
        if (!ResourceHeap_Find(kAnim, def.animId, 0, 0) && gResourceLoader) {
            gResourceLoader->RequestFile(def.file, nullptr, 0, nullptr, 0);
            gResourceLoader->WaitUntilIdle(0);
        }
    }
    auto* g = new (std::nothrow) Grel(record, id);
    if (!g) {
        return kGrelSaveRecordSize;
    }
    if (b[64]) {
        gControlledCharacter = g;
        g->creatureFlags |= CreatureFlag::Possessed;
    }
    g->currentRecord = nullptr;
    g->floorLine = nullptr;
    g->x = std::clamp(Get32(b, 4), -kRestoreReach, kRestoreReach);
    g->y = std::clamp(Get32(b, 8), -kRestoreReach, kRestoreReach);
    g->vx = std::clamp(Get32(b, 12), -kRestoreSpeed, kRestoreSpeed);
    g->vy = std::clamp(Get32(b, 16), -kRestoreSpeed, kRestoreSpeed);
    g->path = Get16(b, 20);
    g->level = Get16(b, 22);
    g->scale = std::clamp(Get32(b, 24), kFixedOne / 4, kFixedOne * 2);
    g->anim.layer = g->scale == kFixedOne ? 33 : 14;
    g->layer = Get16(b, 28);
    g->red = g->lastTint[0] = Get16(b, 30);
    g->green = g->lastTint[1] = Get16(b, 32);
    g->blue = g->lastTint[2] = Get16(b, 34);

    int16_t motion = Get16(b, 38);
    if (motion < 0 || motion >= kGrelMotionCount) {
        motion = GrelMotion::Idle;
    }
    g->currentMotion = motion;
    g->UpdateAnimationForMotion();
    SpriteAnim& anim = g->anim;
    const int16_t frames = int16_t(anim.GetFrameCount());
    anim.frameIndex = std::clamp<int16_t>(Get16(b, 40), 0, int16_t(frames > 0 ? frames - 1 : 0));
    anim.delayCount = uint16_t(Get16(b, 42));
    anim.flags = uint16_t(Get16(b, 36) ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    g->flags = uint16_t(b[45] ? g->flags | ObjectFlag::Drawable : g->flags & ~ObjectFlag::Drawable);
    anim.flags = uint16_t(b[44] ? anim.flags | AnimFlag::Visible : anim.flags & ~AnimFlag::Visible);
    if (frames > 0 && anim.frameIndex == frames - 1) {
        anim.state |= AnimState::LastFrame;
    }

    g->health = Get32(b, 48);
    const int16_t current = Get16(b, 52);
    if (current >= 0 && current < kGrelMotionCount) {
        g->currentMotion = current;
    }
    const int16_t next = Get16(b, 54);
    g->nextMotion = next >= -1 && next < kGrelMotionCount ? next : int16_t(-1);
    g->lastFloorY = Get16(b, 56) * kFixedOne;
    g->creatureFlags |= CreatureFlag::JustRestored;
    g->savedLineType = Get16(b, 58);
    g->brainSubState = Get16(b, 66);
    g->voicePitch = Get16(b, 68);
    g->brainTimer = Get32(b, 72);
    g->switchPending = Get16(b, 76);
    g->stepLatch = Get16(b, 78);
    g->pendingInput = Input_FromRecordedBits(LoadLE16(b + 80));
    g->motionTimer = Get32(b, 84);
    g->deceleration = std::clamp(Get32(b, 88), 0, kFixedOne);
    g->recordId = Get32(b, 92);
    g->animSet = std::clamp<int16_t>(Get16(b, 96), 0, int16_t(kGrelResourceSlots - 1));
    const int16_t death = Get16(b, 98);
    g->deathMotion = death >= -1 && death < kGrelMotionCount ? death : int16_t(-1);
    g->patrolLeft = Get32(b, 100);
    g->patrolRight = Get32(b, 104);
    for (size_t i = 0; i < 3; ++i) {
        g->reserved[i] = Get16(b, 108 + i * 2);
    }
    g->possessLevel = Get16(b, 114);
    g->possessPath = Get16(b, 116);
    g->possessCamera = Get16(b, 118);
    g->burstFrame = Get32(b, 120);
    g->fallOverFrame = Get32(b, 124);
    const int32_t brain = Get32(b, 128);
    g->brain = brain >= 0 && brain < GrelBrain::Count ? int16_t(brain) : int16_t(GrelBrain::Patrol);
    g->shotCount = Get32(b, 140);
    g->keepInView = Get16(b, 144);
    g->sawGrel = Get16(b, 146);
    g->commanderId = Get32(b, 148);
    g->scriptNext = Get16(b, 152);
    g->followIdleCount = Get16(b, 154);
    g->reserved[3] = Get16(b, 156);
    g->scriptRow = Get16(b, 158);
    g->scriptStep = Get16(b, 160);
    g->commandFlags = uint16_t((g->commandFlags & ~0xFu) | ((LoadLE16(b + 162) >> 1) & 0xFu));
    gGrelFollowerCount = 0;
    return kGrelSaveRecordSize;
}

void Grel::AfterRestore()
{
    if (savedLineType != -1 && gCollisionLines) {
        CollisionLine* line = nullptr;
        int32_t hx = 0, hy = 0;
        const uint32_t mask = savedLineType >= 0 ? LineType_Mask(uint32_t(savedLineType)) : 0u;
        const bool found = gCollisionLines->Raycast(Fx16(x), Fx16(y - 20 * kFixedOne), Fx16(x),
                                                    Fx16(y + 20 * kFixedOne), &line, &hx, &hy, mask);
        // Platform lines share the floor's mask bit: a platform just above the floor it stood on (a lift at its
        // bottom stop) is passed over for a line of the type it was saved on.
        if (found && savedLineType >= 0 && line->type != savedLineType && hy < y + 20 * kFixedOne) {
            CollisionLine* below = nullptr;
            int32_t bx = 0, by = 0;
            if (gCollisionLines->Raycast(Fx16(x), Fx16(hy + kFixedOne), Fx16(x), Fx16(y + 20 * kFixedOne), &below, &bx,
                                         &by, mask) &&
                below->type == savedLineType) {
                line = below;
                hx = bx;
                hy = by;
            }
        }
        if (found) {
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
    commanderId = commanderId == -1 ? 0 : GameObject::FindIdByOriginalId(commanderId);
    if (brain == GrelBrain::FollowCommander) {
        ++gGrelFollowerCount;
    }
    creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
    savedLineType = 0;
}
