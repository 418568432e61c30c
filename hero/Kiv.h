// The hero: the player's character. He runs no brain; each frame his update calls one entry of the motion
// table, driven by the active pad while he is the controlled character.
#pragma once

#include "engine/core/Creature.h"
#include "hero/KivAnimTable.h"

#include <cstddef>
#include <cstdint>

struct KivMotion
{
    enum : int16_t {
        Idle, Walk, Turn, Fall, WalkToIdle, WalkToIdle2, IdleToWalk, Speak1, Speak2, Speak3, Speak4, SpeakStart,
        Unused12, JumpUpStart, JumpUpRise, JumpUpLand, Land, Crouch, CrouchToStand, StandToCrouch, CrouchSpeak1,
        CrouchSpeak2, RollStart, Roll, RollEnd, RunStop, RunTurn, StandingJumpStart, StandingJump, StandingJumpLand,
        RunJumpStart, RunJump, RunJumpLand, Run, Shrug, ShrugEnd, Unused36, CrouchTurnAround, RunToRoll, IdleToRun,
        Sneak, WalkToSneak, SneakToWalk, WalkToSneak2, SneakToWalk2, IdleToSneak, SneakToIdle, SneakToIdle2,
        WalkToRun, WalkToRun2, RunToWalk, RunToWalk2, RunTurnToRun, RunTurnToWalk, RunJumpLandToRun,
        RunJumpLandToWalk, Dying, Dead, ZubbleHeld, Unused59, Restore, TurnToRun, Slap, Sympathize, SympathizeEnd,
        ClimbUp, HoistDown, HangOnLedge, GrabLedge, CatchLedge, HangOnRing, KnockBack, KnockBackGetUp, BumpWall,
        KnockedDown, FallIntoWell, InWell2, WellExit2, WellEnter, InWell, WellExit, WellEnter2, ExpressWellTravel,
        ExpressWellArrive, Smash, FreeFall, StoryStone, StoryStoneEnd, UseMachine, PressButton, PressButtonEnd,
        LedgeDrop, ShotOffLedge, WalkOffEdge, RunOffEdge, StepOffEdge, JumpBounceFall, RunJumpBounceFall,
        RollOffEdge, PullLever, HandleBomb, KnockForward, ShotForward, LyingForward, ThrowStart, Throw, ThrowEnd,
        CrouchThrow, CrouchThrowEnd, ShotCrouched, ShotStanding, PickUp, Chant, ChantEnd, DoorEnter, DoorExit,
        MineCarEnter, MineCarDrive, MineCarExit, MorphToVantaxis, MorphBack, LiftStart, LiftLeave, LiftStand, LiftUp,
        LiftDown, WheelStart, TurnWheel, WheelEnd, GasDeath,
        Count
    };
};
static_assert(KivMotion::Count == kKivMotionCount);

struct KivFlag
{
    enum : uint16_t {
        LiftLost = 0x0001,
        SwitchMotion = 0x0002,
        InWell = 0x0004,
        Dying = 0x0010,
        ChantLatched = 0x0020,
        SoftLanding = 0x0040,
        RemarkAfterChant = 0x0100,
        Frozen = 0x0800,
        LedgeVoiceSaid = 0x1000,
        TessukPower = 0x4000,
        VisitedLevel7 = 0x8000,
    };
};

struct KivFlag2
{
    enum : uint16_t {
        VisitedLevel11 = 0x0001,
        SaveRequested = 0x0002,
    };
};

// Entries of kKivActionMask.
struct KivAction
{
    enum : int16_t { None, Right, Left, Up, Down, Jump, Action, Run, Sneak, Fart, Throw };
};
extern const uint32_t kKivActionMask[19];

class Kiv;
using KivMotionFn = void (Kiv::*)();
extern const KivMotionFn kKivMotionTable[kKivMotionCount];

inline constexpr int16_t kKivResourceSlots = 28;
inline constexpr size_t kKivPlacementRecordSize = 588;

class Kiv : public Creature
{
public:
    // Callers pass the start frame set (kKivStartFrameSet) and 85, 57, 55; only the first is read.
    Kiv(int32_t frameTableOffset, int16_t unused1, int16_t unused2, int16_t unused3);
    ~Kiv() override;

    void Update() override;
    // The update itself; Update runs it with the keys held across a change kept back.
    void UpdateMotion();
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;
    void OnMapRecords(MapRecord firstRecord) override;
    void LeavePlatform() override;
    // The 216-byte quick-save record (KivSave.cpp).
    int32_t WriteSaveRecord(uint8_t* buffer) override;

    ResourceHandle SelectAnimSet(int16_t motion);
    void FreeBasicAnims();
    void ReloadBasicAnims();
    void SetMotionFall() { currentMotion = KivMotion::Fall; }
    bool IsStanding() const;

    // Shared helpers of the motions.
    void AirborneStep();
    void StandStill();
    int16_t TryStartMoving();
    void BumpIntoWall();
    void MoveAlongFloor();
    void SlowDown(int32_t deceleration);
    bool IsCeilingAbove() const;
    bool WallProbe(int32_t distance) const;
    void PostNoise();
    void ContinueAs(int16_t motion, int16_t frame);
    void FlipFacing();
    void SetFacingVx(int32_t speed);
    bool Held(int16_t action) const;
    bool Pressed(int16_t action) const;
    bool LastFrame() const;
    int32_t BlockSpeed(int32_t divisor) const;

    // Motions.
    void M_Idle();
    void M_Turn();
    void M_Fall();
    void M_EdgeFall();
    void M_JumpBounceFall();
    void M_Land();
    void M_StandingJumpStart();
    void M_StandingJump();
    void M_StandingJumpLand();
    // The jump straight up, the running jump and the ledges (KivAir.cpp).
    void StartJumpUp();
    void M_JumpUpStart();
    void M_JumpUpRise();
    void M_JumpUpLand();
    void M_GrabLedge();
    void M_RunJumpStart();
    void M_RunJump();
    void M_RunJumpLand();
    void M_RunJumpLandToMove();
    void M_LedgeDrop();
    void M_CatchLedge();
    void M_HangOnLedge();
    void M_ClimbUp();
    void M_HoistDown();
    void StartGait(int16_t next);
    void M_IdleToWalk();
    void M_Walk();
    void M_WalkToIdle();
    void M_IdleToRun();
    void M_Run();
    void M_RunStop();
    void M_TurnToRun();
    // Doors, wells and bird portals (KivDoors.cpp).
    int16_t CanEnterDoor(int32_t atX) const;
    // The Idle hub's up on a Door, Well or ExpressWell record: 1 when the hub's walk of records ends here.
    int16_t StartDoorOrWell(MapRecord record, bool upPressed);
    int16_t TryEnterDoor();
    int16_t TryEnterWell();
    void AimWellJump(int16_t atX, int16_t atY, int16_t targetX, int16_t targetY);
    int16_t JumpIntoPortal();
    void M_DoorEnter();
    void M_DoorExit();
    void M_WellEnter();
    void M_FallIntoWell();
    void M_InWell();
    void M_WellExit();
    void M_ExpressWellTravel();
    void M_ExpressWellArrive();
    // A standing or running jump that found a portal goes through it (else the jump's own motion).
    void M_PortalJump();
    // A placement from a stored record (at least kKivPlacementRecordSize bytes): the change to its place is
    // asked for and KivMotion::Restore puts him down there; 0 when the record is too short.
    int16_t BeginRestoreFromRecord(const uint8_t* record, size_t size);
    void M_Restore();
    void M_Nothing() {}

    // ---- The ground: the update's reactions, riding, and the motions of standing, walking, running,
    // sneaking, crouching and rolling ----
    GameObject* FindPortalAhead(int16_t blocks) override;
    void RideLift();
    // Leaves the platform he stands on without a change of motion.
    void StepOffPlatform();
    void AfterRestore();
    void FreeMove();
    void SayPendingVoice();
    void UpdatePowers();
    void KnockBack(bool voice, bool request);
    // ---- Deaths and special sequences (KivDeath.cpp) ----
    void DieFromDrop();
    // Every fatal hit: the death sequence of KivMotion::Dead starts.
    void Die();
    void CaughtByZubble();
    void ReleasedByZubble();
    // The destroyer form is done; used: it struck, so the power is spent.
    void EndVantaxis(int16_t used);
    void LoadVantaxisAnims();
    void FreeVantaxisAnims();
    // The destroyer form's first 'Anim' is held in its slot.
    bool HasVantaxisAnims() const;
    void SpawnRisingOrb(int16_t withSound);
    // Entering a level whose start the save block does not hold: a save, so that a death before any checkpoint
    // restarts the level from where he came in.
    void SaveAtLevelStart();
    // The continue point put into the block's world part, the checkpoint copy taken and the world saved.
    void SaveAtContinuePoint();
    void M_Dying();
    void M_Dead();
    void M_Smash();
    void M_GasDeath();
    void M_ZubbleHeld();
    void M_StoryStone();
    void M_StoryStoneEnd();
    void M_MorphToVantaxis();
    void M_MorphBack();
    // Pending voice said after a random 22-30 frames.
    void SayLater(int16_t voice);
    void UpFromIdle();
    bool IsTessukNear() const;
    bool IsOnLiftMiddle() const;
    void StartJumpUpFromHub();
    void StartStandingJump(int16_t portalBlocks);
    void StartRunningJump();
    bool RollIntoWall();
    void StopShortOfWall();
    // Voice 7, a word in the word memory, noise; the brew's cloud, or a green puff behind and above him.
    void Fart(int32_t behind, int32_t up);
    // ---- Words, the slap and sympathy (KivSpeech.cpp) ----
    // The standing word of the latched bits: its voice and word, and the motion that shows it; -1 for none.
    int16_t SpeakWord(uint32_t bits);
    // The crouched word of the pressed bits gathered into the latch; true when one was said.
    bool SpeakCrouched();
    void M_Speak();
    void M_Slap();
    void M_Sympathize();
    void M_SympathizeEnd();
    // ---- The chant, possession and the powers it releases (KivChant.cpp) ----
    Creature* FindChantTarget() const;
    void TakeBackControl();
    void ChantAnswered(int16_t answered);
    void M_Chant();
    void M_ChantEnd();
    void ChantCharge();
    void ChantUsePowers();
    void EndChant();
    // ---- His hands: throwing, taking, levers, rings, lifts, wheels, machines, the mine car (KivActions.cpp) ----
    bool TryBoardMineCar();
    // 1 when an object was found under the hand at (x, y), both 16.16.
    int16_t TakeObjectAt(int32_t atX, int32_t atY, bool atOnce);
    int16_t ChooseAction();
    int16_t TakeBrew(int16_t take);
    int16_t MoveLift(int32_t speed);
    AnimatedObject* FindPullRingAbove() const;
    bool GrabPullRing();
    void CallOffThrow();
    void LetGoOfWheel();
    void M_ThrowStart();
    void M_Throw();
    void M_ThrowEnd();
    void M_CrouchThrow();
    void M_CrouchThrowEnd();
    void M_PickUp();
    void M_HandleBomb();
    void M_PullLever();
    void M_HangOnRing();
    void M_LiftStart();
    void M_LiftStand();
    void M_LiftUp();
    void M_LiftDown();
    void M_LiftLeave();
    void M_WheelStart();
    void M_TurnWheel();
    void M_WheelEnd();
    void M_UseMachine();
    void M_PressButton();
    void M_PressButtonEnd();
    void M_MineCarEnter();
    void M_MineCarDrive();
    void M_MineCarExit();
    // ---- Hits: immunity, the damage table, bullets, knock-back and the knock and shot motions (KivDamage.cpp) ----
    int16_t TakeDamage(GameObject* attacker) override;
    void OnBulletHit(GameObject* bullet);
    int16_t IsImmune() const;
    int16_t ShotOffLedgeCheck();
    void TriggerMinesUnder();
    void SprayBlood(int32_t atY, int32_t bloodVx, int32_t bloodScale);
    void M_KnockBack();
    void M_KnockForward();
    void M_KnockedDown();
    void M_GetUp();
    void M_ShotFall();
    void M_ShotOffLedge();
    // A carried item into his hand with its count shown, and the throw motion; Shrug when none is made.
    void ThrowFromHand(int32_t ahead, int32_t up, int16_t motion);

    void M_Shrug();
    void M_ShrugEnd();
    void M_RunTurn();
    void M_RunTurnTo();
    void M_WalkToRun();
    void M_RunToWalk();
    void M_IdleToSneak();
    void M_Sneak();
    void M_SneakToIdle();
    void GaitChange(int16_t speedDivisor, int16_t first, int16_t next, int16_t continueFrame, bool noisy);
    void M_WalkToSneak();
    void M_SneakToWalk();
    void M_StandToCrouch();
    void M_Crouch();
    void M_CrouchToStand();
    void M_CrouchTurnAround();
    void M_CrouchSpeak();
    void M_RollStart();
    void M_Roll();
    void M_RollEnd();
    void M_BumpWall();

    uint32_t latchedInput = 0;
    uint32_t latchedReleased = 0;
    int16_t subState = 0;
    int16_t hitMotion = -1;
    int32_t motionTimer = 0;
    int32_t stepTimer = 0;
    int32_t healFrame = 0;
    int32_t airDrag = 0;
    int32_t deathWord = 0;
    int16_t animSetIndex = 1;
    int16_t mood = 0;
    int32_t motionStartFrame = 0;
    int16_t pendingVoice = -1;
    int32_t pendingVoiceFrame = 0;
    int32_t fadeId = -1;
    int32_t irisId = -1;
    int32_t sparkleSwarmId = -1;
    int32_t chantTargetId = -1;
    int32_t heldThrowableId = -1;
    int32_t pullRingId = -1;
    int32_t pickUpTargetId = -1;
    int32_t workWheelId = -1;
    int32_t powerExpiry = 0;
    int16_t destroyerPower = 0;
    int16_t invisibilityPower = 0;
    int32_t invisibilityEnd = 0;
    int16_t chantReleased = 0;
    int16_t invisibilityDuration = 0;
    int32_t faderId = -1;
    uint8_t storyStonePos = 0;
    int32_t storyStoneType = 0;
    int16_t storyStoneWords[5] = {};
    int16_t reservedWords[5] = {};
    int16_t brewReady = 0;
    int16_t travelLevel = 0;
    int16_t travelPath = 0;
    int16_t travelCamera = 0;
    int16_t travelWellId = 0;
    int8_t throwableCount = 0;
    int8_t throwDirection = 0;
    int16_t portalJumpStep = 0;
    int32_t portalId = -1;
    uint16_t kivFlags = 0;
    uint16_t kivFlags2 = 0;
    int16_t continuePointId = 0;
    // Where KivMotion::Restore puts him, copied out of the stored record at BeginRestoreFromRecord.
    struct Placement
    {
        bool set = false;
        int32_t x = 0, y = 0; // whole units
        uint8_t lineType = 0;
        uint8_t faceLeft = 0;
        int16_t frame = 0;
        int16_t subState = 0;
        int32_t motionTimer = 0;
        int16_t level = 0, path = 0;
    };
    Placement placementRecord;
    int16_t levelStartChecked = -1; // the level whose start save was looked at
    // Acting keys held when the path or level changed, kept from him until let go.
    uint32_t heldAcrossChange = 0;
};

// The hero when there is one, else null.
Kiv* Kiv_Get();
// The developer's free-move switch: the controlled hero flies by the pad's direction through everything.
extern int16_t gKivFreeMove;
// Frame-event entries 3 and 8: a footstep point of the owner, and for the hero a puff of dust. Returns 1.
int16_t Kiv_OnFootstepFrame(AnimatedObject* owner, int16_t dx, int16_t dy);
void Kiv_PlayMoveSound(int16_t kind, int16_t volume, int16_t pitch, const AnimatedObject* source);
// The voices it started (0 none); a null source is heard from the middle.
uint32_t Kiv_PlayVoice(int16_t index, int16_t volume, int16_t pitch, const AnimatedObject* source);
inline constexpr int32_t kKivSaveRecordSize = 216;
// Entry 69 of the quick-load table: rebuilds the hero (making him when there is none) from his record.
int32_t Kiv_Restore(const uint8_t* record, size_t size);
// The hero's restart copy in the save block: world record, his record and the switches.
inline constexpr size_t kCheckpointWorldOffset = 580;
inline constexpr size_t kCheckpointHeroOffset = 644;
inline constexpr size_t kCheckpointSwitchesOffset = 860;
void Kiv_WriteCheckpoint(uint8_t* block);
// The voices of a story stone's hum, so that it can be stopped.
extern uint32_t gStoryStoneHumVoices;
// Fills the engine's hero service table.
void Kiv_InstallServices();
// A flare above a chanting creature (at a 16.16 point and scale for callers without one).
void Kiv_SpawnChantPuff(const AnimatedObject* creature);
void Kiv_SpawnChantPuffAt(int32_t x, int32_t y, int32_t scale);
// Frame-event entry 2: the item leaves the hand (dx, dy of the hand). Returns 1.
int16_t Kiv_OnThrowFrame(AnimatedObject* owner, int16_t dx, int16_t dy);
void Kiv_InstallActionEvents();
