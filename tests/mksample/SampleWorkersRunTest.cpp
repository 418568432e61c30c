// The program on the sample world, headless, in the workers' hall: the hero greets each worker of the hall in
// turn, and each answers in the way of its kind and mood.
#include "creatures/tessuk/Tessuk.h"
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleWorkers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <set>

namespace {

class SampleWorkersRunTest : public SampleProgramTest
{
protected:
    SampleWorkersRunTest() : SampleProgramTest("hall") {}
    static Tessuk* WorkerAt(int x)
    {
        Tessuk* nearest = nullptr;
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::Tessuk)) {
            auto* t = static_cast<Tessuk*>(o);
            if (!o->Has(ObjectFlag::Dead) && std::abs((t->x >> 16) - x) < 35 &&
                (!nearest || std::abs((t->x >> 16) - x) < std::abs((nearest->x >> 16) - x))) {
                nearest = t;
            }
        }
        return nearest;
    }
};

// What each worker of the hall does after the hero's hello, in the hall's order: the brain it answers in and a
// motion of its answer. The workers at work stop and listen, greeting back (Speak3); the giddy one, listening
// already, answers with its laughing gesture (Speak4); the angry lever worker answers from its lever with the
// same gesture and goes on working; the sick one ducks and coughs; the power givers greet back and stay givers.
struct HelloAnswer
{
    const char* name;
    int16_t brain;
    int16_t motion;
};
constexpr HelloAnswer kAnswers[] = {
    {"calm chiseller", TessukBrain::Listening, TessukMotion::Speak3},
    {"angry scrubber", TessukBrain::Listening, TessukMotion::Speak3},
    {"sad chiseller", TessukBrain::Listening, TessukMotion::Speak3},
    {"giddy chiseller", TessukBrain::Listening, TessukMotion::Speak4},
    {"sick worker", TessukBrain::Sick, TessukMotion::DuckStart},
    {"blind scrubber", TessukBrain::Listening, TessukMotion::Speak3},
    {"lever worker", TessukBrain::LeverWorker, TessukMotion::Speak4},
    {"power giver", TessukBrain::PowerGiver, TessukMotion::Speak3},
    {"healing giver", TessukBrain::PowerGiver, TessukMotion::Speak3},
};
static_assert(std::size(kAnswers) == std::size(sample::kHallWorkers));

TEST_F(SampleWorkersRunTest, EachWorkerAnswersTheHerosHello)
{
    RunFrames(5);
    EndMenus();
    ASSERT_EQ(gMapManager.RequestChange(sample::kHallLevel, int16_t(sample::kHallPath), 1, 0, 0, 0), 1);
    RunFrames(40);
    ASSERT_EQ(gMapManager.path, sample::kHallPath);
    for (size_t i = 0; i < std::size(sample::kHallWorkers); ++i) {
        const sample::HallWorker& w = sample::kHallWorkers[i];
        const HelloAnswer& expected = kAnswers[i];
        SCOPED_TRACE(w.name);
        ASSERT_STREQ(expected.name, w.name);
        Kiv* hero = Kiv_Get();
        ASSERT_NE(hero, nullptr);
        const int16_t camera = int16_t(w.x / sample::kCellWidth + 1);
        hero->x = (w.x - 45) << 16;
        hero->y = (sample::kHallFloorY - 4) << 16;
        hero->vx = hero->vy = 0;
        hero->floorLine = nullptr;
        hero->anim.flags &= uint16_t(~AnimFlag::FlipX);
        hero->SetMotionFall();
        if (gMapManager.camera != camera) {
            ASSERT_EQ(gMapManager.RequestChange(sample::kHallLevel, int16_t(sample::kHallPath), camera, 0, 0, 0), 1);
        }
        RunFrames(60);
        ASSERT_EQ(gMapManager.camera, camera);
        Tessuk* t = WorkerAt(w.x);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ((t->flagsA & TessukFlagA::Blind) != 0, w.blind);
        const int atX = t->x >> 16;
        host_.KeyDown('1');
        RunFrames(2);
        host_.KeyUp('1');
        std::set<int16_t> motions, brains;
        for (int f = 0; f < 90; ++f) {
            RunFrames(1);
            t = WorkerAt(atX);
            ASSERT_NE(t, nullptr);
            motions.insert(t->currentMotion);
            brains.insert(t->brain);
        }
        EXPECT_TRUE(brains.count(expected.brain)) << "answers in brain " << expected.brain;
        EXPECT_TRUE(motions.count(expected.motion)) << "with motion " << expected.motion;
    }
}

} // namespace
