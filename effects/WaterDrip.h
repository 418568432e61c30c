// Falling water switched by a switch: up to 128 drops that fall, land on the record's bottom edge and splash,
// the flow ramping up and down with start, loop and stop sounds. Its state is kept in the record between visits,
// and a timed flow that has run out is done for good.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

enum class WaterState : int16_t { Check = 0, Starting = 1, Running = 2, Stopping = 3, Idle = 4 };

struct WaterDrop
{
    int32_t x, y, depth; // 16.16 screen units
    int32_t vx, vy, vdepth;
    int16_t active;
    int16_t countdown;
    int16_t phase; // 0 falling, 1 small splash, 2 big splash
    int16_t pad;
    PolyFT4 quad;
};

class WaterDrip : public AnimatedObject
{
public:
    static constexpr int kMaxDrops = 128;

    WaterDrip(MapRecord record, MapRecordId id);
    ~WaterDrip() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;
    void SilenceSounds() override;

    void SpawnDrop();
    void FreeDrop(int16_t index);
    WaterDrop* Drops() const;

    ResourceHandle block = nullptr;
    WaterState state = WaterState::Check;
    int16_t left = 0, top = 0, right = 0, bottom = 0; // screen units
    int16_t activeDrops = 0;
    int16_t freeHint = 0;
    int16_t rate = 0;
    MapRecordId recordId = 0;
    int32_t spread = 0;  // 16.16
    int32_t centreX = 0; // 16.16
    int16_t frameWidth = 0;
    int16_t frameHeight = 0;
    int16_t count = 0;
    int16_t switchId = 0;
    int16_t splashFrames = 0;
    int16_t runTime = 0;
    int32_t drift = 0; // 16.16
    int16_t landings = 0;
    int32_t framesOutside = 0;
    int32_t endFrame = 0;
    uint32_t loopVoices = 0;
    bool finished = false;

private:
    void StartLoop(int16_t side);
    void SpawnUpTo(int16_t n);
    void MoveDrops();
};
