// Pad input: per-frame pad words through the controller emulation, recorded-bit conversion, demo playback.
#include "engine/input/PadInput.h"

#include "PSXEmu/ByteReader.h"
#include "PSXEmu/PSXEMU_pad.h"
#include "engine/core/Engine.h"
#include "engine/services/FrontEndServices.h"

// Turns port reads into per-frame pad state and can replace pad 0's buttons with those of a demo
// resource. Each Update moves held to previous, reads the port, lets a running demo overwrite pad
// 0, then derives the edges and the direction. Demo commands store buttons in the 16-bit layout,
// so they pass through Input_FromRecordedBits first.
PadInput gPadInput;
int16_t gActivePadIndex = 0;

namespace {

// Indexed by Up 1, Down 2, Left 4, Right 8; a full turn is 256, counter-clockwise from right.
// Opposite directions cancel: Up+Left (5) gives 96, Up+Left+Right (13) gives 64. Right and no
// direction both give 0, so callers must check held to tell them apart.
constexpr uint8_t kDirectionCodes[16] = {0, 64, 192, 0, 128, 96, 160, 128, 0, 32, 224, 0, 0, 64, 192, 0};

void Derive(PadState& pad)
{
    // Needs previous and held already set for this frame: previous 0x11 and held 0x101 give
    // released 0x10 and pressed 0x100.
    pad.released = pad.previous & ~pad.held;
    pad.pressed = pad.held & ~pad.previous;
    pad.direction = Pad_DirectionCode(pad.held);
}

} // namespace

uint8_t Pad_DirectionCode(uint32_t held)
{
    return kDirectionCodes[held & 0xF];
}

void PadInput::Init(int16_t)
{
    PadEnable(1);
}

void PadInput::StartDemo(ResourceHandle handle)
{
    if (!handle) {
        return;
    }
    demo = handle;
    // Playback starts at the third 32-bit word, skipping the first 8 bytes of data.
    demoIndex = 2;
    demoFlags |= 1;
    // Zero makes the next playing Update read a command at once, whatever the frame counter is.
    demoNextFrame = 0;
}

bool PadInput::ReadDemoCommand(uint32_t* command)
{
    // The demo ends at the end of its data even when no command there marks the last one.
    ResourceHeader* header = demo ? ResourceHeap_GetHeader(demo) : nullptr;
    const uint8_t* data = ResourceHeap_Data(demo);
    // The header size counts the header itself, so a smaller value would wrap the subtraction
    // below.
    if (!header || !data || header->size < kResourceHeaderSize || demoIndex < 0) {
        return false;
    }
    ByteReader reader(data, header->size - kResourceHeaderSize);
    if (!reader.Skip(size_t(demoIndex) * 4)) {
        return false;
    }
    *command = reader.U32();
    return reader.Ok();
}

void PadInput::Update()
{
    PadState& pad0 = pads[0];
    pad0.previous = pad0.held;
    pad0.held = PadReadPort(0);
    if (IsDemoPlaying()) {
        const int index = gActivePadIndex == 1 ? 1 : 0;
        // Pad 0 was just read from the port, but pad 1 still holds the previous Update's value
        // here. Any held button ends the demo.
        if (pads[index].held != 0) {
            gAttractChain = 0;
            StopDemo();
            return;
        }
        if (uint32_t(gFrameCounter) >= demoNextFrame) {
            uint32_t command = 0;
            if (ReadDemoCommand(&command)) {
                ++demoIndex;
                // The high half is the buttons, the low half the frames to hold them: 0x1008000A
                // holds Up and Run for 10 frames.
                demoBits = int32_t(command >> 16);
                demoNextFrame = uint32_t(gFrameCounter) + (command & 0xFFFF);
                // Bit 15 of the low half ends the demo, so this command's own buttons are not
                // applied and pad 0 keeps its port reading.
                if (command & 0x8000) {
                    StopDemo();
                }
            } else {
                StopDemo();
            }
        }
        if (IsDemoPlaying()) {
            pad0.held = Input_FromRecordedBits(uint16_t(demoBits));
        }
    }
    Derive(pad0);

    PadState& pad1 = pads[1];
    pad1.previous = pad1.held;
    pad1.held = PadReadPort(1);
    Derive(pad1);
}

uint32_t Input_ReadRaw(int port)
{
    return PadReadPort(port);
}

int16_t Input_IsChantHeld()
{
    return (gPadInput.pads[0].held & PadBit::Chant) ? 1 : 0;
}

uint32_t Input_FromRecordedBits(uint16_t r)
{
    const int modifiers = ((r & RecordedPadBit::Run) ? 1 : 0) + ((r & RecordedPadBit::Sneak) ? 1 : 0) +
                          ((r & RecordedPadBit::Shift1) ? 1 : 0) + ((r & RecordedPadBit::Shift2) ? 1 : 0);
    // Any two modifiers mean a chant, and everything else, directions included, is dropped. Past
    // this point at most one of Run, Sneak and the shifts is set.
    if (modifiers >= 2) {
        return PadBit::Chant;
    }
    uint32_t b = 0;
    if (r & RecordedPadBit::Up) {
        b |= PadBit::Up;
    }
    if (r & RecordedPadBit::Down) {
        b |= PadBit::Down;
    }
    if (r & RecordedPadBit::Left) {
        b |= PadBit::Left;
    }
    if (r & RecordedPadBit::Right) {
        b |= PadBit::Right;
    }
    if (r & RecordedPadBit::Run) {
        b |= PadBit::Run;
    }
    if (r & RecordedPadBit::Sneak) {
        b |= PadBit::Sneak;
    }
    const bool jump = r & RecordedPadBit::Jump;
    const bool action = r & RecordedPadBit::Action;
    const bool fart = r & RecordedPadBit::Fart;
    const bool throwing = r & RecordedPadBit::Throw;
    auto when = [](bool on, uint32_t bits) { return on ? bits : uint32_t(0); };
    if (r & RecordedPadBit::Shift1) {
        b |= when(jump, PadBit::Word1) | when(action, PadBit::Word2) | when(fart, PadBit::Word3) |
             when(throwing, PadBit::Word4);
    } else if (r & RecordedPadBit::Shift2) {
        b |= when(fart, PadBit::Word5) | when(jump, PadBit::Word6) | when(throwing, PadBit::Word7) |
             when(action, PadBit::Word8);
    } else {
        // One recorded bit yields two here, so a demo can also confirm in menus.
        b |= when(jump, PadBit::Jump) | when(action, PadBit::Action) | when(throwing, PadBit::Throw) |
             when(fart, PadBit::Fart | PadBit::MenuConfirm);
    }
    return b;
}

// Pause, menu, DevPage and Speak bits have no recorded form and are lost. Word1 becomes Shift1 and
// Jump, 0x0014, which converts back to Word1.
uint16_t Input_ToRecordedBits(uint32_t b)
{
    uint16_t r = 0;
    auto any = [b](uint32_t mask) { return (b & mask) != 0; };
    if (any(PadBit::Up)) {
        r |= RecordedPadBit::Up;
    }
    if (any(PadBit::Down)) {
        r |= RecordedPadBit::Down;
    }
    if (any(PadBit::Left)) {
        r |= RecordedPadBit::Left;
    }
    if (any(PadBit::Right)) {
        r |= RecordedPadBit::Right;
    }
    if (any(PadBit::Run)) {
        r |= RecordedPadBit::Run;
    }
    if (any(PadBit::Sneak)) {
        r |= RecordedPadBit::Sneak;
    }
    // Chant sets both shifts, which reads back as two modifiers and so as Chant.
    if (any(PadBit::Word1 | PadBit::Word2 | PadBit::Word3 | PadBit::Word4 | PadBit::Chant)) {
        r |= RecordedPadBit::Shift1;
    }
    if (any(PadBit::Word5 | PadBit::Word6 | PadBit::Word7 | PadBit::Word8 | PadBit::Chant)) {
        r |= RecordedPadBit::Shift2;
    }
    if (any(PadBit::Jump | PadBit::Word1 | PadBit::Word6)) {
        r |= RecordedPadBit::Jump;
    }
    if (any(PadBit::Action | PadBit::Word2 | PadBit::Word8)) {
        r |= RecordedPadBit::Action;
    }
    if (any(PadBit::Throw | PadBit::Word4 | PadBit::Word7)) {
        r |= RecordedPadBit::Throw;
    }
    if (any(PadBit::Fart | PadBit::Word3 | PadBit::Word5)) {
        r |= RecordedPadBit::Fart;
    }
    return r;
}

int16_t Input_StubTrue(int32_t)
{
    return 1;
}

int16_t Input_StubTrue2(int32_t)
{
    return 1;
}
