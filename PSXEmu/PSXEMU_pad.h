// Controller emulation: console-style pad calls answered from the game's reader callback, and the
// vertical-blank event registration.
#pragma once

#include <cstdint>

using PadReaderFn = uint32_t (*)(int port);

// The 4-byte controller buffer of the console interface.
struct PadBuffer {
    uint8_t status; // 0: read succeeded
    uint8_t type;   // 4
    uint8_t buttonsHigh;
    uint8_t buttonsLow;
};

struct PadState_t {
    PadReaderFn reader;
    uint32_t buttons;
    uint8_t enabled;
    uint8_t* bufferA;
    int32_t sizeA;
    uint8_t* bufferB;
    int32_t sizeB;
    uint8_t bufferMode;
    long (*vblankHandler)();
};
extern PadState_t gPadEmu;

void PadSetReader(PadReaderFn reader);
void PadEnable(int ignored);
int PadDisable();
uint32_t PadReadPort(int port);
uint32_t PadPoll(int port);
void PadSetBits(uint16_t flag, uint32_t bits);
void PadClearBits(uint16_t flag, uint32_t bits);
void PadSetBuffers(uint8_t* bufferA, int32_t sizeA, uint8_t* bufferB, int32_t sizeB);
void PadUpdateBuffers();
int PadStartBufferMode();
void PadStopBufferMode();
// The buffer bytes for a button word: pressed buttons read 0, high byte first.
PadBuffer Pad_MakeBuffer(uint32_t buttons);

inline constexpr uint32_t kEventClassVBlank = 0xF2000003u;
long EventSetHandler(uint32_t eventClass, uint32_t spec, uint32_t mode, long (*handler)());
long EventClearHandler(uint32_t eventClass);
void EventDisable();
