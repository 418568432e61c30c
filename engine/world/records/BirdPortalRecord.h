// The bird portal record: where a trip through the portal leads, its kind, and the switches it waits for.
#pragma once

#include "engine/world/RecordLayout.h"

struct BirdPortalRecord
{
    int16_t side = 0; // 0: the portal's far side is to the right, otherwise to the left
    int16_t destinationLevel = 0;
    int16_t destinationPath = 0;
    int16_t destinationCamera = 0;
    int16_t scale = 0;        // 0 full, 1 half
    int16_t movie = 0;        // movie id of the trip; 0 or less: none
    int16_t kind = 0;         // 0 travel, 1 rescue, 2 power
    int16_t counter = 0;      // kind 2: workers to rescue
    int16_t appearSwitch = 0; // the factory makes the portal only while this switch is on
    int16_t doneSwitch = 0;   // a portal that goes away while this switch is on is not made again

    static constexpr auto Fields()
    {
        using R = BirdPortalRecord;
        return RecordFields(RecordField{&R::side, 16}, RecordField{&R::destinationLevel, 18},
                            RecordField{&R::destinationPath, 20}, RecordField{&R::destinationCamera, 22},
                            RecordField{&R::scale, 24}, RecordField{&R::movie, 26}, RecordField{&R::kind, 28},
                            RecordField{&R::counter, 30}, RecordField{&R::appearSwitch, 32},
                            RecordField{&R::doneSwitch, 34});
    }
};
