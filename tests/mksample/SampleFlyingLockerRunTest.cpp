// The program on the sample world, headless, at the crawlers' hall's flyer locker: the chanted crawler crawls past
// the stop to the locker and climbs in (Up); the locker opens and a flying guard comes out with the keys.
#include "creatures/crawling_grel/CrawlingGrel.h"
#include "creatures/flying_grel/FlyingGrel.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "mechanisms/GrelLocker.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleCrawlingGrel.h"
#include "tools/mksample/SampleFlyingLocker.h"

#include <gtest/gtest.h>

namespace sample_flying_locker_run_test {

// Gives the first listed object that casts to T and is not flagged Dead, or null. A dead object
// still in the list counts as gone, so a null result means no living one.
template <class T> T* LiveOf(ObjectType type)
{
    for (GameObject* o : Harness_ObjectsOfType(type)) {
        if (auto* t = dynamic_cast<T*>(o); t && !o->Has(ObjectFlag::Dead)) {
            return t;
        }
    }
    return nullptr;
}

class SampleFlyingLockerRunTest : public SampleProgramTest
{
protected:
    SampleFlyingLockerRunTest() : SampleProgramTest("flyerlocker") {}
    template <class Test> bool RunUntil(int frames, Test test)
    {
        // The condition is tested before each frame, so one that already holds costs no frame.
        // With 30 frames it is tested up to 31 times, the last time after the final frame.
        for (int f = 0; f < frames; ++f) {
            if (test()) {
                return true;
            }
            RunFrames(1);
        }
        return test();
    }
};

TEST_F(SampleFlyingLockerRunTest, TheChantedCrawlerClimbsInAndAFlyingGuardComesOutWithTheKeys)
{
    RunFrames(5);
    EndMenus();
    ASSERT_EQ(gMapManager.RequestChange(2, int16_t(sample::kCrawlPath), 1, 0, 0, 0), 1);
    RunFrames(60);
    auto* c = LiveOf<CrawlingGrel>(ObjectType::CrawlingGrel);
    ASSERT_NE(c, nullptr);
    GrelLocker* locker = LiveOf<GrelLocker>(ObjectType::GrelLocker);
    ASSERT_NE(locker, nullptr) << "the flyer locker past the stop";
    // No flyer may live yet, or the one found after the climb could not be told from it.
    EXPECT_EQ(LiveOf<FlyingGrel>(ObjectType::FlyingGrel), nullptr);

    host_.KeyDown('0');
    const bool taken = RunUntil(300, [&] { return gControlledCharacter == c; });
    host_.KeyUp('0');
    ASSERT_TRUE(taken);
    // The pad is left alone until the possessed crawler has reached sub-state 1 and lies idle.
    ASSERT_TRUE(RunUntil(120, [&] {
        return c->brain == CrawlingGrelBrain::Possessed && c->brainSubState == 1 &&
               c->currentMotion == CrawlingGrelMotion::Idle;
    }));
    // Let go a little before the locker: it crawls on to the grid line in it, 362.
    host_.KeyDown(VK_RIGHT);
    const bool there = RunUntil(400, [&] { return (c->x >> 16) >= sample::kCrawlFlyerLockerLeft - 12; });
    host_.KeyUp(VK_RIGHT);
    ASSERT_TRUE(there);
    ASSERT_TRUE(RunUntil(60, [&] { return c->currentMotion == CrawlingGrelMotion::Idle; }));
    // Looked up from where the crawler came to rest, so a wrong stop fails here, before Up is
    // pressed.
    ASSERT_EQ(c->FindLocker().type(), MapRecordType::FlyingGrelLocker) << "at " << (c->x >> 16);

    host_.KeyDown(VK_UP);
    RunFrames(2);
    host_.KeyUp(VK_UP);
    bool opened = false;
    FlyingGrel* flyer = nullptr;
    ASSERT_TRUE(RunUntil(90, [&] {
        // Latched each frame, because the locker may leave state 0 before the guard exists, and
        // this wait ends as soon as there is a guard.
        opened = opened || locker->state != 0;
        flyer = LiveOf<FlyingGrel>(ObjectType::FlyingGrel);
        return flyer != nullptr;
    })) << "a flying guard came out";
    EXPECT_TRUE(RunUntil(30, [&] { return gControlledCharacter == flyer; })) << "with the keys";
    // The assignment is intended: it keeps latching, and returns at once, without running a frame,
    // if the opening was already seen above.
    EXPECT_TRUE(RunUntil(30, [&] { return opened = opened || locker->state != 0; })) << "the locker opened";
    EXPECT_EQ(LiveOf<CrawlingGrel>(ObjectType::CrawlingGrel), nullptr) << "the crawler is gone";
    EXPECT_TRUE(RunUntil(90, [&] { return locker->state == 0; })) << "and shut again";
}

} // namespace sample_flying_locker_run_test
