// The guard dog: sleeps or watches, grows angry with noises, chases and bites intruders, eats what it killed and
// thrown bones, and follows a controlled guard's words. Object and damage here, motions in BrakMotions.cpp,
// brains in BrakBrains.cpp, the quick-save record in BrakSave.cpp.
#pragma once

#include "creatures/brak/BrakAnimTable.h"
#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"
#include "engine/world/records/BrakRecord.h"

#include <cstddef>
#include <cstdint>

struct BrakMotion
{
    enum : int16_t {
        Idle, Walk, Run, Turn, Fall, Bark, RunStop, RunTurn, WalkStart, WalkStop, Land, SitDown, Sit, StandUp,
        Alert, Sleep, LieDown, WakeUp, Leap, Snap, Eat, Die, Scratch, Growl,
        Count
    };
};
static_assert(BrakMotion::Count == kBrakMotionCount);

struct BrakBrain
{
    enum : int16_t { FollowMaster, Idle, Attack, Dying, Count };
};

struct BrakFlag
{
    enum : uint16_t {
        StoppedLeft = 0x1,
        AnswersHeel = 0x2,
        CountedOut = 0x4,
        WatchesThrow = 0x8,
        OnCommand = 0x10,
        Shaken = 0x20,
        Asleep = 0x40,
        StepLatch = 0x80,
        Spare = 0x100,
    };
};

inline constexpr int32_t kBrakSaveRecordSize = 120;
inline constexpr int32_t kBrakSpawnedRecordId = 0xffff;

// The dogs that exist (the spawner reads it) and the dogs' own index into the random table.
extern int16_t gLiveBrakCount;
extern uint8_t gBrakRandomIndex;

class Brak : public Creature
{
public:
    // From its map record; the first update runs at once unless it is built for a restore.
    Brak(MapRecord record, MapRecordId recordId, bool forRestore = false);
    // A dog the spawner makes: it attacks at once. Null when out of memory.
    static Brak* BrakAtPoint(int32_t atX, int32_t atY, int32_t atScale, int16_t answersHeel, int16_t chaseDelay);
    ~Brak() override;

    void Update() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    void OnThrowableHit(AnimatedObject* item) override;
    int16_t TakeDamage(GameObject* attacker) override;
    void OnMapRecords(MapRecord firstRecord) override;
    void LeavePlatform() override;
    void UpdateAnimationForMotion();

    // Shared steps of the motions (BrakMotions.cpp).
    int32_t Block() const;
    int32_t Ahead(int32_t speed) const { return FacesLeft() ? -speed : speed; }
    bool AtAnimEnd() const;
    int16_t WallAt(int32_t distance) const;
    void ToIdle();
    int16_t TakeNextMotion();
    void MoveAlongFloor();
    bool IsBlockedByStop() const;
    void StartLeap();
    void BrakFallStep();
    void BoardPlatformBelow();
    void RunMotion(int16_t motion);

    // Senses, brains and the bite (BrakBrains.cpp).
    int16_t RunBrain();
    Creature* FindTarget(int16_t kind, bool wide) const;
    AnimatedObject* FindBone() const;
    bool SensesThreat() const;
    void HearNoise();
    bool IsFacingPoint(int32_t px) const;
    void StartSequence(int16_t row);
    void Die();
    bool WordCheck();
    uint8_t OwnRandom();
    void ResetTimers();
    int16_t B_FollowMaster();
    int16_t B_Idle();
    int16_t B_Attack();
    int16_t B_Dying();
    // The attack steps that go for a bone (11-13); step when it is not handled there.
    int16_t AttackBoneStep(int16_t step, AnimatedObject* bone);
    int16_t AttackEnd();

    int32_t targetId = -1;
    int16_t biteLanded = 0;
    int32_t deceleration = 0;
    int32_t recordId = 0;
    int16_t animSet = 0;
    int16_t barkLatch = 0;
    int32_t wordCounter = -1;
    int32_t masterId = -1;
    int16_t barksPending = 0;
    int16_t sequenceRow = 0;
    int16_t sequenceStep = 0;
    int16_t anger = 0;
    int16_t wakeLevel = 0;
    int16_t alertLevel = 0;
    int16_t attackLevel = 0;
    int32_t scratchTime = 0;
    int32_t growlTime = 0;
    int16_t switchId = 0;
    int16_t boneWait = 0;
    int16_t chaseDelay = 0;
    int16_t leapBudget = 0;
    int32_t boneId = -1;
    uint16_t brakFlags = 0;
    uint8_t electrified = 0;
    // The growl holds its frame after a bark until growlTime.
    bool growlHeld = false;

private:
    struct AtPoint
    {
    };
    Brak(AtPoint, int32_t atX, int32_t atY, int32_t atScale);
    void SetUp();
    void AfterRestore();
};

// Frame event 0 of the dog: the bite, with the jaw offset (dx, dy) in unscaled pixels.
int32_t Brak_OnBiteFrame(GameObject* owner, ByteReader args);
// Entry of the quick-load table: a dog rebuilt from its 120-byte record; returns the record size.
int32_t Brak_Restore(const uint8_t* record, size_t size);
// Row index (0-18) of the dog's sound table, panned from the dog's place.
void Brak_PlaySound(const Brak* brak, int16_t index);
// The left and right volumes of a sound of that default volume at a 16.16 point; 0 when it is not heard.
int16_t Brak_StereoVolume(int16_t level, int16_t path, Fixed16 atX, Fixed16 atY, int16_t volume, int16_t* outLeft,
                          int16_t* outRight);
