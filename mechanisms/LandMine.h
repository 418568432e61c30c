// A land mine: it lies on the floor with a small light and beeps while on screen (one mine at a time). A heavy
// creature standing on it sets it off on the next frame; thrown items and several attackers at once; its
// pick-up five frames later. It blows up into a bomb blast. Not saved: a mine not set off is made again.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

class LandMine : public Creature
{
public:
    LandMine(MapRecord record, MapRecordId id);
    ~LandMine() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;
    void OnPickUp() override;
    void OnThrowableHit(AnimatedObject* item) override;
    int16_t TakeDamage(GameObject* attacker) override;

    uint16_t setOff = 0;
    int16_t recordFlags = 0;
    int32_t recordId = -1;
    int32_t blastFrame = 0;
    SpriteAnim light;
    uint16_t options = 0; // bit 1: outlives camera changes inside its level and path

private:
    bool lightReady_ = false;
};

// The land mine that beeps, or null.
extern LandMine* gBeepingMine;
