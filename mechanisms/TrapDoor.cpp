// The trap door: Closed, Opening, Open (counting down when it closes by itself), Closing.
#include "mechanisms/TrapDoor.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/Sound.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/TrapDoorRecord.h"
#include "mechanisms/Lever.h"
#include "mechanisms/MechanismSaveRecords.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint8_t kTint[] = {255, 127, 127, 127};

// Picks the art set in the constructor and the file to load in TrapDoor_Restore; the two must
// agree.
bool IsVaultLevel(int16_t level)
{
    return level == 3 || level == 4 || level == 7 || level == 11;
}

} // namespace

TrapDoor::TrapDoor(MapRecord record, PathData*, MapRecordId recordId_) : Platform(0)
{
    const TrapDoorRecord r = RecordLayout_Read<TrapDoorRecord>(record);
    type = uint16_t(ObjectType::TrapDoor);
    originalId = int32_t(recordId_);
    flags |= ObjectFlag::UpdateEnabled;
    switchId = r.switchId;
    openValue = r.openValue;
    // The switch alone decides how a new door starts, which is how a door left open is found open
    // again.
    state = SwitchTable_Get(switchId) == openValue ? TrapDoorState::Open : TrapDoorState::Closed;
    autoClose = r.autoClose;
    if (r.scale == 1) {
        scale = 0x8000;
    }
    art_ = IsVaultLevel(gMapManager.level) ? Art{5316, 5328, 5340, 5368, 77, 41} : Art{4800, 4788, 4840, 4812, 72, 41};
    Init(art_.closedStill, art_.width, art_.height, ResourceHeap_Find(kAnim, 1004, 1, 0), record, 0, recordId_);
    anim.layer = r.scale == 1 ? 7 : 26;
    if (line && r.scale == 1) {
        line->type = uint8_t(LineType::BgPlatform);
    }
    SetTintForLevel(kTint, gMapManager.level);
    // Init was given the closed picture, so an open door needs its own set here.
    anim.SetAnimation(state == TrapDoorState::Open ? art_.openStill : art_.closedStill, nullptr);
    if (r.mirrored) {
        anim.flags |= AnimFlag::FlipX;
    }
    box = record.rect();
    drawX = r.drawOffsetX;
    openFrames = r.openFrames;
    if (state == TrapDoorState::Open) {
        // Init set the door up as a solid platform; one that starts open must lose its line and
        // its place in the platform list.
        DropRiders();
        closeCountdown = openFrames;
    }
    renderFlags |= kRenderFlashBeforeMovie;
}

TrapDoor::~TrapDoor()
{
    MapRecord_SetState(recordId, -1, 0, 0);
}

// Uses the record's rectangle, so the box stays the same whatever animation is playing.
ObjectBox TrapDoor::GetBoundingBox(int16_t) const
{
    return {box.left, box.top, box.right, box.bottom};
}

// Takes the floor away. Creatures are detached first, both those riding this platform and those
// merely standing on its line, because a floorLine left behind would point to a removed line.
// Calling it again with the line already gone does no harm.
void TrapDoor::DropRiders()
{
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* object = static_cast<GameObject*>(gObjectList->items[i]);
        if (!object || !object->Has(ObjectFlag::IsCreature)) {
            continue;
        }
        auto* creature = static_cast<Creature*>(object);
        if (creature->platformId == id) {
            creature->LeavePlatform();
        }
        if (line && creature->floorLine == line) {
            creature->floorLine = nullptr;
        }
    }
    // The slot is forgotten with the line, so that it is never emptied again once another object holds it.
    if (line) {
        CollisionLines_RemoveLine(line);
        line = nullptr;
    }
    if (gPlatformList) {
        gPlatformList->Remove(this);
    }
}

// Puts the floor back after closing, choosing the line type by scale as the constructor did. The
// line is added only if there is none.
void TrapDoor::RestoreLine()
{
    if (!line && gCollisionLines) {
        line = gCollisionLines->AddLine(box.left, box.top, box.right, box.top,
                                        uint8_t(scale == 0x10000 ? LineType::Platform : LineType::BgPlatform));
    }
    if (gPlatformList) {
        // Removed before it is pushed, so the door can never be listed twice.
        gPlatformList->Remove(this);
        gPlatformList->Push(this);
    }
}

void TrapDoor::PlayAtSoundPoint(int16_t sfx, int16_t volume) const
{
    // A rectangle of no size at the door's top left corner, used only to find the side the sound
    // comes from.
    const MapRect point{box.left, box.top, box.left, box.top};
    Sfx_PlayAtSide(sfx, volume, int16_t(gMapManager.SideOfRect(point)), 0x10000);
}

void TrapDoor::WriteClosedValue() const
{
    // Writes a value that differs from openValue: 1 when the door opens on 0, otherwise 0.
    SwitchTable_Set(switchId, openValue == 0 ? 1 : 0);
}

void TrapDoor::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    const bool machinery = Lever_LevelHasMachinery(gMapManager.level);
    switch (state) {
    case TrapDoorState::Closed:
        if (SwitchTable_Get(switchId) == openValue) {
            // The floor goes as soon as the opening starts and comes back only on the last closing
            // frame, so nothing can stand on a moving door.
            DropRiders();
            state = TrapDoorState::Opening;
            anim.SetAnimation(art_.openingSet, nullptr);
            if (machinery) {
                PlayAtSoundPoint(80, 45);
                PlayAtSoundPoint(76, 90);
            }
        }
        break;
    case TrapDoorState::Opening:
        // The switch is not read while the door moves; one flipped back during the opening takes
        // effect once the door is Open.
        if (anim.state & AnimState::LastFrame) {
            PlayAtSoundPoint(43, 70);
            state = TrapDoorState::Open;
            closeCountdown = openFrames;
        }
        break;
    case TrapDoorState::Open:
        // Counts down for every open door but matters only with autoClose. With openFrames at 3
        // the count goes 2, 1, 0 and the door closes on the third update.
        --closeCountdown;
        if ((autoClose && closeCountdown <= 0) || SwitchTable_Get(switchId) != openValue) {
            anim.SetAnimation(art_.closingSet, nullptr);
            state = TrapDoorState::Closing;
            if (machinery) {
                PlayAtSoundPoint(78, 60);
                PlayAtSoundPoint(77, 90);
            }
        }
        break;
    case TrapDoorState::Closing:
        if (anim.state & AnimState::LastFrame) {
            PlayAtSoundPoint(42, 70);
            RestoreLine();
            state = TrapDoorState::Closed;
            // A door that closed by itself still has its switch at the opening value and would
            // open again on the next update without this. It also overrides a switch set to open
            // while the door was closing.
            WriteClosedValue();
        }
        break;
    }
}

void TrapDoor::Render(uint32_t* orderingTable)
{
    // The offset applies to drawing only. It is taken off again afterwards so that x keeps the
    // door's true position.
    x += drawX * 65536;
    Platform::Render(orderingTable);
    x -= drawX * 65536;
}

void TrapDoor::OnCameraChange()
{
    const MapManager& map = gMapManager;
    if (map.nextLevel != map.level || map.nextPath != map.path || map.GetNextAreaId() != map.areaId) {
        flags |= ObjectFlag::Dead;
        // A self-closing door left open is thus found closed on return; other doors leave the
        // switch alone and come back as it says.
        if (autoClose) {
            WriteClosedValue();
        }
    }
}

// The buffer must have room for kTrapDoorRecordSize bytes. Only what the map record and the switch
// cannot give back is stored, along with the id that finds the record.
int32_t TrapDoor::WriteSaveRecord(uint8_t* b)
{
    std::fill_n(b, kTrapDoorRecordSize, uint8_t(0));
    TrapDoorSaveRecord r;
    r.type = uint16_t(ObjectType::TrapDoor);
    r.state = int16_t(state);
    r.closeCountdown = closeCountdown;
    r.recordId = int32_t(recordId);
    SaveLayout_Write(r, b);
    return kTrapDoorRecordSize;
}

// Returns the full record size on every path, even when no door is made, so a bad record does not
// change how far the reader moves on.
int32_t TrapDoor_Restore(const uint8_t* b, size_t size)
{
    if (!b || size < size_t(kTrapDoorRecordSize)) {
        return kTrapDoorRecordSize;
    }
    const TrapDoorSaveRecord s = SaveLayout_Read<TrapDoorSaveRecord>(b);
    if (s.type != uint16_t(ObjectType::TrapDoor)) {
        return kTrapDoorRecordSize;
    }
    const int16_t state = s.state;
    const MapRecordId id = MapRecordId(uint32_t(s.recordId));
    const MapRecord record = gPathData && gPathData->IsBound() ? gPathData->RecordFromId(id) : MapRecord();
    // The saved id may not lead to a trap door in the current path, and the state must be one of
    // the four before it is cast.
    if (!record || record.type() != MapRecordType::TrapDoor || state < 0 || state > 3) {
        return kTrapDoorRecordSize;
    }
    // The constructor only looks the art up in the heap, so it has to be loaded, and the wait
    // finished, before the door is made.
    if (!ResourceHeap_Find(kAnim, 1004, 0, 0) && gResourceLoader) {
        gResourceLoader->RequestFile(IsVaultLevel(gMapManager.level) ? "VLTSTRAP.BAN" : "TRAPDOOR.BAN", nullptr, 0,
                                     nullptr, 0);
        gResourceLoader->WaitUntilIdle(0);
    }
    auto* door = new (std::nothrow) TrapDoor(record, gPathData, id);
    if (!door || door->Has(ObjectFlag::ConstructionFailed)) {
        return kTrapDoorRecordSize;
    }
    // The constructor set both values from the switch and the record; the saved ones replace them.
    door->closeCountdown = s.closeCountdown;
    door->state = TrapDoorState(state);
    // A moving door has no floor, but the constructor removes it only if the switch reads open. A
    // door closing because its switch changed would otherwise keep its line.
    if (door->state == TrapDoorState::Opening || door->state == TrapDoorState::Closing) {
        door->DropRiders();
    }
    return kTrapDoorRecordSize;
}
