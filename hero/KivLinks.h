// What the hero calls in the objects of later classes that are not linked in yet (rings, sparks, the fart
// cloud, throwables, numerals, the invisibility fader, pull rings, work wheels, grenade machines). Each class
// fills its slot when it comes; an empty slot means the object is not there, as when its allocation fails.
#pragma once

#include "engine/core/Units.h"

#include <cstdint>

class GameObject;
class Kiv;

struct KivLinks
{
    // ExpandingRing_Create at a 16.16 point, of a kind, at a scale.
    GameObject* (*expandingRing)(Fixed16 x, Fixed16 y, int16_t kind, int32_t scale);
    // Effect_SpawnSparkSpray: count sparks of the tint at a 16.16 point and scale.
    void (*sparkSpray)(Fixed16 x, Fixed16 y, int32_t scale, int16_t count, int16_t red, int16_t green, int16_t blue);
    // FartCloud_Spawn: the steerable cloud of a brew.
    void (*fartCloud)(Kiv* hero);
    // Throwables_CreateThrown: the item of the area's kind in the hand at a 16.16 point; null when none is made.
    GameObject* (*createThrown)(Fixed16 x, Fixed16 y, int32_t scale, int16_t layer);
    // Throwable::Consume: an item in the hand that was never thrown.
    void (*consumeThrowable)(GameObject* item);
    // ThrowableInventory: the carried items taken off the count.
    void (*removeCarried)(int16_t count);
    // ThrowableInventory: made when missing (the art of the level and path loaded first), then the count added.
    void (*addCarried)(int16_t level, int16_t path, int16_t count);
    // Whether a rising FloatingNumeral is shown; a new one showing the value at a 16.16 point.
    bool (*numeralShown)();
    void (*floatingNumeral)(Fixed16 x, Fixed16 y, int16_t value, int16_t layer);
    // A new InvisibilityFader that darkens the hero at once (its id, -1 none); its fade back.
    int32_t (*makeInvisibilityFader)(Kiv* hero);
    void (*fadeBack)(GameObject* fader);
    // PullRingBase::Release: the ring he hangs on is let go.
    void (*releasePullRing)(GameObject* ring);
    // The WorkWheel operation: 0 let go, 1 knocked off.
    void (*workWheel)(GameObject* wheel, int16_t how);
    // GrenadeMachine::Use.
    void (*useGrenadeMachine)(GameObject* machine);
    // Kiv::FreeVantaxisAnims: the destroyer form's resources released.
    void (*freeVantaxisAnims)(Kiv* hero);
    // Throwable::Throw with a 16.16 velocity; Throwable::GetCount of an item lying in the level;
    // Throwable::ShortenFuse.
    void (*throwThrowable)(GameObject* item, int32_t vx, int32_t vy);
    int16_t (*throwableCountOf)(GameObject* item);
    void (*shortenFuse)(GameObject* item);
    // PullRingBase::Pull by the hero (1 accepted); PullRingBase::IsFree (1 once pulled all the way).
    int16_t (*pullRing)(GameObject* ring, Kiv* hero);
    int16_t (*pullRingFree)(GameObject* ring);
    // WorkWheel::StartTurning.
    void (*startWorkWheel)(GameObject* wheel);
    // GrenadeMachine::IsReady.
    int16_t (*grenadeMachineReady)(GameObject* machine);
    // The BrewMachine's count of brews; with take one is taken off it.
    int16_t (*brewCount)(GameObject* machine, int16_t take);
    // LiftBase::SetVelocity of the lift he rides; its stops: which 0 any stop, 1 the top, 2 the bottom.
    void (*liftSetVelocity)(GameObject* lift, int32_t vx, int32_t vy, int32_t unused);
    int16_t (*liftAtStop)(GameObject* lift, int16_t which);
    // The mine car stands still on a floor surface.
    int16_t (*mineCarOnFloor)(GameObject* car);
    // A Bullet's kind (0-3), hit height (16.16) and direction (positive: flying right); false when not a bullet.
    bool (*bulletFields)(GameObject* bullet, int16_t* kind, int32_t* hitY, int32_t* direction);
    // Gibs of a kind at a 16.16 point and scale.
    void (*gibs)(Fixed16 x, Fixed16 y, int32_t scale, int16_t kind);
    // SparkleSwarm::Disperse.
    void (*disperseSwarm)(GameObject* swarm);
    // InvisibilityFader::RestoreNow: the hero's colours back at once.
    void (*restoreFaderNow)(GameObject* fader);
    // Vantaxis_Create: the destroyer form made at the hero.
    void (*createVantaxis)(Kiv* hero);
    // Explosion::Explosion at a 16.16 point and scale; small 0 the big blast. Null when none is made.
    GameObject* (*explosion)(Fixed16 x, Fixed16 y, int32_t scale, int16_t small);
    // Blast_DamageCreaturesInRect: the blast's damage to the creatures in a rectangle (whole units) from a source.
    void (*blastDamage)(GameObject* source, int16_t left, int16_t top, int16_t right, int16_t bottom);
};

extern KivLinks gKivLinks;
