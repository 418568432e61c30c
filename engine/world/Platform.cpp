// Platforms: the platform line, its riders and carrying them along.
#include "engine/world/Platform.h"

#include "engine/core/ControlledCharacter.h"
#include "engine/core/Math.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"

// Gives a creature a collision line across its top and moves along whatever stands on it. Init
// adds the line and stores its ends as offsets from x and y; after the platform moves, SyncLine
// rebuilds the line from them, and CarryRiders then takes the riders' height from it, so it must
// run second. Riders are found through their platformId, while riderCount is just a tally. The
// destructor removes the line only while the map manager is still on this platform's level and
// path.
Platform::~Platform()
{
    if (gPlatformList) {
        gPlatformList->Remove(this);
    }
    // The lines may be gone already when the map manager shut down first.
    if (line && gCollisionLines && level == gMapManager.level && path == gMapManager.path) {
        CollisionLines_RemoveLine(line);
    }
    line = nullptr;
}

void Platform::Init(int32_t animSetOffset, int16_t maxWidth, int16_t maxHeight, ResourceHandle resource,
                    MapRecord record, int32_t, MapRecordId madeFromRecord)
{
    const MapRect rect = record.rect();
    x = rect.left * 65536;
    y = rect.top * 65536;
    recordId = madeFromRecord;
    vx = vy = 0;
    riderCount = 0;
    InitAnimation(animSetOffset, maxWidth, maxHeight, resource, 1, 1);
    if (scale == 0x10000) {
        anim.layer = 25;
        layer = 1;
    } else {
        anim.layer = 6;
        layer = 0;
    }
    x = ((rect.left + rect.right) / 2) * 65536;
    // The top of the picture's bounding box sits at the record's top edge.
    const AnimPoint top = anim.GetFramePoint(0, 1);
    // Dividing and multiplying by 65536 drops the fraction, keeping y on a whole unit: a top.y of
    // -15 at scale 0x8000 gives 7.5, so y moves down 7.
    y += Math_FixedMul(-top.y * 65536, scale) / 65536 * 65536;
    line = gCollisionLines
               ? gCollisionLines->AddLine(rect.left, rect.top, rect.right, rect.top, uint8_t(LineType::Platform))
               : nullptr;
    // With edges 100 and 175, x is 137 and the offsets are -37 and 38, from which SyncLine gets
    // 100 and 175 back.
    lineOffsets[0] = int16_t((rect.left * 65536 - x) / 65536);
    lineOffsets[1] = int16_t((rect.right * 65536 - x) / 65536);
    lineOffsets[2] = int16_t((rect.top * 65536 - y) / 65536);
    lineOffsets[3] = lineOffsets[2];
    if (!(gPlatformList && gPlatformList->Push(this))) {
        flags |= ObjectFlag::ConstructionFailed;
    }
}

void Platform::SyncLine()
{
    if (!line) {
        return;
    }
    line->x1 = int16_t((x + lineOffsets[0] * 65536) / 65536);
    line->x2 = int16_t((x + lineOffsets[1] * 65536) / 65536);
    line->y1 = int16_t((y + lineOffsets[2] * 65536) / 65536);
    line->y2 = int16_t((y + lineOffsets[3] * 65536) / 65536);
}

void Platform::CarryRiders(int32_t dx)
{
    for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
        auto* rider = static_cast<Creature*>(gCreatureList->items[i]);
        if (!rider) {
            break;
        }
        if (Platform_FromId(rider->platformId) != this) {
            continue;
        }
        if (rider == gControlledCharacter) {
            const int32_t ownVy = rider->vy;
            // FollowCamera runs with the platform's vertical speed in place of the character's
            // own, which is restored straight after.
            rider->vy = vy;
            rider->FollowCamera();
            rider->vy = ownVy;
        }
        // Only the horizontal step is added; height comes from the line, or stays unchanged
        // without one.
        rider->x += dx;
        if (line) {
            rider->y = line->y1 * 65536;
        }
        if (rider->Has(ObjectFlag::HeroCanTake)) {
            const int32_t w = Grid_BlockWidth(scale);
            // Built from the position just set, so it has to follow the move: a square one grid
            // block wide, standing on the rider's y.
            rider->takeRect[0] = rider->x - w / 2;
            rider->takeRect[2] = rider->x + w / 2;
            rider->takeRect[1] = rider->y - w;
            rider->takeRect[3] = rider->y;
        }
    }
}

void Platform::AddRider(Creature*)
{
    ++riderCount;
    SyncLine();
}

void Platform::RemoveRider(Creature*)
{
    // Keeps the count from going negative on an unmatched call.
    if (riderCount > 0) {
        --riderCount;
    }
}
