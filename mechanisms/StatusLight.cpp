// The status light: on colour while the main switch is on, off colour while not; blinking or steady by the rest.
#include "mechanisms/StatusLight.h"

#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/records/StatusLightRecord.h"
#include "mechanisms/TrainDoor.h"

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kOffSet = 252;
constexpr int32_t kOnSet = 240;

} // namespace

StatusLight::StatusLight(MapRecord record, MapRecordId recordId_) : AnimatedObject(0)
{
    const StatusLightRecord r = RecordLayout_Read<StatusLightRecord>(record);
    originalId = int32_t(recordId_);
    recordId = recordId_;
    flags |= ObjectFlag::UpdateEnabled;
    mainSwitchId = r.mainSwitchId;
    others[0] = r.switch1;
    others[1] = r.switch2;
    others[2] = r.switch3;
    others[3] = r.switch4;
    others[4] = r.switch5;
    freePlacement = r.freePlacement;
    if (r.scale == 1) {
        scale = 0x8000;
        layer = 0;
    }
    if (!InitAnimation(kOffSet, 14, 9, ResourceHeap_Find(kAnim, 373, 1, 0), 1, 1)) {
        return;
    }
    anim.layer = r.scale == 1 ? 8 : 27;
    // Stays hidden until the first Update has read the switches.
    anim.flags &= uint16_t(~AnimFlag::Visible);
    renderFlags &= int16_t(~kRenderTintByShadowZones); // a lamp keeps its own colours in the dark
    const MapRect rect = record.rect();
    const int32_t midX = rect.left + (rect.right - rect.left) / 2;
    x = (freePlacement ? midX : Grid_SnapX(scale, midX)) * 65536;
    y = (rect.top + (rect.bottom - rect.top) / 2) * 65536;
    if (!freePlacement) {
        // The scale is already 16.16, so this is 56.0 at full scale and 28.0 at half.
        const int32_t hang = 56 * scale;
        CollisionLine* hit = nullptr;
        Fixed16 hitX, hitY;
        if (gCollisionLines && gCollisionLines->Raycast(Fx16(x), Fx16(y), Fx16(x), Fx16(y + hang), &hit, &hitX, &hitY,
                                                        layer == 1 ? 1u : 16u)) {
            // Hangs the lamp a fixed height above the floor: with the floor at 200.0 and full
            // scale it goes to 144.0. If the ray finds no floor, the lamp stays at the middle of
            // its box.
            y = hitY.raw() - hang;
        }
    }
    baseX = x;
    baseY = y;
}

StatusLight::~StatusLight()
{
    MapRecord_SetState(recordId, -1, 0, 0);
}

void StatusLight::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    // Worked out from the base each frame, so the tweak does not add up.
    x = baseX + gTweakX * 65536;
    y = baseY + gTweakY * 65536;
    // An unused switch passes both tests: it never spoils "all on" and it counts as off.
    bool allOnOrUnused = true, allOff = true;
    for (int16_t other : others) {
        const bool on = other != 0 && SwitchTable_Get(other) != 0;
        allOnOrUnused = allOnOrUnused && (other == 0 || on);
        allOff = allOff && !on;
    }
    const bool mainOn = SwitchTable_Get(mainSwitchId) != 0;
    anim.SetAnimation(mainOn ? kOnSet : kOffSet, nullptr);
    bool shown = true;
    // Main on: blinks if the used switches are all on, otherwise steady. Main off: blinks if at
    // least one other is on, otherwise dark. With no others in use, that means blinking while on
    // and dark while off.
    if (mainOn ? allOnOrUnused : !allOff) {
        // Hidden for four frames and shown for four; the shared frame counter keeps blinking
        // lights in step.
        shown = gFrameCounter % 8 >= 4;
    } else if (!mainOn) {
        shown = false;
    }
    if (shown) {
        anim.flags |= AnimFlag::Visible;
    } else {
        anim.flags &= uint16_t(~AnimFlag::Visible);
    }
}

void StatusLight::OnCameraChange()
{
    flags |= ObjectFlag::Dead;
}
