// A decoration of the map: a sprite looping the frame set its 'Anim' names at the record's place, at the depth,
// blend and semi-transparency the record gives. It dies on any camera change and on a reset.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

class BackgroundAnimation : public AnimatedObject
{
public:
    BackgroundAnimation(MapRecord record, MapRecordId id);
    // Lets the record be made again on the next visit.
    ~BackgroundAnimation() override;

    void Update() override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    MapRecordId recordId = 0;
    ResourceHandle art = nullptr;
    int32_t baseX = 0; // 16.16
    int32_t baseY = 0;
};
