// What riders and lift movers call on a lift: its velocity, its stops, and the stop flags they read.
#pragma once

#include "engine/world/MapRecord.h"
#include "engine/world/Platform.h"

#include <cstdint>

struct LiftStopFlag
{
    enum : uint16_t {
        AtTop = 0x01,
        AtMiddle = 0x02,
        AtBottom = 0x04,
        HasUpperWheel = 0x08,
        Docking = 0x10,
        Marked = 0x20,       // the last stop seen under the lift is a home stop
        HaltAtMiddle = 0x40, // halt at the next middle stop in range
        PassThrough = 0x80,  // the current middle stop does not halt a lift on its way
    };
};

enum class LiftStopKind : int16_t {
    Top = 0,
    Bottom = 1,
    Middle = 2,
    Inert = 3,
    None = 4,
};

class LiftBase : public Platform
{
public:
    LiftBase() : Platform(0) {}

    // vx and vy 16.16 a frame at full scale; the third value is not read.
    virtual void SetVelocity(int32_t toVx, int32_t toVy, int32_t unused) = 0;
    virtual void ArriveAtStop(int16_t alreadyThere, MapRecord stop) = 0;
    virtual void RequestStop() = 0;
    virtual int16_t IsAtTopStop() const { return Flag(LiftStopFlag::AtTop) && !Flag(LiftStopFlag::Docking); }
    virtual int16_t IsAtMiddleStop() const { return Flag(LiftStopFlag::AtMiddle) && !Flag(LiftStopFlag::Docking); }
    virtual int16_t IsAtBottomStop() const { return Flag(LiftStopFlag::AtBottom) && !Flag(LiftStopFlag::Docking); }
    virtual int16_t IsAtStop() const { return IsAtTopStop() || IsAtMiddleStop() || IsAtBottomStop(); }
    virtual int16_t IsAtHaltingStop() const
    {
        return IsAtTopStop() || IsAtBottomStop() || (IsAtMiddleStop() && !Flag(LiftStopFlag::PassThrough));
    }
    virtual int16_t IsStopMarked() const { return Flag(LiftStopFlag::Marked); }

    uint16_t stopFlags = 0;

protected:
    int16_t Flag(uint16_t bit) const { return (stopFlags & bit) != 0; }
};
