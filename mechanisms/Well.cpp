// The well's decoration: leaves from its mouth, about one frame in 26 while its switch is on.
#include "mechanisms/Well.h"

#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "engine/world/records/WellRecord.h"
#include "mechanisms/WellLeaf.h"

#include <new>

uint8_t gWellRandomIndex = 0;

Well::Well(MapRecord record, int32_t, int32_t, MapRecordId recordId_) : GameObject(1, 0), recordId(recordId_)
{
    type = uint16_t(ObjectType::Well);
    originalId = int32_t(recordId_);
    flags |= ObjectFlag::UpdateEnabled;
    const bool express = record.type() == MapRecordType::ExpressWell;
    const WellRecord well = RecordLayout_Read<WellRecord>(record);
    // Both layouts are read from the same record and express picks between them for the leaf
    // fields; scale and switch come from the plain layout for either type.
    const ExpressWellRecord expressWell = RecordLayout_Read<ExpressWellRecord>(record);
    scale = well.scale ? kFixedOne / 2 : kFixedOne;
    switchId = well.switchId;
    leaves = express ? expressWell.leaves : well.leaves;
    if (leaves) {
        const MapRect rect = record.rect();
        int16_t originX = 0, originY = 0;
        gMapManager.GetRecordOrigin(&originX, &originY);
        const int16_t relX = express ? expressWell.leafX : well.leafX;
        const int16_t relY = express ? expressWell.leafY : well.leafY;
        // A zero position means none was given: the leaf then starts 40/46 across the rectangle,
        // 40 units in for a width of 46.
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
    // Switch id 0 means no switch, and such a well blows leaves all the time.
    if (!leaves || (switchId != 0 && SwitchTable_Get(switchId) == 0)) {
        return;
    }
    // The index is a byte shared by all wells and wraps from 255 to 0; it moves on only in frames
    // that get this far.
    if (gRandomTable[gWellRandomIndex++] < 10) {
        new (std::nothrow) WellLeaf(leafX, leafY, 2 * kFixedOne, -20 * kFixedOne, scale);
    }
}
