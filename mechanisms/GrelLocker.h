// A guard locker's door: opens once when its record's state byte turns non-zero (a crawling Grel climbed in and
// a guard comes out), then closes and clears the byte.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

class GrelLocker : public AnimatedObject
{
public:
    GrelLocker(MapRecord record, MapRecordId id);
    ~GrelLocker() override;

    void Update() override;
    void OnCameraChange() override;

    int16_t state = 0; // 0 closed, 1 about to open, 2 opening
    MapRecordId recordId = 0;
    int32_t timer = 0;
};
