// A trap door: a piece of floor its switch drops open, sending its riders falling; it may close again by itself
// after a while and then sets its switch back.
#pragma once

#include "engine/world/MapRecord.h"
#include "engine/world/Platform.h"

#include <cstddef>

class PathData;

enum class TrapDoorState : int16_t {
    Closed = 0,
    Opening = 1,
    Open = 2,
    Closing = 3,
};

inline constexpr int32_t kTrapDoorRecordSize = 12;

class TrapDoor : public Platform
{
public:
    TrapDoor(MapRecord record, PathData* pathData, MapRecordId id);
    ~TrapDoor() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    ObjectBox GetBoundingBox(int16_t boxIndex) const override;

    // The riders sent off and the line taken away; the line put back across the record's top.
    void DropRiders();
    void RestoreLine();

    int32_t closeCountdown = 0;
    int16_t switchId = 0;
    TrapDoorState state = TrapDoorState::Closed;
    int16_t openValue = 0;
    int16_t drawX = 0;
    int16_t openFrames = 0;
    int16_t autoClose = 0;
    MapRect box{};

private:
    void PlayAtSoundPoint(int16_t sfx, int16_t volume) const;
    void WriteClosedValue() const;
    struct Art
    {
        int32_t openStill, closedStill, openingSet, closingSet;
        int16_t width, height;
    } art_{};
};

// Quick-load restore: the door made from its record, then its saved countdown and state.
int32_t TrapDoor_Restore(const uint8_t* record, size_t size);
