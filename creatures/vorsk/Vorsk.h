// The Vorsk: a territorial beast made from its map record (or by its spawner). Each frame a brain picks the next
// motion and one entry of the motion table moves it; it patrols, hunts what it sees, fights other Vorsks,
// answers the two Vorsk words and can be taken over by the hero's chant, after which the pad drives it.
// Senses are in VorskSenses.cpp, motions in VorskMotions.cpp, brains in VorskBrains.cpp, the record in
// VorskSave.cpp.
#pragma once

#include "creatures/vorsk/VorskAnimTable.h"
#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/records/VorskRecord.h"

#include <cstddef>
#include <cstdint>

struct VorskMotion
{
    enum : int16_t {
        Idle, Walk, Run, Turn, RunStop, JumpStart, Jump, JumpLand, Fall, IdleToWalk, IdleToRun, WalkToIdle, RunJump,
        RunJumpLand, WalkOffEdge, RunOffEdge, WalkToRun, RunToWalk, KnockedBack, Shrink, FallLand, Stomp, Shake,
        Empty23, Dead, Empty25, SaySpin, SpinEnd, Chant, ChantEnd, SayHowl, Brawl, SpinAttack, EatPause, EatEnd,
        EatStart, Eat, Pounce, Swipe, Die,
        Count
    };
};
static_assert(VorskMotion::Count == kVorskMotionCount);

// Indices of the brain table; the saved brain is this index.
struct VorskBrain
{
    enum : int16_t { Patrol, Hunt, Fight, DieFade, DieShrink, Possessed, Count };
};

struct VorskFlag
{
    enum : uint16_t { ReadyToFight = 0x0001, UpdateAnimation = 0x0008, RecordBit = 0x0010, HidesWhenFar = 0x0020 };
};

inline constexpr int32_t kVorskSaveRecordSize = 160;
// The prey and victim type that no class of the program has.
inline constexpr uint16_t kVorskExtraPreyType = 127;

class Vorsk : public Creature
{
public:
    // side 1 places it one grid block left of the record's point, 2 one block right.
    Vorsk(MapRecord record, MapRecordId recordId, int16_t side);
    ~Vorsk() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    int16_t IsAtSameHeight(const AnimatedObject* other) const override;
    void OnPossessed() override;
    int16_t TakeDamage(GameObject* attacker) override;
    void OnMapRecords(MapRecord firstRecord) override;
    void LeavePlatform() override;
    virtual void UpdateAnimationForMotion();

    ResourceHandle AnimResourceForMotion(int16_t motion) const;
    bool Controlled() const;
    int32_t Block() const;
    int32_t BlockPart(int32_t divisorTimes2) const; // the block over divisor / 2 (7 for 3.5)
    int32_t Ahead(int32_t speed) const { return FacesLeft() ? -speed : speed; }
    int32_t Scaled(int32_t fixed) const;
    bool LastFrame() const;
    bool InCamera(int16_t margin = 0) const;
    bool NearCamera() const; // in the camera or a neighbour
    int16_t WallAt(int32_t distance) const;
    void Noise();

    // Senses (VorskSenses.cpp).
    bool CanSee(const AnimatedObject* object) const;
    bool HasLineOfSight(const AnimatedObject* object) const;
    bool WallBetween(const AnimatedObject* object) const;
    bool FindPrey();
    bool FindRival();
    Creature* FindZubble() const;
    bool IsBlockedAhead(int32_t speed, bool withBounds) const;
    int16_t HeardWord();
    void ToPatrol();
    Creature* Prey() const;
    Vorsk* Rival() const;
    bool IsFacingObject(const AnimatedObject* other) const;
    int32_t DistanceTo(const AnimatedObject* other) const;

    // Shared steps of the motions (VorskMotions.cpp).
    void Stop();
    void StopOrNext();
    bool TakeNextMotion();
    bool ReadPad();
    void JumpFromRun();
    void MoveOnFloor();
    void KnockBack();
    void HitTest(Creature* prey);
    int16_t AirStep(int16_t landMotion);
    void FallStepOf(int16_t landMotion, bool slide);
    void BoardPlatform();
    void Release();
    void StereoSound(int16_t row, int16_t volume);
    void SpeedFromTable(int16_t motion);
    void MotionStep(); // the table entry of the current motion

    // Motions.
    void M_Idle();
    void M_Walk();
    void M_Run();
    void M_Turn();
    void M_RunStop();
    void M_JumpStart();
    void M_Jump();
    void M_JumpLand();
    void M_Fall();
    void M_IdleToWalk();
    void M_IdleToRun();
    void M_WalkToIdle();
    void M_RunJump();
    void M_RunJumpLand();
    void M_OffEdge();
    void M_WalkToRun();
    void M_RunToWalk();
    void M_KnockedBack();
    void M_Shrink();
    void M_FallLand();
    void M_Stomp();
    void M_Shake();
    void M_Nothing();
    void M_Dead();
    void M_SaySpin();
    void M_SpinEnd();
    void M_Chant();
    void M_ChantEnd();
    void M_SayHowl();
    void M_Brawl();
    void M_SpinAttack();
    void M_EatPause();
    void M_EatEnd();
    void M_EatStart();
    void M_Eat();
    void M_Pounce();
    void M_Die();

    // Brains (VorskBrains.cpp).
    int16_t RunBrain();
    int16_t B_Patrol();
    int16_t B_Hunt();
    int16_t B_Fight();
    int16_t B_DieFade();
    int16_t B_DieShrink();
    int16_t B_Possessed();
    bool RidingMovingLift() const;
    bool IsWalkChance() const;
    int16_t TurnTowardsPrey();
    void EndFight();
    bool IsIdle() const { return currentMotion == 0; }

    // The first update after a restore: the floor of the saved line type, prey and rival by original id.
    void AfterRestore();

    int16_t resumeRequest = 0;
    int32_t preyId = -1;
    int32_t rivalId = -1;
    int16_t pounceDelay = 0;
    int16_t walkChance = 0;
    int32_t chantTimer = 0;
    int32_t slideDeceleration = 0;
    int32_t patrolHomeX = 0;
    int32_t previousY = 0;
    int16_t animResource = 0;
    int32_t recordId = 0;
    int32_t huntMemory = 0;
    int32_t giveUpTime = 0;
    int32_t pounceTime = 0;
    int32_t lastCallTime = 0;
    int16_t pauseBounds[4] = {}; // minimum and maximum facing left, then facing right
    int32_t voiceHandle = 0;
    int16_t chantLock = 0;
    int16_t possessLevel = 0;
    int16_t possessPath = 0;
    int16_t possessCamera = 0;
    uint16_t recordedPadBits = 0;
    int32_t creationFrame = 0;
    int16_t recordValue = 0;
    int16_t charged = 0;
    int32_t lastWordPos = -1;
    int16_t wordsAnswered = 0;
    int16_t maxAnswers = 3;
    int32_t xBeforeStep = 0;
    int32_t yBeforeStep = 0;
    int16_t heardWord = 0;
    int16_t savedValues[2] = {0, 25};
    int16_t attacksZubbles = 0;
    uint16_t vorskFlags = 0;
    int16_t spinDuration = 0;
    int16_t stampCount = 0;
    // A Vorsk made by a spawner leaves the spawner's record alone when it ends.
    bool fromSpawner = false;
};

using VorskMotionFn = void (Vorsk::*)();
extern const VorskMotionFn kVorskMotionTable[kVorskMotionCount];

// Row of the Vorsk's sound table at a volume (0 or less: the row's) and pitch; with stereo, placed by the side
// of the camera the Vorsk is in, and silent beyond the neighbour cameras. Returns the voice mask.
uint32_t Vorsk_PlaySound(const Vorsk* vorsk, int16_t row, int16_t volume, int16_t pitch, bool stereo);
// A row of the Vorsk's sound table (rows out of range give the first), for players without a Vorsk.
const SoundEffectDef& Vorsk_SoundRow(int16_t row);
// The left and right volumes of a sound of that volume from the point; false when it is not heard.
bool Vorsk_StereoVolumes(const Vorsk* vorsk, int16_t volume, int16_t rowVolume, int16_t* left, int16_t* right);
// The walk and run speed tables: the 16.16 speed of a motion at an animation frame (the last entry past the
// end), 0 for a motion without a table.
int32_t Vorsk_TableSpeed(int16_t motion, int16_t frame);
// Entry of the quick-load table: a Vorsk rebuilt from its 160-byte record; returns the record size.
int32_t Vorsk_Restore(const uint8_t* record, size_t size);
