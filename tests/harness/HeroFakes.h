// Recording fakes of the objects of later classes that the hero meets, keeping to the contracts those classes
// will have: a pull ring, a lift, a work wheel, a grenade machine, a Tessuk, an item lying in the level, and the
// hero's links to rings, sparks, numerals, thrown items and the fart cloud. Each is replaced by the real class
// when it comes.
#pragma once

#include "engine/core/Creature.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/world/Platform.h"
#include "hero/KivLinks.h"

#include <cstdint>
#include <string>
#include <vector>

// A ring hanging from the ceiling: Pull moves it down 2 units (scaled) a frame for 6 frames; Release lets it
// spring back up.
class FakePullRing : public AnimatedObject
{
public:
    FakePullRing(int32_t atX, int32_t atY);
    void Update() override;

    int16_t Pull(GameObject* by);
    int16_t IsFree() const { return pullFrames == 0 ? 1 : 0; }
    void Release();

    int32_t pullerId = -1;
    int16_t pullFrames = 0;
    int releases = 0;
};

// A lift the hero rides: a platform (its top line from left to right at top) whose vy SetVelocity sets (times
// its scale) and whose stops a test sets.
class FakeLift : public Platform
{
public:
    FakeLift(ResourceHandle art, int16_t left, int16_t top, int16_t right);
    void Update() override;

    void SetVelocity(int32_t toVx, int32_t toVy, int32_t ignored);
    int16_t IsAtTopStop() const { return atTop; }
    int16_t IsAtBottomStop() const { return atBottom; }
    int16_t IsAtStop() const { return atTop || atBottom || atMiddle; }

    int16_t atTop = 0;
    int16_t atBottom = 0;
    int16_t atMiddle = 0;
    std::vector<int32_t> velocityCalls; // vy of each call

private:
    uint8_t record_[16] = {};
};

class FakeWorkWheel : public AnimatedObject
{
public:
    FakeWorkWheel(int32_t atX, int32_t atY);
    void StartTurning() { turning = 1; }
    void StopTurning(int16_t clear);

    int16_t turning = 0;
    std::vector<int16_t> stops; // the clear argument of each stop
};

class FakeGrenadeMachine : public AnimatedObject
{
public:
    FakeGrenadeMachine(int32_t atX, int32_t atY);
    int16_t IsReady() const { return ready; }
    void Use() { ++uses; }

    int16_t ready = 1;
    int uses = 0;
};

// An object of any type lying in the level (an item, a bomb, a mine): counts its pick-ups.
class FakeLevelObject : public AnimatedObject
{
public:
    FakeLevelObject(ObjectType as, int32_t atX, int32_t atY);
    void OnPickUp() override { ++pickUps; }

    int pickUps = 0;
};

// Something the hero can take (a lying throwable, a bomb, a mine): its take rectangle around its point, a
// count it gives, and its pick-ups; a throwable consumes itself when picked up.
class FakeTakeable : public Creature
{
public:
    FakeTakeable(ObjectType as, int32_t atX, int32_t atY, int16_t itemCount = 1);
    void OnPickUp() override;

    int16_t count = 1;
    // Counted here too, as a taken throwable is gone once its pick-up has run.
    int* pickUpCounter = nullptr;
};

// A brew machine with a count of brews; a mine car standing still on a floor or not.
class FakeMachine : public AnimatedObject
{
public:
    FakeMachine(ObjectType as, int32_t atX, int32_t atY);
    ObjectBox GetBoundingBox(int16_t) const override;

    int16_t brews = 0;
    int16_t onFloor = 1;
};

// A bullet as the hero sees it: its kind (0-3), hit height (16.16) and direction (positive: flying right).
class FakeBullet : public GameObject
{
public:
    FakeBullet(int16_t bulletKind, int32_t atY, int32_t flying);
    void Update() override {}

    int16_t kind;
    int32_t hitY;
    int32_t direction;
};

// An attacker of any type at a point, moving and facing as a test sets.
class FakeAttacker : public AnimatedObject
{
public:
    FakeAttacker(ObjectType as, int32_t atX, int32_t atY, int32_t movingVx = 0, bool facingLeft = false);
};

// A Tessuk standing by: a creature of the type, so that the hero's searches find it.
class FakeTessuk : public Creature
{
public:
    FakeTessuk(int32_t atX, int32_t atY);
};

// What the hero's links to later classes were asked for, in order ("ring 4 100 180", "spark 3", ...).
class FakeKivLinks
{
public:
    FakeKivLinks();
    ~FakeKivLinks();
    FakeKivLinks(const FakeKivLinks&) = delete;
    FakeKivLinks& operator=(const FakeKivLinks&) = delete;

    int Count(const std::string& what) const;

    std::vector<std::string> calls;
    // The item Throwables_CreateThrown gives (a FakeLevelObject of type Rock), or none when false.
    bool makeItems = true;

private:
    KivLinks saved_; // the bindings in place before, put back on destruction
};
