// A pull ring hanging on a rope from its map record: pulled down by the hero, it springs back when let go and
// operates its switch, sounding the record's sound when the switch changed.
#pragma once

#include "engine/world/MapRecord.h"
#include "mechanisms/PullRingBase.h"

class PathData;

enum class PullRingState : int16_t {
    Idle = 0,
    PullingDown = 1,
    HeldDown = 2,
    Returning = 3,
};

// Sound, and volumes of the sounding and of the quiet side, of a pull-ring sound kind; sfx -1 silent.
struct PullRingSound
{
    int16_t sfx;
    int16_t loud;
    int16_t quiet;
};
PullRingSound PullRing_Sound(int16_t kind);

class PullRing : public PullRingBase
{
public:
    PullRing(MapRecord record, MapRecordId id);
    ~PullRing() override;

    void Update() override;
    void OnCameraChange() override;
    int16_t Pull(GameObject* puller) override;
    int16_t IsFree() const override;
    void Release() override;

    int32_t counter = 0;
    int32_t ropeId = -1;
    int32_t pullerId = -1;
    PullRingState state = PullRingState::Idle;
    int16_t switchId = 0;
    int16_t switchOp = 0;
    int16_t onSound = 0;
    int16_t offSound = 0;
    int16_t pan = 0;
    uint16_t ringFlags = 0; // bit 0: let go
    MapRecordId recordId = 0;

private:
    void PlaySwitchSound(bool turnedOn);
    void FollowWithRope();
};

// The hero's calls on a ring (nothing for an object that is not a PullRing).
int16_t PullRing_PullBy(GameObject* ring, GameObject* puller);
int16_t PullRing_IsFreeOf(GameObject* ring);
void PullRing_ReleaseOf(GameObject* ring);
