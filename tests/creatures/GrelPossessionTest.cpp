// The guard the hero took over, through every way the possession can end or be carried on: who holds the pad
// afterwards, whether the hero lives, whether the guard is still there, the music, and the change of place asked
// for to go back.
#include "engine/core/ControlledCharacter.h"
#include "tests/creatures/GrelWorld.h"

#include <functional>

namespace {

class GrelPossessionTest : public GrelWorld
{
protected:
    // The hero on the floor, the guard behind him taken over as the chant takes it, settled in its possessed
    // state; the camera has then moved on (the guard walked into the next one).
    Grel* Possess(Kiv** outHero, std::vector<PathRecordDesc> others = {})
    {
        GrelRecord f;
        f.facing = 1;
        f.burstShots = 2;
        Bind(f, 250, std::move(others));
        *outHero = Hero(100);
        Grel* g = MakeGuard();
        Harness_StepFrames(2);
        gControlledCharacter = g;
        g->OnPossessed();
        Harness_StepFrames(75);
        gMapManager.camera = 2;
        return g;
    }
};

TEST_F(GrelPossessionTest, EveryEndOfThePossession)
{
    struct Case
    {
        const char* name;
        std::function<void(GrelPossessionTest*, Grel*, Kiv*)> act;
        int frames;
        bool heroHoldsPad;
        bool guardLeft;
        int16_t mood;
        bool asksToGoBack;
        bool heroAlive;
    };
    const Case cases[] = {
        {"release chant",
         [](GrelPossessionTest*, Grel*, Kiv*) { PadScript_Start(PadScript_Parse("hold Chant 40")); }, 120, true,
         false, int16_t(MusicMood::None), true, true},
        {"shot",
         [](GrelPossessionTest*, Grel* g, Kiv*) {
             FakeGuardBullet bullet(0, U(-640));
             g->TakeDamage(&bullet);
         },
         250, true, false, int16_t(MusicMood::None), true, true},
        {"explosion",
         [](GrelPossessionTest* t, Grel* g, Kiv*) {
             auto* blast = new FakeGuardBullet(0, 0, 1);
             blast->type = uint16_t(ObjectType::Explosion);
             (void)t;
             g->TakeDamage(blast);
         },
         60, true, false, int16_t(MusicMood::None), true, true},
        {"deadly drop",
         [](GrelPossessionTest* t, Grel* g, Kiv*) { g->OnMapRecords(t->RecordOf(MapRecordType::DeadlyDrop)); }, 120,
         true, false, int16_t(MusicMood::None), true, true},
        {"reset",
         [](GrelPossessionTest*, Grel*, Kiv* hero) {
             for (int i = 0; i < 10; ++i) {
                 EventBoard_Post(Event::Reset, hero);
                 Harness_StepFrames(1);
             }
         },
         2, false, true, int16_t(MusicMood::Possession), false, true},
        {"path exit",
         [](GrelPossessionTest*, Grel* g, Kiv*) {
             // To another path of the same area.
             gMapManager.nextLevel = gMapManager.level;
             gMapManager.nextPath = 2;
             gMapManager.areaId = gMapManager.GetNextAreaId();
             g->OnCameraChange();
             gMapManager.nextPath = gMapManager.path;
         },
         2, false, true, int16_t(MusicMood::Possession), false, true},
        {"camera edge",
         [](GrelPossessionTest*, Grel* g, Kiv*) {
             gMapManager.nextLevel = gMapManager.level;
             gMapManager.nextPath = gMapManager.path;
             gMapManager.nextCamera = 1;
             g->OnCameraChange();
         },
         2, false, true, int16_t(MusicMood::Possession), false, true},
        {"hero death",
         [](GrelPossessionTest*, Grel* g, Kiv* hero) {
             // What the hero does when his health is gone: the guard is let go and the pad comes back.
             hero->health = 0;
             g->OnReleased();
             ControlledCharacter_HandBack();
             Harness_StepFrames(5);
             EventBoard_Post(Event::Reset, hero);
         },
         5, true, false, int16_t(MusicMood::None), false, false},
    };
    for (const Case& c : cases) {
        Kiv* hero = nullptr;
        Grel* g = Possess(&hero, {PathRecord_Plain(MapRecordType::DeadlyDrop, {330, 150, 360, 210})});
        ASSERT_EQ(gControlledCharacter, g) << c.name;
        ASSERT_EQ(g->brain, GrelBrain::Possessed);
        ASSERT_EQ(g->brainSubState, 4) << "possessed and steered";
        ASSERT_GT(g->health, 0);
        ASSERT_EQ(Mood(), int16_t(MusicMood::Possession));
        catcher->requests.clear();
        c.act(this, g, hero);
        Harness_StepFrames(c.frames);
        const bool live = Harness_IsLive(g);
        EXPECT_EQ(gControlledCharacter == hero, c.heroHoldsPad) << c.name;
        EXPECT_EQ(gControlledCharacter == g, !c.heroHoldsPad) << c.name;
        EXPECT_EQ(!live, !c.guardLeft) << c.name;
        EXPECT_EQ(Mood(), c.mood) << c.name;
        EXPECT_EQ(hero->health > 0, c.heroAlive) << c.name;
        EXPECT_TRUE(Harness_IsLive(hero)) << c.name;
        ASSERT_EQ(catcher->requests.size(), c.asksToGoBack ? 1u : 0u) << c.name;
        if (c.asksToGoBack) {
            const RecordedMapRequest& r = catcher->requests.front();
            EXPECT_EQ(r.level, 1);
            EXPECT_EQ(r.path, 1);
            EXPECT_EQ(r.camera, 1) << "back to where the possession began";
        }
        gPadInput.StopDemo();
        if (live) {
            ControlledCharacter_HandBack();
            g->flags |= ObjectFlag::Dead;
        }
        gMapManager.camera = 1;
        Remove(hero);
        catcher->requests.clear();
    }
}

// A guard nobody steers dies at a reset and at a change of path.
TEST_F(GrelPossessionTest, AGuardNobodySteersEndsAtResetAndPathChange)
{
    for (bool reset : {true, false}) {
        Kiv* hero = nullptr;
        Grel* g = Possess(&hero);
        ControlledCharacter_HandBack();
        if (reset) {
            EventBoard_Post(Event::Reset, hero);
            Harness_StepFrames(2);
        } else {
            gMapManager.nextLevel = gMapManager.level;
            gMapManager.nextPath = 2;
            gMapManager.areaId = gMapManager.GetNextAreaId();
            g->OnCameraChange();
            gMapManager.nextPath = gMapManager.path;
            Harness_StepFrames(1);
        }
        EXPECT_FALSE(Harness_IsLive(g)) << reset;
        EXPECT_TRUE(catcher->requests.empty());
        gMapManager.camera = 1;
        Remove(hero);
    }
}

// Quick load: the steered guard's record rebuilds it steered, possessed and in its steered step.
TEST_F(GrelPossessionTest, QuickLoadKeepsTheGuardSteered)
{
    Kiv* hero = nullptr;
    Grel* g = Possess(&hero);
    std::vector<uint8_t> record(kGrelSaveRecordSize, 0xA5);
    ASSERT_EQ(g->WriteSaveRecord(record.data()), kGrelSaveRecordSize);
    // The load clears the world first; the pad is nobody's until the records come back.
    gControlledCharacter = nullptr;
    g->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    ASSERT_FALSE(Harness_IsLive(g));
    catcher->requests.clear();
    ASSERT_EQ(Grel_Restore(record.data(), record.size()), kGrelSaveRecordSize);
    auto* back = dynamic_cast<Grel*>(gControlledCharacter);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->creatureFlags & CreatureFlag::Possessed);
    Harness_StepFrames(5);
    EXPECT_EQ(gControlledCharacter, back);
    EXPECT_EQ(back->brain, GrelBrain::Possessed);
    EXPECT_EQ(back->brainSubState, 4);
    EXPECT_EQ(Mood(), int16_t(MusicMood::Possession));
    EXPECT_TRUE(catcher->requests.empty());
}

} // namespace
