// A glow lamp or hub light: its sprite pulses in brightness on one schedule shared by every lamp of the camera,
// so all lamps are equally bright in every frame. The hub light's art follows its switch as it was when made.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

// The shared pulse: frame numbers of gFrameCounter; the start is -1 while no schedule runs.
extern int32_t gGlowPulseStart;
extern int32_t gGlowPulseEnd;

class GlowLamp : public AnimatedObject
{
public:
    GlowLamp(MapRecord record, MapRecordId id);
    // Lets the record be made again on the next visit.
    ~GlowLamp() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;

    MapRecordId recordId = 0;
    int16_t glowWidth = 0;
    int16_t glowHeight = 0;
    int16_t switchId = 0;
    int16_t switchAtStart = 0;
};

// The level of a pulse or twinkle in the frame: base + amplitude times a half sine over [start, end], at most 255.
int16_t GlowLevel(int32_t frame, int32_t start, int32_t end, int32_t base, int32_t amplitude);
// Draws a lamp or star sprite with its top-left corner at the object's place less half the glow size.
void GlowSprite_Render(AnimatedObject* object, int16_t width, int16_t height, uint32_t* orderingTable);
