// A checkpoint: the hero crossing it at a scale it allows asks for a save and takes its continue point.
#pragma once

#include "engine/world/RecordLayout.h"

struct CheckpointRecord
{
    int16_t scales = 0;        // 0 either scale, 1 full scale only, 2 half scale only
    int16_t continuePoint = 0; // the continue point a restart comes back to

    static constexpr auto Fields()
    {
        using R = CheckpointRecord;
        return RecordFields(RecordField{&R::scales, 16}, RecordField{&R::continuePoint, 18});
    }
};
