// The crawling Grel's wall button: pressed by Press, acted on in the next update.
#include "mechanisms/CrawlingGrelButton.h"

#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/records/CrawlingGrelButtonRecord.h"

namespace {

// Turns a press into a switch operation one update later. Press only latches the request and shows
// the pressed animation; Update then clicks, posts the noises, operates the switch and clears the
// latch. The sound that follows depends on what the switch did, not on the press itself.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kIdleSet = 408;
constexpr int32_t kPressedSet = 420;

} // namespace

ButtonSound CrawlingGrelButton_Sound(int16_t kind)
{
    switch (kind) {
    case 1:
        return {11, 25, 95};
    case 2:
        return {SfxId::MetalClank, 15, 75};
    case 3:
        return {49, 25, 35};
    case 4:
        return {SfxId::ElectricHum, 25, 35};
    case 5:
        return {SfxId::LiftStop, 25, 35};
    default:
        return {-1, 0, 0};
    }
}

CrawlingGrelButton::CrawlingGrelButton(MapRecord record, MapRecordId recordId_) : AnimatedObject(0)
{
    const CrawlingGrelButtonRecord r = RecordLayout_Read<CrawlingGrelButtonRecord>(record);
    type = uint16_t(ObjectType::CrawlingGrelButton);
    originalId = int32_t(recordId_);
    recordId = recordId_;
    flags |= ObjectFlag::UpdateEnabled;
    switchId = r.switchId;
    switchOp = r.switchOp;
    onSound = r.onSound;
    offSound = r.offSound;
    // Adding 1 turns the record's value into the two side bits: 0 becomes 1 (right), 1 becomes 2
    // (left) and 2 becomes 3 (both).
    panBits = uint16_t(r.pan + 1);
    if (r.scale == 1) {
        scale = 0x8000;
        layer = 0;
    }
    if (!InitAnimation(kIdleSet, 25, 12, ResourceHeap_Find(kAnim, 1057, 1, 0), 1, 1)) {
        return;
    }
    anim.layer = r.scale == 1 ? 6 : 25;
    const MapRect rect = record.rect();
    x = (rect.left + (rect.right - rect.left) / 2) * 65536;
    y = rect.bottom * 65536;
}

CrawlingGrelButton::~CrawlingGrelButton()
{
    MapRecord_SetState(recordId, -1, 0, 0);
}

// The latch makes repeated presses before the next update count as one, so the switch is not
// operated twice.
int16_t CrawlingGrelButton::Press()
{
    if (pressed) {
        return 0;
    }
    pressed = 1;
    anim.SetAnimation(kPressedSet, nullptr);
    return 1;
}

void CrawlingGrelButton::Update()
{
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    if (!pressed) {
        return;
    }
    Sfx_Play(63, 0, 0x10000);
    EventBoard_Post(Event::Noise, this);
    EventBoard_Post(Event::SuspiciousNoise, this);
    // The switch is read on both sides of the operation, because an operation may leave it as it
    // was, and then no on or off sound is due.
    const int32_t before = SwitchTable_Get(switchId);
    SwitchTable_Operate(switchId, switchOp);
    const int32_t after = SwitchTable_Get(switchId);
    if (after != before) {
        const ButtonSound s = CrawlingGrelButton_Sound(after != 0 ? onSound : offSound);
        if (s.sfx >= 0) {
            // Both sides get the quiet volume and a set bit adds the loud part. Kind 3 with
            // panBits 1 plays 25 on the left and 35 + 25 = 60 on the right.
            Sfx_PlayStereo(s.sfx, int16_t((panBits & 2) * s.loud + s.quiet), int16_t((panBits & 1) * s.loud + s.quiet),
                           scale);
        }
    }
    // Cleared last, which lets Press take the next press.
    pressed = 0;
    anim.SetAnimation(kIdleSet, nullptr);
}
