// Scripted pads: the parser of pad scripts and the 'Demo' data that plays them.
#include "tools/datakit/PadScript.h"

#include "engine/input/PadBit.h"
#include "engine/input/PadInput.h"
#include "tools/datakit/ByteWriter.h"

#include <sstream>
#include <utility>

// Turns a text script of button presses into one button mask per frame, then packs such masks into
// run-length commands. The parser resolves button names through a constant table; its result can
// go to PadScript_DemoData, which converts each mask to its 16-bit recorded form and leaves the
// packing to PadScript_RecordedData.
uint32_t PadScript_Bit(const std::string& name)
{
    static const std::pair<const char*, uint32_t> names[] = {
        {"Up", PadBit::Up},     {"Down", PadBit::Down},   {"Left", PadBit::Left},     {"Right", PadBit::Right},
        {"Run", PadBit::Run},   {"Sneak", PadBit::Sneak}, {"Action", PadBit::Action}, {"Jump", PadBit::Jump},
        {"Fart", PadBit::Fart},   {"Throw", PadBit::Throw}, {"Chant", PadBit::Chant},   {"Word1", PadBit::Word1},
        {"Word2", PadBit::Word2}, {"Word3", PadBit::Word3}, {"Word4", PadBit::Word4}, {"Word5", PadBit::Word5},
        {"Word6", PadBit::Word6}, {"Word7", PadBit::Word7}, {"Word8", PadBit::Word8}};
    uint32_t bits = 0;
    std::stringstream parts(name);
    std::string part;
    // "Run+Jump" gives both bits; matching is exact, so a part with other case or spacing adds
    // nothing.
    while (std::getline(parts, part, '+')) {
        for (const auto& [n, b] : names) {
            if (part == n) {
                bits |= b;
            }
        }
    }
    return bits;
}

std::vector<uint32_t> PadScript_Parse(const std::string& script)
{
    std::vector<uint32_t> held;
    // Each entry is start frame, length and bits, kept back until the hold and wait steps have
    // laid out the timeline.
    std::vector<std::pair<int, std::pair<int, uint32_t>>> extras;
    std::stringstream steps(script);
    std::string step;
    while (std::getline(steps, step, ';')) {
        std::stringstream words(step);
        std::string verb, what, at;
        int n = 0, k = 1;
        words >> verb;
        if (verb == "hold") {
            words >> what >> n;
            held.insert(held.end(), size_t(n), PadScript_Bit(what));
        } else if (verb == "wait") {
            words >> n;
            held.insert(held.end(), size_t(n), 0u);
        } else if (verb == "tap" || verb == "press") {
            std::string forWord;
            words >> what >> at >> n >> forWord >> k;
            // "press Jump at 10 for 5" covers frames 10 to 14; a tap lasts one frame whatever k
            // says.
            extras.push_back({n, {verb == "tap" ? 1 : k, PadScript_Bit(what)}});
        }
    }
    for (const auto& [frame, rest] : extras) {
        for (int f = frame; f < frame + rest.first; ++f) {
            // An extra past the end lengthens the timeline with empty frames.
            if (size_t(f) >= held.size()) {
                held.resize(size_t(f) + 1, 0u);
            }
            // OR keeps the buttons already held in that frame.
            held[size_t(f)] |= rest.second;
        }
    }
    return held;
}

std::vector<uint8_t> PadScript_RecordedData(const std::vector<uint16_t>& recorded)
{
    ByteWriter w;
    w.U32(0).U32(0);
    for (size_t i = 0; i < recorded.size();) {
        size_t j = i;
        // A run's length must stay below bit 15, which marks the last command.
        while (j < recorded.size() && recorded[j] == recorded[i] && j - i < 0x7FFF) {
            ++j;
        }
        // Bits go in the high half, length in the low: 0x0010 over three frames gives 0x00100003.
        w.U32((uint32_t(recorded[i]) << 16) | uint32_t(j - i));
        i = j;
    }
    // The closing command has no buttons and length 1, and is written even for an empty recording.
    w.U32(0x8000 | 1);
    return w.Bytes();
}

std::vector<uint8_t> PadScript_DemoData(const std::vector<uint32_t>& held)
{
    std::vector<uint16_t> recorded;
    recorded.reserve(held.size());
    for (uint32_t bits : held) {
        recorded.push_back(Input_ToRecordedBits(bits));
    }
    return PadScript_RecordedData(recorded);
}
