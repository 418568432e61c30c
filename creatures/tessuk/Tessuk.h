// The worker: made from its map record, it runs a brain and then one entry of its motion table each frame; it
// answers words, slaps and what happens near it through one table of moods and stimuli, and keeps the counts of
// listening, rescued and killed workers.
#pragma once

#include "creatures/tessuk/TessukAnimTable.h"
#include "engine/core/Creature.h"
#include "engine/core/EventBoard.h"
#include "engine/world/MapRecord.h"
#include "engine/world/records/TessukRecord.h"

#include <cstddef>
#include <cstdint>

// The order is shared data: kTessukMotions and kTessukMotionTable are both indexed by these
// numbers, and kTessukResponses writes its gestures as plain numbers, such as 38 for Slap and 43
// for Shrug. Inserting or moving a value means changing all three, or a worker plays one motion's
// frames while running another's code.
struct TessukMotion
{
    enum : int16_t {
        Idle, Walk, Turn, Speak1, Speak3, Speak2, Speak4, IdleToWalk, WalkToIdle, WalkToIdle2, PullLever, Chisel,
        ChiselStart, ChiselStop, Scrub, Crouch, CrouchTurn, StandToCrouch, CrouchToStand, WalkToRun, WalkToRun2,
        Run, RunToWalk, RunToWalk2, RunStop, RunTurn, RunTurnToRun, Sneak, WalkToSneak, SneakToWalk, WalkToSneak2,
        SneakToWalk2, IdleToSneak, SneakToIdle, SneakToIdle2, RunJumpStart, RunJump, IdleToRun, Slap, JumpUpStart,
        JumpUpRise, JumpUpLand, Land, Shrug, ShrugEnd, KnockForward, KnockedDown, KnockedDownGetUp, WalkOffEdge,
        Fall, Chant, ChantEnd, DuckStart, Duck, DuckEnd, Cower, HurtSelf, WheelStart, TurnWheel, WheelEnd,
        Count
    };
};
// Guards only the number of motions. Two swapped entries still compile, so the order has to be
// checked by hand against the numbered rows of kTessukMotions.
static_assert(TessukMotion::Count == kTessukMotionCount);

// Listening also matters outside the worker's own brain: IsAddressed passes over other workers
// that are already in it, so they do not compete for a greeting.
struct TessukBrain
{
    enum : int16_t {
        PowerGiver, Chiselling, Scrubbing, WheelWorker, Listening, Dying, ToPortal, FallToDeath, LeverWorker, Sick,
        Count
    };
};

// Each value is a row of kTessukResponses, so the order must match the table. No entry there leads
// to Reserved5, though the row is filled in. Sick is closed both ways: all its entries keep 7 and
// no other row gives 7, so TakeResponse can neither make a worker sick nor cure one.
struct TessukMood
{
    enum : int16_t { Calm, Angry, Furious, Sad, Distraught, Reserved5, Giddy, Sick, Count };
};

// Columns of the answer table.
struct TessukStimulus
{
    // Count and None are both 17, one past the last column. None therefore fails the range check
    // in Tessuk_ResponseEntry, and passing it to TakeResponse changes nothing and returns 0. A new
    // column has to go before Count, needs an entry in all eight rows, and None must move with it.
    enum : int16_t {
        Hello, FollowMe, Wait, Unused3, StopIt, Unused5, Fart, Slapped, Consoled, TessukHurt, GuardDied, RanIntoWall,
        HeroExclaims, HeroDied, TessukDied, ScaredFirst, ScaredAgain,
        Count,
        None = 17
    };
};

// These numbers do not line up with TessukBrain: Chiseller is 0 while Chiselling is 1, and
// PowerGiver is 3 here but 0 there. A kind has to be translated, not cast, to get a brain.
struct TessukKind
{
    enum : int16_t { Chiseller, Scrubber, LeverWorker, PowerGiver, HealPowerGiver };
};

// All sixteen bits of flagsA are taken, so a further flag has to go into TessukFlagB.
struct TessukFlagA
{
    enum : uint16_t {
        ComesBack = 0x0001, KeepsAcrossCameras = 0x0002, Listening = 0x0004, Blind = 0x0008, Following = 0x0010,
        Talking = 0x0020, ClaimedWheel = 0x0040, SwitchChecked = 0x0080, HeroExclaimed = 0x0100,
        LeavesWheelOnSwitch = 0x0200, MaySadden = 0x0400, SpeechNoise = 0x0800, ScaredOnce = 0x1000,
        AboutToSigh = 0x2000, WaitsForWord = 0x4000, OffersPower = 0x8000
    };
};

// Bits of flagsB. The values overlap those of TessukFlagA, so a test against the wrong word
// compiles and reads another flag: 0x0001 is OfferDone here and ComesBack there.
struct TessukFlagB
{
    enum : uint16_t { OfferDone = 0x0001, OwnsAddressed = 0x0002, AtPortal = 0x0004 };
};

// Four 16-bit fields make 8 bytes, and a worker's current response is saved as a byte offset into
// the table. Adding a field or reordering the table changes which entry a saved offset names.
struct TessukResponse
{
    int16_t voice;    // hero voice index, -1 silent
    int16_t motion;   // the gesture
    int16_t mood;     // the mood taken
    int16_t subState; // Listening sub-state that carries it out, 0 none
};

class BirdPortal;

// 8 moods times 17 stimuli give 136 entries.
inline constexpr int kTessukResponseCount = int(TessukMood::Count) * int(TessukStimulus::Count);
extern const TessukResponse kTessukResponses[kTessukResponseCount];
// Equal to kTessukResponseCount only by coincidence. This one counts bytes, so neither constant
// may stand in for the other.
inline constexpr uint32_t kTessukSaveRecordSize = 136;
// Tessuk_NextAnswerDelay caps its cycle at 6 to match this length; change both together, or the
// index can run past the end.
inline constexpr int32_t kTessukAnswerDelays[6] = {0, 6, 12, 18, 24, 30};

extern int16_t gTessuksListening;
extern int16_t gTessuksAtPortal;
// Shared by all workers, so that those answering one after another get different delays. It may be
// left equal to the number of listeners; the next call wraps it before using it.
extern int16_t gTessukDelayIndex;
extern int16_t gTessukAddressed;

// A word comes in through HeardWord, which hands each new one to a worker once. A stimulus column
// and the current mood then pick an entry in TakeResponse, which keeps it in response, may change
// the mood and returns the sub-state for the caller to act on. The mood thus carries the effect of
// one event into the answer to the next.
class Tessuk : public Creature
{
public:
    Tessuk(MapRecord record, MapRecordId recordId);
    ~Tessuk() override;

    void Update() override;
    void OnCameraChange() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    void OnPossessed() override;
    int16_t TakeDamage(GameObject* attacker) override;
    void OnMapRecords(MapRecord firstRecord) override;
    void LeavePlatform() override;
    virtual void UpdateAnimationForMotion();

    ResourceHandle AnimResourceForMotion(int16_t motion);
    int32_t Block() const;
    bool LastFrame() const;
    // Turns a forward speed into a signed x step: 5 becomes -5 when facing left and stays 5 when
    // facing right. A negative speed moves the worker backwards.
    int32_t Ahead(int32_t speed) const { return FacesLeft() ? -speed : speed; }
    bool InCamera() const;

    // Answers.
    int16_t TakeResponse(int16_t column);
    int32_t ResponseOffset() const;
    void PlayVoice(int16_t voice);
    void PlayHurtVoice();
    int16_t HeardWord();
    bool IsAddressed() const;
    int16_t IsGiddyHere() const;
    void StartListening();
    void StopListening();

    // Damage and death.
    void OnSlapped(GameObject* slapper);
    void Kill(int16_t voice);
    // Health gone, into the dying brain in that motion.
    void StartDying(int16_t motion);
    void SetPalette(int16_t kind);

    // Shared steps of the motions.
    void ToIdle();
    bool CheckFloor();
    void MoveOnFloor();
    void Decelerate(int32_t step);
    void KnockBack();
    void StepOnMines();
    void FallStepMotion();
    void BoardPlatformNear(int32_t halfWidth, int32_t lowered);
    bool WallAhead() const;
    void Noise();
    void ContinueAs(int16_t motion, int16_t frame);
    void LetGoOfWheel();
    void LeavePortalCount();
    void RescueTest();

    // Motions.
    void M_Idle();
    void M_Walk();
    void M_Turn();
    void M_Speak();
    void M_IdleToWalk();
    void M_WalkToIdle();
    void M_ToIdleAtEnd();
    void M_Chisel();
    void M_ChiselStart();
    void M_ToCrouchAtEnd();
    void M_Scrub();
    void M_Crouch();
    void M_CrouchTurn();
    void M_WalkToRun();
    void M_Run();
    void M_RunToWalk();
    void M_RunStop();
    void M_RunTurn();
    void M_RunTurnToRun();
    void M_Sneak();
    void PaceChange(int16_t speedDivisor, int16_t second, int16_t next, int16_t continueFrame);
    void M_WalkToSneak();
    void M_SneakToWalk();
    void M_IdleToSneak();
    void M_SneakToIdle();
    void M_RunJumpStart();
    void M_RunJump();
    void M_IdleToRun();
    void M_Slap();
    void M_JumpUpStart();
    void M_JumpUpRise();
    void M_Land();
    void M_Shrug();
    void M_KnockForward();
    void M_KnockedDown();
    void M_GetUp();
    void M_WalkOffEdge();
    void M_Fall();
    void M_Chant();
    void M_DuckStart();
    void M_Duck();
    void M_DuckEnd();
    void M_Cower();
    void M_HurtSelf();
    void M_WheelStart();
    void M_TurnWheel();
    void M_WheelEnd();

    // Brains.
    int16_t RunBrain();
    int16_t B_PowerGiver();
    int16_t B_Chiselling();
    int16_t B_Scrubbing();
    int16_t B_WheelWorker();
    int16_t B_Listening();
    int16_t B_Dying();
    int16_t B_ToPortal();
    int16_t B_FallToDeath();
    int16_t B_LeverWorker();
    int16_t B_Sick();

    // What the brains share.
    bool FindPortal();
    BirdPortal* Portal() const;
    bool IsPortalAhead(const BirdPortal* portal) const;
    bool IsIdle() const;
    bool HasChisel() const;
    bool HeroAtMyScale() const;
    bool HeroWithin(int32_t blocks) const;
    bool IsHeroSneaking() const;
    GameObject* EventNear(Event event, bool othersOnly) const;
    AnimatedObject* OneBlock(int16_t objectType, bool ahead) const;
    void ClaimAddressed();
    void ReleaseAddressed();
    bool AddressedBy(int16_t word) const;
    int16_t AnswerHero(int16_t talking = 3);
    void TakeResponseOf(int16_t row, int16_t column);
    bool WheelRecordAt(int32_t px, int32_t py, MapRecord* out) const;
    bool WheelSwitchOn(MapRecord wheelRecord) const;
    bool IsWheelFree(int32_t px, int32_t py) const;
    bool IsFreeWheelAhead() const;
    int16_t WorkStart(int16_t talking, int16_t* word);
    int16_t WorkTalk(int16_t word);
    int16_t MoodyPause();
    int16_t AfterHit(int16_t sub);
    void AtWorkNow(int16_t motion);
    int16_t SighDone(int16_t then);
    int16_t DuckAWhile(int16_t then);
    int16_t AfterDuck(int16_t sub, int16_t then);
    int16_t LeverAnswer(int16_t word);
    int16_t LeverConsoled();
    bool ReadyToSpeak(bool idle, bool facing);
    int16_t BackToWork();
    int16_t TakePending(int16_t resume);
    int16_t CommonTail();
    int16_t StopTheSlap(int16_t word);
    void SayResponse(bool specialLaughs);
    int16_t Resume() const;
    bool TurnToCompany();
    int16_t WorkOrder(bool waiting);
    int16_t AnswerWord(int16_t word, int16_t resume, bool wallToHero);
    int16_t RanIntoWall();
    int16_t ListenSub(int16_t sub, int16_t word);
    int16_t L_Standing(int16_t word);
    int16_t L_Walking(int16_t word);
    int16_t L_Running(int16_t word);
    int16_t L_Waiting(int16_t word);

    int32_t recordId = 0;
    int32_t portalId = -1;
    int16_t switchId = 0;
    int32_t workTimer = 0;
    int32_t switchTimer = 0;
    int32_t reserved0 = -1;
    int16_t reserved1 = 0;
    int32_t slideDeceleration = 0;
    int32_t reserved2 = 0;
    // PlayVoice passes this on as it is, but negates it for a sick worker. PlayHurtVoice does not
    // use it.
    int16_t voicePitch = 0;
    // Position in the word memory of the last word this worker took. It is kept per worker, so one
    // worker taking a word does not hide it from the others.
    int32_t lastWordPos = -1;
    int16_t reserved3 = 0;
    int16_t reserved4 = -1;
    int32_t wheelId = -1;
    int32_t reserved5 = 0;
    int16_t answerVoice = -1;
    int16_t homeDrawOffset = 0;
    int32_t powerDuration = 0;
    int16_t powerRingKind = 0;
    uint16_t flagsA = 0;
    uint16_t flagsB = 0;
    int16_t resumeSubState = 0;
    int16_t rescueSwitch = 0;
    int16_t idleCounter = 0;
    // Starts at None rather than 0, because 0 is a real column, Hello.
    int16_t pendingStimulus = TessukStimulus::None;
    // Has to stay within 0 to 7. Outside that range Tessuk_ResponseEntry finds no row and the
    // worker stops answering.
    int16_t mood = TessukMood::Calm;
    int16_t wordInHand = -1;
    int16_t motionAfterSpeaking = 0;
    // Points into the static table and is not owned. An address means nothing in a later run, so
    // ResponseOffset turns it into a byte offset and Tessuk_ResponseFromOffset turns it back, with
    // null and -1 standing for each other.
    const TessukResponse* response = nullptr;
    int16_t reserved6 = 0;
    int16_t resumeRequest = 0;
    int32_t wheelSwitchDelay = 0;
    int16_t kind = 0;
    int16_t paletteKind = 0;

private:
    TessukRecord fields;
};

using TessukMotionFn = void (Tessuk::*)();
// Indexed by TessukMotion. There are fewer M_ methods than motions, so not every motion has a
// method of its own, and changing a shared one affects each motion that uses it.
extern const TessukMotionFn kTessukMotionTable[kTessukMotionCount];

// The next byte of the shared random table.
int16_t Tessuk_RandomByte();

// Null when the mood or the column is out of range, so callers must test the result.
const TessukResponse* Tessuk_ResponseEntry(int16_t mood, int16_t column);
// The response a saved byte offset names; null for -1 or an offset that is not an entry's.
const TessukResponse* Tessuk_ResponseFromOffset(int32_t offset);
// Each call uses up a step of the shared cycle, so call it once per answer and keep the result.
int32_t Tessuk_NextAnswerDelay();
// Entry 81 of the quick-load table: rebuilds a worker from its record; returns the record size.
int32_t Tessuk_Restore(const uint8_t* record, size_t size);
