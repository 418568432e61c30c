// The ghost trap: a spirit in a cage that now and then calls. Slapped by the hero it knocks him back, breaks open
// with green sparks and a scare, toggles a switch and, as its record says, sends a beacon to a door of the path
// and grants the hero the invisibility power (rings travel to him, he flickers green, his power fields are set).
// A spent trap stays as a faint glint. Saved in quick saves; its record's state byte remembers the slap.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

#include <cstddef>
#include <cstdint>

struct GhostTrapState
{
    enum : int16_t {
        Idle = 0,
        Calling = 1,
        Breaking = 2,
        Spent = 3,
        PowerWaiting = 4,
        RingsOut = 5,
        Flickering = 6,
        GrantNow = 7,
    };
};

inline constexpr int32_t kGhostTrapRecordSize = 24;
inline constexpr int32_t kGhostTrapIdleSet = 7068;
inline constexpr int32_t kGhostTrapCallingSet = 6976;
inline constexpr int32_t kGhostTrapBreakingSet = 7056;

class GhostTrap : public Creature
{
public:
    GhostTrap(MapRecord record, MapRecordId id);
    ~GhostTrap() override;

    void Update() override;
    void OnCameraChange() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    int16_t TakeDamage(GameObject* attacker) override;

    void SendRings();
    void GrantPower();

    MapRecord record;
    int32_t recordId = -1;
    int16_t state = GhostTrapState::Idle;
    int32_t timer = 0;
    int32_t glintTimer = 0;
    int32_t startX = 0;
    int32_t startY = 0;
    int16_t beaconPending = 0;
    int32_t ringId = -1;
    int32_t flickerId = -1;

private:
    void LookUpRecord();
    int32_t AboveCage() const;
    void CallingRing();
    void Glint();
    bool powerTrap_ = false;
};

// Rebuilds a ghost trap from its 24-byte quick-save record; a record that names no ghost trap of the path, or
// holds a state the trap cannot have, makes nothing. Returns 24.
int32_t GhostTrap_Restore(const uint8_t* record, size_t size);
