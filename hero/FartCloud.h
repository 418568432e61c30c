// The green gas cloud of a ready brew: it hangs behind the hero and explodes after a countdown, or, taken over by
// the chant, is steered with the pad and set off at will; control then goes back to the hero.
#pragma once

#include "engine/core/Creature.h"

#include <cstddef>
#include <cstdint>

enum class FartCloudMode : int16_t {
    Waiting = 0,
    Steered = 1,
    Detonating = 2,
};

class Kiv;

class FartCloud : public Creature
{
public:
    // Made behind the hero (or where it is placed after, when there is none).
    explicit FartCloud(Kiv* hero);
    // A cloud that still has the pad gives it back.
    ~FartCloud() override;

    void Update() override;
    int32_t WriteSaveRecord(uint8_t* record) override;
    void OnPossessed() override;
    int16_t TakeDamage(GameObject* attacker) override;
    void Steer();

    int16_t exploded = 0;
    int16_t chantLatch = 0;
    int16_t countdown = 220;
    int16_t savedPath = 0;
    int16_t savedLevel = 0;
    int16_t savedCamera = 0;
    FartCloudMode mode = FartCloudMode::Waiting;
    uint32_t detonateFrame = 0;
    uint32_t returnFrame = 0;
    uint32_t moveVoice = 0;

private:
    void Explode();
    void Colour(int32_t factor);
    void MoveAlongWalls();
};

inline constexpr int32_t kFartCloudRecordSize = 60;

// Null when memory runs out.
FartCloud* FartCloud_Spawn();
// Entry 45 of the quick-load table.
int32_t FartCloud_Restore(const uint8_t* record, size_t size);
// The blast's creature damage in a rectangle (whole units) with the cloud as source; returns 2.
int16_t FartCloud_DamageAround(FartCloud* cloud, int16_t left, int16_t top, int16_t right, int16_t bottom);
// Fills the hero's link to the cloud.
void FartCloud_InstallLinks();
