// Alarms: the pulse (4 frames up, 15 at full red, 4 down, 15 dark), the sound at each rise and at full red, and
// the count of running alarms, which every destruction gives back.
#include "effects/Alarm.h"

#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"
#include "engine/state/GameCalls.h"
#include "engine/world/records/AlarmRecord.h"

#include <new>

// Drives a red screen pulse as a state machine. A map alarm idles until its switch is set and a
// timed one until its delay has passed; from there both cycle through rise, hold, fall and dark
// until endFrame. Update steps the intensity and hands it to the overlay through red. Count takes
// a place in gAlarmCount when an alarm starts, and the destructor gives it back by looking at the
// state, so state and count must change together.
int16_t gAlarmCount = 0;

Alarm::Alarm(MapRecord record, MapRecordId id_) : ScreenOverlay(39, 3)
{
    type = uint16_t(ObjectType::Alarm);
    const AlarmRecord fields = RecordLayout_Read<AlarmRecord>(record);
    recordId = int32_t(id_);
    originalId = recordId;
    switchId = fields.switchId;
    duration = fields.duration;
    state = AlarmState::WaitForSwitch;
}

Alarm::Alarm(uint16_t duration_, int16_t switchId_, int32_t delay, int16_t layer_) : ScreenOverlay(layer_, 3)
{
    type = uint16_t(ObjectType::Alarm);
    switchId = switchId_;
    duration = duration_;
    state = AlarmState::WaitForStart;
    // With delay 30 and duration 60 at frame 100, timerFrame is 130 and endFrame 190: the delay is
    // not taken out of the duration.
    timerFrame = gFrameCounter + delay;
    endFrame = timerFrame + duration_;
    Count();
}

Alarm* Alarm::AlarmTimed(uint16_t duration_, int16_t switchId_, int32_t delay, int16_t layer_)
{
    return new (std::nothrow) Alarm(duration_, switchId_, delay, layer_);
}

void Alarm::Count()
{
    // A surplus alarm is counted before it is marked dead, because its destructor subtracts one
    // all the same.
    ++gAlarmCount;
    if (gAlarmCount > 1) {
        flags |= ObjectFlag::Dead; // another alarm already owns the screen
    } else {
        GameCall_SetActiveAlarmId(id);
    }
}

Alarm::~Alarm()
{
    if (state != AlarmState::WaitForSwitch) {
        --gAlarmCount;
    }
    // A surplus alarm did not become the active one, so it must leave the owner's id alone.
    if (GameCall_ActiveAlarmId() == id) {
        GameCall_SetActiveAlarmId(-1);
    }
    if (recordId != 0xFFFF) {
        MapRecord_SetState(MapRecordId(recordId), -1, 0, 0);
    } else if (switchId != 0) {
        SwitchTable_Set(switchId, 0);
    }
}

void Alarm::Update()
{
    if (state != AlarmState::WaitForSwitch) {
        EventBoard_Post(Event::Alarm, this);
        if (gFrameCounter > endFrame) {
            flags |= ObjectFlag::Dead;
            return;
        }
    }
    switch (state) {
    case AlarmState::WaitForSwitch:
        if (EventBoard_Get(Event::Reset)) {
            flags |= ObjectFlag::Dead;
        }
        if (SwitchTable_Get(switchId) != 0) {
            state = AlarmState::RampUp;
            Count();
            Sfx_Play(SfxId::Alarm, 0, 0x10000);
            endFrame = gFrameCounter + duration;
        }
        break;
    case AlarmState::WaitForStart:
        if (EventBoard_Get(Event::HeroDying)) {
            flags |= ObjectFlag::Dead;
            return;
        }
        if (gFrameCounter > timerFrame) {
            state = AlarmState::RampUp;
            Sfx_Play(SfxId::Alarm, 0, 0x10000);
            if (switchId != 0) {
                SwitchTable_Set(switchId, 1);
            }
        }
        break;
    case AlarmState::RampUp:
        intensity = int16_t(intensity + 25);
        if (intensity >= 100) {
            intensity = 100;
            // Full red reached at frame 200 sets 215; frame 216 only changes the state, and the
            // first drop to 75 comes at 217.
            timerFrame = gFrameCounter + 15;
            state = AlarmState::Hold;
            Sfx_Play(SfxId::Alarm, 0, 0x10000);
        }
        break;
    case AlarmState::Hold:
        if (gFrameCounter > timerFrame) {
            state = AlarmState::RampDown;
        }
        break;
    case AlarmState::RampDown:
        intensity = int16_t(intensity - 25);
        if (intensity <= 0) {
            intensity = 0;
            timerFrame = gFrameCounter + 15;
            state = AlarmState::Pause;
        }
        break;
    case AlarmState::Pause:
        // The hero's death is tested only here and before the start, so a pulse under way first
        // fades to dark unless endFrame cuts it off.
        if (EventBoard_Get(Event::HeroDying)) {
            flags |= ObjectFlag::Dead;
            return;
        }
        if (gFrameCounter > timerFrame) {
            state = AlarmState::RampUp;
            Sfx_Play(SfxId::Alarm, 0, 0x10000);
        }
        break;
    }
    red = intensity;
}

void Alarm::Render(uint32_t* orderingTable)
{
    // A freeze, such as the one a CameraTransition holds, hides the light whatever its state.
    if (gFreezeCounter != 0) {
        return;
    }
    ScreenOverlay::Render(orderingTable);
}
