// The door record: the door's place, its switch and kind, and where the hero's change through it leads.
#pragma once

#include "engine/world/RecordLayout.h"

struct DoorRecord
{
    int16_t destinationLevel = 0;
    int16_t destinationPath = 0;
    int16_t destinationCamera = 0;
    int16_t scale = 0;  // 0 full, 1 half
    int16_t doorId = 0; // how an arriving hero finds this door
    int16_t switchId = 0;
    int16_t targetDoorId = 0; // door id of the door he comes out of in the destination
    int16_t kind = 0;         // DoorKind
    int16_t openWhenOn = 0;
    std::array<int16_t, 8> inputSwitches{}; // of the combination kinds
    int16_t transition = 0;                 // index 0-7, as for map exits
    int16_t movie = 0;
    int16_t offsetX = 0; // whole units added to the door's position
    int16_t offsetY = 0;
    int16_t closeBehind = 0; // the hero closes the door after coming out of it
    int16_t takesThrowables = 0; // going through takes what the hero carries

    static constexpr auto Fields()
    {
        using R = DoorRecord;
        return RecordFields(RecordField{&R::destinationLevel, 16}, RecordField{&R::destinationPath, 18},
                            RecordField{&R::destinationCamera, 20}, RecordField{&R::scale, 22},
                            RecordField{&R::doorId, 24}, RecordField{&R::switchId, 26},
                            RecordField{&R::targetDoorId, 28}, RecordField{&R::kind, 30},
                            RecordField{&R::openWhenOn, 32}, RecordField{&R::inputSwitches, 34},
                            RecordField{&R::transition, 50}, RecordField{&R::movie, 52}, RecordField{&R::offsetX, 54},
                            RecordField{&R::offsetY, 56}, RecordField{&R::closeBehind, 64},
                            RecordField{&R::takesThrowables, 66});
    }
};
