// A timed bomb: it lies still until the hero's bomb action arms it, then beeps faster and faster and blows up
// when its fuse has run down. A thrown item, the hero's slap, a ring, an explosion or the destroyer set it off
// at once. It rides a lift it was placed on. Not saved: a bomb that did not blow up is made again from its record.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

class TimedBomb : public Creature
{
public:
    TimedBomb(MapRecord record, MapRecordId id);
    ~TimedBomb() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;
    void OnPickUp() override;
    void OnThrowableHit(AnimatedObject* item) override;
    int16_t TakeDamage(GameObject* attacker) override;

    uint16_t armed = 0;
    uint16_t fuse = 0;
    int32_t recordId = -1;
    int32_t explodeFrame = 0;
    SpriteAnim light;
    int32_t lastBeepFrame = 0;
    int32_t beepInterval = 0;
    uint16_t liftSearched = 0;

private:
    void Blow();
    void FindLift();
    bool lightReady_ = false;
};
