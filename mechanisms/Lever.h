// A lever of a Lever map record: a pull plays its animation, then operates its switch and, when the value
// changed, sounds the record's switch sound (panned) and lets guards hear it.
#pragma once

#include "engine/world/MapRecord.h"
#include "mechanisms/LeverBase.h"

enum class LeverState : int16_t {
    Idle = 0,
    Pulling = 1,
    Returning = 2,
};

// Sound, loud and quiet volume for a switch turning on or off, and whether guards hear it.
struct SwitchSound
{
    int16_t sfx; // -1: silent
    int16_t loud;
    int16_t quiet;
    bool noise;
};
SwitchSound Lever_SwitchSound(int16_t kind, bool turnedOn);
// Levels whose machinery sounds as switches and trap doors move (sounds 76-80).
bool Lever_LevelHasMachinery(int16_t level);

class Lever : public LeverBase
{
public:
    Lever(MapRecord record, MapRecordId id);
    ~Lever() override;

    void Update() override;
    void OnCameraChange() override;
    int16_t Pull(int16_t fromLeft) override;

    LeverState leverState = LeverState::Idle;
    MapRecordId recordId = 0;
    int16_t switchId = 0;
    uint16_t leverFlags = 0; // bit 0: last pull from the left; bit 1: survives camera changes inside its area
    int16_t switchOp = 0;
    int16_t onSound = 0;
    int16_t offSound = 0;
    int16_t pan = 0;

private:
    void PlaySwitchSound(bool turnedOn);
};
