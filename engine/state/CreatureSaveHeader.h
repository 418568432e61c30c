// The part of a creature's quick-save record that every species writes the same way: its place (position, speed,
// path, scale), its picture (tint, facing, motion, frame) and its footing (health, motions, floor). One writer
// takes each part from the creature and one reader puts it back; the species' record layouts place the parts.
// Two headers exist: the one with the creature's original id, and the older one of the species that keep none.
#pragma once

#include "engine/core/Creature.h"
#include "engine/core/ObjectType.h"
#include "engine/core/PtrArray.h"
#include "engine/state/SaveRecordLayout.h"
#include "engine/world/MapRecord.h"

#include <cstdint>
#include <initializer_list>
#include <optional>

// Far beyond any level and any speed, well inside 16.16 arithmetic: what a restore brings saved values into.
inline constexpr int32_t kCreatureRestoreReach = 0x30000000;
inline constexpr int32_t kCreatureRestoreSpeed = 0x400000;

// 24 bytes.
struct CreaturePlace
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t vx = 0;
    int32_t vy = 0;
    int16_t path = 0;
    int16_t level = 0;
    int32_t scale = 0;

    static constexpr auto Fields()
    {
        using R = CreaturePlace;
        return RecordFields(RecordField{&R::x, 0}, RecordField{&R::y, 4}, RecordField{&R::vx, 8},
                            RecordField{&R::vy, 12}, RecordField{&R::path, 16}, RecordField{&R::level, 18},
                            RecordField{&R::scale, 20});
    }
};

// 16 bytes.
struct CreaturePicture
{
    int16_t red = 0;
    int16_t green = 0;
    int16_t blue = 0;
    int16_t facesLeft = 0;
    int16_t motion = 0;
    int16_t frame = 0;
    int16_t delay = 0;
    uint8_t visible = 0;
    uint8_t drawable = 0;

    static constexpr auto Fields()
    {
        using R = CreaturePicture;
        return RecordFields(RecordField{&R::red, 0}, RecordField{&R::green, 2}, RecordField{&R::blue, 4},
                            RecordField{&R::facesLeft, 6}, RecordField{&R::motion, 8}, RecordField{&R::frame, 10},
                            RecordField{&R::delay, 12}, RecordField{&R::visible, 14}, RecordField{&R::drawable, 15});
    }
};

// 12 bytes.
struct CreatureFooting
{
    int32_t health = 0;
    int16_t currentMotion = 0;
    int16_t nextMotion = 0;
    int16_t floorY = 0;    // whole units
    int16_t floorLine = 0; // the floor line's type (a flying guard: its index), -1 for none

    static constexpr auto Fields()
    {
        using R = CreatureFooting;
        return RecordFields(RecordField{&R::health, 0}, RecordField{&R::currentMotion, 4},
                            RecordField{&R::nextMotion, 6}, RecordField{&R::floorY, 8}, RecordField{&R::floorLine, 10});
    }
};

// Bytes 0-59: the type, the original id, then the place, the picture and the footing; bytes 2-3 not written.
struct CreatureSaveHeader
{
    uint16_t type = 0;
    int32_t originalId = 0;
    CreaturePlace place;
    CreaturePicture picture;
    CreatureFooting footing;

    static constexpr auto Fields()
    {
        using R = CreatureSaveHeader;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::originalId, 4}, RecordField{&R::place, 8},
                            RecordField{&R::picture, 32}, RecordField{&R::footing, 48});
    }
};

// Bytes 0-55 of the species that keep no original id: the type, then the place, the picture and the footing.
struct CreatureSaveHeaderNoId
{
    uint16_t type = 0;
    CreaturePlace place;
    CreaturePicture picture;
    CreatureFooting footing;

    static constexpr auto Fields()
    {
        using R = CreatureSaveHeaderNoId;
        return RecordFields(RecordField{&R::type, 0}, RecordField{&R::place, 4}, RecordField{&R::picture, 28},
                            RecordField{&R::footing, 44});
    }
};

// The writer: each part as the creature holds it now. The footing's floor height is lastFloorY / kFixedOne
// (rounded towards zero) and its line the floor line's type.
CreaturePlace CreaturePlace_Of(const AnimatedObject& o);
CreaturePicture CreaturePicture_Of(const Creature& c);
CreatureFooting CreatureFooting_Of(const Creature& c);
CreatureSaveHeader CreatureSaveHeader_Of(const Creature& c, ObjectType type);
CreatureSaveHeaderNoId CreatureSaveHeaderNoId_Of(const Creature& c, ObjectType type);

// The reader: position and speed brought into kCreatureRestoreReach and kCreatureRestoreSpeed, path and level as
// saved; the scale is the species' to bound.
void CreaturePlace_Restore(const CreaturePlace& place, AnimatedObject& o);
// The tint as saved, each channel brought into 0-255.
void CreaturePicture_RestoreTint(const CreaturePicture& picture, AnimatedObject& o);
// The facing, shown and drawable flags as saved.
void CreaturePicture_RestoreFlags(const CreaturePicture& picture, AnimatedObject& o);
// The saved frame within the frames the current animation has (frames, 0 when none), the delay brought into
// [delayMin, delayMax], the flags as saved, and the last-frame mark when the frame is the last.
void CreaturePicture_RestoreFrame(const CreaturePicture& picture, AnimatedObject& o, int16_t frames, int16_t delayMin,
                                  int16_t delayMax);
// The next motion when it is -1 or one of the motionCount motions (else -1), the floor height (whole units
// within floorReach), the floor line kept for the first update to find again, and the just-restored mark.
void CreatureFooting_Restore(const CreatureFooting& footing, Creature& c, int16_t motionCount,
                             int32_t floorReach = 0x8000);

// The first update after a restore: the line of the mask met within 20 units above or below the creature's
// feet, and where; false when none.
bool CreatureSave_FloorNear(const Creature& c, uint32_t mask, CollisionLine** line, Fixed16* hx, Fixed16* hy);
// A creature put back on a platform's line boards the platform under its feet.
void CreatureSave_BoardPlatformUnder(Creature& c);
// The map record of the current path that the id names, when it is of one of the types; null otherwise.
MapRecord CreatureSave_RecordOf(MapRecordId id, std::initializer_list<MapRecordType> types);

// A save record read through its layout, with the id of the map record it names and that record.
template <class Layout> struct CreatureSaveOpened
{
    Layout fields;
    MapRecordId id = 0;
    MapRecord record;
};

// The record read when the buffer holds its recordSize bytes, with the map record of the current path that its
// recordId field names when that record is of one of the types; nothing otherwise (the restore makes nothing).
template <class Layout>
std::optional<CreatureSaveOpened<Layout>> CreatureSave_Open(const uint8_t* b, size_t size, int32_t recordSize,
                                                            int32_t Layout::*recordId,
                                                            std::initializer_list<MapRecordType> types)
{
    if (!b || size < size_t(recordSize)) {
        return std::nullopt;
    }
    CreatureSaveOpened<Layout> out;
    out.fields = SaveLayout_Read<Layout>(b);
    out.id = MapRecordId(uint32_t(out.fields.*recordId));
    out.record = CreatureSave_RecordOf(out.id, types);
    if (!out.record) {
        return std::nullopt;
    }
    return out;
}

// The original id of the live object with that id; -1 for none.
int32_t CreatureSave_OriginalIdOf(int32_t liveId);

// The live id of the object of the list made with that original id, not dead, that passes the test; -1 for none.
template <typename Accept> int32_t CreatureSave_Relink(int32_t originalId, PtrArray* list, Accept accept)
{
    if (originalId == -1 || !list) {
        return -1;
    }
    for (int16_t i = 0; i < list->count; ++i) {
        auto* o = static_cast<GameObject*>(list->items[i]);
        if (!o) {
            break;
        }
        if (o->originalId == originalId && !o->Has(ObjectFlag::Dead) && accept(o)) {
            return o->id;
        }
    }
    return -1;
}
