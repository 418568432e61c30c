// The blasts: which creatures each damage box and rectangle reaches and on which frame, the layer and scale
// rules, the effects and sounds on their frames, the sleeping guard a blast finishes, and the end.
#include "engine/core/EventBoard.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/records/GrelRecord.h"
#include "mechanisms/BombExplosion.h"
#include "mechanisms/Explosion.h"
#include "mechanisms/MechanismLinks.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace explosion_test {

namespace {

// Sets off Explosion and BombExplosion objects and checks what they hit, show, play and write into
// map records. BlastVictim logs the attacker and its frame in TakeDamage. Victims are built before
// the blast, because a blast already strikes in its constructor; RunOut then steps it to its end
// and the logs are compared. SetUp supplies the art, a floor and a hook that collects gibs calls
// in gGibs, and TearDown takes the hook out again.
constexpr int32_t kFull = 0x10000;
constexpr int32_t kHalf = 0x8000;

// A creature of a class that may not exist yet: it keeps every hit, with the frame the blast showed.
class BlastVictim : public Creature
{
public:
    BlastVictim(int32_t atX, int32_t atY, int32_t atScale, int16_t atLayer) : Creature(0)
    {
        type = uint16_t(ObjectType::Grel);
        x = atX;
        y = atY;
        scale = atScale;
        layer = atLayer;
    }
    // The cast is unchecked, so it holds only for attackers that are animated objects, as both
    // blasts are. The victim changes nothing but its logs, so it stays in place and can be hit
    // again on later frames.
    int16_t TakeDamage(GameObject* attacker) override
    {
        hitFrames.push_back(static_cast<AnimatedObject*>(attacker)->anim.frameIndex);
        attackers.push_back(attacker);
        return 1;
    }
    std::vector<int> hitFrames;
    std::vector<GameObject*> attackers;
};

struct GibsCall
{
    int16_t kind;
    int32_t x, y;
};
// Kept outside the fixture because the hook in SetUp is a lambda without captures. It outlives a
// test, so SetUp empties it.
std::vector<GibsCall> gGibs;

class ExplosionTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        // The 14 frames here set the least number of steps, and of events, that the big blast test
        // expects.
        ASSERT_NE(Mech_MakeAnim(301, {{51156, 14}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(372, {{14108, 12}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(300, {{51588, 10}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(349, {{9912, 4}}), nullptr); // the debris sparks
        Level({{0, 400, 740, 400}}, {});
        gGibs.clear();
        gMechanismLinks.gibs = [](int16_t kind, Fixed16 gx, Fixed16 gy, int32_t, int32_t, int32_t, int16_t) {
            gGibs.push_back({kind, gx.raw(), gy.raw()});
        };
        // This toggle carries over from one bomb to the next. Starting from 0 makes the order of
        // the bomb sounds the same whichever tests ran before.
        gBombSoundToggle = 0;
    }
    void TearDown() override
    {
        // Resets the whole set of links, so that later tests do not call into this file's hook.
        gMechanismLinks = MechanismLinks{};
        MechanismTest::TearDown();
    }
    // Steps until the object is gone (at most 40 frames); the frames it took.
    int RunOut(GameObject* blast)
    {
        // The id is copied first because the blast is removed during the loop, and its pointer
        // must not be read after that. A result of 40 can also mean that it never ended.
        const int32_t id = blast->id;
        int frames = 0;
        while (frames < 40 && gObjectIds->Find(id)) {
            Harness_StepFrames(1);
            ++frames;
        }
        return frames;
    }
};

struct BoxCase
{
    const char* name;
    int dx, dy;          // from the blast, whole units
    int32_t scale;       // the victim's
    int16_t layer;       // the victim's
    std::vector<int> hits; // frames shown when it was hit (-1: at construction)
};

// Each victim probes one edge of the growing boxes. At dx 15 it is outside +-10 but inside +-20,
// so it is hit from frame 2. At dy 15 it is below the second box, which ends at 10, and inside the
// third, which ends at 19, so its hits start on frame 4. Edges count as inside: 60, 30 is hit and
// 61 is not.
TEST_F(ExplosionTest, BigBlastBoxesGrowOverTheFirstFramesOnItsLayer)
{
    // Boxes at 1.0: +-10, then x +-20 y -20..10 (frame 2), +-38 / -38..19 (4), +-60 / -60..30 (6).
    const std::vector<BoxCase> cases = {
        {"beside", 8, 0, kFull, 1, {-1, 2, 4, 6}},
        {"second box", 15, 0, kFull, 1, {2, 4, 6}},
        {"below the second box", 0, 15, kFull, 1, {4, 6}},
        {"third box", -30, -30, kFull, 1, {4, 6}},
        {"edge of the last box", 60, 30, kFull, 1, {6}},
        {"outside", 61, 0, kFull, 1, {}},
        {"another layer", 0, 0, kFull, 0, {}},
    };
    std::vector<BlastVictim*> victims;
    for (const BoxCase& c : cases) {
        // Victims stand relative to the blast's centre at 300, 300 and have to exist before it
        // does, or the construction hit would miss them.
        victims.push_back(new BlastVictim(U(300 + c.dx), U(300 + c.dy), c.scale, c.layer));
    }
    // Drops whatever was logged so far, so that the counts at the end cover this blast.
    events->events.clear();
    auto* blast = new Explosion(U(300), U(300), kFull, 0);
    ASSERT_FALSE(blast->Has(ObjectFlag::Dead));
    EXPECT_EQ(blast->scale, 2 * kFull) << "drawn at twice its scale";
    EXPECT_EQ(blast->anim.layer, 27);
    EXPECT_EQ(sounds.CountSequence(SoundCallKind::Sequence, SeqId::GrelBomb), 1);
    // Construction hits are recorded before the first frame shows: mark them as -1.
    for (BlastVictim* v : victims) {
        for (int& f : v->hitFrames) {
            f = -1;
        }
    }
    const int32_t id = blast->id;
    effects.Start();
    const int frames = RunOut(blast);
    EXPECT_GE(frames, 14);
    EXPECT_EQ(gObjectIds->Find(id), nullptr) << "gone once its animation ended";
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(victims[i]->hitFrames, cases[i].hits);
        // The blast is gone by now, so the loop only compares its address and does not look inside
        // it.
        for (GameObject* a : victims[i]->attackers) {
            EXPECT_EQ(a, blast) << "the blast is the attacker";
        }
    }
    // At least one event of each kind for each of the 14 frames.
    EXPECT_GE(events->Count(Event::ShotOrExplosion, blast), 14);
    EXPECT_GE(events->Count(Event::Scare, blast), 14);
}

TEST_F(ExplosionTest, BlastFramesMakeTheirEffects)
{
    effects.Start();
    auto* blast = new Explosion(U(300), U(300), kFull, 0);
    std::vector<std::pair<int, std::string>> made;
    const int32_t id = blast->id;
    for (int i = 0; i < 20 && gObjectIds->Find(id); ++i) {
        // Taken before the step, so that an effect is booked under the frame that was showing when
        // the blast's update made it.
        const int shown = blast->anim.frameIndex;
        const int32_t drawn = blast->scale;
        const size_t before = effects.effects.size();
        Harness_StepFrames(1);
        effects.Poll(gFrameCounter);
        for (size_t k = before; k < effects.effects.size(); ++k) {
            made.push_back({shown, std::to_string(effects.effects[k].type)});
        }
        // The last step removes the blast, and reading its scale after that would touch a dead
        // object.
        if (gObjectIds->Find(id)) {
            // 0x3333 is about 0.2 in 16.16, so a full blast drawn at 2.0 drops to about 1.8 on its
            // first shrinking step.
            EXPECT_EQ(blast->scale, shown > 9 ? drawn - 0x3333 : drawn) << "shrinks after frame 9, frame " << shown;
        }
    }
    // Counts the effects of one type made on one frame; a frame that made none gives 0.
    auto at = [&](int frame, ObjectType t) {
        int n = 0;
        for (const auto& [f, type] : made) {
            n += f == frame && type == std::to_string(uint16_t(t));
        }
        return n;
    };
    EXPECT_EQ(at(1, ObjectType::EffectAnimation), 1) << "the one-shot copy";
    EXPECT_EQ(at(3, ObjectType::DebrisBurst), 1);
    EXPECT_EQ(at(3, ObjectType::ScreenFlash), 1);
    EXPECT_EQ(at(4, ObjectType::ScreenFlash), 1);
    EXPECT_EQ(at(8, ObjectType::DebrisBurst), 1);
    EXPECT_EQ(at(8, ObjectType::ScreenFlash), 1);
    // Both counts must be 0, as neither can be negative: the effects belong to single frames, not
    // to the whole run.
    EXPECT_EQ(at(5, ObjectType::ScreenFlash) + at(6, ObjectType::DebrisBurst), 0);
}

TEST_F(ExplosionTest, SmallBackgroundBlastHurtsOnlyAroundItOnTheBackground)
{
    // A small blast of a half-scale maker: blast scale 0.25, its first box +-2 units.
    auto* inside = new BlastVictim(U(302), U(300), kHalf, 0);
    auto* outside = new BlastVictim(U(303), U(300), kHalf, 0);
    auto* foreground = new BlastVictim(U(300), U(300), kFull, 1);
    auto* blast = new Explosion(U(300), U(300), kHalf, 1);
    // The maker's half scale is halved once more for a small blast: 0.5 * 0.5 = 0.25.
    EXPECT_EQ(blast->blastScale, kFull / 4);
    EXPECT_EQ(blast->layer, 0);
    EXPECT_EQ(blast->anim.layer, 27) << "the foreground's drawing layer whatever the scale";
    EXPECT_EQ(inside->hitFrames.size(), 1u);
    // Has to be checked before the blast runs on. The second box of 20 units is 5 at this scale
    // and would reach the victim 3 units away.
    EXPECT_TRUE(outside->hitFrames.empty());
    RunOut(blast);
    EXPECT_TRUE(foreground->hitFrames.empty());
}

TEST_F(ExplosionTest, BombBlastHurtsOnlyCreaturesOfItsScaleByPosition)
{
    // Rectangles at 1.0: +-10 at construction, then x +-30 / y +-20 (frame 0) ... +-113 / +-50 (frame 3).
    auto* near = new BlastVictim(U(305), U(300), kFull, 1);
    // Stands exactly on the corner of the last rectangle, so it shows both that edges count as
    // inside and that the layer, 0 here, plays no part.
    auto* far = new BlastVictim(U(300 + 113), U(350), kFull, 0); // any layer
    auto* outside = new BlastVictim(U(300 + 114), U(300), kFull, 1);
    auto* halfScale = new BlastVictim(U(300), U(300), kHalf, 0);
    auto* bomb = new BombExplosion(U(300), U(300), kFull);
    // 2.75 in 16.16, the drawn size of a full-scale bomb.
    EXPECT_EQ(bomb->scale, 0x2C000);
    EXPECT_EQ(bomb->anim.layer, 36);
    EXPECT_EQ(near->hitFrames.size(), 1u);
    // Drops the construction hit just counted, so that the list below holds only hits from the
    // running animation.
    near->hitFrames.clear();
    RunOut(bomb);
    EXPECT_EQ(near->hitFrames, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(far->hitFrames, (std::vector<int>{3}));
    EXPECT_TRUE(outside->hitFrames.empty());
    EXPECT_TRUE(halfScale->hitFrames.empty()) << "a foreground bomb spares a half-scale creature";

    // A background bomb is the other way round.
    auto* bg = new BombExplosion(U(300), U(300), kHalf);
    EXPECT_EQ(bg->anim.layer, 17);
    RunOut(bg);
    EXPECT_FALSE(halfScale->hitFrames.empty());
    // Still the four hits of the first bomb: the half-scale one added none, although this creature
    // stands within its reach.
    EXPECT_EQ(near->hitFrames.size(), 4u);
}

TEST_F(ExplosionTest, BombSoundsAlternateFromTheSecondRow)
{
    std::vector<int16_t> rows;
    for (int i = 0; i < 3; ++i) {
        // Cleared each round, so that only the new bomb's sequence is added to rows.
        sounds.calls.clear();
        auto* bomb = new BombExplosion(U(300), U(300), kFull);
        for (const RecordedSound& s : sounds.calls) {
            if (s.call.kind == SoundCallKind::Sequence) {
                rows.push_back(s.call.program);
            }
        }
        // Lets each bomb finish before the next one is made, so rounds do not overlap.
        RunOut(bomb);
    }
    EXPECT_EQ(rows, (std::vector<int16_t>{15, 14, 15}));
}

TEST_F(ExplosionTest, BlastFinishesASleepingGuardNotYetMade)
{
    // Start kind 2 is the sleeping guard and 1 the awake one. Both exist only as records here, so
    // the blast has to act on the record itself.
    GrelRecord sleeping;
    sleeping.startKind = 2;
    GrelRecord awake;
    awake.startKind = 1;
    const auto placed = Level({{0, 400, 740, 400}},
                              {PathRecord_Of(MapRecordType::Grel, MapRect{290, 280, 310, 300}, sleeping),
                               PathRecord_Of(MapRecordType::Grel, MapRect{500, 280, 520, 300}, awake)});
    new Explosion(U(300), U(300), kFull, 0);
    EXPECT_TRUE(Record(placed, 0).Has(MapRecordFlag::Done)) << "never made now";
    // Centred on the second record, 210 units from the first blast, so the first one cannot have
    // reached this guard and the second certainly does.
    new Explosion(U(510), U(300), kFull, 0);
    EXPECT_FALSE(Record(placed, 1).Has(MapRecordFlag::Done)) << "only a sleeping guard";
    EXPECT_TRUE(gGibs.empty()) << "no body parts for a guard in the camera itself";
}

TEST_F(ExplosionTest, AnExplosionOutlivesChangesInsideItsAreaOnly)
{
    struct Change
    {
        const char* name;
        int16_t level, path;
        bool dies;
    };
    // The mines' paths share area 4; level 2 is area 18.
    for (const Change& c : {Change{"another mines path", 1, 2, false}, Change{"another level", 2, 1, true}}) {
        SCOPED_TRACE(c.name);
        // The area the blast is in. Path 2 of level 1 belongs to the same area, so the explosion
        // lives on; level 2 does not, so it dies.
        gMapManager.areaId = 4;
        auto* blast = new Explosion(U(300), U(300), kFull, 0);
        auto* bomb = new BombExplosion(U(300), U(300), kFull);
        gMapManager.nextLevel = c.level;
        gMapManager.nextPath = c.path;
        // Called by hand with only the next level and path set, so the objects judge the coming
        // change while the old map is still current.
        blast->OnCameraChange();
        bomb->OnCameraChange();
        EXPECT_EQ(blast->Has(ObjectFlag::Dead), c.dies);
        EXPECT_TRUE(bomb->Has(ObjectFlag::Dead)) << "a bomb blast keeps to its path";
        // In the first round the explosion has survived and must be removed by hand before the
        // next round; the bomb is already dead.
        blast->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

} // namespace

} // namespace explosion_test
