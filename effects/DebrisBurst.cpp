// Debris bursts: random speeds shifted by the spread, the bounce plane with its clatter, and the pieces drawn
// smaller the further they are.
#include "effects/DebrisBurst.h"

#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/sound/Sound.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Throws pieces from one point at random speeds, moves them in three dimensions and projects them
// by depth. The constructor picks the art by kind and fills the pieces; Update applies speed,
// gravity and the bounce; Render turns depth into a sprite scale. The pieces share the object's
// one animation, and their copies hold a pointer to it, so it has to be set up before them.
// Speeds, volumes and sides come from the shared random table, so the number of draws matters to
// whatever uses it next.
struct KindArt
{
    uint32_t animId;
    int16_t frameTable, width, height;
    bool semi;
    bool raw;
    uint8_t red, green, blue;
};

constexpr KindArt kKinds[7] = {
    {1105, 6484, 71, 36, false, true, 128, 128, 128}, // Debris
    {358, 1704, 49, 29, false, true, 128, 128, 128},  // Sticks
    {349, 9912, 122, 43, true, true, 128, 128, 128},  // WhiteSparks
    {349, 9912, 122, 43, true, false, 254, 148, 18},  // OrangeSparks
    {0, 0, 0, 0, false, false, 0, 0, 0},              // None
    {349, 9912, 122, 43, true, false, 0, 255, 32},    // GreenSparks
    {349, 9912, 122, 43, true, false, 127, 127, 127}, // GreySparks
};

// Depth of a piece at z 0. Pieces start here and move nearer, turning back when the depth falls
// under 15, which is z below -285.
constexpr int32_t kPlaneDepth = 300 * 65536;

} // namespace

DebrisBurst::DebrisBurst(int32_t x_, int32_t y_, int16_t count, int32_t scale_, DebrisKind kind_, uint16_t spread_)
    : AnimatedObject(0), kind(kind_)
{
    type = uint16_t(ObjectType::DebrisBurst);
    flags |= ObjectFlag::UpdateEnabled;
    x = x_;
    y = y_;
    scale = scale_;
    spread = uint16_t(std::clamp<int>(spread_, 1, 13));
    // 6 pieces become 3 while 5 stay 5, and a negative count becomes 0.
    pieceCount = count > 5 ? int16_t(count / 2) : std::max<int16_t>(count, 0);
    endFrame = gFrameCounter + 91;
    layer = scale_ == 0x10000 ? 1 : 0;
    // An unknown kind becomes None, which keeps the table index in range.
    const size_t k = size_t(kind_) < 7 ? size_t(kind_) : size_t(DebrisKind::None);
    kind = DebrisKind(k);
    const KindArt& art = kKinds[k];
    pieces.reset(new (std::nothrow) Piece[size_t(std::max<int16_t>(pieceCount, 1))]);
    if (!pieces) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        ClearDrawableFlag();
        return;
    }
    if (kind != DebrisKind::None) {
        ResourceHandle anim_ = ResourceHeap_Find(kResourceTypeAnim, art.animId, 0, 0);
        if (!InitAnimation(art.frameTable, art.width, art.height, anim_, 1, 1)) {
            return;
        }
        anim.layer = scale_ == 0x10000 ? 39 : 20;
        anim.flags = uint16_t(anim.flags & ~(AnimFlag::SemiTransparent | AnimFlag::RawTexture));
        anim.flags |= (art.semi ? AnimFlag::SemiTransparent : 0) | (art.raw ? AnimFlag::RawTexture : 0);
        anim.blendMode = art.semi ? 1 : 0;
        red = art.red;
        green = art.green;
        blue = art.blue;
    } else {
        ClearDrawableFlag();
    }
    auto speed = [this]() {
        // The table byte gives -128 to 127, times 2 to the power of spread. At scale 1.0 the
        // largest speed is 16 units a frame for spread 13 and 1 unit for spread 9.
        const int32_t raw = (int32_t(gRandomTable[gRandomIndex++]) - 128) * (1 << spread);
        return Math_FixedMul(raw, scale);
    };
    for (int16_t i = 0; i < pieceCount; ++i) {
        Piece& p = pieces[size_t(i)];
        p.x = x;
        p.y = y;
        p.z = 0;
        p.vx = speed();
        p.vy = -speed();
        // Never positive, so no piece starts by flying away from the viewer.
        p.vz = -std::abs(speed());
        p.copy.source = &anim;
        p.copy.layer = anim.layer;
        p.copy.flags = SpriteCopyFlag::Drawn;
    }
}

void DebrisBurst::Update()
{
    for (int16_t i = 0; i < pieceCount; ++i) {
        Piece& p = pieces[size_t(i)];
        p.x += p.vx;
        p.y += p.vy;
        p.z += p.vz;
        // Gravity of a quarter unit per frame, not scaled: after 8 updates a piece falls 2 units a
        // frame faster.
        p.vy += 0x4000;
        if (spread == 9) {
            // Sways the piece by one unit a frame, 16 frames each way at scale 1.0 and 4 at other
            // scales. Adding i shifts the turning point from piece to piece.
            const int32_t bit = scale == 0x10000 ? 16 : 4;
            p.x += ((i + gFrameCounter) & bit) ? -0x10000 : 0x10000;
        }
        // Turning the speed round and adding it again puts z back where it was before this update.
        // The piece then recedes, so it bounces and sounds at most once. At vz -16 the 18th update
        // reaches z -288, depth 12, and z returns to -272.
        if (p.z + kPlaneDepth < 15 * 65536) {
            p.vz = -p.vz;
            p.z += p.vz;
            (void)Math_Random(-64, 46); // drawn and not used: the stream keeps its count
            // Fades with age: about 65 at the start, 44 with 45 frames left and 25 at the end,
            // give or take 10.
            const int16_t volume = int16_t(25 + (endFrame - gFrameCounter) * 40 / 91 + Math_Random(-10, 10));
            const uint8_t r = gRandomTable[gRandomIndex++];
            const int16_t side = r < 43 ? 3 : r < 85 ? 0 : 4;
            Sfx_PlayAtSide(27, volume, side, 0x10000);
        }
    }
    if (gFrameCounter > endFrame || EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
}

void DebrisBurst::Render(uint32_t* orderingTable)
{
    if (gFreezeCounter != 0 || kind == DebrisKind::None || !pieces || !(anim.flags & AnimFlag::Visible)) {
        return;
    }
    const int32_t cameraX = gMapManager.cameraX, cameraY = gMapManager.cameraY;
    bool ownDrawn = false;
    for (int16_t i = 0; i < pieceCount; ++i) {
        Piece& p = pieces[size_t(i)];
        if (p.x < cameraX || p.x > cameraX + 640 * 65536 || p.y < cameraY || p.y > cameraY + 240 * 65536) {
            continue;
        }
        const int32_t depth = p.z + kPlaneDepth;
        if (depth <= 0) {
            continue;
        }
        // Scale is 100 / depth, times the burst's scale, times spread / 13. At scale 1.0 and
        // spread 13 a piece starts at a third of full size and reaches 1.0 at depth 100; nearer
        // than that it is skipped below. The product needs 64 bits, and the depth test above keeps
        // the divisor positive.
        const int32_t pieceScale =
            int32_t(int64_t(100 * 65536) * 65536 / depth * scale / 65536 * spread / 13);
        if (pieceScale > 0x10000) {
            continue;
        }
        const int32_t sx = (p.x - cameraX) / 65536, sy = (p.y - cameraY) / 65536;
        SpriteRect rect{};
        if (!ownDrawn) {
            anim.scale = pieceScale;
            anim.colour[0] = uint8_t(red);
            anim.colour[1] = uint8_t(green);
            anim.colour[2] = uint8_t(blue);
            anim.Render(sx, sy, orderingTable, 0, 0);
            rect = anim.GetScreenRect();
            ownDrawn = true;
        } else {
            p.copy.scale = pieceScale;
            p.copy.red = uint8_t(red);
            p.copy.green = uint8_t(green);
            p.copy.blue = uint8_t(blue);
            p.copy.Render(sx, sy, orderingTable, 0, 0);
            rect = p.copy.GetScreenRect();
        }
        if (gCameraBackground) {
            gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
        }
    }
    // Dims with renders, not updates, so the colour holds while the early return above is taken. A
    // component of 128 reaches 0 after 22 renders.
    if (spread == 9) {
        red = int16_t(std::max(0, red - 6));
        green = int16_t(std::max(0, green - 6));
        blue = int16_t(std::max(0, blue - 6));
    }
}
