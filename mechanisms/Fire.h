// A fire that burns while its switch is on, with a warm flickering glow and six rising sparks that it makes and
// removes. The first burning fire plays the crackle; one fire at a time owns it.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/render/SpriteCopy.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

class PathData;

class Fire : public AnimatedObject
{
public:
    Fire(MapRecord record, MapRecordId id);
    ~Fire() override;

    void Update() override;
    void OnCameraChange() override;
    void SilenceSounds() override;

    int32_t recordId = 0;
    int16_t switchId = 0;
    int16_t frameCount = 0;
    int16_t burning = 0;
    int16_t glowCounter = 0;
    uint32_t soundVoices = 0;
    int32_t glowId = -1;
    int32_t sparksId = -1;

private:
    void GiveUpSound();
    void KillCompanions();
};

// The fire that plays the crackle, or null.
extern Fire* gFireSoundOwner;

// The additive glow over a burning fire: the frame stretched over a quad whose corners move by a unit.
class FireGlow : public AnimatedObject
{
public:
    FireGlow(int32_t x, int32_t y, int32_t scale);

    void Render(uint32_t* orderingTable) override;
    void Jitter();

    // Whole units relative to the camera origin.
    int32_t quad[4] = {0, 0, 0, 0};
};

struct FireSpark
{
    int16_t active = 0;
    int16_t counter = 0;
    int32_t x = 0, y = 0, vx = 0, vy = 0; // 16.16 world units
    SpriteCopy copy;
};

// Six sparks that wait, then fly up from the fire's point for a few frames. The object itself is parked just
// outside the camera so that its own sprite is never seen.
class FireSparks : public AnimatedObject
{
public:
    static constexpr int kSparks = 6;

    FireSparks(int32_t x, int32_t y);

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void SetEnabled(int16_t flag) { enabled = flag; }

    int16_t enabled = 0;
    FireSpark sparks[kSparks];
    int32_t originX = 0;
    int32_t originY = 0;
};
