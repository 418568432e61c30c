// The switch relay: armed, firing after the delay, fired, firing back after the delay.
#include "mechanisms/SwitchRelay.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/SwitchRelayRecord.h"
#include "mechanisms/MechanismSaveRecords.h"

#include <algorithm>
#include <new>

SwitchRelay::SwitchRelay(MapRecord record, MapRecordId recordId_) : MapRecordObject(ObjectType::SwitchRelay, recordId_)
{
    const SwitchRelayRecord r = RecordLayout_Read<SwitchRelayRecord>(record);
    inputSwitchId = r.inputSwitchId;
    delay = r.delay;
    outputs[0] = r.output0;
    outputs[1] = r.output1;
    outputs[2] = r.output2;
    outputs[3] = r.output3;
    // The rest value is whatever the input holds now, so a relay made while its switch is on fires
    // when the switch goes off.
    armedValue = int16_t(SwitchTable_Get(inputSwitchId));
}

void SwitchRelay::ToggleOutputs() const
{
    for (int16_t output : outputs) {
        // Ids 0 and 1 are passed over and never toggled.
        if (output > 1) {
            SwitchTable_Operate(output, int16_t(SwitchOp::Toggle));
        }
    }
}

void SwitchRelay::Update()
{
    MapRecordObject::Update();
    // Compares the exact value, not on against off: an input going from 1 to 2 has left its armed
    // value.
    const bool armed = SwitchTable_Get(inputSwitchId) == armedValue;
    switch (state) {
    case 0:
        if (!armed) {
            state = 1;
            // An absolute frame: seen at frame 100 with a delay of 30, the relay fires in the
            // first Update at frame 130 or later. A delay of 0 still waits for the next Update.
            timer = gFrameCounter + delay;
        }
        break;
    case 1:
    case 3:
        // The input is not looked at during a wait, so a short pulse still fires the outputs. If
        // it is already back by then, state 2 starts the return wait on its next Update.
        if (gFrameCounter >= timer) {
            ToggleOutputs();
            // Steps 1 to 2, and 3 round to 0.
            state = int16_t((state + 1) & 3);
        }
        break;
    case 2:
        if (armed) {
            state = 3;
            timer = gFrameCounter + delay;
        }
        break;
    default:
        break;
    }
}

void SwitchRelay::OnCameraChange()
{
    const MapManager& map = gMapManager;
    // A relay in the middle of a wait survives a camera change that stays in the same level, path
    // and area; otherwise it goes.
    if ((state != 1 && state != 3) || map.nextLevel != map.level || map.nextPath != map.path ||
        map.GetNextAreaId() != map.areaId) {
        flags |= ObjectFlag::Dead;
    }
}

int32_t SwitchRelay::WriteSaveRecord(uint8_t* b)
{
    std::fill_n(b, kSwitchRelayRecordSize, uint8_t(0));
    SwitchRelaySaveRecord r;
    r.type = uint16_t(ObjectType::SwitchRelay);
    r.recordId = int32_t(recordId);
    // Saved as frames left, since the frame counter may stand elsewhere at loading; the restore
    // adds the current count back.
    r.timeLeft = int32_t(timer - gFrameCounter);
    r.state = int16_t(state);
    r.armedValue = int16_t(armedValue);
    SaveLayout_Write(r, b);
    return kSwitchRelayRecordSize;
}

int32_t SwitchRelay_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kSwitchRelayRecordSize)) {
        return kSwitchRelayRecordSize;
    }
    const SwitchRelaySaveRecord s = SaveLayout_Read<SwitchRelaySaveRecord>(b);
    if (s.type != uint16_t(ObjectType::SwitchRelay)) {
        return kSwitchRelayRecordSize;
    }
    const MapRecordId id = MapRecordId(uint32_t(s.recordId));
    const int32_t left = s.timeLeft;
    const int16_t state = s.state;
    const MapRecord record = gPathData && gPathData->IsBound() ? gPathData->RecordFromId(id) : MapRecord();
    // A relay waits at most a delay (a s16 of frames); longer waits come from a foreign save.
    if (!record || record.type() != MapRecordType::SwitchRelay || state < 0 || state > 3 || left < -32768 ||
        left > 32767) {
        return kSwitchRelayRecordSize;
    }
    auto* relay = new (std::nothrow) SwitchRelay(record, id);
    if (!relay) {
        return kSwitchRelayRecordSize;
    }
    relay->state = state;
    relay->timer = gFrameCounter + left;
    // The constructor took the input's present value as the armed one. A relay saved in state 2
    // would then wait for the wrong value, so the saved one replaces it.
    relay->armedValue = s.armedValue;
    return kSwitchRelayRecordSize;
}
