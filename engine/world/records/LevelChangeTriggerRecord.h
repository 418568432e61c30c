// A trigger that, once its switch is on, takes the game to another level, path and camera, after a movie.
#pragma once

#include "engine/world/RecordLayout.h"

struct LevelChangeTriggerRecord
{
    int16_t switchId = 0;
    int16_t level = 0, path = 0, camera = 0;
    int16_t movie = 0; // 0 none

    static constexpr auto Fields()
    {
        using R = LevelChangeTriggerRecord;
        return RecordFields(RecordField{&R::switchId, 16}, RecordField{&R::level, 18}, RecordField{&R::path, 20},
                            RecordField{&R::camera, 22}, RecordField{&R::movie, 24});
    }
};
