/*
 * Lets the hero's code run against simple objects that record what is done to them. FakeKivLinks
 * replaces the callbacks in gKivLinks with lambdas that note each request as text, pass it to the
 * matching fake object, or do both. The lambdas tell the objects apart by their type field or by
 * their class, so each fake sets its type when constructed. Creating FakeKivLinks starts the
 * recording and destroying it puts the earlier callbacks back.
 */
#include "tests/harness/HeroFakes.h"

#include "engine/core/Math.h"

#include <cstring>
#include <new>

namespace {

// The lambdas capture nothing and reach the recorder through this pointer. It holds one recorder
// at a time; when it is null, Note drops the text.
FakeKivLinks* gLinks = nullptr;

void Note(const std::string& what)
{
    if (gLinks) {
        gLinks->calls.push_back(what);
    }
}

// The type field alone decides the cast. An object given the type PullRing, Lift, WorkWheel or
// GrenadeMachine must therefore really be the fake of that name before it is passed to the links.
template <class T> T* As(GameObject* object, ObjectType type)
{
    return object && object->type == uint16_t(type) ? static_cast<T*>(object) : nullptr;
}

} // namespace

FakePullRing::FakePullRing(int32_t atX, int32_t atY) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::PullRing);
    x = atX;
    y = atY;
}

int16_t FakePullRing::Pull(GameObject* by)
{
    // A ring that has a puller refuses another pull, even after its six frames have run out, until
    // Release clears the id.
    if (!by || pullerId != -1) {
        return 0;
    }
    pullerId = by->id;
    pullFrames = 6;
    return 1;
}

void FakePullRing::Update()
{
    if (pullFrames > 0) {
        // 2 << 16 is 2.0 in 16.16 fixed point. At a scale of 1.0 (65536) the six frames move the
        // ring 12 units down.
        y += Math_FixedMul(2 << 16, scale);
        --pullFrames;
    }
}

void FakePullRing::Release()
{
    // Counts each call, whether or not somebody held the ring.
    ++releases;
    pullerId = -1;
    pullFrames = 0;
}

FakeLift::FakeLift(ResourceHandle art, int16_t left, int16_t top, int16_t right) : Platform(0)
{
    // The four 16-bit values fill bytes 8 to 15 of the 16-byte record and must be in place before
    // Init is given the record. The bottom lies 10 units below the top.
    const int16_t rect[4] = {left, top, right, int16_t(top + 10)};
    std::memcpy(record_ + 8, rect, sizeof(rect));
    Init(64, 64, 16, art, MapRecord(record_, sizeof(record_)), 0, 0);
    // Set after Init, so the object ends up as a Lift whatever Init does to the type.
    type = uint16_t(ObjectType::Lift);
}

void FakeLift::Update()
{
    y += vy;
    // The platform's line has to follow the new y, or a rider would stand on the old height.
    SyncLine();
}

void FakeLift::SetVelocity(int32_t toVx, int32_t toVy, int32_t)
{
    vx = Math_FixedMul(toVx, scale);
    vy = Math_FixedMul(toVy, scale);
    // Logs the value as asked for, before scaling: 65536 at a scale of 0.5 sets vy to 32768 but is
    // logged as 65536.
    velocityCalls.push_back(toVy);
}

FakeWorkWheel::FakeWorkWheel(int32_t atX, int32_t atY) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::WorkWheel);
    x = atX;
    y = atY;
}

void FakeWorkWheel::StopTurning(int16_t clear)
{
    turning = 0;
    stops.push_back(clear);
}

FakeGrenadeMachine::FakeGrenadeMachine(int32_t atX, int32_t atY) : AnimatedObject(0)
{
    type = uint16_t(ObjectType::GrenadeMachine);
    x = atX;
    y = atY;
}

FakeLevelObject::FakeLevelObject(ObjectType as, int32_t atX, int32_t atY) : AnimatedObject(0)
{
    type = uint16_t(as);
    x = atX;
    y = atY;
}

FakeTakeable::FakeTakeable(ObjectType as, int32_t atX, int32_t atY, int16_t itemCount) : Creature(0), count(itemCount)
{
    type = uint16_t(as);
    flags |= ObjectFlag::HeroCanTake;
    x = atX;
    y = atY;
    // Ten units to each side in 16.16: a point at x = 100 can be taken from 90 to 110.
    takeRect[0] = atX - (10 << 16);
    takeRect[1] = atY - (10 << 16);
    takeRect[2] = atX + (10 << 16);
    takeRect[3] = atY + (10 << 16);
}

void FakeTakeable::OnPickUp()
{
    if (pickUpCounter) {
        ++*pickUpCounter;
    }
    const ObjectType t = ObjectType(type);
    // These four types end with their pick-up, other types stay in the level. Only the flag is
    // set, so the object still exists when this returns.
    if (t == ObjectType::Bone || t == ObjectType::Rock || t == ObjectType::Meat || t == ObjectType::Grenade) {
        flags |= ObjectFlag::Dead;
    }
}

FakeMachine::FakeMachine(ObjectType as, int32_t atX, int32_t atY) : AnimatedObject(0)
{
    type = uint16_t(as);
    x = atX;
    y = atY;
    anim.flags |= AnimFlag::Visible;
}

ObjectBox FakeMachine::GetBoundingBox(int16_t) const
{
    // Positions are 16.16, and the shift leaves whole units. The box stands on the object's point:
    // at (100, 200) it runs from (90, 170) to (110, 200).
    const int16_t wx = int16_t(x >> 16), wy = int16_t(y >> 16);
    return ObjectBox{int16_t(wx - 10), int16_t(wy - 30), int16_t(wx + 10), wy};
}

FakeBullet::FakeBullet(int16_t bulletKind, int32_t atY, int32_t flying)
    : GameObject(1, 0), kind(bulletKind), hitY(atY), direction(flying)
{
    type = uint16_t(ObjectType::Bullet);
}

FakeAttacker::FakeAttacker(ObjectType as, int32_t atX, int32_t atY, int32_t movingVx, bool facingLeft)
    : AnimatedObject(0)
{
    type = uint16_t(as);
    x = atX;
    y = atY;
    vx = movingVx;
    if (facingLeft) {
        anim.flags |= AnimFlag::FlipX;
    }
}

FakeTessuk::FakeTessuk(int32_t atX, int32_t atY) : Creature(0)
{
    type = uint16_t(ObjectType::Tessuk);
    x = atX;
    y = atY;
    if (gCreatureList) {
        gCreatureList->Push(this);
    }
}

// The copy into saved_ is made before the body overwrites the bindings; made any later, it would
// save the fakes themselves.
FakeKivLinks::FakeKivLinks() : saved_(gKivLinks)
{
    gLinks = this;
    // No ring object is made, so the caller gets null. The position is noted in whole units and
    // the scale raw: kind 4 at (100, 180) with scale 65536 gives "ring 4 100 180 65536".
    gKivLinks.expandingRing = [](Fixed16 atX, Fixed16 atY, int16_t kind, int32_t atScale) -> GameObject* {
        Note("ring " + std::to_string(kind) + " " + std::to_string(atX.ToWhole().value) + " " +
             std::to_string(atY.ToWhole().value) + " " +
             std::to_string(atScale));
        return nullptr;
    };
    gKivLinks.sparkSpray = [](Fixed16 atX, Fixed16 atY, int32_t atScale, int16_t count, int16_t r, int16_t g,
                              int16_t b) {
        Note("spark " + std::to_string(count) + " " + std::to_string(atX.ToWhole().value) + " " +
             std::to_string(atY.ToWhole().value) +
             " " + std::to_string(atScale) + " " + std::to_string(r) + "," + std::to_string(g) + "," +
             std::to_string(b));
    };
    gKivLinks.fartCloud = [](Kiv*) { Note("cloud"); };
    // The call is noted whether or not an item results. With makeItems false the caller gets null,
    // which lets a test take the path without an item.
    gKivLinks.createThrown = [](Fixed16 atX, Fixed16 atY, int32_t, int16_t) -> GameObject* {
        Note("thrown");
        return gLinks && gLinks->makeItems ? new (std::nothrow) FakeLevelObject(ObjectType::Rock, atX.raw(), atY.raw())
                                           : nullptr;
    };
    // The item is only flagged, not deleted; it must not be null.
    gKivLinks.consumeThrowable = [](GameObject* item) {
        Note("consume");
        item->flags |= ObjectFlag::Dead;
    };
    gKivLinks.removeCarried = [](int16_t count) { Note("remove " + std::to_string(count)); };
    // Answers no each time and is not noted, so Count cannot tell how often it was asked.
    gKivLinks.numeralShown = []() { return false; };
    gKivLinks.floatingNumeral = [](Fixed16, Fixed16, int16_t value, int16_t) {
        Note("numeral " + std::to_string(value));
    };
    gKivLinks.makeInvisibilityFader = [](Kiv*) -> int32_t {
        Note("fader");
        return -1;
    };
    gKivLinks.fadeBack = [](GameObject*) { Note("fade back"); };
    // The note is written even when the object is not a fake ring; the wheel and machine links
    // below do the same.
    gKivLinks.releasePullRing = [](GameObject* ring) {
        if (auto* r = As<FakePullRing>(ring, ObjectType::PullRing)) {
            r->Release();
        }
        Note("release ring");
    };
    gKivLinks.workWheel = [](GameObject* wheel, int16_t how) {
        if (auto* w = As<FakeWorkWheel>(wheel, ObjectType::WorkWheel)) {
            w->StopTurning(how);
        }
        Note("wheel " + std::to_string(how));
    };
    gKivLinks.useGrenadeMachine = [](GameObject* machine) {
        if (auto* m = As<FakeGrenadeMachine>(machine, ObjectType::GrenadeMachine)) {
            m->Use();
        }
        Note("use machine");
    };
    gKivLinks.freeVantaxisAnims = [](Kiv*) { Note("free destroyer"); };
    gKivLinks.throwThrowable = [](GameObject* item, int32_t tvx, int32_t tvy) {
        // The Animated flag is what justifies the cast, as a plain GameObject has no velocity to
        // set. The note is written either way.
        if (item->Has(ObjectFlag::Animated)) {
            static_cast<AnimatedObject*>(item)->vx = tvx;
            static_cast<AnimatedObject*>(item)->vy = tvy;
        }
        Note("throw " + std::to_string(tvx) + " " + std::to_string(tvy));
    };
    gKivLinks.throwableCountOf = [](GameObject* item) -> int16_t {
        auto* t = dynamic_cast<FakeTakeable*>(item);
        return t ? t->count : 0;
    };
    gKivLinks.shortenFuse = [](GameObject*) { Note("fuse"); };
    gKivLinks.pullRing = [](GameObject* ring, Kiv* hero) -> int16_t {
        auto* r = As<FakePullRing>(ring, ObjectType::PullRing);
        return r ? r->Pull(reinterpret_cast<GameObject*>(hero)) : 0;
    };
    // An object that is not a fake ring counts as free here, while pullRing above answers 0 for
    // it.
    gKivLinks.pullRingFree = [](GameObject* ring) -> int16_t {
        auto* r = As<FakePullRing>(ring, ObjectType::PullRing);
        return r ? r->IsFree() : 1;
    };
    // Writes no note; a test reads the wheel's turning field instead.
    gKivLinks.startWorkWheel = [](GameObject* wheel) {
        if (auto* w = As<FakeWorkWheel>(wheel, ObjectType::WorkWheel)) {
            w->StartTurning();
        }
    };
    gKivLinks.grenadeMachineReady = [](GameObject* machine) -> int16_t {
        auto* m = As<FakeGrenadeMachine>(machine, ObjectType::GrenadeMachine);
        return m ? m->IsReady() : 0;
    };
    gKivLinks.brewCount = [](GameObject* machine, int16_t take) -> int16_t {
        // FakeMachine gets its type from the test, so the class is checked rather than the type
        // field.
        auto* m = dynamic_cast<FakeMachine*>(machine);
        if (!m) {
            return 0;
        }
        // The answer is the count before taking: with 3 brews and take set it returns 3 and leaves
        // 2. At 0 it returns 0 and takes nothing.
        const int16_t before = m->brews;
        if (take && m->brews > 0) {
            --m->brews;
        }
        return before;
    };
    gKivLinks.liftSetVelocity = [](GameObject* lift, int32_t lvx, int32_t lvy, int32_t unused) {
        if (auto* l = As<FakeLift>(lift, ObjectType::Lift)) {
            l->SetVelocity(lvx, lvy, unused);
        }
    };
    gKivLinks.liftAtStop = [](GameObject* lift, int16_t which) -> int16_t {
        auto* l = As<FakeLift>(lift, ObjectType::Lift);
        if (!l) {
            return 0;
        }
        // 1 asks for the top stop and 2 for the bottom one; any other value asks for any stop, the
        // middle included.
        return which == 1 ? l->IsAtTopStop() : which == 2 ? l->IsAtBottomStop() : l->IsAtStop();
    };
    gKivLinks.mineCarOnFloor = [](GameObject* car) -> int16_t {
        auto* m = dynamic_cast<FakeMachine*>(car);
        return m ? m->onFloor : 0;
    };
    gKivLinks.bulletFields = [](GameObject* bullet, int16_t* kind, int32_t* hitY, int32_t* direction) {
        auto* b = bullet && bullet->type == uint16_t(ObjectType::Bullet) ? static_cast<FakeBullet*>(bullet) : nullptr;
        // On false the three outputs are left untouched, so the caller may read them only after
        // true.
        if (!b) {
            return false;
        }
        *kind = b->kind;
        *hitY = b->hitY;
        *direction = b->direction;
        return true;
    };
    gKivLinks.gibs = [](Fixed16, Fixed16, int32_t, int16_t kind) { Note("gibs " + std::to_string(kind)); };
    gKivLinks.disperseSwarm = [](GameObject*) { Note("disperse"); };
}

FakeKivLinks::~FakeKivLinks()
{
    // The bindings go back as a whole. The pointer is cleared rather than set to an earlier
    // recorder, so two recorders must not overlap.
    gKivLinks = saved_;
    gLinks = nullptr;
}

int FakeKivLinks::Count(const std::string& what) const
{
    int n = 0;
    for (const std::string& c : calls) {
        // Matches the start of the text: "ring" counts every ring noted, and "spark 1" counts
        // "spark 12 ..." too. End the text with a space to match a whole number.
        n += c.rfind(what, 0) == 0;
    }
    return n;
}
