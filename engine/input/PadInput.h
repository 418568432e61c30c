// The pads' held, pressed and released bits, read once per frame, and the playback of recorded demos.
#pragma once

#include "engine/input/PadBit.h"
#include "engine/resources/ResourceHeap.h"

#include <cstdint>

inline constexpr uint32_t kResourceTypeDemo = ResourceType_Make("Demo");

struct PadState
{
    uint32_t held = 0;
    uint8_t direction = 0; // 256ths of a turn counter-clockwise from right; 0 also for no direction
    uint32_t previous = 0;
    uint32_t pressed = 0;
    uint32_t released = 0;
};

class PadInput
{
public:
    void Init(int16_t ignored);
    void Shutdown() {}
    // Reads both pads; while a demo plays, pad 0 follows the demo until any real input ends it.
    void Update();
    // The handle must be a 'Demo' resource the caller keeps a reference to; null starts nothing.
    void StartDemo(ResourceHandle handle);
    int16_t IsDemoPlaying() const { return demoFlags & 1; }
    void StopDemo() { demoFlags &= ~1; }

    PadState pads[2];
    ResourceHandle demo = nullptr;
    int32_t demoIndex = 0;
    int16_t demoFlags = 0;
    int32_t demoBits = 0;
    uint32_t demoNextFrame = 0;

private:
    // Reads the command at demoIndex; false (the demo ends) when the data holds no further command.
    bool ReadDemoCommand(uint32_t* command);
};

extern PadInput gPadInput;
extern int16_t gActivePadIndex;

// Direction code of the four direction bits of a held word.
uint8_t Pad_DirectionCode(uint32_t held);
uint32_t Input_ReadRaw(int port);
int16_t Input_IsChantHeld();
uint32_t Input_FromRecordedBits(uint16_t recorded);
uint16_t Input_ToRecordedBits(uint32_t bits);
int16_t Input_StubTrue(int32_t ignored);
int16_t Input_StubTrue2(int32_t ignored);
