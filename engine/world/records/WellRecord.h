// The wells: an ordinary well throws the hero out at a place of the same path, an express well carries him to a
// well of another path. Both may blow leaves.
#pragma once

#include "engine/world/RecordLayout.h"

struct WellRecord
{
    int16_t scale = 0; // 0 full scale, 1 half
    int16_t switchId = 0;
    int16_t wellId = 0;                 // what an express well's destination names
    int16_t throwX = 0, throwY = 0;     // where it throws him, its switch off (record-relative units)
    int16_t throwOnX = 0, throwOnY = 0; // and on
    int16_t leaves = 0;
    int16_t leafX = 0, leafY = 0; // 0: at the mouth

    static constexpr auto Fields()
    {
        using R = WellRecord;
        return RecordFields(RecordField{&R::scale, 16}, RecordField{&R::switchId, 18}, RecordField{&R::wellId, 20},
                            RecordField{&R::throwX, 24}, RecordField{&R::throwY, 26}, RecordField{&R::throwOnX, 28},
                            RecordField{&R::throwOnY, 30}, RecordField{&R::leaves, 32}, RecordField{&R::leafX, 34},
                            RecordField{&R::leafY, 36});
    }
};

struct ExpressWellRecord
{
    int16_t scale = 0; // 0 full scale, 1 half
    int16_t switchId = 0;
    int16_t wellId = 0;
    int16_t offLevel = 0, offPath = 0, offCamera = 0, offWell = 0; // where it leads, its switch off
    int16_t onLevel = 0, onPath = 0, onCamera = 0, onWell = 0;     // and on
    int16_t leaves = 0;
    int16_t leafX = 0, leafY = 0;
    int16_t movie = 0;

    static constexpr auto Fields()
    {
        using R = ExpressWellRecord;
        return RecordFields(RecordField{&R::scale, 16}, RecordField{&R::switchId, 18}, RecordField{&R::wellId, 20},
                            RecordField{&R::offLevel, 28}, RecordField{&R::offPath, 30}, RecordField{&R::offCamera, 32},
                            RecordField{&R::offWell, 34}, RecordField{&R::onLevel, 36}, RecordField{&R::onPath, 38},
                            RecordField{&R::onCamera, 40}, RecordField{&R::onWell, 42}, RecordField{&R::leaves, 44},
                            RecordField{&R::leafX, 46}, RecordField{&R::leafY, 48}, RecordField{&R::movie, 50});
    }
};
