// What the bone bag, the meat sack and the rock sack share: each hangs where its record puts it, swings when
// the hero's body touches it at its own scale, and, while none of the current kind is left anywhere, tosses out
// one item that stands for the record's count. Each camera change ends it; its record makes it again.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

class Throwable;

// What tells the three apart.
struct DispenserKind
{
    ObjectType objectType;
    uint32_t animId;
    int32_t idleSet;
    int16_t maxWidth, maxHeight;
    int32_t hitSet;        // the hit animation
    int32_t runJumpHitSet; // the hit animation when the hero touches it in a running jump (0: the same)
    bool randomIdleSteps;  // the idle animation steps only after random waits
    bool opaque;           // semi-transparency cleared
    bool levelTint;
    bool atRecordTopLeft;  // placed at the record's left and top, not at its bottom centre
    bool layerByScale;     // animation layer 27 at full scale, 8 at half
    bool flashBeforeMovie;
    bool itemTakesScale;   // the item gets the dispenser's scale and layer
    Throwable* (*makeItem)(int32_t x, int32_t y, int16_t count);
};

class ThrowableDispenser : public Creature
{
public:
    ~ThrowableDispenser() override;

    void Update() override;
    void OnCameraChange() override;

    MapRecordId recordId = 0;
    int16_t state = 0; // 0 idle, 1 playing the hit animation
    int16_t countPerHit = 0;
    int16_t creakArmed = 1;
    int16_t firstCreak = 1;
    int32_t launchVx = 0;
    int32_t launchVy = 0;

protected:
    ThrowableDispenser(const DispenserKind& kind, MapRecord record, MapRecordId madeFrom);

private:
    void Creak();
    void Give();

    const DispenserKind& kind_;
};
