// The flying guard's 172-byte quick-save record and its rebuild; the first update after that puts it back on
// its saved flight line and relinks its lever.
#include "creatures/flying_grel/FlyingGrel.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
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
constexpr int32_t kRestoreLength = 0x7FFF0000;

using SaveRecordFields::Get16;
using SaveRecordFields::Get32;
using SaveRecordFields::Put16;
using SaveRecordFields::Put32;

// The flight flags the record keeps, with the bit of the record word each goes to (bit 0 is control).
struct FlagBit
{
    uint16_t flag;
    uint16_t bit;
};
constexpr FlagBit kSavedFlags[] = {
    {FlightFlag::ThrowRequest, 1u << 1},  {FlightFlag::TurnRequest, 1u << 2},   {FlightFlag::ActionRequest, 1u << 3},
    {FlightFlag::ChantLatch, 1u << 4},    {FlightFlag::SpeakRequest, 1u << 5},  {FlightFlag::SpeechPending, 1u << 6},
    {FlightFlag::StopAtLineEnd, 1u << 7}, {FlightFlag::HasTarget, 1u << 8},     {FlightFlag::Forward, 1u << 9},
};

} // namespace

int32_t FlyingGrel::WriteSaveRecord(uint8_t* b)
{
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    Put16(b, 0, uint16_t(ObjectType::FlyingGrel));
    Put32(b, 4, x);
    Put32(b, 8, y);
    Put32(b, 12, vx);
    Put32(b, 16, vy);
    Put16(b, 20, path);
    Put16(b, 22, level);
    Put32(b, 24, scale);
    Put16(b, 28, red);
    Put16(b, 30, green);
    Put16(b, 32, blue);
    Put16(b, 34, FacesLeft() ? 1 : 0);
    Put16(b, 36, currentMotion);
    Put16(b, 38, anim.frameIndex);
    Put16(b, 40, int16_t(anim.delayCount));
    b[42] = (anim.flags & AnimFlag::Visible) ? 1 : 0;
    b[43] = Has(ObjectFlag::Drawable) ? 1 : 0;
    Put32(b, 44, health);
    Put16(b, 48, currentMotion);
    Put16(b, 50, nextMotion);
    Put16(b, 52, int16_t(lastFloorY >> 16));
    Put16(b, 54, floorLine && gCollisionLines ? int16_t(gCollisionLines->IndexOf(floorLine)) : int16_t(-1));
    Put16(b, 56, grenadeSwitch);
    uint16_t bits = gControlledCharacter == this ? 1 : 0;
    for (const FlagBit& f : kSavedFlags) {
        if (flightFlags & f.flag) {
            bits = uint16_t(bits | f.bit);
        }
    }
    Put16(b, 58, bits);
    Put32(b, 60, recordId);
    Put32(b, 64, timer);
    Put32(b, 68, grenadeCooldown);
    Put32(b, 72, bumpCooldown);
    Put32(b, 76, dirX);
    Put32(b, 80, dirY);
    b[84] = speechIndex;
    Put16(b, 86, speechPitch);
    const GameObject* lever = gObjectIds && leverId != -1 ? gObjectIds->Find(leverId) : nullptr;
    Put32(b, 88, lever ? lever->originalId : -1);
    Put32(b, 92, speed);
    Put32(b, 96, accel);
    Put32(b, 100, distance);
    Put32(b, 104, length);
    Put32(b, 108, targetDistance);
    Put32(b, 112, leverSpotX);
    Put32(b, 116, leverSpotY);
    for (size_t i = 0; i < 4; ++i) {
        Put32(b, 120 + i * 4, reserved[i]);
    }
    Put32(b, 136, trueX);
    Put32(b, 140, trueY);
    Put32(b, 144, brain >= 0 && brain < FlyingGrelBrain::Count ? brain : 0);
    Put16(b, 152, reserved16);
    Put16(b, 154, possessLevel);
    Put16(b, 156, possessPath);
    Put16(b, 158, possessCamera);
    Put16(b, 160, bobIndex);
    Put32(b, 164, bobStep);
    Put32(b, 168, bobOffset);
    return kFlyingGrelSaveRecordSize;
}

int32_t FlyingGrel_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kFlyingGrelSaveRecordSize)) {
        return kFlyingGrelSaveRecordSize;
    }
    const auto id = MapRecordId(uint32_t(Get32(b, 60)));
    // A guard saved on another path (a possessed one taken across) has no record here: it is not rebuilt, and
    // the pad stays with the hero.
    MapRecord record = gPathData && gPathData->IsBound() ? gPathData->RecordFromId(id) : MapRecord();
    if (!record || (record.type() != MapRecordType::FlyingGrel && record.type() != MapRecordType::FlyingGrelSpawner &&
                    record.type() != MapRecordType::FlyingGrelLocker)) {
        return kFlyingGrelSaveRecordSize;
    }
    for (const FlyingGrelSlotDef& def : kFlyingGrelSlots) {
        if (!ResourceHeap_Find(kAnim, def.animId, 0, 0) && gResourceLoader) {
            gResourceLoader->RequestFile(def.file, nullptr, 0, nullptr, 0);
            gResourceLoader->WaitUntilIdle(0);
        }
    }
    auto* g = new (std::nothrow) FlyingGrel(record, id);
    if (!g) {
        return kFlyingGrelSaveRecordSize;
    }
    if (g->Has(ObjectFlag::ConstructionFailed)) {
        return kFlyingGrelSaveRecordSize;
    }
    g->currentRecord = nullptr;
    g->floorLine = nullptr;
    g->x = std::clamp(Get32(b, 4), -kRestoreReach, kRestoreReach);
    g->y = std::clamp(Get32(b, 8), -kRestoreReach, kRestoreReach);
    g->vx = std::clamp(Get32(b, 12), -kRestoreSpeed, kRestoreSpeed);
    g->vy = std::clamp(Get32(b, 16), -kRestoreSpeed, kRestoreSpeed);
    g->path = Get16(b, 20);
    g->level = Get16(b, 22);
    // Only the two scales of the layers exist.
    g->scale = Get32(b, 24) == kFixedOne / 2 ? kFixedOne / 2 : kFixedOne;
    g->layer = g->scale == kFixedOne ? 1 : 0;
    g->anim.layer = g->scale == kFixedOne ? 33 : 14;
    g->red = g->lastTint[0] = std::clamp<int16_t>(Get16(b, 28), 0, 255);
    g->green = g->lastTint[1] = std::clamp<int16_t>(Get16(b, 30), 0, 255);
    g->blue = g->lastTint[2] = std::clamp<int16_t>(Get16(b, 32), 0, 255);
    g->paletteCopied = false;

    int16_t motion = Get16(b, 36);
    if (motion < 0 || motion >= kFlyingGrelMotionCount) {
        motion = FlyingGrelMotion::Hover;
    }
    g->SetMotion(motion);
    SpriteAnim& anim = g->anim;
    const int16_t frames = int16_t(anim.GetFrameCount());
    anim.frameIndex = std::clamp<int16_t>(Get16(b, 38), 0, int16_t(frames > 0 ? frames - 1 : 0));
    anim.delayCount = uint16_t(std::clamp<int16_t>(Get16(b, 40), 0, 255));
    anim.flags = uint16_t(Get16(b, 34) ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    g->flags = uint16_t(b[43] ? g->flags | ObjectFlag::Drawable : g->flags & ~ObjectFlag::Drawable);
    anim.flags = uint16_t(b[42] ? anim.flags | AnimFlag::Visible : anim.flags & ~AnimFlag::Visible);
    if (frames > 0 && anim.frameIndex == frames - 1) {
        anim.state |= AnimState::LastFrame;
    }
    g->health = std::clamp(Get32(b, 44), -kFixedOne, 16 * kFixedOne);
    const int16_t next = Get16(b, 50);
    g->nextMotion = next >= -1 && next < kFlyingGrelMotionCount ? next : int16_t(-1);
    g->lastFloorY = std::clamp<int32_t>(Get16(b, 52), -0x3000, 0x3000) << 16;
    g->creatureFlags |= CreatureFlag::JustRestored;
    // A line index outside the path's lines means no line.
    const int16_t line = Get16(b, 54);
    g->savedLineType = gCollisionLines && gCollisionLines->GetLine(line) ? line : int16_t(-1);
    const uint16_t bits = LoadLE16(b + 58);
    if (bits & 1) {
        gControlledCharacter = g;
        g->creatureFlags |= CreatureFlag::Possessed;
        g->maxSpeed = g->Scaled(0x58000);
        g->drag = g->Scaled(0x4000);
        g->accelRate = g->Scaled(0xB333);
    } else {
        g->maxSpeed = std::min(g->maxSpeed, kRestoreSpeed);
    }
    g->grenadeSwitch = uint8_t(Get16(b, 56));
    for (const FlagBit& f : kSavedFlags) {
        g->flightFlags = uint16_t((bits & f.bit) ? g->flightFlags | f.flag : g->flightFlags & ~f.flag);
    }
    g->recordId = Get32(b, 60);
    g->timer = Get32(b, 64);
    g->grenadeCooldown = Get32(b, 68);
    g->bumpCooldown = Get32(b, 72);
    g->dirX = std::clamp(Get32(b, 76), -kRestoreSpeed, kRestoreSpeed);
    g->dirY = std::clamp(Get32(b, 80), -kRestoreSpeed, kRestoreSpeed);
    g->speechIndex = b[84];
    g->speechPitch = Get16(b, 86);
    g->leverId = Get32(b, 88);
    g->speed = std::clamp(Get32(b, 92), -kRestoreSpeed, kRestoreSpeed);
    g->accel = std::clamp(Get32(b, 96), -kRestoreSpeed, kRestoreSpeed);
    g->distance = std::clamp(Get32(b, 100), 0, kRestoreLength);
    g->length = std::clamp(Get32(b, 104), kFixedOne, kRestoreLength);
    g->targetDistance = std::clamp(Get32(b, 108), -kRestoreLength, kRestoreLength);
    g->leverSpotX = std::clamp(Get32(b, 112), -kRestoreReach, kRestoreReach);
    g->leverSpotY = std::clamp(Get32(b, 116), -kRestoreReach, kRestoreReach);
    for (size_t i = 0; i < 4; ++i) {
        g->reserved[i] = Get32(b, 120 + i * 4);
    }
    g->trueX = std::clamp(Get32(b, 136), -kRestoreReach, kRestoreReach);
    g->trueY = std::clamp(Get32(b, 140), -kRestoreReach, kRestoreReach);
    const int32_t brain = Get32(b, 144);
    g->brain = brain >= 0 && brain < FlyingGrelBrain::Count ? int16_t(brain) : int16_t(FlyingGrelBrain::Patrol);
    g->reserved16 = Get16(b, 152);
    g->possessLevel = Get16(b, 154);
    g->possessPath = Get16(b, 156);
    g->possessCamera = Get16(b, 158);
    const int16_t bob = Get16(b, 160);
    g->bobIndex = bob >= 1 && bob <= 3 ? bob : int16_t(0);
    g->bobTable = FlyingGrel_BobTable(g->bobIndex);
    // The step stays within the table, its end value included.
    int32_t last = 0;
    while (g->bobTable && g->bobTable[last] != 1000 * kFixedOne) {
        ++last;
    }
    g->bobStep = std::clamp(Get32(b, 164), 0, last);
    g->bobOffset = std::clamp(Get32(b, 168), -16 * kFixedOne, 16 * kFixedOne);
    return kFlyingGrelSaveRecordSize;
}
