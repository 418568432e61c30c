// What the bombs and mines placed on a floor share: their size from the record, their place on the floor
// under the record, the box in which the hero's hand reaches them, and the test for a heavy creature on them.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

// Half or full scale, the collision layer that goes with it, and the drawing layer given for each.
void PlacedExplosive_SetScale(AnimatedObject* object, bool half, int16_t fullLayer, int16_t halfLayer);
// Size 0: full scale on the foreground (drawing layer 35); 1: half scale on the background (16); any other:
// full scale on the foreground's default drawing layer.
void PlacedExplosive_ApplySize(Creature* object, int16_t size);
// x the middle of the rectangle, y its top, then dropped onto a floor of its layer up to 24 units below.
void PlacedExplosive_PlaceOnFloor(Creature* object, MapRect rect);
// Half a grid block either side of x, one block above y.
void PlacedExplosive_SetTakeBox(Creature* object);
// A visible creature that sets off mines, of the object's scale, whose whole-unit x lies strictly inside the
// object's box, whose y is above the box's bottom + margin and whose box meets the object's.
bool PlacedExplosive_CreatureStandsOn(const AnimatedObject* object, int16_t margin);
// The blow-up art a record's flags ask for: 'Anim' 25 unless bit 0, 'Anim' 576 unless bit 1, held by the object.
void PlacedExplosive_HoldBlowUpArt(GameObject* object, int16_t recordFlags);
