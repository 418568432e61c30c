// How the guard takes each kind of attacker: shots along its plane and from the background, cover, explosions,
// bites, bumps and falling things; and what its senses make of the hero's place.
#include "effects/BloodSpray.h"
#include "tests/creatures/GrelWorld.h"

namespace {

class GrelDamageTest : public GrelWorld
{
protected:
    Grel* Standing(std::vector<PathRecordDesc> others = {}, int16_t facing = 1)
    {
        GrelRecord f;
        f.startKind = 5; // no brain of its own until it is hit
        f.facing = facing;
        Bind(f, 200, std::move(others));
        Grel* g = MakeGuard();
        Harness_StepFrames(2);
        return g;
    }
    // An attacker of a type at a place (a plain drawn creature).
    AnimatedObject* Attacker(ObjectType type, int16_t atX)
    {
        ResourceHandle art = ResourceHeap_Find(ResourceType_Make("Anim"), 9000, 0, 0);
        if (!art) {
            art = Kit_MakeAnim(9000, {{{0, 0}, {-8, -40}, {8, 0}}});
        }
        auto* a = new KitCreature(art, U(atX), U(kFloorY));
        a->type = uint16_t(type);
        return a;
    }
    static std::vector<BloodSpray*> Sprays()
    {
        std::vector<BloodSpray*> out;
        for (GameObject* o : Harness_Objects()) {
            if (auto* b = dynamic_cast<BloodSpray*>(o)) {
                out.push_back(b);
            }
        }
        return out;
    }
};

// A shot along the plane: blood thrown the way the bullet flew, the shot motion at once, the fall-over after 5
// frames and the burst set 20 frames ahead; a second shot is refused and does not restart the death.
TEST_F(GrelDamageTest, ShotAlongThePlaneThrowsBloodTheWayTheBulletFlew)
{
    for (int32_t range : {U(640), U(-640)}) {
        Grel* g = Standing();
        FakeGuardBullet bullet(2, range);
        const int32_t now = gFrameCounter;
        EXPECT_EQ(g->TakeDamage(&bullet), 1);
        EXPECT_EQ(g->health, 0);
        EXPECT_EQ(g->currentMotion, GrelMotion::Shot);
        EXPECT_EQ(g->brain, GrelBrain::Dying);
        EXPECT_EQ(g->burstFrame, now + 20);
        EXPECT_EQ(g->fallOverFrame, now + 5);
        EXPECT_EQ(g->vx > 0, range > 0);
        const std::vector<BloodSpray*> sprays = Sprays();
        ASSERT_EQ(sprays.size(), 2u);
        for (const BloodSpray* s : sprays) {
            EXPECT_EQ(s->x + U(12) > g->x, range > 0) << range; // a spray's place is 12 units up and left
        }
        EXPECT_EQ(g->TakeDamage(&bullet), 0) << "a dead guard refuses the next shot";
        EXPECT_EQ(g->burstFrame, now + 20);
        Harness_StepFrames(8);
        EXPECT_TRUE(g->currentMotion == GrelMotion::KnockedForward || g->currentMotion == GrelMotion::KnockedBack);
        for (BloodSpray* s : Sprays()) {
            s->flags |= ObjectFlag::Dead;
        }
        g->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

// Shots from the background cannot reach a guard wholly inside a cover zone; one along its plane can.
TEST_F(GrelDamageTest, CoverStopsShotsFromTheBackgroundOnly)
{
    struct Case
    {
        int16_t kind;
        bool cover;
        int16_t result;
    } cases[] = {{3, true, 0}, {1, true, 0}, {3, false, 1}, {2, true, 1}};
    for (const Case& c : cases) {
        std::vector<PathRecordDesc> zone;
        if (c.cover) {
            zone.push_back(PathRecord_Plain(MapRecordType::CoverZone, {150, 100, 260, 210}));
        }
        Grel* g = Standing(std::move(zone));
        FakeGuardBullet bullet(c.kind, U(640));
        EXPECT_EQ(g->TakeDamage(&bullet), c.result) << c.kind << c.cover;
        EXPECT_EQ(g->health > 0, c.result == 0) << c.kind << c.cover;
        g->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

// The other attackers, one table: what is left of the guard a frame later.
TEST_F(GrelDamageTest, EachAttackerHasItsReaction)
{
    struct Case
    {
        ObjectType attacker;
        int16_t atX;
        bool alive;
        bool visible;
        int16_t motion;
        int16_t brain;
    } cases[] = {
        {ObjectType::Explosion, 200, false, false, GrelMotion::Idle, GrelBrain::Destroyed},
        {ObjectType::Drill, 200, false, false, GrelMotion::Idle, GrelBrain::Destroyed},
        {ObjectType::ElectricWall, 200, true, true, GrelMotion::Idle, GrelBrain::None},
        {ObjectType::ExpandingRing, 200, true, true, GrelMotion::Idle, GrelBrain::None},
        {ObjectType::Brak, 260, false, true, GrelMotion::KnockedBack, GrelBrain::Dying},   // in front: thrown back
        {ObjectType::Brak, 140, false, true, GrelMotion::KnockedForward, GrelBrain::Dying}, // behind: falls forward
        {ObjectType::MineCar, 200, false, true, GrelMotion::KnockedForward, GrelBrain::Dying},
    };
    for (const Case& c : cases) {
        Grel* g = Standing();
        AnimatedObject* a = Attacker(c.attacker, c.atX);
        EXPECT_EQ(g->TakeDamage(a), 1);
        Harness_StepFrames(1);
        const bool live = Harness_IsLive(g);
        ASSERT_TRUE(live || !c.alive) << int(c.attacker);
        if (!live) {
            a->flags |= ObjectFlag::Dead;
            Harness_StepFrames(1);
            continue;
        }
        EXPECT_EQ(g->health > 0, c.alive) << int(c.attacker);
        EXPECT_EQ((g->anim.flags & AnimFlag::Visible) != 0, c.visible) << int(c.attacker);
        EXPECT_EQ(g->currentMotion, c.motion) << int(c.attacker);
        EXPECT_EQ(g->brain, c.brain) << int(c.attacker);
        if (c.attacker == ObjectType::Brak && c.atX > 200) {
            EXPECT_LT(g->vx, 0) << "thrown away from the bite";
        }
        // A second bite on the dying guard starts nothing again.
        const int32_t timer = g->brainTimer;
        g->TakeDamage(a);
        EXPECT_EQ(g->brainTimer, timer);
        a->flags |= ObjectFlag::Dead;
        g->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

// A guard a teleporter carries refuses everything; an explosion leaves no body and ends it after 40 frames.
TEST_F(GrelDamageTest, TeleportingRefusesAndAnExplosionLeavesNoBody)
{
    Grel* g = Standing();
    g->creatureFlags |= CreatureFlag::Teleporting;
    FakeGuardBullet bullet(2, U(640));
    EXPECT_EQ(g->TakeDamage(&bullet), 0);
    EXPECT_GT(g->health, 0);
    g->creatureFlags &= uint16_t(~CreatureFlag::Teleporting);
    AnimatedObject* blast = Attacker(ObjectType::Explosion, 200);
    EXPECT_EQ(g->TakeDamage(blast), 1);
    EXPECT_EQ(g->updateDelay, 40);
    Harness_StepFrames(39);
    EXPECT_TRUE(Harness_IsLive(g));
    EXPECT_EQ(events->Count(Event::GuardDied, g), 1);
    Harness_StepFrames(3);
    EXPECT_FALSE(Harness_IsLive(g));
}

// Sight: the same height down to a middle exactly at the box bottom; facing flips from frame 6 of a turn.
TEST_F(GrelDamageTest, SameHeightAndFacingDuringATurn)
{
    Grel* g = Standing();
    AnimatedObject* other = Attacker(ObjectType::Kiv, 260);
    // The other's box is 40 high: its middle exactly at the guard's box bottom still counts.
    const ObjectBox own = g->GetBoundingBox(1);
    struct Case
    {
        int16_t otherY;
        int16_t same;
    } heights[] = {{own.bottom, 1}, {int16_t(own.bottom + 20), 1}, {int16_t(own.bottom + 21), 0},
                   {int16_t(own.top), 1}, {int16_t(own.top - 1), 0}};
    for (const Case& c : heights) {
        other->y = U(c.otherY);
        EXPECT_EQ(g->IsAtSameHeight(other), c.same) << c.otherY;
    }
    other->y = U(kFloorY);
    other->layer = 0;
    EXPECT_EQ(g->IsAtSameHeight(other), 0) << "another layer";
    EXPECT_EQ(g->IsFacing(other), 1);
    g->currentMotion = GrelMotion::Turn;
    for (int16_t frame = 0; frame < 9; ++frame) {
        g->anim.frameIndex = frame;
        EXPECT_EQ(g->IsFacing(other), frame < 6 ? 1 : 0) << frame;
    }
}

} // namespace
