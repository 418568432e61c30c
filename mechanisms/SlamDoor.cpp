// The slam door: open, closing (walls up, shoving), closed (shoving every frame), opening, perhaps gone.
#include "mechanisms/SlamDoor.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/SlamDoorRecord.h"
#include "mechanisms/DoorLock.h"
#include "mechanisms/MechanismSaveRecords.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint8_t kTint[] = {255, 102, 87, 118};

// The constructor's animation choice and the file SlamDoor_Restore loads both hang on this test;
// keep them on the same list of levels or the art will not match.
bool IsVaultArt(int16_t level)
{
    return level == 2 || level == 3 || level == 4 || level == 7 || level == 11;
}

// Goes through 16.16 and back to whole units: 68 at scale 0x8000 gives 34.
int32_t Scaled(int32_t units, int32_t scale)
{
    return Math_FixedMul(units * 65536, scale) >> 16;
}

} // namespace

SlamDoor::SlamDoor(MapRecord record, MapRecordId recordId_) : Creature(0)
{
    const SlamDoorRecord r = RecordLayout_Read<SlamDoorRecord>(record);
    flags |= ObjectFlag::UpdateEnabled | ObjectFlag::HitByThrowables;
    switchId = r.switchId;
    // The record's sense is turned round here: a zero field means shut while the switch is 1.
    if (r.closedWhenOff == 0) {
        doorFlags |= SlamDoorFlag::ClosedWhenOn;
    }
    if (r.hanging & 1) {
        doorFlags |= SlamDoorFlag::Hanging;
    }
    if (r.goesAway & 1) {
        doorFlags |= SlamDoorFlag::GoesAway;
    }
    art_ = IsVaultArt(gMapManager.level) ? Art{2368, 2384, 2396, 32, 68} : Art{2672, 2688, 2640, 29, 68};
    type = uint16_t(ObjectType::SlamDoor);
    originalId = int32_t(recordId_);
    recordId = recordId_;
    if (r.scale == 1) {
        scale = 0x8000;
        layer = 0;
    }
    // On failure the door stays open, without walls; the record id is already set, since the
    // destructor uses it.
    if (!InitAnimation(art_.openingSet, art_.width, art_.height, ResourceHeap_Find(kAnim, 2020, 1, 0), 1, 1)) {
        return;
    }
    anim.layer = r.scale == 1 ? 6 : 25;
    const MapRect rect = record.rect();
    x = (rect.left + (rect.right - rect.left) / 2) * 65536;
    y = rect.top * 65536;
    // A hanging door is the same art upside down, drawn 68 units higher, or 34 at half scale.
    if (doorFlags & SlamDoorFlag::Hanging) {
        anim.flags |= AnimFlag::FlipY;
        drawOffsetY = int16_t(-Scaled(68, scale));
    }
    // Starting in the state the switch asks for means the first Update sees no change, so a door
    // made shut neither slams nor runs the slam pass.
    if (WantsClosed()) {
        doorFlags |= SlamDoorFlag::Closed;
    }
    SetTintForLevel(kTint, gMapManager.level);
    CollisionLine* hit = nullptr;
    Fixed16 hitX, hitY;
    // Looks up to 24 units down for a floor and stands the door on it; with no hit the foot stays
    // at the top of the record's box.
    if (gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y + 24 * 65536), &hit, &hitX, &hitY,
                                                    layer == 1 ? 1u : 16u)) {
        y = hitY.raw();
    }
    const int32_t halfBlock = Grid_BlockWidth(scale) / 2;
    // One wall line goes here and AddWalls puts the other a block to the right. Neither value
    // changes later, so the lines come back in the same place at each closing.
    wallX = int16_t(((x >> 16) * 65536 + (FacesLeft() ? halfBlock : -halfBlock)) >> 16);
    wallFootY = int16_t(y >> 16);
    if (Closed()) {
        AddWalls();
        anim.SetAnimation(art_.closedStill, nullptr);
    } else {
        anim.flags &= uint16_t(~AnimFlag::Visible);
    }
    // Marks the sound as already played, so a door made shut does not clank on creation.
    doorFlags |= SlamDoorFlag::Clanked;
    renderFlags |= kRenderFlashBeforeMovie;
}

SlamDoor::~SlamDoor()
{
    // A GoesAway door that has opened skips this call and leaves its record's state as it was;
    // other doors reset it.
    if (!((doorFlags & SlamDoorFlag::GoesAway) && !Closed())) {
        MapRecord_SetState(recordId, -1, 0, 0);
    }
    RemoveWalls();
}

bool SlamDoor::WantsClosed() const
{
    // Only exactly 1 or exactly 0 closes it: a switch counted up to 2 leaves it open either way.
    return SwitchTable_Get(int16_t(switchId)) == ((doorFlags & SlamDoorFlag::ClosedWhenOn) ? 1 : 0);
}

// The lines reach 80 units above the foot, 40 at half scale, and their types follow the scale. A
// wall that already exists is kept, so a second call adds no duplicate.
void SlamDoor::AddWalls()
{
    if (!gCollisionLines) {
        return;
    }
    const bool full = scale == 0x10000;
    const int16_t top = int16_t(wallFootY - Scaled(80, scale));
    const int16_t right = int16_t(wallX + (Grid_BlockWidth(scale) >> 16));
    if (!walls[0]) {
        walls[0] =
            gCollisionLines->AddLine(wallX, top, wallX, wallFootY, uint8_t(full ? LineType::WallA : LineType::BgWallA));
    }
    if (!walls[1]) {
        walls[1] =
            gCollisionLines->AddLine(right, top, right, wallFootY, uint8_t(full ? LineType::WallB : LineType::BgWallB));
    }
}

void SlamDoor::RemoveWalls()
{
    // Once the map has moved to another level or path, the pointers are dropped without being
    // followed, as they belong to the lines of the door's own path.
    const bool linesHere = gCollisionLines && level == gMapManager.level && path == gMapManager.path;
    for (CollisionLine*& wall : walls) {
        if (wall && linesHere) {
            CollisionLines_RemoveLine(wall);
        }
        wall = nullptr;
    }
}

// For a hanging door the box is moved up to fit the flipped picture: the top by 110 units, the
// bottom by what the caller asks, 0 at the slam and 130 while shut. Both shrink with the scale.
ObjectBox SlamDoor::DoorBox(int16_t bottomRaise) const
{
    ObjectBox box = GetBoundingBox(1);
    if (doorFlags & SlamDoorFlag::Hanging) {
        box.top = int16_t(box.top - Scaled(110, scale));
        box.bottom = int16_t(box.bottom - Scaled(bottomRaise, scale));
    }
    return box;
}

// Pushes the creature half a block towards the nearer edge; a tie goes right, with one unit more.
// In a box from 100 to 150, a creature at 120 is 20 from the left and 30 from the right, so it
// goes left.
void SlamDoor::Shove(Creature* creature, const ObjectBox& box)
{
    const int32_t cx = creature->x >> 16;
    const int32_t halfBlock = Grid_BlockWidth(scale) / 2;
    if (cx - box.left < box.right - cx) {
        creature->x -= halfBlock;
    } else {
        creature->x += halfBlock + 65536;
    }
    const auto t = ObjectType(creature->type);
    if (t == ObjectType::Kiv || t == ObjectType::TessukRecord || t == ObjectType::Tessuk) {
        creature->TakeDamage(this);
    } else if (t == ObjectType::Bone) {
        // A bone is thrown back the way it came and upwards, since y grows downwards.
        creature->vx = -creature->vx;
        creature->vy = -7 * 65536;
    }
}

void SlamDoor::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    // Read before SetAnimation can run below, so it speaks of the animation that was playing, not
    // of one started in this frame.
    const bool lastFrame = (anim.state & AnimState::LastFrame) != 0;
    // Hiding the door makes this test fail from the next frame on, so the end of an opening is
    // handled once. A shut door stays visible and needs the Clanked flag for the same purpose.
    if (!Closed() && lastFrame && (anim.flags & AnimFlag::Visible)) {
        anim.flags &= uint16_t(~AnimFlag::Visible);
        if (doorFlags & SlamDoorFlag::GoesAway) {
            flags |= ObjectFlag::Dead;
        }
        DoorLock_PlayClank();
        doorFlags |= SlamDoorFlag::Clanked;
    } else if (Closed() && lastFrame && !(doorFlags & SlamDoorFlag::Clanked)) {
        DoorLock_PlayClank();
        doorFlags |= SlamDoorFlag::Clanked;
    }
    if (WantsClosed() != Closed()) {
        doorFlags ^= SlamDoorFlag::Closed;
        // Arms the clank for the end of the movement that starts now.
        doorFlags &= uint16_t(~SlamDoorFlag::Clanked);
        if (Closed()) {
            anim.flags |= AnimFlag::Visible;
            anim.SetAnimation(art_.closingSet, nullptr);
            AddWalls();
            const ObjectBox box = DoorBox(0);
            // The slam pass takes whatever overlaps the door's box at this moment, even with its
            // centre outside. The pass for a shut door, further down, wants the centre inside and
            // leaves grenades alone.
            for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
                auto* c = static_cast<Creature*>(gCreatureList->items[i]);
                if (!c || c == this || c->type == uint16_t(ObjectType::SlamDoor) ||
                    !(c->anim.flags & AnimFlag::Visible) || c->scale != scale) {
                    continue;
                }
                const ObjectBox other = c->GetBoundingBox(1);
                // The 3 units spare a creature that barely touches the right edge: with the edge
                // at 150, a left side at 147 is caught and one at 148 is not.
                if (other.left + 3 <= box.right && other.right >= box.left && other.top <= box.bottom &&
                    other.bottom >= box.top) {
                    Shove(c, box);
                }
            }
        } else {
            anim.SetAnimation(art_.openingSet, nullptr);
            RemoveWalls();
        }
    }
    // Asked after the switch has been followed, so this pass also runs in the frame of the slam,
    // on the positions the first shove left behind.
    if (Closed()) {
        const ObjectBox box = DoorBox(130);
        for (int16_t i = 0; gCreatureList && i < gCreatureList->count; ++i) {
            auto* c = static_cast<Creature*>(gCreatureList->items[i]);
            if (!c || c == this || c->type == uint16_t(ObjectType::SlamDoor) ||
                c->type == uint16_t(ObjectType::Grenade) || !(c->anim.flags & AnimFlag::Visible)) {
                continue;
            }
            // A Brak counts for a full-scale door whatever his own scale is.
            const bool sameScale = c->scale == scale || (c->type == uint16_t(ObjectType::Brak) && scale == 0x10000);
            const int32_t cx = c->x >> 16;
            const ObjectBox other = c->GetBoundingBox(1);
            if (sameScale && cx > box.left && cx < box.right && other.left <= box.right && other.right >= box.left &&
                other.top <= box.bottom && other.bottom >= box.top) {
                Shove(c, box);
            }
        }
    }
    // Follows the picture and not the Closed flag, so an opening door keeps the flag until its
    // last frame has hidden it.
    if (anim.flags & AnimFlag::Visible) {
        flags |= ObjectFlag::HitByThrowables;
    } else {
        flags &= uint16_t(~ObjectFlag::HitByThrowables);
    }
}

int32_t SlamDoor::WriteSaveRecord(uint8_t* b)
{
    // Clears the buffer first, so bytes the layout does not write are zero. Open or shut is not
    // saved, because the constructor works it out from the switch.
    std::fill_n(b, kSlamDoorRecordSize, uint8_t(0));
    SlamDoorSaveRecord r;
    r.type = uint16_t(ObjectType::SlamDoor);
    r.recordId = int32_t(recordId);
    SaveLayout_Write(r, b);
    return kSlamDoorRecordSize;
}

// Returns the record size on failure as well as success, so the caller can step over a record that
// made no door.
int32_t SlamDoor_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kSlamDoorRecordSize)) {
        return kSlamDoorRecordSize;
    }
    const SlamDoorSaveRecord s = SaveLayout_Read<SlamDoorSaveRecord>(b);
    if (s.type != uint16_t(ObjectType::SlamDoor)) {
        return kSlamDoorRecordSize;
    }
    const MapRecordId id = MapRecordId(uint32_t(s.recordId));
    const MapRecord record = gPathData && gPathData->IsBound() ? gPathData->RecordFromId(id) : MapRecord();
    if (!record || record.type() != MapRecordType::SlamDoor) {
        return kSlamDoorRecordSize;
    }
    // The constructor looks up this same resource, so the file has to be loaded and waited for
    // before the door is made.
    if (!ResourceHeap_Find(kAnim, 2020, 0, 0) && gResourceLoader) {
        gResourceLoader->RequestFile(IsVaultArt(gMapManager.level) ? "SLAMVLTS.BAN" : "SLAM.BAN", nullptr, 0, nullptr,
                                     0);
        gResourceLoader->WaitUntilIdle(0);
    }
    new (std::nothrow) SlamDoor(record, id);
    return kSlamDoorRecordSize;
}
