// The destroyer form with the real hero: it strikes the targets on screen once each in list order, hits the
// devices through their damage at the end of a strike and leaves the accepted ones to their palette flash, never
// strikes the possessable beasts, and hands back to the hero whether it struck or not, or was removed early.
#include "engine/core/ControlledCharacter.h"
#include "effects/PaletteFlash.h"
#include "hero/Vantaxis.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace vantaxis_test {

namespace {

constexpr int16_t kFloorY = 200;

class Target : public Creature
{
public:
    Target(ObjectType t, int16_t atX) : Creature(0)
    {
        type = uint16_t(t);
        flags |= ObjectFlag::IsCreature;
        x = atX * 65536;
        y = kFloorY * 65536;
        InitAnimation(64, 16, 20, ResourceHeap_Find(ResourceType_Make("Anim"), 9999, 0, 0), 1, 0);
        anim.flags |= AnimFlag::Visible;
    }
    void Update() override
    {
        if ((creatureFlags & CreatureFlag::Zapped) && zappedAt < 0) {
            zappedAt = gFrameCounter;
        }
    }
    int16_t TakeDamage(GameObject* attacker) override
    {
        if (attacker && attacker->type == uint16_t(ObjectType::Vantaxis)) {
            hitAt.push_back(gFrameCounter);
        }
        return 1;
    }
    int32_t zappedAt = -1;
    std::vector<int32_t> hitAt;
};

class VantaxisTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        ASSERT_NE(Mech_MakeAnim(kVantaxisAnimId, {{uint32_t(kVantaxisAppearSet), 4}, {uint32_t(kVantaxisSeekSet), 24},
                                                  {uint32_t(kVantaxisLeaveSet), 4}},
                                {uint32_t(kVantaxisSeekSet)}),
                  nullptr);
        ASSERT_NE(Mech_MakeAnim(355, {{276, 1}, {288, 1}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(9999, {{64, 1}}), nullptr);
        Level({{0, kFloorY, 740, kFloorY}}, {});
        hero = DropHero(kFixedOne, 40, kFloorY, 60);
        // As the morph leaves him: hidden, waiting for the destroyer.
        hero->powerExpiry = 32000;
        hero->destroyerPower = 1;
        hero->currentMotion = KivMotion::MorphToVantaxis;
        hero->subState = 1;
        hero->anim.flags &= uint16_t(~(AnimFlag::Animate | AnimFlag::Visible));
    }
    // Frames until the destroyer is gone (at most limit).
    int RunOut(int limit)
    {
        int f = 0;
        for (; f < limit && !Harness_ObjectsOfType(ObjectType::Vantaxis).empty(); ++f) {
            Harness_StepFrames(1);
        }
        return f;
    }
    Kiv* hero = nullptr;
};

TEST_F(VantaxisTest, StrikesEachTargetOnceInListOrderAndHandsBackSpent)
{
    auto* mine = new Target(ObjectType::LandMine, 120);
    auto* grel = new Target(ObjectType::Grel, 200);
    auto* vorsk = new Target(ObjectType::Vorsk, 240);
    auto* morbath = new Target(ObjectType::Morbath, 280);
    auto* away = new Target(ObjectType::Grel, 600); // outside the camera
    ASSERT_NE(Vantaxis_Create(), nullptr);
    bool flashOnGrel = false;
    for (int f = 0; f < 200 && !Harness_ObjectsOfType(ObjectType::Vantaxis).empty(); ++f) {
        Harness_StepFrames(1);
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::PaletteFlash)) {
            flashOnGrel = flashOnGrel || static_cast<PaletteFlash*>(o)->target == grel->id;
        }
    }
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::Vantaxis).empty());
    ASSERT_GE(mine->zappedAt, 0);
    ASSERT_GE(grel->zappedAt, 0);
    ASSERT_GE(morbath->zappedAt, 0);
    EXPECT_LT(mine->zappedAt, grel->zappedAt) << "list order, not nearest first";
    EXPECT_LT(grel->zappedAt, morbath->zappedAt);
    EXPECT_EQ(vorsk->zappedAt, -1) << "a Vorsk is never struck";
    EXPECT_EQ(away->zappedAt, -1) << "off screen";
    // The mine is hit through its damage once, at the end of its 12-frame strike.
    ASSERT_EQ(mine->hitAt.size(), 1u);
    EXPECT_GE(mine->hitAt[0] - mine->zappedAt, 12);
    EXPECT_TRUE(grel->hitAt.empty()) << "an accepted target is left to its palette flash";
    EXPECT_TRUE(flashOnGrel);
    ASSERT_FALSE(morbath->hitAt.empty()) << "a Morbath is also hit at once";
    EXPECT_LE(morbath->hitAt[0], morbath->zappedAt);
    EXPECT_EQ(hero->currentMotion, KivMotion::MorphBack);
    EXPECT_EQ(hero->powerExpiry, 0) << "the power is spent";
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::LightningBolt).empty() ||
                Harness_ObjectsOfType(ObjectType::LightningBolt)[0]->Has(ObjectFlag::Dead));
}

TEST_F(VantaxisTest, WithNothingOnScreenItLeavesAndKeepsThePower)
{
    new Target(ObjectType::Skellion, 150);
    ASSERT_NE(Vantaxis_Create(), nullptr);
    EXPECT_LT(RunOut(200), 200);
    EXPECT_EQ(hero->currentMotion, KivMotion::MorphBack);
    EXPECT_EQ(hero->powerExpiry, 32000) << "nothing struck: the power is kept";
}

TEST_F(VantaxisTest, RemovedBeforeItEndsItStillGivesTheHeroBack)
{
    new Target(ObjectType::LandMine, 120);
    Vantaxis* v = Vantaxis_Create();
    ASSERT_NE(v, nullptr);
    Harness_StepFrames(10);
    v->flags |= ObjectFlag::Dead; // as a change of area does
    Harness_StepFrames(1);
    EXPECT_EQ(hero->currentMotion, KivMotion::MorphBack);
    EXPECT_TRUE(hero->anim.flags & AnimFlag::Visible);
}

} // namespace

} // namespace vantaxis_test
