// The layouts of the mechanisms' small quick-save records: each class's save writes its record through its layout
// and its restore reads it back through the same one. Every record starts with the object type (16 bits); the
// bytes no field names are written 0 where the save clears its record first.
#pragma once

#include "engine/state/SaveRecordLayout.h"

#include <cstdint>

// Holds the mine's place in its pattern as well as its state. All members fit in 24 bytes, with
// bytes 2 and 3 named by no field.
struct PatternMineSaveRecord
{
    uint16_t type = 0;
    int32_t recordId = 0;
    int32_t timer = 0;
    uint16_t state = 0;
    int16_t initialSafe = 0;
    int16_t recordFlags = 0;
    uint16_t digitPosition = 0, blinksLeft = 0;
    uint16_t lit = 0; // bit 1 of the light's flags

    // The numbers are byte offsets in the saved record. They, not the order of the members, fix
    // the format: moving a member changes nothing, while changing an offset makes records already
    // written read back wrongly.
    static constexpr auto Fields()
    {
        using R = PatternMineSaveRecord;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::recordId, 4}, RecordField{&R::timer, 8},
                            RecordField{&R::state, 12}, RecordField{&R::initialSafe, 14},
                            RecordField{&R::recordFlags, 16}, RecordField{&R::digitPosition, 18},
                            RecordField{&R::blinksLeft, 20}, RecordField{&R::lit, 22});
    }
};

// Packed without gaps: the two 16-bit values at 0 and 2 fill the space before the 32-bit id at 4.
struct GhostTrapSaveRecord
{
    uint16_t type = 0;
    uint16_t visible = 0;
    int32_t recordId = 0;
    uint16_t recordState = 0; // its map record's state byte
    int16_t state = 0;
    int32_t timer = 0;
    // Set by original id, the kind LiftMover takes from its map record, not by a run-time object
    // id such as LiftMover::liftObjectId. -1 is the value when none is set.
    int32_t ring = -1; // original id
    int32_t glintTimer = 0;

    static constexpr auto Fields()
    {
        using R = GhostTrapSaveRecord;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::visible, 2}, RecordField{&R::recordId, 4},
                            RecordField{&R::recordState, 8}, RecordField{&R::state, 10}, RecordField{&R::timer, 12},
                            RecordField{&R::ring, 16}, RecordField{&R::glintTimer, 20});
    }
};

// The position is kept in full 16.16, so a lift saved between stops does not lose its fraction.
// The last field ends at 28, which must stay equal to kLiftRecordSize.
struct LiftSaveRecord
{
    uint16_t type = 0;
    int32_t x = 0, y = 0; // 16.16
    int32_t recordId = 0;
    int32_t stopId = -1; // the record id of the stop it stands at
    int32_t dockTarget = 0;
    // A save has to fill this in: 0 is Top in LiftStopKind, while None is 4.
    int16_t stopKind = 0;
    uint16_t bits = 0; // bit 0 moving, bits 1-6 the saved stop flags

    static constexpr auto Fields()
    {
        using R = LiftSaveRecord;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::x, 4}, RecordField{&R::y, 8},
                            RecordField{&R::recordId, 12}, RecordField{&R::stopId, 16}, RecordField{&R::dockTarget, 20},
                            RecordField{&R::stopKind, 24}, RecordField{&R::bits, 26});
    }
};

// The two single bytes at 2 and 3 fill the gap before the record id, which keeps this record at 8
// bytes.
struct BirdPortalSaveRecord
{
    uint16_t type = 0;
    uint8_t state = 0;
    uint8_t used = 0; // of its record's counter
    int32_t recordId = 0;

    static constexpr auto Fields()
    {
        using R = BirdPortalSaveRecord;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::state, 2}, RecordField{&R::used, 3},
                            RecordField{&R::recordId, 4});
    }
};

// Saves the time left as a count of frames, not as the frame at which it ends.
struct SwitchRelaySaveRecord
{
    uint16_t type = 0;
    int32_t recordId = 0;
    int32_t timeLeft = 0; // frames
    int16_t state = 0;
    int16_t armedValue = 0;

    static constexpr auto Fields()
    {
        using R = SwitchRelaySaveRecord;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::recordId, 4}, RecordField{&R::timeLeft, 8},
                            RecordField{&R::state, 12}, RecordField{&R::armedValue, 14});
    }
};

// Bytes 2, 3, 10 and 11 belong to no field, and the fields end at 14 of the record's 16 bytes.
struct WorkWheelSaveRecord
{
    uint16_t type = 0;
    int32_t recordId = 0;
    uint16_t turnedFrames = 0;
    int16_t turning = 0;

    static constexpr auto Fields()
    {
        using R = WorkWheelSaveRecord;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::recordId, 4}, RecordField{&R::turnedFrames, 8},
                            RecordField{&R::turning, 12});
    }
};

// Here the record id comes last, at 8, unlike the records that keep it at 4.
struct TrapDoorSaveRecord
{
    uint16_t type = 0;
    int16_t state = 0;
    int32_t closeCountdown = 0;
    int32_t recordId = 0;

    static constexpr auto Fields()
    {
        using R = TrapDoorSaveRecord;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::state, 2}, RecordField{&R::closeCountdown, 4},
                            RecordField{&R::recordId, 8});
    }
};

// The id sits at 8, so bytes 2 to 7 are named by no field; closing that gap would shift the
// offsets of all the later fields.
struct DrillSaveRecord
{
    uint16_t type = 0;
    int32_t recordId = 0;
    int32_t restEnd = 0;
    int16_t state = 0;
    // Any fraction of a unit travelled is not kept.
    int16_t travel = 0; // whole units

    static constexpr auto Fields()
    {
        using R = DrillSaveRecord;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::recordId, 8}, RecordField{&R::restEnd, 12},
                            RecordField{&R::state, 16}, RecordField{&R::travel, 18});
    }
};

// Holds no object id for the lift: LiftMover_Restore reads the lift id from the map record again
// and has Update find the lift.
struct LiftMoverSaveRecord
{
    uint16_t type = 0;
    int32_t recordId = 0;
    int16_t state = 0;

    static constexpr auto Fields()
    {
        using R = LiftMoverSaveRecord;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::recordId, 4}, RecordField{&R::state, 8});
    }
};

// The id is all that is saved besides the type, so anything else about the door has to come from
// its map record or its current surroundings.
struct SlamDoorSaveRecord
{
    uint16_t type = 0;
    int32_t recordId = 0;

    static constexpr auto Fields()
    {
        using R = SlamDoorSaveRecord;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::recordId, 4});
    }
};

struct CollapseCountdownSaveRecord
{
    uint16_t type = 0;
    // Names bytes 2 and 3 as a field, so they are written through the layout even when the save
    // does not clear its record first.
    uint16_t zero = 0;
    int32_t framesLeft = 0;

    static constexpr auto Fields()
    {
        using R = CollapseCountdownSaveRecord;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::zero, 2}, RecordField{&R::framesLeft, 4});
    }
};

// Identified by its switch, with no map record id; the smallest of these records at 4 bytes.
struct GhostTrapBeaconSaveRecord
{
    uint16_t type = 0;
    int16_t switchId = 0;

    static constexpr auto Fields()
    {
        using R = GhostTrapBeaconSaveRecord;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::switchId, 2});
    }
};

// The wheel's and the lift mover's records are longer than their fields (16 and 12 bytes).
static_assert(SaveLayout_Size<PatternMineSaveRecord>() == 24 && SaveLayout_Size<GhostTrapSaveRecord>() == 24 &&
              SaveLayout_Size<LiftSaveRecord>() == 28 && SaveLayout_Size<BirdPortalSaveRecord>() == 8 &&
              SaveLayout_Size<SwitchRelaySaveRecord>() == 16 && SaveLayout_Size<WorkWheelSaveRecord>() == 14 &&
              SaveLayout_Size<TrapDoorSaveRecord>() == 12 && SaveLayout_Size<DrillSaveRecord>() == 20 &&
              SaveLayout_Size<LiftMoverSaveRecord>() == 10 && SaveLayout_Size<SlamDoorSaveRecord>() == 8 &&
              SaveLayout_Size<CollapseCountdownSaveRecord>() == 8 && SaveLayout_Size<GhostTrapBeaconSaveRecord>() == 4);
