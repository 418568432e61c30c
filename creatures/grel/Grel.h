// The armed guard: made from its map record, it runs a brain and then one entry of its motion table each frame.
// The brains (GrelBrains.cpp) decide what it wants; its senses, shot and damage are in GrelSenses.cpp.
#pragma once

#include "creatures/grel/GrelAnimTable.h"
#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"
#include "engine/world/records/GrelRecord.h"

#include <cstddef>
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

inline constexpr int32_t kGrelSaveRecordSize = 164;

extern int16_t gGrelFollowerCount;
extern uint16_t gGrelAnswerIndex;

// What the guard makes through classes of other folders; an empty slot means the object is not made, as when
// its allocation fails.
struct GrelLinks
{
    // The hit-scan shot: shooter, kind (0-3), muzzle point, signed range of its cast, scale, aim offset.
    GameObject* (*makeBullet)(Creature* shooter, int16_t kind, Fixed16 x, Fixed16 y, int32_t range, int32_t scale,
                              int16_t aimOffset);
    // The kind and the signed range of a bullet that hits the guard.
    int16_t (*bulletKind)(const GameObject* bullet);
    int32_t (*bulletRange)(const GameObject* bullet);
    // Body parts of a guard blown apart at a 16.16 point with its speed and scale.
    void (*gibs)(Fixed16 x, Fixed16 y, int32_t vx, int32_t vy, int32_t scale);
};
extern GrelLinks gGrelLinks;

class Platform;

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
    void OnPossessed() override;
    void OnReleased() override;
    int16_t TakeDamage(GameObject* attacker) override;
    int16_t IsFacing(const AnimatedObject* other) const override;
    int16_t IsAtSameHeight(const AnimatedObject* other) const override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    virtual int16_t IsFollowingCommander() const { return brain == GrelBrain::FollowCommander; }
    virtual void UpdateAnimationForMotion();
    virtual void BeginDying();

    const GrelRecord& Fields() const { return fields; }
    bool Controlled() const;
    void FreeMove();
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
    void M_FireAhead();
    void M_Shot();
    void M_PossessedChant();
    void M_Speak();
    void M_Sleep();
    void M_WakeUp();
    void M_KnockedForward();
    void M_AimStep();
    void M_Shoot();
    void M_PullLever();
    void M_LiftStart();
    void M_LiftLeave();
    void M_LiftStand();
    void M_LiftRide();
    void M_Beat();
    // The lift the guard rides (live, of type Lift), or null.
    Platform* RiddenLift() const;
    // On a lift within half a block of the middle of its floor line.
    bool OnLiftMiddle() const;
    void StayOnPlatform();
    // The lift is gone from under the guard: it stands, or falls when no floor is left.
    void LostLift();
    // The chant's and the shot's closing motions: back to standing at their last frame.
    void M_ToIdleAtEnd();
    void Explode();
    void EndBurst();
    // The word a word motion says: pushes it to the word memory; -1 when there is none.
    int16_t SayWord(uint32_t pressed);

    // Senses (GrelSenses.cpp).
    bool GrelFacesLeft() const;
    int16_t IsViewBlocked(const AnimatedObject* target) const;
    int16_t IsInCover(const AnimatedObject* target) const;
    AnimatedObject* Intruder() const;
    bool SeesIntruder() const;
    bool IntruderInDoor() const;
    bool InView() const;
    bool Sighting(bool doorAndKnown) const;
    bool IsBlockedByStop(int16_t blocks) const;
    AnimatedObject* FindTessukAhead(int16_t blocks) const;
    void GlanceBack(int16_t variant);
    void RemoveIfOutOfView();
    void FatalShot(int32_t bulletSpeed);
    void KnockDown();

    // Brains and their entering steps (GrelBrains.cpp).
    int16_t RunBrain();
    int16_t HearWord();
    int16_t HearsCommander();
    bool IsChosenToAnswer(int16_t word);
    void StartScript(int16_t row, int16_t next);
    bool IsLeverAhead() const;
    bool IsLiftAhead() const;
    // The lever one block to the side (dir -1 left, 1 right, 0 ahead), 5 units above the feet; null when none.
    AnimatedObject* LeverAt(int dir) const;
    int16_t FollowListening(GameObject* commander);
    int16_t FollowWalking(const Creature* commander);
    void FollowWord(int16_t word, const Creature* commander, bool wallAhead);
    void HandBack();
    void ComputeReply();
    void StartPatrolWalk();
    void PausePatrol();
    void StartTurnAround();
    void StartChallenge();
    void StartGloat();
    void StartPauseBeforeGloat();
    void StartWake();
    void StartTurnThenGo();
    void StartCharge();
    void StartRaiseAlarm();
    void StartWaitThenChase();
    void ResumePatrol();
    void StartTurnToNoise();
    void StartListen();
    void StartReply();
    void StartShoot();
    void StartAimAtForeground();
    void Turn() { nextMotion = GrelMotion::Turn; }
    bool ShotByIntruder(int16_t* outReaction);
    GameObject* NoiseOfOwnScale(bool needSenderInCamera) const;
    bool AimAtForegroundCase() const;

    int16_t B_Dying();
    int16_t B_Destroyed();
    int16_t B_Possessed();
    int16_t B_FallToDeath();
    int16_t B_FollowCommander();
    int16_t B_Challenge();
    int16_t B_Gloat();
    int16_t B_PauseBeforeGloat();
    int16_t B_TurnThenGo();
    int16_t B_Charge();
    int16_t B_RaiseAlarm();
    int16_t B_PatrolPause();
    int16_t B_Search();
    int16_t B_Chase();
    int16_t B_WaitThenChase();
    int16_t B_TurnAround();
    int16_t B_ApproachTessuk();
    int16_t B_PatrolWalk();
    int16_t B_TurnToNoise();
    int16_t B_Listen();
    int16_t B_BeatTessuk();
    int16_t B_Reply();
    int16_t B_ShootAtForeground();
    int16_t B_Shoot();
    int16_t B_AimAtForeground();
    int16_t B_Wake();
    int16_t B_StandGuard();
    int16_t B_Patrol();
    int16_t B_Sleep();
    int16_t B_RunPast();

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
    // The guard's colours before the tint, read back once its palette is loaded; the copy is made from them.
    uint16_t basePalette[64] = {};
    bool hasBasePalette = false;
    bool paletteCopied = false;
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

    void SetUp(MapRecord source);
    // The first update after a restore: the floor of the saved line type, the lift, the commander by id.
    void AfterRestore();
    GrelRecord fields;
};

using GrelMotionFn = void (Grel::*)();
extern const GrelMotionFn kGrelMotionTable[kGrelMotionCount];

// One colour of the guard's palette recoloured by a tint (128 keeps a channel): each 5-bit channel scaled and
// capped at 31, the see-through bit kept, never turned into the transparent or the see-through black colour.
uint16_t Grel_RecolourEntry(uint16_t colour, int16_t red, int16_t green, int16_t blue);
// A guard's own 64 colours: the base, the recoloured copy it is drawn with, and the tint that copy was made for.
struct GrelOwnPalette
{
    uint16_t* palette;
    const uint16_t* base;
    bool hasBase;
    bool* copied;
    int16_t* lastTint;
};
// Draws a guard of any kind in its own palette: the shadow zones' tint at the middle of its box is put into the
// copy (remade only when the tint changes; the entries whose bits keptEntries sets keep their base colour) and
// the frame is drawn neutral. Without a 64-colour palette of its own the sprite itself takes the tint.
void Grel_RenderInOwnPalette(Creature* creature, const GrelOwnPalette& own, uint64_t keptEntries,
                             uint32_t* orderingTable);
// The burst a blown-apart crawler or executive ends in, after its own body parts: blood and three grey sparks 30
// units up at its scale, the body hit and the crunch at full volume, its picture hidden and stopped.
void Grel_BurstApart(Creature* creature);
// Frame event of the shot along the guard's own plane: args hold the muzzle offset (dx, dy) in unscaled pixels.
int32_t Grel_OnShootFrame(GameObject* owner, ByteReader args);
// Entry of the quick-load table: a guard rebuilt from its 164-byte record; returns the record size.
int32_t Grel_Restore(const uint8_t* record, size_t size);

// Rows of the guard's sound and speech tables, played from the source's place (null: centred, full volume).
void Grel_PlaySound(int16_t index, const AnimatedObject* source);
void Grel_PlaySpeech(int16_t index, int16_t volume, int16_t pitch, const AnimatedObject* source);
// 1 with the left and right volumes, or 0 when the source is neither in the current camera nor a neighbour.
int16_t Grel_StereoVolume(const AnimatedObject* source, int16_t volume, int16_t defaultVolume, int16_t* outLeft,
                          int16_t* outRight);
