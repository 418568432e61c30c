// The destroyer form the hero turns into when he chants with that power: it strikes the creatures and devices on
// screen one after another with a lightning bolt, then hands back to the hero, telling him whether it struck
// anything. Not saved.
#pragma once

#include "engine/core/Creature.h"

#include <cstdint>

enum class VantaxisState : int16_t {
    Appearing = 0,
    Seeking = 1,
    Finishing = 2,
    Leaving = 3,
    Striking = 4,
};

inline constexpr uint32_t kVantaxisAnimId = 121;
inline constexpr int32_t kVantaxisAppearSet = 82676;
inline constexpr int32_t kVantaxisSeekSet = 82712;
inline constexpr int32_t kVantaxisLeaveSet = 82824;

class Vantaxis : public Creature
{
public:
    Vantaxis();
    // One removed before it handed back (a change of level or area) still gives the hero back his body.
    ~Vantaxis() override;

    void Update() override;
    void OnCameraChange() override;
    void OnThrowableHit(AnimatedObject* item) override { (void)item; }

    static bool IsTarget(const GameObject* object);
    static bool IsAccepted(const GameObject* object);

    VantaxisState state = VantaxisState::Appearing;
    int32_t strikeEnd = 0;
    int32_t flashFrame = 0;
    int32_t boltId = -1;
    int32_t targetId = -1;
    int16_t accepted = 0;
    int16_t used = 0;

private:
    void Crackle();
    void Seek();
    bool handedBack_ = false;
};

// Null when memory runs out.
Vantaxis* Vantaxis_Create();
// Fills the hero's link to the destroyer form.
void Vantaxis_InstallLinks();
