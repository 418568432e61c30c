// The brew machine: its count kept in the record's state byte, the "%02d" counter and the button.
#include "mechanisms/BrewMachine.h"

#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/world/MapManager.h"
#include "engine/world/PathData.h"
#include "engine/world/records/BrewMachineRecord.h"
#include "mechanisms/RescueTally.h"

#include <cstdio>

namespace {

// Keeps a count of brews across visits and shows it on a small LCD counter. The constructor
// decodes the count from the record's state byte, TakeBrew lowers it for callers of
// BrewMachine_Count, and Update writes it back to the record. Render draws the digits at a place
// fixed when the object was made, then leaves the rest to AnimatedObject.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint32_t kButtonAnim = 6016;
constexpr int32_t kButtonSet = 316;
constexpr int16_t kTextLayer = 22;
constexpr int32_t kDigitSlots = 3;
constexpr uint8_t kMostBrews = 30;

MapRecord OwnRecord(MapRecordId id)
{
    return gPathData ? gPathData->RecordFromId(id) : MapRecord();
}

} // namespace

// State 0 yields the initial count, floored at 0. With initial 5, the states 0, 3 and 50 give 5, 3
// and 0.
int16_t BrewMachine_BrewsFromState(uint8_t state, int16_t initial)
{
    if (state == 0) {
        return initial < 0 ? int16_t(0) : initial;
    }
    return state <= kMostBrews ? int16_t(state) : int16_t(0);
}

BrewMachine::BrewMachine(MapRecord record, MapRecordId recordId_) : AnimatedObject(0), recordId(recordId_)
{
    type = uint16_t(ObjectType::BrewMachine);
    sheet.Load(2);
    // The font is set up on this sheet, so the sheet is loaded first here and freed last in the
    // destructor.
    font.Init(kDigitSlots, kLcdPalette, &sheet);
    ResourceHandle button = AttachResource(kAnim, kButtonAnim);
    for (uint32_t held : {6017u, 301u, 25u}) {
        AttachResource(kAnim, held);
    }
    if (record) {
        const MapRect r = record.rect();
        initialBrews = RecordLayout_Read<BrewMachineRecord>(record).initialBrews;
        brewsLeft = BrewMachine_BrewsFromState(record.state(), initialBrews);
        counterX = int16_t(r.left + 5 - gMapManager.cameraX / kFixedOne);
        counterY = int16_t(r.top + 10 - gMapManager.cameraY / kFixedOne);
        x = ((r.left + r.right) / 2) * kFixedOne;
        y = r.top * kFixedOne;
    }
    madeInCamera = gMapManager.camera;
    path = gMapManager.path;
    level = gMapManager.level;
    if (!button || !InitAnimation(kButtonSet, 19, 11, button, 1, 1)) {
        flags |= ObjectFlag::Dead;
        return;
    }
    anim.layer = 23;
    renderFlags &= int16_t(~kRenderTintByShadowZones);
    anim.flags |= AnimFlag::Visible;
}

BrewMachine::~BrewMachine()
{
    font.Release();
    sheet.Free();
    MapRecord_SetState(recordId, -1, 0, 0);
}

// Returning the count from before the take lets the caller tell success from failure: 0 means
// there was nothing to take.
int16_t BrewMachine::TakeBrew(int16_t take)
{
    const int16_t before = brewsLeft;
    if (take && brewsLeft > 0) {
        --brewsLeft;
    }
    return before;
}

void BrewMachine::Update()
{
    if (MapRecord r = OwnRecord(recordId)) {
        // An empty machine stores kBrewStateEmpty, not 0, because 0 would read back as never used
        // and refill the counter from initialBrews.
        r.SetState(brewsLeft > 0 ? uint8_t(brewsLeft) : kBrewStateEmpty);
    }
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
}

void BrewMachine::Render(uint32_t* orderingTable)
{
    // The counter position was worked out against the camera at construction, so it holds only
    // while that camera is shown.
    if (orderingTable && gMapManager.camera == madeInCamera) {
        char text[8];
        // Clamped to 0-99 so that two digits are enough; 5 prints as 05.
        std::snprintf(text, sizeof text, "%02d", int(brewsLeft < 0 ? 0 : brewsLeft > 99 ? 99 : brewsLeft));
        font.DrawText(orderingTable, text, counterX, counterY, 0, 0, 0, kTextLayer, 127, 127, 127, 0, kFixedOne, 640,
                      Lcd_Jitter());
    }
    AnimatedObject::Render(orderingTable);
}

int16_t BrewMachine_Count(GameObject* machine, int16_t take)
{
    auto* m = dynamic_cast<BrewMachine*>(machine);
    return m ? m->TakeBrew(take) : int16_t(0);
}
