// A security orb: it floats in place and hums; when the hero chants it charges for 20 frames and zaps him with
// lightning, red sparks, flashes and a shake. A hero with the destroyer power at full scale is left alone. Any
// hit removes it; the mine car, a ring and the destroyer blow it up. Not saved; a destroyed orb never comes back.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

struct SecurityOrbState
{
    enum : uint16_t {
        Idle = 0,
        Charging = 1,
        Zapping = 2,
    };
};

inline constexpr int32_t kSecurityOrbSet = 2228;

class SecurityOrb : public Creature
{
public:
    SecurityOrb(MapRecord record, MapRecordId id);
    ~SecurityOrb() override;

    void Update() override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }
    // A thrown item stops at the orb without effect.
    void OnThrowableHit(AnimatedObject*) override {}
    int16_t TakeDamage(GameObject* attacker) override;

    int32_t recordId = -1;
    uint16_t state = SecurityOrbState::Idle;
    int32_t timer = 0;
    uint32_t humVoices = 0;

private:
    void Zap();
    void Hum();
};
