// The door of a Door map record: start state from its switch, the open and close animations with their clank,
// the combination kinds, the hub doors of the depot level, and the hero arriving through it.
#include "mechanisms/Door.h"

#include "engine/core/EventBoard.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/MusicTrigger.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/QuikSave.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/Grid.h"
#include "engine/world/PathData.h"
#include "engine/world/records/DoorRecord.h"
#include "hero/Kiv.h"

#include <new>

namespace {

// Runs a door that follows a switch. The constructor settles the switch and the start state, then
// finds the art and the position; Update moves the door through Open, Closing, Closed and Opening
// whenever WantsClosed disagrees with the state. With openWhenOn 1 the door is open while the
// switch is on, with 0 while it is off. Combination kinds first derive that switch from their
// inputs, and a hero passing through a door suspends all of this.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int16_t kDepotLevel = 5;
constexpr int16_t kLevelCount = 17;

// Indexed by level number. The zero row at the end also serves numbers out of range, and its
// closingSet of 0 makes the constructor give up the door.
constexpr DoorArtRow kDoorArt[kLevelCount] = {
    {8692, 8704, 77, 69}, {8692, 8704, 77, 69}, {5436, 5448, 67, 62}, {5436, 5448, 67, 62}, {5436, 5448, 67, 62},
    {7636, 7648, 62, 70}, {5652, 5664, 56, 62}, {5436, 5448, 67, 62}, {6304, 6316, 59, 58}, {6224, 6236, 54, 71},
    {6224, 6236, 54, 71}, {5436, 5448, 67, 62}, {7636, 7648, 62, 70}, {5652, 5664, 56, 62}, {6304, 6316, 59, 58},
    {8692, 8704, 77, 69}, {0, 0, 0, 0},
};
constexpr DoorArtRow kArea108Art{6604, 6616, 51, 62};

// The output is written only when the result is true, so callers set it beforehand.
bool HeroInDoorMotion(int16_t* targetDoorId)
{
    const Kiv* hero = Kiv_Get();
    if (!hero || (hero->currentMotion != KivMotion::DoorEnter && hero->currentMotion != KivMotion::DoorExit)) {
        return false;
    }
    *targetDoorId = hero->travelWellId;
    return true;
}

// Runs before the constructor reads the door's switch, so both the switches set here and the
// changed openWhenOn count for the start state.
void ApplyHubFlags(int16_t doorId, int16_t* openWhenOn)
{
    switch (doorId) {
    case 30000:
        if (gVisitedOssuvale) {
            *openWhenOn = 1;
        }
        break;
    case 30001:
    case 30004:
        if (gVisitedBarracks) {
            *openWhenOn = 1;
        }
        break;
    case 30002:
        if (gVisitedOssuvale) {
            SwitchTable_Set(255, 1);
        }
        if (gVisitedBarracks) {
            SwitchTable_Set(254, 1);
        }
        // Comes after the two tests above on purpose: this visit turns both switches off again,
        // whatever they have just set.
        if (gVisitedYalloEnder) {
            SwitchTable_Set(255, 0);
            SwitchTable_Set(254, 0);
        }
        break;
    case 30003:
        if (gVisitedOssuvale && gVisitedBarracks && gVisitedYalloEnder) {
            *openWhenOn = 0;
        }
        if (gVisitedOssuvale) {
            SwitchTable_Set(250, 1);
        }
        if (gVisitedBarracks) {
            SwitchTable_Set(251, 1);
        }
        if (gVisitedYalloEnder) {
            SwitchTable_Set(253, 1);
        }
        break;
    default:
        break;
    }
}

} // namespace

DoorArtRow Door_ArtRow(int16_t forLevel, int16_t areaId)
{
    if (areaId == 108) {
        return kArea108Art;
    }
    if (forLevel < 0 || forLevel >= kLevelCount) {
        return kDoorArt[kLevelCount - 1];
    }
    return kDoorArt[forLevel];
}

Door::Door(MapRecord record, MapRecordId recordId_)
{
    const DoorRecord r = RecordLayout_Read<DoorRecord>(record);
    type = uint16_t(ObjectType::Door);
    originalId = int32_t(recordId_);
    flags |= ObjectFlag::UpdateEnabled;
    recordId = recordId_;
    kind = DoorKind(r.kind);
    // A state left in the record by Close makes a closeBehind door come back with openWhenOn 1, so
    // it is still shut while its switch is off.
    openWhenOn = (r.closeBehind && record.state()) ? 1 : r.openWhenOn;
    switchId = r.switchId == 1 ? 0 : r.switchId;
    doorId = r.doorId;

    if (gMapManager.level == kDepotLevel && doorId >= 30000 && doorId <= 30004) {
        ApplyHubFlags(doorId, &openWhenOn);
    }
    if (kind == DoorKind::Combination || kind == DoorKind::CombinationAtOnce) {
        for (int i = 0; i < 8; ++i) {
            inputSwitches[i] = r.inputSwitches[size_t(i)];
        }
        if (kind == DoorKind::CombinationAtOnce) {
            // Operating the switch now lets the start state below see the result; a plain
            // Combination door leaves this to its first Update.
            SwitchTable_Operate(switchId, int16_t(AllInputsOn() ? SwitchOp::On : SwitchOp::Off));
        }
    }

    const int32_t value = SwitchTable_Get(switchId);
    state = ((value == 1 && openWhenOn == 0) || (value == 0 && openWhenOn == 1)) ? DoorState::Closed : DoorState::Open;
    int16_t target = 0;
    // The hero is arriving through this very door, so it starts open instead of shut in front of
    // him. Update can close it once his motion is over.
    if (state == DoorState::Closed && HeroInDoorMotion(&target) && target == doorId) {
        state = DoorState::Open;
    }

    art_ = Door_ArtRow(gMapManager.level, gMapManager.areaId);
    ResourceHandle h = ResourceHeap_Find(kAnim, 2012, 1, 0);
    if (!h || art_.closingSet == 0 ||
        !InitAnimation(state == DoorState::Closed ? art_.closedSet : art_.closingSet, art_.width, art_.height, h, 1,
                       1)) {
        flags |= ObjectFlag::Dead;
        ClearDrawableFlag();
        return;
    }

    if (r.scale == 0) {
        scale = kFixedOne;
        layer = 1;
        anim.layer = 25;
    } else if (r.scale == 1) {
        scale = kFixedOne / 2;
        layer = 0;
        anim.layer = 6;
    }

    const MapRect rect = record.rect();
    const int32_t midX = (rect.left + (rect.right - rect.left) / 2) << 16;
    CollisionLine* hit = nullptr;
    Fixed16 hitX, hitY;
    // The ray goes straight down the middle of the record to find the floor, with a separate line
    // mask for each layer.
    if (gCollisionLines &&
        gCollisionLines->Raycast(Fx16(midX), Fx16(Units(rect.top)), Fx16(midX), Fx16(Units(rect.bottom)), &hit, &hitX,
                                 &hitY, layer == 1 ? 15u : 240u)) {
        // Raised 12 units above the floor at full scale, 6 at half scale.
        y = hitY.raw() - Math_FixedMul(12 * kFixedOne, scale);
        x = Grid_SnapX(scale, hitX.raw() >> 16) << 16;
    } else {
        // With no line under the record, a fixed offset from its corner stands in for the floor.
        x = (rect.left + 12) << 16;
        y = (rect.top + 24) << 16;
    }
    x += r.offsetX << 16;
    y += r.offsetY << 16;
    const int16_t lvl = gMapManager.level;
    // A correction for these levels' doors, scaled like the rest: 14 units become 7 at half scale.
    // Area 108 is left out because it has its own art whatever the level.
    if ((lvl == 6 || lvl == 13) && gMapManager.areaId != 108) {
        y += Math_FixedMul(14 * kFixedOne, scale);
    } else if (lvl == 8 || lvl == 14) {
        y += Math_FixedMul(10 * kFixedOne, scale);
    }

    if (state == DoorState::Open) {
        anim.flags &= uint16_t(~AnimFlag::Visible);
    }
    // The animation stands still until Update turns it on, so a closed door does not play its
    // frames at the start.
    anim.flags &= uint16_t(~AnimFlag::Animate);
    renderFlags |= kRenderFlashBeforeMovie;
}

Door::~Door()
{
    MapRecord_SetState(recordId, -1, 0, 0);
}

bool Door::AllInputsOn() const
{
    for (int16_t input : inputSwitches) {
        if (SwitchTable_Get(input) == 0) {
            return false;
        }
    }
    return true;
}

// Compares with non-zero, so a switch value above 1 counts as on.
bool Door::WantsClosed() const
{
    const int32_t value = SwitchTable_Get(switchId);
    return (value != 0 && openWhenOn == 0) || (value == 0 && openWhenOn == 1);
}

void Door::Clank() const
{
    // A combination door clanks at 60 even at full scale.
    const int16_t volume = (kind == DoorKind::Normal && scale == kFixedOne) ? 90 : 60;
    Sfx_PlayPitched(SfxId::MetalClank, volume, 900, kFixedOne);
    Sfx_PlayPitched(SfxId::MetalClank, volume, 0, kFixedOne);
}

void Door::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    int16_t target = 0;
    // While the hero is in a door motion, this door does nothing else; the one he is using is
    // opened at once, without animation or clank.
    if (HeroInDoorMotion(&target)) {
        if (state == DoorState::Closed && doorId == target) {
            state = DoorState::Open;
            anim.flags &= uint16_t(~AnimFlag::Visible);
        }
        return;
    }
    // The first update outside a door motion drops the number, so a later door motion no longer
    // forces this door open by its id.
    doorId = -1;

    if (kind == DoorKind::Combination || kind == DoorKind::CombinationAtOnce) {
        if (AllInputsOn()) {
            // The switch is tested before it is turned on below, so the jingle plays on the change
            // to on and not in each update while the inputs stay on.
            if (SwitchTable_Get(switchId) == 0 && kind == DoorKind::Combination) {
                Sound_PlaySequenceStereo(SeqId::Positive9, 1, 127, 127);
                new (std::nothrow) MusicTrigger(5, 0, 0, 0);
            }
            SwitchTable_Operate(switchId, int16_t(SwitchOp::On));
        } else {
            // One input going off is enough to turn the result off again, and the door follows it.
            SwitchTable_Operate(switchId, int16_t(SwitchOp::Off));
        }
    }

    switch (state) {
    case DoorState::Open:
        anim.flags &= uint16_t(~AnimFlag::Visible);
        if (WantsClosed()) {
            state = DoorState::Closing;
            anim.SetAnimation(art_.closingSet, nullptr);
            anim.flags |= AnimFlag::Visible;
        }
        break;
    case DoorState::Closed:
        anim.flags |= AnimFlag::Visible | AnimFlag::Animate;
        if (!WantsClosed()) {
            state = DoorState::Opening;
            // Opening has no set of its own: the closing frames are played backwards, starting
            // from the end.
            anim.SetAnimation(art_.closingSet, nullptr);
            // The next step shows frame 3, then the frames run back to 0.
            anim.frameIndex = 4;
            anim.delayCount = 1;
            anim.state |= AnimState::Reverse;
            anim.flags |= AnimFlag::Visible;
            Clank();
        }
        break;
    case DoorState::Opening:
        anim.flags |= AnimFlag::Visible | AnimFlag::Animate;
        // The same flag ends both movements, although this one runs in reverse.
        if (anim.state & AnimState::LastFrame) {
            state = DoorState::Open;
        }
        break;
    case DoorState::Closing:
        anim.flags |= AnimFlag::Visible | AnimFlag::Animate;
        if (anim.state & AnimState::LastFrame) {
            state = DoorState::Closed;
            Clank();
        }
        break;
    }
}

void Door::Close()
{
    if (state == DoorState::Closed) {
        return;
    }
    // Together with the Closing state this keeps the door shut while its switch is off; a switch
    // that is on would open it again after it has closed.
    openWhenOn = 1;
    state = DoorState::Closing;
    if (gPathData) {
        MapRecord record = gPathData->RecordFromId(recordId);
        if (record) {
            // This is the state the constructor reads for a closeBehind door, so the closing
            // outlasts this object.
            record.SetState(1);
        }
    }
}
