// The pulsing red alarm light over the whole screen: a map alarm waits for its switch, a timed alarm (made by
// code) for its delay. Only one alarm runs at a time; gAlarmCount counts those started and not yet destroyed.
#pragma once

#include "effects/ScreenOverlay.h"
#include "engine/world/MapRecord.h"

enum class AlarmState : int16_t {
    WaitForSwitch = 0,
    WaitForStart = 1,
    RampUp = 2,
    Hold = 3,
    RampDown = 4,
    Pause = 5,
};

class Alarm : public ScreenOverlay
{
public:
    Alarm(MapRecord record, MapRecordId id);
    // A code-made alarm: flashes for duration frames after delay frames; sets switchId to 1 while it runs.
    static Alarm* AlarmTimed(uint16_t duration, int16_t switchId, int32_t delay, int16_t layer);
    ~Alarm() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;

    int16_t intensity = 0;
    int32_t timerFrame = 0;
    int32_t endFrame = 0;
    int32_t recordId = 0xFFFF;
    int16_t switchId = 0;
    uint16_t duration = 0;
    AlarmState state = AlarmState::WaitForSwitch;

private:
    Alarm(uint16_t duration, int16_t switchId, int32_t delay, int16_t layer);
    void Count();
};

extern int16_t gAlarmCount;
