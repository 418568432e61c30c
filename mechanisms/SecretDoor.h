// A secret door's speaker panel: greets the controlled character in the Morbath voice and toggles its first
// switch when it hears "hey!" and then "do it!"; a word that no Morbath speaks sets its second switch.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

enum class SecretDoorState : int16_t {
    Idle = 0,
    Done = 1,
    Greet = 2,
    Listen1 = 3,
    Reply = 4,
    Listen2 = 5,
    Open = 6,
    Refuse = 7,
    Alarm = 8,
};

class SecretDoor : public AnimatedObject
{
public:
    SecretDoor(MapRecord record, MapRecordId id);
    ~SecretDoor() override;

    void Update() override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    MapRecordId recordId = 0;
    SecretDoorState state = SecretDoorState::Idle;
    int16_t answerSwitchId = 0;
    int16_t alarmSwitchId = 0;
    int32_t lastSeen = -1;
    MapRect rect{};
    int32_t timer = 0;

private:
    void Say(int16_t voice);
};
