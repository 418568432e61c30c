// The collapse countdown: an unseen frame counter that ticks every second and sets off the level's rock fall
// when it runs out. It lives within one level and path and is kept in quick saves.
#pragma once

#include "engine/core/GameObject.h"

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kCollapseCountdownRecordSize = 8;

class CollapseCountdown : public GameObject
{
public:
    explicit CollapseCountdown(int32_t frames);
    ~CollapseCountdown() override;

    void Update() override;
    void OnCameraChange() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
};

// The running countdown, or one made with that many frames; null when memory runs out.
CollapseCountdown* CollapseCountdown_Start(int32_t frames);
// Rebuilds the countdown of a quick-save record; returns the record's size.
int32_t CollapseCountdown_Restore(const uint8_t* record, size_t size);

// Frames left of the running countdown (0 while none runs).
extern int32_t gCollapseFramesLeft;
extern CollapseCountdown* gCollapseCountdown;
