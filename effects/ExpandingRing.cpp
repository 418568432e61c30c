// Expanding rings: the three groups' start values, following, fading, the hit and call tests over the boxes of
// the quads drawn in the last render, and the quick-save record.
#include "effects/ExpandingRing.h"

#include "PSXEmu/Arena.h"
#include "PSXEmu/ByteReader.h"
#include "PSXEmu/LIBGPU.h"
#include "effects/ColourFlicker.h"
#include "engine/core/Creature.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/sound/Sound.h"
#include "engine/world/MapManager.h"

#include <algorithm>
#include <new>

namespace {

// Draws a ring as flat quads between an inner and an outer radius that grow, or shrink for the
// inward group, with each update. The constructor takes colour and behaviour from the kind's table
// row and start values from its group. Render rebuilds the quads and leaves a camera-relative box
// for each one drawn; the next Update of a kind that affects creatures tests those boxes before
// moving the radii. The quads and mode primitives exist once per display buffer. A saved ring is
// rebuilt through the constructor and then overwritten with the recorded state.
constexpr uint32_t kWave = ResourceType_Make("Wave");
// 2 x 64 quads of 28 bytes. The constructor and Render index the block by kSegments and the size
// of PolyF4, so a change to either must change this too.
constexpr uint32_t kWaveSize = 3584; // 64 quads of each display buffer
constexpr int16_t kSwell = 84;

struct KindRow
{
    ExpandingRing::Group group;
    uint8_t red, green, blue;
    bool followsHero;
    bool fades;
};

using G = ExpandingRing::Group;
// The index is the kind, which save records store and the code tests by number (1, 3, 6 and 12),
// so rows must keep their places.
constexpr KindRow kKinds[kExpandingRingKindCount] = {
    {G::Small, 255, 0, 0, true, true},       {G::Screen, 80, 0, 0, false, false},
    {G::Screen, 80, 0, 0, false, false},     {G::Inward, 80, 0, 0, false, false},
    {G::Small, 0, 0, 255, true, true},       {G::Small, 0, 0, 80, false, false},
    {G::Small, 255, 128, 64, false, true},   {G::Small, 0, 255, 0, true, true},
    {G::Small, 0, 255, 0, false, true},      {G::Screen, 0, 255, 32, false, false},
    {G::Inward, 0, 255, 32, false, false},   {G::Screen, 255, 255, 32, false, false},
    {G::Screen, 255, 255, 32, false, false}, {G::Inward, 255, 255, 32, false, false},
    {G::Small, 255, 255, 32, true, true},
};

AnimatedObject* AsAnimated(GameObject* o)
{
    return o && o->Has(ObjectFlag::Animated) ? static_cast<AnimatedObject*>(o) : nullptr;
}

bool IsPossessableTessuk(const Creature* c)
{
    return c->type == uint16_t(ObjectType::Tessuk) && (c->creatureFlags & CreatureFlag::Possessable) &&
           c->health > 0 && !c->Has(ObjectFlag::Dead);
}

} // namespace

// One mode primitive per display buffer, like the quads: the list built for the other buffer may
// still link to its own.
struct ExpandingRing::Prims
{
    TPagePrim mode[2];
};

ExpandingRing::ExpandingRing(int32_t x, int32_t y, int16_t kind_, int32_t scale_)
{
    type = uint16_t(ObjectType::ExpandingRing);
    kind = kind_;
    scale = scale_;
    centreX = x;
    centreY = y;
    level = gMapManager.level;
    path = gMapManager.path;
    cameraX = int16_t(Whole(gMapManager.cameraX));
    cameraY = int16_t(Whole(gMapManager.cameraY));
    screenX = int16_t(Whole(x) - cameraX);
    screenY = int16_t(Whole(y) - cameraY);
    layer = kind == 6 && scale == 0x8000 ? 16 : 39;
    // Empty until the first render, so a hit test made before it finds nothing.
    for (HitBox& b : hitBoxes) {
        b = HitBox{0, 0, 0, 0, true};
    }
    // Leaves before anything is allocated or put on the draw list.
    if (kind < 0 || kind >= kExpandingRingKindCount) {
        flags |= ObjectFlag::Dead;
        return;
    }
    const KindRow& row = kKinds[kind];
    red = row.red;
    green = row.green;
    blue = row.blue;
    onDrawList_ = gDrawList && gDrawList->Push(this);
    wave = ResourceHeap_AllocHigh(kWave, uint32_t(gFrameCounter), kWaveSize);
    prims_ = Arena_As<Prims>(Arena_Alloc(uint32_t(sizeof(Prims))));
    // Whatever was obtained stays recorded in the members, and the destructor gives it back.
    // Drawable is set only when all three succeeded.
    if (!onDrawList_ || !wave || !prims_) {
        flags |= ObjectFlag::Dead;
        return;
    }
    flags |= ObjectFlag::Drawable;
    auto* quads = reinterpret_cast<PolyF4*>(ResourceHeap_Data(wave));
    // Headers and transparency are written once for both buffers; Render then fills in only points
    // and colours.
    for (int i = 0; i < 2 * kSegments; ++i) {
        InitPolyFlat4(&quads[i]);
        SetPrimSemiTrans(&quads[i], semiTransparent);
    }
    // Flat quads carry no texture page of their own, so their blend mode has to come from this
    // primitive.
    for (TPagePrim& m : prims_->mode) {
        SetTPagePrim(&m, 0, 0, MakeTPage(2, blendMode, 0, 0));
    }
    // The farthest corner of the display from the centre, in whole world units.
    int32_t farthest = 0;
    for (auto [cx, cy] : {std::pair{0, 0}, {640, 0}, {0, 240}, {640, 240}}) {
        farthest = std::max(farthest, Math_Distance(screenX, screenY, cx, cy));
    }
    switch (row.group) {
    case Group::Small:
        // At scale 1.0, n updates give an inner radius of 4n - 1. It passes the limit of 50 at n =
        // 13, where it is 51 and the ring dies.
        thickness = Math_FixedMul(5 * 65536, scale);
        speed = Math_FixedMul(4 * 65536, scale);
        outer = Math_FixedMul(4 * 65536, scale);
        inner = 0;
        limit = int16_t(Whole(Math_FixedMul(50 * 65536, scale)));
        break;
    case Group::Screen:
        thickness = Math_FixedMul(8 * 65536, scale);
        speed = Math_FixedMul(6 * 65536, scale);
        outer = Math_FixedMul(6 * 65536, scale);
        inner = 0;
        limit = int16_t(farthest);
        Sfx_Play(kSwell, 0, 0x10000);
        break;
    case Group::Inward:
        // The inner radius starts one thickness inside the outer. At 6 units an update, 342
        // reaches 0 after 57 updates and goes negative at the 58th, which ends the ring.
        thickness = Math_FixedMul(8 * 65536, scale);
        speed = Math_FixedMul(6 * 65536, scale);
        outer = Math_FixedMul(350 * 65536, scale);
        inner = Math_FixedMul(342 * 65536, scale);
        limit = int16_t(farthest);
        break;
    }
    if (row.group == Group::Small && row.followsHero) {
        Follow(Hero_Object());
    }
}

ExpandingRing::~ExpandingRing()
{
    if (wave) {
        ResourceHeap_Release(wave);
    }
    Arena_Free(Arena_AddrOf(prims_));
    if (onDrawList_ && gDrawList) {
        gDrawList->Remove(this);
    }
}

// The range check matters because a ring with a bad kind still exists, marked dead, and must not
// index the table.
ExpandingRing::Group ExpandingRing::GroupOf() const
{
    return kind >= 0 && kind < kExpandingRingKindCount ? kKinds[kind].group : Group::Small;
}

bool ExpandingRing::Fades() const
{
    return kind >= 0 && kind < kExpandingRingKindCount && kKinds[kind].fades;
}

// Keeps the id and not the pointer, so Update can notice that the object has gone. Null stops the
// following.
void ExpandingRing::Follow(GameObject* object)
{
    followedId = object ? object->id : -1;
}

void ExpandingRing::Update()
{
    // After a restore followedId holds the original id from the record and must become a live id
    // before the lookup below. Clearing the flag also lets Render draw again.
    if (restored) {
        restored = 0;
        followedId = GameObject::FindIdByOriginalId(followedId);
    }
    // Puts the centre in the middle of the followed object's box: edges at 100 and 140 with the
    // camera at 20 give 100. When the object is gone or dead, the ring carries on at its last
    // place. centreX and centreY keep the starting point, which Render tests against the camera.
    if (followedId != -1) {
        AnimatedObject* followed = AsAnimated(gObjectIds ? gObjectIds->Find(followedId) : nullptr);
        if (!followed || followed->Has(ObjectFlag::Dead)) {
            followedId = -1;
        } else {
            cameraX = int16_t(Whole(gMapManager.cameraX));
            cameraY = int16_t(Whole(gMapManager.cameraY));
            const ObjectBox box = followed->GetBoundingBox(1);
            screenX = int16_t((box.left + box.right) / 2 - cameraX);
            screenY = int16_t((box.top + box.bottom) / 2 - cameraY);
        }
    }
    if (GroupOf() == Group::Inward) {
        outer -= speed;
        inner = outer - thickness;
        // The ring has closed on its centre. The sound plays here, while the Screen group plays it
        // at the start, and kind 3 also flickers the hero's colour.
        if (inner < 0) {
            inner = 0;
            flags |= ObjectFlag::Dead;
            Sfx_Play(kSwell, 0, 0x10000);
            if (kind == 3 && Hero_Object()) {
                new (std::nothrow) ColourFlicker(Hero_Object(), 8, 255, 128, 128);
            }
        }
        return;
    }
    // Tested before the radii change, because the boxes describe the ring as last drawn.
    if (kind == 1) {
        HitCreatures(HitMode::Damage);
    } else if (kind == 12) {
        HitCreatures(HitMode::Call);
    }
    outer += speed;
    // Until the outer radius exceeds the thickness the inner one stays 0 and the shape is a full
    // disc.
    inner = std::max(0, outer - thickness);
    if (Whole(inner) > limit) {
        flags |= ObjectFlag::Dead;
    }
    if (Fades()) {
        // Roughly three quarters, each shift rounding down: 255 becomes 63 + 127 = 190, then 47 +
        // 95 = 142. Repeated, it reaches 0.
        red = int16_t((red >> 2) + (red >> 1));
        green = int16_t((green >> 2) + (green >> 1));
        blue = int16_t((blue >> 2) + (blue >> 1));
    }
}

void ExpandingRing::HitCreatures(HitMode mode)
{
    if (!gCreatureList) {
        return;
    }
    // World boxes in a copy: the stored boxes stay camera-relative, so an update without a render adds nothing
    // twice, and a segment not drawn hits nothing.
    HitBox world[kSegments];
    for (int i = 0; i < kSegments; ++i) {
        world[i] = hitBoxes[i];
        world[i].x1 = int16_t(world[i].x1 + cameraX);
        world[i].x2 = int16_t(world[i].x2 + cameraX);
        world[i].y1 = int16_t(world[i].y1 + cameraY);
        world[i].y2 = int16_t(world[i].y2 + cameraY);
    }
    const int boxes = std::clamp<int32_t>(segmentCount, 0, kSegments);
    for (int16_t c = 0; c < gCreatureList->count; ++c) {
        auto* creature = static_cast<Creature*>(gCreatureList->items[c]);
        // A null entry ends the list; it is not skipped as a gap.
        if (!creature) {
            break;
        }
        if (creature->Has(ObjectFlag::Dead)) {
            continue;
        }
        const ObjectBox body = creature->GetBoundingBox(1);
        for (int i = 0; i < boxes; ++i) {
            const HitBox& b = world[i];
            // Boxes that merely touch count as a hit, since the comparisons are strict.
            if (b.empty || b.x1 > body.right || b.x2 < body.left || b.y2 < body.top || b.y1 > body.bottom) {
                continue;
            }
            // A creature gets one call for each box it overlaps, until it is dead. The possession
            // test is repeated for each box, so a creature that stops qualifying is not called
            // again.
            if (mode == HitMode::Damage) {
                creature->TakeDamage(this);
            } else if (IsPossessableTessuk(creature)) {
                creature->OnPossessed();
            }
            if (creature->Has(ObjectFlag::Dead)) {
                break;
            }
        }
    }
}

void ExpandingRing::Render(uint32_t* orderingTable)
{
    if (!orderingTable || !wave || !prims_ || restored ||
        !gMapManager.IsPointInCamera(level, path, Fx16(centreX), Fx16(centreY), 0)) {
        return;
    }
    int32_t step;
    // Larger rings use more segments to stay round. The count times the step is 256 in each case,
    // one full turn of the angle table.
    if (outer > 150 * 65536) {
        segmentCount = 64;
        step = 4;
    } else if (outer > 50 * 65536) {
        segmentCount = 32;
        step = 8;
    } else {
        segmentCount = 16;
        step = 16;
    }
    auto point = [this](int32_t angle, int32_t radius, int16_t* px, int16_t* py) {
        // Wraps 256 to 0, so the last quad ends exactly where the first begins.
        const int32_t a = angle & 0xFF;
        const int32_t x = screenX + Whole(Math_FixedMul(Math_FixedMul(Math_Cos(a), radius), xStretch));
        const int32_t y = screenY + Whole(Math_FixedMul(Math_FixedMul(Math_Sin(a), radius), yStretch));
        *px = int16_t((x * 40 + 11) / 23);
        *py = int16_t(y);
    };
    const int buffer = gDisplayBuffers.currentBuffer & 1;
    auto* quads = reinterpret_cast<PolyF4*>(ResourceHeap_Data(wave)) + buffer * kSegments;
    // Clears all the boxes, since this render may use fewer segments than the last or leave some
    // off the display.
    for (int k = 0; k < kSegments; ++k) {
        hitBoxes[k].empty = true;
    }
    for (int k = 0; k < segmentCount; ++k) {
        PolyF4& q = quads[k];
        // Points go inner, outer, inner, outer, the zigzag order the hardware's quads need; going
        // round the edge would make the quad cross itself.
        point((k + 1) * step, inner, &q.p[0].x, &q.p[0].y);
        point((k + 1) * step, outer, &q.p[1].x, &q.p[1].y);
        point(k * step, inner, &q.p[2].x, &q.p[2].y);
        point(k * step, outer, &q.p[3].x, &q.p[3].y);
        int16_t x1 = q.p[0].x, x2 = q.p[0].x, y1 = q.p[0].y, y2 = q.p[0].y;
        for (const PrimXY& p : q.p) {
            x1 = std::min(x1, p.x);
            x2 = std::max(x2, p.x);
            y1 = std::min(y1, p.y);
            y2 = std::max(y2, p.y);
        }
        // The box of a segment off the display stays empty, so it cannot hit a creature.
        if (x2 < 0 || x1 > 639 || y2 < 0 || y1 > 239) {
            continue;
        }
        q.c.r = uint8_t(std::clamp<int>(red, 0, 255));
        q.c.g = uint8_t(std::clamp<int>(green, 0, 255));
        q.c.b = uint8_t(std::clamp<int>(blue, 0, 255));
        AddPrimToList(orderingTable + layer, &q);
        if (gCameraBackground) {
            gCameraBackground->MarkDirty(x1, y1, x2, y2);
        }
        // Back from pixels to camera units, the reverse of the widening above: 320 becomes 184.
        // Update adds the camera position to get world boxes.
        hitBoxes[k] = HitBox{int16_t((x1 * 23 + 20) / 40), y1, int16_t((x2 * 23 + 20) / 40), y2, false};
    }
    // Added after the quads because a primitive added later to the same entry is drawn earlier,
    // and the blend mode must be set before them.
    AddPrimToList(orderingTable + layer, &prims_->mode[buffer]);
}

void ExpandingRing::OnCameraChange()
{
    // The ring ends here, so a kind 12 ring calls the qualifying creatures of the current camera
    // at once, including those it has not reached yet.
    if (kind == 12 && gCreatureList) {
        for (int16_t c = 0; c < gCreatureList->count; ++c) {
            auto* creature = static_cast<Creature*>(gCreatureList->items[c]);
            if (!creature) {
                break;
            }
            if (IsPossessableTessuk(creature) && creature->GetOffscreenSide() == CameraSide::Current) {
                creature->OnPossessed();
            }
        }
    }
    flags |= ObjectFlag::Dead;
}

int32_t ExpandingRing::WriteSaveRecord(uint8_t* b)
{
    // Zeroed first so the gaps between fields, such as bytes 14 and 15, have a fixed value. The
    // buffer must hold the full record size.
    std::fill_n(b, kExpandingRingRecordSize, uint8_t(0));
    StoreLE16(b, uint16_t(ObjectType::ExpandingRing));
    StoreLE32(b + 4, uint32_t(centreX));
    StoreLE32(b + 8, uint32_t(centreY));
    StoreLE16(b + 12, uint16_t(kind));
    // The ring's own scale, so a half-scale ring of any kind comes back at half size.
    StoreLE32(b + 16, uint32_t(scale));
    // Live ids do not carry over to a loaded game, so the original id is stored, or -1 when
    // nothing is followed or the object is gone.
    GameObject* followed = followedId != -1 && gObjectIds ? gObjectIds->Find(followedId) : nullptr;
    StoreLE32(b + 20, uint32_t(followed ? followed->originalId : -1));
    StoreLE32(b + 24, uint32_t(outer));
    StoreLE32(b + 28, uint32_t(segmentCount));
    StoreLE16(b + 32, uint16_t(red));
    StoreLE16(b + 34, uint16_t(green));
    StoreLE16(b + 36, uint16_t(blue));
    return kExpandingRingRecordSize;
}

// May return null, or a ring already marked dead when its kind is bad or a resource ran out, so
// callers must check for both.
ExpandingRing* ExpandingRing_Create(int32_t x, int32_t y, int16_t kind, int32_t scale)
{
    return new (std::nothrow) ExpandingRing(x, y, kind, scale);
}

// Returns the full record size on failure as well, so the caller can step to the next record.
// Values are checked before a ring is made from them.
int32_t ExpandingRing_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kExpandingRingRecordSize) || LoadLE16(b) != uint16_t(ObjectType::ExpandingRing)) {
        return kExpandingRingRecordSize;
    }
    const int32_t x = LoadS32(b + 4), y = LoadS32(b + 8);
    const int16_t kind = LoadS16(b + 12);
    const int32_t scale = LoadS32(b + 16);
    const int32_t outer = LoadS32(b + 24);
    const int32_t segments = LoadS32(b + 28);
    const int16_t colour[3] = {LoadS16(b + 32), LoadS16(b + 34), LoadS16(b + 36)};
    constexpr int32_t kReach = 16384 * 65536; // a quarter of the 16.16 range: room for camera offsets
    const bool good = kind >= 0 && kind < kExpandingRingKindCount && (scale == 0x10000 || scale == 0x8000) &&
                      x > -kReach && x < kReach && y > -kReach && y < kReach && outer >= 0 && outer <= 2048 * 65536 &&
                      (segments == 16 || segments == 32 || segments == 64) &&
                      std::all_of(colour, colour + 3, [](int16_t c) { return c >= 0 && c <= 255; });
    if (!good) {
        return kExpandingRingRecordSize;
    }
    ExpandingRing* ring = ExpandingRing_Create(x, y, kind, scale);
    if (!ring || ring->Has(ObjectFlag::Dead)) {
        return kExpandingRingRecordSize;
    }
    // Overwrites the constructor's start values. Thickness, speed and limit stay as it set them,
    // and the inner radius is not in the record but follows from the outer one.
    ring->red = colour[0];
    ring->green = colour[1];
    ring->blue = colour[2];
    ring->outer = outer;
    ring->inner = std::max(0, outer - ring->thickness);
    ring->segmentCount = segments;
    // Replaces any hero id the constructor set. This is still an original id, and restored tells
    // Update to translate it and Render to wait until then.
    ring->followedId = LoadS32(b + 20);
    ring->restored = 1;
    return kExpandingRingRecordSize;
}
