// A drifting leaf: gravity, drag and random drift; it lands once on its own layer's floor.
#include "mechanisms/WellLeaf.h"

#include "engine/core/Math.h"
#include "engine/sound/Sound.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"

uint8_t gLeafRandomIndex = 0;

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint8_t kLeafTint[] = {255, 100, 100, 100};

// A table value of 255 gives a push of 2 units a frame at full scale and 127 gives none;
// half-scale leaves get half of it.
int32_t Drift(int32_t scale)
{
    return scale * (int32_t(gRandomTable[gLeafRandomIndex++]) - 127) / 64;
}

} // namespace

WellLeaf::WellLeaf(int32_t atX, int32_t atY, int32_t atVx, int32_t atVy, int32_t atScale) : AnimatedObject(0)
{
    SetTintForLevel(kLeafTint, gMapManager.level);
    ResourceHandle art = ResourceHeap_Find(kAnim, 341, 1, 0);
    // The frame box and the first frame set sit in the free bytes 0-7 of the resource's own header.
    ResourceHeader* info = art ? ResourceHeap_GetHeader(art) : nullptr;
    // Without the resource the reader gets no bytes, its reads fail and the leaf is marked dead
    // below.
    ByteReader header(art ? ResourceHeap_Data(art) : nullptr,
                      info && info->size >= kResourceHeaderSize ? info->size - kResourceHeaderSize : 0);
    const uint16_t maxWidth = header.U16();
    const uint16_t maxHeight = header.U16();
    const uint32_t firstSet = header.U32();
    flags |= ObjectFlag::UpdateEnabled;
    if (!header.Ok() || !InitAnimation(int32_t(firstSet), int16_t(maxWidth), int16_t(maxHeight), art, 1, 1)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    scale = atScale;
    if (scale == kFixedOne) {
        anim.layer = 27;
        layer = 1;
    } else {
        anim.layer = 8;
        layer = 0;
    }
    x = atX;
    y = atY;
    // The caller gives full-scale speeds: the well's -20 upwards becomes -10 for a half-scale
    // leaf.
    vx = Math_FixedMul(atVx, scale);
    vy = Math_FixedMul(atVy, scale);
    ++gLeafRandomIndex;
    const int16_t loudness = int16_t(19 + Math_Random(0, 5) - (scale == kFixedOne ? 0 : 7));
    Sfx_PlayPitched(22, int16_t(loudness * 3 / 4), int16_t(Math_Random(-900, -700)), kFixedOne);
    updateDelay = 1;
}

void WellLeaf::Update()
{
    // Gravity comes before the drag of about 0.8, so without drift the fall settles at 2 units a
    // frame: (2 + 0.5) * 0.8 = 2.
    vy += kFixedOne / 2;
    vx = Math_FixedMul(vx, 52428);
    vy = Math_FixedMul(vy, 52428);
    vx += Drift(scale);
    vy += Drift(scale);

    CollisionLine* hit = nullptr;
    Fixed16 hitX, hitY;
    // The whole step is tested as a line, so a fast leaf cannot jump over a floor.
    const bool any = gCollisionLines &&
                     gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x + vx), Fx16(y + vy), &hit, &hitX, &hitY, 17u) &&
                     hit;
    // A half-scale leaf that meets a full-scale floor ends there.
    if (any && scale != kFixedOne && hit->type == uint8_t(LineType::Floor)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    const uint8_t ownFloor = uint8_t(scale == kFixedOne ? LineType::Floor : LineType::BgFloor);
    // Once bit 0 is set, the leaf passes through the floors of its own layer, so it rests for one
    // step only and then falls on.
    if (!(leafFlags & 1) && any && hit->type == ownFloor) {
        x = hitX.raw();
        y = hitY.raw();
        vx = vy = 0;
        leafFlags |= 1;
    } else {
        x += vx;
        y += vy;
    }
    if (!gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        flags |= ObjectFlag::Dead;
    }
}
