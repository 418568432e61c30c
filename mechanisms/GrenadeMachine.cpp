/*
 * Runs a lamp that follows the hero's grenade inventory and hands each use on to a separate nozzle
 * object. Every update compares the inventory with the ready flag and changes the lamp's animation
 * only when the two disagree. Use then picks between a throw and a refusal by that flag. The
 * nozzle is held by id and looked up each time, so its absence makes Use do nothing.
 */
#include "mechanisms/GrenadeMachine.h"

#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/Grid.h"
#include "engine/world/records/GrenadeMachineRecord.h"
#include "hero/items/ThrowableInventory.h"
#include "mechanisms/GrenadeMachineNozzle.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kNotReadySet = 1736;
constexpr int32_t kReadySet = 1708;

bool NoGrenadesLeft()
{
    // A missing inventory counts as an empty one, so the lamp lights then too.
    return !gThrowableInventory || gThrowableInventory->count == 0;
}

} // namespace

GrenadeMachine::GrenadeMachine(MapRecord record, MapRecordId recordId_) : UsableMachine(0)
{
    const GrenadeMachineRecord r = RecordLayout_Read<GrenadeMachineRecord>(record);
    type = uint16_t(ObjectType::GrenadeMachine);
    recordId = recordId_;
    ResourceHandle art = AttachResource(kAnim, 6008);
    if (!InitAnimation(kNotReadySet, 26, 17, art, 1, 1)) {
        return;
    }
    renderFlags = int16_t(renderFlags & ~kRenderTintByShadowZones);
    anim.flags |= AnimFlag::SemiTransparent;
    anim.blendMode = 1; // the lamp adds its light to what lies behind it
    anim.layer = 27;
    scale = r.size == 1 ? kFixedOne / 2 : kFixedOne;
    layer = scale == kFixedOne ? 1 : 0;
    const MapRect rect = record.rect();
    // The shift is done unsigned because shifting a negative left edge would be undefined before
    // C++20. Half a grid block at this scale then centres the machine in its block.
    x = int32_t(uint32_t(int32_t(rect.left)) << 16) + Grid_BlockWidth(scale) / 2;
    y = int32_t(uint32_t(int32_t(rect.top)) << 16);
    // The nozzle sits 30 units to the side and 30 up at full scale, 15 and 15 at half.
    const int32_t side = Math_FixedMul(30 * kFixedOne, scale);
    // A count below 0 would take the inventory below 0, and the machine would never be ready again.
    auto* nozzle = new (std::nothrow)
        GrenadeMachineNozzle(r.facing ? x - side : x + side, y - side, scale, std::max<int16_t>(r.count, 0));
    if (nozzle && !nozzle->Has(ObjectFlag::ConstructionFailed)) {
        if (r.facing & 1) {
            nozzle->anim.flags |= AnimFlag::FlipX;
        }
        nozzleId = nozzle->id;
    }
    // Sets the lamp at once, so a machine made while no grenades are left does not start out dark.
    FollowInventory();
}

GrenadeMachine::~GrenadeMachine()
{
    if (GameObject* nozzle = gObjectIds ? gObjectIds->Find(nozzleId) : nullptr) {
        nozzle->flags |= ObjectFlag::Dead;
    }
    MapRecord_SetState(recordId, -1, 0, 0);
}

void GrenadeMachine::FollowInventory()
{
    if (!ready) {
        if (NoGrenadesLeft()) {
            ready = 1;
            anim.SetAnimation(kReadySet, nullptr);
        }
        // Leaving here keeps the tick below to a lamp that was already lit before this update.
        return;
    }
    if (!NoGrenadesLeft()) {
        ready = 0;
        anim.SetAnimation(kNotReadySet, nullptr);
    }
    if (anim.frameIndex == 3) {
        Sfx_PlayPitched(SfxId::CountdownTick, 25, -1200, scale);
    }
}

void GrenadeMachine::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    FollowInventory();
}

void GrenadeMachine::Use()
{
    auto* nozzle = dynamic_cast<GrenadeMachineNozzle*>(gObjectIds ? gObjectIds->Find(nozzleId) : nullptr);
    if (!nozzle) {
        return;
    }
    if (IsReady()) {
        nozzle->StartThrow();
    } else {
        nozzle->StartRefuse();
    }
}
