// One-shot effect animations: one frame set played once at a point, then ended; and their spawners.
#include "effects/EffectAnimation.h"

#include "engine/core/BlockRecycler.h"
#include "engine/core/Math.h"
#include "engine/resources/ResourceHeader.h"

#include <new>

// Plays an animation once while moving and growing, and supplies the spawners that make flashes,
// flares and sparks from it. A spawner finds the art by id and goes through Spawn, which sets
// scale, tint, layer and blending; Update then moves the effect until its last frame. When the art
// is missing or cannot be set up, the spawner still returns an object, so its sprite may be
// touched only after checking ConstructionFailed. Storage comes from a shared recycler, chosen by
// size both when taking and when giving back.
EffectAnimation::EffectAnimation(int32_t x_, int32_t y_, int32_t frameTable, int16_t width, int16_t height,
                                 ResourceHandle art)
    : AnimatedObject(0)
{
    type = uint16_t(ObjectType::EffectAnimation);
    flags |= ObjectFlag::UpdateEnabled;
    x = x_;
    y = y_;
    red = green = blue = 128;
    if (!art) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        ClearDrawableFlag();
        return;
    }
    // The reference is taken only for a handle the list accepted, so the two stay in step.
    if (resources.Push(art)) {
        ResourceHeap_AddRef(art);
    }
    if (!InitAnimation(frameTable, width, height, art, 1, 1)) {
        return;
    }
    // Neutral until the first render copies the object's tint: a direct render of the sprite shows its colours.
    anim.colour[0] = anim.colour[1] = anim.colour[2] = 128;
}

namespace {

BlockRecycler& EffectBlocks()
{
    // Never destroyed: effects deleted at exit still find it.
    static BlockRecycler* blocks = new BlockRecycler(sizeof(EffectAnimation), 256);
    return *blocks;
}

} // namespace

// Recycled blocks have exactly this class's size, so a larger derived class goes to the global
// heap. A null result reports failure here.
void* EffectAnimation::operator new(size_t size, const std::nothrow_t&) noexcept
{
    return size == EffectBlocks().BlockSize() ? EffectBlocks().Take() : ::operator new(size, std::nothrow);
}

// Plain new must not return null, so the failure becomes an exception.
void* EffectAnimation::operator new(size_t size)
{
    void* p = operator new(size, std::nothrow);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

// The destructor is virtual, so size is that of the object really destroyed. The same test as in
// operator new sends the block back to where it came from.
void EffectAnimation::operator delete(void* p, size_t size) noexcept
{
    if (size == EffectBlocks().BlockSize()) {
        EffectBlocks().Give(p);
    } else {
        ::operator delete(p);
    }
}

void EffectAnimation::Update()
{
    x += vx;
    y += vy;
    scale += scaleVelocity;
    if (anim.state & AnimState::LastFrame) {
        flags |= ObjectFlag::Dead;
    }
}

namespace {

struct EffectArt
{
    uint32_t animId;
    int16_t frameTable;
    int16_t width;
    int16_t height;
};

constexpr EffectArt kMuzzleFlash{319, 960, 86, 17};
constexpr EffectArt kShotFlash{344, 2832, 126, 44};
constexpr EffectArt kFlare{312, 1632, 39, 21};
constexpr EffectArt kFlash{349, 9912, 122, 43};
constexpr EffectArt kSparkSpray{354, 5084, 61, 44};

// The test is for exactly 1.0: a scale above it takes the other layer just as a half scale does.
int16_t LayerFor(int32_t scale, int16_t full, int16_t other)
{
    return scale == kFixedOne ? full : other;
}

// The effect, semi-transparent and tinted in the blend mode; a dead one when the art is not loaded. Only an
// effect whose animation was set up has its sprite touched.
EffectAnimation* Spawn(const EffectArt& art, int32_t x, int32_t y, int32_t scale, int16_t spriteLayer,
                       uint8_t blendMode, uint8_t red, uint8_t green, uint8_t blue)
{
    ResourceHandle anim = ResourceHeap_Find(kResourceTypeAnim, art.animId, 0, 0);
    auto* effect = new (std::nothrow) EffectAnimation(x, y, art.frameTable, art.width, art.height, anim);
    if (!effect) {
        return nullptr;
    }
    effect->renderFlags &= int16_t(~kRenderTintByShadowZones);
    effect->scale = scale;
    effect->red = red;
    effect->green = green;
    effect->blue = blue;
    if (!effect->Has(ObjectFlag::ConstructionFailed)) {
        effect->anim.layer = spriteLayer;
        effect->anim.blendMode = blendMode;
        // A raw texture is drawn without the tint, so that flag has to go for the colour to show.
        effect->anim.flags = uint16_t((effect->anim.flags | AnimFlag::SemiTransparent) & ~AnimFlag::RawTexture);
    }
    return effect;
}

bool Usable(const EffectAnimation* effect)
{
    return effect && !effect->Has(ObjectFlag::ConstructionFailed);
}

} // namespace

EffectAnimation* Effect_SpawnMuzzleFlash(int32_t x, int32_t y, int16_t flip, int32_t scale)
{
    // Only bit 0 of flip counts: 1 and 3 mirror the flash, 2 does not.
    EffectAnimation* e = Spawn(kMuzzleFlash, x, y, scale, LayerFor(scale, 36, 17), 1, 55, 55, 55);
    if (Usable(e) && (flip & 1)) {
        e->anim.flags |= AnimFlag::FlipX;
    }
    return e;
}

EffectAnimation* Effect_SpawnShotFlash(int32_t x, int32_t y, int32_t scale)
{
    return Spawn(kShotFlash, x, y, scale, LayerFor(scale, 36, 17), 1, 55, 55, 55);
}

EffectAnimation* Effect_SpawnColouredFlare(int32_t x, int32_t y, int32_t vx, int32_t vy, int32_t scale, int16_t layer,
                                           uint8_t red, uint8_t green, uint8_t blue)
{
    EffectAnimation* e =
        Spawn(kFlare, x, y, scale, layer != 0 ? layer : LayerFor(scale, 36, 17), 1, red, green, blue);
    // Speed belongs to the object and not to its sprite, so a failed effect may take it too.
    if (e) {
        e->vx = vx;
        e->vy = vy;
    }
    return e;
}

EffectAnimation* Effect_SpawnFlare(int32_t x, int32_t y, int32_t scale, int16_t layer)
{
    return Effect_SpawnColouredFlare(x, y, 0, 0, scale, layer, 128, 128, 128);
}

EffectAnimation* Effect_SpawnDimFlare(int32_t x, int32_t y, int32_t scale, int16_t layer)
{
    return Effect_SpawnColouredFlare(x, y, 0, 0, scale, layer, 100, 100, 100);
}

GameObject* Effect_SpawnFlash(int32_t x, int32_t y, int32_t scale)
{
    // The layer is chosen from the scale before doubling: at half scale the flash is drawn at 1.0
    // but still on layer 17.
    return Spawn(kFlash, x, y, scale * 2, LayerFor(scale, 39, 17), 1, 128, 128, 128);
}

void Effect_SpawnSparkSpray(int32_t x, int32_t y, int32_t scale, int16_t count, uint8_t red, uint8_t green,
                            uint8_t blue)
{
    for (int16_t i = 0; i < count; ++i) {
        // The sides alternate and (i + 1) / 2 counts the pairs outward: spark 4 lies 12 units
        // below the point and spark 5 lies 18 above.
        const int32_t side = (i % 2 == 0) ? 1 : -1;
        const int32_t sx = x + Math_Random(-3, 3) * scale;
        const int32_t sy = y + side * ((i + 1) / 2) * 6 * scale;
        const int32_t vx = Math_Random(-10, 10) * scale / 10;
        EffectAnimation* e = Spawn(kSparkSpray, sx, sy, scale, LayerFor(scale, 36, 17), 3, red, green, blue);
        // Drawn before the spark's state is looked at, so the table index moves on equally whether
        // or not the art was loaded.
        const bool flip = gRandomTable[gRandomIndex++] < 128;
        if (!e) {
            break;
        }
        e->vx = vx;
        // Later sparks rise faster: at scale 1.0 spark 0 has no vertical speed and spark 4 climbs
        // 2 units a frame.
        e->vy = -i * (scale / 2);
        // Adds 3% of the starting scale per update, so the size has doubled after about 34
        // updates.
        e->scaleVelocity = int32_t(int64_t(scale) * 3 / 100);
        if (Usable(e)) {
            // Sparks of a pair share a delay: spark 0 gets 1, sparks 1 and 2 get 2, sparks 3 and 4
            // get 3.
            e->anim.delayCount = uint16_t((i + 3) / 2);
            if (flip) {
                e->anim.flags |= AnimFlag::FlipX;
            }
        }
    }
}
