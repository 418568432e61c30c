// The secret door: greet, listen for "hey!", reply, listen for "do it!", then open, refuse or raise the alarm.
#include "mechanisms/SecretDoor.h"

#include "creatures/morbath/Morbath.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SpokenWord.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/records/SecretDoorRecord.h"
#include "mechanisms/SecurityDoor.h"

namespace {

// Holds a spoken exchange of two passwords as a state machine that Update steps. A single timer,
// kept as a frame number, serves all states: a delay in some, a deadline while listening, and an
// exact frame for the final actions. Presence in the rectangle and the newest word are sampled
// before the switch, through the panel helpers shared with the security door. Both failure paths
// and a finished visit lead back to Idle, which decides whether to show the panel and greet again.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr int32_t kIdleSet = 1512;
constexpr int32_t kTalkSet = 1528;
constexpr int16_t kHey = int16_t(SpokenWord::MorbathHey);
constexpr int16_t kDoIt = int16_t(SpokenWord::MorbathDoIt);

} // namespace

SecretDoor::SecretDoor(MapRecord record, MapRecordId recordId_) : AnimatedObject(0)
{
    const SecretDoorRecord r = RecordLayout_Read<SecretDoorRecord>(record);
    type = uint16_t(ObjectType::SecretDoor);
    originalId = int32_t(recordId_);
    recordId = recordId_;
    flags |= ObjectFlag::UpdateEnabled;
    answerSwitchId = r.answerSwitchId;
    alarmSwitchId = r.alarmSwitchId;
    rect = record.rect();
    // In this record 0 means half size on the far layer; the security door's record uses 1 for
    // that.
    if (r.scale == 0) {
        scale = 0x8000;
        layer = 0;
    }
    if (!InitAnimation(kIdleSet, 70, 19, ResourceHeap_Find(kAnim, 6027, 1, 0), 1, 1)) {
        return;
    }
    anim.layer = 22;
    anim.flags &= uint16_t(~AnimFlag::Visible);
    SpeakerPanel_Place(this, rect, r.panelX, r.panelY);
    // The record holds the state plus one, leaving 0 for nothing remembered: 2 gives Done, while
    // 10 would give 9, past Alarm, and falls back to Idle.
    state = record.state() == 0 ? SecretDoorState::Idle : SecretDoorState(record.state() - 1);
    if (state > SecretDoorState::Alarm) {
        state = SecretDoorState::Idle;
    }
    // A door restored as Done keeps timer 0, so its success chime, tied to an exact frame, is not
    // set up again.
    if (state != SecretDoorState::Done) {
        timer = gFrameCounter + 10;
    }
}

SecretDoor::~SecretDoor()
{
    MapRecord_SetState(recordId, -1, 0, 0);
}

void SecretDoor::Say(int16_t voice)
{
    Morbath_PlayVoice(uint8_t(voice), 127, -200, nullptr);
    anim.SetAnimation(kTalkSet, nullptr);
}

void SecretDoor::Update()
{
    using S = SecretDoorState;
    if (EventBoard_Get(Event::Reset)) {
        flags |= ObjectFlag::Dead;
    }
    const int32_t now = gFrameCounter;
    const bool passed = now > timer;
    bool changed = false;
    // Read in every state, so lastSeen keeps up and a word spoken during Reply is not taken as new
    // in Listen2.
    const int16_t heard = SpeakerPanel_HeardWord(&lastSeen, &changed);
    // Without a new word the helper gives -1 or -2; both become -1 here, so the tests below react
    // once to each word.
    const int16_t word = changed ? heard : int16_t(-1);
    const bool inside = SpeakerPanel_CharacterInside(rect);
    switch (state) {
    case S::Idle:
        if (passed) {
            if (inside) {
                anim.flags |= AnimFlag::Visible;
                state = S::Greet;
            } else {
                anim.flags &= uint16_t(~AnimFlag::Visible);
            }
        }
        break;
    case S::Done:
        if (now == timer) {
            Sound_PlaySequenceStereo(SeqId::Positive1, 1, 127, 127);
        } else if (now > timer && !inside) {
            // Waits for the character to leave, or the greeting would start again in the same
            // visit.
            state = S::Idle;
        }
        break;
    case S::Greet:
        Say(0);
        state = S::Listen1;
        timer = now + 150;
        break;
    case S::Listen1:
        if (!inside) {
            state = S::Idle;
            // A timer already in the past lets Idle act on the next update and hide the panel.
            timer = now - 1;
        } else if (word == kHey) {
            state = S::Reply;
            timer = now + 30;
        } else if (word >= 0 && word < kHey) {
            state = S::Alarm;
            timer = now + 30;
        } else if (passed) {
            state = S::Idle;
        }
        break;
    case S::Reply:
        if (passed) {
            Say(11);
            state = S::Listen2;
            timer = now + 60;
        }
        break;
    case S::Listen2:
        if (!inside) {
            state = S::Idle;
            timer = now - 1;
        } else if (word == kDoIt) {
            state = S::Open;
            timer = now + 30;
        } else if (word >= 0 && word < kHey) {
            state = S::Alarm;
            timer = now + 30;
        } else if (word >= kHey || passed) {
            state = S::Refuse;
            timer = now + 15;
        }
        break;
    case S::Open:
        // The exact match fires once and is the only way out of this state, so Update has to run
        // on that very frame.
        if (now == timer) {
            Sfx_PlayPitched(88, 127, -700, 0x10000);
            Say(7);
            SwitchTable_Operate(answerSwitchId, int16_t(SwitchOp::Toggle));
            state = S::Done;
            timer = now + 15;
        }
        break;
    case S::Refuse:
        if (now == timer) {
            Say(5);
            state = S::Idle;
            // Idle does nothing until these 90 frames have passed, so the panel stays lit and
            // silent before it greets again.
            timer = now + 90;
        }
        break;
    case S::Alarm:
        if (now == timer) {
            Say(5);
            SwitchTable_Operate(alarmSwitchId, int16_t(SwitchOp::On));
            state = S::Idle;
            timer = now + 90;
        }
        break;
    }
}
