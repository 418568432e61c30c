// The well's decoration: leaves from its mouth, about one frame in 26 while its switch is on.
#include "mechanisms/Well.h"

#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "mechanisms/WellLeaf.h"

#include <new>

uint8_t gWellRandomIndex = 0;

Well::Well(MapRecord record, int32_t, int32_t, MapRecordId recordId_) : GameObject(1, 0), recordId(recordId_)
{
    type = uint16_t(ObjectType::Well);
    originalId = int32_t(recordId_);
    flags |= ObjectFlag::UpdateEnabled;
    const bool express = record.type() == MapRecordType::ExpressWell;
    scale = record.S16(16) ? kFixedOne / 2 : kFixedOne;
    switchId = record.S16(18);
    leaves = record.S16(express ? 44 : 32);
    if (leaves) {
        const MapRect rect = record.rect();
        int16_t originX = 0, originY = 0;
        gMapManager.GetRecordOrigin(&originX, &originY);
        const int16_t relX = record.S16(express ? 46 : 34);
        const int16_t relY = record.S16(express ? 48 : 36);
        const int32_t px = relX ? relX + originX : rect.left + ((rect.right - rect.left) * 40 + 11) / 46;
        const int32_t py = relY ? relY + originY : rect.top + 5;
        leafX = px << 16;
        leafY = py << 16;
    }
}

Well::~Well()
{
    if (recordId != MapRecordId(-1)) {
        MapRecord_SetState(recordId, -1, 0, 0);
    }
}

void Well::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
        MapRecord_SetState(recordId, -1, 0, 0);
    }
    if (!leaves || (switchId != 0 && SwitchTable_Get(switchId) == 0)) {
        return;
    }
    if (gRandomTable[gWellRandomIndex++] < 10) {
        new (std::nothrow) WellLeaf(leafX, leafY, 2 * kFixedOne, -20 * kFixedOne, scale);
    }
}
