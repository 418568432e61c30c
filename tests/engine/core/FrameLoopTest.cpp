// The frame: update filters, draw marks, delayed deletion, the deferred object, stopped passes, null items,
// and the ends of the loop.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs frames over recording objects that write their updates, draws and destruction into a shared
// log, then checks that log, the objects' own counters and the engine's globals. Make hands an
// object to the engine's lists, Step runs frames singly and closes each with a "|" entry, and
// Count searches the log. The tests for the ends of the loop call Engine_Loop instead of stepping.
// Each test starts from a lists-only boot, and the shutdown deletes what is still alive.
class FrameLoopTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly)); }
    // Runs before the fixture's members are destroyed, so objects deleted by the shutdown can
    // still write to the log.
    void TearDown() override { Harness_Shutdown(); }

    RecordingObject* Make(const std::string& name, bool drawable = false)
    {
        // The caller does not own the result: the delete pass or the shutdown frees it, so a
        // pointer to an object that has died must not be read after the step.
        return new RecordingObject(&log, name, drawable);
    }
    // Entries of the log in order, with a marker between frames.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            Harness_StepFrames(1);
            log.push_back("|");
        }
    }
    int Count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }

    std::vector<std::string> log;
};

TEST_F(FrameLoopTest, UpdateDelayIsCountedDownFirst)
{
    RecordingObject* object = Make("d");
    object->updateDelay = 3;
    // The delay goes 3, 2, 1, 0 over these frames. The frame that brings it to 0 does not update
    // the object yet; the fourth frame does.
    Step(3);
    EXPECT_EQ(object->updates, 0);
    EXPECT_EQ(object->updateDelay, 0);
    Step();
    EXPECT_EQ(object->updates, 1);
}

TEST_F(FrameLoopTest, FrozenWorldUpdatesOnlyThoseThatRunFrozen)
{
    RecordingObject* plain = Make("plain");
    RecordingObject* delayed = Make("delayed");
    delayed->updateDelay = 2;
    RecordingObject* frozenToo = Make("frozen");
    frozenToo->flags |= ObjectFlag::UpdateWhenFrozen;
    const int32_t frame = gFrameCounter;
    gFreezeCounter = 2;
    // Freezing holds back the countdown as well as the update, so the delay stays at 2, and the
    // frame counter stands still too.
    Step(2);
    EXPECT_EQ(plain->updates, 0);
    EXPECT_EQ(delayed->updateDelay, 2);
    EXPECT_EQ(frozenToo->updates, 2);
    EXPECT_EQ(gFrameCounter, frame);
    gFreezeCounter = 0;
    Step();
    EXPECT_EQ(plain->updates, 1);
    EXPECT_EQ(delayed->updateDelay, 1);
    EXPECT_EQ(gFrameCounter, frame + 1);
}

TEST_F(FrameLoopTest, DisabledAndDeadObjectsAreSkipped)
{
    RecordingObject* asleep = Make("asleep");
    // The complement is an int, so it is cast back to the width of the flags.
    asleep->flags &= uint16_t(~ObjectFlag::UpdateEnabled);
    RecordingObject* awake = Make("awake");
    Step(2);
    EXPECT_EQ(asleep->updates, 0);
    EXPECT_EQ(awake->updates, 2);
    // Being skipped is not being deleted: the object stays in the list and could be enabled again.
    EXPECT_TRUE(Harness_IsLive(asleep));
}

TEST_F(FrameLoopTest, DeadInUpdateGoesThisFrameDeadInRenderTheNext)
{
    RecordingObject* early = Make("early", true);
    RecordingObject* late = Make("late", true);
    early->dieInUpdate = true;
    late->dieInRender = true;
    Step();
    // Early died before the draw pass: never drawn, deleted in the same frame.
    EXPECT_EQ(Count("render early"), 0);
    EXPECT_EQ(Count("destroy early"), 1);
    // Late died while drawn: kept for one frame, not drawn again, deleted then.
    EXPECT_EQ(Count("destroy late"), 0);
    ASSERT_TRUE(Harness_IsLive(late));
    EXPECT_TRUE(late->Has(ObjectFlag::DrawnThisFrame));
    Step();
    EXPECT_EQ(Count("render late"), 1);
    EXPECT_EQ(log.back(), "|");
    // The last entry is the frame marker, so the one before it is the last thing the second frame
    // logged.
    EXPECT_EQ(log[log.size() - 2], "destroy late");
    // Deleting a drawable object must also take it off the draw list, or the next draw pass would
    // follow a dangling pointer.
    EXPECT_TRUE(gDrawList->count == 0);
}

TEST_F(FrameLoopTest, OnlyDrawableObjectsAreRenderedAndMarked)
{
    RecordingObject* shown = Make("shown", true);
    RecordingObject* hidden = Make("hidden", true);
    // The object was made drawable and only loses its flag, which shows that the flag is tested at
    // each draw.
    hidden->flags &= uint16_t(~ObjectFlag::Drawable);
    // Made without the drawable argument, then flagged and pushed by hand, so that only the
    // overlay list draws it and its count is exactly 1.
    RecordingObject* overlay = Make("overlay");
    overlay->flags |= ObjectFlag::Drawable;
    gOverlayDrawList->Push(overlay);
    Step();
    EXPECT_EQ(shown->renders, 1);
    EXPECT_TRUE(shown->Has(ObjectFlag::DrawnThisFrame));
    EXPECT_EQ(hidden->renders, 0);
    EXPECT_FALSE(hidden->Has(ObjectFlag::DrawnThisFrame));
    EXPECT_EQ(overlay->renders, 1);
    // The overlay list is drawn after the draw list.
    const auto render = std::find(log.begin(), log.end(), "render shown");
    const auto renderOverlay = std::find(log.begin(), log.end(), "render overlay");
    EXPECT_LT(render, renderOverlay);
    // Pushed by hand, so it is taken off by hand before TearDown deletes the object.
    gOverlayDrawList->Remove(overlay);
}

TEST_F(FrameLoopTest, DeferredObjectRunsAfterTheDeletePass)
{
    RecordingObject* menu = Make("menu");
    RecordingObject* doomed = Make("doomed");
    doomed->dieInUpdate = true;
    // The menu is in the object list too and was made first, yet it logs once and last: the
    // ordinary pass leaves out the object named here.
    gUpdateLastObject = menu;
    Step();
    const std::vector<std::string> expected = {"update doomed", "destroy doomed", "update menu", "|"};
    EXPECT_EQ(log, expected);

    // Not reached with every test passed: not updated at all.
    log.clear();
    // Three frames, each with one obstacle: first the delay, which is used up by that frame, then
    // the cleared flag, then the freeze. The count stays at 1 from the frame before.
    menu->updateDelay = 1;
    Step();
    menu->flags &= uint16_t(~ObjectFlag::UpdateEnabled);
    Step();
    menu->flags |= ObjectFlag::UpdateEnabled;
    gFreezeCounter = 1;
    Step();
    gFreezeCounter = 0;
    EXPECT_EQ(menu->updates, 1);

    // Cleared before the deferred step: nothing runs.
    struct Clearer : RecordingObject
    {
        using RecordingObject::RecordingObject;
        // The menu stands ahead of this object in the list, so the walk has already passed over it
        // as the deferred one when the pointer is cleared. It therefore gets no update from either
        // place in this frame.
        void Update() override { gUpdateLastObject = nullptr; }
    };
    new Clearer(&log, "clearer");
    Step();
    EXPECT_EQ(menu->updates, 1);
}

TEST_F(FrameLoopTest, StoppedPassSkipsTheRestOfTheList)
{
    RecordingObject* before = Make("before");
    RecordingObject* loader = Make("loader");
    RecordingObject* after = Make("after");
    loader->stopPassInUpdate = true;
    Step();
    EXPECT_EQ(before->updates, 1);
    EXPECT_EQ(after->updates, 0);
    loader->stopPassInUpdate = false;
    Step();
    // The stop lasts for one pass only; the next frame walks the whole list again.
    EXPECT_EQ(after->updates, 1);
}

TEST_F(FrameLoopTest, ObjectsMadeDuringTheUpdatePassRunInThatPass)
{
    struct Spawner : RecordingObject
    {
        using RecordingObject::RecordingObject;
        void Update() override
        {
            RecordingObject::Update();
            // Without this test every further update would make another child and lose track of
            // the earlier one.
            if (!child) {
                child = new RecordingObject(log, "child");
            }
        }
        RecordingObject* child = nullptr;
    };
    auto* spawner = new Spawner(&log, "spawner");
    Step();
    ASSERT_NE(spawner->child, nullptr);
    // The child joins the end of the list while the pass is running. A walk that fixed its length
    // beforehand would leave this at 0.
    EXPECT_EQ(spawner->child->updates, 1);
}

TEST_F(FrameLoopTest, NullItemEndsEveryWalk)
{
    RecordingObject* first = Make("first", true);
    gObjectList->Push(nullptr);
    gDrawList->Push(nullptr);
    // Made after the nulls were pushed, so it stands behind them in both lists.
    RecordingObject* hidden = Make("hidden", true);
    hidden->flags |= ObjectFlag::Dead; // would be deleted if the delete pass went past the null
    Step();
    EXPECT_EQ(first->updates, 1);
    EXPECT_EQ(first->renders, 1);
    EXPECT_EQ(hidden->updates, 0);
    EXPECT_EQ(hidden->renders, 0);
    EXPECT_EQ(Count("destroy hidden"), 0);
    // The shutdown takes the null off too and deletes everything.
    Harness_Shutdown();
    EXPECT_EQ(Count("destroy hidden"), 1);
    EXPECT_EQ(Count("destroy first"), 1);
    // TearDown shuts down once more, so it is given a booted engine again.
    ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
}

TEST_F(FrameLoopTest, LoopEndsWhenTheLastObjectIsGone)
{
    RecordingObject* a = Make("a");
    RecordingObject* b = Make("b");
    a->dieInUpdate = true;
    b->updateDelay = 2;
    b->dieInUpdate = true;
    const int32_t frame = gFrameCounter;
    Engine_Loop();
    // Frame 1 updates and deletes a while b's delay goes from 2 to 1, frame 2 brings it to 0, and
    // frame 3 updates and deletes b. The list is then empty, which makes three frames.
    EXPECT_EQ(gFrameCounter, frame + 3);
    EXPECT_EQ(gObjectList->count, 0);
    EXPECT_EQ(Count("destroy a"), 1);
    EXPECT_EQ(Count("destroy b"), 1);
}

TEST_F(FrameLoopTest, QuitEndsTheLoopAndDeletesEverything)
{
    RecordingObject* quitter = Make("quitter");
    RecordingObject* bystander = Make("bystander");
    // The flag must not save an object from the deletion at the end of the loop.
    bystander->flags |= ObjectFlag::Persistent;
    quitter->quitInUpdate = true;
    struct Nester : RecordingObject
    {
        using RecordingObject::RecordingObject;
        // Destructors may make and delete objects during the shutdown.
        ~Nester() override
        {
            if (log) {
                // Nobody keeps this pointer. The object joins the list while the list is being
                // emptied, so the deletion has to go on until nothing is left, not just over the
                // objects present at its start.
                new RecordingObject(log, "orphan");
            }
        }
    };
    new Nester(&log, "nester");
    const int32_t frame = gFrameCounter;
    Engine_Loop();
    // The request is still set after the loop has ended; the next call of Engine_Loop clears it.
    EXPECT_EQ(gQuitGame, 1);
    EXPECT_EQ(gFrameCounter, frame + 1);
    EXPECT_EQ(Count("update quitter"), 1) << "one frame only";
    EXPECT_EQ(gObjectList->count, 0);
    EXPECT_EQ(Count("destroy bystander"), 1);
    EXPECT_EQ(Count("destroy orphan"), 1);
}

TEST_F(FrameLoopTest, LoopClearsAnEarlierQuitAndStopsAtOnceOnAnEmptyList)
{
    // If the old request were not cleared on entry, the object would not get its one update.
    gQuitGame = 1;
    RecordingObject* object = Make("o");
    object->dieInUpdate = true;
    Engine_Loop();
    EXPECT_EQ(Count("update o"), 1);
    EXPECT_EQ(gQuitGame, 0);

    const int32_t frame = gFrameCounter;
    // The list is tested before the first frame, so an empty one leaves the frame counter alone.
    Engine_Loop();
    EXPECT_EQ(gFrameCounter, frame);
}

} // namespace
