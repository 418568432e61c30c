// The floor trigger: first update, held down, or waiting for a new step; sparks as its animation cycles.
#include "mechanisms/FloorTrigger.h"

#include "effects/DebrisBurst.h"
#include "effects/SparkBurst.h"
#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"
#include "engine/world/MapManager.h"
#include "engine/world/records/FloorTriggerRecord.h"

#include <new>

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint8_t kTint[] = {255, 127, 127, 127};

struct PlateArt
{
    int32_t upSet, downSet;
    int16_t width, height;
};

PlateArt PlateArtFor(int16_t level)
{
    switch (level) {
    case 3:
    case 4:
    case 7:
    case 11:
        return {972, 992, 72, 18};
    case 8:
    case 14:
        return {548, 568, 46, 11};
    default:
        return {568, 588, 45, 11};
    }
}

bool LevelHasStepSound(int16_t level)
{
    return level == 1 || level == 5 || level == 6 || level == 8 || level == 9;
}

} // namespace

FloorTrigger::FloorTrigger(MapRecord record, MapRecordId recordId_) : AnimatedObject(0)
{
    const FloorTriggerRecord r = RecordLayout_Read<FloorTriggerRecord>(record);
    type = uint16_t(ObjectType::FloorTrigger);
    originalId = int32_t(recordId_);
    recordId = recordId_;
    flags |= ObjectFlag::UpdateEnabled;
    switchId = r.switchId;
    switchOp = r.switchOp;
    presserKind = r.presserKind;
    // Half-size plates (0x8000 is 0.5 in 16.16) also move to layer 0. Presses compares layers, so
    // a plate can only be pressed by something on its own layer.
    if (r.scale == 1) {
        scale = 0x8000;
        layer = 0;
    }
    const PlateArt art = PlateArtFor(gMapManager.level);
    upSet = art.upSet;
    downSet = art.downSet;
    if (!InitAnimation(upSet, art.width, art.height, ResourceHeap_Find(kAnim, 2010, 1, 0), 1, 1)) {
        return;
    }
    anim.layer = r.scale == 1 ? 6 : 25;
    SetTintForLevel(kTint, gMapManager.level);
    const MapRect rect = record.rect();
    // The map rectangle is in whole units and the position in 16.16: left 100 and right 148 give x
    // = 124 * 65536. The y position is the rectangle's bottom edge, not its middle.
    x = (rect.left + (rect.right - rect.left) / 2) * 65536;
    y = rect.bottom * 65536;
}

FloorTrigger::~FloorTrigger()
{
    presserId = -1;
    MapRecord_SetState(recordId, -1, 0, 0);
}

void FloorTrigger::OnCameraChange()
{
    flags |= ObjectFlag::Dead;
}

// A candidate must share the plate's layer, have its x strictly between the box's sides, and have
// a box that overlaps or just touches this one. Brushing the plate with the edge of a box is
// therefore not enough.
bool FloorTrigger::Presses(const AnimatedObject* c, const ObjectBox& box) const
{
    if (!c || c == this || c->layer != layer) {
        return false;
    }
    const int32_t cx = c->x >> 16;
    if (cx <= box.left || cx >= box.right) {
        return false;
    }
    const ObjectBox other = c->GetBoundingBox(1);
    return other.left <= box.right && other.right >= box.left && other.top <= box.bottom && other.bottom >= box.top;
}

AnimatedObject* FloorTrigger::FindPresser() const
{
    ObjectBox box = GetBoundingBox(1);
    // The top is raised by three units so that somebody standing just above the plate still
    // counts. With a top of 200 the limit becomes 197, and a candidate whose box ends at 198
    // passes.
    box.top = int16_t(box.top - 3);
    if (presserKind == 0) {
        auto* hero = static_cast<AnimatedObject*>(Hero_Object());
        return Presses(hero, box) ? hero : nullptr;
    }
    for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
        auto* object = static_cast<GameObject*>(gObjectList->items[i]);
        // The IsCreature flag is tested first because the cast to AnimatedObject relies on it. The
        // first match in list order becomes the presser.
        if (object && object->Has(ObjectFlag::IsCreature) && Presses(static_cast<AnimatedObject*>(object), box)) {
            return static_cast<AnimatedObject*>(object);
        }
    }
    return nullptr;
}

// Gives one burst per animation cycle: frame 0 arms sparkReady, and the first later frame seen
// spends it. Without the flag every update on a non-zero frame would spawn new effects.
void FloorTrigger::Sparks()
{
    if (anim.frameIndex == 0) {
        sparkReady = 1;
        return;
    }
    if (!sparkReady) {
        return;
    }
    sparkReady = 0;
    // The scale is itself 16.16, so 6 * scale is an offset of six units for a full plate and three
    // for a half-size one.
    new (std::nothrow) SparkBurst(x, y + 6 * scale, scale, 10, 100, 255, 0);
    new (std::nothrow) DebrisBurst(x, y + 10 * scale, 1, scale, DebrisKind::OrangeSparks, 9);
}

void FloorTrigger::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    // Somebody already on the plate at the first update presses it without operating the switch.
    // Otherwise building the plate under a standing hero would operate the switch again without a
    // new step.
    if (firstUpdate) {
        firstUpdate = 0;
        if (AnimatedObject* presser = FindPresser()) {
            presserId = presser->id;
            pressed = 1;
            anim.SetAnimation(downSet, nullptr);
            return;
        }
    }
    if (pressed) {
        // The presser is looked up by id on each update, so one that has been removed comes back
        // null and releases the plate. Only its x is compared here, so jumping straight up does
        // not release it.
        auto* presser = static_cast<AnimatedObject*>(gObjectIds ? gObjectIds->Find(presserId) : nullptr);
        const ObjectBox box = GetBoundingBox(1);
        if (presser && !presser->Has(ObjectFlag::Dead) && presser->x >= box.left * 65536 &&
            presser->x <= box.right * 65536) {
            return;
        }
        // Letting go changes the animation and the presser but leaves the switch alone; only a new
        // step operates it.
        pressed = 0;
        presserId = -1;
        anim.SetAnimation(upSet, nullptr);
    } else if (AnimatedObject* presser = FindPresser()) {
        presserId = presser->id;
        pressed = 1;
        SwitchTable_Operate(switchId, switchOp);
        anim.SetAnimation(downSet, nullptr);
        new (std::nothrow) DebrisBurst(x, y + 10 * 65536, 3, scale, DebrisKind::OrangeSparks, 9);
        if (LevelHasStepSound(gMapManager.level)) {
            Sfx_PlayPitched(80, 30, 400, 0x10000);
            Sfx_PlayPitched(76, 60, 800, 0x10000);
        } else {
            Sfx_Play(55, 0, 0x10000);
        }
        return;
    }
    Sparks();
}
