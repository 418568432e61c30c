// The tortured worker: a scene of a worker held behind an electric wall, crying and shocked now and then with a
// bluish flash. One switch frees him (the release animation, the shocks going on over it), another kills him for
// good. The body, his tears and the wall are one object.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

enum class TorturedTessukState : uint16_t {
    Held = 0,
    Released = 1,
    Killed = 2,
};

class TorturedTessuk : public AnimatedObject
{
public:
    TorturedTessuk(MapRecord record, MapRecordId id);
    // Unless he was killed his record is made again on the next visit.
    ~TorturedTessuk() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    // The glow of the 400-frame cycle: falling 100..1, dark, rising 0..99, bright.
    uint8_t Glow() const;

    SpriteAnim tears;
    SpriteAnim wall;
    MapRecordId recordId = 0;
    int32_t glowTimer = 0;
    int16_t glowPhase = 0;
    int16_t releaseSwitch = 0;
    int16_t killSwitch = 0;
    TorturedTessukState state = TorturedTessukState::Held;
    int16_t voicePitch = 0;

private:
    bool JustSteppedOnto(int16_t frame) const;
    void Flash(int16_t add, int16_t blueAdd) const;
    void Cry(int16_t voice, int16_t volume) const;
    bool tearsUp_ = false;
    bool wallUp_ = false;
};

// Whether a tortured worker's box holds the 16.16 point.
bool TorturedTessuk_At(int32_t x, int32_t y);
