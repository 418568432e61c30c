// The executive: a fat, slow overseer that stands or paces before its guards, shouts for help when it notices
// the intruder and, taken over by the hero's chant, commands the Grels with its own eight words. Each frame it
// runs one brain (MorbathBrains.cpp) and then one entry of its motion table (MorbathMotions.cpp).
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"
#include "engine/world/records/MorbathRecord.h"

#include <cstddef>
#include <cstdint>

struct MorbathKind
{
    enum : int16_t { Plain = 0, Tumbo = 1, Kalvon = 2, Drusk = 3 };
};

struct MorbathMotion
{
    enum : int16_t {
        Idle, Walk, Turn, Stagger, Leap, LeapFallStart, WalkFallStart, Fall, LandFatal, Land, Tremble, SpeakA,
        SpeakB, Laugh, WalkStart, WalkStopA, IdleToLeap, LeapStop, WalkToLeap, LeapToWalk, TurnBack, KnockedBack,
        TurnBackEnd, SpeakC, WalkStopB,
        Count
    };
};

// Indices of the brain table; the saved brain is this index.
struct MorbathBrain
{
    enum : int16_t { Calm, Alarmed, Alarmed2, Possessed, Dying, SpawnedStart, Count };
};

inline constexpr int32_t kMorbathSaveRecordSize = 144;
inline constexpr int kMorbathMotionCount = MorbathMotion::Count;
inline constexpr uint8_t kMorbathNoVoice = 255;

// Frame-table offsets of every motion, by kind (a kind above 3 uses row 0).
extern const int32_t kMorbathMotionSets[4][kMorbathMotionCount];
// 'Anim' ids by kind: the attached one, then the animated one.
extern const uint32_t kMorbathAnims[4][2];

class Morbath : public Creature
{
public:
    Morbath(MapRecord record, MapRecordId recordId);
    ~Morbath() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;
    void OnMapRecords(MapRecord firstRecord) override;
    void LeavePlatform() override;
    void OnPossessed() override;
    int16_t TakeDamage(GameObject* attacker) override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;

    const MorbathRecord& Fields() const { return fields; }
    int16_t Kind() const { return kind; }
    bool Controlled() const;
    int32_t Block() const;
    bool LastFrame() const;

    void Init();
    void SetMotionAnim(int16_t motion, int16_t clearNext);
    void FinishDeath();
    void Stop();
    void AddFootstepPoint();

    // Brains, senses and possession (MorbathBrains.cpp).
    int16_t RunBrain();
    void Say(uint8_t voice);
    void Chatter();
    int16_t SensesIntruder(int16_t anyDirection) const;
    int16_t HasLineOfSight(const AnimatedObject* other) const;
    int16_t IsWayBlocked(int16_t checkBounds);
    int16_t TakeNewWord();
    void RaiseAlarm();
    bool HeardCall() const;
    // The common start of the waking brains; true when it changed the brain or the sub-state to return.
    bool CommonStart(int16_t liftSub, int16_t airSub, int16_t* outSub);
    int16_t AlarmOrCall();
    int16_t RideLift(int16_t liftSub, int16_t after);
    bool CalmedDown();
    void StandDown();
    bool NamedMovieOn() const;
    int16_t B_Calm();
    int16_t B_Alarmed();
    int16_t B_Alarmed2();
    int16_t B_Possessed();
    int16_t B_Dying();
    int16_t B_SpawnedStart();

    // Motions (MorbathMotions.cpp).
    int16_t TakeNextMotion();
    int16_t StepAlongFloor();
    void MoveAlongFloor();
    void BoardPlatform();
    void SlideToHalt(int32_t deceleration);
    void FallStep();
    void M_Idle();
    void M_Walk();
    void M_Turn();
    void M_Stagger();
    void M_Leap();
    void M_FallStart();
    void M_Fall();
    void M_LandFatal();
    void M_Land();
    void M_Tremble();
    void M_Speak();
    void M_FloorStep();
    void M_TurnBack();
    void M_KnockedBack();
    void M_TurnBackEnd();

    uint16_t palette[64] = {};
    // The body's colours before the tint, read back once its palette is loaded.
    uint16_t basePalette[64] = {};
    bool hasBasePalette = false;
    int16_t lastTint[3] = {-1, -1, -1};
    uint8_t record[kMorbathRecordSize] = {};
    int32_t drag = 0;
    int32_t lastY = 0;
    int16_t reserved = 0;
    int16_t chantLatch = 0;
    int16_t possessLevel = 0;
    int16_t possessPath = 0;
    int16_t possessCamera = 0;
    uint8_t pendingVoice = kMorbathNoVoice;
    int32_t lastWordPosition = -1;
    int32_t chatCooldown = 0;
    int32_t turnCooldown = 0;
    int32_t lastSeenFrame = 0;
    int16_t callFlag = 0;
    int32_t hitTimer = 0;
    int32_t knockTimer = 0;
    int32_t fadeId = -1;
    int16_t stepCount = 0;
    int32_t recordId = 0;

private:
    void AfterRestore();
    MorbathRecord fields;
    MapRect recordRect{};
    int16_t kind = 0;
    friend int32_t Morbath_Restore(const uint8_t* record, size_t size);
};

using MorbathMotionFn = void (Morbath::*)();
extern const MorbathMotionFn kMorbathMotionTable[kMorbathMotionCount];

// Voice 0-11 of the executive (row voice + 3 of its table); volume 0 takes the row's own; a half-size source
// plays at two thirds.
void Morbath_PlayVoice(uint8_t voice, int16_t volume, int16_t pitch, const AnimatedObject* source);
// Movement sound 0 step, 1 landing, 2 stagger, placed by the source's side of the view.
void Morbath_PlayMoveSound(int16_t kind, const AnimatedObject* source);
// Entry of the quick-load table: an executive rebuilt from its 144-byte record; returns the record size.
int32_t Morbath_Restore(const uint8_t* record, size_t size);
// The 'Anim' id the current level's bundle brings (the factory's choice), and that bundle's file name.
uint32_t Morbath_LevelAnim();
const char* Morbath_LevelBundle();
