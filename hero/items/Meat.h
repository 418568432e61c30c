// Meat: flies with capped gravity, glances off walls and ceilings, and stops on the grid line nearest to where
// it comes down, with no bounce or roll. Beasts that eat meat find it by its throwable queries, read where it
// lies, and mark what they eat dead.
#pragma once

#include "hero/items/Throwable.h"

#include <cstddef>
#include <cstdint>

struct CollisionLine;

struct MeatState
{
    enum : int16_t {
        Held = 0,
        Tossed = 1, // thrown with a count (out of the meat sack): hits no objects
        Thrown = 2, // thrown by the hero: hits objects
        Landed = 3, // has just come down; lasts one update
        Resting = 4,
        DroppingOut = 5,
    };
};

inline constexpr int32_t kMeatRecordSize = 60;

class Meat : public Throwable
{
public:
    Meat(int32_t atX, int32_t atY, int16_t count);

    void Update() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    void LeavePlatform() override;

    void Throw(int32_t throwVx, int32_t throwVy) override;
    int16_t HasLanded() const override { return state == MeatState::Thrown; }
    int16_t IsDroppingOut() const override { return state == MeatState::DroppingOut; }
    int16_t GetCount() const override { return state == MeatState::Resting && count == 0 ? 1 : count; }
    int16_t IsInPlay() const override { return state != MeatState::Held; }

    // The floor line it lies on; null while it flies.
    const CollisionLine* LyingOn() const
    {
        return state == MeatState::Landed || state == MeatState::Resting ? ownLine : nullptr;
    }

    int16_t state = MeatState::Held;
    int16_t unused = 0;
    CollisionLine* ownLine = nullptr;

private:
    void FlightStep();
    void LandingSound(bool events);
    int16_t HitObject(AnimatedObject* other);
};

Meat* Meat_Create(int32_t x, int32_t y, int16_t count);
int32_t Meat_Restore(const uint8_t* record, size_t size);
