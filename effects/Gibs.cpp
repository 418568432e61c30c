// Gibs: random speeds from the shared table, the bounce plane 85 units in front of the screen, and parts drawn
// only once they are no nearer than the screen.
#include "effects/Gibs.h"

#include "creatures/tessuk/TessukLevelTint.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "hero/KivLevelTint.h"

#include <cstdlib>

namespace {

// Throws a body and four parts outward with random speeds, in a simple perspective whose eye sits
// 100 units in front of the screen. The constructor picks frames, tint and starting depth from the
// kind and scale, and gives each piece its own speed. Update moves them under gravity and turns
// them back before they reach the eye, until the end frame passes. Render converts each depth to a
// scale through ScaleAt.
constexpr uint32_t kPalt = ResourceType_Make("Palt");
constexpr uint32_t kSecondLookPalette = 533;
constexpr int32_t kScreenDepth = 100 * 65536;

} // namespace

// Indexed by GibsKind, so the rows must stay in the order of that enum.
const GibsRow kGibsTable[kGibsKindCount] = {
    {7732, 7772, 7812, 50, 25, 25},  {6480, 6560, 6520, 44, 26, 423}, {7504, 7544, 7544, 53, 28, 576},
    {7732, 7772, 7812, 50, 25, 25},  {7732, 7772, 7812, 50, 25, 25},  {2244, 2244, 2244, 38, 29, 365},
    {8140, 8188, 8188, 48, 28, 801}, {8140, 8188, 8188, 48, 28, 803}, {8140, 8188, 8188, 48, 28, 805},
    {8140, 8188, 8188, 48, 28, 807}, {1088, 1128, 1128, 19, 8, 580},
};

// A table value of 0 gives -8 units a frame and 255 gives almost +8, before scaling. Each call
// advances the shared index, so adding or reordering calls changes later results.
int32_t Gibs_RandomSpeed(int32_t scale)
{
    const int32_t raw = (int32_t(gRandomTable[gRandomIndex++]) - 128) * 4096;
    return Math_FixedMul(raw, scale);
}

Gibs::Gibs(GibsKind kind_, int32_t x_, int32_t y_, int32_t vx_, int32_t vy_, int32_t scale_, int16_t halfSize_)
    : AnimatedObject(0)
{
    type = uint16_t(ObjectType::None);
    kind = uint16_t(kind_) < kGibsKindCount ? kind_ : GibsKind::Grel;
    halfSize = halfSize_;
    scale = scale_;
    // Only full and half scale are accepted. The early return leaves partCount at 0, so the
    // destructor releases no sprites.
    if (scale_ != 0x10000 && scale_ != 0x8000) {
        flags |= ObjectFlag::Dead;
        return;
    }
    const GibsRow& row = kGibsTable[size_t(kind)];
    ResourceHandle art = AttachResource(kResourceTypeAnim, row.animId);
    ResourceHandle palette = kind == GibsKind::TessukSecondLook ? AttachResource(kPalt, kSecondLookPalette) : nullptr;
    if (!InitAnimation(row.mainFrames, row.width, row.height, art, 1, 1)) {
        return;
    }
    x = x_;
    y = y_ + 2 * 65536;
    endFrame = gFrameCounter + 91;
    if (scale_ == 0x10000) {
        z = 0;
        anim.layer = 37;
        layer = 1;
    } else {
        // 100 units behind the screen, where ScaleAt gives 100 / 200 = 0.5, matching the half
        // scale asked for.
        z = kScreenDepth;
        anim.layer = 17;
        layer = 0;
    }
    // Adds a random spread to the base speed already in pvx and pvy, but overwrites pvz with a
    // value of zero or below, towards the viewer. For half-size gibs the vertical speed is
    // averaged with the spread and the depth speed is halved again.
    auto speeds = [this](int32_t* pvx, int32_t* pvy, int32_t* pvz) {
        *pvx += Gibs_RandomSpeed(scale);
        if (!halfSize) {
            *pvy += Gibs_RandomSpeed(scale);
            *pvz = -std::abs(Gibs_RandomSpeed(scale) / 2);
        } else {
            *pvy = (*pvy + Gibs_RandomSpeed(scale)) / 2;
            *pvz = -std::abs(Gibs_RandomSpeed(scale) / 4);
        }
    };
    vx = vx_;
    vy = vy_;
    speeds(&vx, &vy, &vz);
    // The colour must be settled before the part loop, which copies it into each sprite.
    switch (kind) {
    case GibsKind::Hero:
        SetTintForLevel(kKivLevelTint, gMapManager.level);
        break;
    case GibsKind::Tessuk:
        SetTintForLevel(kTessukLevelTint, gMapManager.level);
        break;
    case GibsKind::TessukSecondLook:
        red = green = blue = 63;
        if (palette) {
            anim.LoadPalette(palette, 0);
        }
        break;
    default:
        red = green = blue = 127;
        break;
    }
    for (int i = 0; i < 4; ++i) {
        Part& p = parts[i];
        if (!p.sprite.Init(i < 2 ? row.firstPartFrames : row.secondPartFrames, this, row.width, row.height, art, 1)) {
            flags |= ObjectFlag::Dead;
            return;
        }
        // Counted only after Init succeeds, so the destructor releases just the sprites that were
        // set up.
        ++partCount;
        p.sprite.layer = anim.layer;
        p.sprite.scale = scale;
        p.sprite.blendMode = 0;
        // A raw texture ignores the primitive's colour, so the tint would not show with that flag
        // set.
        p.sprite.flags &= uint16_t(~(AnimFlag::SemiTransparent | AnimFlag::RawTexture));
        p.sprite.colour[0] = uint8_t(red);
        p.sprite.colour[1] = uint8_t(green);
        p.sprite.colour[2] = uint8_t(blue);
        if (palette) {
            p.sprite.LoadPalette(palette, 0);
        }
        p.x = x;
        p.y = y;
        p.z = z;
        // Starts from the caller's speed, not the body's randomised one, so the parts scatter
        // independently.
        p.vx = vx_;
        p.vy = vy_;
        speeds(&p.vx, &p.vy, &p.vz);
    }
}

Gibs::~Gibs()
{
    for (int16_t i = 0; i < partCount; ++i) {
        parts[i].sprite.Release();
    }
}

// Scale is 100 / (100 + depth): 1.0 at the screen, 0.5 at depth 100, 2.0 at -50. Half-size gibs
// get half of that, so they reach 1.0 at -50.
int32_t Gibs::ScaleAt(int32_t depth) const
{
    const int32_t d = depth + kScreenDepth;
    if (d <= 0) {
        return 0x7FFFFFFF; // nearer than the eye: never drawn
    }
    const int32_t s = int32_t(int64_t(kScreenDepth) * 65536 / d);
    return halfSize ? s / 2 : s;
}

void Gibs::Update()
{
    auto move = [](int32_t& px, int32_t& py, int32_t& pz, int32_t& pvx, int32_t& pvy, int32_t& pvz) {
        px += pvx;
        py += pvy;
        pz += pvz;
        pvy += 0x4000;
        // Reverses the depth speed and takes back the step just made. At depth -84 with speed -4
        // the move gives -88, only 12 units from the eye, so the piece returns to -84 and recedes
        // at +4.
        if (pz + kScreenDepth < 15 * 65536) {
            pvz = -pvz;
            pz += pvz;
        }
    };
    move(x, y, z, vx, vy, vz);
    for (int16_t i = 0; i < partCount; ++i) {
        Part& p = parts[i];
        move(p.x, p.y, p.z, p.vx, p.vy, p.vz);
    }
    if (gFrameCounter > endFrame) {
        flags |= ObjectFlag::Dead;
    }
}

void Gibs::Render(uint32_t* orderingTable)
{
    if (gFreezeCounter != 0) {
        return;
    }
    scale = ScaleAt(z);
    AnimatedObject::Render(orderingTable);
    const int32_t cameraX = gMapManager.cameraX, cameraY = gMapManager.cameraY;
    for (int16_t i = 0; i < partCount; ++i) {
        Part& p = parts[i];
        if (!(p.sprite.flags & AnimFlag::Visible) || p.x < cameraX || p.x > cameraX + 640 * 65536 || p.y < cameraY ||
            p.y > cameraY + 240 * 65536) {
            continue;
        }
        const int32_t s = ScaleAt(p.z);
        p.sprite.layer = s >= 0x10000 ? 37 : 17;
        // A full-size part heading for the viewer is hidden until it has bounced back to the
        // screen. Starting at depth 0 with speed -4, it shows again after 43 updates.
        if (s > 0x10000) {
            continue;
        }
        p.sprite.scale = s;
        p.sprite.Render((p.x - cameraX) / 65536, (p.y - cameraY) / 65536, orderingTable, 0, 0);
        if (gCameraBackground) {
            const SpriteRect rect = p.sprite.GetScreenRect();
            gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
        }
    }
}
