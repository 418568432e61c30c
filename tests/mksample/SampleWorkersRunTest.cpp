// The program on the sample world, headless, in the workers' hall: the hero greets each worker of the hall in
// turn, and each answers in the way of its kind and mood.
#include "creatures/tessuk/Tessuk.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "mechanisms/StatusLight.h"
#include "mechanisms/WorkWheel.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleWorkers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <set>
#include <string>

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
    {"wheel turner", TessukBrain::LeverWorker, TessukMotion::Speak4},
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

GameObject* WheelAt(int x)
{
    for (GameObject* o : Harness_ObjectsOfType(ObjectType::WorkWheel)) {
        if (!o->Has(ObjectFlag::Dead) && std::abs((static_cast<WorkWheel*>(o)->x >> 16) - x) < 5) {
            return o;
        }
    }
    return nullptr;
}

const sample::HallWorker& HallWorkerNamed(const char* name)
{
    for (const sample::HallWorker& w : sample::kHallWorkers) {
        if (std::string(w.name) == name) {
            return w;
        }
    }
    return sample::kHallWorkers[0];
}

// The calm chiseller at his wheel, greeted (1) and told to work (4): he takes hold of the wheel and turns it until
// its switch comes on (the lamp over it lights), lets go and goes back to his chisel.
TEST_F(SampleWorkersRunTest, TheChisellerToldToWorkTurnsHisWheelUntilItsSwitchIsOn)
{
    const sample::HallWorker& w = HallWorkerNamed("calm chiseller");
    ASSERT_TRUE(w.atWheel && w.leavesWheel);
    RunFrames(5);
    EndMenus();
    ASSERT_EQ(gMapManager.RequestChange(sample::kHallLevel, int16_t(sample::kHallPath), 1, 0, 0, 0), 1);
    RunFrames(60);
    ASSERT_EQ(gMapManager.path, sample::kHallPath);
    Tessuk* t = WorkerAt(w.x);
    ASSERT_NE(t, nullptr);
    auto* wheel = static_cast<WorkWheel*>(WheelAt(w.x));
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(t->brain, TessukBrain::Chiselling);
    EXPECT_EQ(wheel->turning, 0);
    EXPECT_EQ(SwitchTable_Get(sample::kHallWheelSwitch), 0);
    auto say = [&](char key) {
        host_.KeyDown(key);
        RunFrames(2);
        host_.KeyUp(key);
        RunFrames(70);
    };
    say('1');
    ASSERT_EQ(t->brain, TessukBrain::Listening) << "he answers the hello";
    say('4');
    bool turned = false;
    int frames = 0;
    for (; frames < 400 && !SwitchTable_Get(sample::kHallWheelSwitch); ++frames) {
        RunFrames(1);
        turned = turned || (t->brain == TessukBrain::WheelWorker && t->currentMotion == TessukMotion::TurnWheel &&
                            wheel->turning != 0);
    }
    EXPECT_TRUE(turned) << "he turns the wheel";
    ASSERT_EQ(SwitchTable_Get(sample::kHallWheelSwitch), 1) << "turned long enough, the wheel's switch is on";
    for (int f = 0; f < 300 && t->brain != TessukBrain::Chiselling; ++f) {
        RunFrames(1);
    }
    EXPECT_EQ(t->brain, TessukBrain::Chiselling) << "he goes back to his chisel";
    EXPECT_EQ(wheel->turning, 0) << "and has let go of the wheel";
    EXPECT_EQ(t->flagsA & TessukFlagA::ClaimedWheel, 0);
}

// The angry lever worker at a wheel turns it from the start; greeted, it lets go to answer and takes hold again.
TEST_F(SampleWorkersRunTest, TheWheelTurnerTurnsItsWheelAndStopsToAnswer)
{
    const sample::HallWorker& w = HallWorkerNamed("wheel turner");
    ASSERT_TRUE(w.atWheel);
    RunFrames(5);
    EndMenus();
    Kiv* hero = Kiv_Get();
    ASSERT_EQ(gMapManager.RequestChange(sample::kHallLevel, int16_t(sample::kHallPath), 1, 0, 0, 0), 1);
    RunFrames(40);
    hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    hero->x = (w.x - 45) << 16;
    hero->y = (sample::kHallFloorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->anim.flags &= uint16_t(~AnimFlag::FlipX);
    hero->SetMotionFall();
    ASSERT_EQ(gMapManager.RequestChange(sample::kHallLevel, int16_t(sample::kHallPath), 3, 0, 0, 0), 1);
    RunFrames(90);
    Tessuk* t = WorkerAt(w.x);
    ASSERT_NE(t, nullptr);
    auto* wheel = static_cast<WorkWheel*>(WheelAt(w.x));
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(t->brain, TessukBrain::LeverWorker);
    EXPECT_EQ(t->currentMotion, TessukMotion::TurnWheel) << "turning its wheel from the start";
    EXPECT_NE(wheel->turning, 0);
    host_.KeyDown('1');
    RunFrames(2);
    host_.KeyUp('1');
    bool letGo = false, again = false;
    for (int f = 0; f < 200 && !again; ++f) {
        RunFrames(1);
        letGo = letGo || wheel->turning == 0;
        again = letGo && t->currentMotion == TessukMotion::TurnWheel && wheel->turning != 0;
    }
    EXPECT_TRUE(letGo) << "it lets go to answer";
    EXPECT_TRUE(again) << "and takes hold of the wheel again";
}

// The angry lever worker pulls its lever over and over by itself: the lever's switch goes on and off, and the
// lamp over the lever with it.
TEST_F(SampleWorkersRunTest, TheLeverWorkerPullsItsLeverOverAndOver)
{
    const sample::HallWorker& w = HallWorkerNamed("lever worker");
    ASSERT_TRUE(w.atLever);
    RunFrames(5);
    EndMenus();
    ASSERT_EQ(gMapManager.RequestChange(sample::kHallLevel, int16_t(sample::kHallPath), 3, 0, 0, 0), 1);
    RunFrames(20);
    ASSERT_EQ(gMapManager.camera, 3);
    Tessuk* t = WorkerAt(w.x);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->brain, TessukBrain::LeverWorker);
    int pulls = 0, flips = 0;
    int16_t last = SwitchTable_Get(sample::kHallLeverSwitch);
    bool lampLit = false;
    int16_t motion = t->currentMotion;
    for (int f = 0; f < 400; ++f) {
        RunFrames(1);
        pulls += t->currentMotion == TessukMotion::PullLever && motion != TessukMotion::PullLever ? 1 : 0;
        motion = t->currentMotion;
        const int16_t now = SwitchTable_Get(sample::kHallLeverSwitch);
        flips += now != last ? 1 : 0;
        last = now;
        for (GameObject* o : Harness_Objects()) {
            const auto* lamp = dynamic_cast<StatusLight*>(o);
            lampLit = lampLit || (lamp && now && std::abs((lamp->x >> 16) - (w.x - 25)) < 5 &&
                                  (lamp->anim.flags & AnimFlag::Visible));
        }
    }
    EXPECT_GE(pulls, 3) << "it pulls again and again";
    EXPECT_GE(flips, 3) << "each pull turns the lever's switch over";
    EXPECT_TRUE(lampLit) << "the lamp over the lever shows the switch";
}

// The giddy worker, greeted, listens and giggles now and then while the hero says nothing more.
TEST_F(SampleWorkersRunTest, TheGiddyWorkerGigglesWhileItListens)
{
    const sample::HallWorker& w = HallWorkerNamed("giddy chiseller");
    RunFrames(5);
    EndMenus();
    ASSERT_EQ(gMapManager.RequestChange(sample::kHallLevel, int16_t(sample::kHallPath), 1, 0, 0, 0), 1);
    RunFrames(40);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    hero->x = (w.x - 45) << 16;
    hero->y = (sample::kHallFloorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->anim.flags &= uint16_t(~AnimFlag::FlipX);
    hero->SetMotionFall();
    ASSERT_EQ(gMapManager.RequestChange(sample::kHallLevel, int16_t(sample::kHallPath), 2, 0, 0, 0), 1);
    RunFrames(60);
    Tessuk* t = WorkerAt(w.x);
    ASSERT_NE(t, nullptr);
    host_.KeyDown('1');
    RunFrames(2);
    host_.KeyUp('1');
    int giggles = 0;
    int16_t sub = t->brainSubState;
    for (int f = 0; f < 300; ++f) {
        RunFrames(1);
        giggles += t->brain == TessukBrain::Listening && t->brainSubState == 21 && sub != 21 ? 1 : 0;
        sub = t->brainSubState;
    }
    EXPECT_EQ(t->mood, TessukMood::Giddy);
    EXPECT_GE(giggles, 2) << "it giggles again and again";
}

// The sad worker, greeted and then slapped (5), is distraught: it beats itself, losing health, until the hero says
// stop it (8); consoled, it is sad again and lets be.
TEST_F(SampleWorkersRunTest, TheSadWorkerSlappedHurtsItselfUntilToldToStop)
{
    const sample::HallWorker& w = HallWorkerNamed("sad chiseller");
    RunFrames(5);
    EndMenus();
    ASSERT_EQ(gMapManager.RequestChange(sample::kHallLevel, int16_t(sample::kHallPath), 1, 0, 0, 0), 1);
    RunFrames(40);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    hero->x = (w.x - 26) << 16;
    hero->y = (sample::kHallFloorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->anim.flags &= uint16_t(~AnimFlag::FlipX);
    hero->SetMotionFall();
    RunFrames(40);
    Tessuk* t = WorkerAt(w.x);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->mood, TessukMood::Sad);
    auto press = [&](int key, int frames) {
        host_.KeyDown(key);
        RunFrames(2);
        host_.KeyUp(key);
        RunFrames(frames);
    };
    press('1', 90);
    ASSERT_EQ(t->brain, TessukBrain::Listening);
    press('5', 10);
    bool distraught = false, hurting = false;
    for (int f = 0; f < 400 && !(hurting && t->health < kFixedOne); ++f) {
        RunFrames(1);
        distraught = distraught || t->mood == TessukMood::Distraught;
        hurting = hurting || t->currentMotion == TessukMotion::HurtSelf;
    }
    EXPECT_TRUE(distraught) << "slapped, the sad one is distraught";
    ASSERT_TRUE(hurting) << "and beats itself";
    EXPECT_EQ(t->brainSubState, 16);
    RunFrames(60);
    EXPECT_LT(t->health, kFixedOne);
    press('8', 60);
    EXPECT_EQ(t->mood, TessukMood::Sad) << "consoled";
    const int32_t hurt = t->health;
    EXPECT_GT(hurt, 0);
    bool again = false;
    for (int f = 0; f < 200; ++f) {
        RunFrames(1);
        again = again || t->currentMotion == TessukMotion::HurtSelf;
    }
    EXPECT_FALSE(again);
    EXPECT_EQ(t->health, hurt);
    EXPECT_FALSE(t->Has(ObjectFlag::Dead));
}

} // namespace
