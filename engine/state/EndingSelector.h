// The single object that picks the ending when the hero leaves the last level through a bird portal, from the
// numbers of rescued and killed Tessuks, and leads through the ending screens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/GameObject.h"

inline constexpr uint32_t kEndingSelectorAnimId = 349;
inline constexpr int32_t kEndingSelectorRecordSize = 16;
inline constexpr int16_t kEndingSwitch = 100;

class EndingSelector : public GameObject
{
public:
    // The selector of gObjectList, or a new one; null when none exists and the allocation fails.
    static EndingSelector* GetInstance();

    EndingSelector();
    void Update() override;
    // Writes switch 100 back to 0 while a failed ending is under way; survives changes within its level.
    void OnCameraChange() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;

    int32_t frame = 0; // kept through the save record only
    int16_t state = 0; // 0-6

private:
    void ChooseEnding();
};

// Quick-load restore: a new selector from the record; always the record size.
int32_t EndingSelector_Restore(const uint8_t* record, size_t size);
