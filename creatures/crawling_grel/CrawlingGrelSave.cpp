// The crawling Grel's 128-byte quick-save record and its rebuild from it.
#include "creatures/crawling_grel/CrawlingGrel.h"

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

void LoadIfMissing(uint32_t animId, const char* file)
{
    if (!ResourceHeap_Find(kAnim, animId, 0, 0) && gResourceLoader) {
        gResourceLoader->RequestFile(file, nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
    }
}

} // namespace

int32_t CrawlingGrel::WriteSaveRecord(uint8_t* b)
{
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    Put16(b, 0, uint16_t(ObjectType::CrawlingGrel));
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
    b[64] = gControlledCharacter == this ? 1 : 0;
    Put32(b, 68, recordId);
    Put32(b, 72, brain >= 0 && brain < CrawlingGrelBrain::Count ? brain : 0);
    Put16(b, 80, brainSubState);
    Put32(b, 84, timer);
    Put32(b, 88, drag);
    Put16(b, 94, chantLatch);
    Put16(b, 96, possessLevel);
    Put16(b, 98, possessPath);
    Put16(b, 100, possessCamera);
    Put16(b, 102, voicePitch);
    Put32(b, 104, reserved);
    Put32(b, 108, OriginalIdOf(buttonId));
    Put32(b, 112, OriginalIdOf(reservedId));
    Put32(b, 116, OriginalIdOf(createdId));
    b[120] = pendingSpeech;
    Put16(b, 122, reservedCount);
    Put32(b, 124, speakCooldown);
    return kCrawlingGrelSaveRecordSize;
}

int32_t CrawlingGrel_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kCrawlingGrelSaveRecordSize)) {
        return kCrawlingGrelSaveRecordSize;
    }
    const auto id = MapRecordId(uint32_t(Get32(b, 68)));
    // A crawler saved on another path (a possessed one taken across) has no record here: it is not rebuilt.
    MapRecord record = gPathData && gPathData->IsBound() ? gPathData->RecordFromId(id) : MapRecord();
    if (!record || record.type() != MapRecordType::CrawlingGrel) {
        return kCrawlingGrelSaveRecordSize;
    }
    LoadIfMissing(kCrawlingGrelBodyAnim, "CRAWLGRL.BND");
    LoadIfMissing(kCrawlingGrelBlowAnim, "GRLBLOW.BAN");
    auto* g = new (std::nothrow) CrawlingGrel(record, id);
    if (!g) {
        return kCrawlingGrelSaveRecordSize;
    }
    g->originalId = Get32(b, 4);
    if (b[64]) {
        gControlledCharacter = g;
    }
    g->currentRecord = MapRecord();
    g->floorLine = nullptr;
    g->x = std::clamp(Get32(b, 8), -kRestoreReach, kRestoreReach);
    g->y = std::clamp(Get32(b, 12), -kRestoreReach, kRestoreReach);
    g->vx = std::clamp(Get32(b, 16), -kRestoreSpeed, kRestoreSpeed);
    g->vy = std::clamp(Get32(b, 20), -kRestoreSpeed, kRestoreSpeed);
    g->drag = std::clamp(Get32(b, 88), 0, kFixedOne * 2);
    g->path = Get16(b, 24);
    g->level = Get16(b, 26);
    g->scale = std::clamp(Get32(b, 28), kFixedOne / 8, kFixedOne * 2);
    g->red = g->lastTint[0] = Get16(b, 32);
    g->green = g->lastTint[1] = Get16(b, 34);
    g->blue = g->lastTint[2] = Get16(b, 36);

    const int16_t motion = Get16(b, 40);
    g->SetMotionAnim(motion >= 0 && motion < CrawlingGrelMotion::Count ? motion : int16_t(CrawlingGrelMotion::Idle),
                     0);
    SpriteAnim& anim = g->anim;
    const int16_t frames = int16_t(g->Has(ObjectFlag::Drawable) ? anim.GetFrameCount() : 0);
    anim.frameIndex = std::clamp<int16_t>(Get16(b, 42), 0, int16_t(frames > 0 ? frames - 1 : 0));
    anim.delayCount = uint16_t(std::clamp<int16_t>(Get16(b, 44), 0, 255));
    anim.flags = uint16_t(Get16(b, 38) ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    g->flags = uint16_t(b[47] ? g->flags | ObjectFlag::Drawable : g->flags & ~ObjectFlag::Drawable);
    anim.flags = uint16_t(b[46] ? anim.flags | AnimFlag::Visible : anim.flags & ~AnimFlag::Visible);
    if (frames > 0 && anim.frameIndex == frames - 1) {
        anim.state |= AnimState::LastFrame;
    }

    g->health = Get32(b, 48);
    const int16_t current = Get16(b, 52);
    if (current >= 0 && current < CrawlingGrelMotion::Count) {
        g->currentMotion = current;
    }
    const int16_t next = Get16(b, 54);
    g->nextMotion = next >= -1 && next < CrawlingGrelMotion::Count ? next : int16_t(-1);
    g->lastFloorY = std::clamp<int32_t>(Get16(b, 56), -0x3000, 0x3000) * kFixedOne;
    g->creatureFlags |= CreatureFlag::JustRestored;
    g->timer = Get32(b, 84);
    g->savedLineType = Get16(b, 58);
    g->recordId = Get32(b, 68);
    const int32_t brain = Get32(b, 72);
    g->brain = brain >= 0 && brain < CrawlingGrelBrain::Count ? int16_t(brain) : int16_t(CrawlingGrelBrain::Crawl);
    g->brainSubState = Get16(b, 80);
    g->chantLatch = Get16(b, 94);
    g->possessLevel = Get16(b, 96);
    g->possessPath = Get16(b, 98);
    g->possessCamera = Get16(b, 100);
    g->reserved = Get32(b, 104);
    g->buttonId = Get32(b, 108);
    g->reservedId = Get32(b, 112);
    g->createdId = Get32(b, 116);
    g->pendingSpeech = b[120];
    g->voicePitch = Get16(b, 102);
    g->reservedCount = Get16(b, 122);
    g->speakCooldown = Get32(b, 124);
    if (b[64]) {
        g->creatureFlags |= CreatureFlag::Possessed;
    }
    return kCrawlingGrelSaveRecordSize;
}
