// A falling rock (a bone on level 8): it waits for its switch, falls after a delay with a whistle, hits every
// creature of its scale it meets on the way, and shatters into debris with a crash and a shake. While its place
// is in view it waits again, a given number of times. The rock fall also makes rocks by code that fall at once
// and are gone after one landing. The first rock made plays the rumbling ambience.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

struct FallingRockState
{
    enum : uint16_t {
        Waiting = 0,
        Start = 1,
        Delay = 2,
        Falling = 3,
        Landed = 4,
    };
};

// Per level: the frame tables and the largest frame.
struct FallingRockArtRow
{
    int32_t waitingSet;
    int32_t fallingSet;
    int16_t width;
    int16_t height;
};
extern const FallingRockArtRow FallingRockArt[17];

inline constexpr int32_t kCodeRockRecordId = 0xFFFF;

class FallingRock : public Creature
{
public:
    FallingRock(MapRecord record, MapRecordId id);
    ~FallingRock() override;

    // A rock made by code at (x, y) in whole units; null when it could not be made. Switch 0 stands for the
    // always-on switch.
    static FallingRock* FallingRockAt(int16_t x, int16_t y, bool half, uint16_t switchId, int16_t delay, int16_t count,
                                      int16_t switchOffAfterFall);

    void Update() override;
    void OnCameraChange() override;
    void OnThrowableHit(AnimatedObject* item) override { (void)item; }

    void HitCreatures();

    int32_t recordId = -1;
    uint16_t state = FallingRockState::Waiting;
    uint16_t switchId = 0;
    int16_t count = 0;
    int16_t left = 0;
    int16_t delay = 0;
    int32_t fallFrame = 0;
    int16_t switchOffAfterFall = 0;
    int16_t whistlePending = 1;
    int32_t startY = 0;
    int16_t landedOnObject = 0;
    int32_t resetX = 0;
    int32_t resetY = 0;
    uint32_t whistleVoices = 0;
    int32_t soundStartFrame = 0;

private:
    FallingRock();
    // The level's art, the fields shared by both kinds of rock, the sound owner and the shadow; false when the
    // art is missing (the rock is then failed and dead).
    bool SetUp(bool half, int16_t drawLayer);
    void Land();
    void AfterLanding();
    int16_t Volume(int16_t front, int16_t back) const { return layer == 1 ? front : back; }
    FallingRockArtRow art_{};
};

// The rock that plays the rumbling ambience, or null.
extern FallingRock* gRockSoundOwner;
