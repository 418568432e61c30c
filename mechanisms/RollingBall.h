// A rolling ball: a boulder that waits for its switch, drops to the floor and rolls along the floor lines,
// speeding up to its top speed while the screen rumbles; every creature it touches, on any layer, gets its hit.
// It breaks into debris on a wall; off the end of its floor it falls, bouncing on landings, and is gone 240 units
// below its last landing. Not saved: once released, its record is done for good.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

struct RollingBallState
{
    enum : uint16_t {
        Waiting = 0,
        Dropping = 1,
        Rolling = 2,
        Falling = 3,
    };
};

inline constexpr int32_t kRollingBallStillSet = 15728;
inline constexpr int32_t kRollingBallRollingSet = 15740;

class RollingBall : public Creature
{
public:
    RollingBall(MapRecord record, MapRecordId id);
    ~RollingBall() override;

    void Update() override;

    void Accelerate();
    void HitCreatures();
    // Brings vx 0.3 units closer to 0.
    void SlowDown();

    int32_t recordId = -1;
    int32_t rumbleId = -1;
    int16_t switchId = 0;
    uint16_t state = RollingBallState::Waiting;
    int32_t topSpeed = 0;
    int32_t acceleration = 0;

private:
    void RollingSound() const;
    // A wall within 30 units up in the way: the ball breaks; true when it did.
    bool BreakOnWall();
    void ImpactSounds() const;
    void StopRumble();
};
