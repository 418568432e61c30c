// A star of a night sky: a fixed frame that twinkles on a schedule of its own, the first twinkle the brightest.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

class TwinkleStar : public AnimatedObject
{
public:
    TwinkleStar(MapRecord record, MapRecordId id);
    // Lets the record be made again on the next visit.
    ~TwinkleStar() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    MapRecordId recordId = 0;
    int32_t twinkleStart = 0;
    int32_t twinkleEnd = 0;
    int32_t baseLevel = 0;
    int32_t amplitude = 0;
};
