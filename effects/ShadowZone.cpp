// Shadow zones: the zone's weight at a point and the sum of the zones' offsets on a colour.
#include "effects/ShadowZone.h"

#include "engine/core/EventBoard.h"
#include "engine/world/MapManager.h"
#include "engine/world/records/ShadowZoneRecord.h"

#include <algorithm>
#include <cstdlib>

// Turns a map record into a rectangle with a colour offset and applies the listed rectangles to a
// colour. The constructor reduces the record to a centre and half sizes and joins gShadowZoneList;
// ShadowZone_ApplyToColour walks that list, filters by layer and adds each offset scaled by
// Weight. A zone that cannot join the list is dead from the start.
ShadowZone::ShadowZone(MapRecord record, int16_t, MapRecordId id_) : GameObject(1, 0), recordId(id_)
{
    type = uint16_t(ObjectType::None);
    originalId = int32_t(id_);
    flags |= ObjectFlag::UpdateEnabled;
    level = gMapManager.level;
    path = gMapManager.path;
    const MapRect r = record.rect();
    halfWidth = int16_t((int32_t(r.right) - r.left) / 2);
    halfHeight = int16_t((int32_t(r.bottom) - r.top) / 2);
    centreX = int16_t(r.left + halfWidth);
    centreY = int16_t(r.top + halfHeight);
    // At a half width of 75 or less the inner part shrinks to the centre line, and the fade starts
    // there.
    innerHalfWidth = int16_t(std::max(0, halfWidth - 75));
    const ShadowZoneRecord fields = RecordLayout_Read<ShadowZoneRecord>(record);
    redOffset = int32_t(fields.red) * 65536;
    greenOffset = int32_t(fields.green) * 65536;
    blueOffset = int32_t(fields.blue) * 65536;
    layerFilter = fields.layerFilter;
    listed_ = gShadowZoneList && gShadowZoneList->Push(this);
    if (!listed_) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
    }
}

ShadowZone::~ShadowZone()
{
    MapRecord_SetState(recordId, -1, 0, 0);
    if (listed_ && gShadowZoneList) {
        gShadowZoneList->Remove(this);
    }
}

void ShadowZone::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
}

bool ShadowZone::MatchesLayer(int16_t objectLayer) const
{
    // Filter 1 stands for layer 0 and 2 for layer 1; any other nonzero filter matches no layer.
    return layerFilter == 0 || (layerFilter == 1 && objectLayer == 0) || (layerFilter == 2 && objectLayer == 1);
}

// With half width 100 and inner half width 25, a point 40 from the centre weighs 60 * 65536 / 75 =
// 52428, about 0.8.
int32_t ShadowZone::Weight(int32_t px, int32_t py) const
{
    const int32_t dx = std::abs(px - centreX);
    const int32_t dy = std::abs(py - centreY);
    // An inverted rectangle has a negative half size and holds no point.
    if (dx > halfWidth || dy > halfHeight) {
        return 0;
    }
    if (dx <= innerHalfWidth) {
        return 0x10000;
    }
    // Here halfWidth >= dx > innerHalfWidth, so the fall-off width is never 0.
    return int32_t(int64_t(halfWidth - dx) * 0x10000 / (halfWidth - innerHalfWidth));
}

void ShadowZone_ApplyToColour(WholeUnits x, WholeUnits y, int16_t layer, int16_t* red, int16_t* green, int16_t* blue)
{
    // Without a list the colour keeps its value unclamped; an empty list still clamps it.
    if (!gShadowZoneList || !red || !green || !blue) {
        return;
    }
    int32_t r = *red, g = *green, b = *blue;
    for (int16_t i = 0; i < gShadowZoneList->count && gShadowZoneList->items[i]; ++i) {
        // The cast is unchecked, so nothing but ShadowZones may be pushed on this list.
        const auto* zone = static_cast<const ShadowZone*>(gShadowZoneList->items[i]);
        if (!zone->MatchesLayer(layer)) {
            continue;
        }
        const int32_t w = zone->Weight(x.value, y.value);
        // Two 16.16 factors need 64 bits and two divisions: offset -40 at weight 52428 adds -31,
        // the fraction being cut toward zero.
        r += int32_t(int64_t(zone->redOffset) * w / 0x10000 / 0x10000);
        g += int32_t(int64_t(zone->greenOffset) * w / 0x10000 / 0x10000);
        b += int32_t(int64_t(zone->blueOffset) * w / 0x10000 / 0x10000);
    }
    *red = int16_t(std::clamp(r, 0, 255));
    *green = int16_t(std::clamp(g, 0, 255));
    *blue = int16_t(std::clamp(b, 0, 255));
}
