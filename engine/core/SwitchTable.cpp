// Switch table. Ids come from map records and save blocks, so every access checks the id.
#include "engine/core/SwitchTable.h"

// Holds the switch bytes and the checked ways to read and change them. Get replaces ids 0 and 1
// with constants, and Operate builds its toggle and counting on Get and Add.
uint8_t gSwitches[kSwitchCount];

namespace {

bool ValidId(int16_t id)
{
    // A negative id turns into a large unsigned number, -1 into 65535, so one comparison rejects
    // both ends.
    return uint16_t(id) < kSwitchCount;
}

} // namespace

int32_t SwitchTable_Get(int16_t id)
{
    if (!ValidId(id) || id == 0) {
        return 0;
    }
    if (id == 1) {
        return 1;
    }
    // Bytes read as signed: decrementing 0 stores 255, which reads as -1.
    return int8_t(gSwitches[id]);
}

void SwitchTable_Set(int16_t id, int32_t value)
{
    if (ValidId(id)) {
        gSwitches[id] = uint8_t(value);
    }
}

void SwitchTable_Add(int16_t id, int32_t delta)
{
    if (ValidId(id)) {
        gSwitches[id] = uint8_t(gSwitches[id] + uint8_t(delta));
    }
}

void SwitchTable_Operate(int16_t id, int16_t op)
{
    if (!ValidId(id) || id < 2) {
        return;
    }
    switch (SwitchOp(op)) {
    case SwitchOp::On:
        gSwitches[id] = 1;
        break;
    case SwitchOp::Off:
        gSwitches[id] = 0;
        break;
    case SwitchOp::Toggle:
        gSwitches[id] = SwitchTable_Get(id) != 0 ? 0 : 1;
        break;
    case SwitchOp::Increment:
        SwitchTable_Add(id, 1);
        break;
    case SwitchOp::Decrement:
        SwitchTable_Add(id, -1);
        break;
    default:
        break;
    }
}

void SwitchTable_ClearRange(uint16_t first, uint16_t last)
{
    if (last >= kSwitchCount) {
        last = kSwitchCount - 1;
    }
    // A first above the clamped last clears nothing.
    for (uint32_t i = first; i <= last; ++i) {
        gSwitches[i] = 0;
    }
}
