/*
 * Places a lamp from its map record and gives it the colour of the running alarm at each update.
 * The constructor ends with a call to Update, so the lamp has its colour from the start. A Reset
 * event or a camera change marks it dead, and the destructor sets the record's state.
 */
#include "mechanisms/AlarmLight.h"

#include "effects/Alarm.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/state/GameCalls.h"

#include <algorithm>

AlarmLight::AlarmLight(MapRecord record, MapRecordId recordId_) : Creature(0)
{
    recordId = int32_t(recordId_);
    originalId = recordId;
    ResourceHandle art = AttachResource(kResourceTypeAnim, kAlarmLightAnimId);
    if (!art || !InitAnimation(kAlarmLightSet, 55, 18, art, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    anim.flags |= AnimFlag::SemiTransparent | AnimFlag::Visible;
    anim.blendMode = 1;
    const bool half = record.S16(16) == 1;
    scale = half ? kFixedOne / 2 : kFixedOne;
    layer = half ? 0 : 1;
    anim.scale = scale;
    const MapRect rect = record.rect();
    x = int32_t(uint32_t(int32_t(rect.left)) << 16);
    y = int32_t(uint32_t(int32_t(rect.top)) << 16);
    Update();
}

AlarmLight::~AlarmLight()
{
    MapRecord_SetState(MapRecordId(recordId), -1, 0, 0);
}

void AlarmLight::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    const int32_t alarmId = GameCall_ActiveAlarmId();
    GameObject* o = alarmId >= 0 && gObjectIds ? gObjectIds->Find(alarmId) : nullptr;
    // The id could belong to another type of object, so the type is checked before the cast.
    const auto* alarm = o && o->type == uint16_t(ObjectType::Alarm) ? static_cast<const Alarm*>(o) : nullptr;
    if (alarm) {
        // A red of 30 gives 60; 70 would give 140 and is held at 100.
        red = int16_t(std::min(2 * alarm->red, 100));
        green = alarm->green;
        blue = alarm->blue;
    } else {
        red = green = blue = 0;
    }
}
