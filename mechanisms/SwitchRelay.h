// A switch relay: toggles up to four switches a while after its input leaves the value it had when the relay was
// made, and again a while after the input comes back.
#pragma once

#include "engine/world/MapRecordObject.h"

#include <cstddef>

inline constexpr int32_t kSwitchRelayRecordSize = 16;

class SwitchRelay : public MapRecordObject
{
public:
    SwitchRelay(MapRecord record, MapRecordId id);

    void Update() override;
    void OnCameraChange() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;

    int16_t inputSwitchId = 0;
    int16_t state = 0; // 0 armed, 1 firing, 2 fired, 3 firing back
    int16_t outputs[4] = {0, 0, 0, 0};
    int32_t timer = 0;
    int32_t delay = 0;
    int16_t armedValue = 0;

private:
    void ToggleOutputs() const;
};

// Quick-load restore: the relay made again from its record with the saved state, timer and armed value.
int32_t SwitchRelay_Restore(const uint8_t* record, size_t size);
