// The map exit record: where a change through the exit leads.
#pragma once

#include "engine/world/RecordLayout.h"

struct MapExitRecord
{
    int16_t level = 0;
    int16_t path = 0;
    int16_t camera = 0;
    uint16_t movie = 0;      // movie id of a movie transition
    uint16_t transition = 0; // index 0-7 into the exit transition kinds
    int16_t scale = 0;       // the hero's scale on arrival

    static constexpr auto Fields()
    {
        using R = MapExitRecord;
        return RecordFields(RecordField{&R::level, 16}, RecordField{&R::path, 18}, RecordField{&R::camera, 20},
                            RecordField{&R::movie, 22}, RecordField{&R::transition, 24}, RecordField{&R::scale, 26});
    }
};
