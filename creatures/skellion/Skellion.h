// The pack-hunting beast: made from its map record, it runs a brain and then one entry of its motion table each
// frame. It patrols, hunts the hero, eats thrown meat, follows a beast the hero has taken over, climbs webs and
// pull rings, and may start hidden above the screen and lower itself on a strand.
#pragma once

#include "creatures/skellion/SkellionAnimTable.h"
#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/records/SkellionRecord.h"

#include <cstddef>
#include <cstdint>

struct SkellionMotion
{
    enum : int16_t {
        Stand, WalkStart, Walk, Run, Turn, Jump, WalkToRun, RunToWalk, WalkStop, RunStart, RunStop, Fall,
        JumpUpStart, JumpUp, JumpUpLand, HangOnRing, Bite, Land, Settle, Knockback, SpeakStart, Speak, SayWait,
        SayComeOn, HowdyRequest, SayAllOfYou, SayDoIt, SpeakEnd, SayHowdy, Chant, ChantEnd, Pounce, Still32,
        WebDescend, WebLand, WebHang, WebClimbUp, WebClimbDown, WebGrab, WebClimbOff, Eat, Dead, Alert, Lunge,
        Count
    };
};
static_assert(SkellionMotion::Count == kSkellionMotionCount);

// Indices of the brain table; the saved brain is this index.
struct SkellionBrain
{
    enum : int16_t {
        Patrol, Dying, Hunt, DescendOnSwitch, WarnAndTurn, EatMeat, Possessed, FallToDeath, FollowLeader,
        DescendOnWeb,
        Count
    };
};

struct SkellionFlag
{
    enum : uint16_t {
        TauntsPrey = 0x0001,
        RestorePending = 0x0002,
        FrameActionDone = 0x0004,
        RemoveWhenFar = 0x0008,
        ChantHeld = 0x0010,
        Awakened = 0x0020,
        Chosen = 0x0040,
        BitesZubbles = 0x0080,
    };
};

struct SkellionSound
{
    enum : int16_t { Bite, Wait, DoIt, Landing, Step, Greeting, Climb, Eating, Row8, PackCall, Count };
};

inline constexpr int32_t kSkellionSaveRecordSize = 120;

extern int16_t gSkellionAnswerIndex;

class Meat;

class Skellion : public Creature
{
public:
    Skellion(MapRecord record, MapRecordId recordId);
    ~Skellion() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    int16_t IsAtSameHeight(const AnimatedObject* other) const override;
    void OnReleased() override;
    void OnPossessed() override;
    int16_t TakeDamage(GameObject* attacker) override;
    void OnMapRecords(MapRecord firstRecord) override;
    void LeavePlatform() override;
    virtual void UpdateAnimationForMotion();

    ResourceHandle AnimResourceForMotion(int16_t motion) const;
    bool Controlled() const;
    bool ControlledAlive() const { return Controlled() && health > 0; }
    int32_t Block() const;
    int32_t Ahead(int32_t speed) const { return FacesLeft() ? -speed : speed; }
    bool LastFrame() const;
    bool InCamera(int16_t margin = 0) const;
    AnimatedObject* Prey() const;
    Meat* MeatObject() const;

    // Senses and support.
    int16_t FindPrey();
    Meat* FindMeat() const;
    bool IsVerticallyNear(const AnimatedObject* other) const;
    bool IsPackMateActive() const;
    bool IsChosenFollower() const;
    int16_t HearWord();
    bool IsBoundAhead(int16_t blocks) const;
    CollisionLine* FindTrackLine(int32_t dy, int32_t dx);
    AnimatedObject* FindPullRingAbove() const;
    AnimatedObject* ZubbleAt(int32_t px, int32_t py) const;
    void AddFootstep();
    void BoardPlatformUnder();
    void SpinStrand();
    void FreeMove();
    void DropStrand(bool retract);
    void Die(bool withBlood);
    void HandBackControl();
    void WebPulse();

    // Shared steps of the motions.
    void StandStill();
    int16_t TakeNextMotion();
    int16_t HandleStandingInput();
    void StartJump();
    void StartPounce();
    void BumpWall();
    void FollowFloor();
    bool MoveWithSpeedRow(int16_t row);
    bool DecisionFrame(int16_t frame);
    void RestoreAs(int16_t motion, int16_t frame);
    bool GrabTrackAhead(int32_t dy);
    void FallRoutine();
    void LandOnFloor(CollisionLine* line, int32_t hx, int32_t hy);
    bool BiteTest(bool front) const;
    void TryBite(bool front, bool hitSound);
    void PickPreyIfControlled();
    void StartWord(int16_t motion);

    // Motions.
    void M_Stand();
    void M_WalkStart();
    void M_Walk();
    void M_Run();
    void M_Turn();
    void M_Jump();
    void M_ToRunAtEnd();
    void M_RunToWalk();
    void M_ToStandAtEnd();
    void M_WalkStop();
    void M_RunStop();
    void M_Fall();
    void M_JumpUpStart();
    void M_JumpUp();
    void M_JumpUpLand();
    void M_HangOnRing();
    void M_Bite();
    void M_Knockback();
    void M_SpeakStart();
    void M_Speak();
    void M_SayWait();
    void M_SayComeOn();
    void M_SayAllOfYou();
    void M_SayDoIt();
    void M_SpeakEnd();
    void M_SayHowdy();
    void M_Chant();
    void M_Pounce();
    void M_WebDescend();
    void M_WebLand();
    void M_WebHang();
    void M_WebClimbUp();
    void M_WebClimbDown();
    void M_WebGrab();
    void M_Eat();
    void M_Alert();
    void M_Lunge();

    // Brains.
    int16_t RunBrain();
    int16_t B_Patrol();
    int16_t B_Dying();
    int16_t B_Hunt();
    int16_t B_DescendOnSwitch();
    int16_t B_WarnAndTurn();
    int16_t B_EatMeat();
    int16_t B_Possessed();
    int16_t B_FallToDeath();
    int16_t B_FollowLeader();
    int16_t B_DescendOnWeb();

    // What the brains share.
    bool Within(int32_t blocks, const AnimatedObject* p) const;
    bool Level(const AnimatedObject* p) const;
    bool WallTo(const AnimatedObject* p) const;
    bool Gap(bool left, int16_t blocks) const;
    bool WallWithin(bool left, int32_t blocks) const;
    void RequestMusic(int16_t mood);
    int16_t CallAndHunt();
    int16_t IdleAgain();
    int16_t LosePrey();
    bool Gamble() const;
    bool NearGrid() const;
    bool TurnEnded() const;
    bool HasLanded(const Meat* m) const;
    int16_t PatrolPreyLost();
    int16_t PatrolMoving(int16_t sub, int16_t gapBlocks);
    int16_t PatrolAway(int16_t sub, int16_t gapBlocks);
    int16_t PatrolIdle();
    int16_t HuntEat();
    int16_t HuntGoFor(bool running, int16_t sub);
    int16_t HuntStrike();
    int16_t HuntFacingLiving();
    int16_t HuntStart();
    int16_t ForgetMeat(bool sound);
    int16_t EatTurnAway();
    int16_t EatHop();
    int16_t EatStart();
    int16_t EatApproach(int16_t sub);
    bool CopyLeaderAttack();
    int16_t Answer(int16_t motion, int16_t after);
    int16_t FollowWords(int16_t word, bool following);
    int16_t FollowStep(bool left);
    int16_t Descend(int16_t sub, int16_t subUp, int16_t brainAfter, int16_t subAfter);

    int32_t meatId = -1;
    int32_t webStrandId = -1;
    int32_t targetId = -1;
    int32_t pullRingId = -1;
    int16_t descendDelay = 0;
    int16_t eatTime = 0;
    int16_t attackPause = 0;
    int32_t idleTimer = 0;
    int32_t fallDrag = 0;
    int32_t recordId = 0;
    int32_t chaseTime = 0;
    int32_t chaseUntil = 0;
    int16_t switchId = 0;
    int16_t possessedLevel = 0;
    int16_t possessedPath = 0;
    int16_t possessedCamera = 0;
    uint32_t bufferedInput = 0;
    int16_t afterAnswerState = -1;
    int16_t answerMotion = -1;
    int16_t standDrawOffsetX = 0;
    int32_t lastWordPosition = -1;
    uint16_t skellionFlags = 0;
};

using SkellionMotionFn = void (Skellion::*)();
extern const SkellionMotionFn kSkellionMotionTable[kSkellionMotionCount];
using SkellionBrainFn = int16_t (Skellion::*)();
// The ten brains and a null entry; the saved brain is an index into it.
extern const SkellionBrainFn kSkellionBrainTable[SkellionBrain::Count + 1];

// 16.16 speeds per animation frame, read at a motion's row + frame.
extern const int32_t kSkellionSpeedTable[67];

int32_t Skellion_NextAnswerDelay();
bool Skellion_AnyOtherInCamera(const Skellion* self);
// The class's sound player: a row of its table at the beast's place, pitch 0 for the row's own range.
void Skellion_PlaySound(const Skellion* s, int16_t row, int16_t pitch);
// A row of the Skellion's sound table (rows out of range give the first), for players without a Skellion.
const SoundEffectDef& Skellion_SoundRow(int16_t row);
// Entry of the quick-load table for ObjectType::Skellion; returns the record size.
int32_t Skellion_Restore(const uint8_t* record, size_t size);
