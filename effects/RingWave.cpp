// Ring waves: the block of sample and draw points, the growth, the quads that sample the drawn frame, and the hit
// test over world rectangles rebuilt in every render (a segment not drawn hits nothing).
#include "effects/RingWave.h"

#include "PSXEmu/LIBGPU.h"
#include "engine/core/Creature.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/world/MapManager.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kWave = ResourceType_Make("Wave");
// Points take 2 * 32 * 5 * 8 = 2560 bytes, velocities 32 * 8 = 256 and quads 2 * 32 * 4 * 44 =
// 11264, together 14080.
static_assert(sizeof(RingWave::Block) == 14080);
// The block holds the quads as raw 44-byte cells that Render casts to PolyFT4, so the sizes must
// agree.
static_assert(sizeof(PolyFT4) == 44);

// Turns world units across into pixels at 40 to 23. Adding 11 rounds positive values to the
// nearest: 1 gives 51 / 23 = 2. Negative ones lean towards zero: -1 gives -29 / 23 = -1.
int32_t Px(int32_t x)
{
    return (x * 40 + 11) / 23;
}

} // namespace

RingWave::RingWave(int32_t x, int32_t y, int16_t layer_, int32_t bandWidth, int32_t speed_, int16_t limitArg)
    : GameObject(1, 0)
{
    type = uint16_t(ObjectType::RingWave);
    onDrawList_ = gDrawList && gDrawList->Push(this);
    wave = ResourceHeap_AllocHigh(kWave, uint32_t(gFrameCounter), uint32_t(sizeof(Block)));
    // Either failure leaves the ring dead and not drawable; the destructor gives back whichever of
    // the two succeeded.
    if (!wave || !onDrawList_) {
        flags |= ObjectFlag::Dead;
        return;
    }
    flags |= ObjectFlag::Drawable;
    centreX = x;
    centreY = y;
    level = gMapManager.level;
    path = gMapManager.path;
    layer = layer_;
    radius = 0;
    speed = speed_;
    // The camera is read once. The ring keeps its screen position from here on, and Render adds
    // the same values back to get world rectangles.
    cameraX = int16_t(gMapManager.cameraX / 65536);
    cameraY = int16_t(gMapManager.cameraY / 65536);
    centreDx = int16_t(x / 65536 - cameraX);
    centreDy = int16_t(y / 65536 - cameraY);
    const int32_t dx = centreDx, dy = centreDy;
    // Across plus down to the farthest corner, which is never less than the straight distance. A
    // centre at 320, 120 gives 320 + 120 = 440.
    radiusLimit = int16_t(std::max(std::abs(dx), std::abs(dx - 640)) + std::max(std::abs(dy), std::abs(dy - 240)));
    if (limitArg > 0) {
        radiusLimit = std::min(radiusLimit, limitArg);
    }
    // Nothing can be hit before the first render fills these.
    for (Rect& r : rects) {
        r = Rect{0, 0, 0, 0, true};
    }
    Block* b = Mutable();
    for (int i = 0; i < kSegments; ++i) {
        // A full turn is 256 angle units, so 32 segments lie 8 apart.
        const int32_t c = Math_Cos(8 * i), s = Math_Sin(8 * i);
        for (int j = 0; j < kSteps; ++j) {
            const int32_t sampleR = bandWidth / 4 * j;
            // Sample radii are evenly spaced while draw radii follow a cosine, and the two meet at
            // both edges and in the middle. A band of 16 units samples at 0, 4, 8, 12, 16 but
            // draws at about 0, 2.3, 8, 13.7, 16, which stretches the two middle steps and
            // squeezes the outer ones.
            const int32_t drawR = Math_FixedMul(bandWidth / 2, 65536 + Math_Cos((128 - 32 * j) & 0xFF));
            b->sample[i][j] = Point{Math_FixedMul(sampleR, c), Math_FixedMul(sampleR, s)};
            b->draw[i][j] = Point{Math_FixedMul(drawR, c), Math_FixedMul(drawR, s)};
        }
        b->velocity[i] = Point{Math_FixedMul(speed, c), Math_FixedMul(speed, s)};
        // What stays constant in the quads is set once for both display buffers. Raw texture shows
        // the sampled pixels without vertex colour, so no colour is ever written.
        for (auto& buffer : b->quads) {
            for (auto& q : buffer[i]) {
                InitPolyTex4(q);
                SetPrimSemiTrans(q, 0);
                SetPrimRawTexture(q, 1);
            }
        }
    }
}

RingWave::~RingWave()
{
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
    if (wave) {
        ResourceHeap_Release(wave);
    }
}

RingWave::Block* RingWave::Mutable()
{
    return reinterpret_cast<Block*>(ResourceHeap_Data(wave));
}

const RingWave::Block* RingWave::Data() const
{
    return reinterpret_cast<const Block*>(ResourceHeap_Data(wave));
}

void RingWave::OnCameraChange()
{
    if (gMapManager.GetNextAreaId() != gMapManager.areaId) {
        flags |= ObjectFlag::Dead;
    }
}

void RingWave::Update()
{
    if (!wave) {
        return;
    }
    // The radius follows the band's inner edge, so the whole band has passed the limit by then. At
    // speed 12 and limit 440 the radius reaches 444 after 37 updates, and the 38th ends the ring.
    if (radius / 65536 > radiusLimit) {
        flags |= ObjectFlag::Dead;
        return;
    }
    radius += speed;
    Block* b = Mutable();
    // Sample and draw points of a segment move by the same vector, which keeps the band's width
    // and its distortion fixed without new trigonometry.
    for (int i = 0; i < kSegments; ++i) {
        for (int j = 0; j < kSteps; ++j) {
            b->sample[i][j].x += b->velocity[i].x;
            b->sample[i][j].y += b->velocity[i].y;
            b->draw[i][j].x += b->velocity[i].x;
            b->draw[i][j].y += b->velocity[i].y;
        }
    }
    // Uses the rectangles of the last render, so hits follow what was on screen and not the growth
    // just made.
    HitCreatures();
}

// Looks for living creatures of the two types whose body meets a drawn segment. Edges that just
// touch count, and TakeDamage is called once per rectangle met.
void RingWave::HitCreatures()
{
    if (!gCreatureList) {
        return;
    }
    for (int16_t c = 0; c < gCreatureList->count; ++c) {
        auto* creature = static_cast<Creature*>(gCreatureList->items[c]);
        if (!creature) {
            break;
        }
        if ((creature->type != uint16_t(ObjectType::Grel) && creature->type != uint16_t(ObjectType::Kiv)) ||
            creature->Has(ObjectFlag::Dead)) {
            continue;
        }
        const ObjectBox body = creature->GetBoundingBox(1);
        for (const Rect& r : rects) {
            if (!r.empty && r.left <= body.right && r.right >= body.left && r.top <= body.bottom &&
                r.bottom >= body.top) {
                creature->TakeDamage(this);
            }
        }
    }
}

void RingWave::Render(uint32_t* orderingTable)
{
    // Cleared before the visibility test, so a ring out of view keeps no old rectangles to hit
    // with. It still grows in Update.
    for (Rect& r : rects) {
        r.empty = true;
    }
    if (!wave || !gMapManager.IsPointInCamera(level, path, Fx16(centreX), Fx16(centreY), 0)) {
        return;
    }
    Block* b = Mutable();
    const int buffer = gDisplayBuffers.currentBuffer & 1;
    for (int a = 0; a < kSegments; ++a) {
        // The last segment joins back to the first and closes the ring.
        const int bn = (a + 1) % kSegments;
        // Starts inside out, so left stays above right unless a quad is drawn.
        int32_t left = 32767, top = 32767, right = -32768, bottom = -32768; // camera-relative world units
        int32_t pxLeft = 32767, pxRight = -32768;
        for (int n = 0; n < kSteps - 1; ++n) {
            const Point* draw[4] = {&b->draw[a][n], &b->draw[a][n + 1], &b->draw[bn][n], &b->draw[bn][n + 1]};
            const Point* sample[4] = {&b->sample[a][n], &b->sample[a][n + 1], &b->sample[bn][n],
                                      &b->sample[bn][n + 1]};
            int32_t wx[4], wy[4], sx[4], sy[4];
            for (int k = 0; k < 4; ++k) {
                wx[k] = centreDx + draw[k]->x / 65536;
                wy[k] = centreDy + draw[k]->y / 65536;
                sx[k] = Px(centreDx + sample[k]->x / 65536);
                sy[k] = centreDy + sample[k]->y / 65536;
            }
            const int32_t qLeft = *std::min_element(wx, wx + 4), qRight = *std::max_element(wx, wx + 4);
            const int32_t qTop = *std::min_element(wy, wy + 4), qBottom = *std::max_element(wy, wy + 4);
            // Judged by the drawn corners in world units, 640 by 240. A skipped quad adds nothing
            // to the segment's rectangle either.
            if (qRight < 0 || qLeft > 640 || qTop > 240 || qBottom < 0) {
                continue;
            }
            // The texture page starts at the leftmost sampled pixel rounded down to 64, inside video memory;
            // a texture coordinate is a byte, so the sampled span is held within 255 of it.
            const int32_t pageX = std::clamp(*std::min_element(sx, sx + 4) & ~63, 0, 960);
            auto* q = reinterpret_cast<PolyFT4*>(b->quads[buffer][a][n]);
            for (int k = 0; k < 4; ++k) {
                // Position comes from the draw points and texture coordinates from the sample
                // points; that difference is the warp. A leftmost sample at pixel 500 gives page
                // 448 and u = 52.
                q->p[k].x = int16_t(std::clamp(Px(wx[k]), -2048, 2047));
                q->p[k].y = int16_t(std::clamp(wy[k], -2048, 2047));
                q->p[k].u = uint8_t(std::clamp(sx[k] - pageX, 0, 255));
                q->p[k].v = uint8_t(std::clamp(sy[k], 0, 255));
            }
            // In this primitive the first extra word is the palette and the second the texture
            // page. Page mode 2 is direct 15-bit colour, which needs no palette.
            q->p[0].extra = 0;
            q->p[1].extra = MakeTPage(2, 0, pageX, 0);
            q->p[2].extra = q->p[3].extra = 0;
            AddPrimToList(orderingTable + layer, q);
            left = std::min(left, qLeft);
            right = std::max(right, qRight);
            top = std::min(top, qTop);
            bottom = std::max(bottom, qBottom);
            pxLeft = std::min(pxLeft, Px(qLeft));
            pxRight = std::max(pxRight, Px(qRight));
        }
        if (left <= right) {
            // The background takes pixels across, the hit rectangle below takes world units, hence
            // the two sets of horizontal bounds. Clamping to one past the screen keeps far-off
            // edges within int16_t.
            if (gCameraBackground) {
                gCameraBackground->MarkDirty(int16_t(std::clamp(pxLeft, -1, 640)), int16_t(std::clamp(top, -1, 240)),
                                             int16_t(std::clamp(pxRight, -1, 640)),
                                             int16_t(std::clamp(bottom, -1, 240)));
            }
            rects[a] = Rect{int16_t(left + cameraX), int16_t(top + cameraY), int16_t(right + cameraX),
                            int16_t(bottom + cameraY), false};
        }
    }
}
