// The story stones: a stone plays its movie and shows a camera after it; a spotlit stone shows up to three cameras
// one after the other. Either sets its switch when read.
#pragma once

#include "engine/world/RecordLayout.h"

#include <array>

struct StoryStoneRecord
{
    int16_t movie = 0;  // of the level's movie list
    int16_t camera = 0; // shown after the movie; 0 the stone's own
    int16_t switchId = 0;
    int16_t unused = 0;

    static constexpr auto Fields()
    {
        using R = StoryStoneRecord;
        return RecordFields(RecordField{&R::movie, 16}, RecordField{&R::camera, 18}, RecordField{&R::switchId, 20},
                            RecordField{&R::unused, 22});
    }
};

struct SpotlitStoryStoneRecord
{
    int16_t unused = 0;
    std::array<int16_t, 3> cameras{}; // shown in turn; a 0 ends them
    int16_t switchId = 0;

    static constexpr auto Fields()
    {
        using R = SpotlitStoryStoneRecord;
        return RecordFields(RecordField{&R::unused, 16}, RecordField{&R::cameras, 18}, RecordField{&R::switchId, 24});
    }
};
