// An electric barrier drawn as a flickering, mirrored animation. While its switch does not read the off value it
// buzzes now and then, crackles at creatures coming near and kills any creature that touches its narrow middle
// strip; thrown items, falling rocks and grenades pass through it.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

// The art of the wall, which the tortured worker's scene draws too.
inline constexpr uint32_t kElectricWallAnimId = 6000;
inline constexpr int32_t kElectricWallSet = 15384;
inline constexpr int16_t ElectricWallStartFrames[5] = {0, 6, 10, 18, 22};

class ElectricWall : public AnimatedObject
{
public:
    ElectricWall(MapRecord record, MapRecordId id);
    // Cleared marks: the wall is made again on the next visit.
    ~ElectricWall() override;

    void Update() override;
    void OnCameraChange() override;

    // The strip that kills: the body box moved 5 units down, 4 units either side of x.
    ObjectBox Strip() const;

    int32_t recordId = 0;
    int16_t switchId = 0;
    uint16_t offValue = 0;
    int32_t nextBuzz = 0;

private:
    void ShowStartFrame();
    void StrikeCreatures(int16_t side);
};
