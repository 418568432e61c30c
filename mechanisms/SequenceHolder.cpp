/*
 * Keeps a position, two values and a pointer to a byte script, and enters itself in the global
 * draw list while it lives. The stored y sits a fixed lift above the one callers give; the
 * position setter applies the lift and the getter undoes it, so callers see their own coordinates.
 * Choosing a script sets both its start and its cursor to the first byte.
 */
#include "mechanisms/SequenceHolder.h"

#include "engine/core/Math.h"

namespace {

constexpr int32_t kLift = 65 * kFixedOne;

constexpr uint8_t kScript1[24] = {1, 0, 8, 0, 2, 0, 8, 0, 3, 0, 8, 0, 4, 0, 8, 0, 5, 0, 8, 0, 0, 0, 0, 0};
constexpr uint8_t kScript2[28] = {1, 0, 4, 0, 3, 0, 4, 0, 5, 0, 4, 0, 7, 0,
                                  4, 0, 5, 0, 4, 0, 3, 0, 4, 0, 0, 0, 0, 0};
constexpr uint8_t kScript3[32] = {2, 0, 6, 0, 4, 0, 6, 0, 6, 0, 6, 0, 8, 0, 6, 0,
                                  6, 0, 6, 0, 4, 0, 6, 0, 2, 0, 6, 0, 0, 0, 0, 0};
constexpr uint8_t kScript4[36] = {1, 0, 2, 0, 2, 0, 2, 0, 3, 0, 2, 0, 4, 0, 2, 0, 5, 0,
                                  2, 0, 6, 0, 2, 0, 7, 0, 2, 0, 8, 0, 2, 0, 0, 0, 0, 0};
constexpr uint8_t kScript5[24] = {8, 0, 3, 0, 6, 0, 3, 0, 4, 0, 3, 0, 2, 0, 3, 0, 1, 0, 3, 0, 0, 0, 0, 0};
constexpr uint8_t kScript7[28] = {3, 0, 10, 0, 1, 0, 10, 0, 3, 0, 10, 0, 1, 0,
                                  10, 0, 3, 0, 10, 0, 1, 0, 10, 0, 0, 0, 0, 0};

} // namespace

const uint8_t* const SequenceScripts[kSequenceScriptCount] = {nullptr,  kScript1, kScript2, kScript3,
                                                              kScript4, kScript5, kScript5, kScript7};

SequenceHolder::SequenceHolder(uint16_t scriptIndex_, int32_t x_, int32_t y_, int16_t value_, int32_t secondValue_)
    : GameObject(1, 0)
{
    type = uint16_t(ObjectType::SequenceHolder);
    flags |= ObjectFlag::Drawable;
    if (gDrawList) {
        onDrawList_ = gDrawList->Push(this) != 0;
    }
    scriptIndex = scriptIndex_;
    previousScriptIndex = scriptIndex_;
    // An index of 8 or more gives null instead of reading past the table, but index 0 gives null
    // too.
    script = cursor = scriptIndex_ < kSequenceScriptCount ? SequenceScripts[scriptIndex_] : nullptr;
    SetPosition(x_, y_);
    value = value_;
    secondValue = secondValue_;
}

SequenceHolder::~SequenceHolder()
{
    // Undoes the Push only if it worked and the list still exists.
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
}

void SequenceHolder::GetPosition(int32_t* outX, int32_t* outY) const
{
    if (outX) {
        *outX = x;
    }
    if (outY) {
        *outY = int32_t(uint32_t(y) + uint32_t(kLift));
    }
}

void SequenceHolder::SetPosition(int32_t x_, int32_t y_)
{
    x = x_;
    // Unsigned arithmetic keeps a wrap defined. A given y of 100.0 is stored as 35.0 and read back
    // as 100.0.
    y = int32_t(uint32_t(y_) - uint32_t(kLift));
}

void SequenceHolder::SetScript(uint16_t index)
{
    // Taken before the overwrite. Setting the same index again makes both equal and rewinds the
    // cursor.
    previousScriptIndex = scriptIndex;
    scriptIndex = index;
    script = cursor = index < kSequenceScriptCount ? SequenceScripts[index] : nullptr;
}
