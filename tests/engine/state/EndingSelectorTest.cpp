// The progress counters' reset and the ending selector: the endings by the counts, its screens and its record.
#include "engine/state/EndingSelector.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/input/PadBit.h"
#include "engine/input/PadInput.h"
#include "engine/state/Game.h"
#include "engine/state/GameCalls.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "mechanisms/BirdPortal.h"
#include "platform/host/headless.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

namespace {

// Each test starts with a hero and a portal in level 10, path 1, camera 1. The selector reaches
// both through globals, the hero by pointer and the portal by id, so a test changes what it sees
// by changing those globals.
class EndingSelectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
        hero = new RecordingObject(nullptr, "hero");
        // The cast does not adjust the pointer and a RecordingObject is no Kiv, so only what the
        // two share as game objects may be used through gHero.
        gHero = reinterpret_cast<Kiv*>(hero);
        portal = new BirdPortal(nullptr, 0);
        GameCall_SetHeroPortalId(portal->id);
        gMapManager.level = 10;
        gMapManager.path = 1;
        gMapManager.camera = 1;
    }
    void TearDown() override
    {
        // These globals outlive the fixture. Clearing them keeps a later test from finding this
        // test's hero, portal or alarm.
        gHero = kNoHero;
        GameCall_SetHeroPortalId(-1);
        GameCall_SetActiveAlarmId(-1);
        Harness_Shutdown();
    }
    // A selector that has seen switch 100 and waits for the portal.
    EndingSelector* Waiting()
    {
        // Takes the selector from its first state to state 1, which every test here starts from.
        // The check is an EXPECT because an ASSERT can only be used in a function that returns
        // void.
        EndingSelector* s = EndingSelector::GetInstance();
        SwitchTable_Set(kEndingSwitch, 1);
        s->Update();
        EXPECT_EQ(s->state, 1);
        return s;
    }
    void Press(uint32_t bits)
    {
        // The bits stay pressed over later updates until the next call, so a test that wants no
        // input has to call this with 0.
        gActivePadIndex = 0;
        gPadInput.pads[0].pressed = bits;
    }

    RecordingObject* hero = nullptr;
    BirdPortal* portal = nullptr;
};

TEST(GameCountersTest, ResetTakesTheCopiesAndClearsSwitchesFrom2)
{
    ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
    // Switches 1, 2 and 255 are the edges: the last one kept, the first one cleared and the end of
    // the 256-byte table.
    SwitchTable_Set(1, 1);
    SwitchTable_Set(2, 1);
    SwitchTable_Set(255, 4);
    gTessuksRescued = 12;
    gTessuksKilled = 3;
    gTessuksRescuedCopy = 0;
    gTessuksKilledCopy = 0;
    gHeroInvulnerable = 1;
    gGasReleased = 1;
    gGasStartFrame = 50;
    gBarMeterDone = 1;
    gBarMeterCount = 4;
    gVisitedBarracks = 1;
    Game_ResetCounters();
    EXPECT_EQ(SwitchTable_Get(1), 1);
    EXPECT_EQ(SwitchTable_Get(2), 0);
    EXPECT_EQ(SwitchTable_Get(255), 0);
    EXPECT_EQ(gTessuksRescued, 0);
    EXPECT_EQ(gTessuksKilled, 0);
    EXPECT_EQ(gHeroInvulnerable, 0);
    // One sum covers four counters. They were set to 1, 50, 1 and 4, so whichever is left over
    // makes it nonzero; a kept start frame alone would give 50.
    EXPECT_EQ(gGasReleased + gGasStartFrame + gBarMeterDone + gBarMeterCount, 0);
    EXPECT_EQ(gVisitedBarracks, 1) << "the visited flags are left alone";
    Harness_Shutdown();
}

TEST_F(EndingSelectorTest, EndingsByTheCountsAndTheirScreens)
{
    // One row holds the counts going in, what the deciding update must leave behind, and the place
    // and state that follow the button press.
    struct Case
    {
        const char* name;
        int16_t rescued, killed;
        int16_t camera;
        uint16_t movie;
        int16_t invulnerable;
        int16_t rescuedAfter, killedAfter;
        int16_t state;
        // After confirm or back:
        int16_t nextLevel, nextPath, nextCamera, stateAfter;
    };
    // The rows sit on both sides of each limit. With 149 rescued, 254 killed gives camera 16 and
    // zeroed counts, while 255 killed gives camera 15, an invulnerable hero and kept counts. At
    // 150 rescued the ending turns good, and 300 has its own camera and an extra step. The test
    // does not reset gHeroInvulnerable between rows, so the 0 in the third row also shows that the
    // 1 from the second is gone.
    const Case cases[] = {
        {"149 rescued, 254 killed", 149, 254, 16, 18, 0, 0, 0, 3, 5, 1, 1, 2},
        {"149 rescued, 255 killed", 149, 255, 15, 18, 1, 149, 255, 3, 5, 1, 1, 2},
        {"150 rescued", 150, 0, 18, 17, 0, 150, 0, 4, 16, 1, 1, 2},
        {"300 rescued", 300, 0, 17, 17, 0, 300, 0, 5, 10, 1, 20, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gTessuksRescued = c.rescued;
        gTessuksKilled = c.killed;
        // Set again for each row, because the endings below 150 rescued clear it.
        gVisitedOssuvale = 1;
        auto* pause = new RecordingObject(nullptr, "pause");
        gUpdateLastObject = pause;
        EndingSelector* s = Waiting();
        portal->state = 10;
        // Drops the back button left pressed by the row before. Otherwise the selector could take
        // it for the answer to this row's ending screen.
        Press(0);
        s->Update();
        EXPECT_EQ(s->state, c.state);
        EXPECT_EQ(gMapManager.nextLevel, 10);
        EXPECT_EQ(gMapManager.nextCamera, c.camera);
        EXPECT_EQ(gMapManager.movieId, c.movie);
        EXPECT_EQ(gMapManager.transitionKind, 11);
        EXPECT_EQ(gHeroInvulnerable, c.invulnerable);
        EXPECT_EQ(gTessuksRescued, c.rescuedAfter);
        EXPECT_EQ(gTessuksKilled, c.killedAfter);
        // The two checks run opposite ways: below 150 rescued the visited flag is cleared and the
        // pause object lives, and from 150 up the flag stays and the pause object is killed.
        EXPECT_EQ(gVisitedOssuvale, c.rescued < 150 ? 0 : 1);
        EXPECT_EQ(pause->Has(ObjectFlag::Dead), c.rescued >= 150);
        EXPECT_TRUE(portal->Has(ObjectFlag::Dead));
        EXPECT_TRUE(hero->Has(ObjectFlag::Dead));

        s->Update();
        EXPECT_EQ(s->state, c.state) << "waits for confirm or back";
        Press(PadBit::MenuBack);
        s->Update();
        EXPECT_EQ(gMapManager.nextLevel, c.nextLevel);
        EXPECT_EQ(gMapManager.nextPath, c.nextPath);
        EXPECT_EQ(gMapManager.nextCamera, c.nextCamera);
        EXPECT_EQ(s->state, c.stateAfter);
        // Only the row with 300 rescued gets here. The press first asked for camera 20 of level 10
        // and led to state 6; one more update replaces that request with level 16, path 2, and
        // ends in state 2 like the other rows.
        if (c.stateAfter == 6) {
            s->Update();
            EXPECT_EQ(gMapManager.nextLevel, 16);
            EXPECT_EQ(gMapManager.nextPath, 2);
            EXPECT_EQ(gMapManager.purgeAnimations, 1);
            EXPECT_EQ(s->state, 2);
        }
        // Ready for the next case.
        gUpdateLastObject = nullptr;
        gMapManager.pending = 0;
        gMapManager.purgeAnimations = 0;
        // The selector has to go, or GetInstance would hand the next row this finished one instead
        // of one that starts afresh. Each object leaves the list before it is destroyed, so the
        // list keeps no pointer to it.
        for (GameObject* o : {static_cast<GameObject*>(s), static_cast<GameObject*>(pause)}) {
            gObjectList->Remove(o);
            o->Destroy(1);
        }
        // The hero and the portal serve all rows, so the Dead marks set by the ending are taken
        // off by hand. The portal's state goes back to 0 so that the next row does not begin with
        // a departure.
        portal->flags &= uint16_t(~ObjectFlag::Dead);
        hero->flags &= uint16_t(~ObjectFlag::Dead);
        portal->state = 0;
    }
}

TEST_F(EndingSelectorTest, WaitsForTheDepartureAndOnlyForARealPortal)
{
    EndingSelector* s = Waiting();
    EXPECT_EQ(EndingSelector::GetInstance(), s) << "there is one selector";
    // State 9 is one short of the 10 that counts as departed.
    portal->state = 9;
    s->Update();
    EXPECT_EQ(s->state, 1);
    // An id that names another object is not a portal.
    GameCall_SetHeroPortalId(hero->id);
    s->Update();
    EXPECT_EQ(s->state, 1);
    GameCall_SetHeroPortalId(portal->id);
    gHero = kNoHero;
    // The portal id is valid again and the state is right, so the missing hero is all that holds
    // the selector back.
    portal->state = 10;
    s->Update();
    EXPECT_EQ(s->state, 1) << "no hero, no departure";

    // The death restart in the deciding frame: dead, and the change is still asked for.
    gHero = reinterpret_cast<Kiv*>(hero);
    auto* alarm = new RecordingObject(nullptr, "alarm");
    GameCall_SetActiveAlarmId(alarm->id);
    // The flip has to come between the post and the update that must see the reset.
    EventBoard_Post(Event::Reset, hero);
    EventBoard_Flip();
    // 10 rescued and none killed is the plain failed ending, so camera 16 and state 3 must follow
    // as in the first row of the table test, although the selector dies in the same update.
    gTessuksRescued = 10;
    gTessuksKilled = 0;
    s->Update();
    EXPECT_TRUE(s->Has(ObjectFlag::Dead));
    EXPECT_TRUE(alarm->Has(ObjectFlag::Dead));
    EXPECT_EQ(s->state, 3);
    EXPECT_EQ(gMapManager.nextCamera, 16);
}

TEST_F(EndingSelectorTest, CameraChangesAndTheSaveRecord)
{
    EndingSelector* s = Waiting();
    s->originalId = 4321;
    // The frame is an absolute number in the object but an offset from the frame counter in the
    // record, so 40 is what must be found at byte 8.
    s->frame = gFrameCounter + 40;
    uint8_t record[kEndingSelectorRecordSize] = {};
    ASSERT_EQ(s->WriteSaveRecord(record), kEndingSelectorRecordSize);
    EXPECT_EQ(LoadLE16(record), uint16_t(ObjectType::EndingSelector));
    EXPECT_EQ(int32_t(LoadLE32(record + 8)), 40);

    gTessuksRescued = 10;
    // A change within level 10 keeps the selector alive; the change to level 5 further down kills
    // it.
    gMapManager.nextLevel = 10;
    s->OnCameraChange();
    EXPECT_EQ(SwitchTable_Get(kEndingSwitch), 0) << "a failed ending writes switch 100 back";
    EXPECT_FALSE(s->Has(ObjectFlag::Dead));
    gMapManager.nextLevel = 5;
    s->OnCameraChange();
    EXPECT_TRUE(s->Has(ObjectFlag::Dead));

    gObjectList->Remove(s);
    s->Destroy(1);
    // Moving the counter on shows that the offset is counted from the time of loading: the
    // restored frame is 5 later than the one saved.
    gFrameCounter += 5;
    EXPECT_EQ(EndingSelector_Restore(record, sizeof record), kEndingSelectorRecordSize);
    auto found = Harness_ObjectsOfType(ObjectType::EndingSelector);
    ASSERT_EQ(found.size(), 1u);
    auto* back = static_cast<EndingSelector*>(found[0]);
    EXPECT_EQ(back->state, 1);
    EXPECT_EQ(back->originalId, 4321);
    EXPECT_EQ(back->frame, gFrameCounter + 40);
    // The full record size is returned even for 10 bytes, so the return value does not tell
    // whether an object was made. The count below does.
    EXPECT_EQ(EndingSelector_Restore(record, 10), kEndingSelectorRecordSize) << "a short record makes nothing";
    EXPECT_EQ(Harness_ObjectsOfType(ObjectType::EndingSelector).size(), 1u);

    // A saved offset that passes the largest frame number wraps, as the frame counter does.
    StoreLE32(record + 8, 0x7FFFFFF0u);
    // 0x7FFFFFF0 + 0x20 is 0x80000010, which as a signed number is INT32_MIN + 0x10. Writing the
    // record takes 0x20 off again and must give back the same offset.
    gFrameCounter = 0x20;
    ASSERT_EQ(EndingSelector_Restore(record, sizeof record), kEndingSelectorRecordSize);
    found = Harness_ObjectsOfType(ObjectType::EndingSelector);
    ASSERT_EQ(found.size(), 2u);
    // Restoring makes a second selector beside the first. The new one is picked by comparing
    // pointers, so the test does not depend on the list order.
    auto* wrapped = static_cast<EndingSelector*>(found[0] == back ? found[1] : found[0]);
    EXPECT_EQ(wrapped->frame, INT32_MIN + 0x10);
    uint8_t again[kEndingSelectorRecordSize] = {};
    wrapped->WriteSaveRecord(again);
    EXPECT_EQ(LoadLE32(again + 8), 0x7FFFFFF0u);
}

} // namespace
