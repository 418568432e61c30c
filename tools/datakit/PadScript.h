// Scripted pads: a short text of held buttons turned into the held bits of each frame, and into 'Demo' data that
// plays them through the engine's demo input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The pad bits of names joined by '+' ("Right+Run"); unknown names add nothing.
uint32_t PadScript_Bit(const std::string& name);
// "hold Right 30; hold Right+Run 10; wait 5; tap Jump at 12": the held bits of each frame. hold and wait follow
// one another; "tap B at n" adds B to frame n alone; "press B at n for k" adds it to frames n to n+k-1.
std::vector<uint32_t> PadScript_Parse(const std::string& script);
// Runs of equal recorded bits as (bits << 16 | frames), after the two words the player skips, ended by a
// command with bit 15 set whose bits are never applied.
std::vector<uint8_t> PadScript_RecordedData(const std::vector<uint16_t>& recorded);
// The same for held pad bits, each frame's bits in their recorded form.
std::vector<uint8_t> PadScript_DemoData(const std::vector<uint32_t>& held);
