// The Zubble: a crawling beast made from its map record. It sleeps, wanders, climbs to ledges by its tongue, lashes
// the tongue at the hero or a worker, reels a killed prey in and eats it, and flees Vorsks and Skellions. Each
// frame a brain picks the motion, the tongue's own state machine runs, then one entry of the motion table moves
// it. Senses are in ZubbleSenses.cpp, the tongue in ZubbleTongue.cpp, motions in ZubbleMotions.cpp, brains in
// ZubbleBrains.cpp, the record in ZubbleSave.cpp.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "creatures/zubble/ZubbleAnimTable.h"
#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

#include <cstddef>
#include <cstdint>

struct ZubbleMotion
{
    enum : int16_t {
        Sleep, WakeUp, LieDown, Stand, Crawl, Sniff, Turn, TurnAndCrawl, CrawlStop, Fall, Land, TongueToLedge, PullUp,
        PullUpLand, LashStart, LashHold, FallDeath, Hang, Eat,
        Count
    };
};
static_assert(ZubbleMotion::Count == kZubbleMotionCount);

struct ZubbleBrain
{
    enum : int16_t { Patrol, Hunt, HuntControlled, Dying, Count };
};

struct ZubbleFlag
{
    enum : uint16_t {
        Climbed = 0x0001,
        ObstacleLeft = 0x0002,
        DeathHandled = 0x0004,
        DeathSoundPlayed = 0x0008,
        StartsAsleep = 0x0010,
        Sleeper = 0x0020,
        StaysWhenFar = 0x0040,
    };
};

// The tongue's states.
struct ZubbleTongueState
{
    enum : int16_t { Idle = 1, Hanging, Lash, Held, Withdraw, Grab, ReelIn, Swallowed, Recoil, Retracting };
};

struct ZubbleTongue
{
    int16_t state = ZubbleTongueState::Idle;
    int16_t step = 0;
    int16_t targetX = 0, targetY = 0;
    int16_t mouthX = 0, mouthY = 0;
    int16_t bendX = -1, bendY = -1;
    int16_t wobble = 0;
    uint16_t flags = 0; // bit 0 busy, bit 1 drawn
};

inline constexpr uint16_t kTongueBusy = 0x1;
inline constexpr uint16_t kTongueDrawn = 0x2;
inline constexpr int32_t kZubbleSaveRecordSize = 180;

// The one Zubble that may go for the hero with its tongue (-1 none), and the Zubbles' own walk through the random
// table.
extern int32_t gZubbleTongueHolder;
extern uint8_t gZubbleRandomIndex;

class Zubble : public Creature
{
public:
    Zubble(MapRecord record, MapRecordId id);
    ~Zubble() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    void OnCameraChange() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    void OnThrowableHit(AnimatedObject* item) override;
    int16_t TakeDamage(GameObject* attacker) override;
    void OnMapRecords(MapRecord firstRecord) override;
    void LeavePlatform() override;
    void OwnerHook(ByteReader args) override;

    void Init();
    void SetAnimationForMotion();
    // Frame-event entry 16: the mouth offset of the shown frame.
    void SetTongueOrigin(int16_t dx, int16_t dy);

    // Small helpers.
    int32_t Block() const;
    int32_t H() const; // 20 at full scale, 10 at half, 16.16
    int32_t Scaled(int32_t fixed) const;
    int32_t Ahead(int32_t distance) const { return FacesLeft() ? -distance : distance; }
    bool LastFrame() const;
    bool InView() const;
    bool Standing() const { return currentMotion == ZubbleMotion::Stand; }
    bool Crawling() const { return currentMotion == ZubbleMotion::Crawl; }
    bool Turning() const { return currentMotion == ZubbleMotion::Turn || currentMotion == ZubbleMotion::TurnAndCrawl; }
    int16_t WallAhead(int32_t distance) const; // a wall within distance at height h / 2
    bool WallTo(const AnimatedObject* other) const; // a wall in the probe at 5 or 10 units over the distance
    AnimatedObject* Prey() const;
    Creature* Beast() const;
    int16_t HalfAlert() const;
    void RaiseToHalfAlert();
    void AnchorAt(MapRecord ledge);
    bool IsAlive(const AnimatedObject* o) const;
    static bool IsInvisibleHero(const GameObject* o);
    void PlaySound(int16_t row);
    // The hero released from the Zubble's mouth, once, whatever ends the meal.
    void ReleaseHero();

    // Senses (ZubbleSenses.cpp).
    bool IsNear(const AnimatedObject* o) const;
    AnimatedObject* FindPrey() const;
    bool IsClose(const AnimatedObject* o) const;
    void Listen();
    bool SwitchChanged();
    bool FindBeast(int32_t distance);
    bool IsBlockedAhead(int16_t blocks) const;
    bool IsDropAhead(int16_t blocks) const;
    MapRecord FindLedge(int16_t blocks, bool anyDirection) const;

    // The tongue (ZubbleTongue.cpp).
    void InitTongue();
    void HangTongue(int16_t atX, int16_t atY);
    void LashAtAnchor();
    int16_t GrabWithTongue();
    void RetractTongue();
    void StopTongue() { tongue.state = ZubbleTongueState::Idle; }
    void WithdrawTongue() { tongue.state = ZubbleTongueState::Withdraw; }
    void SwallowTongue() { tongue.state = ZubbleTongueState::Swallowed; }
    bool IsTongueBusy() const { return (tongue.flags & kTongueBusy) != 0; }
    void TakeTongueClaim();
    void ReleaseTongueClaim();
    bool IsTongueClaimFree() const;
    void UpdateTongue();
    void DrawTongue(uint32_t* orderingTable);

    // Motions (ZubbleMotions.cpp).
    void MotionStep();
    void StandStill();
    int16_t StartMoving();
    void FollowFloor();
    void StartFall();
    void BoardPlatform();
    bool TakeNext();
    void SleepSounds();
    void M_Sleep();
    void M_WakeUp();
    void M_LieDown();
    void M_Stand();
    void M_Crawl();
    void M_Sniff();
    void M_Turn();
    void M_TurnAndCrawl();
    void M_CrawlStop();
    void M_Fall();
    void M_Land();
    void M_TongueToLedge();
    void M_PullUp();
    void M_PullUpLand();
    void M_LashStart();
    void M_LashHold();
    void M_FallDeath();
    void M_Hang();
    void M_Eat();

    // Brains (ZubbleBrains.cpp).
    int16_t RunBrain();
    int16_t B_Patrol();
    int16_t B_PatrolAwake();
    int16_t B_Hunt();
    int16_t B_HuntControlled();
    int16_t B_Dying();
    bool CanLash(const AnimatedObject* p, int32_t blocks) const;
    int16_t GiveUp();
    int16_t FleeBeast();
    int16_t EndControlled();
    bool TurnFromBeastX();
    void SetObstacleLeft(bool left);
    int16_t StepToLedge(int16_t here, int16_t climbing);
    int16_t AwaitLash(const AnimatedObject* target, int16_t here, int16_t lashing);
    bool LostTarget(const AnimatedObject* target);
    void RequestMusic(int16_t mood);
    void StartDying();

    // The first update after a restore: the floor of the saved line type, the held objects by original id.
    void AfterRestore();

    int32_t recordId = -1;
    int32_t targetId = -1;
    int16_t searchCount = 0;
    int16_t restorePending = 0;
    int16_t edgeChecked = 0;
    int32_t standTimer = 0;
    int32_t fallDrag = 0;
    int16_t alertness = 0;
    int16_t wakeLevel = 2;
    int16_t attackLevel = 2;
    int16_t alertSwitchId = 0;
    int16_t switchAlert = 0;
    int16_t lastSwitchValue = 0;
    int16_t wakeSwitchId = 0;
    int16_t noiseX = -1;
    int16_t beastX = -1;
    int16_t wanderRange = 0;
    int16_t homeX = 0;
    int16_t wanderTargetX = 0;
    int16_t wanderPause = 0;
    int16_t attackDelay = 10;
    int16_t attackCount = 0;
    int16_t searchTime = 0;
    int16_t anchorX = 0;
    int16_t anchorY = 0;
    int16_t climbDamping = 0;
    uint8_t swingPhase = 0;
    int32_t climbHeight = 0;
    int32_t swingWidth = 0;
    int32_t beastId = -1;
    uint16_t zubbleFlags = 0;
    ZubbleTongue tongue;
    // The hero handed to Kiv::CaughtByZubble and not yet released (-1 none).
    int32_t heldHeroId = -1;
    int16_t musicMood = -1;

private:
    struct TonguePrims
    {
        PolyG4 quads[8];
        TPagePrim mode;
    };
    TonguePrims* prims_ = nullptr;
};

using ZubbleMotionFn = void (Zubble::*)();
extern const ZubbleMotionFn kZubbleMotionTable[kZubbleMotionCount];

// The next byte of the Zubbles' walk through gRandomTable.
uint8_t Zubble_Random();
// Plays a row of the Zubble's sound table, placed by where it is; the voice mask (0 when nothing plays).
uint32_t Zubble_PlaySound(const Zubble* zubble, int16_t row);
// The left and right volumes of the row's volume v from the Zubble's place; false when it is not heard.
bool Zubble_StereoVolumes(const Zubble* zubble, int16_t volume, int16_t rowVolume, int16_t* left, int16_t* right);
// Entry of the quick-load table: a Zubble rebuilt from its 180-byte record; returns the record size.
int32_t Zubble_Restore(const uint8_t* record, size_t size);
// The map record factory: nothing is made at level 7, path 9, camera 4.
void Zubble_Create(MapRecord record, MapRecordId id);
