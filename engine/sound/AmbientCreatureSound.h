// One off-screen creature sound: its sequence row plays, louder on the side it is on, for as long as it lives.
#pragma once

#include <cstdint>

class AmbientCreatureSound
{
public:
    AmbientCreatureSound(int16_t kind, int16_t side);
    virtual ~AmbientCreatureSound(); // stops the row
    AmbientCreatureSound(const AmbientCreatureSound&) = delete;
    AmbientCreatureSound& operator=(const AmbientCreatureSound&) = delete;

    int16_t row = -1; // -1: plays nothing
};
