// The flying guard's 172-byte quick-save record and its rebuild; the first update after that puts it back on
// its saved flight line and relinks its lever.
#include "creatures/flying_grel/FlyingGrelSave.h"
#include "creatures/flying_grel/FlyingGrel.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"

#include <algorithm>
#include <new>

namespace {

// Copies a live flying guard into a record of fixed layout and builds a new guard from such a
// record. WriteSaveRecord gathers the fields and lets SaveLayout_Write turn them into bytes;
// FlyingGrel_Restore opens the bytes, has missing animations loaded, constructs the guard from its
// map record and then overwrites what the constructor set. Both directions walk kSavedFlags, so
// the flag bits cannot differ between them. Values that index a table or feed the flight sums are
// mostly clamped or replaced by a default on the way in. Flight line and lever stay as ids until
// the guard's first update.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
// 32767 whole units in 16.16 fixed point. It bounds distance and length from above, and
// targetDistance in both directions.
constexpr int32_t kRestoreLength = 0x7FFF0000;

// The flight flags the record keeps, with the bit of the record word each goes to (bit 0 is control).
struct FlagBit
{
    uint16_t flag;
    uint16_t bit;
};
// A flag added here is saved and restored with no other change, but moving an entry to another bit
// changes how records already written are read.
constexpr FlagBit kSavedFlags[] = {
    {FlightFlag::ThrowRequest, 1u << 1},  {FlightFlag::TurnRequest, 1u << 2},  {FlightFlag::ActionRequest, 1u << 3},
    {FlightFlag::ChantLatch, 1u << 4},    {FlightFlag::SpeakRequest, 1u << 5}, {FlightFlag::SpeechPending, 1u << 6},
    {FlightFlag::StopAtLineEnd, 1u << 7}, {FlightFlag::HasTarget, 1u << 8},    {FlightFlag::Forward, 1u << 9},
};

} // namespace

int32_t FlyingGrel::WriteSaveRecord(uint8_t* b)
{
    // A dead guard writes nothing: the buffer stays untouched and the length is 0.
    if (creatureFlags & CreatureFlag::Dead) {
        return 0;
    }
    FlyingGrelSaveRecord r;
    r.header = CreatureSaveHeaderNoId_Of(*this, ObjectType::FlyingGrel);
    // The stored height is a whole number: half a unit below zero, -0x8000, becomes -1, where a
    // division would give 0.
    r.header.footing.floorY = int16_t(lastFloorY >> 16); // rounded down, not towards zero
    // The pointer means nothing after a reload, so the line's index is stored, or -1 when there is
    // no line or no line table.
    r.header.footing.floorLine =
        floorLine && gCollisionLines ? int16_t(gCollisionLines->IndexOf(floorLine)) : int16_t(-1);
    r.grenadeSwitch = grenadeSwitch;
    uint16_t bits = gControlledCharacter == this ? 1 : 0;
    for (const FlagBit& f : kSavedFlags) {
        if (flightFlags & f.flag) {
            bits = uint16_t(bits | f.bit);
        }
    }
    r.bits = bits;
    r.recordId = recordId;
    r.timer = timer;
    r.grenadeCooldown = grenadeCooldown;
    r.bumpCooldown = bumpCooldown;
    r.dirX = dirX;
    r.dirY = dirY;
    r.speechIndex = speechIndex;
    r.speechPitch = speechPitch;
    // The record carries the lever's original id. The restore puts it into leverId as it is, so
    // until the first update relinks it that field does not hold a live id.
    r.lever = CreatureSave_OriginalIdOf(leverId);
    r.speed = speed;
    r.accel = accel;
    r.distance = distance;
    r.length = length;
    r.targetDistance = targetDistance;
    r.leverSpotX = leverSpotX;
    r.leverSpotY = leverSpotY;
    std::copy(std::begin(reserved), std::end(reserved), r.reserved.begin());
    r.trueX = trueX;
    r.trueY = trueY;
    r.brain = brain >= 0 && brain < FlyingGrelBrain::Count ? brain : 0;
    r.reserved16 = reserved16;
    r.possessLevel = possessLevel;
    r.possessPath = possessPath;
    r.possessCamera = possessCamera;
    r.bobIndex = bobIndex;
    r.bobStep = bobStep;
    r.bobOffset = bobOffset;
    SaveLayout_Write(r, b);
    return kFlyingGrelSaveRecordSize;
}

// The returned size is the length of the record, not a sign of success: it is the same whether a
// guard was built or not.
int32_t FlyingGrel_Restore(const uint8_t* b, size_t size)
{
    // A guard saved on another path (a possessed one taken across) has no record here: it is not rebuilt, and
    // the pad stays with the hero.
    const auto saved = CreatureSave_Open(
        b, size, kFlyingGrelSaveRecordSize, &FlyingGrelSaveRecord::recordId,
        {MapRecordType::FlyingGrel, MapRecordType::FlyingGrelSpawner, MapRecordType::FlyingGrelLocker});
    if (!saved) {
        return kFlyingGrelSaveRecordSize;
    }
    const FlyingGrelSaveRecord& r = saved->fields;
    // The lookup only tests for presence. Each missing file is requested and waited for before the
    // constructor runs; without a loader the loop changes nothing.
    for (const FlyingGrelSlotDef& def : kFlyingGrelSlots) {
        if (!ResourceHeap_Find(kAnim, def.animId, 0, 0) && gResourceLoader) {
            gResourceLoader->RequestFile(def.file, nullptr, 0, nullptr, 0);
            gResourceLoader->WaitUntilIdle(0);
        }
    }
    auto* g = new (std::nothrow) FlyingGrel(saved->record, saved->id);
    if (!g) {
        return kFlyingGrelSaveRecordSize;
    }
    if (g->Has(ObjectFlag::ConstructionFailed)) {
        return kFlyingGrelSaveRecordSize;
    }
    const CreatureSaveHeaderNoId& h = r.header;
    // The links made by the constructor are dropped; the saved line travels as an index in
    // savedLineType instead.
    g->currentRecord = nullptr;
    g->floorLine = nullptr;
    CreaturePlace_Restore(h.place, *g);
    // Only the two scales of the layers exist.
    g->scale = h.place.scale == kFixedOne / 2 ? kFixedOne / 2 : kFixedOne;
    // Both layer numbers follow the scale, 1 and 33 at full size, 0 and 14 at half, the same pairs
    // Grel's constructor uses.
    g->layer = g->scale == kFixedOne ? 1 : 0;
    g->anim.layer = g->scale == kFixedOne ? 33 : 14;
    CreaturePicture_RestoreTint(h.picture, *g);
    g->lastTint[0] = g->red;
    g->lastTint[1] = g->green;
    g->lastTint[2] = g->blue;
    // In the scheme of Grel_RenderInOwnPalette a cleared flag forces a fresh palette upload, even
    // though lastTint already equals the tint.
    g->paletteCopied = false;

    int16_t motion = h.picture.motion;
    if (motion < 0 || motion >= kFlyingGrelMotionCount) {
        motion = FlyingGrelMotion::Hover;
    }
    // The motion has to be set before the frame, because the frame count passed below is that of
    // the animation now selected.
    g->SetMotion(motion);
    CreaturePicture_RestoreFrame(h.picture, *g, int16_t(g->anim.GetFrameCount()), 0, 255);
    g->health = std::clamp(h.footing.health, -kFixedOne, 16 * kFixedOne);
    CreatureFooting_Restore(h.footing, *g, kFlyingGrelMotionCount, 0x3000);
    // A line index outside the path's lines means no line.
    const int16_t line = h.footing.floorLine;
    g->savedLineType = gCollisionLines && gCollisionLines->GetLine(line) ? line : int16_t(-1);
    const uint16_t bits = r.bits;
    // A steered guard takes the global control pointer back and gets its own flight values: before
    // Scaled they are 5.5, 0.25 and about 0.7. Any other guard keeps the constructor's values with
    // its top speed capped.
    if (bits & 1) {
        gControlledCharacter = g;
        g->creatureFlags |= CreatureFlag::Possessed;
        g->maxSpeed = g->Scaled(0x58000);
        g->drag = g->Scaled(0x4000);
        g->accelRate = g->Scaled(0xB333);
    } else {
        g->maxSpeed = std::min(g->maxSpeed, kCreatureRestoreSpeed);
    }
    g->grenadeSwitch = uint8_t(r.grenadeSwitch);
    for (const FlagBit& f : kSavedFlags) {
        // Bits are cleared as well as set, so a flag the constructor raised does not outlive a
        // record without it; flags outside the table are left alone.
        g->flightFlags = uint16_t((bits & f.bit) ? g->flightFlags | f.flag : g->flightFlags & ~f.flag);
    }
    g->recordId = r.recordId;
    g->timer = r.timer;
    g->grenadeCooldown = r.grenadeCooldown;
    g->bumpCooldown = r.bumpCooldown;
    g->dirX = std::clamp(r.dirX, -kCreatureRestoreSpeed, kCreatureRestoreSpeed);
    g->dirY = std::clamp(r.dirY, -kCreatureRestoreSpeed, kCreatureRestoreSpeed);
    g->speechIndex = r.speechIndex;
    g->speechPitch = r.speechPitch;
    g->leverId = r.lever;
    g->speed = std::clamp(r.speed, -kCreatureRestoreSpeed, kCreatureRestoreSpeed);
    g->accel = std::clamp(r.accel, -kCreatureRestoreSpeed, kCreatureRestoreSpeed);
    g->distance = std::clamp(r.distance, 0, kRestoreLength);
    // Unlike distance, length may not be 0: a stored 0 or negative value becomes one whole unit.
    g->length = std::clamp(r.length, kFixedOne, kRestoreLength);
    g->targetDistance = std::clamp(r.targetDistance, -kRestoreLength, kRestoreLength);
    g->leverSpotX = std::clamp(r.leverSpotX, -kCreatureRestoreReach, kCreatureRestoreReach);
    g->leverSpotY = std::clamp(r.leverSpotY, -kCreatureRestoreReach, kCreatureRestoreReach);
    std::copy(r.reserved.begin(), r.reserved.end(), std::begin(g->reserved));
    g->trueX = std::clamp(r.trueX, -kCreatureRestoreReach, kCreatureRestoreReach);
    g->trueY = std::clamp(r.trueY, -kCreatureRestoreReach, kCreatureRestoreReach);
    const int32_t brain = r.brain;
    g->brain = brain >= 0 && brain < FlyingGrelBrain::Count ? int16_t(brain) : int16_t(FlyingGrelBrain::Patrol);
    g->reserved16 = r.reserved16;
    g->possessLevel = r.possessLevel;
    g->possessPath = r.possessPath;
    g->possessCamera = r.possessCamera;
    const int16_t bob = r.bobIndex;
    // The index must be valid before the table is fetched with it: 3 stays 3, while 4 or -1
    // becomes 0.
    g->bobIndex = bob >= 1 && bob <= 3 ? bob : int16_t(0);
    g->bobTable = FlyingGrel_BobTable(g->bobIndex);
    // The step stays within the table, its end value included.
    int32_t last = 0;
    // The table has no stored length; the value 1000 ends it. With three steps before that mark,
    // last becomes 3 and a stored step of 9 is cut to 3. Without a table last stays 0, and so does
    // the step.
    while (g->bobTable && g->bobTable[last] != 1000 * kFixedOne) {
        ++last;
    }
    g->bobStep = std::clamp(r.bobStep, 0, last);
    g->bobOffset = std::clamp(r.bobOffset, -16 * kFixedOne, 16 * kFixedOne);
    return kFlyingGrelSaveRecordSize;
}

// Stops the build when the field list and the size part ways: the last field starts at 168 and
// takes 4 bytes, which makes 172.
static_assert(SaveLayout_Size<FlyingGrelSaveRecord>() == kFlyingGrelSaveRecordSize);
