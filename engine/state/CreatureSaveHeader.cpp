// The shared part of the creatures' quick-save records: one writer and one reader.
#include "engine/state/CreatureSaveHeader.h"

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectIdMap.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/PathData.h"

#include <algorithm>

// Copies the state shared by creatures into plain record structs and puts it back in pieces. Both
// header writers are built from the same place, picture and footing, so the two headers differ
// only in the original id. There is no single restore call: the caller applies each part it wants,
// and most values are clamped on the way in. Pointers are not saved; the last functions find floor
// lines, platforms, map records and objects again from positions, types and ids.
CreaturePlace CreaturePlace_Of(const AnimatedObject& o)
{
    CreaturePlace p;
    p.x = o.x;
    p.y = o.y;
    p.vx = o.vx;
    p.vy = o.vy;
    p.path = o.path;
    p.level = o.level;
    p.scale = o.scale;
    return p;
}

CreaturePicture CreaturePicture_Of(const Creature& c)
{
    CreaturePicture p;
    p.red = c.red;
    p.green = c.green;
    p.blue = c.blue;
    // Booleans are stored as 0 or 1, and CreaturePicture_RestoreFlags takes any non-zero value as
    // set.
    p.facesLeft = c.FacesLeft() ? 1 : 0;
    p.motion = c.currentMotion;
    p.frame = c.anim.frameIndex;
    p.delay = int16_t(c.anim.delayCount);
    p.visible = (c.anim.flags & AnimFlag::Visible) ? 1 : 0;
    p.drawable = c.Has(ObjectFlag::Drawable) ? 1 : 0;
    return p;
}

CreatureFooting CreatureFooting_Of(const Creature& c)
{
    CreatureFooting f;
    f.health = c.health;
    f.currentMotion = c.currentMotion;
    f.nextMotion = c.nextMotion;
    // The fraction is dropped here: a floor at 100.75 units is saved as 100 and restored as
    // exactly 100.
    f.floorY = int16_t(c.lastFloorY / kFixedOne);
    // A pointer would mean nothing after a load, so the line's type stands in for it.
    f.floorLine = c.floorLine ? int16_t(c.floorLine->type) : int16_t(-1);
    return f;
}

CreatureSaveHeader CreatureSaveHeader_Of(const Creature& c, ObjectType type)
{
    CreatureSaveHeader h;
    h.type = uint16_t(type);
    h.originalId = c.originalId;
    h.place = CreaturePlace_Of(c);
    h.picture = CreaturePicture_Of(c);
    h.footing = CreatureFooting_Of(c);
    return h;
}

CreatureSaveHeaderNoId CreatureSaveHeaderNoId_Of(const Creature& c, ObjectType type)
{
    CreatureSaveHeaderNoId h;
    h.type = uint16_t(type);
    h.place = CreaturePlace_Of(c);
    h.picture = CreaturePicture_Of(c);
    h.footing = CreatureFooting_Of(c);
    return h;
}

void CreaturePlace_Restore(const CreaturePlace& place, AnimatedObject& o)
{
    // In 16.16 the reach is 12288 units and the speed limit 64 units, both ways, so a saved speed
    // of 100 units comes back as 64.
    o.x = std::clamp(place.x, -kCreatureRestoreReach, kCreatureRestoreReach);
    o.y = std::clamp(place.y, -kCreatureRestoreReach, kCreatureRestoreReach);
    o.vx = std::clamp(place.vx, -kCreatureRestoreSpeed, kCreatureRestoreSpeed);
    o.vy = std::clamp(place.vy, -kCreatureRestoreSpeed, kCreatureRestoreSpeed);
    o.path = place.path;
    o.level = place.level;
}

void CreaturePicture_RestoreTint(const CreaturePicture& picture, AnimatedObject& o)
{
    o.red = std::clamp<int16_t>(picture.red, 0, 255);
    o.green = std::clamp<int16_t>(picture.green, 0, 255);
    o.blue = std::clamp<int16_t>(picture.blue, 0, 255);
}

void CreaturePicture_RestoreFlags(const CreaturePicture& picture, AnimatedObject& o)
{
    SpriteAnim& anim = o.anim;
    // Each flag is cleared as well as set, so one that the new object already carries does not
    // survive a saved 0.
    anim.flags = uint16_t(picture.facesLeft ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    anim.flags = uint16_t(picture.visible ? anim.flags | AnimFlag::Visible : anim.flags & ~AnimFlag::Visible);
    o.flags = uint16_t(picture.drawable ? o.flags | ObjectFlag::Drawable : o.flags & ~ObjectFlag::Drawable);
}

void CreaturePicture_RestoreFrame(const CreaturePicture& picture, AnimatedObject& o, int16_t frames, int16_t delayMin,
                                  int16_t delayMax)
{
    SpriteAnim& anim = o.anim;
    // With 8 frames, a saved frame 12 becomes 7 and then gets the last-frame mark below; with no
    // frames it becomes 0. The delay clamp needs delayMin not above delayMax.
    anim.frameIndex = std::clamp<int16_t>(picture.frame, 0, int16_t(frames > 0 ? frames - 1 : 0));
    anim.delayCount = uint16_t(std::clamp<int16_t>(picture.delay, delayMin, delayMax));
    CreaturePicture_RestoreFlags(picture, o);
    if (frames > 0 && anim.frameIndex == frames - 1) {
        anim.state |= AnimState::LastFrame;
    }
}

void CreatureFooting_Restore(const CreatureFooting& footing, Creature& c, int16_t motionCount, int32_t floorReach)
{
    const int16_t next = footing.nextMotion;
    // With 40 motions, -1 to 39 pass and 40 becomes -1. Health and the current motion are not
    // applied in this function; they remain for the caller.
    c.nextMotion = next >= -1 && next < motionCount ? next : int16_t(-1);
    c.lastFloorY = std::clamp<int32_t>(footing.floorY, -floorReach, floorReach) * kFixedOne;
    c.savedLineType = footing.floorLine;
    c.creatureFlags |= CreatureFlag::JustRestored;
}

// Casts one vertical ray, 40 units long and centred on the creature's position, so a small
// difference in height still meets the floor. Without loaded collision lines it answers false and
// leaves the outputs alone.
bool CreatureSave_FloorNear(const Creature& c, uint32_t mask, CollisionLine** line, Fixed16* hx, Fixed16* hy)
{
    return gCollisionLines &&
           gCollisionLines->Raycast(Fx16(c.x), Fx16(c.y - 20 * kFixedOne), Fx16(c.x), Fx16(c.y + 20 * kFixedOne), line, hx, hy, mask);
}

void CreatureSave_BoardPlatformUnder(Creature& c)
{
    // The whole box moves down 5 units, which lets it overlap a platform that the feet merely
    // touch.
    ObjectBox box = c.GetBoundingBox(1);
    box.top = int16_t(box.top + 5);
    box.bottom = int16_t(box.bottom + 5);
    c.ForEachOverlapping(box, gPlatformList, 1,
                         static_cast<AnimatedObject::OverlapCallback>(&Creature::TryBoardPlatform));
}

MapRecord CreatureSave_RecordOf(MapRecordId id, std::initializer_list<MapRecordType> types)
{
    // A path that is not bound gives a null record, which the test below turns into the same
    // answer as a record of the wrong type.
    const MapRecord record = gPathData && gPathData->IsBound() ? gPathData->RecordFromId(id) : MapRecord();
    if (!record || std::find(types.begin(), types.end(), record.type()) == types.end()) {
        return MapRecord();
    }
    return record;
}

// Live ids are handed out anew as objects are made, so a record names another object by its
// original id; CreatureSave_Relink goes the other way after the load.
int32_t CreatureSave_OriginalIdOf(int32_t liveId)
{
    const GameObject* o = liveId != -1 && gObjectIds ? gObjectIds->Find(liveId) : nullptr;
    return o ? o->originalId : -1;
}

// 8 bytes of type and id plus 24, 16 and 12 make 60; without the id it is 4 plus 52. A changed
// size would shift all that a species lays out behind the header.
static_assert(SaveLayout_Size<CreatureSaveHeader>() == 60);
static_assert(SaveLayout_Size<CreatureSaveHeaderNoId>() == 56);
