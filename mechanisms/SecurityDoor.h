// A security door's speaker panel: lights up when the controlled character steps into its rectangle, answers
// the Grel greeting with a code of Grel words and sets its switch when the code is repeated; a wrong answer
// sounds the alarm tones.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

// Decimal digits: how many n has (0 has none); b's digits written after a's (b = 0 leaves a); the digit at
// position i from the left of a number of count digits (count 0: its own count).
uint16_t Digits_Count(uint64_t n);
uint64_t Digits_Join(uint16_t a, uint16_t b);
uint16_t Digits_At(uint64_t n, uint16_t i, uint16_t count);

enum class SecurityDoorState : int16_t {
    Idle = 0,
    Opened = 1,
    Greet = 2,
    Listen = 3,
    Pause = 4,
    PrepareCode = 5,
    SayDigit = 6,
    DigitPause = 7,
    AwaitAnswer = 9,
    CheckAnswer = 10,
    Accepted = 11,
    Wrong = 12,
    Wrong2 = 13,
};

// The word the panel takes in a frame: a new word of the word memory, or -1 once the memory has gone quiet,
// or -2 while nothing new was said. lastSeen keeps the ring position seen last.
int16_t SpeakerPanel_HeardWord(int32_t* lastSeen, bool* changed);
// Whether the controlled character stands in the rectangle (bounds included).
bool SpeakerPanel_CharacterInside(const MapRect& rect);
// The panel's place: the record's point from the path's record origin, or the rectangle's middle for 0.
void SpeakerPanel_Place(AnimatedObject* panel, const MapRect& rect, int16_t px, int16_t py);

class SecurityDoor : public AnimatedObject
{
public:
    SecurityDoor(MapRecord record, MapRecordId id);
    ~SecurityDoor() override;

    void Update() override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    MapRecordId recordId = 0;
    SecurityDoorState state = SecurityDoorState::Idle;
    int16_t switchId = 0;
    // Kept wide, so that two five-digit parts cannot wrap into another code.
    uint64_t code = 0;
    uint16_t codeLength = 0;
    int32_t lastSeen = -1;
    uint8_t codeWords[16] = {};
    int16_t codeWordCount = 0;
    int16_t answerStart = -1;
    MapRect rect{};
    int32_t timer = 0;
    int16_t opened = 0;

private:
    void SetVisible(bool visible);
    void Talk();
    int16_t digitIndex_ = 0;
};
