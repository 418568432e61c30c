// Screen dissolve: the two meshes' corners wobble on their points' phases, the green levels pulse on the same
// phases, and the whole curtain is lifted above the screen by the part of the level still to come.
#include "effects/ScreenDissolve.h"

#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/world/MapManager.h"

#include <algorithm>
#include <cstdlib>

int32_t gScreenDissolveCount = 0;
ScreenDissolve::Shared ScreenDissolve::shared = {};

namespace {

constexpr int kWidth = 640, kHeight = 240;
// Four cells span 672 units, 16 beyond the screen on either side. The wobble is at most 10, so the
// side edges never come into view.
constexpr int kCellW = (kWidth + 32) / 4;  // 168
constexpr int kCellH = (kHeight + 56) / 4; // 74

} // namespace

// What one display buffer needs: 16 quads for each of the two meshes and the draw mode that sets
// their blend.
struct ScreenDissolve::Prims
{
    PolyG4 quads[2][16];
    TPagePrim mode;
};

ScreenDissolve::ScreenDissolve(int16_t layer_, int16_t speed_) : GameObject(1, 0), speed(speed_), layer(layer_)
{
    type = uint16_t(ObjectType::ScreenTransition);
    // Counted before anything can fail, because the destructor counts down for a failed dissolve
    // too.
    ++gScreenDissolveCount;
    prims_ = Arena_As<Prims>(Arena_Alloc(uint32_t(sizeof(Prims) * 2)));
    onDrawList_ = gDrawList && gDrawList->Push(this);
    if (!prims_ || !onDrawList_) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    flags |= ObjectFlag::Drawable;
    for (int b = 0; b < 2; ++b) {
        for (auto& grid : prims_[b].quads) {
            for (PolyG4& q : grid) {
                InitPolyGouraud4(&q);
                SetPrimSemiTrans(&q, 1);
            }
        }
        // Blend mode 1 adds the quad's colour to the picture, so black corners leave it unchanged.
        SetTPagePrim(&prims_[b].mode, 0, 0, MakeTPage(2, 1, 0, 0));
    }
    for (int g = 0; g < 2; ++g) {
        for (int r = 0; r < kGrid; ++r) {
            for (int c = 0; c < kGrid; ++c) {
                // Random phases and steps of 2 to 5 make neighbouring points drift apart. The
                // points are shared, so a new dissolve reseeds those of one already running.
                shared.phase[g][r][c] = gRandomTable[gRandomIndex++];
                shared.step[g][r][c] = uint8_t((gRandomTable[gRandomIndex++] & 3) + 2);
            }
        }
    }
    level = 0;
}

ScreenDissolve::~ScreenDissolve()
{
    --gScreenDissolveCount;
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
    Arena_Free(Arena_AddrOf(prims_));
}

void ScreenDissolve::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    // The level stops at 255, but done waits until Render has drawn that level.
    if (!done) {
        level = int16_t(std::min(255, level + speed));
    }
}

void ScreenDissolve::OnCameraChange()
{
    if (gMapManager.nextLevel != gMapManager.level || gMapManager.GetNextAreaId() != gMapManager.areaId ||
        !Hero_Object()) {
        flags |= ObjectFlag::Dead;
    }
}

void ScreenDissolve::Render(uint32_t* orderingTable)
{
    if (!prims_ || !orderingTable) {
        return;
    }
    Shared& s = shared;
    for (int g = 0; g < 2; ++g) {
        for (int r = 0; r < kGrid; ++r) {
            for (int c = 0; c < kGrid; ++c) {
                // Each point circles within 10 units of its place. The phase moves on per render,
                // not per update, and the byte wraps at a full turn.
                s.dx[g][r][c] = Math_Sin(s.phase[g][r][c]) * 10;
                s.dy[g][r][c] = Math_Cos(s.phase[g][r][c]) * 10;
                s.phase[g][r][c] = uint8_t(s.phase[g][r][c] + s.step[g][r][c]);
            }
        }
    }
    for (int r = 0; r < kGrid; ++r) {
        for (int c = 0; c < kGrid; ++c) {
            // Both meshes take their green from the first mesh's phases, already advanced above.
            // The absolute value keeps a pulse between 20 and 40. Mesh 0 holds even rows at 20 and
            // pulses odd ones; mesh 1 holds points with odd row and column at 20 and pulses the
            // rest.
            const uint8_t phase = s.phase[0][r][c];
            const int sine = std::abs(Math_Sin(phase) * 20 / 65536);
            const int cosine = std::abs(Math_Cos(phase) * 20 / 65536);
            s.green[0][r][c] = uint8_t((r & 1) == 0 ? 20 : (c & 1) ? sine + 20 : cosine + 20);
            s.green[1][r][c] = uint8_t((r & 1) && (c & 1) ? 20 : sine + 20);
        }
    }
    // Level 0 lifts the curtain by the full 268, level 100 by 155 * 268 / 255 = 162, level 255 by
    // nothing.
    const int32_t lift = (255 - level) * (kHeight + 28) / 255;
    Prims& pr = prims_[gDisplayBuffers.currentBuffer & 1];
    for (int g = 0; g < 2; ++g) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                PolyG4& q = pr.quads[g][r * 4 + c];
                // Corners in the order top left, top right, bottom left, bottom right.
                const int corners[4][2] = {{r, c}, {r, c + 1}, {r + 1, c}, {r + 1, c + 1}};
                for (int k = 0; k < 4; ++k) {
                    const int cr = corners[k][0], cc = corners[k][1];
                    q.v[k].p.x = int16_t(kCellW * cc - 16 + s.dx[g][cr][cc] / 65536);
                    // Neighbouring quads read the same grid points, so the mesh bends without
                    // gaps. The 8 * cc term slants every row down to the right.
                    q.v[k].p.y = int16_t(kCellH * cr + 8 * cc - 28 + s.dy[g][cr][cc] / 65536 - lift);
                    // The lower corners of the last row are black, and the shading between corners
                    // makes the fade at the bottom edge.
                    const bool black = r == 3 && k >= 2;
                    q.v[k].c.r = 0;
                    q.v[k].c.g = black ? 0 : s.green[g][cr][cc];
                    q.v[k].c.b = 0;
                }
                AddPrimToList(orderingTable + layer, &q);
            }
        }
    }
    // Added after the quads because a primitive added later to the same entry is drawn earlier;
    // the blend must be set before they are drawn.
    AddPrimToList(orderingTable + layer, &pr.mode);
    if (gCameraBackground) {
        gCameraBackground->MarkDirtyNow(0, 0, kWidth, kHeight);
    }
    if (level == 255) {
        done = 1;
    }
}
