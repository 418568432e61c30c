// Shadow zones: rectangles of a camera, from map records, that add colour offsets to the objects inside them,
// fully in the inner part and fading out over the outer 75 units left and right. Kept in gShadowZoneList.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Units.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

class ShadowZone : public GameObject
{
public:
    // The middle argument (a factory mode) is not used.
    ShadowZone(MapRecord record, int16_t unusedMode, MapRecordId recordId_);
    ShadowZone(MapRecord record, MapRecordId recordId_) : ShadowZone(record, 0, recordId_) {}
    ~ShadowZone() override;

    void Update() override;
    // The camera's records make the zone again.
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    bool MatchesLayer(int16_t layer) const;
    // 16.16 weight of a point (whole units): 1.0 inside the inner half width, falling to 0 at the edge, in x only.
    int32_t Weight(int32_t x, int32_t y) const;

    MapRecordId recordId = 0;
    int16_t level = 0;
    int16_t path = 0;
    int16_t centreX = 0;
    int16_t centreY = 0;
    int16_t halfWidth = 0;
    int16_t halfHeight = 0;
    int16_t innerHalfWidth = 0;
    int32_t redOffset = 0; // 16.16
    int32_t greenOffset = 0;
    int32_t blueOffset = 0;
    int16_t layerFilter = 0;

private:
    bool listed_ = false;
};

// Darkens the colour of a point of the layer by the shadow zones of gShadowZoneList that hold it; each colour
// is clamped to 0-255 once, after every zone has added its share.
void ShadowZone_ApplyToColour(WholeUnits x, WholeUnits y, int16_t layer, int16_t* red, int16_t* green, int16_t* blue);
