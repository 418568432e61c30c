// The single music controller: each level's background pieces in timed phases and one requested mood piece,
// with one owner per mood, locks and decay, on a clock of 30 ticks a second.
#pragma once

#include <cstdint>

#include "engine/core/GameObject.h"

enum class MusicMood : int16_t {
    None = 0,
    Silence = 2,
    Mystery = 3,
    Tension = 4,
    BeastAlert = 5,
    BeastHunt = 6,
    BeastAttack = 7,
    Chase = 8,
    Possession = 9,
    Negative = 10,
    Death = 11,
    Positive = 12,
    PositiveSoft = 13,
};

struct MusicFlag
{
    enum : uint16_t {
        Enabled = 0x01,
        CheckLevel = 0x02,
        Locked = 0x04,
        RestartBackground = 0x08,
        BackgroundOn = 0x10,
        MoodChanged = 0x20,
        KeepPhases = 0x40,
    };
};

inline constexpr int32_t kMusicMoodDecayTicks = 160;

class MusicController : public GameObject
{
public:
    MusicController();
    ~MusicController() override; // stops the mood piece

    void Update() override;
    void OnCameraChange() override; // the controller survives every change; it checks the level next update

    void Request(int16_t mood, GameObject* owner, int16_t lock, int16_t restart);
    int16_t GetState(int16_t* backgroundRow, int16_t* moodRow, int32_t* ticksLeft);
    void FadeTo(int16_t volume, int16_t ticks = 0);
    void Enable(int16_t on);
    void StepFade();
    void StartMood();
    void UpdateBackground();

    int16_t backgroundVolume = 100;
    int16_t stingerVolume = 127;
    int16_t level = -1;
    int32_t ownerId = -1;
    int16_t backgroundRow = -1;
    int32_t nextPieceTime = 0;
    int32_t phaseStart = 0;
    int16_t moodRow = -1;
    int16_t mood = 0;
    int32_t moodEnd = 0;
    int32_t lastRequest = 0;
    int16_t fadeState = 0; // 0 stopped, 1 playing, 2 stop pending, 3 volume change pending
    int16_t volume = 0;
    int16_t targetVolume = 0;
    uint16_t musicFlags =
        MusicFlag::Enabled | MusicFlag::CheckLevel | MusicFlag::RestartBackground | MusicFlag::BackgroundOn;

private:
    void SetFlag(uint16_t flag, bool on);
};

extern MusicController* gMusicController;
extern uint32_t gMusicClockStart;
extern int32_t gMusicClock;

// 1 when the controller was made (music off until Sound_ResumeAll), 0 when one exists or it could not be made.
int16_t Music_Create();
// Marks the controller dead and forgets it; the frame loop deletes it.
void Music_Destroy();
void Music_ResetClock();
int32_t Music_UpdateClock();
void Music_Request(int16_t mood, GameObject* owner, int16_t lock, int16_t restart);
inline void Music_Request(MusicMood mood, GameObject* owner, int16_t lock, int16_t restart)
{
    Music_Request(int16_t(mood), owner, lock, restart);
}
// The current mood, or -1 without a controller.
int16_t Music_GetState(int16_t* backgroundRow, int16_t* moodRow, int32_t* ticksLeft);
void Music_FadeTo(int16_t volume, int16_t ticks);
void Music_Enable(int16_t on);
