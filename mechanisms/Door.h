// The door of a Door map record: opened and closed by its switch (or by eight input switches), opened at once for
// the hero arriving through it, and closed behind him when its record says so.
#pragma once

#include "mechanisms/DoorBase.h"

enum class DoorKind : int16_t {
    Normal = 0,
    Muffled = 1,
    Combination = 2,
    CombinationAtOnce = 3,
};

// Closed set, closing set, frame width and height of a level's door art.
struct DoorArtRow
{
    int32_t closedSet;
    int32_t closingSet;
    int16_t width;
    int16_t height;
};
// The row of a level (the area-108 row in that area); a closing set of 0 means the level has no doors.
DoorArtRow Door_ArtRow(int16_t level, int16_t areaId);

class Door : public DoorBase
{
public:
    Door(MapRecord record, MapRecordId id);
    ~Door() override;

    void Update() override;
    // Closed: 1 and nothing else. Else it closes for good: the open-when-on flag and the record's state byte
    // remember it for the next visit.
    void Close() override;

    DoorKind kind = DoorKind::Normal;
    int16_t doorId = 0;
    int16_t openWhenOn = 0;
    int16_t switchId = 0;
    int16_t inputSwitches[8] = {};

private:
    bool WantsClosed() const;
    bool AllInputsOn() const;
    void Clank() const;

    DoorArtRow art_{};
};
