// The grenade machine's arm: it clicks when the machine is not ready, or primes, swings and throws out one
// grenade that stands for its count.
#pragma once

#include "engine/core/AnimatedObject.h"

struct NozzleState
{
    enum : int16_t { Idle = 0, Refusing = 1, Priming = 2, Swinging = 3 };
};

class GrenadeMachineNozzle : public AnimatedObject
{
public:
    GrenadeMachineNozzle(int32_t atX, int32_t atY, int32_t atScale, int16_t count);

    void Update() override;
    void OnCameraChange() override {} // the machine removes it

    // Both only from Idle; any other call is ignored.
    void StartThrow();
    void StartRefuse();

    int16_t state = NozzleState::Idle;
    int32_t timer = 0;
    int16_t count = 0;
};
