// A music request made from a map record (a zone the controlled character enters, or a timed request) or by
// code; it renews its mood until its time is up.
#pragma once

#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"

struct MusicTriggerFlag
{
    enum : uint16_t {
        ZoneMode = 0x1,
        Requested = 0x2,
        Lock = 0x4,
    };
};

inline constexpr int kMusicTriggerKindCount = 7;

class MusicTrigger : public GameObject
{
public:
    // From a map record: the header's rectangle is the zone; kind at +16, mode at +18, frames at +20.
    MusicTrigger(MapRecord record, MapRecordId recordIdValue);
    // Made by code; the third value is not read (every caller's request is made at once).
    MusicTrigger(int16_t kind, int16_t mode, int16_t unused, int16_t frames);
    // A locking trigger gives the music back.
    ~MusicTrigger() override;

    void Update() override;
    // Ends when the coming level is another one.
    void OnCameraChange() override;
    // Mood, duration and lock from the kind; mode 0 waits the frames before the first update, 1 is zone mode.
    void SetKind(int16_t kind, int16_t mode, int16_t frames);

    int32_t recordId = -1;
    uint16_t triggerFlags = 0;
    int16_t mood = 0;
    int32_t frames = 0; // the duration, then the end frame
    MapRect zone{0, 0, 0, 0};
};
