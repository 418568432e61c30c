// Animated objects: set-up of the embedded animation, bounding boxes, overlap walks, judging queries and drawing.
#include "engine/core/AnimatedObject.h"

#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/CreatureShadow.h"
#include "engine/services/MechanismServices.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"

namespace {

// Gives an object its picture, its place in the world and its means of judging others.
// InitAnimation prepares the sprite and can put the object in gDrawList; Render draws it and the
// destructor takes it out again. Searches, overlap walks and drawing rest on GetBoundingBox, which
// builds a world box from x, y, scale and the flip flags. Positions and speeds are 16.16 fixed
// point, boxes are whole units. List walks stop at the first null entry.
bool Contains(const ObjectBox& box, int32_t px, int32_t py)
{
    return px >= box.left && px <= box.right && py >= box.top && py <= box.bottom;
}

// List items are GameObject pointers, so the void pointer returns to that type first; the Animated
// flag then replaces a run-time type check.
AnimatedObject* AsAnimated(void* item)
{
    auto* object = static_cast<GameObject*>(item);
    return object && object->Has(ObjectFlag::Animated) ? static_cast<AnimatedObject*>(object) : nullptr;
}

} // namespace

AnimatedObject::AnimatedObject(int16_t resourceSlotCount) : GameObject(1, resourceSlotCount)
{
    flags |= ObjectFlag::Drawable | ObjectFlag::Animated;
    flags &= uint16_t(~(ObjectFlag::HitByThrowables | ObjectFlag::HeroCanTake));
    path = gMapManager.path;
    level = gMapManager.level;
    renderFlags = kRenderTintByShadowZones;
}

AnimatedObject::~AnimatedObject()
{
    // Also after a failed construction: a sprite that did join the animation list must not stay there.
    if (Has(ObjectFlag::Drawable)) {
        // The list entry goes before the sprite is released, so gDrawList does not keep an object
        // whose picture is gone.
        if (gDrawList) {
            gDrawList->Remove(this);
        }
        anim.Release();
    }
    delete shadow;
    shadow = nullptr;
}

int16_t AnimatedObject::InitAnimation(int32_t animSetOffset, int16_t maxWidth, int16_t maxHeight,
                                      ResourceHandle resource, int16_t joinDrawList, int16_t ownPalette)
{
    if (!anim.Init(animSetOffset, this, maxWidth, maxHeight, resource, ownPalette)) {
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return 0;
    }
    // scale must be set before this call, since it chooses the draw layer. An object not at full
    // size also moves to collision layer 0.
    if (scale == 0x10000) {
        anim.layer = 27;
    } else {
        anim.layer = 8;
        layer = 0;
    }
    // A missing gDrawList or a refused Push counts as failure. Drawable stays set, so the
    // destructor calls Remove and Release for this object as well.
    if (joinDrawList && !(gDrawList && gDrawList->Push(this))) {
        anim.Release();
        flags |= ObjectFlag::ConstructionFailed | ObjectFlag::Dead;
        return 0;
    }
    anim.blendMode = 0;
    anim.flags |= AnimFlag::SemiTransparent;
    anim.flags &= uint16_t(~AnimFlag::RawTexture);
    return 1;
}

ObjectBox AnimatedObject::GetBoundingBox(int16_t boxIndex) const
{
    const AnimPoint p = anim.GetFramePoint(-1, boxIndex);
    const AnimPoint q = anim.GetFramePoint(-1, int16_t(boxIndex + 1));
    int32_t x1 = p.x, y1 = p.y, x2 = q.x, y2 = q.y;
    // Mirroring negates both edges and swaps them, which keeps left below right: -10 to 20 becomes
    // -20 to 10.
    if (anim.flags & AnimFlag::FlipX) {
        const int32_t t = x1;
        x1 = -x2;
        x2 = -t;
    }
    if (anim.flags & AnimFlag::FlipY) {
        const int32_t t = y1;
        y1 = -y2;
        y2 = -t;
    }
    // Lifts v to 16.16 for the multiplication, then drops the fraction towards zero: -15 at scale
    // 0x8000 is -7.5 and becomes -7.
    auto scaled = [this](int32_t v) { return Math_FixedMul(v * 65536, scale) / 65536; };
    const int32_t wx = Whole(x);
    const int32_t wy = Whole(y);
    return ObjectBox{int16_t(scaled(x1) + wx), int16_t(scaled(y1) + wy), int16_t(scaled(x2) + wx),
                     int16_t(scaled(y2) + wy)};
}

CameraSide AnimatedObject::GetOffscreenSide() const
{
    const ObjectBox box = GetBoundingBox(1);
    return gMapManager.SideOfRect(MapRect{box.left, box.top, box.right, box.bottom});
}

AnimatedObject* AnimatedObject::FindObjectOfTypeAt(int16_t objectType, Fixed16 atX, Fixed16 atY) const
{
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        void* item = gObjectList->items[i];
        if (!item) {
            break;
        }
        AnimatedObject* other = AsAnimated(item);
        if (other && other != this && other->type == uint16_t(objectType) && other->layer == layer &&
            Contains(other->GetBoundingBox(1), Whole(atX.raw()), Whole(atY.raw()))) {
            return other;
        }
    }
    return nullptr;
}

CollisionLine* AnimatedObject::MoveAlongLine(CollisionLine* line, Fixed16 distance)
{
    // line must not be null. The position MoveAlong leaves in these copies is written back even
    // when it returns null.
    Fixed16 atX = Fx16(x), atY = Fx16(y);
    CollisionLine* end = line->MoveAlong(&atX, &atY, distance);
    x = atX.raw();
    y = atY.raw();
    return end;
}

AnimatedObject* AnimatedObject::FindNextObjectOfTypeAt(int32_t afterId, int16_t objectType, Fixed16 atX,
                                                       Fixed16 atY) const
{
    bool passed = false;
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* object = static_cast<GameObject*>(gObjectList->items[i]);
        if (!object) {
            break;
        }
        // Skips everything up to and including afterId, so passing the id of each result leads to
        // the next match. An unknown afterId gives null. Unlike in FindObjectOfTypeAt, the layer
        // plays no part.
        if (!passed) {
            passed = object->id == afterId;
            continue;
        }
        AnimatedObject* other = AsAnimated(object);
        if (other && other != this && other->type == uint16_t(objectType) &&
            Contains(other->GetBoundingBox(1), Whole(atX.raw()), Whole(atY.raw()))) {
            return other;
        }
    }
    return nullptr;
}

void AnimatedObject::SetTintForLevel(const uint8_t* table, int16_t forLevel)
{
    // The first fitting row wins, so rows for single levels must stand before the 255 row: with
    // {2,60,60,60} and {255,127,127,127}, level 2 gives 60 and level 5 gives 127. A null table
    // leaves the colours alone.
    for (const uint8_t* row = table; row; row += 4) {
        if (row[0] == forLevel || row[0] == 255) {
            red = row[1];
            green = row[2];
            blue = row[3];
            return;
        }
    }
}

int16_t AnimatedObject::SetTintAndPalette(const uint8_t* table, int16_t forLevel, uint32_t paletteId)
{
    // The tint is set even when the palette is not found and 0 is returned.
    SetTintForLevel(table, forLevel);
    ResourceHandle palette = ResourceHeap_Find(kResourceTypePalt, paletteId, 1, 0);
    if (!palette) {
        return 0;
    }
    anim.LoadPalette(palette, 0);
    ResourceHeap_Release(palette);
    return 1;
}

// Judges the given object, not this one: its whole box has to lie within a single zone.
// Horizontally, 100 to 130 fits a zone from 90 to 140 but not one from 110 to 160. While Chanting
// is set the answer is 0.
int16_t AnimatedObject::IsInHidingZone(const AnimatedObject* object) const
{
    if (EventBoard_Get(Event::Chanting) || !gPathData || !gPathData->IsBound()) {
        return 0;
    }
    const ObjectBox box = object->GetBoundingBox(1);
    auto inside = [&box](const MapRecord& record) {
        const MapRect r = record.rect();
        return box.left >= r.left && box.right <= r.right && box.top >= r.top && box.bottom <= r.bottom;
    };
    MapRecord record = gPathData->FindRecordOfTypeAt(Units(box.left), Units(box.top), Units(box.right),
                                                     Units(box.bottom), MapRecordType::HidingZone);
    // Each record is visited once: the cell's records are finite and FindRecordAt moves forward.
    while (record) {
        if (record.type() == MapRecordType::HidingZone && inside(record)) {
            return 1;
        }
        record =
            gPathData->FindRecordAt(record, Fixed16::FromWhole(Units(box.left)), Fixed16::FromWhole(Units(box.top)),
                                    Fixed16::FromWhole(Units(box.right)), Fixed16::FromWhole(Units(box.bottom)));
    }
    return 0;
}

void AnimatedObject::Render(uint32_t* orderingTable)
{
    if (!(anim.flags & AnimFlag::Visible) || path != gMapManager.path || level != gMapManager.level ||
        GetOffscreenSide() != CameraSide::Current) {
        return;
    }
    // Until here anim.scale can still hold the former scale; Creature::PlaceAfterPathChange uses
    // that difference to notice a change of size.
    anim.scale = scale;
    // Shadow zones change these copies, so their effect lasts one frame and the object's own tint
    // stays intact.
    int16_t r = red, g = green, b = blue;
    const ObjectBox box = GetBoundingBox(1);
    if ((renderFlags & kRenderTintByShadowZones) && gMechanismServices.applyShadowZones) {
        gMechanismServices.applyShadowZones(Fx16(x).ToWhole(), Units((box.top + box.bottom) / 2), layer, &r, &g, &b);
    }
    anim.colour[0] = uint8_t(r);
    anim.colour[1] = uint8_t(g);
    anim.colour[2] = uint8_t(b);
    // The camera position is the one the camera background draws with.
    int32_t cameraX = gMapManager.cameraX;
    int32_t cameraY = gMapManager.cameraY;
    if (gCameraBackground && gCameraBackground->cameraPosition) {
        cameraX = gCameraBackground->cameraPosition[0];
        cameraY = gCameraBackground->cameraPosition[1];
    }
    // Camera and draw offset are combined in 16.16 before the division: x 500, camera 375 and
    // offset 3 give screen position 128.
    anim.Render((x - cameraX + drawOffsetX * 65536) / 65536, (y - cameraY + drawOffsetY * 65536) / 65536, orderingTable,
                0, 0);
    if (gCameraBackground) {
        const SpriteRect rect = anim.GetScreenRect();
        gCameraBackground->MarkDirty(rect.left, rect.top, rect.right, rect.bottom);
    }
    if (shadow) {
        // The shadow takes the box in frame pixels relative to the screen; the box is in world units.
        const int32_t camX = gMapManager.cameraX / 65536, camY = gMapManager.cameraY / 65536;
        // Only the horizontal axis is stretched, 23 world units to 40 pixels: with the camera at
        // 375, a left edge of 398 becomes 40.
        const int16_t shadowBox[4] = {int16_t((box.left - camX) * 40 / 23), int16_t(box.top - camY),
                                      int16_t((box.right - camX) * 40 / 23), int16_t(box.bottom - camY)};
        shadow->Calculate(Fx16(x), Fx16(y), shadowBox, scale, layer);
        shadow->Render(orderingTable);
    }
}

void AnimatedObject::ForEachOverlapping(const ObjectBox& area, PtrArray* list, int16_t boxIndex,
                                        OverlapCallback callback)
{
    if (!list || !callback) {
        return;
    }
    for (int16_t i = 0; i < list->count; ++i) {
        auto* object = static_cast<GameObject*>(list->items[i]);
        if (!object) {
            break;
        }
        if (!object->Has(ObjectFlag::Animated) || !object->Has(ObjectFlag::Drawable)) {
            continue;
        }
        auto* other = static_cast<AnimatedObject*>(object);
        const ObjectBox box = other->GetBoundingBox(boxIndex);
        // Touching edges count as overlap. This object is not skipped if it is in the list itself,
        // so the callback may be given it.
        if (area.left <= box.right && area.right >= box.left && area.bottom >= box.top && area.top <= box.bottom &&
            other->layer == layer) {
            if (!(this->*callback)(other)) {
                return;
            }
        }
    }
}

int16_t AnimatedObject::IsWithinX(int32_t distance, const AnimatedObject* other) const
{
    // The difference of two 32-bit positions can exceed 32 bits, hence the wider type. Height is
    // ignored.
    const int64_t d = int64_t(other->x) - int64_t(x);
    return (d < 0 ? -d : d) <= distance ? 1 : 0;
}

// Compares relative speed, so a still object counts as approaching when this one moves towards it:
// other on the left with vx 0 and this vx at -1 gives 1.
int16_t AnimatedObject::IsApproaching(const AnimatedObject* other) const
{
    if (other->x < x) {
        return other->vx > vx ? 1 : 0;
    }
    if (other->x > x) {
        return other->vx < vx ? 1 : 0;
    }
    return 0;
}

int16_t AnimatedObject::IsFacing(const AnimatedObject* other) const
{
    if (other->x > x) {
        return FacesLeft() ? 0 : 1;
    }
    if (other->x < x) {
        return FacesLeft() ? 1 : 0;
    }
    return FacesLeft() != other->FacesLeft() ? 1 : 0;
}

// Overlap alone is not enough: the middle of one box must lie within the other. Against 100 to
// 160, a box from 140 to 150 passes, while 150 to 200 fails, the middles being 130 and 175.
int16_t AnimatedObject::IsAtSameHeight(const AnimatedObject* other) const
{
    const ObjectBox a = GetBoundingBox(1);
    const ObjectBox b = other->GetBoundingBox(1);
    const int32_t midA = (a.top + a.bottom) / 2;
    const int32_t midB = (b.top + b.bottom) / 2;
    return (midB >= a.top && midB <= a.bottom) || (midA >= b.top && midA <= b.bottom) ? 1 : 0;
}

int16_t AnimatedObject::StaggerAmongSameType(int16_t objectType)
{
    static constexpr int16_t kOffsets[6] = {0, 3, -3, 6, -6, 2};
    int count = 0;
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* object = static_cast<GameObject*>(gObjectList->items[i]);
        if (!object) {
            break;
        }
        if (object != this && object->type == uint16_t(objectType)) {
            // Counts others of the type anywhere in the list, not just nearby, and wraps after 5
            // to stay inside kOffsets. Two others give -3, or -1 at scale 0x8000; six give 0
            // again.
            count = count == 5 ? 0 : count + 1;
        }
    }
    drawOffsetX = int16_t(int64_t(kOffsets[count]) * scale / 65536);
    return drawOffsetX;
}
