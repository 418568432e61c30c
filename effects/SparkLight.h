// A faulty electric fitting that spits coloured sparks at random while its switch is on, and on a steady beat
// once the gas has been let out. The first light that sparks starts the electric hum, which lasts until that
// light goes. It draws nothing itself: each spark is a spark spray.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

class SparkLight : public GameObject
{
public:
    SparkLight(MapRecord record, MapRecordId id);
    ~SparkLight() override;

    void Update() override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }
    void SilenceSounds() override { StopHum(); }

    int32_t recordId = 0;
    int32_t beatPhase = 0;
    int16_t toggle = 1;
    int16_t switchId = 0;
    uint16_t kind = 0;
    int32_t x = 0;
    int32_t y = 0;

private:
    void Spark();
    void StopHum();
};

// The spark light that started the hum (null when none), and the voices of the hum.
extern SparkLight* gSparkHumOwner;
extern uint32_t gSparkHumVoices;
