// A motion detector: a lamp that sweeps a red beam between two bounds and watches for movement in it. Placed by
// a map record it starts a timed alarm (and the hero's voice when it saw him) unless its switch is set; carried
// by a welcomer it moves with the robot and only tells it on which side something moved. A translucent red
// triangle joins the lamp to the beam, brighter in a frame in which it saw something.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

class Creature;
class Welcomer;

struct DetectorState
{
    enum : int16_t {
        SweepRight = 0,
        PauseRight = 1,
        SweepLeft = 2,
        PauseLeft = 3,
    };
};

inline constexpr int32_t kMotionLampSet = 1736;

class MotionDetector : public AnimatedObject
{
public:
    // With a carrier the record and its id are not read.
    MotionDetector(MapRecord record, MapRecordId id, Welcomer* carrier);
    ~MotionDetector() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;

    // 1 when the creature counts as moving for this detector.
    int16_t IsMovementSeen(const Creature* creature, const Welcomer* carrier) const;
    AnimatedObject* Beam() const;

    int32_t recordId = -1;
    int32_t beamId = -1;
    int32_t carrierId = -1;
    int16_t state = DetectorState::SweepRight;
    int32_t timer = 0;
    int16_t switchId = 0;
    int16_t alarmSwitch = 0;
    int16_t alarmDuration = 0;
    int16_t carried = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t speed = 0;
    int16_t sawMovement = 0;

private:
    void Detect(AnimatedObject* beam, Welcomer* carrier);
    void FollowCarrier(AnimatedObject* beam, const Welcomer* carrier);
    void Sweep(AnimatedObject* beam);
    void ShowLampAndBeam(AnimatedObject* beam, bool shown);
    struct DrawSet
    {
        PolyF3 triangle;
        TPagePrim mode;
    };
    DrawSet* sets_ = nullptr; // one per display buffer, in the arena
};
