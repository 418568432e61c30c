// Snore emitter: the next frame starts at 0, so the first Z rises in the first update with the switch off.
#include "effects/SnoreEmitter.h"

#include "effects/SnoreZ.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/records/SnoreEmitterRecord.h"

#include <new>

SnoreEmitter::SnoreEmitter(MapRecord record, MapRecordId id_) : GameObject(1, 0), recordId(id_)
{
    originalId = int32_t(id_);
    flags |= ObjectFlag::UpdateEnabled;
    const SnoreEmitterRecord fields = RecordLayout_Read<SnoreEmitterRecord>(record);
    const MapRect rect = record.rect();
    x = int32_t(uint32_t(int32_t(rect.left)) << 16);
    y = int32_t(uint32_t(int32_t(rect.top)) << 16);
    // Only 1 means half scale; any other size is full scale.
    scale = fields.size == 1 ? 0x8000 : 0x10000;
    switchId = fields.switchId;
    interval = fields.interval;
}

SnoreEmitter::~SnoreEmitter()
{
    MapRecord_SetState(recordId, -1, 0, 0);
}

void SnoreEmitter::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (SwitchTable_Get(switchId) != 0) {
        return;
    }
    if (gFrameCounter > nextFrame) {
        new (std::nothrow) SnoreZ(x, y, 39, scale);
        nextFrame = gFrameCounter + interval;
    }
}
