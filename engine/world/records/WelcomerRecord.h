// The rolling greeter robot: its size (0 full, otherwise half) and the way it first rolls (0 right).
#pragma once

#include "engine/world/RecordLayout.h"

struct WelcomerRecord
{
    int16_t scale = 0;
    int16_t direction = 0;

    static constexpr auto Fields()
    {
        using R = WelcomerRecord;
        return RecordFields(RecordField{&R::scale, 16}, RecordField{&R::direction, 20});
    }
};
