// The Zubble's 180-byte quick-save record, its rebuild from it, and the fix-ups of its first update after that.
#include "creatures/zubble/Zubble.h"

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/state/SaveRecordFields.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"
#include "engine/world/Platform.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
// Far beyond any level and any speed, well inside 16.16 arithmetic.
constexpr int32_t kRestoreReach = 0x30000000;
constexpr int32_t kRestoreSpeed = 0x400000;
constexpr int16_t kRestoreCoordinate = 0x3000; // whole units of the anchors, goals and noises
constexpr int32_t kRestoreLevel = 30000;       // alertness and the levels it is compared with

using SaveRecordFields::Get16;
using SaveRecordFields::Get32;
using SaveRecordFields::Put16;
using SaveRecordFields::Put32;

int32_t OriginalIdOf(int32_t liveId)
{
    GameObject* o = liveId != -1 && gObjectIds ? gObjectIds->Find(liveId) : nullptr;
    return o ? o->originalId : -1;
}

// The live id of the object made with that original id whose type passes the test; -1 when none.
template <typename Accept> int32_t Relink(int32_t originalId, PtrArray* list, Accept accept)
{
    if (originalId == -1 || !list) {
        return -1;
    }
    for (int16_t i = 0; i < list->count; ++i) {
        auto* o = static_cast<GameObject*>(list->items[i]);
        if (!o) {
            break;
        }
        if (o->originalId == originalId && !o->Has(ObjectFlag::Dead) && accept(o)) {
            return o->id;
        }
    }
    return -1;
}

int16_t Coordinate(const uint8_t* b, size_t at)
{
    return std::clamp<int16_t>(Get16(b, at), -kRestoreCoordinate, kRestoreCoordinate);
}

} // namespace

int32_t Zubble::WriteSaveRecord(uint8_t* b)
{
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    std::fill(b, b + kZubbleSaveRecordSize, uint8_t(0));
    Put16(b, 0, uint16_t(ObjectType::Zubble));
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
    Put32(b, 60, platformId != -1 ? OriginalIdOf(platformId) : -1);
    Put32(b, 64, recordId);
    Put32(b, 68, OriginalIdOf(targetId));
    const int16_t t[9] = {tongue.state, tongue.step,   tongue.targetX, tongue.targetY, tongue.mouthX,
                          tongue.mouthY, tongue.bendX, tongue.bendY,   tongue.wobble};
    for (int i = 0; i < 9; ++i) {
        Put16(b, size_t(74 + 2 * i), t[i]);
    }
    b[92] = (tongue.flags & kTongueBusy) ? 1 : 0;
    b[93] = (tongue.flags & kTongueDrawn) ? 1 : 0;
    Put16(b, 94, brainIndex);
    Put16(b, 96, brainSubState);
    Put16(b, 98, restorePending);
    Put32(b, 100, brainTimer - gFrameCounter);
    b[104] = gZubbleRandomIndex;
    Put16(b, 106, edgeChecked);
    Put32(b, 108, standTimer);
    Put32(b, 112, fallDrag);
    const int16_t v[20] = {alertness,  wakeLevel,   attackLevel,   alertSwitchId, switchAlert,
                           lastSwitchValue, wakeSwitchId, noiseX,   beastX,        wanderRange,
                           homeX,      wanderTargetX, wanderPause, attackDelay,   attackCount,
                           searchTime, searchCount, anchorX,       anchorY,       climbDamping};
    for (int i = 0; i < 20; ++i) {
        Put16(b, size_t(118 + 2 * i), v[i]);
    }
    b[158] = swingPhase;
    Put32(b, 160, climbHeight);
    Put32(b, 164, swingWidth);
    Put32(b, 168, OriginalIdOf(beastId));
    Put32(b, 172, gZubbleTongueHolder == id ? originalId : -1);
    Put16(b, 176, zubbleFlags & 0x3F);
    return kZubbleSaveRecordSize;
}

int32_t Zubble_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kZubbleSaveRecordSize)) {
        return kZubbleSaveRecordSize;
    }
    const auto id = MapRecordId(uint32_t(Get32(b, 64)));
    MapRecord record = gPathData && gPathData->IsBound() ? gPathData->RecordFromId(id) : MapRecord();
    if (!record || record.type() != MapRecordType::Zubble) {
        return kZubbleSaveRecordSize;
    }
    if ((!ResourceHeap_Find(kAnim, kZubbleAnimId, 0, 0) || !ResourceHeap_Find(kAnim, kZubbleBlowAnimId, 0, 0)) &&
        gResourceLoader) {
        gResourceLoader->RequestFile(kZubbleFile, nullptr, 0, nullptr, 0);
        gResourceLoader->RequestFile(kZubbleBlowFile, nullptr, 0, nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
    }
    auto* z = new (std::nothrow) Zubble(record, id);
    if (!z) {
        return kZubbleSaveRecordSize;
    }
    if (z->Has(ObjectFlag::ConstructionFailed)) {
        z->flags |= ObjectFlag::Dead;
        return kZubbleSaveRecordSize;
    }
    z->originalId = Get32(b, 4);
    z->updateDelay = 0;
    z->x = std::clamp(Get32(b, 8), -kRestoreReach, kRestoreReach);
    z->y = std::clamp(Get32(b, 12), -kRestoreReach, kRestoreReach);
    z->vx = std::clamp(Get32(b, 16), -kRestoreSpeed, kRestoreSpeed);
    z->vy = std::clamp(Get32(b, 20), -kRestoreSpeed, kRestoreSpeed);
    z->path = Get16(b, 24);
    z->level = Get16(b, 26);
    z->scale = std::clamp(Get32(b, 28), 0, kFixedOne);
    z->red = std::clamp<int16_t>(Get16(b, 32), 0, 255);
    z->green = std::clamp<int16_t>(Get16(b, 34), 0, 255);
    z->blue = std::clamp<int16_t>(Get16(b, 36), 0, 255);

    const int16_t motion = Get16(b, 40);
    z->currentMotion = motion >= 0 && motion < kZubbleMotionCount ? motion : int16_t(ZubbleMotion::Stand);
    z->SetAnimationForMotion();
    SpriteAnim& anim = z->anim;
    const int16_t frames = int16_t(anim.GetFrameCount());
    anim.SetFrame(std::clamp<int16_t>(Get16(b, 42), 0, int16_t(frames > 0 ? frames - 1 : 0)));
    anim.delayCount = uint16_t(std::clamp<int16_t>(Get16(b, 44), 0, 255));
    anim.flags = uint16_t(Get16(b, 38) ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    anim.flags = uint16_t(b[46] ? anim.flags | AnimFlag::Visible : anim.flags & ~AnimFlag::Visible);
    z->flags = uint16_t(b[47] ? z->flags | ObjectFlag::Drawable : z->flags & ~ObjectFlag::Drawable);
    z->health = std::clamp(Get32(b, 48), -kFixedOne, kFixedOne);
    const int16_t next = Get16(b, 54);
    z->nextMotion = next >= -1 && next < kZubbleMotionCount ? next : int16_t(-1);
    z->lastFloorY = std::clamp<int32_t>(Get16(b, 56), -0x3000, 0x3000) * kFixedOne;
    z->savedLineType = Get16(b, 58);
    z->floorLine = nullptr;
    z->currentRecord = nullptr;
    // Original ids until the first update finds them again.
    z->platformId = Get32(b, 60);
    z->targetId = Get32(b, 68);
    z->tongue.state = std::clamp<int16_t>(Get16(b, 74), ZubbleTongueState::Idle, ZubbleTongueState::Retracting);
    z->tongue.step = std::clamp<int16_t>(Get16(b, 76), 0, 100);
    z->tongue.targetX = Coordinate(b, 78);
    z->tongue.targetY = Coordinate(b, 80);
    z->tongue.mouthX = Coordinate(b, 82);
    z->tongue.mouthY = Coordinate(b, 84);
    z->tongue.bendX = Coordinate(b, 86);
    z->tongue.bendY = Coordinate(b, 88);
    z->tongue.wobble = std::clamp<int16_t>(Get16(b, 90), -64, 64);
    z->tongue.flags = uint16_t((b[92] ? kTongueBusy : 0) | (b[93] ? kTongueDrawn : 0));
    const int16_t brain = Get16(b, 94);
    z->brainIndex = brain >= 0 && brain < ZubbleBrain::Count ? brain : int16_t(ZubbleBrain::Patrol);
    z->brainSubState = std::clamp<int16_t>(Get16(b, 96), 0, 100);
    z->restorePending = Get16(b, 98) ? 1 : 0;
    z->brainTimer = gFrameCounter + std::clamp(Get32(b, 100), -0x1000000, 0x1000000);
    gZubbleRandomIndex = b[104];
    z->edgeChecked = Get16(b, 106) ? 1 : 0;
    z->standTimer = Get32(b, 108);
    z->fallDrag = std::clamp(Get32(b, 112), -kRestoreSpeed, kRestoreSpeed);
    int16_t v[20];
    for (int i = 0; i < 20; ++i) {
        v[i] = Get16(b, size_t(118 + 2 * i));
    }
    auto level = [](int16_t value) { return std::clamp<int16_t>(value, int16_t(-kRestoreLevel), int16_t(kRestoreLevel)); };
    z->alertness = level(v[0]);
    z->wakeLevel = std::clamp<int16_t>(v[1], 0, 1000);
    z->attackLevel = std::clamp<int16_t>(v[2], 0, 1000);
    z->alertSwitchId = v[3];
    z->switchAlert = std::clamp<int16_t>(v[4], -1000, 1000);
    z->lastSwitchValue = v[5];
    z->wakeSwitchId = v[6];
    z->noiseX = Coordinate(b, 118 + 2 * 7);
    z->beastX = Coordinate(b, 118 + 2 * 8);
    z->wanderRange = std::clamp<int16_t>(v[9], 0, 4000);
    z->homeX = Coordinate(b, 118 + 2 * 10);
    z->wanderTargetX = Coordinate(b, 118 + 2 * 11);
    z->wanderPause = std::clamp<int16_t>(v[12], 0, 255);
    z->attackDelay = std::clamp<int16_t>(v[13], 0, 1000);
    z->attackCount = std::clamp<int16_t>(v[14], 0, 1000);
    z->searchTime = v[15];
    z->searchCount = std::clamp<int16_t>(v[16], 0, 30000);
    z->anchorX = Coordinate(b, 118 + 2 * 17);
    z->anchorY = Coordinate(b, 118 + 2 * 18);
    z->climbDamping = std::clamp<int16_t>(v[19], 0, 1000);
    z->swingPhase = b[158];
    z->climbHeight = std::clamp(Get32(b, 160), -kRestoreReach, kRestoreReach);
    z->swingWidth = std::clamp(Get32(b, 164), 0, kRestoreSpeed * 4);
    z->beastId = Get32(b, 168);
    if (Get32(b, 172) != -1) {
        gZubbleTongueHolder = z->id;
    }
    z->zubbleFlags = uint16_t(LoadLE16(b + 176) & 0x3F);
    z->creatureFlags |= CreatureFlag::JustRestored;
    return kZubbleSaveRecordSize;
}

void Zubble::AfterRestore()
{
    creatureFlags &= uint16_t(~CreatureFlag::JustRestored);
    if (savedLineType != -1 && gCollisionLines) {
        CollisionLine* line = nullptr;
        int32_t hx = 0, hy = 0;
        const uint32_t mask = savedLineType >= 0 && savedLineType < 64 ? LineType_Mask(uint32_t(savedLineType)) : 0u;
        if (mask && gCollisionLines->Raycast(Fx16(x), Fx16(y - 20 * kFixedOne), Fx16(x), Fx16(y + 20 * kFixedOne),
                                             &line, &hx, &hy, mask)) {
            floorLine = line;
            y = hy;
        }
    }
    savedLineType = 0;
    targetId = Relink(targetId, gCreatureList, [](const GameObject* o) {
        return o->type == uint16_t(ObjectType::Kiv) || o->type == uint16_t(ObjectType::Tessuk) ||
               o->type == uint16_t(ObjectType::Vorsk) || o->type == uint16_t(ObjectType::Skellion);
    });
    beastId = Relink(beastId, gCreatureList, [](const GameObject* o) {
        return o->type == uint16_t(ObjectType::Vorsk) || o->type == uint16_t(ObjectType::Skellion);
    });
    const int32_t platform = Relink(platformId, gPlatformList, [](const GameObject*) { return true; });
    platformId = -1;
    if (platform != -1) {
        if (Platform* p = Platform_FromId(platform)) {
            p->AddRider(this);
            platformId = platform;
        }
    }
}
