// Word memory: listeners read the last word, watch the ring position or match whole sequences.
#include "engine/core/WordMemory.h"

#include "engine/core/Engine.h"

#include <cstring>

// Records words in a ring whose newest entry is at ringPos. PushWord advances and stores; Update
// adds a gap once the frame counter passes gapFrame, and lastWord at -1 then holds back further
// gaps. MatchSequence walks from a start entry towards ringPos, skipping gaps.
WordMemory::WordMemory() : GameObject(1, 0)
{
    flags |= ObjectFlag::Persistent;
    type = uint16_t(ObjectType::WordMemory);
    ringPos = 0;
    std::memset(ring, kWordGap, sizeof ring);
    lastWord = -1;
}

WordMemory::~WordMemory()
{
    // Clears the global only while it points here, so another registered instance stays.
    if (gWordMemory == this) {
        gWordMemory = nullptr;
    }
}

void WordMemory::PushWord(uint8_t word)
{
    ringPos = (ringPos + 1) % kWordRingSize;
    ring[ringPos] = word;
    lastWord = int8_t(word);
    gapFrame = gFrameCounter + 60;
}

void WordMemory::Update()
{
    if (lastWord != -1 && gFrameCounter > gapFrame) {
        ringPos = (ringPos + 1) % kWordRingSize;
        ring[ringPos] = kWordGap;
        lastWord = -1;
    }
}

int16_t WordMemory::MatchSequence(const uint8_t* sequence, int16_t length, int16_t start) const
{
    // An empty sequence (a number without digits) never counts as spoken.
    if (length <= 0 || !sequence) {
        return 0;
    }
    if (start == -1) {
        // With ringPos 5 and length 3 the walk starts at entry 2; with ringPos 1 the start wraps
        // from -2 to 30.
        start = int16_t(ringPos - length);
        if (start < 0) {
            start += kWordRingSize;
        }
    }
    int32_t b = start & (kWordRingSize - 1);
    for (int16_t i = 0;; ++i) {
        while (ring[b] == kWordGap) {
            if (b == ringPos) {
                return 2;
            }
            b = (b + 1) % kWordRingSize;
        }
        if (sequence[i] != ring[b]) {
            return 0;
        }
        if (i == length - 1) {
            return 1;
        }
        if (b == ringPos) {
            return 2;
        }
        b = (b + 1) % kWordRingSize;
    }
}

uint16_t WordMemory_NumberToDigits(uint32_t number, uint8_t* buffer)
{
    // Ten digits hold the largest value, 4294967295; buffer needs as much room.
    uint8_t reversed[10];
    uint16_t count = 0;
    for (; number != 0; number /= 10) {
        reversed[count++] = uint8_t(number % 10);
    }
    for (uint16_t i = 0; i < count; ++i) {
        buffer[i] = reversed[count - 1 - i];
    }
    return count;
}
