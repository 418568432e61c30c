// The 256 lasting one-byte switches that levers, buttons and timers write and mechanisms poll.
#pragma once

#include <cstdint>

enum class SwitchOp : int16_t {
    On = 0,
    Off = 1,
    Toggle = 2,
    Increment = 3,
    Decrement = 4,
};

inline constexpr int kSwitchCount = 256;

extern uint8_t gSwitches[kSwitchCount];

// Switch 0 reads 0 and switch 1 reads 1 whatever is stored; ids outside 0-255 read 0 and ignore writes.
int32_t SwitchTable_Get(int16_t id);
void SwitchTable_Set(int16_t id, int32_t value);
void SwitchTable_Add(int16_t id, int32_t delta);
// Nothing for ids below 2 or an op outside 0-4.
void SwitchTable_Operate(int16_t id, int16_t op);
void SwitchTable_ClearRange(uint16_t first, uint16_t last);
