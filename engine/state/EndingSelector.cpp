// The ending selector: waits for switch 100 and the hero's departure, then picks and steps the ending screens.
#include "engine/state/EndingSelector.h"

#include "PSXEmu/ByteReader.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/input/PadBit.h"
#include "engine/input/PadInput.h"
#include "engine/services/MechanismServices.h"
#include "engine/state/Game.h"
#include "engine/state/GameCalls.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"

#include <new>

namespace {

// Runs the ending as a small state machine stepped by Update. State 0 waits for the switch and
// state 1 for the portal's departure; the counts then select state 3, 4 or 5, each showing a
// screen until a button is pressed. State 5 leads through a second screen in state 6, and the
// others go straight to state 2, where nothing more happens. A change to another level ends the
// object, while a quick-save carries its state across a load.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int16_t kEndingLevel = 10;
constexpr int16_t kTransitionMovie = 11;

void MarkDead(GameObject* object)
{
    if (object) {
        object->flags |= ObjectFlag::Dead;
    }
}

bool ConfirmOrBackPressed()
{
    // An active pad index other than 1 reads pad 0, so the array index stays in range.
    const int pad = gActivePadIndex == 1 ? 1 : 0;
    return (gPadInput.pads[pad].pressed & (PadBit::MenuConfirm | PadBit::MenuBack)) != 0;
}

} // namespace

// Matches on the type word that the constructor sets, which is also what makes the downcast valid.
// A null item ends the list.
EndingSelector* EndingSelector::GetInstance()
{
    const int16_t count = gObjectList ? gObjectList->count : 0;
    for (int16_t i = 0; i < count; ++i) {
        auto* object = static_cast<GameObject*>(gObjectList->items[i]);
        if (!object) {
            break;
        }
        if (object->type == uint16_t(ObjectType::EndingSelector)) {
            return static_cast<EndingSelector*>(object);
        }
    }
    return new (std::nothrow) EndingSelector();
}

EndingSelector::EndingSelector() : GameObject(1, 0)
{
    type = uint16_t(ObjectType::EndingSelector);
    state = 0;
    AttachResource(kAnim, kEndingSelectorAnimId);
}

// The rescued count splits into three bands: below 150, 150 to 299, and 300 or more. Only the
// lowest band looks at the kills: 149 rescued with 255 killed requests camera 15, with 254 killed
// camera 16. Both lead to state 3.
void EndingSelector::ChooseEnding()
{
    if (gTessuksRescued < 150) {
        gVisitedOssuvale = gVisitedBarracks = gVisitedYalloEnder = 0;
        if (gTessuksKilled >= 255) {
            gHeroInvulnerable = 1;
            gMapManager.RequestChange(kEndingLevel, 1, 15, kTransitionMovie, 18, 0);
        } else {
            gHeroInvulnerable = 0;
            gMapManager.RequestChange(kEndingLevel, 1, 16, kTransitionMovie, 18, 0);
            // The counts fall back to their copies only after both comparisons have used them.
            gTessuksRescued = gTessuksRescuedCopy;
            gTessuksKilled = gTessuksKilledCopy;
        }
        state = 3;
        return;
    }
    gHeroInvulnerable = 0;
    // Game_ResetCounters reloads the counts from these copies, so after this ending the next reset
    // starts from zero.
    gTessuksRescuedCopy = 0;
    gTessuksKilledCopy = 0;
    if (gUpdateLastObject) {
        MarkDead(gUpdateLastObject);
        // The pointer is dropped together with the object, so nothing reaches the dead object
        // through it.
        gUpdateLastObject = nullptr;
    }
    if (gTessuksRescued >= 300) {
        gMapManager.RequestChange(kEndingLevel, 1, 17, kTransitionMovie, 17, 0);
        state = 5;
    } else {
        gMapManager.RequestChange(kEndingLevel, 1, 18, kTransitionMovie, 17, 0);
        state = 4;
    }
}

void EndingSelector::Update()
{
    // The event only marks the object; the switch below still runs in this call.
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    switch (state) {
    case 0:
        if (SwitchTable_Get(kEndingSwitch) != 0) {
            state = 1;
        }
        break;
    case 1: {
        // Only a bird portal whose departure has begun counts; an id that names another object does not.
        if (gHero == kNoHero || !gObjectIds) {
            break;
        }
        GameObject* portal = gObjectIds->Find(GameCall_HeroPortalId());
        // The tests run in order: the portal must exist and have the right type before its fields
        // are asked for, and the service must be set before it is called.
        PortalFields fields{};
        if (!portal || portal->type != uint16_t(ObjectType::BirdPortal) || !gMechanismServices.portalFields ||
            !gMechanismServices.portalFields(portal, &fields) || fields.state != 10) {
            break;
        }
        const int32_t alarmId = GameCall_ActiveAlarmId();
        if (alarmId != -1) {
            MarkDead(gObjectIds->Find(alarmId));
        }
        MarkDead(portal);
        MarkDead(reinterpret_cast<GameObject*>(gHero));
        // Alarm, portal and hero are marked dead before the change is requested.
        ChooseEnding();
        break;
    }
    case 3:
    case 4:
    case 5:
    case 6:
        if (!ConfirmOrBackPressed()) {
            break;
        }
        // The chain handles one state per press: a press in state 5 sets state 6, whose own branch
        // waits for another press.
        if (state == 3) {
            gMapManager.RequestChange(5, 1, 1, 0, 0, 0);
            state = 2;
        } else if (state == 4) {
            gMapManager.RequestChange(16, 1, 1, 0, 0, 0);
            state = 2;
        } else if (state == 5) {
            gMapManager.RequestChange(kEndingLevel, 1, 20, 0, 0, 0);
            state = 6;
        } else {
            gMapManager.RequestChange(16, 2, 1, 0, 0, 0);
            gMapManager.purgeAnimations = 1;
            state = 2;
        }
        break;
    default:
        break;
    }
}

// If the switch stayed set, a later selector would leave state 0 on its first update.
void EndingSelector::OnCameraChange()
{
    if (state != 0 && gTessuksRescued < 150) {
        SwitchTable_Set(kEndingSwitch, 0);
    }
    if (gMapManager.nextLevel != gMapManager.level) {
        flags |= ObjectFlag::Dead;
    }
}

// Bytes 2-3 and 14-15 are left as the buffer had them. The frame is stored relative to the
// counter: frame 1000 at counter 1200 is written as -200, and gives 1000 again once the load has
// put the counter back to 1200.
int32_t EndingSelector::WriteSaveRecord(uint8_t* buffer)
{
    StoreLE16(buffer + 0, uint16_t(ObjectType::EndingSelector));
    StoreLE32(buffer + 4, uint32_t(originalId));
    StoreLE32(buffer + 8, uint32_t(frame) - uint32_t(gFrameCounter));
    StoreLE16(buffer + 12, uint16_t(state));
    return kEndingSelectorRecordSize;
}

// The record size is returned even on failure, because QuikSave_RestoreObjects stops at any other
// value and would then skip the remaining objects and the map record states.
int32_t EndingSelector_Restore(const uint8_t* record, size_t size)
{
    ByteReader r(record, size);
    r.Seek(4);
    const int32_t originalId = r.S32();
    const int32_t frameOffset = r.S32();
    const int16_t savedState = r.S16();
    if (!r.Ok()) {
        return kEndingSelectorRecordSize; // a short record restores nothing
    }
    auto* selector = new (std::nothrow) EndingSelector();
    if (!selector) {
        return kEndingSelectorRecordSize;
    }
    selector->originalId = originalId;
    // Frame numbers wrap: the saved offset is outside data and may be anything.
    selector->frame = int32_t(uint32_t(frameOffset) + uint32_t(gFrameCounter));
    // A value outside the handled states falls into the default case of Update and does nothing.
    selector->state = savedState;
    return kEndingSelectorRecordSize;
}
