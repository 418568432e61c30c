// The music controller's owners, locks, decay, mood pieces and background phases, and the music triggers.
#include "engine/core/AnimatedObject.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/sound/MusicTables.h"
#include "engine/sound/MusicTrigger.h"
#include "engine/world/MapManager.h"
#include "tests/engine/SoundRowsFixture.h"

#include <set>

namespace {

// Sends requests made of a mood, an owner and a lock to the one global music controller and reads
// back its mood, owner id, flags and rows. A request settles mood and owner at once, but the
// pieces change in the controller's update, so tests of rows call that in between. Setup puts the
// game on level 2, reports a camera change, enables the music and runs one update, and each test
// starts from there. The trigger tests reuse this setup and let map zones or timers make the
// requests.
class MusicControllerTest : public SoundRowsFixture
{
protected:
    void SetUp() override
    {
        SoundRowsFixture::SetUp();
        // Read only after the base setup has run.
        music = gMusicController;
        gMapManager.level = 2;
        music->OnCameraChange();
        Music_Enable(1);
        music->Update();
    }
    GameObject* Owner(const char* name) { return new RecordingObject(nullptr, name); }

    MusicController* music = nullptr;
};

// Moods rank by number: Tension reads back as 4, Chase as 8 and Death as 11. The steps below build
// on one another, so moving one changes who holds the music in the next.
TEST_F(MusicControllerTest, HigherMoodsOfOtherOwnersWinAndLocksHold)
{
    GameObject* guard = Owner("guard");
    GameObject* chaser = Owner("chaser");
    Music_Request(MusicMood::Chase, chaser, 0, 0);
    Music_Request(MusicMood::Tension, guard, 0, 0);
    EXPECT_EQ(music->mood, 8) << "a lower mood of another owner is refused";
    EXPECT_EQ(music->ownerId, chaser->id);

    Music_Request(MusicMood::Tension, guard, 0, 0);
    Music_Request(MusicMood::Death, guard, 0, 0);
    EXPECT_EQ(music->mood, 11) << "a higher one takes over";
    EXPECT_EQ(music->ownerId, guard->id);

    Music_Request(MusicMood::Tension, chaser, 1, 0);
    EXPECT_EQ(music->mood, 4) << "a lower one with the lock wins";
    EXPECT_EQ(music->ownerId, chaser->id);
    EXPECT_TRUE(music->musicFlags & MusicFlag::Locked);

    // Two attempts on the lock are made: a higher mood with a lock of its own, and a locked
    // request for no mood from no owner. Both leave the chaser's 4 standing.
    Music_Request(MusicMood::Death, guard, 1, 0);
    Music_Request(MusicMood::None, nullptr, 1, 0);
    EXPECT_EQ(music->mood, 4) << "nobody breaks a held lock";

    Music_Request(MusicMood::None, chaser, 0, 0);
    EXPECT_EQ(music->mood, 0) << "the owner gives it up";
    Music_Request(MusicMood::Chase, nullptr, 0, 0);
    EXPECT_EQ(music->mood, 0) << "moods above 1 need an owner";

    // An owner that is gone holds nothing.
    Music_Request(MusicMood::Chase, chaser, 1, 0);
    // The owner leaves the object list before it is destroyed. The guard's unlocked 4 then beats a
    // locked 8, which would be refused if the chaser were still there.
    gObjectList->Remove(chaser);
    chaser->Destroy(1);
    Music_Request(MusicMood::Tension, guard, 0, 0);
    EXPECT_EQ(music->mood, 4);
    EXPECT_EQ(music->ownerId, guard->id);
}

TEST_F(MusicControllerTest, AMoodThatIsNotRenewedFallsBackAfter160Ticks)
{
    GameObject* guard = Owner("guard");
    Music_Request(MusicMood::Tension, guard, 0, 0);
    // One tick short of the limit, so the mood must still stand.
    AdvanceTicks(159);
    music->Update();
    EXPECT_EQ(music->mood, 4);
    Music_Request(MusicMood::Tension, guard, 0, 0); // renewed
    AdvanceTicks(159);
    music->Update();
    EXPECT_EQ(music->mood, 4);
    // This makes 159 + 1 = 160 ticks since the renewal. The previous check came 318 ticks after
    // the first request, so the count must run from the latest one.
    AdvanceTicks(1);
    music->Update();
    EXPECT_EQ(music->mood, 0);
}

TEST_F(MusicControllerTest, AfterTheDeathRestartTheHeroHoldsTheMusic)
{
    GameObject* hero = Owner("hero");
    GameObject* guard = Owner("guard");
    gHero = reinterpret_cast<Kiv*>(hero);
    EventBoard_Post(Event::Reset, hero);
    // The flip comes between posting and the update, which is where the controller reacts to the
    // reset.
    EventBoard_Flip();
    music->Update();
    EXPECT_EQ(music->ownerId, hero->id);
    // While the hero holds the music, neither a higher mood nor a locked request without an owner
    // gets through.
    Music_Request(MusicMood::Chase, guard, 0, 0);
    Music_Request(MusicMood::None, nullptr, 1, 0);
    EXPECT_EQ(music->mood, 0);
    EXPECT_EQ(music->ownerId, hero->id);
    Music_Request(MusicMood::None, hero, 0, 0); // same mood: only the lock is given back
    Music_Request(MusicMood::Chase, guard, 0, 0);
    EXPECT_EQ(music->mood, 8);
    gHero = kNoHero;
}

TEST_F(MusicControllerTest, CuttingMoodsStopThePieceOthersWaitForItsEnd)
{
    GameObject* guard = Owner("guard");
    // The mood table is indexed by mood and then by level, here the 2 from setup. Its piece number
    // leads to the piece table, which gives the sequence row.
    const int16_t tensionRow = kMusicPieceTable[kMusicMoodTable[0][2].piece].row;
    const int16_t chaseRow = kMusicPieceTable[kMusicMoodTable[4][2].piece].row;
    Music_Request(MusicMood::Tension, guard, 0, 0);
    music->Update();
    EXPECT_EQ(music->moodRow, tensionRow);
    EXPECT_TRUE(Sound_IsSequencePlaying(tensionRow));

    Music_Request(MusicMood::Chase, guard, 0, 0);
    music->Update();
    EXPECT_EQ(music->moodRow, chaseRow) << "a chase cuts the tension piece";
    EXPECT_FALSE(Sound_IsSequencePlaying(tensionRow));

    Music_Request(MusicMood::Tension, guard, 1, 0);
    music->Update();
    EXPECT_EQ(music->moodRow, chaseRow) << "tension waits for the chase piece to end";
    // Stopping the row by hand stands for the piece running out; the next update then starts the
    // waiting tension piece.
    Sound_StopSequence(chaseRow);
    music->Update();
    EXPECT_EQ(music->moodRow, tensionRow);

    Music_Request(MusicMood::Mystery, guard, 1, 0);
    music->Update();
    const int16_t first = music->moodRow;
    // Either of two rows may be picked, so the test accepts both.
    EXPECT_TRUE(first == SeqId::Mystery1 || first == SeqId::Mystery2);
    EXPECT_EQ(music->musicFlags & MusicFlag::BackgroundOn, 0);
    Music_Request(MusicMood::Mystery, guard, 1, 1); // asked again while it plays: starts again at once
    // The request only raises this flag; the update that follows starts the piece and clears it.
    EXPECT_TRUE(music->musicFlags & MusicFlag::MoodChanged);
    music->Update();
    EXPECT_TRUE(Sound_IsSequencePlaying(music->moodRow));
    EXPECT_EQ(music->musicFlags & MusicFlag::MoodChanged, 0);
}

TEST_F(MusicControllerTest, BackgroundPhasesRestartOnALevelChangeAndPickAtRandomLater)
{
    gMapManager.level = 10;
    music->OnCameraChange();
    music->Update();
    music->Update();
    const int16_t firstPhaseRow = kMusicPieceTable[97].row;
    EXPECT_EQ(music->level, 10);
    EXPECT_EQ(music->backgroundRow, firstPhaseRow);
    std::set<int16_t> seen;
    // The pick is random, so there are up to 40 chances, 512 ticks apart, and the loop stops once
    // two different rows have turned up. A wrong row would also end it and then fail the
    // comparison with pieces 96 and 97.
    for (int i = 0; i < 40 && seen.size() < 2; ++i) {
        AdvanceTicks(512);
        music->Update();
        seen.insert(music->backgroundRow);
    }
    EXPECT_EQ(seen, (std::set<int16_t>{kMusicPieceTable[96].row, kMusicPieceTable[97].row}));

    int16_t background = -1, moodRow = -1;
    int32_t left = 0;
    EXPECT_EQ(Music_GetState(&background, &moodRow, &left), 0);
    EXPECT_EQ(background, music->backgroundRow);
    EXPECT_GT(left, 0);

    // Off and on again: both rows stop, the music comes back.
    Music_Enable(0);
    EXPECT_FALSE(Sound_IsSequencePlaying(background));
    Music_Enable(1);
    music->Update();
    // Which row returns is left to chance, so only the presence of one is checked.
    EXPECT_GE(music->backgroundRow, 0);
}

TEST(MusicWithoutController, GetStateAnswersMinusOne)
{
    // This test has no fixture, and the calls below are about the case of no controller, so it
    // must stop here if one exists.
    ASSERT_EQ(gMusicController, nullptr);
    EXPECT_EQ(Music_GetState(nullptr, nullptr, nullptr), -1);
    Music_Request(MusicMood::Chase, nullptr, 1, 1); // nothing to ask
}

// The controlled character for the zone tests.
class Walker : public AnimatedObject
{
public:
    Walker() : AnimatedObject(0) {}
};

class MusicTriggerTest : public MusicControllerTest
{
protected:
    // Lays out a 24-byte trigger record: length at 2, type at 4, the zone's four edges from 8,
    // then kind, mode and frames at 16, 18 and 20. The caller must keep the vector while a record
    // built on its bytes is in use.
    std::vector<uint8_t> Record(int16_t kind, int16_t mode, int16_t frames, MapRect zone)
    {
        std::vector<uint8_t> r(24, 0);
        StoreLE16(r.data() + 2, 24);
        StoreLE32(r.data() + 4, uint32_t(MapRecordType::MusicTrigger));
        StoreLE16(r.data() + 8, uint16_t(zone.left));
        StoreLE16(r.data() + 10, uint16_t(zone.top));
        StoreLE16(r.data() + 12, uint16_t(zone.right));
        StoreLE16(r.data() + 14, uint16_t(zone.bottom));
        StoreLE16(r.data() + 16, uint16_t(kind));
        StoreLE16(r.data() + 18, uint16_t(mode));
        StoreLE16(r.data() + 20, uint16_t(frames));
        return r;
    }
};

TEST_F(MusicTriggerTest, ZoneTriggerAsksOnEntryAndALockingKindGivesTheMusicBack)
{
    auto* walker = new Walker();
    gControlledCharacter = walker;
    // Positions carry 16 fraction bits, while the zone is in whole units. The walker stands at 10,
    // 10, outside 100 to 200 by 50 to 150.
    walker->x = 10 << 16;
    walker->y = 10 << 16;
    std::vector<uint8_t> bytes = Record(3, 1, 0, MapRect{100, 50, 200, 150});
    auto* trigger = new MusicTrigger(MapRecord(bytes.data(), uint32_t(bytes.size())), 77);
    EXPECT_EQ(trigger->recordId, 77);
    trigger->Update();
    EXPECT_EQ(music->mood, 0) << "outside the zone";
    walker->x = 200 << 16; // on the edge counts
    walker->y = 150 << 16;
    trigger->Update();
    EXPECT_EQ(music->mood, 8);
    EXPECT_EQ(music->ownerId, trigger->id);
    EXPECT_TRUE(music->musicFlags & MusicFlag::Locked);
    // The trigger is updated by hand here, so the frame count has to be moved on by hand too.
    ++gFrameCounter;
    trigger->Update();
    EXPECT_TRUE(trigger->Has(ObjectFlag::Dead)) << "kinds 3 and 4 end the frame after";
    // Destroying the trigger is what gives up its mood and its lock, as the next two checks show.
    gObjectList->Remove(trigger);
    trigger->Destroy(1);
    EXPECT_EQ(music->mood, 0);
    EXPECT_EQ(music->musicFlags & MusicFlag::Locked, 0);
    gControlledCharacter = nullptr;
}

TEST_F(MusicTriggerTest, TimedTriggerWaitsThenRenewsUntilItsTimeIsUp)
{
    auto* trigger = new MusicTrigger(5, 0, 15, 3); // silence after 3 frames, for 3 frames
    EXPECT_EQ(trigger->updateDelay, 3);
    // Three frames use up the delay without a request; the fourth makes it.
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(music->mood, 0);
    Frame();
    EXPECT_EQ(music->mood, 2);
    // By now this field holds the frame at which the trigger ends, not a duration. If the request
    // was made in frame 10, the counter already reads 11 and the end is 10 + 3 = 13. The loop then
    // runs frames 11 and 12 with the trigger alive, and frame 13 removes it.
    const int32_t end = trigger->frames;
    EXPECT_EQ(end, gFrameCounter - 1 + 3);
    while (gFrameCounter < end) {
        Frame();
        EXPECT_TRUE(Harness_IsLive(trigger));
    }
    Frame();
    EXPECT_FALSE(Harness_IsLive(trigger));

    auto* doomed = new MusicTrigger(0, 1, 0, 0);
    EventBoard_Post(Event::HeroDying, doomed);
    Frame();
    EXPECT_FALSE(Harness_IsLive(doomed));

    auto* odd = new MusicTrigger(9, 0, 0, 0); // no such kind
    // The constructor itself marks the object dead, so no frame is needed.
    EXPECT_TRUE(odd->Has(ObjectFlag::Dead));
}

} // namespace
