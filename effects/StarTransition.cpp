// Star transition: the size grows with the fourth power of the level's high nibble, so the star stays small for
// most of the run and fills the screen at the end.
#include "effects/StarTransition.h"

#include "PSXEmu/Arena.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/sound/Sound.h"
#include "engine/world/MapManager.h"

#include <algorithm>

namespace {

// The weight scales a point further: the inner corners at 8 with 384 lie at 12, while the tips
// stay at 32.
struct StarPoint
{
    int16_t x, y, weight;
};

// The star (shape 0); weight 256 is 1.0.
constexpr StarPoint kStar[8] = {{-8, -8, 384}, {0, -32, 256}, {8, -8, 384}, {32, 0, 256},
                                {8, 8, 384},   {0, 32, 256},  {-8, 8, 384}, {-32, 0, 256}};

} // namespace

StarTransition::StarTransition(int16_t layer_, int16_t opening_, int16_t destroyWhenDone_, int16_t speed,
                               int16_t blendMode)
    : GameObject(1, 0)
{
    type = uint16_t(ObjectType::ScreenTransition);
    flags |= ObjectFlag::Drawable;
    areaId_ = int16_t(gMapManager.areaId);
    prims_ = Arena_As<Prims>(Arena_Alloc(uint32_t(sizeof(Prims) * 2)));
    if (!prims_) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    for (int b = 0; b < 2; ++b) {
        for (PolyG3& t : prims_[b].triangles) {
            InitPolyGouraud3(&t);
            SetPrimSemiTrans(&t, 1);
        }
        SetTPagePrim(&prims_[b].mode, 0, 0, MakeTPage(2, blendMode & 3, 0, 0));
    }
    if (gDrawList) {
        gDrawList->Push(this);
    }
    // Set here because Start leaves the level alone, which lets a restarted star carry on from its
    // present size.
    level = opening_ ? 0 : 255;
    Start(layer_, opening_, destroyWhenDone_, speed);
}

StarTransition::~StarTransition()
{
    if (gDrawList) {
        gDrawList->Remove(this);
    }
    Arena_Free(Arena_AddrOf(prims_));
}

void StarTransition::Start(int16_t layer_, int16_t opening_, int16_t destroyWhenDone_, int16_t speed)
{
    layer = layer_;
    opening = opening_;
    destroyWhenDone = destroyWhenDone_;
    done = 0;
    stopped = speed == 0 ? 1 : 0;
    // The speed is given as positive both ways; closing negates it, so 8 takes the level from 255
    // to 247.
    step = opening ? speed : int16_t(-speed);
    if (opening) {
        Sfx_Play(7, 127, kFixedOne);
    }
}

void StarTransition::Update()
{
    if (done || stopped) {
        return;
    }
    // Clamping makes the level land exactly on 0 or 255, the values Render tests for the end: 250
    // plus 10 gives 255.
    level = int16_t(std::clamp(level + step, 0, 255));
    --spin;
}

void StarTransition::OnCameraChange()
{
    // A camera change within the same area leaves the star alive.
    if (gMapManager.GetNextAreaId() != areaId_) {
        flags |= ObjectFlag::Dead;
    }
}

void StarTransition::Render(uint32_t* orderingTable)
{
    if (!orderingTable || !prims_) {
        return;
    }
    const int32_t l = level;
    const int32_t a = (l + 1) >> 4;
    // The fourth power drives only the colours. Level 127 gives a = 8, b = 16 and c = 1, so the
    // rim stays nearly black until late; level 255 gives 255 and 254.
    const int32_t b = std::min<int32_t>(a * a * a * a >> 8, 255);
    const int32_t c = std::min<int32_t>(b * b >> 8, 255);
    // Size is linear in the level, and at 255 a tip reaches about 510 units. The products below
    // pass 32 bits, hence the 64-bit types.
    const int64_t size = int64_t(l) * 4096; // l / 16 in 16.16
    const int64_t cosA = Math_Cos(spin), sinA = Math_Sin(spin);
    PrimXY points[8];
    for (int i = 0; i < 8; ++i) {
        const StarPoint& p = kStar[i];
        // Rotated (16.16), times the size (16.16) and the weight (/256).
        const int64_t rx = (p.x * cosA - p.y * sinA) * size / 65536 * p.weight / 256;
        const int64_t ry = (p.y * cosA + p.x * sinA) * size / 65536 * p.weight / 256;
        points[i].x = int16_t(centreX + rx * 40 / 23 / 65536);
        points[i].y = int16_t(centreY + ry / 65536);
    }
    // The cast wraps the negative quotient: b = 0 gives 192, 16 gives 244 and 255 gives 255, so
    // the centre goes from pale blue to white.
    const uint8_t g = uint8_t(-64 / ((b >> 2) + 1));
    Prims& pr = prims_[gDisplayBuffers.currentBuffer & 1];
    for (int k = 0; k < 8; ++k) {
        PolyG3& t = pr.triangles[k];
        t.v[0].c.r = t.v[0].c.g = g;
        t.v[0].c.b = 255;
        t.v[0].p = PrimXY{centreX, centreY};
        for (int j = 1; j < 3; ++j) {
            t.v[j].c.r = t.v[j].c.g = uint8_t(c);
            t.v[j].c.b = uint8_t(b);
            // Triangle k joins the centre to points k and k + 1; the remainder closes the star
            // from point 7 to point 0.
            t.v[j].p = points[(k + j - 1) % 8];
        }
        AddPrimToList(orderingTable + layer, &t);
    }
    // Linked last so that it is drawn before the triangles and sets their blending.
    AddPrimToList(orderingTable + layer, &pr.mode);
    if (gCameraBackground) {
        gCameraBackground->MarkDirtyNow(0, 0, 640, 240);
    }
    // The end is noticed here rather than in Update, so the final level is drawn before the star
    // can die.
    if ((opening && level == 255) || (!opening && level == 0)) {
        done = 1;
        if (destroyWhenDone) {
            flags |= ObjectFlag::Dead;
        }
    }
}
