// The grenade machine: a lamp that is lit while none of the hero's grenades exist (carried or lying about), and
// a nozzle that throws him a batch when he uses it lit, or only clicks.
#pragma once

#include "engine/world/MapRecord.h"
#include "mechanisms/UsableMachine.h"

class GrenadeMachine : public UsableMachine
{
public:
    GrenadeMachine(MapRecord record, MapRecordId id);
    // Takes the nozzle with it and lets the record make both again.
    ~GrenadeMachine() override;

    void Update() override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }
    int16_t IsReady() override { return ready; }
    void Use() override;

    MapRecordId recordId = 0;
    int32_t nozzleId = -1;
    int16_t ready = 0;

private:
    void FollowInventory();
};
