// The timed switch group: arming watches for all six inputs on, disarming for all six off.
#include "mechanisms/TimedSwitchGroup.h"

#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "engine/world/records/TimedSwitchGroupRecord.h"

// Only the settings come from the record: a group made again starts in arming mode with no clock
// running.
TimedSwitchGroup::TimedSwitchGroup(MapRecord record, MapRecordId recordId_)
    : MapRecordObject(ObjectType::None, recordId_)
{
    const TimedSwitchGroupRecord r = RecordLayout_Read<TimedSwitchGroupRecord>(record);
    outputSwitchId = r.outputSwitchId;
    outputOp = r.outputOp;
    timeLimit = r.timeLimit;
    inputs[0] = r.input0;
    inputs[1] = r.input1;
    inputs[2] = r.input2;
    inputs[3] = r.input3;
    inputs[4] = r.input4;
    inputs[5] = r.input5;
}

// Watches for the inputs to come on. The clock starts with the first used input that reads on and
// is cleared when they are all off again. Unused slots (id 1) read on, so they never hold up
// completion, but they must not start the clock either.
void TimedSwitchGroup::Arm()
{
    bool usedOn = false, anyOn = false, allOn = true;
    for (int16_t input : inputs) {
        const bool on = SwitchTable_Get(input) != 0; // switch 1 always reads on
        allOn = allOn && on;
        usedOn = usedOn || (input > 1 && on);
        anyOn = anyOn || (input != 1 && on);
    }
    if (usedOn && startFrame == 0) {
        startFrame = gFrameCounter;
    }
    if (!anyOn) {
        startFrame = 0;
    }
    if (allOn && completionFrame == 0) {
        completionFrame = gFrameCounter;
        // The limit is inclusive: with a limit of 150 and a first input at frame 1000, finishing
        // at 1150 still counts.
        if (uint32_t(gFrameCounter - startFrame) <= timeLimit) {
            SwitchTable_Operate(outputSwitchId, outputOp);
            mode = 1;
            startFrame = completionFrame = 0;
        }
        return;
    }
    // Out of time: the used inputs are switched off and the clock is cleared, so the attempt
    // starts from nothing.
    if (uint32_t(gFrameCounter - startFrame) > timeLimit) {
        for (int16_t input : inputs) {
            if (input > 1) {
                SwitchTable_Set(input, 0);
            }
        }
        startFrame = 0;
    }
}

// The mirror of Arm, with ids 0 and 1 both counted as off so that unused slots cannot block
// completion.
void TimedSwitchGroup::Disarm()
{
    bool usedOff = false, allOnOrUnused = true, allOff = true;
    for (int16_t input : inputs) {
        const bool on = input > 1 && SwitchTable_Get(input) != 0;
        allOff = allOff && !on;
        usedOff = usedOff || (input > 1 && !on);
        allOnOrUnused = allOnOrUnused && (on || input == 1);
    }
    if (usedOff && startFrame == 0) {
        startFrame = gFrameCounter;
    }
    // Nothing is switched back when time runs out here; the clock restarts only after the used
    // inputs have all been on again.
    if (allOnOrUnused) {
        startFrame = 0;
    }
    if (allOff && completionFrame == 0) {
        completionFrame = gFrameCounter;
        if (uint32_t(gFrameCounter - startFrame) <= timeLimit) {
            SwitchTable_Operate(outputSwitchId, outputOp);
            mode = 0;
            startFrame = 0;
        }
        completionFrame = 0;
    }
}

void TimedSwitchGroup::Update()
{
    // The base update may mark the group dead, and a dead group must not operate switches.
    MapRecordObject::Update();
    if (Has(ObjectFlag::Dead)) {
        return;
    }
    if (mode & 1) {
        Disarm();
    } else {
        Arm();
    }
}

void TimedSwitchGroup::OnCameraChange()
{
    if (gMapManager.GetNextAreaId() != gMapManager.areaId) {
        flags |= ObjectFlag::Dead;
    }
}
