// The mine car: a vehicle the hero climbs into and drives with the pad along car tracks, on floors, up and down
// walls and upside down along ceilings, in grid steps, coasting to a stop on the grid. It falls when it loses its
// track, runs creatures over, and gives the pad back when the hero climbs out.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

#include <cstddef>
#include <cstdint>

enum class MineCarState : int16_t {
    Parked = 0,
    Stopped = 1,
    Rolling = 2,
    Falling = 3,
};

enum class MineCarSurface : int16_t {
    Ceiling = 0,
    LeftWall = 1,
    RightWall = 2,
    Floor = 3,
};

inline constexpr int32_t kMineCarRecordSize = 104;
inline constexpr uint32_t kMineCarAnimId = 6013;
inline constexpr int32_t kMineCarParkedSet = 20812;
inline constexpr int32_t kMineCarOccupiedSet = 20836;
inline constexpr int32_t kMineCarRightSet = 20872;
inline constexpr int32_t kMineCarLeftSet = 20900;
inline constexpr int32_t kMineCarFrontStandingSet = 20824;
inline constexpr int32_t kMineCarFrontRollingSet = 20848;
// Coasting speeds (16.16) by coast step; together 25 units.
inline constexpr int32_t kMineCarCoastSpeeds[7] = {6 << 16, 5 << 16, 4 << 16, 4 << 16, 3 << 16, 2 << 16, 1 << 16};

class MineCar : public Creature
{
public:
    MineCar(MapRecord record, MapRecordId recordId);
    ~MineCar() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;
    void SilenceSounds() override;
    int32_t WriteSaveRecord(uint8_t* record) override;
    // Shots, blasts and hits do not harm the car.
    int16_t TakeDamage(GameObject* attacker) override;

    void Start(int32_t animSet, int32_t startVx, int32_t startVy, uint32_t direction, MineCarSurface onSurface,
               int16_t reverseFront);
    void Stop();
    int16_t IsStopped() const { return state == MineCarState::Stopped ? 1 : 0; }
    void SelfDestructStep();

    int16_t ProbeFloor(int32_t dx, int32_t dy);
    int16_t ProbeCeiling(int32_t dx, int32_t dy) const;
    int16_t ProbeSide(MineCarSurface side);
    int16_t TurnCorner();
    void CrushRun();
    // Ordering-table layers of body and front: full at full scale, half at half scale.
    void SetLayers(int16_t full, int16_t half);

    int32_t recordId = -1;
    MineCarState state = MineCarState::Parked;
    uint16_t halfScale = 0;
    SpriteAnim front;
    MineCarSurface surface = MineCarSurface::Floor;
    int16_t spare1 = 0;
    int16_t spare2 = 0;
    int16_t fallFrames = 0;
    int16_t coastStep = 0;
    int32_t startPhase = 0;
    int16_t rememberedPath = 0;
    int16_t rememberedCamera = 0;
    uint32_t rollingSound = 0;
    uint16_t heldDirection = 0;
    uint16_t nextDirection = 0;

private:
    void InitFront();
    void UpdateParked();
    void UpdateStopped();
    void UpdateRolling();
    void UpdateFalling();
    void Tail(uint32_t pad);
    bool TryRight(uint32_t pad, bool wanted);
    bool TryLeft(uint32_t pad, bool wanted);
    void TryUp(uint32_t pad, bool wanted);
    void TryDown(uint32_t pad, bool wanted);
    void Bump();
    void StopRollingSound();
    bool WallTrackAt(int32_t atY) const;
    bool Track(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t trackType, int32_t* hitX) const;
    bool frontReady_ = false;
};

// Entry 89 of the quick-load table; 0 for a record too short to read.
int32_t MineCar_Restore(const uint8_t* record, size_t size);
// Allocates and constructs a car (null when memory runs out).
MineCar* MineCar_Create(MapRecord record, MapRecordId recordId);
// The hero's link to the car: whether it stands still on a floor.
void MineCar_InstallLinks();
// The AnimSet of the save numbering, and back (0 for a stored value that stands for none of the car's sets).
int32_t MineCar_SaveNumber(int32_t animSet);
int32_t MineCar_AnimSetOfSaveNumber(int32_t stored);
