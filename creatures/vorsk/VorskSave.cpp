// The Vorsk's 160-byte quick-save record, its rebuild from it, and the fix-ups of its first update after that.
#include "creatures/vorsk/Vorsk.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Math.h"
#include "engine/input/PadInput.h"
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

int32_t OriginalIdOf(const GameObject* o)
{
    return o ? o->originalId : -1;
}

// The live id of the creature made with that original id whose type passes the test; -1 when none.
template <typename Accept> int32_t Relink(int32_t originalId, Accept accept)
{
    if (originalId == -1 || !gCreatureList) {
        return -1;
    }
    for (int16_t i = 0; i < gCreatureList->count; ++i) {
        auto* c = static_cast<Creature*>(gCreatureList->items[i]);
        if (!c) {
            break;
        }
        if (c->originalId == originalId && !c->Has(ObjectFlag::Dead) && accept(c)) {
            return c->id;
        }
    }
    return -1;
}

} // namespace

int32_t Vorsk::WriteSaveRecord(uint8_t* b)
{
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    Put16(b, 0, uint16_t(ObjectType::Vorsk));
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
    Put16(b, 56, lastFloorY >> 16);
    Put16(b, 58, floorLine ? floorLine->type : -1);
    b[64] = Controlled() ? 1 : 0;
    Put32(b, 68, recordId);
    Put32(b, 72, brain);
    Put16(b, 80, brainSubState);
    Put32(b, 84, OriginalIdOf(Prey()));
    Put32(b, 88, OriginalIdOf(Rival()));
    Put32(b, 92, brainTimer);
    Put32(b, 96, chantTimer);
    Put32(b, 100, slideDeceleration);
    Put16(b, 104, animResource);
    Put32(b, 108, giveUpTime);
    Put32(b, 112, pounceTime);
    Put32(b, 116, lastCallTime);
    Put32(b, 120, voiceHandle);
    Put16(b, 124, chantLock);
    Put16(b, 126, possessLevel);
    Put16(b, 128, possessPath);
    Put16(b, 130, possessCamera);
    Put16(b, 132, recordedPadBits);
    Put32(b, 136, creationFrame);
    Put16(b, 140, charged);
    Put16(b, 142, wordsAnswered);
    Put32(b, 144, xBeforeStep);
    Put32(b, 148, yBeforeStep);
    Put16(b, 152, heardWord);
    Put16(b, 154, savedValues[0]);
    Put16(b, 156, savedValues[1]);
    Put16(b, 158, vorskFlags & 0x3F);
    return kVorskSaveRecordSize;
}

int32_t Vorsk_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kVorskSaveRecordSize)) {
        return kVorskSaveRecordSize;
    }
    const auto id = MapRecordId(uint32_t(Get32(b, 68)));
    MapRecord record = gPathData && gPathData->IsBound() ? gPathData->RecordFromId(id) : MapRecord();
    if (!record || (record.type() != MapRecordType::Vorsk && record.type() != MapRecordType::VorskSpawner)) {
        return kVorskSaveRecordSize;
    }
    if (!ResourceHeap_Find(kAnim, kVorskSlotAnims[0], 0, 0) && gResourceLoader) {
        gResourceLoader->RequestFile(kVorskFile, nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
    }
    auto* v = new (std::nothrow) Vorsk(record, id, 0);
    if (!v) {
        return kVorskSaveRecordSize;
    }
    v->fromSpawner = record.type() == MapRecordType::VorskSpawner;
    v->originalId = Get32(b, 4);
    v->updateDelay = 0;
    v->x = std::clamp(Get32(b, 8), -kRestoreReach, kRestoreReach);
    v->y = std::clamp(Get32(b, 12), -kRestoreReach, kRestoreReach);
    v->vx = std::clamp(Get32(b, 16), -kRestoreSpeed, kRestoreSpeed);
    v->vy = std::clamp(Get32(b, 20), -kRestoreSpeed, kRestoreSpeed);
    v->path = Get16(b, 24);
    v->level = Get16(b, 26);
    v->scale = std::clamp(Get32(b, 28), 0, kFixedOne);
    v->red = std::clamp<int16_t>(Get16(b, 32), 0, 255);
    v->green = std::clamp<int16_t>(Get16(b, 34), 0, 255);
    v->blue = std::clamp<int16_t>(Get16(b, 36), 0, 255);

    const int16_t motion = Get16(b, 40);
    v->currentMotion = motion >= 0 && motion < kVorskMotionCount ? motion : int16_t(VorskMotion::Idle);
    v->UpdateAnimationForMotion();
    SpriteAnim& anim = v->anim;
    const int16_t frames = int16_t(anim.GetFrameCount());
    anim.frameIndex = std::clamp<int16_t>(Get16(b, 42), 0, int16_t(frames > 0 ? frames - 1 : 0));
    anim.delayCount = uint16_t(std::max<int16_t>(0, Get16(b, 44)));
    anim.flags = uint16_t(Get16(b, 38) ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    anim.flags = uint16_t(b[46] ? anim.flags | AnimFlag::Visible : anim.flags & ~AnimFlag::Visible);
    v->flags = uint16_t(b[47] ? v->flags | ObjectFlag::Drawable : v->flags & ~ObjectFlag::Drawable);
    if (frames > 0 && anim.frameIndex == frames - 1) {
        anim.state |= AnimState::LastFrame;
    }
    v->health = Get32(b, 48);
    const int16_t next = Get16(b, 54);
    v->nextMotion = next >= -1 && next < kVorskMotionCount ? next : int16_t(-1);
    v->lastFloorY = Get16(b, 56) * kFixedOne;
    v->savedLineType = Get16(b, 58);
    v->floorLine = nullptr;
    v->currentRecord = nullptr;
    v->creatureFlags |= CreatureFlag::JustRestored;
    if (b[64]) {
        gControlledCharacter = v;
        v->creatureFlags |= CreatureFlag::Possessed;
    }
    const int32_t brain = Get32(b, 72);
    v->brain = brain >= 0 && brain < VorskBrain::Count ? int16_t(brain) : int16_t(VorskBrain::Patrol);
    if (v->brain == VorskBrain::Possessed && !b[64]) {
        v->brain = VorskBrain::Patrol; // the pad is the hero's: nothing drives it
    }
    v->brainSubState = std::clamp<int16_t>(Get16(b, 80), 0, 16);
    // Original ids until the first update finds them again.
    v->preyId = Get32(b, 84);
    v->rivalId = Get32(b, 88);
    v->brainTimer = Get32(b, 92);
    v->chantTimer = Get32(b, 96);
    v->slideDeceleration = std::clamp(Get32(b, 100), 0, kFixedOne);
    v->giveUpTime = Get32(b, 108);
    v->pounceTime = Get32(b, 112);
    v->lastCallTime = Get32(b, 116);
    // Voice masks of the saved game mean other voices now: nothing is held.
    v->voiceHandle = 0;
    v->chantLock = Get16(b, 124);
    v->possessLevel = Get16(b, 126);
    v->possessPath = Get16(b, 128);
    v->possessCamera = Get16(b, 130);
    v->recordedPadBits = LoadLE16(b + 132);
    v->creationFrame = Get32(b, 136);
    v->charged = Get16(b, 140) ? 1 : 0;
    v->wordsAnswered = std::clamp<int16_t>(Get16(b, 142), 0, v->maxAnswers);
    v->xBeforeStep = std::clamp(Get32(b, 144), -kRestoreReach, kRestoreReach);
    v->yBeforeStep = std::clamp(Get32(b, 148), -kRestoreReach, kRestoreReach);
    v->heardWord = Get16(b, 152);
    v->savedValues[0] = Get16(b, 154);
    v->savedValues[1] = Get16(b, 156);
    v->vorskFlags = uint16_t((v->vorskFlags & ~0x3Fu) | (LoadLE16(b + 158) & 0x3Fu));
    return kVorskSaveRecordSize;
}

void Vorsk::AfterRestore()
{
    creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
    if (savedLineType != -1 && gCollisionLines) {
        CollisionLine* line = nullptr;
        int32_t hx = 0, hy = 0;
        const uint32_t mask = savedLineType >= 0 && savedLineType < 32 ? LineType_Mask(uint32_t(savedLineType)) : 0u;
        if (mask && gCollisionLines->Raycast(Fx16(x), Fx16(y - 20 * kFixedOne), Fx16(x), Fx16(y + 20 * kFixedOne),
                                             &line, &hx, &hy, mask)) {
            floorLine = line;
            y = hy;
            if (line->type == 32 || line->type == 36) {
                BoardPlatform();
            }
        }
    }
    savedLineType = -1;
    preyId = Relink(preyId, [](const Creature* c) {
        return c->type == uint16_t(ObjectType::Kiv) || c->type == uint16_t(ObjectType::Tessuk) ||
               c->type == uint16_t(ObjectType::TessukRecord) || c->type == uint16_t(ObjectType::Vorsk) ||
               c->type == kVorskExtraPreyType;
    });
    rivalId = Relink(rivalId, [](const Creature* c) { return c->type == uint16_t(ObjectType::Vorsk); });
}
