// The climbable web record: its top-left corner touches the track line it hangs along.
#pragma once

#include "engine/world/RecordLayout.h"

struct ClimbableWebRecord
{
    int16_t reduced = 0; // non-zero: reduced scale

    static constexpr auto Fields()
    {
        using R = ClimbableWebRecord;
        return RecordFields(RecordField{&R::reduced, 16});
    }
};
