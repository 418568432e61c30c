// The rescue road of the sample mines, played by keys on the real program: the hero greets the scrubbing worker
// by the lever, has it pull the lever, tells it to follow and to wait, sneaks into the guard's camera and up onto
// the lookout plank, takes the guard over with a chant out of its sight and walks it into the tunnel's gap. Then he
// fetches the worker, leads it past the guard's beat and chants the rescue portal open; the worker runs and jumps
// in and is counted once. The same road from a quick save taken half way ends the same.
#include "creatures/grel/Grel.h"
#include "creatures/tessuk/Tessuk.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "mechanisms/BirdPortal.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleRescue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>

namespace {

using namespace sample;

constexpr uint32_t kHelloKey = '1', kFollowKey = '2', kWaitKey = '3', kWorkKey = '4', kChantKey = '0';

int32_t Units(int32_t fixed)
{
    return fixed >> 16;
}

class SampleRescueRunTest : public SampleProgramTest
{
protected:
    SampleRescueRunTest() : SampleProgramTest("rescue") {}
    void SetUp() override
    {
        SampleProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        RunFrames(5);
        EnterMines(1, kMinesFirstCamera, 90);
    }
    static Kiv* Hero() { return Kiv_Get(); }
    static int32_t HeroX() { return Units(Kiv_Get()->x); }
    // The worker that listens: the scrubber by the lever.
    static Tessuk* Worker()
    {
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::Tessuk)) {
            auto* t = static_cast<Tessuk*>(o);
            if (!t->Has(ObjectFlag::Dead) && t->kind == TessukKind::Scrubber) {
                return t;
            }
        }
        return nullptr;
    }
    static Grel* Guard() { return FirstLiving<Grel>(ObjectType::Grel); }
    static bool Waiting(const Tessuk* t)
    {
        return t && t->brain == TessukBrain::Listening && t->brainSubState == 7 &&
               !(t->flagsA & TessukFlagA::Following);
    }
    static bool Following(const Tessuk* t)
    {
        return t && t->brain == TessukBrain::Listening && (t->flagsA & TessukFlagA::Following) && t->brainSubState == 4;
    }
    // Frames run until the condition holds; false when it did not within the limit.
    bool RunUntil(int limit, const std::function<bool()>& done)
    {
        for (int f = 0; f < limit; ++f) {
            if (done()) {
                return true;
            }
            Frames(1);
            if (HasFatalFailure()) {
                return false;
            }
        }
        return done();
    }
    void Tap(uint32_t key, int frames = 2)
    {
        host_.KeyDown(key);
        Frames(frames);
        host_.KeyUp(key);
    }
    // Walks (or sneaks) that way until he is past x, then lets go and waits for him to stand.
    void WalkUntil(uint32_t arrow, bool sneak, const std::function<bool()>& there)
    {
        if (sneak) {
            host_.KeyDown(VK_MENU);
        }
        host_.KeyDown(arrow);
        const bool reached = RunUntil(400, there);
        host_.KeyUp(arrow);
        if (sneak) {
            host_.KeyUp(VK_MENU);
        }
        ASSERT_TRUE(reached) << "the hero is at " << HeroX() << "," << Units(Hero()->y);
        ASSERT_TRUE(RunUntil(100, [] { return Hero()->currentMotion == KivMotion::Idle; }));
    }
    void Say(uint32_t key, const std::function<bool()>& answered, const char* what)
    {
        Tap(key);
        const Tessuk* t = Worker();
        ASSERT_TRUE(RunUntil(300, answered))
            << what << ": brain " << (t ? t->brain : -1) << " sub " << (t ? t->brainSubState : -1);
    }
    // The second half of the road: from the following worker at the start of the tunnel, past the guard's
    // beat and through the portal. The worker's greatest x on the way.
    int32_t LeadIntoThePortal()
    {
        int32_t farthest = 0;
        auto track = [&] {
            if (const Tessuk* t = Worker()) {
                farthest = std::max(farthest, Units(t->x));
            }
        };
        WalkUntil(VK_RIGHT, false, [&] {
            track();
            return HeroX() >= kMinesDoorX - 35;
        });
        EXPECT_EQ(gMapManager.camera, kMinesRescueCamera);
        EXPECT_TRUE(RunUntil(60, [] { return Following(Worker()); })) << "it came along and stands by him";
        EXPECT_LT(HeroX(), kMinesRescuePortalX - 75) << "far enough from the perched birds not to scare them";

        host_.KeyDown(kChantKey);
        const bool rescued = RunUntil(400, [&] {
            track();
            return gTessuksRescued > 0;
        });
        Frames(20);
        host_.KeyUp(kChantKey);
        EXPECT_TRUE(rescued) << "the worker went through the portal";
        Frames(120);
        return farthest;
    }

    // Runs frames; while soaking, each tenth is followed by a quick save and its load, after which the counters,
    // the switches and the creatures must be those of the save.
    void Frames(int n)
    {
        for (int i = 0; i < n && !HasFatalFailure(); ++i) {
            RunFrames(1);
            if (soakEvery_ > 0 && ++soakFrames_ % soakEvery_ == 0) {
                SaveAndLoad();
            }
        }
    }
    struct Saved
    {
        int16_t rescued, killed, tallyArea;
        std::array<uint8_t, kSwitchCount> switches;
        std::map<std::pair<uint16_t, int32_t>, int> creatures; // live ones by type and record
        bool guardControlled;
    };
    static Saved Snapshot()
    {
        Saved w{gTessuksRescued, gTessuksKilled, gTallyArea, {}, {}, false};
        std::memcpy(w.switches.data(), gSwitches, kSwitchCount);
        for (ObjectType t : {ObjectType::Kiv, ObjectType::Grel, ObjectType::Tessuk}) {
            for (GameObject* o : Harness_ObjectsOfType(t)) {
                if (!o->Has(ObjectFlag::Dead)) {
                    ++w.creatures[{o->type, o->originalId}];
                }
            }
        }
        w.guardControlled = Guard() && gControlledCharacter == Guard();
        return w;
    }
    void SaveAndLoad()
    {
        const Saved before = Snapshot();
        if (!QuikSave_Save()) {
            ++refused_;
            return;
        }
        // What happens between the save and the load is undone by it.
        gTessuksRescued = 99;
        gTessuksKilled = 77;
        ASSERT_TRUE(QuikSave_Load());
        for (int f = 0; f < 30 && (gMapManager.pending || gMapManager.pendingObjectRecords); ++f) {
            RunFrames(1);
        }
        ASSERT_EQ(gMapManager.pending, 0);
        ++loads_;
        const Saved after = Snapshot();
        SCOPED_TRACE(testing::Message() << "load " << loads_ << " at frame " << gFrameCounter);
        EXPECT_EQ(after.rescued, before.rescued);
        EXPECT_EQ(after.killed, before.killed);
        EXPECT_EQ(after.tallyArea, before.tallyArea);
        EXPECT_EQ(after.switches, before.switches);
        EXPECT_EQ(after.creatures, before.creatures);
        EXPECT_EQ(after.guardControlled, before.guardControlled);
    }
    // The first half of the road: the lever (when asked for), follow and wait, the guard taken over from the plank and
    // walked into the gap; back with the worker greeted and following him again.
    void ToHalfWay(bool withLever)
    {
        ASSERT_NE(Hero(), nullptr);
        fullHealth_ = Hero()->health;
        ASSERT_NE(Worker(), nullptr);
        EXPECT_EQ(Worker()->brain, TessukBrain::Scrubbing);

        // Hello to the scrubber, who stands a block right of the lever; "work" there has it pull the lever.
        ASSERT_NO_FATAL_FAILURE(WalkUntil(VK_RIGHT, false, [] { return HeroX() >= kMinesLeverX - 15; }));
        ASSERT_NO_FATAL_FAILURE(Say(
            kHelloKey, [] { return Waiting(Worker()); }, "hello"));
        doorBefore_ = SwitchTable_Get(kMinesDoorSwitch);
        if (withLever) {
            ASSERT_NO_FATAL_FAILURE(Say(
                kWorkKey, [&] { return SwitchTable_Get(kMinesDoorSwitch) != doorBefore_; }, "work at the lever"));
            ASSERT_TRUE(RunUntil(300, [] { return Worker()->brain == TessukBrain::Scrubbing; }))
                << "and back to its work";
            ASSERT_NO_FATAL_FAILURE(Say(
                kHelloKey, [] { return Waiting(Worker()); }, "hello again"));
        }

        // Follow me: it walks after him to the tunnel's end of the camera; wait: it stays.
        ASSERT_NO_FATAL_FAILURE(Say(
            kFollowKey, [] { return Following(Worker()); }, "follow me"));
        const int32_t workerStart = Units(Worker()->x);
        ASSERT_NO_FATAL_FAILURE(WalkUntil(VK_RIGHT, false, [] { return HeroX() >= MinesCellLeft(5) - 30; }));
        ASSERT_TRUE(RunUntil(100, [] { return Following(Worker()) && Worker()->currentMotion == TessukMotion::Idle; }));
        EXPECT_GT(Units(Worker()->x), workerStart + 30) << "it came along";
        ASSERT_NO_FATAL_FAILURE(Say(
            kWaitKey, [] { return Waiting(Worker()); }, "wait"));
        const int32_t waitedAt = Units(Worker()->x);

        // Sneaking into the guard's camera and up onto the plank, unseen.
        ASSERT_NO_FATAL_FAILURE(WalkUntil(VK_RIGHT, true, [] { return HeroX() >= kMinesLookoutX - 5; }));
        ASSERT_EQ(gMapManager.camera, 5);
        ASSERT_NE(Guard(), nullptr);
        host_.KeyDown(VK_UP);
        const bool up = RunUntil(120, [] { return Units(Hero()->y) == kMinesLookoutY && Hero()->IsStanding(); });
        host_.KeyUp(VK_UP);
        ASSERT_TRUE(up) << "he climbs onto the plank";
        Frames(10);

        // The chant takes the guard over from the plank: it hears him but never sees him up there.
        // The guard is looked up afresh each time: a quick load makes it again.
        ASSERT_NE(Guard(), nullptr);
        host_.KeyDown(kChantKey);
        const bool taken = RunUntil(300, [] { return Guard() && gControlledCharacter == Guard(); });
        host_.KeyUp(kChantKey);
        ASSERT_TRUE(taken) << "the chant takes the guard";
        EXPECT_EQ(Hero()->health, fullHealth_) << "the guard never shot him";
        ASSERT_TRUE(RunUntil(150, [] { return Guard() && Guard()->health > 0 && Guard()->currentMotion == 0; }));

        // Walked right off its beat and into the tunnel's gap in camera 6.
        host_.KeyDown(VK_RIGHT);
        int32_t fellAt = 0;
        const bool fell = RunUntil(400, [&] {
            const Grel* g = Guard();
            fellAt = g ? Units(g->x) : fellAt;
            return g && g->brain == GrelBrain::FallToDeath;
        });
        host_.KeyUp(VK_RIGHT);
        ASSERT_TRUE(fell) << "the guard walks into the gap";
        EXPECT_GE(fellAt, kMinesTunnelGapLeft - 10);
        ASSERT_TRUE(RunUntil(300, [] {
            return gControlledCharacter == Hero() && Hero()->currentMotion == KivMotion::Idle;
        })) << "the pad comes back to him on his plank";
        EXPECT_EQ(gMapManager.camera, 5);
        EXPECT_EQ(Guard(), nullptr) << "the guard is gone";
        EXPECT_EQ(Hero()->health, fullHealth_);

        // Down off the plank and back past the worker, who went back to its work when he left it behind.
        ASSERT_NO_FATAL_FAILURE(
            WalkUntil(VK_LEFT, false, [&] { return HeroX() <= waitedAt - 45 && Units(Hero()->y) == kMinesFloorY; }));
        ASSERT_NE(Worker(), nullptr);
        EXPECT_EQ(Units(Worker()->x), waitedAt) << "it stayed where it waited";
        Tap(VK_RIGHT, 3);
        ASSERT_TRUE(RunUntil(60, [] { return Hero()->currentMotion == KivMotion::Idle && !Hero()->FacesLeft(); }));
        ASSERT_NO_FATAL_FAILURE(Say(
            kHelloKey, [] { return Waiting(Worker()); }, "hello on the way back"));
        ASSERT_NO_FATAL_FAILURE(Say(
            kFollowKey, [] { return Following(Worker()); }, "follow me on the way back"));
    }

    int32_t fullHealth_ = 0;
    int32_t doorBefore_ = 0;
    int soakEvery_ = 0;
    int soakFrames_ = 0;
    int loads_ = 0;
    int refused_ = 0;

    struct End
    {
        int16_t rescued, killed, atPortal, listening;
        bool workerThere, guardThere;
        int32_t doorSwitch;
    };
    static End Now()
    {
        return End{gTessuksRescued,
                   gTessuksKilled,
                   gTessuksAtPortal,
                   gTessuksListening,
                   Worker() != nullptr,
                   Guard() != nullptr,
                   SwitchTable_Get(kMinesDoorSwitch)};
    }
};

TEST_F(SampleRescueRunTest, TheWorkerIsLedPastTheGuardIntoThePortalCountedOnceAlsoAfterAQuickLoad)
{
    ASSERT_NO_FATAL_FAILURE(ToHalfWay(true));
    // Half way: a quick save. The rest of the road is played from here twice, the second time after loading it.
    ASSERT_TRUE(QuikSave_Save());
    const int16_t rescuedBefore = gTessuksRescued;
    EXPECT_EQ(rescuedBefore, 0);

    int32_t farthest = 0;
    ASSERT_NO_FATAL_FAILURE(farthest = LeadIntoThePortal());
    EXPECT_GT(farthest, MinesCellLeft(5) + 270) << "it went past the guard's post";
    const End first = Now();
    EXPECT_EQ(first.rescued, 1) << "counted once";
    EXPECT_EQ(first.killed, 0);
    EXPECT_EQ(first.atPortal, 0);
    EXPECT_EQ(first.listening, 0);
    EXPECT_FALSE(first.workerThere);
    EXPECT_FALSE(first.guardThere);
    EXPECT_NE(first.doorSwitch, doorBefore_) << "the lever the worker pulled";
    EXPECT_EQ(Hero()->health, fullHealth_);

    ASSERT_TRUE(QuikSave_Load());
    for (int f = 0; f < 30 && (gMapManager.pending || gMapManager.pendingObjectRecords); ++f) {
        Frames(1);
    }
    ASSERT_TRUE(RunUntil(60, [] { return Hero() && Hero()->currentMotion == KivMotion::Idle; }));
    EXPECT_EQ(gTessuksRescued, rescuedBefore);
    EXPECT_EQ(Guard(), nullptr) << "the dead guard stays dead";
    ASSERT_TRUE(RunUntil(30, [] { return Following(Worker()); })) << "the worker follows again after the load";

    int32_t again = 0;
    ASSERT_NO_FATAL_FAILURE(again = LeadIntoThePortal());
    EXPECT_GT(again, MinesCellLeft(5) + 270);
    const End second = Now();
    EXPECT_EQ(second.rescued, first.rescued);
    EXPECT_EQ(second.killed, first.killed);
    EXPECT_EQ(second.atPortal, first.atPortal);
    EXPECT_EQ(second.listening, first.listening);
    EXPECT_EQ(second.workerThere, first.workerThere);
    EXPECT_EQ(second.guardThere, first.guardThere);
    EXPECT_EQ(second.doorSwitch, first.doorSwitch);
}

// The whole road with a quick save and its load after every tenth frame: through the possession, the guard's
// fall, the portal's opening and the worker's jump; it ends with the worker rescued once. A lever writes no save
// record, so a save taken while it is being pulled loses the pull: the soak leaves the lever out.
TEST_F(SampleRescueRunTest, TheRoadWithAQuickSaveAndLoadEveryTenthFrame)
{
    soakEvery_ = 10;
    ASSERT_NO_FATAL_FAILURE(ToHalfWay(false));
    int32_t farthest = 0;
    ASSERT_NO_FATAL_FAILURE(farthest = LeadIntoThePortal());
    EXPECT_GT(farthest, MinesCellLeft(5) + 270);
    EXPECT_EQ(gTessuksRescued, 1);
    EXPECT_EQ(gTessuksKilled, 0);
    EXPECT_EQ(Worker(), nullptr);
    EXPECT_EQ(Guard(), nullptr);
    EXPECT_EQ(Hero()->health, fullHealth_);
    EXPECT_GE(loads_, 100) << refused_ << " saves refused";
}

} // namespace
