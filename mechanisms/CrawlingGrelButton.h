// A wall button that a crawling Grel presses: the press operates its switch in the next update, with a click,
// a noise guards hear and, when the switch changed, the record's on or off sound.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

// Sound, quiet volume and loud addition of a button's sound kind; sfx -1 for none.
struct ButtonSound
{
    int16_t sfx;
    int16_t quiet;
    int16_t loud;
};
ButtonSound CrawlingGrelButton_Sound(int16_t kind);

class CrawlingGrelButton : public AnimatedObject
{
public:
    CrawlingGrelButton(MapRecord record, MapRecordId id);
    ~CrawlingGrelButton() override;

    void Update() override;
    // Non-zero when the press is taken; 0 while a press waits for the next update.
    int16_t Press();

    MapRecordId recordId = 0;
    int16_t switchId = 0;
    int16_t switchOp = 0;
    int16_t onSound = 0;
    int16_t offSound = 0;
    uint16_t panBits = 0; // bit 1 left loud, bit 0 right loud
    int16_t pressed = 0;
};
