// A Plimp: a small creature that crawls along the floor, pauses, turns at walls, gaps and patrol bounds, and is
// squashed by a foot coming down on it (the footstep points of the previous frame) or by a Skellion. A squashed
// Plimp bleeds, scares the creatures around and can count a switch up by one.
#pragma once

#include "engine/core/Creature.h"
#include "engine/core/Math.h"
#include "engine/world/MapRecord.h"

#include <cstddef>
#include <cstdint>

struct PlimpState
{
    enum : int16_t { Crawl, Pause, Squashed };
};

struct PlimpFlag
{
    enum : uint16_t { MovingLeft = 0x0001, HalfStep = 0x0002 };
};

inline constexpr uint32_t kPlimpAnimId = 306;
inline constexpr const char* kPlimpFile = "PLIMP.BAN";
inline constexpr int32_t kPlimpCrawlSet = 2708, kPlimpPauseSet = 2740, kPlimpSquashedSet = 2808;
inline constexpr int32_t kPlimpSaveRecordSize = 44;

class Plimp : public Creature
{
public:
    // recordId -1: made by a spawner, leaving no trace in any record.
    Plimp(MapRecord record, MapRecordId recordId);
    ~Plimp() override;

    void Update() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    int16_t TakeDamage(GameObject* attacker) override;
    void OnMapRecords(MapRecord firstRecord) override;

    void Squash();
    void TurnTo(bool left);
    bool LastFrame() const;

    uint16_t plimpFlags = 0;
    uint8_t squashSwitch = 0;
    int16_t state = PlimpState::Crawl;
    int16_t crawlCounter = 0;
    int16_t crawlBase = 0;
    int32_t recordId = -1;
    int32_t ownScale = kFixedOne;
};

// Entry of the quick-load table: a Plimp rebuilt from its 44-byte record; returns the record size.
int32_t Plimp_Restore(const uint8_t* record, size_t size);
