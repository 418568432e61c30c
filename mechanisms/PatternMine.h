// A pattern mine: its light blinks a number digit by digit, d blinks in its own colour and one in a second
// colour. The hero's bomb action disarms it while no blink of the digit is pending (from the end of the digit's
// last blink to the end of the second-colour blink) and sets it off at any other moment; a disarmed mine is
// armed again the same way. Its record remembers whether it was left in the opposite state to its start.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

#include <cstddef>
#include <cstdint>

struct PatternMineState
{
    enum : uint16_t {
        Dark = 0,
        Lit = 1,
        SetOff = 2,
        Safe = 3,
    };
};

inline constexpr int32_t kPatternMineRecordSize = 24;
inline constexpr int32_t kPatternMineArmedSet = 8048;
inline constexpr int32_t kPatternMineDisarmSet = 8120;
inline constexpr int32_t kPatternMineSafeSet = 8192;

class PatternMine : public Creature
{
public:
    PatternMine(MapRecord record, MapRecordId id);
    ~PatternMine() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    void OnPickUp() override;
    void OnThrowableHit(AnimatedObject* item) override;
    int16_t TakeDamage(GameObject* attacker) override;

    void PlaySoundInView(int16_t sfx) const;
    // The digit shown at a position, 0 = leftmost.
    uint16_t Digit(uint16_t position) const;
    // The light in the second colour, off, and the body disarmed.
    void ShowSafe();

    uint16_t state = PatternMineState::Dark;
    int16_t initialSafe = 0;
    int16_t recordFlags = 0;
    int32_t recordId = -1;
    int32_t timer = 0;
    SpriteAnim light;
    uint16_t digitCount = 1;
    uint16_t digitPosition = 0;
    uint16_t pattern = 11111;
    uint16_t blinksLeft = 0;
    uint16_t lightFlags = 0x2; // bit 1: the light holds its own colours

private:
    void SecondColour();
    void OwnColour();
    void Blast();
    void RememberState();
    bool lightReady_ = false;
    uint16_t ownColours_[256] = {};
    int16_t ownColourCount_ = 0;
};

// Rebuilds a pattern mine from its quick-save record; a record that names no pattern mine of the path, or holds
// values the mine cannot have, makes nothing. Returns 24.
int32_t PatternMine_Restore(const uint8_t* record, size_t size);
