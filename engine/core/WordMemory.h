// Memory of spoken words: a 32-entry ring with a gap entry after each pause, and its sequence matcher.
#pragma once

#include "engine/core/GameObject.h"

inline constexpr int kWordRingSize = 32;
inline constexpr uint8_t kWordGap = 255;

class WordMemory : public GameObject
{
public:
    WordMemory();
    ~WordMemory() override;

    void Update() override;
    void OnCameraChange() override {}
    virtual void PushWord(uint8_t word);

    // 1 matched, 0 a wrong word, 2 the ring ran out first. start -1: the last length entries.
    int16_t MatchSequence(const uint8_t* sequence, int16_t length, int16_t start) const;

    int16_t lastWord = -1;
    int32_t gapFrame = 0;
    int32_t ringPos = 0;
    uint8_t ring[kWordRingSize];
};

// Decimal digits of number, most significant first, one byte each; returns the count (0 has none).
uint16_t WordMemory_NumberToDigits(uint32_t number, uint8_t* buffer);
