// The shared part of the creatures' quick-save records: one writer and one reader.
#include "engine/state/CreatureSaveHeader.h"

#include "engine/core/Math.h"
#include "engine/world/CollisionLines.h"

#include <algorithm>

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
    f.floorY = int16_t(c.lastFloorY / kFixedOne);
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
    o.x = std::clamp(place.x, -kCreatureRestoreReach, kCreatureRestoreReach);
    o.y = std::clamp(place.y, -kCreatureRestoreReach, kCreatureRestoreReach);
    o.vx = std::clamp(place.vx, -kCreatureRestoreSpeed, kCreatureRestoreSpeed);
    o.vy = std::clamp(place.vy, -kCreatureRestoreSpeed, kCreatureRestoreSpeed);
    o.path = place.path;
    o.level = place.level;
}

void CreaturePicture_RestoreFlags(const CreaturePicture& picture, AnimatedObject& o)
{
    SpriteAnim& anim = o.anim;
    anim.flags = uint16_t(picture.facesLeft ? anim.flags | AnimFlag::FlipX : anim.flags & ~AnimFlag::FlipX);
    anim.flags = uint16_t(picture.visible ? anim.flags | AnimFlag::Visible : anim.flags & ~AnimFlag::Visible);
    o.flags = uint16_t(picture.drawable ? o.flags | ObjectFlag::Drawable : o.flags & ~ObjectFlag::Drawable);
}

static_assert(SaveLayout_Size<CreatureSaveHeader>() == 60);
static_assert(SaveLayout_Size<CreatureSaveHeaderNoId>() == 56);
