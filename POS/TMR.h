// Timer: raises the multimedia clock's resolution, counts presented frames, offers a periodic timer.
#pragma once

#include <cstdint>

struct TMR_State_t {
    uint32_t minPeriod;
    uint32_t frameCount;
    uint32_t timerId;
    void (*callback)();
};
extern TMR_State_t gTmr;

int TMR_Init();
void TMR_CountFrame();
uint32_t TMR_GetFrameCount();
int TMR_SetCallback(uint32_t periodMs, void (*callback)());
// The resolution a periodic timer of this period asks for.
constexpr uint32_t TMR_Resolution(uint32_t periodMs) { return (periodMs + 19) / 10; }
