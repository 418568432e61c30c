// Creature shadow: floor cast, scale by height, squeeze to the floor's edges, subtractive render.
#include "engine/render/CreatureShadow.h"

#include "engine/render/CameraBackground.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"

#include <algorithm>

namespace {

// Turns a creature's position and box into the screen rectangle of its shadow, then draws the
// shadow frame stretched over it. Calculate casts down the collision lines and leaves its result
// in screenRect, scale, floorPoint and the Visible bit of anim. Render reads screenRect, scale and
// that bit, so Calculate has to come first in a frame. When the cast finds no floor, just the
// Visible bit changes and the other results keep their last values.
constexpr uint32_t kShadowAnimId = 2035;
constexpr int32_t kShadowSet = 240;
constexpr int32_t kUnit = 65536;

// Multiplies two 16.16 values through 64 bits, so that the product can't overflow before the
// shift. Mul16(0xC000, 120 * kUnit) gives 90 * kUnit.
int32_t Mul16(int32_t a, int32_t b)
{
    return int32_t((int64_t(a) * b) >> 16);
}

} // namespace

CreatureShadow::CreatureShadow()
{
    resource_ = ResourceHeap_Find(ResourceType_Make("Anim"), kShadowAnimId, 1, 0);
    if (resource_) {
        // Records whether Init succeeded. Render draws nothing without it, and the destructor uses
        // it to decide whether there is an anim to release.
        bound_ = anim.Init(kShadowSet, nullptr, 64, 6, resource_, 1) != 0;
    }
    anim.state |= AnimState::FreeCorners;
    // Visible starts cleared and is set when a cast finds floor. RawTexture is off so that the
    // grey chosen in Render modulates the texture.
    anim.flags = uint16_t((anim.flags | AnimFlag::SemiTransparent) & ~(AnimFlag::Visible | AnimFlag::RawTexture));
    anim.blendMode = 2;
    flags = Flag::Enabled;
}

CreatureShadow::~CreatureShadow()
{
    if (bound_) {
        anim.Release();
    }
    if (resource_) {
        ResourceHeap_Release(resource_);
    }
}

void CreatureShadow::Calculate(Fixed16 atX, Fixed16 atY, const int16_t box[4], int32_t objectScale, int16_t layer)
{
    const int32_t x = atX.raw(), y = atY.raw();
    ++calculations;
    if (!(flags & Flag::Enabled)) {
        return;
    }
    anim.layer = layer ? 26 : 7;
    // Box edges come in frame pixels, and 40 of those make 23 of the units the collision lines
    // use, so an edge at 40 becomes 23.
    const int32_t bx1 = box[0] * 23 / 40, bx2 = box[2] * 23 / 40;
    // The box is relative to the camera, so the camera's position is added to get the world height
    // the cast needs.
    const int32_t start = (flags & Flag::FromBoxBottom) ? gMapManager.cameraY + box[3] * kUnit : y;
    const uint32_t mask = layer ? 15u : 240u;
    CollisionLine* line = nullptr;
    Fixed16 hx, hy;
    if (!gCollisionLines ||
        !gCollisionLines->Raycast(Fx16(x), Fx16(start), Fx16(x), Fx16(start + 240 * kUnit), &line, &hx, &hy, mask) ||
        !line) {
        anim.flags &= uint16_t(~AnimFlag::Visible);
        return;
    }
    const int32_t camX = gMapManager.cameraX / kUnit;
    int32_t lo = std::min(line->x1, line->x2) - camX, hi = std::max(line->x1, line->x2) - camX;
    anim.flags |= AnimFlag::Visible;
    floorPoint[0] = hx.raw();
    floorPoint[1] = hy.raw();
    // The scale falls in a straight line from 1.0 at the floor to 0.25 at the cast's full 240
    // units, times the object's own scale. At 120 units up, 0.75 * 120 / 240 is 0.375, which
    // leaves 0.625.
    scale = Mul16(kUnit - Mul16(0xC000, hy.raw() - start) / 240, objectScale);
    // Continue over a neighbouring line that starts within 5 units across and 2 up or down.
    CollisionLine* next = nullptr;
    Fixed16 nx, ny;
    if (bx1 < lo) {
        // Probes a short vertical stretch just past the line's left end. A hit moves the limit to
        // the neighbour's far end, and no line beyond that neighbour is tried.
        const int32_t at = (gMapManager.cameraX / kUnit + lo - 5) * kUnit;
        if (gCollisionLines->Raycast(Fx16(at), Fx16(hy.raw() - 2 * kUnit), Fx16(at), Fx16(hy.raw() + 2 * kUnit), &next, &nx, &ny,
                                     mask) &&
            next) {
            lo = std::min(next->x1, next->x2) - camX;
        }
    }
    if (hi < bx2) {
        const int32_t at = (gMapManager.cameraX / kUnit + hi + 5) * kUnit;
        if (gCollisionLines->Raycast(Fx16(at), Fx16(hy.raw() - 2 * kUnit), Fx16(at), Fx16(hy.raw() + 2 * kUnit), &next, &nx, &ny,
                                     mask) &&
            next) {
            hi = std::max(next->x1, next->x2) - camX;
        }
    }
    // Just the height follows the scale; the width comes from the box and the floor's edges. A
    // scale of 1.0 gives 6 rows and 0.625 gives 3, and larger objects stay at 6.
    const int32_t h = std::min(6, Mul16(scale, 6 * kUnit) / kUnit);
    const int32_t top = (hy.raw() - gMapManager.cameraY) / kUnit - h / 2;
    screenRect[0] = int16_t(std::max(lo, bx1));
    screenRect[1] = int16_t(top);
    screenRect[2] = int16_t(std::min(hi, bx2));
    screenRect[3] = int16_t(top + h);
}

void CreatureShadow::Render(uint32_t* orderingTable)
{
    ++renders;
    if (!(flags & Flag::Enabled) || !bound_) {
        return;
    }
    anim.scale = 0x10000;
    // Drawing subtracts the colour from the background, so the smaller grey makes a fainter
    // shadow. It is used at a scale of exactly one half, as for a half-size object standing on its
    // floor.
    const uint8_t grey = scale == 0x8000 ? 63 : 127;
    anim.colour[0] = anim.colour[1] = anim.colour[2] = grey;
    // Right and bottom are inclusive edges, hence the added 1 in both sizes.
    anim.Render(screenRect[0], screenRect[1], orderingTable, int16_t(screenRect[2] - screenRect[0] + 1),
                int16_t(screenRect[3] - screenRect[1] + 1));
    if (gCameraBackground && (anim.flags & AnimFlag::Visible)) {
        const SpriteRect r = anim.GetScreenRect();
        gCameraBackground->MarkDirtyNow(r.left, r.top, r.right, r.bottom);
    }
}
