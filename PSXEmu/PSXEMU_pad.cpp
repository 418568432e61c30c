// Controller emulation: one physical controller answers as port 0, or as port 1 while F2 is held.
#include "PSXEmu/PSXEMU_pad.h"

#include "POS/SYS.h"

#include <cstring>

// Keeps one shared button word and hands it out either as a direct port read or as 4-byte
// controller packets in two caller buffers. PadPoll chooses the port that answers and refreshes
// the word from the reader, if one is set; PadUpdateBuffers packs the result for both ports. The
// buffers are kept by pointer, so they must stay valid for as long as updates run.
PadState_t gPadEmu = {};

void PadSetReader(PadReaderFn reader) { gPadEmu.reader = reader; }

void PadEnable(int)
{
    gPadEmu.buttons = 0;
    gPadEmu.enabled = 1;
}

int PadDisable()
{
    gPadEmu.buttons = 0;
    gPadEmu.enabled = 0;
    return 0;
}

uint32_t PadPoll(int port)
{
    const bool f2 = KEY_IsDown(VK_F2) != 0;
    if ((port == 0 && f2) || (port == 1 && !f2) || port < 0 || port > 1) {
        return 0;
    }
    // A reader replaces the whole word, so bits set through PadSetBits survive a poll only when no
    // reader is installed.
    if (gPadEmu.reader) {
        gPadEmu.buttons = gPadEmu.reader(port);
    }
    return gPadEmu.buttons;
}

uint32_t PadReadPort(int port)
{
    if (!gPadEmu.enabled) {
        return 0;
    }
    return PadPoll(port);
}

void PadSetBits(uint16_t flag, uint32_t bits)
{
    if (flag == 0) {
        gPadEmu.buttons |= bits;
    }
}

void PadClearBits(uint16_t flag, uint32_t bits)
{
    if (flag == 0) {
        gPadEmu.buttons &= ~bits;
    }
}

PadBuffer Pad_MakeBuffer(uint32_t buttons)
{
    // The packet marks a pressed button with 0: buttons 0x0001 becomes 0xFFFE, split into 0xFF and
    // 0xFE.
    const uint16_t inverted = uint16_t(~buttons & 0xFFFF);
    return PadBuffer{0, 4, uint8_t(inverted >> 8), uint8_t(inverted & 0xFF)};
}

void PadSetBuffers(uint8_t* bufferA, int32_t sizeA, uint8_t* bufferB, int32_t sizeB)
{
    gPadEmu.bufferA = bufferA;
    gPadEmu.sizeA = sizeA;
    gPadEmu.bufferB = bufferB;
    gPadEmu.sizeB = sizeB;
    PadUpdateBuffers();
}

void PadUpdateBuffers()
{
    uint8_t* buffers[2] = {gPadEmu.bufferA, gPadEmu.bufferB};
    const int32_t sizes[2] = {gPadEmu.sizeA, gPadEmu.sizeB};
    for (int port = 0; port < 2; ++port) {
        if (!buffers[port]) {
            continue;
        }
        // The port that is not answering polls as 0, so its packet shows all buttons released.
        const PadBuffer b = Pad_MakeBuffer(PadPoll(port));
        const uint8_t bytes[4] = {b.status, b.type, b.buttonsHigh, b.buttonsLow};
        // Limits the copy to 0..4 bytes; a negative size copies nothing.
        const size_t n = sizes[port] < 4 ? size_t(sizes[port] > 0 ? sizes[port] : 0) : 4;
        std::memcpy(buffers[port], bytes, n);
    }
}

int PadStartBufferMode()
{
    gPadEmu.bufferMode = 1;
    return 1;
}

void PadStopBufferMode() { gPadEmu.bufferMode = 0; }

long EventSetHandler(uint32_t eventClass, uint32_t spec, uint32_t mode, long (*handler)())
{
    // Other combinations are ignored, yet the result is still 1.
    if (eventClass == kEventClassVBlank && spec == 2 && mode == 0x1000) {
        gPadEmu.vblankHandler = handler;
    }
    return 1;
}

long EventClearHandler(uint32_t eventClass)
{
    if (eventClass == kEventClassVBlank) {
        gPadEmu.vblankHandler = nullptr;
    }
    return 1;
}

void EventDisable() {}
