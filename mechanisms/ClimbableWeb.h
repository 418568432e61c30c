// A climbable web: a thread along a track line drawn as a column of copies of one small frame, a faint pulse
// running down it, wobbling around the height of a climber moving on it.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/render/SpriteAnim.h"
#include "engine/world/MapRecord.h"

class SpriteCopy;

// The wobble of the thread by the climber timer (7 down to 0).
inline constexpr int16_t kWebWobble[8] = {0, 1, -3, 2, -4, 4, -6, 4};

class ClimbableWeb : public AnimatedObject
{
public:
    ClimbableWeb(MapRecord record, MapRecordId id);
    ~ClimbableWeb() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }
    // The box from (x - 2, top) to (x + 2, bottom), whatever box is asked for.
    ObjectBox GetBoundingBox(int16_t boxIndex) const override;

    // A climber moving on the web at y (whole units) this frame.
    void SetClimberPosition(int16_t atY);
    // The x (16.16) of the segment at height c while the thread wobbles.
    int32_t SegmentX(int32_t c) const;

    uint16_t segmentCount = 0;
    int16_t segmentHeight = 15;
    int16_t top = 0;
    int16_t bottom = 0;
    SpriteCopy* segments = nullptr;
    MapRecordId recordId = 0;
    int16_t climberTimer = 0;
    int16_t climberY = 0;
    SpriteAnim pulse;
    int16_t pulseY = 0;
    int16_t pulseStep = 2;
    int16_t pulseWait = 0;

private:
    bool pulseReady_ = false;
};
