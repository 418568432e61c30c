// The rope: its segment copies and their drawing from the lowest segment upwards.
#include "mechanisms/Rope.h"

#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/render/SpriteCopy.h"
#include "engine/services/MechanismServices.h"

#include <algorithm>
#include <new>

namespace {

// Draws a hanging column by repeating one small animation frame at a fixed spacing. The
// constructor fixes the size, the spacing and a pool of copies large enough for the screen's
// height, whatever the rope's length. Render takes the lowest position from y, folds it back near
// the visible part, and places copies upwards until it passes the rope's top or the pool runs out.
// Each copy is shaded for its own height and then clipped. When the constructor stops early there
// is no pool, and Render draws nothing.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kRopeSet = 748;
constexpr int32_t kFarScale = 45875; // 0.7
constexpr int16_t kScreenHeight = 240;
constexpr uint8_t kRopeTint[] = {255, 127, 127, 127};

} // namespace

Rope::Rope(int16_t atX, int16_t atTop, int16_t atBottom, int32_t ownScale)
    : Rope(atX, atTop, atBottom, ownScale, RopeArt{1000, kRopeSet, 9, 16, 24, 5})
{
}

Rope::Rope(int16_t atX, int16_t atTop, int16_t atBottom, int32_t ownScale, const RopeArt& art) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::Rope);
    // Exactly full scale is near; any other value becomes 0.7 on layer 0, with segments 7 units
    // apart instead of 15.
    const bool full = ownScale == kFixedOne;
    scale = full ? kFixedOne : kFarScale;
    segmentHeight = full ? 15 : 7;
    if (!InitAnimation(art.set, art.width, art.height, ResourceHeap_Find(kAnim, art.animId, 1, 0), 1, 1)) {
        return;
    }
    anim.layer = full ? art.nearLayer : art.farLayer;
    layer = full ? 1 : 0;
    anim.scale = scale;
    SetTintForLevel(kRopeTint, gMapManager.level);
    anim.colour[0] = uint8_t(red);
    anim.colour[1] = uint8_t(green);
    anim.colour[2] = uint8_t(blue);
    ropeX = atX;
    x = atX * kFixedOne;
    top = atTop;
    bottom = atBottom;
    y = atBottom * kFixedOne;
    // One more than the whole segments that fit the screen: 240 / 15 + 1 = 17 near, 240 / 7 + 1 =
    // 35 far.
    segmentCount = uint16_t(kScreenHeight / segmentHeight + 1);
    segments = new (std::nothrow) SpriteCopy[segmentCount];
    if (!segments) {
        return;
    }
    for (uint16_t i = 0; i < segmentCount; ++i) {
        SpriteCopy& s = segments[i];
        s.source = &anim;
        s.layer = anim.layer;
        s.scale = scale;
        s.flags = SpriteCopyFlag::Drawn;
    }
    anim.flags &= uint16_t(~(AnimFlag::SemiTransparent | AnimFlag::RawTexture));
}

Rope::~Rope()
{
    // Null after an early return from the constructor, which delete[] accepts.
    delete[] segments;
    segments = nullptr;
}

// Points 0 and 1 are the upper edge, 2 and 3 the lower. Each row cut off moves v by one as well,
// so the picture is cropped instead of squeezed: a quad from 100 to 115 with clipTop 105 starts at
// 105 and its v grows by 5. A cut larger than the quad's height is not made.
void Rope_ClipQuad(PolyFT4* q, int16_t clipTop, int16_t clipBottom)
{
    if (!q) {
        return;
    }
    const int32_t height = q->p[2].y - q->p[0].y;
    const int32_t above = clipTop - q->p[0].y;
    if (above > 0 && above <= height) {
        q->p[0].y = q->p[1].y = clipTop;
        q->p[0].v = uint8_t(q->p[0].v + above);
        q->p[1].v = uint8_t(q->p[1].v + above);
    }
    const int32_t below = q->p[2].y - clipBottom;
    if (below > 0 && below <= height) {
        q->p[2].y = q->p[3].y = clipBottom;
        q->p[2].v = uint8_t(q->p[2].v - below);
        q->p[3].v = uint8_t(q->p[3].v - below);
    }
}

void Rope::Render(uint32_t* orderingTable)
{
    const int32_t cameraX = gMapManager.cameraX >> 16, cameraY = gMapManager.cameraY >> 16;
    if (!segments || segmentHeight <= 0 || level != gMapManager.level || path != gMapManager.path || ropeX < cameraX ||
        ropeX > cameraX + reach) {
        return;
    }
    const int32_t screenTop = std::max<int32_t>(0, top - cameraY);
    const int32_t screenBottom = std::min<int32_t>(kScreenHeight, bottom - cameraY);
    int32_t l = y >> 16;
    if (l > bottom) {
        // Takes off whole segments and keeps the remainder, so the pattern still slides as y
        // moves: with bottom 200 and spacing 15, 232 becomes 202.
        l = bottom + (l - bottom) % segmentHeight;
    }
    int32_t m = l - cameraY;
    if (m > kScreenHeight) {
        // Starts less than one segment below the screen, so copies are not spent out of sight:
        // with spacing 15, 260 becomes 245. l is then recomputed to match, because the shadow
        // lookup below uses map units.
        m = m % segmentHeight + kScreenHeight;
        l = m + cameraY;
    }
    // The rope's own frame is built off screen; the copies take its quad.
    anim.scale = scale;
    anim.Render(640, 240, nullptr, 0, 0);
    for (uint16_t n = 0; n < segmentCount && m >= screenTop; ++n, m -= segmentHeight) {
        // Starts again from the rope's own tint, so one segment's shadow does not carry over to
        // the next.
        int16_t r = red, g = green, b = blue;
        if (gMechanismServices.applyShadowZones) {
            gMechanismServices.applyShadowZones(Units(ropeX), Units(l - n * segmentHeight), layer, &r, &g, &b);
        }
        SpriteCopy& s = segments[n];
        s.red = uint8_t(r);
        s.green = uint8_t(g);
        s.blue = uint8_t(b);
        s.Render(ropeX - cameraX, m, orderingTable, 0, 0);
        const SpriteRect rect = s.GetScreenRect();
        if (gCameraBackground) {
            gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
        }
        // Clipping changes the quad of the buffer being built, so it has to follow s.Render.
        Rope_ClipQuad(s.Prim(gDisplayBuffers.currentBuffer), int16_t(screenTop), int16_t(screenBottom));
    }
}
