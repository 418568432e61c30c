// The grenade machine on the items' floor at y 200: the lamp follows the inventory, a use while lit primes,
// swings and throws one grenade that stands for the record's count, a use while dark only clicks, the nozzle's
// place by facing and size, and the end of both with the record made again.
#include "engine/sound/SoundTables.h"
#include "engine/world/records/GrenadeMachineRecord.h"
#include "hero/items/Grenade.h"
#include "mechanisms/GrenadeMachine.h"
#include "mechanisms/GrenadeMachineNozzle.h"
#include "tests/harness/HeroRecorders.h"
#include "tests/hero/ItemsFixture.h"

namespace {

constexpr int16_t kGrenadeArea = 94;

class GrenadeMachineTest : public ItemsTest
{
protected:
    void SetUp() override
    {
        ItemsTest::SetUp();
        ASSERT_NE(Mech_MakeAnim(6005, {{1252, 1}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(6008, {{1708, 4}, {1736, 1}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(6009, {{3672, 3}, {3700, 1}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(301, {{51156, 14}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(349, {{9912, 4}}), nullptr);
        gMapManager.areaId = kGrenadeArea;
    }
    GrenadeMachine* Machine(int16_t size, int16_t facing, int16_t count)
    {
        GrenadeMachineRecord r;
        r.size = size;
        r.facing = facing;
        r.count = count;
        const auto placed = Floor(200, {PathRecord_Of(MapRecordType::GrenadeMachine, MapRect{300, 170, 325, 200}, r)});
        id_ = Id(placed, 0);
        return new GrenadeMachine(Record(placed, 0), id_);
    }
    static GrenadeMachineNozzle* Nozzle(const GrenadeMachine* m)
    {
        return dynamic_cast<GrenadeMachineNozzle*>(gObjectIds->Find(m->nozzleId));
    }
    int Played(int16_t id) const
    {
        return sounds.CountNotes(kSoundEffectTable[id].program, kSoundEffectTable[id].note);
    }
    MapRecordId id_ = 0;
};

TEST_F(GrenadeMachineTest, LitWhileNoGrenadesExistAndAUseThrowsOneBatch)
{
    sounds.calls.clear();
    GrenadeMachine* m = Machine(0, 0, 5);
    EXPECT_EQ(m->ready, 1) << "no inventory yet";
    EXPECT_EQ(m->anim.layer, 27);
    EXPECT_EQ(m->anim.blendMode, 1);
    GrenadeMachineNozzle* nozzle = Nozzle(m);
    ASSERT_NE(nozzle, nullptr);
    EXPECT_EQ(nozzle->x, m->x + U(30));
    EXPECT_EQ(nozzle->y, m->y - U(30));
    m->Use();
    Harness_StepFrames(5);
    m->Use(); // while it primes: ignored
    int frames = 5;
    while (nozzle->state != NozzleState::Swinging && frames < 30) {
        Harness_StepFrames(1);
        ++frames;
    }
    // Used between frames, as the hero does in his update: the swing starts in the 11th update after the
    // frame of the use.
    EXPECT_EQ(frames, 12);
    while (Live<Grenade>(ObjectType::Grenade).empty() && frames < 60) {
        Harness_StepFrames(1);
        ++frames;
    }
    auto grenades = Live<Grenade>(ObjectType::Grenade);
    ASSERT_EQ(grenades.size(), 1u);
    Grenade* g = grenades[0];
    EXPECT_EQ(g->count, 5);
    EXPECT_EQ(g->state, GrenadeState::Flying);
    EXPECT_EQ(InventoryCount(), 5);
    EXPECT_EQ(Played(SfxId::Swipe), 1);
    EXPECT_EQ(nozzle->state, NozzleState::Idle);
    Harness_StepFrames(1);
    EXPECT_EQ(m->ready, 0) << "dark from the update after the throw";
    // A use while dark only clicks, 11 frames later.
    m->Use();
    Harness_StepFrames(12);
    EXPECT_EQ(nozzle->state, NozzleState::Idle);
    EXPECT_EQ(Played(4), 1);
    EXPECT_EQ(Live<Grenade>(ObjectType::Grenade).size(), 1u) << "one throw for two uses and a click";
    // The batch lies there; taken, carried and then gone, the lamp is lit again.
    Harness_StepFrames(150);
    ASSERT_EQ(g->state, GrenadeState::Resting);
    int carried = 0;
    Take(g, &carried);
    EXPECT_EQ(carried, 5);
    Harness_StepFrames(1);
    EXPECT_EQ(m->ready, 0) << "he still carries them";
    gKivLinks.removeCarried(int16_t(carried));
    Harness_StepFrames(2);
    EXPECT_EQ(m->ready, 1);
    m->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
}

TEST_F(GrenadeMachineTest, NozzlePlaceAndThrowFollowFacingAndSize)
{
    struct Case
    {
        int16_t size, facing;
        int32_t scale;
        int16_t dx; // nozzle from the machine, units at full scale
        bool mirrored;
    } cases[] = {{0, 0, 0x10000, 30, false},
                 {0, 1, 0x10000, -30, true},
                 {0, 2, 0x10000, -30, false}, // on the left, but not mirrored
                 {1, 0, 0x8000, 30, false},
                 {7, 3, 0x10000, -30, true}};
    for (const Case& c : cases) {
        GrenadeMachine* m = Machine(c.size, c.facing, 2);
        EXPECT_EQ(m->scale, c.scale);
        EXPECT_EQ(m->anim.layer, 27) << "at either size";
        EXPECT_EQ(m->x, U(300) + Grid_BlockWidth(c.scale) / 2);
        GrenadeMachineNozzle* nozzle = Nozzle(m);
        ASSERT_NE(nozzle, nullptr);
        EXPECT_EQ(nozzle->x, m->x + c.dx * c.scale) << c.facing;
        EXPECT_EQ(nozzle->y, m->y - 30 * c.scale);
        EXPECT_EQ(nozzle->FacesLeft(), c.mirrored) << c.facing;
        m->Use();
        for (int f = 0; f < 30 && Live<Grenade>(ObjectType::Grenade).empty(); ++f) {
            Harness_StepFrames(1);
        }
        auto grenades = Live<Grenade>(ObjectType::Grenade);
        ASSERT_EQ(grenades.size(), 1u) << c.facing;
        Grenade* g = grenades[0];
        EXPECT_EQ(g->vx, c.mirrored ? -0xC000 : 0xC000) << c.facing;
        EXPECT_EQ(g->scale, c.scale);
        g->flags |= ObjectFlag::Dead;
        m->flags |= ObjectFlag::Dead;
        Harness_StepFrames(2);
        EXPECT_FALSE(Harness_IsLive(nozzle)) << "the nozzle goes with the machine";
        EXPECT_EQ(InventoryCount(), 0);
    }
}

TEST_F(GrenadeMachineTest, CountsOfZeroOrBelowThrowALitGrenadeAndKeepTheLampLit)
{
    for (int16_t count : {int16_t(0), int16_t(-3)}) {
        GrenadeMachine* m = Machine(0, 0, count);
        m->Use();
        for (int f = 0; f < 30 && Live<Grenade>(ObjectType::Grenade).empty(); ++f) {
            Harness_StepFrames(1);
        }
        auto grenades = Live<Grenade>(ObjectType::Grenade);
        ASSERT_EQ(grenades.size(), 1u);
        EXPECT_EQ(grenades[0]->state, GrenadeState::ArmedFlying) << count;
        EXPECT_EQ(InventoryCount(), 0) << count;
        Harness_StepFrames(1);
        EXPECT_EQ(m->ready, 1) << count;
        // It blows up on its own; the lamp stays lit.
        Harness_StepFrames(120);
        EXPECT_TRUE(Live<Grenade>(ObjectType::Grenade).empty());
        EXPECT_EQ(m->ready, 1);
        m->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(GrenadeMachineTest, ResetOrACameraChangeEndsItWithItsNozzle)
{
    for (bool reset : {true, false}) {
        GrenadeMachine* m = Machine(0, 0, 2);
        GrenadeMachineNozzle* nozzle = Nozzle(m);
        if (reset) {
            EventBoard_Post(Event::Reset, m);
        } else {
            m->OnCameraChange();
        }
        Harness_StepFrames(3);
        EXPECT_FALSE(Harness_IsLive(m)) << reset;
        EXPECT_FALSE(Harness_IsLive(nozzle)) << reset;
    }
}

} // namespace
