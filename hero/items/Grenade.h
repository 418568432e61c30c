// The grenade: a machine's grenade that stands for a count and is taken like a bone, the hero's armed grenade
// whose fuse ends in a blast wherever it is, and the bomb a creature lobs that blows up at the first floor or
// object it meets.
#pragma once

#include "hero/items/Throwable.h"

#include <cstddef>
#include <cstdint>

struct GrenadeState
{
    enum : int16_t {
        Flying = 0,       // with a count: flies without hitting objects
        Rolling = 1,      // can already be taken
        Resting = 2,
        Armed = 3,        // the fuse burns in the hand
        ArmedFlying = 4,  // the fuse burns; bounces off objects
        ArmedRolling = 5, // the fuse burns; slides, halving its speed
        Exploding = 6,    // waits for its explosion to end
        Spent = 7,
        Inert = 8,        // a creature's, not thrown yet
        Lobbed = 9,       // a creature's, thrown: blows up small at the first contact
    };
};

inline constexpr int32_t kGrenadeRecordSize = 60;
inline constexpr int16_t kGrenadeFuse = 90;

class Grenade : public Throwable
{
public:
    Grenade(int32_t atX, int32_t atY, int16_t count, int16_t thrownByCreature, int16_t bare,
            const GameObject* thrower);

    void Update() override;
    void OnCameraChange() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    void LeavePlatform() override;

    void Throw(int32_t throwVx, int32_t throwVy) override;
    int16_t HasLanded() const override { return 0; }
    int16_t IsDroppingOut() const override { return 0; }
    void ShortenFuse() override;

    // One frame of the fuse; 1 when the grenade blew up.
    int16_t BurnFuse();
    void Explode(int16_t small);

    int32_t explosionId = -1;
    int16_t state = GrenadeState::Armed;
    int16_t fuse = kGrenadeFuse; // also for a machine's or a creature's grenade, should it ever be armed
    int16_t bounceCount = 0;
    int16_t bare = 0;
    int16_t thrownByCreature = 0;
    int16_t hitFlag = 0;
    const GameObject* thrower = nullptr; // only compared

private:
    // 1 while in the air, 0 once it came down gently; hitMode 1 stops at the first hard floor contact.
    int16_t FlightStep(int16_t hitMode);
    void BounceSound();
    void Roll();
    int16_t HitObject(AnimatedObject* other);
    int16_t TouchObject(AnimatedObject* other);
};

Grenade* Grenade_Create(int32_t x, int32_t y, int16_t count);
int32_t Grenade_Restore(const uint8_t* record, size_t size);
