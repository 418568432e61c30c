// The trigger zone: watching for the controlled character, then pending until the fire frame.
#include "mechanisms/TriggerZone.h"

#include "effects/Alarm.h"
#include "engine/core/AnimatedObject.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/records/TriggerZoneRecord.h"
#include "hero/Kiv.h"

TriggerZone::TriggerZone(MapRecord record, MapRecordId recordId_) : MapRecordObject(ObjectType::None, recordId_)
{
    const TriggerZoneRecord r = RecordLayout_Read<TriggerZoneRecord>(record);
    switchId = r.switchId;
    switchOp = r.switchOp;
    delay = r.delay;
    alarm = r.alarm;
    scaleFilter = r.scaleFilter;
    rect = record.rect();
}

bool TriggerZone::CharacterInside() const
{
    const auto* c = static_cast<const AnimatedObject*>(gControlledCharacter);
    if (!c) {
        return false;
    }
    // The edges are whole units and the position is 16.16, so a left edge of 100 is compared as
    // 6553600; a character exactly on an edge counts as inside.
    if (c->x < rect.left * 65536 || c->x > rect.right * 65536 || c->y < rect.top * 65536 ||
        c->y > rect.bottom * 65536) {
        return false;
    }
    // The hero counts as outside while a door motion plays, even when he stands in the rectangle.
    if (gControlledCharacter == Hero_Object()) {
        const int16_t motion = gHero->currentMotion;
        if (motion == KivMotion::DoorEnter || motion == KivMotion::DoorExit) {
            return false;
        }
    }
    switch (scaleFilter) {
    case 0:
        return c->scale == 0x8000;
    case 1:
        return c->scale == 0x10000;
    default:
        return true;
    }
}

void TriggerZone::Update()
{
    MapRecordObject::Update();
    if (state == 0) {
        // An Off zone only works on a switch that is on.
        if (switchOp == int16_t(SwitchOp::Off) && SwitchTable_Get(switchId) == 0) {
            return;
        }
        if (CharacterInside()) {
            state = 1;
            // With a delay of 30, entering at frame 1000 fires at the first update from frame 1030
            // on; leaving the rectangle meanwhile cancels nothing.
            fireFrame = gFrameCounter + delay;
        }
    } else if (gFrameCounter >= fireFrame) {
        SwitchTable_Operate(switchId, switchOp);
        if (alarm) {
            Alarm::AlarmTimed(150, 0, 30, 39);
        }
        // Back to watching, so a character who is still inside starts the delay again at the next
        // update.
        state = 0;
    }
}

void TriggerZone::OnCameraChange()
{
    MapRecordObject::OnCameraChange();
    // A pending zone lives through the camera change, or its switch would not be operated.
    if (state != 1) {
        flags |= ObjectFlag::Dead;
    }
}
