// Shell casings: the fall, the bounce on Floor and BgFloor lines only, and the count of casings.
#include "effects/ShellCasing.h"

#include "engine/core/Math.h"
#include "engine/sound/Sound.h"
#include "engine/world/CollisionLines.h"

#include <algorithm>
#include <cstdlib>

// Moves a casing under gravity, catches floor crossings with a vertical ray, and ends it by bounce
// count or camera. The constructor counts every casing, refused or not, and the destructor
// uncounts it, so the two must stay paired. A refused one is dead and its Update does nothing.
int16_t gShellCasingCount = 0;

ShellCasing::ShellCasing(int32_t x_, int32_t y_, int16_t flip, int32_t scale_) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::None);
    flags |= ObjectFlag::UpdateEnabled;
    ++gShellCasingCount;
    // The new casing is already counted here, so 11 may live and the twelfth is refused.
    if (gShellCasingCount > 11) {
        ClearDrawableFlag();
        flags |= ObjectFlag::Dead;
        return;
    }
    x = x_;
    y = y_;
    scale = scale_;
    layer = scale_ == 0x10000 ? 1 : 0;
    ResourceHandle art = ResourceHeap_Find(kResourceTypeAnim, 360, 0, 0);
    // A palette of its own, as the rising orb: slot 0 holds no colours of this art.
    if (!InitAnimation(320, 5, 5, art, 1, 1)) {
        return;
    }
    renderFlags &= int16_t(~kRenderTintByShadowZones);
    anim.layer = scale_ == 0x10000 ? 36 : 17;
    if (flip) {
        anim.flags |= AnimFlag::FlipX;
    }
    vx = (flip ? Math_Random(-6, -3) : Math_Random(3, 6)) * 65536;
    vy = Math_Random(-4, -1) * 65536;
}

ShellCasing::~ShellCasing()
{
    --gShellCasingCount;
}

void ShellCasing::Update()
{
    if (Has(ObjectFlag::Dead)) {
        return;
    }
    x += vx;
    y += vy;
    // Adding gravity before the ray is cast starts it at the old y less gravity, so it spans the
    // whole step.
    vy += gravity;
    CollisionLine* line = nullptr;
    Fixed16 hitX, hitY;
    const uint32_t mask = layer == 1 ? kLineMaskSolid : kLineMaskBgSolid;
    if (gCollisionLines &&
        gCollisionLines->Raycast(Fx16(x), Fx16(y - vy), Fx16(x), Fx16(y), &line, &hitX, &hitY, mask) && line &&
        (line->type == uint8_t(LineType::Floor) || line->type == uint8_t(LineType::BgFloor))) {
        y = hitY.raw() - 0x10000;
        // 0x4CCD is 0.3: falling at 10.0 turns into rising at about 3.0.
        vy = -int32_t(int64_t(vy) * 0x4CCD / 0x10000);
        vx = int32_t(int64_t(vx) * 0x4CCD / 0x10000);
        // A nonzero drift is kept at 1.0 or more: 3.0 falls to 0.9 and is raised.
        if (vx != 0 && std::abs(vx) < 0x10000) {
            vx = vx < 0 ? -0x10000 : 0x10000;
        }
        // The second argument falls 57, 38, 19 over the three bounces.
        Sfx_Play(6, int16_t(std::max(19, 19 * (3 - bounces))), 0x10000);
        ++bounces;
    }
    if (GetOffscreenSide() != CameraSide::Current || bounces >= 3) {
        flags |= ObjectFlag::Dead;
    }
}
