// A lift mover: while its switch is on it sends its lift along the shaft (passing pass-through stops) to the
// next halting stop; when the switch goes off it sends the lift back the other way.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"

#include <cstddef>
#include <cstdint>

class Lift;

inline constexpr int32_t kLiftMoverRecordSize = 12;

enum class LiftMoverState : int16_t {
    Idle = 0,
    Start = 1,
    Travel = 2,
    ReturnStart = 3,
    Return = 4,
    Halted = 5,
};

class LiftMover : public GameObject
{
public:
    LiftMover(MapRecord record, MapRecordId id);
    ~LiftMover() override;

    void Update() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;

    int16_t switchId = 0;
    int16_t liftId = 0;
    MapRecordId recordId = 0;
    int32_t liftObjectId = -1;
    int32_t velocity = 0; // 16.16 a frame
    LiftMoverState state = LiftMoverState::Idle;
    int16_t relink = 0;

private:
    Lift* FindLift(bool byIdFirst);
    // States 1 and 3: sets off from a stop, or asks a lift between stops to halt at the next one.
    void SetOff(Lift* lift, LiftMoverState next);
    void Travel(Lift* lift, bool back);
};

// Rebuilds a mover from its 12-byte record; one whose record is not a lift mover of the path makes nothing.
int32_t LiftMover_Restore(const uint8_t* record, size_t size);
