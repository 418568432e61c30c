// The crawling Grel: a guard that crawls along the floor. It sleeps until its switch wakes it, crawls back and
// forth muttering, and climbs into a guard locker to come out as a walking or flying Grel. The hero's chant takes
// it over; the pad then crawls it, makes it talk, press wall buttons and enter lockers.
// Brains, damage and possession are in CrawlingGrelBrains.cpp, the motions in CrawlingGrelMotions.cpp, the
// quick-save record in CrawlingGrelSave.cpp.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"
#include "engine/world/records/CrawlingGrelRecord.h"

#include <cstddef>
#include <cstdint>

struct CrawlingGrelMotion
{
    enum : int16_t {
        Idle, Activate, GetUp, Crawl, FallStart, Fall, Land, Hit, Speak, Sleep, WallBump, Turn, Tremble, Bitten,
        Recover, CrawlStop, WallStart, WallBumpEnd,
        Count
    };
};

// Indices of the brain table; the saved brain is this index.
struct CrawlingGrelBrain
{
    enum : int16_t { Sleep, WaitForSwitch, Crawl, Possessed, Dying, Transformed, Count };
};

inline constexpr int32_t kCrawlingGrelSaveRecordSize = 128;
inline constexpr uint32_t kCrawlingGrelRecordSize = 28;
inline constexpr uint32_t kCrawlingGrelBodyAnim = 449;
inline constexpr uint32_t kCrawlingGrelBlowAnim = 423;
// Frame-table offsets in the body 'Anim' by motion.
extern const int32_t kCrawlingGrelMotionSets[CrawlingGrelMotion::Count];
// Frames of each motion's set, as the spacing of the sets lays them out (Hit and Bitten share one).
inline constexpr uint8_t kCrawlingGrelMotionFrames[18] = {7, 17, 7, 12, 2, 2, 5, 7, 7, 7, 9, 15, 6, 7, 14, 3, 5, 5};
// Crawl speed (16.16, before scaling) by frame of the crawl cycle.
extern const int32_t kCrawlSpeedTable[15];
inline constexpr int16_t kCrawlingGrelLargestWidth = 109;
inline constexpr int16_t kCrawlingGrelLargestHeight = 37;

// How a crawling Grel makes a flying Grel from a flying locker's record: returns the new object (null when none
// was made). The crawler's place, scale, facing and whether it hands its control over go with it.
struct CrawlingGrelLinks
{
    GameObject* (*makeFlyingGrel)(MapRecord locker, MapRecordId lockerId, Fixed16 x, Fixed16 y, int32_t scale,
                                  bool facesLeft, bool possessed, int16_t possessLevel, int16_t possessPath,
                                  int16_t possessCamera);
};
extern CrawlingGrelLinks gCrawlingGrelLinks;

class CrawlingGrelBase : public Creature
{
public:
    explicit CrawlingGrelBase(int16_t resourceSlotCount) : Creature(resourceSlotCount) {}
};

class CrawlingGrel : public CrawlingGrelBase
{
public:
    CrawlingGrel(MapRecord record, MapRecordId recordId);
    ~CrawlingGrel() override;

    void Update() override;
    void Render(uint32_t* orderingTable) override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    void OnPossessed() override;
    int16_t TakeDamage(GameObject* attacker) override;
    void OnMapRecords(MapRecord firstRecord) override;
    void LeavePlatform() override;

    void SetMotionAnim(int16_t motion, int16_t clearNext);
    void Stop();
    const CrawlingGrelRecord& Fields() const { return fields; }
    bool Controlled() const;
    bool LastFrame() const;
    int32_t Block() const;
    // A wall 30 x scale up, the distance ahead in the facing direction.
    bool WallAhead(int32_t distance) const;
    void MusicFor(int16_t which);

    // Brains (CrawlingGrelBrains.cpp).
    int16_t RunBrain();
    int16_t IsWakeSwitchOn() const;
    int16_t IsWayBlocked();
    MapRecord FindLocker() const;
    bool WallCloseAhead() const;
    int16_t B_Sleep();
    int16_t B_WaitForSwitch();
    int16_t B_Crawl();
    int16_t B_Possessed();
    int16_t B_Dying();
    int16_t B_Transformed();
    int16_t AfterBlow(int16_t resume);
    // A turn, with the timer of the crawl that follows it.
    void TurnFor();

    // Motions (CrawlingGrelMotions.cpp).
    void RunMotion();
    void TakeNextMotion();
    int16_t CrawlStep();
    void MoveAlongFloor();
    void BoardPlatform();
    void FallStep();
    GameObject* FindButton() const;
    void ChangeIntoGuard();
    void M_Idle();
    void M_Activate();
    void M_GetUp();
    void M_Crawl();
    void M_Fall();
    void M_Land();
    void M_Nothing();
    void M_Speak();
    void M_Sleep();
    void M_WallBump();
    void M_Turn();
    void M_Recover();
    void M_CrawlStop();
    void M_WallStart();
    void M_WallBumpEnd();

    int32_t recordId = 0;
    uint16_t palette[64] = {};
    // The body's colours before the tint, read back once its animation holds them.
    uint16_t basePalette[64] = {};
    bool hasBasePalette = false;
    bool paletteCopied = false;
    int16_t lastTint[3] = {-1, -1, -1};
    int32_t timer = 0;
    int32_t drag = 0;
    int32_t reserved = 0;
    int16_t chantLatch = 0;
    int16_t possessLevel = 0;
    int16_t possessPath = 0;
    int16_t possessCamera = 0;
    uint8_t pendingSpeech = 255;
    int16_t voicePitch = 0;
    int16_t reservedCount = 0;
    int32_t speakCooldown = 0;
    int32_t buttonId = -1;
    int32_t reservedId = -1;
    int32_t createdId = -1;
    int16_t direction = -1;
    MapRecord lockerRecord;
    uint8_t record[kCrawlingGrelRecordSize] = {};
    CrawlingGrelRecord fields;
};

using CrawlingGrelMotionFn = void (CrawlingGrel::*)();
extern const CrawlingGrelMotionFn kCrawlingGrelMotionTable[CrawlingGrelMotion::Count];

// Entry of the quick-load table: a crawling Grel rebuilt from its 128-byte record; returns the record size.
int32_t CrawlingGrel_Restore(const uint8_t* record, size_t size);
