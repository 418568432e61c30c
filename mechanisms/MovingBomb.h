// A moving bomb: it runs along a track when its switch turns on (a hidden one appears when an alarm flashes),
// speeds up, slows down and halts a while at each stop marker, and hums (one bomb at a time). It goes off one
// frame after it touches a heavy creature or a thrown item hits it, and blows up with metal parts. Not saved.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

struct MovingBombState
{
    enum : uint16_t {
        WaitForAlarm = 0,
        WaitForSwitch = 1,
        Run = 2,
        SlowDown = 3,
        Halt = 4,
        LeaveStop = 5,
        Fuse = 6,
        Gone = 7,
    };
};

inline constexpr int32_t kMovingBombSet = 17548;

class MovingBomb : public Creature
{
public:
    MovingBomb(MapRecord record, MapRecordId id);
    ~MovingBomb() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;
    void OnThrowableHit(AnimatedObject* item) override;
    int16_t TakeDamage(GameObject* attacker) override;

    void SetOff();

    uint16_t state = MovingBombState::WaitForSwitch;
    int32_t recordId = -1;
    int32_t timer = 0;
    int32_t topSpeed = 0;
    int16_t switchId = 0;
    int16_t shortestHalt = 0;
    int16_t longestHalt = 0;
    uint32_t tickVoices = 0;
    uint16_t recordFlags = 0;
    int16_t stayNear = 0;

private:
    void Accelerate();
    void Move();
    void Blast();
    void Tick();
    bool AtStop();
};

// The moving bomb that owns the hum, or null.
extern MovingBomb* gTickingBomb;
