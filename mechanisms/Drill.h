// A drill head that runs out along a straight track and back, then rests, over and over, on its own or as its
// switch says. It points down, left, or (mirrored) right. Running, it whirrs and throws sparks now and then, and
// the first creature it reaches takes its hit. Kept in quick saves.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

#include <cstddef>
#include <cstdint>

enum class DrillState : uint16_t {
    Resting = 0,
    Extending = 1,
    Retracting = 2,
};

enum class DrillMode : int16_t {
    Free = 0,      // runs again whenever a rest ends
    Switched = 1,  // normal runs while the switch reads active, alternative runs otherwise
    Triggered = 2, // one run each time the switch reads active, then it sets the switch back itself
};

inline constexpr int32_t kDrillRecordSize = 20;
inline constexpr uint32_t kDrillAnimId = 6004;
inline constexpr int32_t kDrillDownStillSet = 6676, kDrillDownRunSet = 6688;
inline constexpr int32_t kDrillSideStillSet = 6736, kDrillSideRunSet = 6712;

struct DrillFlag
{
    enum : uint16_t {
        ActiveValue = 0x01,     // the switch value that means active
        ActiveAtStart = 0x02,   // the switch read active at construction
        ModeSwitched = 0x04,    // modes 1 and 2
        ModeTriggered = 0x08,   // mode 2
        AlternativeRun = 0x10,  // the current run uses the alternative speed and rest
        StartsFullyOut = 0x20,
    };
};

class Drill : public AnimatedObject
{
public:
    Drill(MapRecord record, MapRecordId id);
    // Stops the whirr; cleared marks, so the drill is made again on the next visit.
    ~Drill() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;
    void SilenceSounds() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;

    DrillMode Mode() const;
    bool SwitchReadsActive() const;
    // The position from the base and the travel.
    void PlaceOnTrack();
    void ShowRunning();

    DrillState state = DrillState::Resting;
    uint16_t length = 0;
    int16_t switchId = 0;
    int16_t orientation = 0;
    int16_t restMin = 0;
    int16_t restMax = 0;
    int16_t altRestMin = 0;
    int16_t altRestMax = 0;
    int32_t recordId = 0;
    int32_t restEnd = 0;
    uint32_t runVoices = 0;
    int32_t baseX = 0;
    int32_t baseY = 0;
    int32_t normalSpeed = 0;
    int32_t speed = 0;
    int32_t altSpeed = 0;
    int32_t travel = 0;
    uint16_t drillFlags = 0;

private:
    void StartRun(bool alternative, int16_t side);
    void ShowStill();
    void HitTest();
    void Sparks();
    void StopRun();
};

// Rebuilds a drill from its quick-save record; a record that names no drill of the path, or holds a state the
// drill cannot have, makes nothing. Returns 20.
int32_t Drill_Restore(const uint8_t* record, size_t size);
