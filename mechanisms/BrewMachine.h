// The brew machine: a button and a two-digit LCD counter of the brews the hero can still take. The record's
// state byte keeps the count between visits (0 never used, 1-30 that many left, 31 or more none).
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/render/Font.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

inline constexpr uint8_t kBrewStateEmpty = 50;

// Brews left from the record's state byte and its initial count.
int16_t BrewMachine_BrewsFromState(uint8_t state, int16_t initial);

class BrewMachine : public AnimatedObject
{
public:
    BrewMachine(MapRecord record, MapRecordId id);
    ~BrewMachine() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;

    // The count the hero reads; with take one brew is taken off it. Returns the count before.
    int16_t TakeBrew(int16_t take);

    FontSheet sheet;
    Font font;
    SpriteAnim secondAnim;
    MapRecordId recordId = 0;
    int16_t counterX = 0;
    int16_t counterY = 0;
    int16_t brewsLeft = 0;
    int16_t initialBrews = 0;
    int16_t madeInCamera = -1;
};

// The hero's link to the machine: its count, and one taken off with take.
int16_t BrewMachine_Count(GameObject* machine, int16_t take);
