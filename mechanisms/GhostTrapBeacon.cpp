/*
 * Looks through the path's map for a door, sends a swarm of sparkles to it and turns on a switch
 * once the swarm is gone. The constructor finds the target and makes the swarm; Update holds it at
 * the start for about 70 frames, redirects it once, then waits for it to vanish. The swarm is
 * tracked by id, so its disappearance is itself the arrival signal. Saving keeps just the switch,
 * and restoring turns that on instead of rebuilding the flight.
 */
#include "mechanisms/GhostTrapBeacon.h"

#include "PSXEmu/ByteReader.h"
#include "effects/SparkleSwarm.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"
#include "engine/world/PathData.h"
#include "engine/world/records/DoorRecord.h"
#include "mechanisms/MechanismSaveRecords.h"

#include <algorithm>
#include <new>

GhostTrapBeacon::GhostTrapBeacon(int16_t doorId, int16_t switchId_, int32_t x, int32_t y, int32_t scale_)
    : GameObject(1, 0), startX(x), startY(y), scale(scale_), switchId(switchId_)
{
    type = uint16_t(ObjectType::GhostTrapBeacon);
    flags |= ObjectFlag::UpdateEnabled;
    bool found = false;
    for (int32_t cy = 0; gPathData && cy < gPathData->gridHeight; ++cy) {
        for (int32_t cx = 0; cx < gPathData->gridWidth; ++cx) {
            for (MapRecord r = gPathData->FirstRecordOfCell(cx, cy); r; r = gPathData->NextRecord(r)) {
                if (r.type() != MapRecordType::Door) {
                    continue;
                }
                const DoorRecord door = RecordLayout_Read<DoorRecord>(r);
                if (door.doorId != doorId) {
                    continue;
                }
                const MapRect rect = r.rect();
                // The target is the middle of the door's rectangle, raised by 40 scaled units.
                // With top 100 and bottom 180 that is y = 100 for a full-size door and 120 for a
                // half-size one. If several doors match, the last one found wins.
                targetScale = door.scale != 0 ? 0x8000 : 0x10000;
                targetX = int32_t(uint32_t((int32_t(rect.left) + rect.right) / 2) << 16);
                targetY = int32_t(uint32_t((int32_t(rect.top) + rect.bottom) / 2) << 16) -
                          Math_FixedMul(40 * kFixedOne, targetScale);
                found = true;
            }
        }
    }
    // With no matching door the beacon dies without touching its switch.
    if (!found) {
        flags |= ObjectFlag::Dead;
        return;
    }
    auto* swarm = new (std::nothrow) SparkleSwarm(x, y, scale, 1);
    swarmId = swarm && !swarm->Has(ObjectFlag::Dead) ? swarm->id : -1;
    state = 0;
    timer = gFrameCounter + 70;
}

void GhostTrapBeacon::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    GameObject* swarm = gObjectIds && swarmId != -1 ? gObjectIds->Find(swarmId) : nullptr;
    if (state == 0) {
        if (gFrameCounter % 10 == 0) {
            Sfx_Play(gFrameCounter % 20 == 0 ? 108 : 107, 0, kFixedOne);
        }
        if (gFrameCounter > timer) {
            if (swarm) {
                static_cast<SparkleSwarm*>(swarm)->Retarget(targetX, targetY, targetScale, nullptr);
            }
            // The state advances even when there is no swarm, so the switch is still operated on
            // the next update.
            state = 1;
        }
        return;
    }
    if (gFrameCounter % 10 == 0) {
        // Frames since departure, limited so that the sound values stay in range: the first falls
        // from 127 to 0 while the second rises from 0 to 1016. At 100 frames they are 77 and 400.
        const int32_t d = std::clamp<int32_t>(gFrameCounter - timer, 0, 254);
        Sfx_PlayPitched(108, int16_t(127 - d / 2), int16_t(4 * d), kFixedOne);
    }
    if (!swarm || swarm->Has(ObjectFlag::Dead)) {
        SwitchTable_Operate(switchId, int16_t(SwitchOp::On));
        flags |= ObjectFlag::Dead;
    }
}

int32_t GhostTrapBeacon::WriteSaveRecord(uint8_t* buffer)
{
    if (buffer) {
        GhostTrapBeaconSaveRecord r;
        r.type = uint16_t(ObjectType::GhostTrapBeacon);
        r.switchId = int16_t(switchId);
        SaveLayout_Write(r, buffer);
    }
    return kGhostTrapBeaconRecordSize;
}

int32_t GhostTrapBeacon_Restore(const uint8_t* record, size_t size)
{
    if (record && size >= size_t(kGhostTrapBeaconRecordSize)) {
        const GhostTrapBeaconSaveRecord s = SaveLayout_Read<GhostTrapBeaconSaveRecord>(record);
        if (s.type == uint16_t(ObjectType::GhostTrapBeacon)) {
            SwitchTable_Operate(s.switchId, int16_t(SwitchOp::On));
        }
    }
    return kGhostTrapBeaconRecordSize;
}
