// The bar meter: a 20-segment bar that fills as a switch is turned on across a level (and starts the collapse
// countdown once it has been turned on often enough), or drains while its switch is on; while the countdown
// runs it shows the time left.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/GameObject.h"
#include "engine/render/Font.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

inline constexpr int16_t kBarSegments = 20;
inline constexpr int16_t kBarStepFrames = 15;

// Segments lit by one activation when that many are needed (none needed counts as one).
int16_t BarMeter_SegmentsPerActivation(int16_t activationsNeeded);

// Corner of a segment relative to the panel's left-top corner (x in world units, y in lines).
struct BarCorner
{
    int16_t x, y;
};
// Corners of segment i: top left, top right, bottom left, bottom right.
void BarMeter_SegmentCorners(int16_t segment, BarCorner out[4]);

class BarMeter : public GameObject
{
public:
    BarMeter(MapRecord record, MapRecordId id);
    ~BarMeter() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;

    FontSheet sheet;
    Font font;
    MapRecordId recordId = 0;
    int16_t screenX = 0;
    int16_t screenY = 0;
    int16_t litSegments = 0;
    int16_t switchId = 0;
    int16_t recordLeft = 0;
    int16_t recordTop = 0;
    int16_t stepTimer = kBarStepFrames;
    int16_t activationsNeeded = 1;
    int16_t countdownSeconds = 0;
    int16_t switchWhenMade = 0;
    int16_t counted = 0;
    int16_t segmentsPerActivation = 0;
    int16_t drainMode = 0;

private:
    // One segment changes when the step timer runs out.
    bool Step();

    PolyG4* quads_ = nullptr; // two buffer sets of 20, in the arena
    bool onDrawList_ = false;
};
