#include "tests/harness/HeroFakes.h"

#include "engine/core/Math.h"

#include <cstring>
#include <new>

namespace {

FakeKivLinks* gLinks = nullptr;

void Note(const std::string& what)
{
    if (gLinks) {
        gLinks->calls.push_back(what);
    }
}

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
        y += Math_FixedMul(2 << 16, scale);
        --pullFrames;
    }
}

void FakePullRing::Release()
{
    ++releases;
    pullerId = -1;
    pullFrames = 0;
}

FakeLift::FakeLift(ResourceHandle art, int16_t left, int16_t top, int16_t right) : Platform(0)
{
    const int16_t rect[4] = {left, top, right, int16_t(top + 10)};
    std::memcpy(record_ + 8, rect, sizeof(rect));
    Init(64, 64, 16, art, MapRecord(record_, sizeof(record_)), 0, 0);
    type = uint16_t(ObjectType::Lift);
}

void FakeLift::Update()
{
    y += vy;
    SyncLine();
}

void FakeLift::SetVelocity(int32_t toVx, int32_t toVy, int32_t)
{
    vx = Math_FixedMul(toVx, scale);
    vy = Math_FixedMul(toVy, scale);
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

FakeTessuk::FakeTessuk(int32_t atX, int32_t atY) : Creature(0)
{
    type = uint16_t(ObjectType::Tessuk);
    x = atX;
    y = atY;
    if (gCreatureList) {
        gCreatureList->Push(this);
    }
}

FakeKivLinks::FakeKivLinks()
{
    gLinks = this;
    gKivLinks.expandingRing = [](int32_t atX, int32_t atY, int16_t kind, int32_t atScale) -> GameObject* {
        Note("ring " + std::to_string(kind) + " " + std::to_string(atX >> 16) + " " + std::to_string(atY >> 16) + " " +
             std::to_string(atScale));
        return nullptr;
    };
    gKivLinks.sparkSpray = [](int32_t atX, int32_t atY, int32_t atScale, int16_t count, int16_t r, int16_t g,
                              int16_t b) {
        Note("spark " + std::to_string(count) + " " + std::to_string(atX >> 16) + " " + std::to_string(atY >> 16) +
             " " + std::to_string(atScale) + " " + std::to_string(r) + "," + std::to_string(g) + "," +
             std::to_string(b));
    };
    gKivLinks.fartCloud = [](Kiv*) { Note("cloud"); };
    gKivLinks.createThrown = [](int32_t atX, int32_t atY, int32_t, int16_t) -> GameObject* {
        Note("thrown");
        return gLinks && gLinks->makeItems ? new (std::nothrow) FakeLevelObject(ObjectType::Rock, atX, atY) : nullptr;
    };
    gKivLinks.consumeThrowable = [](GameObject* item) {
        Note("consume");
        item->flags |= ObjectFlag::Dead;
    };
    gKivLinks.removeCarried = [](int16_t count) { Note("remove " + std::to_string(count)); };
    gKivLinks.numeralShown = []() { return false; };
    gKivLinks.floatingNumeral = [](int32_t, int32_t, int16_t value, int16_t) {
        Note("numeral " + std::to_string(value));
    };
    gKivLinks.makeInvisibilityFader = [](Kiv*) -> int32_t {
        Note("fader");
        return -1;
    };
    gKivLinks.fadeBack = [](GameObject*) { Note("fade back"); };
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
}

FakeKivLinks::~FakeKivLinks()
{
    gKivLinks = KivLinks{};
    gLinks = nullptr;
}

int FakeKivLinks::Count(const std::string& what) const
{
    int n = 0;
    for (const std::string& c : calls) {
        n += c.rfind(what, 0) == 0;
    }
    return n;
}
