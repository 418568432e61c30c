// The program on the sample world, headless, in the crawlers' hall of the works: the awake crawling Grel crawls
// in camera 1; the hero's chant takes it over; the keys crawl it into camera 2, press the wall button (which
// lights the lamp and wakes the sleeper) and climb into the locker, out of which a walking guard comes that the
// keys then drive.
#include "creatures/crawling_grel/CrawlingGrel.h"
#include "creatures/grel/Grel.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleCrawlingGrel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using M = CrawlingGrelMotion;

class SampleCrawlingGrelRunTest : public SampleProgramTest
{
protected:
    SampleCrawlingGrelRunTest() : SampleProgramTest("crawlers") {}
    // Steps until the test holds, at most the frames given; whether it held.
    template <class Test> bool RunUntil(int frames, Test test)
    {
        for (int f = 0; f < frames; ++f) {
            if (test()) {
                return true;
            }
            RunFrames(1);
        }
        return test();
    }
    static int X(const AnimatedObject* o) { return o->x >> 16; }
    // Holds a key until the crawler is at least (right) or at most (left) at x, then lets go and waits for it to
    // stop.
    bool CrawlTo(CrawlingGrel* c, int toX, bool right)
    {
        const uint32_t key = right ? VK_RIGHT : VK_LEFT;
        host_.KeyDown(key);
        const bool there = RunUntil(400, [&] { return right ? X(c) >= toX : X(c) <= toX; });
        host_.KeyUp(key);
        return there && RunUntil(60, [&] { return c->currentMotion == M::Idle; });
    }
    void TapUp()
    {
        host_.KeyDown(VK_UP);
        RunFrames(2);
        host_.KeyUp(VK_UP);
    }
};

TEST_F(SampleCrawlingGrelRunTest, TheChantedCrawlerPressesTheButtonAndBecomesAGuard)
{
    RunFrames(5);
    EndMenus();
    ASSERT_EQ(gMapManager.RequestChange(2, sample::kCrawlPath, 1, 0, 0, 0), 1);
    RunFrames(60);
    ASSERT_EQ(gMapManager.level, 2);
    ASSERT_EQ(gMapManager.camera, 1);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    std::vector<CrawlingGrel*> crawlers = Living<CrawlingGrel>(ObjectType::CrawlingGrel);
    ASSERT_EQ(crawlers.size(), 1u) << "the awake crawler of camera 1";
    CrawlingGrel* c = crawlers[0];

    // It crawls by itself, on the floor, and stays inside its camera.
    int least = X(c), most = X(c);
    bool crawled = false;
    for (int f = 0; f < 150; ++f) {
        RunFrames(1);
        least = std::min(least, X(c));
        most = std::max(most, X(c));
        crawled |= c->currentMotion == M::Crawl;
        EXPECT_LE(std::abs((c->y >> 16) - sample::kCrawlFloorY), 1);
    }
    EXPECT_TRUE(crawled);
    EXPECT_GT(most - least, 40) << "it moved along the floor";
    EXPECT_LT(most, sample::kCrawlStopX + 20) << "turned at the stop";

    // The chant takes it over.
    host_.KeyDown('0');
    const bool taken = RunUntil(300, [&] { return gControlledCharacter == c; });
    host_.KeyUp('0');
    ASSERT_TRUE(taken);
    ASSERT_TRUE(RunUntil(120, [&] { return c->brain == CrawlingGrelBrain::Possessed && c->brainSubState == 1 &&
                                           c->currentMotion == M::Idle; }));

    // Crawled right into camera 2 and under the button; Up presses it: the switch and its lamp, and the sleeper
    // wakes.
    ASSERT_TRUE(CrawlTo(c, sample::kCrawlButtonX - 12, true));
    EXPECT_EQ(gMapManager.camera, 2) << "the camera followed the crawler";
    ASSERT_NE(c->FindButton(), nullptr) << "at " << X(c);
    EXPECT_EQ(SwitchTable_Get(sample::kCrawlButtonSwitch), 0);
    TapUp();
    EXPECT_TRUE(RunUntil(40, [] { return SwitchTable_Get(sample::kCrawlButtonSwitch) != 0; }));
    const std::vector<CrawlingGrel*> sleepers = Living<CrawlingGrel>(ObjectType::CrawlingGrel);
    ASSERT_EQ(sleepers.size(), 2u) << "the sleeper of camera 2";
    CrawlingGrel* sleeper = sleepers[0] == c ? sleepers[1] : sleepers[0];
    EXPECT_TRUE(RunUntil(120, [&] { return sleeper->brain == CrawlingGrelBrain::Crawl; })) << "woken by the button";

    // On to the locker: Up there climbs in, and the guard that comes out has the keys.
    ASSERT_TRUE(CrawlTo(c, sample::kCrawlLockerX + 5, true));
    ASSERT_NE(c->FindLocker(), MapRecord()) << "at " << X(c);
    TapUp();
    Grel* guard = nullptr;
    ASSERT_TRUE(RunUntil(60, [&] {
        const std::vector<Grel*> guards = Living<Grel>(ObjectType::Grel);
        guard = guards.empty() ? nullptr : guards[0];
        return guard != nullptr;
    }));
    EXPECT_NE(gControlledCharacter, static_cast<GameObject*>(hero));
    RunFrames(3);
    EXPECT_EQ(gControlledCharacter, guard);
    EXPECT_TRUE(Living<CrawlingGrel>(ObjectType::CrawlingGrel).size() == 1u) << "the crawler is gone, the other stays";
    ASSERT_TRUE(RunUntil(120, [&] { return guard->brain == GrelBrain::Possessed && guard->brainSubState == 4; }));
    RunFrames(30);
    const int before = X(guard);
    host_.KeyDown(VK_LEFT);
    RunFrames(60);
    host_.KeyUp(VK_LEFT);
    EXPECT_LT(X(guard), before - 20) << "the keys walk the guard";
}

} // namespace
