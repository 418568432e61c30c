// Base of the moving platforms, lifts and trap doors: a creature with a collision line across its top that
// carries the creatures standing on it.
#pragma once

#include "engine/core/Creature.h"

struct CollisionLine;

class Platform : public Creature
{
public:
    // The derived classes build the creature and call Init.
    explicit Platform(int16_t resourceSlotCount) : Creature(resourceSlotCount) {}
    ~Platform() override;

    // The caller has set the scale (and the layer) before.
    void Init(int32_t animSetOffset, int16_t maxWidth, int16_t maxHeight, ResourceHandle resource, MapRecord record,
              int32_t ignored, MapRecordId madeFromRecord);
    // Puts the line at the platform's position.
    void SyncLine();
    // Moves every rider by dx (16.16) and onto the line.
    void CarryRiders(int32_t dx);

    virtual void AddRider(Creature* creature);
    virtual void RemoveRider(Creature* creature);

    int32_t riderCount = 0;
    int16_t lineOffsets[4] = {0, 0, 0, 0}; // x1, x2 from x; y1, y2 from y; whole units
    CollisionLine* line = nullptr;
    MapRecordId recordId = 0;
};
