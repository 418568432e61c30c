// One-frame signals between objects: a post in one frame is read during the next frame only.
#pragma once

#include "engine/core/Units.h"

#include <cstdint>

class GameObject;

enum class Event : int16_t {
    Noise = 0,
    LoudNoise = 1,
    ShotOrExplosion = 2,
    HeroDied = 3,
    HeroDying = 4,
    Reset = 5,
    ResetCountdowns = 6,
    HeroPlacing = 7,
    Chanting = 8,
    SuspiciousNoise = 9,
    Scare = 10,
    TessukDied = 11,
    HeroExclaims = 12,
    TessukHurt = 13,
    GuardDied = 14,
    BeastDied = 15,
    // 16 is never posted or read.
    MorbathCall = 17,
    Alarm = 18,
    PortalOpen1 = 19,
    PortalOpen2 = 20,
    ScreenShake = 21,
};

inline constexpr int kEventKindCount = 22;

// The sender goes to the bank read next frame; a later post of the kind in the same frame replaces it.
void EventBoard_Post(int16_t kind, GameObject* sender);
inline void EventBoard_Post(Event kind, GameObject* sender)
{
    EventBoard_Post(int16_t(kind), sender);
}
// The last sender of the kind in the previous frame, or null.
GameObject* EventBoard_Get(int16_t kind);
inline GameObject* EventBoard_Get(Event kind)
{
    return EventBoard_Get(int16_t(kind));
}
// The sender of EventBoard_Get (kind) when it is a drawn object (ObjectFlag::Animated and ObjectFlag::Drawable)
// on the layer (-1: any) in the same 375 x 260 camera cell as the 16.16 point; else null.
GameObject* EventBoard_GetNear(int16_t kind, Fixed16 x, Fixed16 y, int16_t layer);
inline GameObject* EventBoard_GetNear(Event kind, Fixed16 x, Fixed16 y, int16_t layer)
{
    return EventBoard_GetNear(int16_t(kind), x, y, layer);
}
// Start of a frame: clears the bank just read and makes the other one current.
void EventBoard_Flip();
// Both banks cleared, bank 0 current (quick load).
void EventBoard_Reset();
// Every slot naming the object is cleared, so a deleted object is never returned.
void EventBoard_Forget(const GameObject* object);
