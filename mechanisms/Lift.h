// A lift: a platform that rides a vertical shaft between the lift-stop records of its lift id, driven by its
// riders or a lift mover. It docks onto stops, keeps where it stands in the stops' state bytes (3 docked here,
// 1 been here and gone), turns a wheel on the platform and one at the top of the shaft, and owns two ropes.
#pragma once

#include "engine/world/MapRecordObject.h"
#include "mechanisms/LiftBase.h"

#include <cstddef>
#include <cstdint>

class PathData;

inline constexpr int32_t kLiftRecordSize = 28;

// The art of a level's lift: frame sets and frame boxes of the platform and the wheels; set 0 for none.
struct LiftArt
{
    int32_t platformSet;
    int16_t platformWidth, platformHeight;
    int32_t lowerWheelSet, upperWheelSet;
    int16_t wheelWidth, wheelHeight;
};
LiftArt Lift_ArtForLevel(int16_t level);

class Lift : public LiftBase
{
public:
    Lift(MapRecord stop, MapRecordId id);
    ~Lift() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;

    void SetVelocity(int32_t toVx, int32_t toVy, int32_t unused) override;
    void ArriveAtStop(int16_t alreadyThere, MapRecord stop) override;
    void RequestStop() override;

    // The platform line's y, whole units.
    int32_t LineY() const;
    // The first lift-stop record overlapping the 30-unit (scaled) segment under the platform line.
    MapRecord StopUnder() const;
    // Ropes follow the platform: bottoms, tops under the upper wheel, and the running segment phase.
    void PlaceRopes();

    // What the lift-stop factory reads to avoid a second lift (level, path and x are the object's own).
    uint16_t liftId = 0;
    uint16_t moving = 0; // bit 0; while clear the lift ignores its stops
    LiftStopKind stopKind = LiftStopKind::None;
    int32_t rightRopeId = -1;
    int32_t leftRopeId = -1;
    SpriteAnim lowerWheel;
    SpriteAnim upperWheel;
    int16_t wheelX = 0, wheelY = 0;
    int32_t dockTarget = 0; // 16.16 y
    ResourceHandle heroAnims = nullptr;
    int32_t currentStopId = -1; // the stop record the lift holds, -1 none

private:
    void HoldAt(MapRecord stop);
    void PlayStopSound();
    void FindUpperWheel();
    void TurnWheels();
    bool lowerWheelReady_ = false;
    bool upperWheelReady_ = false;
};

// Rebuilds a lift from its 28-byte record; a record that names no lift stop of the path makes nothing.
int32_t Lift_Restore(const uint8_t* record, size_t size);

// The hero's and the items' calls: which 0 any stop with the lift at rest, 1 the top, 2 the bottom.
void Lift_SetVelocityOf(GameObject* lift, int32_t vx, int32_t vy, int32_t unused);
int16_t Lift_AtStopOf(GameObject* lift, int16_t which);
// The object as a lift, or null.
Lift* Lift_From(GameObject* object);
