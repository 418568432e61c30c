// The teleporter record: its own id, the id of the record it sends to and where that lies, its switch, scale,
// transition, trip movie and the spark centre (relative to the record's origin). Its rectangle is where the
// character must stand.
#pragma once

#include "engine/world/RecordLayout.h"

struct TeleporterRecord
{
    int16_t teleporterId = 0;
    int16_t targetId = 0;
    int16_t camera = 0;
    int16_t path = 0;
    int16_t level = 0;
    int16_t switchId = 0;
    int16_t halfScale = 0;
    int16_t transition = 0; // 0-7, mapped as for map exits
    int16_t movie = 0;
    int16_t sparkX = 0;
    int16_t sparkY = 0;

    static constexpr auto Fields()
    {
        using R = TeleporterRecord;
        return RecordFields(RecordField{&R::teleporterId, 16}, RecordField{&R::targetId, 18},
                            RecordField{&R::camera, 20}, RecordField{&R::path, 22}, RecordField{&R::level, 24},
                            RecordField{&R::switchId, 26}, RecordField{&R::halfScale, 28},
                            RecordField{&R::transition, 30}, RecordField{&R::movie, 32}, RecordField{&R::sparkX, 34},
                            RecordField{&R::sparkY, 36});
    }
};
