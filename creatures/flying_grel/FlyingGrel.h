// The flying guard: it flies along chains of flight-path lines under its brains (FlyingGrelBrains.cpp), hunts
// the intruder from firing spots above him and lobs grenades; taken over by the hero's chant it flies freely
// under the pad (FlyingGrelFlight.cpp). The motions only choose animations from the wanted direction
// (FlyingGrelMotions.cpp); its quick-save record is in FlyingGrelSave.cpp.
#pragma once

#include "creatures/flying_grel/FlyingGrelAnimTable.h"
#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"
#include "engine/world/records/FlyingGrelRecord.h"

#include <cstddef>
#include <cstdint>

// Declares a flying creature whose brain, flight and motion routines work on one shared set of
// fields. A brain routine decides what to do, leaves its wishes as bits in flightFlags and its
// deadline in timer, and hands over to another brain through a Start routine. The place on a
// flight path is kept as a distance along a line, which hunting compares with targetDistance to
// choose a direction. The order of the motions and brains is tied to the tables they index.
struct CollisionLine;

struct FlyingGrelMotion
{
    // These values index kFlyingGrelMotions, so a new motion needs a row at the same place there.
    // For example Speak is 8 and its row is the one with 10 frames.
    enum : int16_t {
        Hover, Fly, Turn, Descend, DescendTurn, Ascend, AscendTurn, PullLever, Speak, Still, FlyToHover,
        HoverToAscend, FlyToDescend, AscendToFly, DescendToFly, TurnToFly, HoverToFly, HoverToDescend,
        DescendToHover, BumpFloor, BumpCeiling, AscendToHover, AscendTurnB, DescendTurnB, FlyToAscend,
        TurnBackToFly,
        Count
    };
};
// Catches a motion added on one side only. It compares counts, so two entries swapped in the enum
// still pass.
static_assert(FlyingGrelMotion::Count == kFlyingGrelMotionCount);

// Indices of the brain table; the saved brain is this index.
struct FlyingGrelBrain
{
    // RunBrain uses the value as an index into kBrains, so both lists must keep the same order.
    // Dead and Dead2 are separate indices that run the same routine, B_Dead.
    enum : int16_t {
        WaitToStart, Dead, Patrol, Listen, Hunt, Pause, AfterSpeech, ChantSearch, ChantLook, Alert, Attack, Gloat,
        Controlled, Possessed, Release, FlyToLever, Dead2, RiseToLine,
        Count
    };
};

struct FlightFlag
{
    // Each value is a single bit, so requests can be combined, set with |= and cleared with an
    // inverted mask without disturbing the others.
    enum : uint16_t {
        SpeechPending = 0x0001,
        StopAtLineEnd = 0x0002,
        HasTarget = 0x0004,
        // Set means flying towards greater distance along the line. Patrol toggles it at a stop,
        // and hunting sets or clears it by comparing targetDistance with distance.
        Forward = 0x0008,
        ThrowRequest = 0x0010,
        TurnRequest = 0x0020,
        ActionRequest = 0x0040,
        // Set at the take-over and cleared once the chant is seen not held. Until then a held
        // chant does not start the release.
        ChantLatch = 0x0100,
        SpeakRequest = 0x0200,
        NoPreviousLine = 0x0400,
        NoNextLine = 0x0800,
        DiesOnCameraChange = 0x1000,
    };
};

inline constexpr int32_t kFlyingGrelSaveRecordSize = 172;

class FlyingGrel : public Creature
{
public:
    FlyingGrel(MapRecord record, MapRecordId recordId);
    ~FlyingGrel() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    void OnPossessed() override;
    void SetMotion(int16_t motion) override;
    int16_t TakeDamage(GameObject* attacker) override;
    virtual void UpdateAnimationForMotion();

    const FlyingGrelRecord& Fields() const { return fields; }
    bool IsFreeFlying() const;
    bool Controlled() const;
    // Speeds, tolerances and effect offsets go through this, so that they follow the creature's
    // drawing scale.
    int32_t Scaled(int32_t fixed) const;
    void AttachToLine();

    // Brains and their entry routines (FlyingGrelBrains.cpp).
    void RunBrain();
    void Speak(int16_t speech, int16_t pitch);
    int16_t CheckSenses();
    int16_t SeesIntruder(const AnimatedObject* target) const;
    int16_t HearsIntruder() const;
    int16_t HasLineOfSight(const AnimatedObject* target) const;
    int16_t IsHiddenByDoor(const AnimatedObject* target) const;
    bool ChantingNear() const;
    void Burst();
    void StartPatrol();
    void StartListening();
    void StartPause();
    void StartSpeech(int16_t speech);
    void StartChantSearch();
    void StartChantLook();
    void StartHunt();
    void StartAlert();
    void StartAttack();
    void StartGloat();
    void StartControl();
    void StartPossession();
    void StartRelease();
    void StartLeverFlight();
    // The brain routines share one signature and must stay public, because kBrains takes their
    // addresses from outside the class.
    void B_WaitToStart();
    void B_Dead();
    void B_Patrol();
    void B_Listen();
    void B_Hunt();
    void B_Pause();
    void B_AfterSpeech();
    void B_ChantSearch();
    void B_ChantLook();
    void B_Alert();
    void B_Attack();
    void B_Gloat();
    void B_Controlled();
    void B_Possessed();
    void B_Release();
    void B_FlyToLever();
    void B_RiseToLine();

    // Flight (FlyingGrelFlight.cpp).
    int16_t SetLine(CollisionLine* line);
    int16_t EndMarkerAt(int32_t atX, int32_t atY) const;
    void MoveAlongLines(int32_t step, int32_t* outX, int32_t* outY);
    int16_t Steer(int16_t patrolStops);
    int16_t FindFiringSpot(const CollisionLine* line, int16_t setTarget);
    int16_t FindLineWithSpot();
    void HeadTowardTarget();
    void Fly();
    void ReadPossessedInput();
    int16_t FindLeverAhead();
    void ThrowGrenade();
    bool CanThrowInMotion() const;
    bool IsHeadingForward() const;
    int16_t BumpCeiling(int32_t speedY);
    int16_t BumpFloor(int32_t speedY);
    int16_t BumpWall(int32_t speedX);
    void StartBob(int16_t table);
    void BumpSpeech();

    // Motions (FlyingGrelMotions.cpp).
    void RunMotion();
    bool AtEnd() const;
    void Flip();
    void AfterFlight();
    void M_Hover();
    void M_Fly();
    void M_Turn();
    void M_Descend();
    void M_DescendTurn();
    void M_Ascend();
    void M_AscendTurn();
    void M_PullLever();
    void M_Speak();
    // Does nothing, so the motion holds until something else sets another. Possession and release
    // use it to keep the guard in place while their timers run.
    void M_Still() {}
    void M_FlyToHover();
    void M_HoverToAscend();
    void M_FlyToDescend();
    void M_AscendToFly();
    void M_DescendToFly();
    void M_TurnToFly();
    void M_HoverToFly();
    void M_DescendToHover();
    void M_BumpFloor();
    void M_BumpCeiling();
    void M_AscendToHover();
    void M_AscendTurnB();
    void M_DescendTurnB();
    void M_TurnBackToFly();

    uint8_t record[kFlyingGrelRecordSize] = {};
    int32_t recordId = 0;
    // An absolute frame number, not a countdown, and shared by the brains. Each Start routine that
    // needs a wait overwrites it, so no two waits can run at once.
    int32_t timer = 0;
    // Also an absolute frame number: the random throw during a hunt is considered only after
    // gFrameCounter has passed it.
    int32_t grenadeCooldown = 0;
    int32_t bumpCooldown = 0;
    int32_t leverId = -1;
    // The pitch for lines played directly through Grel_PlaySpeech. Lines requested through Speak
    // carry their own in speechPitch.
    int16_t voicePitch = 0;
    int16_t speechPitch = 0;
    uint8_t grenadeSwitch = 0;
    uint8_t speechIndex = 0;
    uint16_t flightFlags = 0;
    int16_t startMarker = 0;
    int16_t endMarker = 0;
    int32_t dirX = 0;
    int32_t dirY = 0;
    int32_t speed = 0;
    int32_t accel = 0;
    int32_t distance = 0;
    int32_t length = 0;
    int32_t lineStartX = 0, lineStartY = 0;
    int32_t lineEndX = 0, lineEndY = 0;
    int32_t forwardAngle = 0;
    int32_t backwardAngle = 0;
    // Measured on the same scale as distance, so the difference between the two tells how far the
    // firing spot is and on which side.
    int32_t targetDistance = 0;
    // The lever spot is 16.16 like x and y. B_FlyToLever counts it as reached when both axes are
    // within one unit.
    int32_t leverSpotX = 0;
    int32_t leverSpotY = 0;
    int32_t reserved[4] = {};
    int16_t reserved16 = 0;
    CollisionLine* nextLine = nullptr;
    CollisionLine* previousLine = nullptr;
    uint16_t palette[64] = {};
    uint16_t basePalette[64] = {};
    bool hasBasePalette = false;
    bool paletteCopied = false;
    int16_t lastTint[3] = {-1, -1, -1};
    int32_t bobOffset = 0;
    const int32_t* bobTable = nullptr;
    int16_t bobIndex = 0;
    int32_t bobStep = 0;
    int32_t trueX = 0;
    int32_t trueY = 0;
    int16_t possessLevel = 0;
    int16_t possessPath = 0;
    int16_t possessCamera = 0;
    // This and the two fields below are set in OnPossessed from the creature's scale, for flight
    // under the pad.
    int32_t maxSpeed = 0;
    int32_t drag = 0;
    int32_t accelRate = 0;

private:
    FlyingGrelRecord fields;
};

// The bob table of index 1-3 (null for others): 16.16 draw offsets ended by 1000.0.
const int32_t* FlyingGrel_BobTable(int16_t index);
// Frame event: the puff of the wings at the owner's offset (dx, dy) in unscaled pixels.
int32_t FlyingGrel_OnPuffFrame(GameObject* owner, ByteReader args);
// Entry of the quick-load table: a flying guard rebuilt from its 172-byte record; returns the record size.
int32_t FlyingGrel_Restore(const uint8_t* record, size_t size);
