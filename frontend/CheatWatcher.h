// Watches the active pad for the secret button sequences, entered one press a frame with the run button held:
// two on the start level's main menu open the full movie list or the level list, one inside a level skips to
// the next level through its level-skip save.
#pragma once

#include "engine/core/GameObject.h"

#include <cstdint>

struct CheatSequence
{
    uint32_t levelMask; // bit n: active in level n
    int32_t length;
    uint16_t sequence[8];
    int16_t progress;
    void (*handler)();
};

inline constexpr int kCheatSequenceCount = 3;
extern CheatSequence gCheatSequences[kCheatSequenceCount];

class CheatWatcher : public GameObject
{
public:
    CheatWatcher();
    ~CheatWatcher() override;

    void Update() override;
    void OnCameraChange() override {}

    int16_t sequencePosition = 0;
};

// Loads "NXTP%04d.SAV" named by the save block's world record and starts it as a quick load. False, with
// nothing deleted, when the file or its block is missing or bad.
bool Cheat_LevelSkip();
