// A teleporter: when its switch changes while the controlled character stands on its record, he burns away in a
// palette flash and sparks and is carried to the teleporter record with the matching id in another camera, path
// or level, where he appears in sparks again, taking that record's scale.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

class Creature;

enum class TeleporterState : int16_t {
    Waiting = 0,
    Leaving = 1,
    Arriving = 2,
    Landed = 4,
};

class Teleporter : public GameObject
{
public:
    Teleporter(MapRecord record, MapRecordId id);
    // Clears the record's marks; a trip cut short gives the character back, seen and no longer teleporting.
    ~Teleporter() override;

    void Update() override;
    void OnCameraChange() override;

    // The seven bursts of sparks around a record's spark centre (16.16).
    static void SparkPattern(int32_t x, int32_t y, bool half);
    // The map exit transition kind of a record's transition index (0 for a bad index).
    static int16_t TransitionKind(int16_t index);

    int32_t recordId = 0;
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
    int16_t lastSwitch = 0;
    TeleporterState state = TeleporterState::Waiting;
    int16_t leaving = 0;
    int16_t teleporterId = 0;
    int16_t targetId = 0;
    int16_t destinationCamera = 0;
    int16_t destinationPath = 0;
    int16_t destinationLevel = 0;
    int16_t switchId = 0;
    int16_t halfScale = 0;
    int16_t transition = 0;
    int16_t movie = 0;
    int16_t sparkX = 0;
    int16_t sparkY = 0;
    int32_t flashId = -1;
    int16_t burstDone = 0;
    int32_t characterId = -1;

private:
    Creature* Character() const;
    void Wait();
    void Leave();
    void Arrive();
    void Land();
    void GiveBack(Creature* character);
};
