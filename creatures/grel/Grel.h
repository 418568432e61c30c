// The armed guard: made from its map record, it runs a brain and then one entry of its motion table each frame.
// The motions on the ground and in the air are here; the brains stand in with the patrol walk for now.
#pragma once

#include "creatures/grel/GrelAnimTable.h"
#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"
#include "engine/world/records/GrelRecord.h"

#include <cstdint>

struct GrelMotion
{
    enum : int16_t {
        Idle, WalkStart, Walk, RunStart, Run, Turn, FireAhead, Fall, SkidStop, SkidTurn, TurnToWalk, TurnToRun,
        Fidget, LowerGun, StopStep, StepStart, ChantEnd, SpeakStart, WalkStop, AimStep, SayHeel, SayHi, SayHalt,
        SayGetHim, SayLaugh, SayNonsense, SayLookOut, SayMoreNonsense, SayCry, SayRefuse, SayHaltAgain, SayShout,
        Sleep, WakeUp, KnockedBack, GetUp, PossessedChant, Shot, EdgeFall, EdgeStart, Land, Smash, Shoot, ShootEnd,
        KnockedForward, PullLever, LiftStart, LiftLeave, LiftStand, LiftUp, LiftDown, Beat,
        Count
    };
};
static_assert(GrelMotion::Count == kGrelMotionCount);

// Indices of the brain table; the saved brain is this index.
struct GrelBrain
{
    enum : int16_t {
        Dying, Destroyed, Possessed, FallToDeath, FollowCommander, Spare5, Spare6, Challenge, Spare8, Spare9, Gloat,
        PauseBeforeGloat, TurnThenGo, Charge, RaiseAlarm, PatrolPause, Search, Chase, WaitThenChase, TurnAround,
        ApproachTessuk, PatrolWalk, TurnToNoise, Listen, BeatTessuk, Reply, Spare26, Spare27, ShootAtForeground,
        Shoot, AimAtForeground, Wake, StandGuard, Patrol, Sleep, RunPast,
        Count,
        None = -1
    };
};

inline constexpr uint32_t kGrelRecordSize = 80;
inline constexpr int kGrelMaxPatrolPoints = 10;

extern int16_t gGrelFollowerCount;
extern uint16_t gGrelAnswerIndex;

class Grel : public Creature
{
public:
    Grel(MapRecord record, MapRecordId recordId);
    ~Grel() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;
    void OnMapRecords(MapRecord firstRecord) override;
    void LeavePlatform() override;
    virtual int16_t IsFollowingCommander() const { return brain == GrelBrain::FollowCommander; }
    virtual void UpdateAnimationForMotion();
    virtual void BeginDying();

    const GrelRecord& Fields() const { return fields; }
    bool Controlled() const;
    int32_t Block() const;

    // Shared steps of the motions.
    void ToIdle();
    int16_t TakeNextMotion();
    void MoveAlongFloor();
    void BoardPlatform();
    void FallStep();
    void BumpWall();
    int16_t WallAt(int32_t distance) const;
    int32_t BlockPart(int32_t divisor) const;
    // The speed signed for the facing direction.
    int32_t Ahead(int32_t speed) const;
    int16_t PadMotion();
    bool SmashIfDeadlyLanding();
    bool FacesLeftNow() const;
    bool NearPatrolBound() const;
    bool LastFrame() const;
    void CollectPressed();
    void ContinueAs(int16_t motion, int16_t frame);

    // Motions.
    void M_Idle();
    void M_WalkStart();
    void M_Walk();
    void M_RunStart();
    void M_Run();
    void M_Turn();
    void M_Fall();
    void M_Skid();
    void M_TurnTo();
    void M_Fidget();
    void M_LowerGun();
    void M_StopStep();
    void M_StepStart();
    void M_WalkStop();
    void M_KnockedBack();
    void M_GetUp();
    void M_EdgeFall();
    void M_EdgeStart();
    void M_Land();
    void M_Smash();
    // A motion whose own behaviour comes with the later guard work: back to standing at its end.
    void M_ToIdleAtEnd();

    // The brains of the patrol walk (the walk, its pauses and turns) and their entering steps.
    int16_t RunBrain();
    void StartPatrolWalk();
    void PausePatrol();
    void StartTurnAround();
    int16_t B_PatrolWalk();
    int16_t B_PatrolPause();
    int16_t B_TurnAround();
    int16_t B_Watch();

    int32_t recordId = 0;
    int16_t voicePitch = 0;
    int16_t switchPending = 0;
    int16_t stepLatch = 0;
    uint32_t pendingInput = 0;
    int32_t motionTimer = 0;
    int32_t deceleration = 0;
    int16_t animSet = 0;
    int16_t deathMotion = -1;
    int32_t patrolLeft = 0;
    int32_t patrolRight = 0;
    int16_t reserved[4] = {};
    int16_t possessLevel = 0;
    int16_t possessPath = 0;
    int16_t possessCamera = 0;
    int32_t fallOverFrame = 0;
    int32_t burstFrame = 0;
    int32_t shotCount = 0;
    int16_t keepInView = 0;
    int16_t sawGrel = 0;
    int32_t wordCounter = -1;
    uint16_t palette[64] = {};
    int16_t lastTint[3] = {-1, -1, -1};
    int32_t commanderId = 0;
    int16_t scriptNext = -1;
    int16_t followIdleCount = 0;
    int16_t scriptRow = 0;
    int16_t scriptStep = 0;
    uint16_t commandFlags = 0;
    uint8_t record[kGrelRecordSize] = {};
    int16_t patrolPoints[kGrelMaxPatrolPoints][2] = {};
    int16_t patrolPointCount = 0;
    uint16_t chantLatch = 0;
    int32_t replyMotion = 0;

private:
    void SetUp(MapRecord source);
    GrelRecord fields;
};

using GrelMotionFn = void (Grel::*)();
extern const GrelMotionFn kGrelMotionTable[kGrelMotionCount];

// Rows of the guard's sound and speech tables, played from the source's place (null: centred, full volume).
void Grel_PlaySound(int16_t index, const AnimatedObject* source);
void Grel_PlaySpeech(int16_t index, int16_t volume, int16_t pitch, const AnimatedObject* source);
// 1 with the left and right volumes, or 0 when the source is neither in the current camera nor a neighbour.
int16_t Grel_StereoVolume(const AnimatedObject* source, int16_t volume, int16_t defaultVolume, int16_t* outLeft,
                          int16_t* outRight);
