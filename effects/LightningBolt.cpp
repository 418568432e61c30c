// The lightning bolt: control points, the quadratic spline through them, and the sprite copies drawn on it.
#include "effects/LightningBolt.h"

#include "PSXEmu/Arena.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/world/MapManager.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds an arc in stages spread over successive updates and draws it as a chain of small sprites.
// NewPoints jitters the control points, PlacePieces runs the spline through them into pieces, and
// CopyPieces moves the result into the packets of both display buffers. After the first three
// updates this settles into a cycle of two, so each shape stays up for two updates. Render only
// fills in texture data and links the packets, and it waits until the first copy has been made.
constexpr uint32_t kAnim = ResourceType_Make("Anim");

// Converts a world x to frame pixels, which are finer by 40/23: 368 units span 640 pixels. Adding
// 11 before the division rounds to nearest for positive distances, so 47 units give 1891 / 23 =
// 82. Vertical positions need no such scaling.
int32_t Pixels(int32_t worldX, int32_t cameraX)
{
    return ((worldX - cameraX) / 65536 * 40 + 11) / 23;
}

int32_t NextRandom()
{
    return gRandomTable[gRandomIndex++];
}

} // namespace

LightningBolt::LightningBolt(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t duration_, int16_t kind_,
                             int16_t layer_)
    : AnimatedObject(0)
{
    type = uint16_t(ObjectType::LightningBolt);
    kind = kind_ == 1 ? 1 : 0;
    duration = duration_;
    pointCount = kind ? 12 : 28;
    steps = kind ? 20 : 10;
    // The product must not exceed kLightningMaxPieces, which sizes both the pieces and the
    // packets: 12 * 20 = 240 and 28 * 10 = 280. The two array maxima for points and steps cannot
    // be used together.
    pieceCount = int16_t(pointCount * steps);
    blend = kind ? 3 : 1;
    x = x1;
    y = y1;
    ResourceHandle art = AttachResource(kAnim, kLightningAnimId);
    if (!art || !InitAnimation(kind ? kLightningRandomSet : kLightningWaveSet, 14, 9, art, 1, 1)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return;
    }
    anim.flags &= uint16_t(~AnimFlag::SemiTransparent);
    anim.state |= AnimState::DecodeToVram;
    anim.layer = layer_;
    anim.flags |= AnimFlag::Visible;
    colourMode = int16_t((anim.flags & AnimFlag::Pixels16) ? 2 : (anim.flags & AnimFlag::Pixels8) ? 1 : 0);
    prims_ = Arena_As<Prims>(Arena_Alloc(uint32_t(2 * sizeof(Prims)), 16));
    if (!prims_) {
        flags |= ObjectFlag::Dead;
        return;
    }
    // Clearing has to come before InitSprite, since it would wipe the packet codes set below.
    std::memset(static_cast<void*>(prims_), 0, 2 * sizeof(Prims));
    for (int b = 0; b < 2; ++b) {
        for (SpriteP& s : prims_[b].sprites) {
            InitSprite(&s);
            SetPrimSemiTrans(&s, 1);
            SetPrimRawTexture(&s, 1);
        }
    }
    // Needs the animation initialised, because it reads the frame's draw offset.
    SetEndpoints(x1, y1, x2, y2);
}

LightningBolt::~LightningBolt()
{
    if (prims_) {
        Arena_Free(Arena_AddrOf(prims_));
    }
}

// The camera is subtracted here, once, so the ends stay fixed on the screen until the next call.
// New ends show only after the next NewPoints has passed through placing and copying. The object's
// x and y, which Render uses for its visibility test, are left alone.
void LightningBolt::SetEndpoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    int16_t dx = 0, dy = 0;
    anim.GetFrameOffset(&dx, &dy);
    const int32_t cx = gMapManager.cameraX, cy = gMapManager.cameraY;
    startX = int16_t(Pixels(x1, cx) + dx);
    startY = int16_t((y1 - cy) / 65536 + dy);
    endX = int16_t(Pixels(x2, cx) + dx);
    endY = int16_t((y2 - cy) / 65536 + dy);
}

// Tabulates the quadratic B-spline weights at twice their size, so each row sums to 2.0 and
// PlacePieces halves the result. Halfway along a segment the row is 0.25, 1.5, 0.25.
void LightningBolt::BuildWeights()
{
    for (int j = 0; j < steps; ++j) {
        const int32_t t = j * 65536 / steps;
        const int32_t tt = Math_FixedMul(t, t);
        const int32_t u = 65536 - t;
        weights[j][0] = Math_FixedMul(u, u);
        weights[j][1] = -2 * tt + 2 * t + 65536;
        weights[j][2] = tt;
    }
}

void LightningBolt::JitterWave()
{
    // The jitter range is 8 pixels for ages below 4, 16 in the middle, and 8 again when fewer than
    // 4 frames remain, so the bolt starts and ends calmer.
    const int32_t c = age < 8 ? age / 4 + 3 : duration - age < 8 ? (duration - age) / 4 + 3 : 4;
    const int32_t range = 1 << std::clamp(c, 0, 15);
    const int32_t half = range / 2;
    const Point start{startX * 65536, startY * 65536}, end{endX * 65536, endY * 65536};
    const Point step{(end.x - start.x) / pointCount, (end.y - start.y) / pointCount};
    // The step turned by a right angle and lengthened by half sets the wave's height: a level bolt
    // of 280 pixels has steps of 10 and swings 15 to each side.
    const Point side{-step.y * 3 / 2, step.x * 3 / 2};
    // Half a turn of phase every 8 frames flips the wave to the other side of the line.
    const int32_t phase = (gFrameCounter & 8) ? 0 : 128;
    points[0] = start;
    points[pointCount - 1] = end;
    for (int i = 1; i < pointCount - 1; ++i) {
        const int32_t s = Math_Sin((i * 18 + phase) & 0xFF);
        const int32_t jx = NextRandom() % range - half;
        const int32_t jy = NextRandom() % range - half;
        points[i].x = start.x + i * step.x + Math_FixedMul(s, side.x) + jx * 65536;
        points[i].y = start.y + i * step.y + Math_FixedMul(s, side.y) + jy * 65536;
    }
}

void LightningBolt::JitterRandom()
{
    const Point start{startX * 65536, startY * 65536}, end{endX * 65536, endY * 65536};
    const Point step{(end.x - start.x) / pointCount, (end.y - start.y) / pointCount};
    constexpr int32_t kTenth = 6554;
    // Points move only across the line, by up to 16 tenths of a step. A level bolt of 240 pixels
    // has steps of 20, so the offsets run from about -32 to 30 pixels.
    const Point side{Math_FixedMul(-step.y, kTenth), Math_FixedMul(step.x, kTenth)};
    points[0] = start;
    points[pointCount - 1] = end;
    for (int i = 1; i < pointCount - 1; ++i) {
        const int32_t k = NextRandom() % 32 - 16;
        points[i].x = start.x + i * step.x + k * side.x;
        points[i].y = start.y + i * step.y + k * side.y;
    }
}

// Segment i runs from the midpoint of points i-1 and i to the midpoint of i and i+1, so
// neighbouring segments join smoothly. Repeating the outermost points makes the curve begin
// exactly at the start and finish just short of the end. The sums need 64 bits, as both weights
// and coordinates are 16.16.
void LightningBolt::PlacePieces()
{
    const int last = pointCount - 1;
    for (int i = 0; i < pointCount; ++i) {
        const Point& a = points[std::max(i - 1, 0)];
        const Point& b = points[i];
        const Point& c = points[std::min(i + 1, last)];
        for (int j = 0; j < steps; ++j) {
            const int32_t* w = weights[j];
            const int64_t px = (int64_t(w[0]) * a.x + int64_t(w[1]) * b.x + int64_t(w[2]) * c.x) / 65536 / 2;
            const int64_t py = (int64_t(w[0]) * a.y + int64_t(w[1]) * b.y + int64_t(w[2]) * c.y) / 65536 / 2;
            pieces[i * steps + j] = Piece{int16_t(px / 65536), int16_t(py / 65536)};
        }
    }
}

void LightningBolt::NewPoints()
{
    if (kind == 0) {
        JitterWave();
    } else {
        JitterRandom();
    }
}

// Both buffers get the same positions, so the shape does not change when the display switches
// between them.
void LightningBolt::CopyPieces()
{
    if (!prims_) {
        return;
    }
    for (int b = 0; b < 2; ++b) {
        for (int i = 0; i < pieceCount; ++i) {
            prims_[b].sprites[i].x = pieces[i].x;
            prims_[b].sprites[i].y = pieces[i].y;
        }
    }
}

void LightningBolt::Update()
{
    ++age;
    switch (state) {
    case 0:
        BuildWeights();
        NewPoints();
        state = 1;
        break;
    case 1:
    case 3:
        PlacePieces();
        state = int16_t(state + 1);
        break;
    default:
        CopyPieces();
        // Reached only at odd ages from 3 on, so a duration of 10 ends the bolt at age 11. Kind 1
        // never ends here.
        if (kind == 0 && age >= duration) {
            flags |= ObjectFlag::Dead;
            return;
        }
        NewPoints();
        state = 3;
        break;
    }
}

void LightningBolt::Render(uint32_t* orderingTable)
{
    if (!prims_ || !orderingTable || state <= 2 || !gMapManager.IsPointInCamera(level, path, Fx16(x), Fx16(y), 0)) {
        return;
    }
    Prims& p = prims_[gDisplayBuffers.currentBuffer & 1];
    int16_t w = 0, h = 0;
    anim.GetImageSize(&w, &h);
    const int depth = colourMode;
    // A texture page is 64 words wide and a word holds 4, 2 or 1 texels by depth, so an x of 330
    // at 4 bits gives (330 % 64) * 4 = 40.
    const uint8_t u = uint8_t((anim.vramRect.x % 64) * (depth == 0 ? 4 : depth == 1 ? 2 : 1));
    const uint8_t v = uint8_t(anim.vramRect.y & 0xFF);
    const uint16_t clut = MakeClut(anim.paletteSlot.x, anim.paletteSlot.y);
    int16_t left = 32767, top = 32767, right = -32768, bottom = -32768;
    for (int i = 0; i < pieceCount; ++i) {
        SpriteP& s = p.sprites[i];
        s.c.r = anim.colour[0];
        s.c.g = anim.colour[1];
        s.c.b = anim.colour[2];
        s.u = u;
        s.v = v;
        s.clut = clut;
        s.w = int16_t(std::max(w - 1, 0));
        s.h = int16_t(std::max(h - 1, 0));
        AddPrimToList(orderingTable + anim.layer, &s);
        left = std::min(left, s.x);
        right = std::max(right, s.x);
        top = std::min(top, s.y);
        bottom = std::max(bottom, s.y);
    }
    // Sprite packets carry no texture page or blend mode. This packet is linked last so that it is
    // met first and applies to all of them.
    SetTPagePrim(&p.mode, 0, 0, MakeTPage(depth, blend, anim.vramRect.x, anim.vramRect.y));
    AddPrimToList(orderingTable + anim.layer, &p.mode);
    if (gCameraBackground) {
        // The bounds were taken from the pieces' top-left corners, so the margin has to cover the
        // sprite's own size as well.
        gCameraBackground->MarkDirty(int16_t(left - 25), int16_t(top - 25), int16_t(right + 25),
                                     int16_t(bottom + 25));
    }
}

void LightningBolt::OnCameraChange()
{
    // A camera change within the same area leaves the bolt alive.
    if (gMapManager.areaId != gMapManager.GetNextAreaId()) {
        flags |= ObjectFlag::Dead;
    }
}
