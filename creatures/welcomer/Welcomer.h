// The welcomer: a rolling robot that patrols a floor with a motion detector, greets what moves with a guard's
// phrase, then chases along the floor and zaps the hero or a worker within reach with lightning. Shots knock it
// back and the eleventh blows it up; blasts, drills, rocks, rolling balls and the mine car blow it up at once.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

#include <cstddef>
#include <cstdint>

class Kiv;

struct WelcomerState
{
    enum : int16_t {
        Patrol = 0,
        Turn = 1,
        Speak = 2,
        Greet = 3,
        Scan = 4,
        Recoil = 5,
        TurnToGreet = 6,
        Fall = 7,
        Count = 8,
    };
};

// Frame sets of 'Anim' 307.
inline constexpr int32_t kWelcomerPatrolSet = 50028;
inline constexpr int32_t kWelcomerTurnSet = 50072;
inline constexpr int32_t kWelcomerSpeakSet = 50104;
inline constexpr int32_t kWelcomerScanSet = 50144;
inline constexpr int32_t kWelcomerFallSet = 50212;
inline constexpr int32_t kWelcomerRecoilSet = 50236;
inline constexpr uint32_t kWelcomerAnimId = 307;

inline constexpr size_t kWelcomerSaveRecordSize = 80;

// What the welcomer calls in classes not linked in yet (the lightning and its detector's beam); an empty slot
// means nothing is made, or the beam stays where it is.
struct WelcomerLinks
{
    // LightningBolt from one 16.16 point to another, of a kind, lasting frames, on an ordering-table layer.
    void (*lightningBolt)(Fixed16 x1, Fixed16 y1, Fixed16 x2, Fixed16 y2, int16_t kind, int16_t frames,
                          int16_t layer);
    // The x (16.16) of the carried MotionDetector's beam, and setting it.
    Fixed16 (*beamX)(GameObject* detector);
    void (*setBeamX)(GameObject* detector, Fixed16 x);
};
extern WelcomerLinks gWelcomerLinks;

class Welcomer : public Creature
{
public:
    Welcomer(MapRecord record, MapRecordId id);
    ~Welcomer() override;

    void Update() override;
    void OnCameraChange() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    void OnThrowableHit(AnimatedObject* item) override;
    int16_t TakeDamage(GameObject* attacker) override;

    void Speak(int16_t phrase);
    void TurnBack();
    void Recoil();
    void Explode();
    bool IsViewBlocked(const AnimatedObject* other) const;
    AnimatedObject* FindTessuk() const;
    void Zap(int32_t px, int32_t py, AnimatedObject* victim);
    void CheckPath();

    bool FacesRight() const { return (anim.flags & AnimFlag::FlipX) != 0; }
    void Flip() { anim.flags ^= AnimFlag::FlipX; }

    int32_t recordId = -1;
    int32_t detectorId = -1;
    int32_t lastTurnFrame = 0;
    int32_t chatterTimer = 0;
    int16_t hitCount = 0;
    int16_t intact = 1;
    int16_t scanning = 0;
    MapRecord aheadRecord;
    int16_t state = WelcomerState::Patrol;
    int16_t motionLeft = 0;
    int16_t motionRight = 0;

private:
    void SetSet(int32_t set);
    bool AtEnd() const;
    void Roll(int16_t every);
    GameObject* Detector() const;
    void StateStep();
    void FallStepState();
};

// Rebuilds a welcomer from its quick-save record; a record that cannot be used makes nothing. Returns 80.
int32_t Welcomer_Restore(const uint8_t* record, size_t size);
